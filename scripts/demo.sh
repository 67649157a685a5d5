#!/usr/bin/env bash
# Shows a conversion without any display: sets up and builds the command-line programs, generates a
# five-second sample clip with the test-media generator and converts it with quillon-batch into a fresh
# folder under the temporary folder. Arguments go to quillon-batch before the file, for instance
#   bash scripts/demo.sh --profile 6        or        bash scripts/demo.sh --set vcodec=WMV
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF
work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-demo.XXXXXX")
build/bin/quillon-mediagen --container avi --duration 5 --size 320x240 "$work/sample.avi"
echo "sample: $work/sample.avi"
status=0
build/bin/quillon-batch --output "$work" "$@" "$work/sample.avi" || status=$?
ls -l "$work"
exit "$status"
