#!/usr/bin/env bash
# Starts the real game on a private X server, presses F2 as a player would,
# grabs the window and checks that the playfield shows the black field, a red
# target and the cyan ship; then closes the window and expects exit code 0.
# usage: play-in-x-server.sh PATH/TO/spindart
set -euo pipefail
game=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid='' game_pid=''
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number of our own.
for n in $(seq 140 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$game" 2>"$work/stderr" &
game_pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Spindart$' | head -1)
xdotool windowfocus --sync "$wid"

xdotool key F2
sleep 1
import -window "$wid" "$work/shot.png"

# Count the pixels of each colour in the playfield (below the menu bar).
histogram=$(convert "$work/shot.png" -gravity south -crop 600x400+0+0 +repage \
            -format %c histogram:info:-)
count() { grep -i "#$1 " <<<"$histogram" | awk '{sum += $1} END {print sum + 0}'; }
black=$(count 000000) red=$(count FF0000) aqua=$(count 00FFFF)
echo "playfield pixels: black $black, red $red, cyan $aqua"
fail=0
[ "$black" -gt 200000 ] || { echo "FAIL: the field is not black"; fail=1; }
[ "$red" -gt 100 ] || { echo "FAIL: no red target"; fail=1; }
[ "$aqua" -gt 100 ] || { echo "FAIL: no cyan ship"; fail=1; }

python3 "$here/../../scripts/soak-x11.py" close "$wid"
status=0
timeout 5 tail --pid="$game_pid" -f /dev/null || { echo "FAIL: still running after close"; fail=1; }
wait "$game_pid" || status=$?
game_pid=''
echo "exit code $status"
[ "$status" -eq 0 ] || { echo "FAIL: exit code $status"; cat "$work/stderr"; fail=1; }
exit $fail
