#!/usr/bin/env bash
# Soak and fault tests of the real program under a virtual X server.
#
#   scripts/soak.sh [--games N] [--binary PATH] [--no-faults] [--no-memory-check]
#
# Plays N whole games in one run of the program (default 10) the way a
# player does: F2, Space, Left and Right held down with the server's
# auto-repeat, storms of hundreds of key events a second, and Return on the
# end-of-game box. After each game it reads the program's resident memory.
# In the first seconds of each game it times the frames twice, once in quiet
# and once under a key storm, by watching the ship drift across the screen
# (see scripts/soak-x11.py). Then it closes the window as a window manager
# would and expects exit code 0.
#
# The fault cases, each with a fresh program: the window closed in mid-game
# (exit 0), the window closed while the end-of-game box is open (exit 0),
# and the X server killed in mid-game (a message on stderr and a non-zero
# exit, not a hang nor a crash, within 2 seconds).
#
# Passes when: no crash, memory after the last game within 1 MB of memory
# after the first, frame rate under the storm at least 97 % of the quiet
# one, and every fault case ends as above. --no-memory-check still reports
# the memory but does not judge it (a sanitizer build keeps freed memory in
# quarantine). Needs Xvfb, xdotool, xset, xwininfo and python3
# (scripts/install-deps.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

games=10
binary=$root/build/app/spindart
faults=1
memory_check=1
while [ $# -gt 0 ]; do
    case $1 in
    --games) games=$2; shift 2 ;;
    --binary) binary=$2; shift 2 ;;
    --no-faults) faults=0; shift ;;
    --no-memory-check) memory_check=0; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "soak: unknown argument $1" >&2; exit 2 ;;
    esac
done
[[ $games =~ ^[1-9][0-9]*$ ]] || { echo "soak: --games wants a positive number" >&2; exit 2; }
[ -x "$binary" ] || { echo "soak: no program at $binary (make build first)" >&2; exit 2; }
for tool in Xvfb xdotool xset xwininfo; do
    command -v $tool >/dev/null || { echo "soak: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
python=/usr/bin/python3
[ -x $python ] || python=$(command -v python3) || { echo "soak: python3 is missing" >&2; exit 2; }
x11tool() { "$python" "$here/soak-x11.py" "$@"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/spindart-soak.XXXXXX")
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

xvfb_pid=
game_pid=
storm_pids=()
failures=0

# --- clean-up, whatever happens -------------------------------------------

cleanup() {
    local status=$?
    set +e
    if [ ${#storm_pids[@]} -gt 0 ]; then
        touch "$work/storm.stop"
        for p in "${storm_pids[@]}"; do kill "$p" 2>/dev/null; done
    fi
    [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null
    stop_x
    wait 2>/dev/null
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

log() { printf '[%6.1f s] %s\n' "$(elapsed_since "$t_start")" "$*"; }
now() { echo "$EPOCHREALTIME"; }
elapsed_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
t_start=$(now)

# --- the X server -----------------------------------------------------------

# A display of our own among :91..:99; Xvfb's lock file settles a race with
# anyone else starting one at the same moment.
start_x() {
    local n
    for n in 91 92 93 94 95 96 97 98 99; do
        [ -e /tmp/.X$n-lock ] && continue
        Xvfb :$n -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        local i
        for i in $(seq 50); do
            if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
            if xset -display :$n q >/dev/null 2>&1; then
                export DISPLAY=:$n
                # Held keys must repeat as on a desktop.
                xset r on
                xset q | grep -q 'auto repeat: *on' || { echo "soak: no auto-repeat" >&2; exit 1; }
                log "X server :$n up ($(xset q | grep -o 'auto repeat delay: *[0-9]*  *repeat rate: *[0-9]*' | tr -s ' '))"
                return 0
            fi
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    done
    echo "soak: no free display among :91..:99" >&2
    exit 1
}

stop_x() {
    [ -n "$xvfb_pid" ] || return 0
    kill "${1:--TERM}" "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    # A killed server leaves its lock and socket behind: ours to remove.
    local n=${DISPLAY:-:none}
    n=${n#:}
    if [ "$(tr -d ' ' 2>/dev/null </tmp/.X$n-lock)" = "$xvfb_pid" ]; then
        rm -f /tmp/.X$n-lock /tmp/.X11-unix/X$n
    fi
    xvfb_pid=
}

# --- the program ------------------------------------------------------------

# Starts the program; sets game_pid and win (its main window). Its exit code
# lands in $work/rc, its stderr in $work/stderr.
start_game() {
    rm -f "$work/rc" "$work/pid"
    : >"$work/stderr"
    (
        set +e
        "$binary" 2>>"$work/stderr" &
        echo $! >"$work/pid"
        wait $!
        echo $? >"$work/rc"
    ) 2>/dev/null &
    local i
    for i in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.05; done
    game_pid=$(cat "$work/pid")
    win=
    for i in $(seq 100); do
        win=$(main_window) && [ -n "$win" ] && break
        [ -e "$work/rc" ] && { echo "soak: the program ended at start:"; cat "$work/stderr"; exit 1; }
        sleep 0.1
    done
    [ -n "$win" ] || { echo "soak: the game window never showed"; exit 1; }
    focus "$win"
}

# The visible 600-pixel-wide window titled Spindart.
main_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Spindart$' 2>/dev/null); do
        if xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 600$'; then echo "$w"; return 0; fi
    done
    return 1
}

# The end-of-game box: the other visible window titled Spindart.
box_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Spindart$' 2>/dev/null); do
        [ "$w" != "$win" ] && { echo "$w"; return 0; }
    done
    return 1
}

# No window manager: focus is given straight to the window.
focus() { xdotool windowfocus --sync "$1"; }

alive() { [ ! -e "$work/rc" ]; }

# Waits up to $1 seconds, counted from the time $2 (default now), for the
# program to end; sets rc (or "hang") and took (seconds since that time).
wait_exit() {
    local limit=$1 t0=${2:-$(now)}
    while alive; do
        if awk -v e="$(elapsed_since "$t0")" -v l="$limit" 'BEGIN { exit !(e > l) }'; then
            rc=hang
            took=$(elapsed_since "$t0")
            kill -9 "$game_pid" 2>/dev/null || true
            local i
            for i in $(seq 100); do alive || break; sleep 0.05; done
            game_pid=
            return 0
        fi
        sleep 0.02
    done
    took=$(elapsed_since "$t0")
    rc=$(cat "$work/rc")
    game_pid=
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$game_pid/status"; }

check_alive() {
    alive && return 0
    echo "soak: the program ended during $1, exit code $(cat "$work/rc"):"
    cat "$work/stderr"
    exit 1
}

# Holds a key down for $2 seconds: the X server repeats it meanwhile.
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }

# --- key storms ------------------------------------------------------------

# Starts $1 senders, each pressing and releasing the keys that follow, in
# chunks, one millisecond apart, until storm_stop. A sender is never killed
# in mid-chunk, so no key is left held down.
storm_start() {
    local senders=$1; shift
    local chunk=() i
    for i in 1 2 3 4 5 6; do chunk+=("$@"); done
    rm -f "$work/storm.stop" "$work"/storm.count.*
    storm_pids=()
    storm_t0=$(now)
    for i in $(seq "$senders"); do
        (
            n=0
            while [ ! -e "$work/storm.stop" ]; do
                xdotool key --delay 1 "${chunk[@]}" || break
                n=$((n + ${#chunk[@]}))
            done
            echo $n >"$work/storm.count.$i"
        ) &
        storm_pids+=($!)
    done
}

# Stops the storm; sets storm_rate to the key events (presses and releases)
# sent per second.
storm_stop() {
    touch "$work/storm.stop"
    local p
    for p in "${storm_pids[@]}"; do wait "$p" || true; done
    storm_pids=()
    local keys
    keys=$(cat "$work"/storm.count.* | awk '{ s += $1 } END { print s + 0 }')
    storm_rate=$(awk -v k="$keys" -v t="$(elapsed_since "$storm_t0")" 'BEGIN { printf "%.0f", 2 * k / t }')
}

# --- the frame rate -------------------------------------------------------

# Reads "key=value ..." from soak-x11.py drift into drift_<key> variables.
measure_drift() {
    local line kv
    drift_ok=0 drift_velocity=0 drift_px_per_s=0 drift_outlines=0
    line=$(x11tool drift "$win" "$1")
    for kv in $line; do printf -v "drift_${kv%%=*}" '%s' "${kv#*=}"; done
    drift_line=$line
}

# A short push of thrust, so that the ship drifts straight up.
start_drift() {
    local try
    for try in 1 2 3; do
        hold space 0.03
        sleep 0.2
        measure_drift 0.5
        [ "$drift_ok" = 1 ] && [ "$drift_velocity" -gt 0 ] && return 0
    done
    return 1
}

# --- one game ---------------------------------------------------------------

calm_fps_sum=0
storm_fps_sum=0
timed_games=0
rss=()

# Waits for the end-of-game box of a game started at time $2 and puts its
# window in $box; $1 names the case for the messages.
wait_for_box() {
    box=
    while [ -z "$box" ]; do
        box=$(box_window) || box=
        check_alive "$1, waiting for the end"
        if [ -z "$box" ] && awk -v e="$(elapsed_since "$2")" 'BEGIN { exit !(e > 40) }'; then
            echo "soak: no end-of-game box 40 s after F2 in $1"
            exit 1
        fi
        [ -z "$box" ] && sleep 0.1
    done
    return 0
}

# Closes the game window as a window manager would and expects exit code 0;
# $1 says when. Leaves the exit code in $rc.
close_expecting_zero() {
    x11tool close "$win"
    wait_exit 5
    log "window closed $1: exit code $rc in ${took} s"
    [ "$rc" = 0 ] || { fail "closing the window $1 gave exit code $rc"; cat "$work/stderr"; }
}

play_game() {
    local g=$1 b
    focus "$win"
    local t0
    t0=$(now)
    xdotool key F2
    sleep 0.3

    # Frame rate, quiet and under a storm of keys that do not thrust (turns
    # and keys the game ignores), so the drift stays the same.
    local calm="" storm="" rate=""
    if start_drift; then
        measure_drift 4
        if [ "$drift_ok" = 1 ]; then
            local v=$drift_velocity calm_pxs=$drift_px_per_s
            storm_start 3 Left Right a s d 1 2 Up Down
            sleep 0.3
            measure_drift 4
            storm_stop
            rate=$storm_rate
            # The storm's turns show on screen, or its keys went elsewhere.
            [ "$drift_outlines" -gt 1 ] || fail "game $g: the ship never turned under the storm"
            if [ "$drift_ok" = 1 ]; then
                calm=$(awk -v p="$calm_pxs" -v v="$v" 'BEGIN { printf "%.2f", p / v }')
                storm=$(awk -v p="$drift_px_per_s" -v v="$v" 'BEGIN { printf "%.2f", p / v }')
                calm_fps_sum=$(awk -v a="$calm_fps_sum" -v b="$calm" 'BEGIN { print a + b }')
                storm_fps_sum=$(awk -v a="$storm_fps_sum" -v b="$storm" 'BEGIN { print a + b }')
                timed_games=$((timed_games + 1))
            else
                log "game $g: frames under the storm not measurable ($drift_line)"
            fi
        else
            log "game $g: quiet frames not measurable ($drift_line)"
        fi
    else
        log "game $g: the ship never started drifting ($drift_line)"
    fi
    check_alive "game $g, frame timing"

    # Then as a player: held keys with auto-repeat, keys together, storms
    # that do thrust and turn, and F2 in mid-game, which does nothing.
    hold Left 1.0
    hold space 0.4
    hold Right 1.0
    xdotool keydown space keydown Left; sleep 0.8; xdotool keyup Left keyup space
    storm_start 4 space Left Right F2 Escape x
    sleep 2
    storm_stop
    local rate2=$storm_rate
    xdotool keydown Right; sleep 0.2; xdotool keydown Left; sleep 0.7; xdotool keyup Right; sleep 0.3
    xdotool keyup Left
    hold space 0.2
    check_alive "game $g, play"

    # The end-of-game box comes 30 seconds after F2.
    wait_for_box "game $g" "$t0"
    local ended
    ended=$(elapsed_since "$t0")
    # A game lasts 30 seconds, storms or not.
    awk -v e="$ended" 'BEGIN { exit !(e >= 29.5 && e <= 33) }' ||
        fail "game $g: the end-of-game box came $ended s after F2, not 30 s"
    sleep 0.3
    focus "$box"
    xdotool key Return
    local i
    for i in $(seq 50); do box_window >/dev/null || break; sleep 0.1; done
    box_window >/dev/null && { echo "soak: Return did not close the box in game $g"; exit 1; }
    check_alive "game $g, closing the box"
    sleep 0.5
    rss+=("$(rss_kb)")
    log "game $g: box after ${ended} s, closed by Return; VmRSS ${rss[-1]} kB;" \
        "frames/s quiet ${calm:-?}, under a storm of ${rate:-?} key events/s ${storm:-?}" \
        "(${drift_outlines} outlines of the turning ship);" \
        "playing storm ${rate2} events/s"
}

# --- the soak ---------------------------------------------------------------

echo "Soak: $games games with $binary"
start_x
start_game
log "program up (pid $game_pid), window $win, VmRSS $(rss_kb) kB"
for g in $(seq "$games"); do
    play_game "$g"
done
close_expecting_zero "after $games games"
soak_rc=$rc

# --- fault cases ------------------------------------------------------------

if [ "$faults" = 1 ]; then
    # (b) The window closed in mid-game.
    start_game
    xdotool key F2
    hold space 0.3
    hold Left 0.8
    check_alive "the mid-game close case"
    close_expecting_zero "in mid-game"
    close_mid_rc=$rc

    # (c) The window closed while the end-of-game box is open.
    start_game
    xdotool key F2
    wait_for_box "the close-under-the-box case" "$(now)"
    sleep 0.3
    close_expecting_zero "with the end-of-game box open"
    close_box_rc=$rc

    # (a) The X server killed in mid-game.
    start_game
    xdotool key F2
    hold space 0.3
    xdotool keydown Right; sleep 0.5
    check_alive "the lost-display case"
    lines_before=$(wc -l <"$work/stderr")
    killed_at=$(now)
    stop_x -KILL
    wait_exit 2 "$killed_at"
    x_lost_rc=$rc
    message=$(tail -n +"$((lines_before + 1))" "$work/stderr" | grep -v '^$' | head -3)
    log "fault: X server killed in mid-game: exit code $rc in ${took} s; stderr: ${message:-<nothing>}"
    if [ "$rc" = hang ]; then
        fail "the program was still running 2 s after the X server died"
    elif [ "$rc" = 0 ] || [ "$rc" -ge 128 ]; then
        fail "the program should exit non-zero, without a crash, when the display dies (exit code $rc)"
    fi
    [ -n "$message" ] || fail "no message on stderr when the display died"
else
    stop_x
fi

# --- figures and verdict ------------------------------------------------------

echo
echo "Games played: ${#rss[@]} of $games"
echo "VmRSS after each game (kB): ${rss[*]}"
growth=$((rss[-1] - rss[0]))
echo "Memory after game ${#rss[@]} minus after game 1: $growth kB"
if [ "$memory_check" = 1 ]; then
    [ "${growth#-}" -le 1024 ] || fail "memory moved by $growth kB over the games (limit 1024 kB)"
else
    echo "(memory not judged in this build)"
fi
if [ "$timed_games" -gt 0 ]; then
    calm_avg=$(awk -v s="$calm_fps_sum" -v n="$timed_games" 'BEGIN { printf "%.2f", s / n }')
    storm_avg=$(awk -v s="$storm_fps_sum" -v n="$timed_games" 'BEGIN { printf "%.2f", s / n }')
    ratio=$(awk -v a="$storm_avg" -v b="$calm_avg" 'BEGIN { printf "%.1f", 100 * a / b }')
    echo "Frames/s over $timed_games games: quiet $calm_avg, under a key storm $storm_avg ($ratio %)"
    awk -v r="$ratio" 'BEGIN { exit !(r >= 97) }' || fail "frame rate under a storm only $ratio % of the quiet one"
else
    fail "the frame rate could not be measured in any game"
fi
echo "Exit codes: after the games $soak_rc$( [ "$faults" = 1 ] && echo "; closed in mid-game $close_mid_rc; closed under the box $close_box_rc; X server killed $x_lost_rc")"
if [ "$failures" -gt 0 ]; then
    echo "soak: FAILED"
    exit 1
fi
echo "soak: all checks passed"
