#!/usr/bin/python3
"""Runs every benchmark against a Release build and prints one summary table.

  bench/run.py BUILD_DIR

BUILD_DIR must be configured with -DSPINDART_BENCH=ON and built (`make bench`
does both). Everything that needs a display runs on a private Xvfb with no
window manager, the pacing game a second time on a private headless sway,
both started by the driver (scripts/spindart_drive). The raw output of each
part is kept in BUILD_DIR/bench-results/.

frame_bench's benchmarks all come into the table by their own names, each
its median over SPINDART_BENCH_REPETITIONS repetitions (15), from Google
Benchmark's JSON output (BUILD_DIR/bench-results/frame.json): a new
BENCHMARK() needs nothing here. SPINDART_BENCH_RUNS sets the start-up runs of
each program (11),
SPINDART_BENCH_PRESENT_RUNS the games against the floor window (3), and
SPINDART_BENCH_PLATFORMS where those are played (x11,wayland).
"""

import datetime
import json
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))

import sway_watch  # noqa: E402
from present import figures, present  # noqa: E402
from spindart_drive.common import DriveError, log_to  # noqa: E402
from spindart_drive.wayland import SwaySession  # noqa: E402
from spindart_drive.x11 import X11Session  # noqa: E402


# The whole frame against the plain fill and copy: the frame_bench
# benchmarks the goal compares, and the largest ratio met.
WHOLE_FRAME, FRAME_FLOOR, FRAME_RATIO_GOAL = "BM_WholeFrame", "BM_FillCopyFloor", 2.0


def benchmark_medians(report):
    """The medians of Google Benchmark's JSON report, by benchmark name, in
    the order it ran them: {name: (CPU time, wall-clock time, unit,
    repetitions)}."""
    medians = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            # The name as written in BENCHMARK(), with its arguments but
            # without the settings Google Benchmark appends (MinTime...).
            name = re.sub(r"/(min_time|min_warmup_time|repeats|iterations):[^/]*", "",
                          b["run_name"])
            medians[name] = (b["cpu_time"], b["real_time"], b["time_unit"], b.get("repetitions"))
    if not medians:
        raise DriveError("the benchmark report holds no medians (no repetitions?)")
    return medians


def numbers(text, key):
    """Every `key = value` of window_watch's one-line reports, as numbers."""
    return [float(v) for v in re.findall(r"\b%s = (\S+)" % key, text)]


class Bench:
    def __init__(self, build):
        self.bin = os.path.join(build, "bench")
        self.game = os.path.join(build, "app", "spindart")
        self.out = os.path.join(build, "bench-results")
        os.makedirs(self.out, exist_ok=True)

    def path(self, name):
        return os.path.join(self.out, name)

    def run(self, cmd, env, name, show=True, check=True):
        """Runs a benchmark; keeps its output in NAME.txt and NAME.err."""
        p = subprocess.run(cmd, env=env, capture_output=True, text=True)
        with open(self.path(name + ".txt"), "w") as f:
            f.write(p.stdout)
        with open(self.path(name + ".err"), "w") as f:
            f.write(p.stderr)
        if show:
            print(p.stdout, end="", flush=True)
        if check and p.returncode != 0:
            raise DriveError("%s: exit code %d (see %s)" % (cmd[0], p.returncode,
                                                           self.path(name + ".err")))
        return p.stdout

    def watch(self, env, name, program, settle, idle=None):
        cmd = [os.path.join(self.bin, "window_watch"), "--name", name, "--settle", str(settle)]
        cmd += ["--idle", str(idle)] if idle else []
        return subprocess.run(cmd + ["--"] + program, env=env, capture_output=True,
                              text=True).stdout


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench/run.py BUILD_DIR")
    b = Bench(sys.argv[1])
    for f in ("frame_bench", "pacing_bench", "bare_window", "window_watch", "floor_window"):
        if not os.access(os.path.join(b.bin, f), os.X_OK):
            sys.exit("bench/run.py: %s is missing; build with -DSPINDART_BENCH=ON" % f)
    runs = int(os.environ.get("SPINDART_BENCH_RUNS", "11"))
    platforms = os.environ.get("SPINDART_BENCH_PLATFORMS", "x11,wayland").split(",")
    log_to(sys.stderr)
    r = {}

    print("== frame cost (Google Benchmark, offscreen)", flush=True)
    report = b.path("frame.json")
    b.run([os.path.join(b.bin, "frame_bench"), "--benchmark_color=false",
           "--benchmark_repetitions=%s" % os.environ.get("SPINDART_BENCH_REPETITIONS", "15"),
           "--benchmark_display_aggregates_only=true",
           "--benchmark_out=" + report, "--benchmark_out_format=json"],
          dict(os.environ, QT_QPA_PLATFORM="offscreen"), "frame")
    with open(report) as f:
        r["frame"] = benchmark_medians(json.load(f))

    with X11Session(size="1280x1024") as x11:
        env = x11.game_env()
        print("\n== pacing: one whole game in the real window on Xvfb (about 31 s)", flush=True)
        r["pacing"] = figures(b.run([os.path.join(b.bin, "pacing_bench"), "--dump",
                                     b.path("pacing-frames.txt")], env, "pacing"))

        print("\n== start-up and peak memory: the game and a bare Qt window, %d runs each, "
              "alternating" % runs, flush=True)
        bare = [os.path.join(b.bin, "bare_window")]
        # One unmeasured run of each first, so both start from a warm file cache.
        b.watch(env, "Spindart", [b.game], 200)
        b.watch(env, "Bare window", bare, 200)
        game_runs, bare_runs = [], []
        for _ in range(runs):
            game_runs.append(b.watch(env, "Spindart", [b.game], 500))
            bare_runs.append(b.watch(env, "Bare window", bare, 500))
        r["startup"] = medians(game_runs, bare_runs)

        print("\n== idle: the game's window open, no game, 10 s", flush=True)
        r["idle"] = figures(b.watch(env, "Spindart", [b.game], 1000, idle=10))
        print(" ".join("%s = %s" % kv for kv in r["idle"].items()))

        pad = os.path.join(b.bin, "pad_window")
        if os.access(pad, os.X_OK):
            print("\n== game pad: SDL's virtual pad plugged in (pad_window); wake-ups over 10 s, "
                  "idle and in a game", flush=True)
            for name, flags in (("pad-idle", ["--pad"]), ("play-nopad", ["--play"]),
                                ("play-pad", ["--pad", "--play"])):
                r[name] = figures(b.watch(env, "Spindart", [pad] + flags, 1000, idle=10))
                print("-- pad_window %s: %s" % (" ".join(flags),
                                                " ".join("%s = %s" % kv for kv in r[name].items())))

    print("\n== on Wayland: the same pacing game, start-up and idle on a private headless "
          "sway (about a minute)", flush=True)
    # No sway, or no game on it, is a gap in the table rather than a lost run:
    # the X11 figures still stand.
    r["pacing_wayland"], r["startup_wayland"], r["idle_wayland"] = {}, None, {}
    try:
        with SwaySession() as sway:
            r["pacing_wayland"] = figures(b.run(
                [os.path.join(b.bin, "pacing_bench"), "--dump",
                 b.path("pacing-wayland-frames.txt")], sway.game_env(), "pacing-wayland"))
            bare = [os.path.join(b.bin, "bare_window")]
            watcher = os.path.join(b.bin, "window_watch")
            sway_watch.watch(sway, watcher, [b.game], 200)
            sway_watch.watch(sway, watcher, bare, 200)
            game_runs, bare_runs = [], []
            for _ in range(runs):
                game_runs.append(sway_watch.watch(sway, watcher, [b.game], 500))
                bare_runs.append(sway_watch.watch(sway, watcher, bare, 500))
            r["startup_wayland"] = medians(game_runs, bare_runs)
            r["idle_wayland"] = figures(sway_watch.watch(sway, watcher, [b.game], 1000, idle_s=10))
            print("idle: " + " ".join("%s = %s" % kv for kv in r["idle_wayland"].items()))
    except (DriveError, OSError, EOFError) as e:
        print("bench/run.py: Wayland figures missing: %s" % e, file=sys.stderr)

    print("\n== presenting: a whole game against the floor window, on %s"
          % " and ".join(platforms), flush=True)
    r["present"] = present(sys.argv[1], platforms,
                           int(os.environ.get("SPINDART_BENCH_PRESENT_RUNS", "3")), 1, b.out)
    print_table(r, platforms)
    return 0


def medians(game_runs, bare_runs):
    """The medians of each program's start-up runs, shown with every run."""
    startup = {}
    for who, texts in (("game", game_runs), ("bare", bare_runs)):
        text = " ".join(texts)
        startup[who] = {k: statistics.median(numbers(text, k))
                        for k in ("map_ms", "cpu_at_map_ms", "vmhwm_kb")}
        print("%s: window mapped after %s ms; VmHWM %s kB"
              % (who, " ".join("%g" % v for v in numbers(text, "map_ms")),
                 " ".join("%g" % v for v in numbers(text, "vmhwm_kb"))), flush=True)
    return startup


def met(ok):
    return "yes" if ok else "NO"


def row(measure, value, goal="-", ok=""):
    print("| %-44s | %-22s | %-16s | %-4s |" % (measure, value, goal, ok))


def num(figs, key):
    return float(figs[key]) if key in figs else None


def print_table(r, platforms):
    f, p, pw, s = r["frame"], r["pacing"], r["pacing_wayland"], r["startup"]
    load = open("/proc/loadavg").read().split()[:3]
    print("\n== summary (%s, %d cores, load average %s)"
          % (datetime.date.today(), os.cpu_count(), " ".join(load)))
    row("measure", "value", "goal", "met?")
    row("-" * 44, "-" * 22, "-" * 16, "----")
    # CPU time: on a shared machine the wall clock also counts the time other
    # programs held the core, which says nothing about this code.
    for name, (cpu, real, unit, reps) in f.items():
        row("%s (median of %s, CPU)" % (name, reps), "%.1f %s (wall %.1f)" % (cpu, unit, real))
    if WHOLE_FRAME in f and FRAME_FLOOR in f:
        # Both in one unit: Google Benchmark gives each its own.
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
        whole, floor = f[WHOLE_FRAME], f[FRAME_FLOOR]
        ratio = (whole[0] * scale[whole[2]]) / (floor[0] * scale[floor[2]])
        row("%s / %s" % (WHOLE_FRAME, FRAME_FLOOR), "%.2f" % ratio, "<= %.1f" % FRAME_RATIO_GOAL,
            met(ratio <= FRAME_RATIO_GOAL))
    else:
        row("%s / %s" % (WHOLE_FRAME, FRAME_FLOOR), "-", "<= %.1f" % FRAME_RATIO_GOAL, met(False))
    for name, figs in (("X11 (Xvfb)", p), ("Wayland (sway)", pw)):
        if not figs:
            row("%s: pacing" % name, "-", "-", "-")
            continue
        frames, mean = num(figs, "frames"), num(figs, "frame_interval_mean_ms")
        p99, length = num(figs, "frame_interval_p99_ms"), num(figs, "game_length_s")
        row("%s: frames in one game" % name, "%g" % frames, ">= 995", met(frames >= 995))
        row("%s: frame interval, mean" % name, "%g ms" % mean, "30 ms +- 0.5 %",
            met(29.85 <= mean <= 30.15))
        row("%s: frame interval, median / largest" % name, "%s / %s ms"
            % (figs.get("frame_interval_median_ms"), figs.get("frame_interval_max_ms")))
        row("%s: frame interval, 99th percentile" % name, "%g ms" % p99, "<= 32 ms", met(p99 <= 32))
        row("%s: game length, Start to message" % name, "%g s" % length, "30.00 s +- 50 ms",
            met(29.95 <= length <= 30.05))
        row("%s: CPU over the game" % name, "%s %% of a core" % figs.get("game_cpu_percent"))
    if p and pw:
        ratio = num(pw, "game_cpu_percent") / num(p, "game_cpu_percent")
        row("CPU over the game, Wayland / X11", "%.2f" % ratio, "<= 2.0", met(ratio <= 2.0))
    row("  same machine, bare thread: p99 / largest", "%s / %s ms"
        % (p.get("reference_interval_p99_ms"), p.get("reference_interval_max_ms")))
    row("  of which: Start to the 30th second tick", "%s s" % p.get("last_second_tick_s"))
    pr = r["present"]
    for platform in platforms:
        cpu = num(pr, "%s_cpu_ratio" % platform)

        def both(key):
            return "%s / %s" % (pr.get("%s_game_%s" % (platform, key)),
                                pr.get("%s_floor_%s" % (platform, key)))
        row("%s: CPU a frame, game / floor" % platform, both("cpu_us_per_frame") + " us")
        row("%s: CPU, game / floor" % platform, "%.2f" % cpu if cpu else "none", "<= 1.3",
            met(cpu is not None and cpu <= 1.3))
        row("%s: wake-ups a frame, game / floor" % platform, both("wakeups_per_frame"))
        # Where it goes: the GUI thread, which runs the game, against the
        # helper threads of Qt's platform plugin.
        row("  game: CPU a frame, GUI thread / Qt's others", "%s / %s us"
            % (pr.get("%s_game_gui_cpu_us_per_frame" % platform),
               pr.get("%s_game_helper_threads_cpu_us_per_frame" % platform)))
        row("  game: wake-ups a frame, GUI thread / Qt's others", "%s / %s"
            % (pr.get("%s_game_gui_wakeups_per_frame" % platform),
               pr.get("%s_game_helper_threads_wakeups_per_frame" % platform)))
        row("%s: bytes presented a frame, game / floor" % platform,
            both("presented_bytes_per_frame"))
        # Against the floor that moves a square at every refresh: CPU a
        # second, as the game's frames are its steps and that floor's its
        # pictures; and how smoothly each moves on the screen.
        row("%s: CPU a second, game / refresh floor" % platform, "%s / %s %% of a core"
            % (pr.get("%s_game_game_cpu_percent" % platform),
               pr.get("%s_refresh_floor_cpu_percent" % platform)))
        refresh_cpu = num(pr, "%s_refresh_cpu_ratio" % platform)
        row("%s: CPU, game / refresh floor" % platform,
            "%.2f" % refresh_cpu if refresh_cpu else "none", "<= 1.3",
            met(refresh_cpu is not None and refresh_cpu <= 1.3))
        row("%s: pictures a second, game / refresh floor" % platform, "%s / %s"
            % (pr.get("%s_game_pictures_per_s" % platform),
               pr.get("%s_refresh_floor_pictures_per_s" % platform)))
        row("%s: new picture a refresh, game / floor" % platform, "%s / %s"
            % (pr.get("%s_game_new_per_refresh" % platform),
               pr.get("%s_refresh_floor_new_per_refresh" % platform)), ">= 0.9",
            met((num(pr, "%s_game_new_per_refresh" % platform) or 0) >= 0.9))
        row("%s: judder, game / floor" % platform, "%s / %s px"
            % (pr.get("%s_game_judder_px" % platform),
               pr.get("%s_refresh_floor_judder_px" % platform)), "<= 1.5 px",
            met((num(pr, "%s_game_judder_px" % platform) or 99) <= 1.5))
    game, bare = s["game"], s["bare"]
    row("start-up to window mapped: game / bare", "%g / %g ms" % (game["map_ms"], bare["map_ms"]))
    row("start-up, game / bare", "%.2f" % (game["map_ms"] / bare["map_ms"]), "<= 1.2",
        met(game["map_ms"] / bare["map_ms"] <= 1.2))
    row("  CPU used by then: game / bare", "%g / %g ms"
        % (game["cpu_at_map_ms"], bare["cpu_at_map_ms"]))
    row("peak RSS (VmHWM): game / bare", "%g / %g kB" % (game["vmhwm_kb"], bare["vmhwm_kb"]))
    row("peak RSS, game / bare", "%.2f" % (game["vmhwm_kb"] / bare["vmhwm_kb"]), "<= 1.2",
        met(game["vmhwm_kb"] / bare["vmhwm_kb"] <= 1.2))
    wake = num(r["idle"], "idle_wakeups_per_s")
    row("idle wake-ups, window open, no game", "%s /s" % wake, "<= 5 /s",
        met(wake is not None and wake <= 5))
    sw = r["startup_wayland"]
    if sw:
        wgame, wbare = sw["game"], sw["bare"]
        row("Wayland: start-up to window mapped: game / bare", "%g / %g ms"
            % (wgame["map_ms"], wbare["map_ms"]))
        row("Wayland: start-up, game / bare", "%.2f" % (wgame["map_ms"] / wbare["map_ms"]),
            "<= 1.2", met(wgame["map_ms"] / wbare["map_ms"] <= 1.2))
        row("Wayland: CPU used by then: game / bare / X11 game", "%g / %g / %g ms"
            % (wgame["cpu_at_map_ms"], wbare["cpu_at_map_ms"], game["cpu_at_map_ms"]))
        cpu_ratio = wgame["cpu_at_map_ms"] / game["cpu_at_map_ms"]
        row("Wayland: start-up CPU, game / X11 game", "%.2f" % cpu_ratio, "<= 1.2",
            met(cpu_ratio <= 1.2))
        row("Wayland: peak RSS: game / bare / X11 game", "%g / %g / %g kB"
            % (wgame["vmhwm_kb"], wbare["vmhwm_kb"], game["vmhwm_kb"]))
        row("Wayland: peak RSS, game / bare", "%.2f" % (wgame["vmhwm_kb"] / wbare["vmhwm_kb"]),
            "<= 1.2", met(wgame["vmhwm_kb"] / wbare["vmhwm_kb"] <= 1.2))
        rss_ratio = wgame["vmhwm_kb"] / game["vmhwm_kb"]
        row("Wayland: peak RSS, game / X11 game", "%.2f" % rss_ratio, "<= 1.1",
            met(rss_ratio <= 1.1))
        wwake = num(r["idle_wayland"], "idle_wakeups_per_s")
        row("Wayland: idle wake-ups, window open, no game", "%s /s" % wwake, "<= 5 /s",
            met(wwake is not None and wwake <= 5))
    else:
        row("Wayland: start-up, memory, idle", "-", "-", "-")
    if "pad-idle" in r:
        pad_wake, pad_hwm = num(r["pad-idle"], "idle_wakeups_per_s"), num(r["pad-idle"], "vmhwm_kb")
        row("idle wake-ups, a pad plugged in, no game", "%s /s" % pad_wake, "<= 35 /s",
            met(pad_wake is not None and pad_wake <= 35))
        row("wake-ups in a game: no pad / a pad", "%s / %s /s"
            % (r["play-nopad"].get("idle_wakeups_per_s"), r["play-pad"].get("idle_wakeups_per_s")))
        row("a pad plugged in: start-up (one run) / bare", "%s / %g ms"
            % (r["pad-idle"].get("map_ms"), bare["map_ms"]))
        hwm_ratio = pad_hwm / bare["vmhwm_kb"] if pad_hwm else 0
        row("peak RSS with a pad, game / bare", "%g / %g kB: %.2f"
            % (pad_hwm, bare["vmhwm_kb"], hwm_ratio), "<= 1.2", met(0 < hwm_ratio <= 1.2))


if __name__ == "__main__":
    sys.exit(main())
