#!/usr/bin/env bash
# Builds an optimised tree and runs the transcode benchmarks (never part of the tests):
#  1. a 640x480 25 fps 20 s clip to the H.264 320x240 768k + AAC setting and to the WMV setting,
#  2. the same H.264 job as a bare decode-scale-encode loop on the same libraries (engine overhead; the bare
#     loop calls swscale itself, where the engine's picture path runs the same swscale inside a filter graph),
#  3. a 5 s trim starting at 50 s of a 60 s 1280x720 source against one starting at 0 (target: at most 1.3x
#     the CPU time); the deinterlacer's cost and the PSNR of deinterlaced and shape-kept pictures,
#  4. how long the window goes without handling its events while two tasks of a 60 s 1280x720 H.264 clip
#     convert in children, its memory before, during and after, and a Stop until every child has ended,
#  5. the preview on a 1280x720 H.264 clip: thumb release to picture, and the window's events during a drag,
#  6. a RealMedia clip's pre-conversion: the window's CPU while its child writes the intermediate file, and the
#     two-step road against a direct conversion of the same source (wall time and PSNR),
#  7. a batch of eight mixed sources through quillon-batch with 1, 2, 3 and auto conversions at once,
#  8. constant quality against a bit rate and a size limit at the same file size (PSNR), the size limit's two
#     passes against one, and the Encoder speed choices (time, size, PSNR),
#  9. a night's batch through the window: a tree of 300 short clips, 20 more arriving in a watched folder,
#     three damaged (the run's time, the window's memory, and that every good file was converted once).
# Each job runs in its own process; the numbers are wall and CPU seconds, frames per second and peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# perf shows where the CPU time goes; the benchmark runs without it when it cannot be installed.
if ! command -v perf >/dev/null && [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends linux-perf >/dev/null 2>&1 || true
fi
build=${BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF >/dev/null
cmake --build "$build" --target transcode_bench window_pump_bench preview_bench preconversion_bench \
    quality_modes_bench subtitle_burn_bench night_batch_bench quillon-batch quillon-engine quillon-mediagen >/dev/null
bench="$build/bin/transcode_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bench" clip "$work/clip20.avi" 20 640x480
"$bench" clip "$work/clip60.avi" 60 1280x720

run() { # name, then the job's arguments
    local name=$1
    shift
    local line
    line=$("$bench" "$@" 2>/dev/null | grep '^result=')
    local wall cpu
    wall=$(sed -E 's/.*wall_s=([0-9.]+).*/\1/' <<<"$line")
    cpu=$(sed -E 's/.*cpu_s=([0-9.]+).*/\1/' <<<"$line")
    printf '%-22s %s fps=%.1f cpu/wall=%.2f\n' "$name" "$line" "$(echo "500 / $wall" | bc -l)" \
        "$(echo "$cpu / $wall" | bc -l)"
}

h264=(-coder 0 -level 30 -vcodec libx264 -s 320X240 -r 25 -b 768k -acodec libfaac -ac 2 -ab 128k -ar 44100 -f mp4)
wmv=(-vcodec wmv2 -s 320X240 -r 25 -b 768k -acodec wmav2 -ac 2 -ab 128k -ar 44100 -f asf)
echo "20 s 640x480 clip, 500 frames (fps = 500 / wall):"
run engine-h264 engine -y -i "$work/clip20.avi" "${h264[@]}" "$work/out.mp4"
run bare-h264 bare "$work/clip20.avi" "$work/bare.mp4"
run engine-h264-threads1 engine -y -threads 1 -i "$work/clip20.avi" "${h264[@]}" "$work/out1.mp4"
run engine-wmv engine -y -i "$work/clip20.avi" "${wmv[@]}" "$work/out.wmv"
echo "5 s trims of a 60 s 1280x720 clip (fps column not meaningful):"
early=$(run trim-at-0 engine -y -i "$work/clip60.avi" -ss 0 -t 5 "${h264[@]}" "$work/trim0.mp4")
late=$(run trim-at-50 engine -y -i "$work/clip60.avi" -ss 50 -t 5 "${h264[@]}" "$work/trim50.mp4")
printf '%s\n%s\n' "$early" "$late"
cpu_of() { sed -E 's/.*cpu_s=([0-9.]+).*/\1/' <<<"$1"; }
printf 'late/early trim CPU ratio: %.2f (target: at most 1.30)\n' "$(echo "$(cpu_of "$late") / $(cpu_of "$early")" | bc -l)"

# The picture path: the deinterlacer's cost on a DVD-sized interlaced source against the same pictures coded
# progressive (which pass through it untouched), and the quality of a deinterlaced and of a shape-kept picture
# against a reference made from the progressive original (PSNR of the pictures on show at the same moment).
echo "Deinterlacing: 10 s 720x480 MPEG-2 at 29.97 fps (300 frames), to H.264 720x480:"
"$bench" clip "$work/interlaced.vob" 10 720x480 vob interlaced
"$bench" clip "$work/progressive.vob" 10 720x480 vob progressive
dvd=(-coder 0 -level 30 -vcodec libx264 -s 720X480 -r 29.97 -b 2500k -an -f mp4)
for kind in interlaced progressive; do
    line=$("$bench" engine -y -i "$work/$kind.vob" "${dvd[@]}" "$work/$kind.mp4" 2>/dev/null | grep '^result=')
    cpu=$(sed -E 's/.*cpu_s=([0-9.]+).*/\1/' <<<"$line")
    printf '%-22s %s cpu_ms/frame=%.2f\n' "$kind" "$line" "$(echo "$cpu * 1000 / 300" | bc -l)"
done
echo "PSNR against the progressive original:"
printf '%-22s %s\n' deinterlaced "$("$bench" psnr "$work/progressive.vob" "$work/interlaced.mp4")"
printf '%-22s %s\n' progressive "$("$bench" psnr "$work/progressive.vob" "$work/progressive.mp4")"
echo "Keep shape: 20 s 640x360 (16:9) into 320x240, the picture 320x180 between bands of 30 rows:"
"$bench" clip "$work/wide.avi" 20 640x360
run keep-shape engine -y -i "$work/wide.avi" "${h264[@]}" -aspect keep "$work/keep.mp4"
run scaled-to-320x180 engine -y -i "$work/wide.avi" "${h264[@]}" -s 320X180 "$work/wide180.mp4"
printf '%-22s %s\n' keep-shape "$("$bench" psnr "$work/wide.avi" "$work/keep.mp4" 0 30 320 180)"
printf '%-22s %s\n' scaled-to-320x180 "$("$bench" psnr "$work/wide.avi" "$work/wide180.mp4")"

# Where the engine's CPU time goes: the share of samples in the engine's own code (the benchmark binary,
# which links the engine statically) against the libraries'. Needs perf; skipped without it.
if command -v perf >/dev/null && perf record -q -o "$work/perf.data" "$bench" engine -y -i "$work/clip20.avi" \
    "${h264[@]}" "$work/perf.mp4" >/dev/null 2>&1; then
    echo "CPU samples by library for engine-h264 (transcode_bench = the engine's own code):"
    perf report -i "$work/perf.data" --no-children --sort dso --stdio -g none 2>/dev/null | grep '%' | head -12
fi

# The window's conversions run in child processes: its events wait only for painting. Targets: no gap above
# 16 ms (99th percentile at most 8 ms) and at most 100 MB resident at every point.
echo "Window events while two tasks convert (the real page, offscreen, profile \"Zune - H.264 320x240\"):"
if ! "$build/bin/window_pump_bench" 60 2>"$work/pump.err"; then
    echo "window_pump_bench failed:" >&2
    tail -20 "$work/pump.err" >&2
    exit 1
fi

# The preview decodes on its own thread: a thumb's release should show its picture within 150 ms, and a drag
# should leave no gap above 50 ms in the window's events.
echo "Preview of a 30 s 1280x720 H.264 clip (offscreen):"
if ! "$build/bin/preview_bench" 30 2>"$work/preview.err"; then
    echo "preview_bench failed:" >&2
    tail -20 "$work/preview.err" >&2
    exit 1
fi

# A RealMedia task is first written into an intermediate file by the engine program in a child process while
# the window waits in its event loop: target, the window's process near idle (a few % of one core) and the
# child doing the work. Then the same trim range converted in two steps and directly, with their PSNR.
echo "Pre-conversion of a 60 s 640x480 RealMedia clip (real page, offscreen, \"Zune - H.264 320x240\"):"
if ! "$build/bin/preconversion_bench" 60 2>"$work/precon.err"; then
    echo "preconversion_bench failed:" >&2
    tail -20 "$work/precon.err" >&2
    exit 1
fi

# Several conversions at once: the batch's wall time for 1, 2, 3 and auto (target: auto at most 0.8x of 1).
echo "Batch of eight mixed sources through quillon-batch:"
bash bench/batch_jobs_bench.sh "$build/bin"

# Burning subtitles costs a little time per frame in the picture path (text through libass, DVD pictures
# blended), at the Zune's 480x272 and at 1080p.
echo "Burned subtitles, per frame through the picture path:"
"$build/bin/subtitle_burn_bench" 300

# The measures of video quality and the Encoder speed choices on a 20 s 1280x720 clip with busy pictures.
echo "Quality measures and encoder speed (20 s 1280x720, H.264):"
"$build/bin/quality_modes_bench" 20

# A night's batch through the real window: 300 short clips in a tree and 20 arriving in a watched folder during
# the run, three of them damaged; the run's time, the window's memory, and what the morning shows.
echo "A night's batch (real page, offscreen, Auto conversions at once):"
if ! "$build/bin/night_batch_bench" 300 20 2 2>"$work/night.err"; then
    echo "night_batch_bench failed:" >&2
    tail -20 "$work/night.err" >&2
    exit 1
fi
