#!/usr/bin/env bash
# The real game on a private X server: now e2e.x11_play (tests/e2e/e2e.py),
# which makes every check this test made. Kept only while tests/ui registers
# play_in_x_server; it runs the same checks.
# usage: play-in-x-server.sh PATH/TO/spindart
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/../e2e/e2e.py" x11_play --binary "$1"
