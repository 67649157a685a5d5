#!/usr/bin/env bash
# The desktop entry and the AppStream file as a desktop and a software centre read them. Usage:
#   desktop_files_test.sh desktop|metainfo|media-types SOURCE_DIR
# Exits 77 (skipped) when the validator is not installed.
set -euo pipefail
check=$1
source_dir=$2
entry=$source_dir/app/quillon.desktop
metainfo=$source_dir/app/org.quillon.Quillon.metainfo.xml

case $check in
desktop)
    command -v desktop-file-validate >/dev/null || exit 77
    desktop-file-validate "$entry"
    grep -qx 'Exec=quillon %F' "$entry"
    ;;
metainfo)
    command -v appstreamcli >/dev/null || exit 77
    appstreamcli validate --no-net "$metainfo"
    ;;
media-types)
    # Every type the entry opens is one the software centre is told about, and no other.
    entry_types=$(grep '^MimeType=' "$entry" | cut -d= -f2 | tr ';' '\n' | grep . | sort)
    metainfo_types=$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$metainfo" | sort)
    [ -n "$entry_types" ]
    if [ "$entry_types" != "$metainfo_types" ]; then
        diff <(echo "$entry_types") <(echo "$metainfo_types") || true
        exit 1
    fi
    ;;
*)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac
