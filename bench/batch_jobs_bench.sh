#!/usr/bin/env bash
# Wall time of one batch through quillon-batch with 1, 2 and 3 conversions at once and with --jobs auto:
# eight mixed sources (four 1280x720 H.264 MP4 clips and four standard-definition AVI clips, 10 to 30 s)
# with the "Zune - H.264 320x240" profile, each run into a fresh folder, settings in a temporary home.
#   bench/batch_jobs_bench.sh BUILD_BIN_FOLDER
# Prints one line per N with the wall time, the ratio to N = 1 and the peak resident memory of the command
# (its children are separate processes; their peak is the largest child's).
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$XDG_CONFIG_HOME"

sources=()
i=0
for spec in "mp4 1280x720 30" "avi 720x576 20" "mp4 1280x720 10" "avi 640x480 25" \
            "mp4 1280x720 20" "avi 720x480 15" "mp4 1280x720 15" "avi 640x480 10"; do
    read -r container size seconds <<<"$spec"
    i=$((i + 1))
    path="$work/source$i.$container"
    "$bin/quillon-mediagen" --container "$container" --size "$size" --duration "$seconds" \
        --bitrate 3000 "$path" >/dev/null
    sources+=("$path")
done

base=""
for jobs in 1 2 3 auto; do
    out="$work/out-$jobs"
    mkdir -p "$out"
    start=$(date +%s.%N)
    /usr/bin/time -f "%M" -o "$work/rss" "$bin/quillon-batch" --profile "Zune - H.264 320x240" \
        --jobs "$jobs" --output "$out" "${sources[@]}" >"$work/log-$jobs" 2>&1
    end=$(date +%s.%N)
    wall=$(echo "$end - $start" | bc -l)
    [ -z "$base" ] && base=$wall
    printf 'jobs=%-4s wall_s=%.1f ratio=%.2f files=%d batch_rss_mb=%.0f\n' "$jobs" "$wall" \
        "$(echo "$wall / $base" | bc -l)" "$(find "$out" -name '*.mp4' -size +0 | wc -l)" \
        "$(echo "$(cat "$work/rss") / 1024" | bc -l)"
done
