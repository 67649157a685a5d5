#!/usr/bin/env bash
# Builds the XML reader's fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs it for a bounded time on a corpus of the shipped setting files and the test inputs. Fails on any crash,
# leak, sanitizer report or memory blow-up. Usage: scripts/fuzz.sh [SECONDS] (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out/corpus" "$out/artifacts"

# Only rebuild when a source changed since the last build.
binary=$out/xml_parse_fuzzer
sources=(profiles/*.cpp tests/profiles/fuzz/xml_parse_fuzzer.cpp)
if [ ! -x "$binary" ] || [ -n "$(find "${sources[@]}" profiles/*.h -newer "$binary" 2>/dev/null)" ]; then
    echo "fuzz: building $binary"
    clang++ -std=c++20 -g -O1 -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -fno-omit-frame-pointer "${sources[@]}" -o "$binary"
fi

# New inputs found are kept in $out/corpus for later runs; the seeds are read from the source tree.
echo "fuzz: running for ${seconds}s"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=16384 -timeout=30 -close_fd_mask=1 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/" \
    "$out/corpus" setting tests/profiles/fuzz/corpus 2>"$out/fuzz.log" || {
    status=$?
    tail -n 60 "$out/fuzz.log" >&2
    echo "fuzz: the XML reader failed under fuzzing (exit $status); the input is in $out/artifacts/" >&2
    exit "$status"
}
grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$out/fuzz.log" || true
echo "fuzz: no crash"
