#!/usr/bin/env bash
# Takes a picture of the window as a user sees it: starts a private X server (Xvfb) with a window manager
# (openbox) so the frame shows, opens `quillon` from a build tree with the given videos, waits, and saves
# the screen. SCALE=2 shows the window at twice the size, as on a high-density screen. Settings and the
# kept task list live in a fresh temporary home, never the user's own.
#   bash scripts/screenshot.sh OUT.png [BUILD_DIR] [VIDEO...]
# Environment: SCALE (1), WAIT seconds before the picture (6), KEYS: xdotool key names sent to the window
# before the picture (for instance "ctrl+a"), SIZE of the screen (1280x900).
set -euo pipefail
out=$1
build=${2:-build}
shift $(($# < 2 ? $# : 2))
cd "$(dirname "$0")/.."
packages=(xvfb openbox xdotool imagemagick x11-utils)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

scale=${SCALE:-1}
home=$(mktemp -d "${TMPDIR:-/tmp}/quillon-shot.XXXXXX")
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 "${SIZE:-1280x900}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    kill "${window:-}" "${wm:-}" "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    QT_SCALE_FACTOR=$scale "$build/bin/quillon" --new-window "$@" >/dev/null 2>&1 &
window=$!
sleep "${WAIT:-6}"
if [[ -n "${KEYS:-}" ]]; then
    id=$(xdotool search --pid "$window" --onlyvisible | head -n1)
    for key in $KEYS; do xdotool key --window "$id" "$key"; sleep 0.3; done
    sleep 1
fi
import -window root "$out"
echo "screenshot: $out"
