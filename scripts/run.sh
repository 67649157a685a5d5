#!/usr/bin/env bash
# Sets everything up, builds Quillon and runs it.
#   bash scripts/run.sh                      converts a generated sample clip with quillon-batch (no display needed)
#   bash scripts/run.sh batch ARGS...        runs quillon-batch with ARGS
#   bash scripts/run.sh engine ARGS...       runs the engine's command-line front end with ARGS
#   bash scripts/run.sh widgets [ARGS...]    shows the window's own widgets (needs a display; --screenshot FILE
#                                            writes them to a PNG and exits)
set -euo pipefail
# File arguments are taken relative to the folder the command was started from.
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
    exec bash "$root/scripts/demo.sh"
fi
bash "$root/scripts/setup.sh"
(cd "$root" && bash scripts/build.sh build -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF)
mode=$1
shift
case "$mode" in
    batch) exec "$root/build/bin/quillon-batch" "$@" ;;
    engine) exec "$root/build/bin/quillon-engine" "$@" ;;
    widgets) exec "$root/build/bin/quillon-widgets" "$@" ;;
    *) echo "usage: scripts/run.sh [batch|engine|widgets ARGS...]" >&2; exit 2 ;;
esac
