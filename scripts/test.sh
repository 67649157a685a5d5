#!/usr/bin/env bash
# Sets everything up, builds the project with AddressSanitizer and UndefinedBehaviorSanitizer (warnings are
# errors) and runs every test. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build-test -DQUILLON_WERROR=ON -DQUILLON_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
# The system's own libraries' leaks (the file names them) are theirs, not ours.
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/leaks.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
# The XML reader reads files a user may have edited: fuzz it for a bounded time on top of the unit tests.
bash scripts/fuzz.sh 60
