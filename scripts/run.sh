#!/usr/bin/env bash
# Sets everything up, builds Quillon and runs it.
#   bash scripts/run.sh                      opens the window when there is a display (DISPLAY or
#                                            WAYLAND_DISPLAY); without one, says so and converts a generated
#                                            sample clip with quillon-batch instead (scripts/demo.sh)
#   bash scripts/run.sh window [FILES...]    opens the window with FILES in its task list (needs a display)
#   bash scripts/run.sh batch ARGS...        runs quillon-batch with ARGS
#   bash scripts/run.sh engine ARGS...       runs the engine's command-line front end with ARGS
#   bash scripts/run.sh widgets [ARGS...]    shows the window's own widgets (needs a display; --screenshot FILE
#                                            writes them to a PNG and exits)
set -euo pipefail
# File arguments are taken relative to the folder the command was started from.
root=$(cd "$(dirname "$0")/.." && pwd)
have_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }
if [ $# -eq 0 ]; then
    if ! have_display; then
        echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window;" \
            "converting a sample clip with quillon-batch instead" >&2
        exec bash "$root/scripts/demo.sh"
    fi
    set -- window
fi
mode=$1
shift
case "$mode" in
    window)
        # QT_QPA_PLATFORM chosen by hand (offscreen, vnc, ...) needs no display.
        if ! have_display && [ -z "${QT_QPA_PLATFORM:-}" ]; then
            echo "run: the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set" >&2
            exit 2
        fi
        ;;
    batch | engine | widgets) ;;
    *) echo "usage: scripts/run.sh [window FILES... | batch ARGS... | engine ARGS... | widgets ARGS...]" >&2; exit 2 ;;
esac
bash "$root/scripts/setup.sh"
(cd "$root" && bash scripts/build.sh build -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF)
case "$mode" in
    window) exec "$root/build/bin/quillon" "$@" ;;
    batch) exec "$root/build/bin/quillon-batch" "$@" ;;
    engine) exec "$root/build/bin/quillon-engine" "$@" ;;
    widgets) exec "$root/build/bin/quillon-widgets" "$@" ;;
esac
