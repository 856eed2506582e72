#!/usr/bin/env bash
# Runs every benchmark against a Release build and prints one summary table.
#
#   bench/run.sh BUILD_DIR
#
# BUILD_DIR must be configured with -DSPINDART_BENCH=ON and built (`make bench`
# does both). Everything that needs a display runs on a private Xvfb with no
# window manager, started here and stopped at the end. The raw output of each
# part is kept in BUILD_DIR/bench-results/.
# The pacing game runs a second time on a private headless sway, through
# scripts/spindart_drive.py with-display, the compositor the end-to-end tests
# use.
set -euo pipefail

build=${1:?usage: bench/run.sh BUILD_DIR}
bin=$build/bench
game=$build/app/spindart
out=$build/bench-results
runs=${SPINDART_BENCH_RUNS:-11}  # start-up runs of each program
mkdir -p "$out"

for f in "$bin/frame_bench" "$bin/pacing_bench" "$bin/bare_window" "$bin/window_watch" \
         "$bin/floor_window" "$game"; do
    [ -x "$f" ] || { echo "bench/run.sh: $f is missing; build with -DSPINDART_BENCH=ON" >&2; exit 2; }
done

# A private X server; -displayfd picks a free display number.
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 100); do
    display=$(cat "$out/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.1
done
if [ -z "$display" ]; then
    echo "bench/run.sh: Xvfb did not start (see $out/xvfb.log)" >&2
    exit 2
fi
export DISPLAY=:$display
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$out/runtime}
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

# key = value from a results file.
get() { awk -v k="$1" '$1 == k && $2 == "=" { print $3; exit }' "$2"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== frame cost (Google Benchmark, offscreen)"
QT_QPA_PLATFORM=offscreen "$bin/frame_bench" --benchmark_color=false 2>"$out/frame.err" \
    | tee "$out/frame.txt"

echo
echo "== pacing: one whole game in the real window on Xvfb (about 31 s)"
"$bin/pacing_bench" --dump "$out/pacing-frames.txt" 2>"$out/pacing.err" | tee "$out/pacing.txt"

echo
echo "== pacing on Wayland: the same game on a private headless sway (about 35 s)"
# No sway, or no game on it, is a gap in the table rather than a lost run:
# the X11 figures still stand.
pw=$out/pacing-wayland.txt
if ! python3 "$(dirname "$0")/../scripts/spindart_drive.py" with-display --platform wayland -- \
        "$bin/pacing_bench" --dump "$out/pacing-wayland-frames.txt" \
        2>"$out/pacing-wayland.err" | tee "$pw"; then
    echo "bench/run.sh: no pacing figures on Wayland (see $out/pacing-wayland.err)" >&2
    : >"$pw"
fi

echo
echo "== start-up and peak memory: the game and a bare Qt window, $runs runs each, alternating"
: >"$out/startup-game.txt"
: >"$out/startup-bare.txt"
# One unmeasured run of each first, so both start from a warm file cache.
"$bin/window_watch" --name Spindart --settle 200 -- "$game" >/dev/null 2>&1
"$bin/window_watch" --name "Bare window" --settle 200 -- "$bin/bare_window" >/dev/null 2>&1
for i in $(seq "$runs"); do
    "$bin/window_watch" --name Spindart --settle 500 -- "$game" 2>>"$out/startup.err" \
        | tr '\n' ' ' >>"$out/startup-game.txt"
    echo >>"$out/startup-game.txt"
    "$bin/window_watch" --name "Bare window" --settle 500 -- "$bin/bare_window" 2>>"$out/startup.err" \
        | tr '\n' ' ' >>"$out/startup-bare.txt"
    echo >>"$out/startup-bare.txt"
done
column_of() { awk -v k="$1" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 2) }' "$2"; }
game_map=$(column_of map_ms "$out/startup-game.txt" | median)
bare_map=$(column_of map_ms "$out/startup-bare.txt" | median)
game_cpu=$(column_of cpu_at_map_ms "$out/startup-game.txt" | median)
bare_cpu=$(column_of cpu_at_map_ms "$out/startup-bare.txt" | median)
game_hwm=$(column_of vmhwm_kb "$out/startup-game.txt" | median)
bare_hwm=$(column_of vmhwm_kb "$out/startup-bare.txt" | median)
echo "game:   window mapped after $(column_of map_ms "$out/startup-game.txt" | tr '\n' ' ')ms;" \
     "VmHWM $(column_of vmhwm_kb "$out/startup-game.txt" | tr '\n' ' ')kB"
echo "bare:   window mapped after $(column_of map_ms "$out/startup-bare.txt" | tr '\n' ' ')ms;" \
     "VmHWM $(column_of vmhwm_kb "$out/startup-bare.txt" | tr '\n' ' ')kB"

echo
echo "== idle: the game's window open, no game, 10 s"
"$bin/window_watch" --name Spindart --settle 1000 --idle 10 -- "$game" 2>"$out/idle.err" \
    | tee "$out/idle.txt"

echo
echo "== game pad: SDL's virtual pad plugged in (pad_window); wake-ups over 10 s, idle and in a game"
if [ -x "$bin/pad_window" ]; then
    for run in "pad-idle:--pad" "play-nopad:--play" "play-pad:--pad --play"; do
        echo "-- pad_window ${run#*:}"
        # shellcheck disable=SC2086
        "$bin/window_watch" --name Spindart --settle 1000 --idle 10 -- "$bin/pad_window" ${run#*:} \
            2>>"$out/pad.err" | tee "$out/${run%%:*}.txt"
    done
fi

echo
echo "== presenting: a whole game against the floor window, on X11 and on Wayland (about 7 min)"
# Servers of their own (scripts/spindart_drive.py): Xvfb, and a headless sway.
platforms=${SPINDART_BENCH_PLATFORMS:-x11,wayland}
"$(dirname "$0")/present.py" "$build" --platforms "$platforms" --runs "${SPINDART_BENCH_PRESENT_RUNS:-3}" \
    2>"$out/present.err" | tee "$out/present.txt"

# The table.
f=$out/frame.txt p=$out/pacing.txt
ratio=$(get whole_frame_over_floor "$f")
frames=$(get frames "$p")
mean=$(get frame_interval_mean_ms "$p")
p99=$(get frame_interval_p99_ms "$p")
length=$(get game_length_s "$p")
cpu=$(get game_cpu_percent "$p")
wake=$(get idle_wakeups_per_s "$out/idle.txt")
map_ratio=$(awk -v a="$game_map" -v b="$bare_map" 'BEGIN { printf "%.2f", a / b }')
hwm_ratio=$(awk -v a="$game_hwm" -v b="$bare_hwm" 'BEGIN { printf "%.2f", a / b }')

met() { awk "BEGIN { print (($1) ? \"yes\" : \"NO\") }"; }
row() { printf '| %-44s | %-22s | %-16s | %-4s |\n' "$1" "$2" "$3" "$4"; }

echo
echo "== summary ($(date -u +%Y-%m-%d), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
row "measure" "value" "goal" "met?"
row "--------------------------------------------" "----------------------" "----------------" "----"
row "StepFrame (median CPU time)" "$(get step_frame_ns "$f") ns" "-" ""
row "whole frame: step, draw, copy (median)" "$(get whole_frame_us "$f") us" "-" ""
row "floor: plain fill + copy, 600x400x32 (median)" "$(get fill_copy_floor_us "$f") us" "-" ""
row "whole frame / floor" "$ratio" "<= 2.0" "$(met "$ratio <= 2.0")"
row "frames in one game" "$frames" ">= 995" "$(met "$frames >= 995")"
row "frame interval, mean" "$mean ms" "30 ms +- 0.5 %" "$(met "$mean >= 29.85 && $mean <= 30.15")"
row "frame interval, median" "$(get frame_interval_median_ms "$p") ms" "-" ""
row "frame interval, 99th percentile" "$p99 ms" "<= 32 ms" "$(met "$p99 <= 32")"
row "frame interval, largest" "$(get frame_interval_max_ms "$p") ms" "-" ""
row "  same machine, bare thread: p99 / largest" \
    "$(get reference_interval_p99_ms "$p") / $(get reference_interval_max_ms "$p") ms" "-" ""
row "game length, Start to message" "$length s" "30.00 s +- 50 ms" \
    "$(met "$length >= 29.95 && $length <= 30.05")"
row "  of which: Start to the 30th second tick" "$(get last_second_tick_s "$p") s" "-" ""
row "CPU over the game (pacing run above)" "$cpu % of a core" "-" ""
pr=$out/present.txt
for platform in ${platforms//,/ }; do
    g() { get "${platform}_game_$1" "$pr"; }
    fl() { get "${platform}_floor_$1" "$pr"; }
    r=$(get "${platform}_cpu_ratio" "$pr")
    row "$platform: CPU a frame, game / floor" "$(g cpu_us_per_frame) / $(fl cpu_us_per_frame) us" "-" ""
    row "$platform: CPU, game / floor" "${r:-none}" "<= 1.3" "$(met "${r:-99} <= 1.3")"
    row "$platform: wake-ups a frame, game / floor" "$(g wakeups_per_frame) / $(fl wakeups_per_frame)" "-" ""
    row "$platform: bytes presented a frame, game / floor" \
        "$(g presented_bytes_per_frame) / $(fl presented_bytes_per_frame)" "-" ""
done
# The same game on Wayland, against the same goals.
wframes=$(get frames "$pw") wmean=$(get frame_interval_mean_ms "$pw")
wp99=$(get frame_interval_p99_ms "$pw") wlength=$(get game_length_s "$pw")
wcpu=$(get game_cpu_percent "$pw")
wmet() { if [ -n "$wframes" ]; then met "$1"; else echo "-"; fi; }
row "Wayland (sway): frames in one game" "${wframes:--}" ">= 995" "$(wmet "$wframes >= 995")"
row "Wayland: frame interval, mean" "${wmean:--} ms" "30 ms +- 0.5 %" \
    "$(wmet "$wmean >= 29.85 && $wmean <= 30.15")"
row "Wayland: frame interval, median / largest" \
    "$(get frame_interval_median_ms "$pw") / $(get frame_interval_max_ms "$pw") ms" "-" ""
row "Wayland: frame interval, 99th percentile" "${wp99:--} ms" "<= 32 ms" "$(wmet "$wp99 <= 32")"
row "Wayland: game length, Start to message" "${wlength:--} s" "30.00 s +- 50 ms" \
    "$(wmet "$wlength >= 29.95 && $wlength <= 30.05")"
row "Wayland: CPU over the game (pacing run above)" "${wcpu:--} % of a core" "-" ""
row "start-up to window mapped: game / bare" "$game_map / $bare_map ms" "-" ""
row "start-up, game / bare" "$map_ratio" "<= 1.2" "$(met "$map_ratio <= 1.2")"
row "  CPU used by then: game / bare" "$game_cpu / $bare_cpu ms" "-" ""
row "peak RSS (VmHWM): game / bare" "$game_hwm / $bare_hwm kB" "-" ""
row "peak RSS, game / bare" "$hwm_ratio" "<= 1.2" "$(met "$hwm_ratio <= 1.2")"
row "idle wake-ups, window open, no game" "$wake /s" "<= 5 /s" "$(met "$wake <= 5")"
padidle=$(get idle_wakeups_per_s "$out/pad-idle.txt" 2>/dev/null || true)
padhwm=$(get vmhwm_kb "$out/pad-idle.txt" 2>/dev/null || true)
padmap=$(get map_ms "$out/pad-idle.txt" 2>/dev/null || true)
row "idle wake-ups, a pad plugged in, no game" "${padidle:-none} /s" "<= 35 /s" "$(met "${padidle:-99} <= 35")"
row "wake-ups in a game: no pad / a pad" \
    "$(get idle_wakeups_per_s "$out/play-nopad.txt" 2>/dev/null || true) / $(get idle_wakeups_per_s "$out/play-pad.txt" 2>/dev/null || true) /s" "-" ""
row "a pad plugged in: start-up (one run) / bare" "${padmap:-none} / $bare_map ms" "-" ""
padhwmratio=$(awk -v a="${padhwm:-0}" -v b="$bare_hwm" 'BEGIN { printf "%.2f", a / b }')
row "peak RSS with a pad, game / bare" "${padhwm:-none} / $bare_hwm kB: $padhwmratio" "<= 1.2" \
    "$(met "$padhwmratio > 0 && $padhwmratio <= 1.2")"
