#!/usr/bin/env bash
# Sets everything up, builds Quillon and runs it. Arguments go to the engine's command-line front end;
# without arguments it prints its usage message.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DQUILLON_TESTS=OFF
exec build/bin/quillon-engine "$@"
