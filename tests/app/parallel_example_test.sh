#!/usr/bin/env bash
# The help book's example of a library converted with quillon-batch under GNU Parallel, run on this machine
# alone (--sshlogin 2/:): every file converted into the mirror of its folder, two videos of the same name
# kept apart, the job log holding every exit code. Usage: parallel_example_test.sh BIN_DIR
set -euo pipefail
bin_dir=$1
command -v parallel >/dev/null || exit 77
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_CACHE_HOME=$scratch/home/.cache
export PATH=$bin_dir:$PATH

mkdir -p "$scratch/library/holiday" "$scratch/library/talks"
for clip in holiday/beach talks/beach "talks/panel one"; do
    quillon-mediagen --duration 1 --size 64x48 "$scratch/library/$clip.avi" >/dev/null
done

cd "$scratch/library"
find . -name '*.avi' |
    parallel --will-cite --sshlogin 2/: --workdir "$scratch/library" --joblog "$scratch/zune.log" \
        "mkdir -p $scratch/zune/{//} && quillon-batch --profile 1 --output $scratch/zune/{//} {}" >/dev/null

for output in holiday/beach.mp4 talks/beach.mp4 "talks/panel one.mp4"; do
    [ -s "$scratch/zune/$output" ] || {
        echo "not converted: $output"
        exit 1
    }
done
[ "$(find "$scratch/zune" -type f | wc -l)" -eq 3 ]
# Three jobs, every one with exit value 0 (column 7 of the job log).
[ "$(tail -n +2 "$scratch/zune.log" | cut -f 7 | sort -u)" = "0" ]
[ "$(tail -n +2 "$scratch/zune.log" | wc -l)" -eq 3 ]
