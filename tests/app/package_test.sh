#!/usr/bin/env bash
# The Debian package of a build tree: what it holds, what it depends on, and that its programs find their
# files in the installed layout. The package is made and unpacked in a scratch folder; nothing is
# installed on this machine. Usage: package_test.sh BUILD_DIR
set -euo pipefail
build_dir=$1
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || exit 77
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log"
    exit 1
}
deb=$(ls "$scratch"/out/quillon_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|/$||' | sort >"$scratch/files"

missing=0
for expected in \
    ./usr/bin/quillon ./usr/bin/quillon-batch ./usr/bin/quillon-engine \
    ./usr/share/quillon/setting/Zune.xml ./usr/share/quillon/setting/Data.xml \
    ./usr/share/quillon/Zizav.skf ./usr/share/quillon/help/index.html \
    ./usr/share/applications/quillon.desktop \
    ./usr/share/metainfo/org.quillon.Quillon.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/quillon.svg; do
    grep -qx -- "$expected" "$scratch/files" || {
        echo "not in the package: $expected"
        missing=1
    }
done
# Everything under /usr, nothing of the build tree or the tests.
if grep -v -e '^\.$' -e '^\./usr' "$scratch/files"; then
    echo "outside /usr (above)"
    missing=1
fi
if grep -e 'tests' -e 'mediagen' -e 'widgets' "$scratch/files"; then
    echo "test programs in the package (above)"
    missing=1
fi
[ $missing -eq 0 ]

# The libraries the programs link, as Debian packages.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libavcodec59 libavformat59 libqt6widgets6 libqt6dbus6 libqt6core6; do
    grep -q "$package" <<<"$depends" || {
        echo "Depends lacks $package: $depends"
        exit 1
    }
done

# Unpacked, the programs find their files under ../share/quillon beside themselves.
dpkg-deb -x "$deb" "$scratch/root"
"$scratch/root/usr/bin/quillon-batch" --list-profiles >"$scratch/profiles" 2>&1 || {
    cat "$scratch/profiles"
    exit 1
}
grep -q . "$scratch/profiles"
echo "package ok: $(basename "$deb"), $(wc -l <"$scratch/files") entries"
