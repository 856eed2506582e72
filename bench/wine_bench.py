#!/usr/bin/python3
"""The Windows program under Wine against a bare Win32 window under the same
Wine, in one run: CPU a frame and over a game, peak memory, start-up to the
first window, idle wake-ups, the frames' pacing, and the pictures drawn at
the screen's refreshes and their judder. The bare window runs in two modes:
a square moved at each 30 ms tick, and with --every-refresh a 40 x 40
square moved at every refresh besides, the floor for the game's CPU. Every
ratio it prints has both sides measured in this run.

    bench/wine_bench.py BUILD      (BUILD: the Windows bench build folder,
                                    its Wine up: scripts/wine-prefix.sh)

Everything but the pacing is read from outside: /proc for CPU, memory and
context switches, the X server (python3-xlib, as scripts/spindart_drive
reads it) for when a window is mapped. Keys go in through the X server, as
a player's do. Each frame's time comes from inside the program's process,
from a hook DLL put on its thread once its idle wake-ups are counted
(bench/windows/PaceProbe.cpp, brought in by pace_watch.exe), in both
programs alike. The programs run as shipped: stripped, as
scripts/windows-package.sh strips the download's.
SPINDART_BENCH_WINE_RUNS sets the runs of each program (3).
"""
import os
import re
import select
import statistics
import subprocess
import sys
import time

import Xlib.X
import Xlib.display
import Xlib.error

FRAME_S = 0.030
FRAME_MS = FRAME_S * 1000
JUDDER_PX_A_MS = 20 / FRAME_MS  # a ship drifting at 20 pixels a step
GAME_FRAMES = 1000          # a 30 s game at 30 ms; the bare window counts its own
IDLE_S = 5.0                # wake-ups counted over this, the window open, no game
SETTLE_S = 1.0              # after mapping, before counting: start-up's tail
CLK_TCK = os.sysconf("SC_CLK_TCK")


# --- the X server ---------------------------------------------------------

class X:
    """Map notifications of the root's children: Wine's top-level windows
    are the root's own children when no window manager reparents them."""

    def __init__(self, display):
        try:
            self.dpy = Xlib.display.Display(display)
        except (Xlib.error.DisplayError, OSError) as e:
            sys.exit(f"wine_bench: no X display {display}: {e}")
        self.root = self.dpy.screen().root
        self.root.change_attributes(event_mask=Xlib.X.SubstructureNotifyMask)
        self.dpy.sync()
        self.fd = self.dpy.fileno()

    def name(self, window):
        """WM_NAME of the window; "" if it has none, or is gone by the time
        its name is asked for (no error of ours)."""
        try:
            name = window.get_wm_name()
        except Xlib.error.XError:
            return ""
        if isinstance(name, bytes):
            name = name.decode(errors="replace")
        return name or ""

    def drain(self):
        while self.dpy.pending_events():
            self.dpy.next_event()

    def wait_map(self, title, timeout):
        """The time a window called title is mapped; None at the timeout."""
        end = time.monotonic() + timeout
        pending = []
        while True:
            while self.dpy.pending_events():
                event = self.dpy.next_event()
                if event.type == Xlib.X.MapNotify:
                    pending.append((time.monotonic(), event.window))
            for i, (t, window) in enumerate(pending):
                if self.name(window) == title:
                    del pending[:i + 1]
                    return t
            left = end - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], min(left, 0.05))


def key(display, keysym):
    # XTEST, to the window that has the focus: Wine gives its active
    # window the X focus itself when nothing manages the windows.
    subprocess.run(["xdotool", "key", keysym], check=True,
                   env=dict(os.environ, DISPLAY=display))


# --- /proc ------------------------------------------------------------------

def cpu_s(pid):
    """utime + stime of the whole process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def status(path, name):
    with open(path) as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def threads(pid):
    """Voluntary and involuntary context switches of each thread:
    tid -> (its name, switches)."""
    out = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        path = f"/proc/{pid}/task/{task}"
        try:
            with open(f"{path}/comm") as f:
                name = f.read().strip()
            out[int(task)] = (name, status(f"{path}/status", "voluntary_ctxt_switches")
                              + status(f"{path}/status", "nonvoluntary_ctxt_switches"))
        except OSError:
            pass  # a thread that ended meanwhile
    return out


def wines(name):
    """A thread Wine starts in the program's own process (xinput1_4's
    wine_xinput_hid_update, say): Wine's, not the program's. The game itself
    starts no thread."""
    return name.startswith("wine_")


def thread_cpu_s(pid, own):
    """utime + stime of the process's threads that are the program's own
    (own=True) or Wine's (own=False)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                if wines(f.read().strip()) == own:
                    continue
            with open(f"/proc/{pid}/task/{task}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / CLK_TCK
        except OSError:
            pass
    return total


def woken(before, after):
    """Switches between two samples of threads(): a thread born since counts
    whole, one that ended since is left out (its last count is unknown)."""
    return {tid: (name, n - before.get(tid, (name, 0))[1]) for tid, (name, n) in after.items()}


def switches(pid):
    return sum(n for _, n in threads(pid).values())


def wine_processes(prefix, exclude):
    """Wine's own processes of this prefix (wineserver, services.exe,
    explorer.exe, the device drivers): pid -> name."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in exclude:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                env = f.read().split(b"\0")
            if f"WINEPREFIX={prefix}".encode() not in env:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmd = f.read().split(b"\0")[0].decode(errors="replace")
            found[int(entry)] = os.path.basename(cmd.replace("\\", "/")) or entry
        except OSError:
            pass
    return found


def sample_wine(pids):
    out = {}
    for pid, name in pids.items():
        try:
            out[pid] = (name, cpu_s(pid), threads(pid))
        except OSError:
            pass
    return out


def find_exe_process(exe, started_after):
    """The process running exe: Wine's loader execs itself into it, so it is
    usually the pid started; found by its command line all the same."""
    base = os.path.basename(exe).lower()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
            if args and args[0].replace("\\", "/").lower().endswith(base):
                return int(entry)
        except OSError:
            pass
    return None


# --- the frames' pacing -------------------------------------------------------

def percentile(values, p):
    """The nearest-rank percentile, as bench/PacingBench.cpp takes it."""
    ordered = sorted(values)
    if not ordered:
        return 0.0
    rank = max(1, min(len(ordered), -(-len(ordered) * p // 100)))
    return ordered[int(rank) - 1]


class Pacing:
    """pace_watch.exe beside a program: hooked before F2, and once the
    program's box is up, the intervals between its frames (the game's), its
    WM_TIMER ticks (the bare window's) and its pictures at refreshes
    (both), in ms."""

    def __init__(self, watch, probe, title, env):
        self.proc = subprocess.Popen(["wine", watch, title, probe], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 30)
        line = self.proc.stdout.readline().strip() if ready else ""
        if line != "hooked":
            self.proc.kill()
            sys.exit(f"wine_bench: pace_watch did not hook {title!r}: {line!r} "
                     f"{self.proc.stderr.read()}")

    def series(self):
        """Each series by name: (its count, its intervals)."""
        out, err = self.proc.communicate(timeout=30)
        found = {}
        for line in out.splitlines():
            name, _, values = line.partition(":")
            if name.strip():
                found[name.split()[0]] = (int(name.split()[1]),
                                          [float(v) / 1000 for v in values.split()])
        for series in ("frames", "ticks", "pictures"):
            if series not in found:
                sys.exit(f"wine_bench: no {series} from pace_watch: {err}")
        return found


def judder_ms(intervals):
    """The RMS of each interval between two pictures less the period they
    come at (their median): how far a move drawn at each would be off the
    move its time asks for, in ms of drift."""
    if len(intervals) < 2:
        return 0.0
    period = statistics.median(intervals)
    return (sum((i - period) ** 2 for i in intervals) / len(intervals)) ** 0.5


# --- one run of a program ---------------------------------------------------

def run_once(program, title, x, display, prefix, env, pace, args=()):
    """Start program, time it to its window, count its idle wake-ups,
    play one game (F2, then the end box) and read what it cost, and what
    its frames' pacing was: pace is (pace_watch.exe, PaceProbe.dll, which
    series counts the program's frames)."""
    x.drain()
    t0 = time.monotonic()
    proc = subprocess.Popen(["wine", program, *args], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = x.wait_map(title, 30)
    if mapped is None:
        proc.kill()
        sys.exit(f"wine_bench: no window {title!r} from {program}")
    startup_ms = (mapped - t0) * 1000
    pid = find_exe_process(program, t0) or proc.pid
    wine = wine_processes(prefix, {pid, proc.pid})

    time.sleep(SETTLE_S)
    a, wa, ta = threads(pid), sample_wine(wine), time.monotonic()
    time.sleep(IDLE_S)
    b, wb, tb = threads(pid), sample_wine(wine), time.monotonic()
    by_thread = woken(a, b)
    idle = sum(n for name, n in by_thread.values() if not wines(name)) / (tb - ta)
    idle_wine = sum(n for name, n in by_thread.values() if wines(name)) / (tb - ta)
    idle_threads = {f"{name} ({tid})": n / (tb - ta) for tid, (name, n) in by_thread.items() if n}
    wine_idle = {wa[p][0] + f" ({p})": sum(n for _, n in woken(wa[p][2], wb[p][2]).values())
                 / (tb - ta) for p in wa if p in wb}

    pacing = Pacing(pace[0], pace[1], title, env)
    c0, w0, i0 = cpu_s(pid), sample_wine(wine), thread_cpu_s(pid, own=False)
    s0 = switches(pid)
    key(display, "F2")
    g0 = time.monotonic()
    end = x.wait_map(title, 45)
    if end is None:
        proc.kill()
        sys.exit(f"wine_bench: no end-of-game box from {program}")
    c1, w1, i1 = cpu_s(pid), sample_wine(wine), thread_cpu_s(pid, own=False)
    s1 = switches(pid)
    hwm = status(f"/proc/{pid}/status", "VmHWM")
    wine_cpu = {w0[p][0] + f" ({p})": w1[p][1] - w0[p][1] for p in w0 if p in w1}
    series = pacing.series()
    frames, intervals = series[pace[2]]
    pictures, picture_intervals = series["pictures"]
    proc.kill()
    try:
        os.kill(pid, 9)
    except OSError:
        pass
    proc.wait()
    time.sleep(0.5)  # its windows gone before the next program maps its own
    return {"startup_ms": startup_ms, "idle_per_s": idle, "idle_threads": idle_threads,
            "idle_wine_in_process": idle_wine, "cpu_wine_in_process": i1 - i0,
            "wine_idle": wine_idle,
            "game_s": end - g0, "cpu_s": c1 - c0, "switches": s1 - s0,
            "hwm_kb": hwm, "wine_cpu": wine_cpu,
            "frames": frames, "interval_mean_ms": statistics.fmean(intervals),
            "interval_p99_ms": percentile(intervals, 99),
            "interval_median_ms": statistics.median(intervals),
            "interval_max_ms": max(intervals),
            "pictures": pictures, "pictures_per_s": pictures / (end - g0),
            "judder_ms": judder_ms(picture_intervals)}


def med(runs, key_):
    return statistics.median(r[key_] for r in runs)


def merged(runs, key_):
    """Wine's processes by name (their pids change when Wine restarts one):
    the median over the runs of each name's figure."""
    byname = {}
    for r in runs:
        seen = {}
        for label, v in r[key_].items():
            name = label.rsplit(" (", 1)[0]
            seen[name] = seen.get(name, 0) + v
        for name, v in seen.items():
            byname.setdefault(name, []).append(v)
    return {n: statistics.median(v) for n, v in sorted(byname.items())}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    envfile = os.path.join(build, "wine", "env")
    env = dict(os.environ)
    with open(envfile) as f:
        for m in re.finditer(r"^export (\w+)='?([^'\n]*)'?$", f.read(), re.M):
            env[m.group(1)] = m.group(2)
    env.pop("WAYLAND_DISPLAY", None)
    display, prefix = env["DISPLAY"], env["WINEPREFIX"]
    # As shipped: the download's program is stripped, and an unstripped
    # one would map its debugging sections too (Wine reads a MinGW image's
    # sections into memory whole).
    shipped = os.path.join(build, "wine-bench")
    os.makedirs(shipped, exist_ok=True)
    built = {"spindart.exe": os.path.join(build, "spindart.exe"),
             "bare_window.exe": os.path.join(build, "bench", "windows", "bare_window.exe"),
             "pace_watch.exe": os.path.join(build, "bench", "windows", "pace_watch.exe"),
             "PaceProbe.dll": os.path.join(build, "bench", "windows", "PaceProbe.dll")}
    for name, path in built.items():
        subprocess.run(["x86_64-w64-mingw32-strip", "--strip-all", "-o",
                        os.path.join(shipped, name), path], check=True)
    game = os.path.join(shipped, "spindart.exe")
    bare = os.path.join(shipped, "bare_window.exe")
    watch = os.path.join(shipped, "pace_watch.exe")
    probe = os.path.join(shipped, "PaceProbe.dll")
    runs_n = int(os.environ.get("SPINDART_BENCH_WINE_RUNS", "3"))
    x = X(display)
    wine_version = subprocess.run(["wine", "--version"], env=env, capture_output=True,
                                  text=True).stdout.strip()
    print(f"{wine_version}, display {display}, load average "
          f"{open('/proc/loadavg').read().split()[0]} at the start")

    # The first program after Wine comes up pays for Wine's own first
    # loads (a second or so here): one start of each, not counted, so that
    # neither program's first run carries it.
    for program, title in ((game, "Spindart"), (bare, "BareWindow")):
        x.drain()
        proc = subprocess.Popen(["wine", program], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        x.wait_map(title, 30)
        pid = find_exe_process(program, 0)
        proc.kill()
        if pid:
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        proc.wait()
        time.sleep(0.5)

    games, bares, floors = [], [], []
    for i in range(runs_n):
        # In turn, so a change of load falls on all alike.
        games.append(run_once(game, "Spindart", x, display, prefix, env,
                              (watch, probe, "frames")))
        bares.append(run_once(bare, "BareWindow", x, display, prefix, env,
                              (watch, probe, "ticks")))
        floors.append(run_once(bare, "BareWindow", x, display, prefix, env,
                               (watch, probe, "ticks"), ("--every-refresh",)))
        for label, r in (("game", games[-1]), ("bare", bares[-1]),
                         ("bare, every refresh", floors[-1])):
            print(f"run {i + 1} {label}: start-up {r['startup_ms']:.1f} ms, "
                  f"idle {r['idle_per_s']:.2f} wake-ups/s, play {r['game_s']:.3f} s, "
                  f"CPU {r['cpu_s'] * 1000:.0f} ms, {r['switches']} switches, "
                  f"VmHWM {r['hwm_kb']} kB; {r['frames']} frames, interval mean "
                  f"{r['interval_mean_ms']:.3f}, median {r['interval_median_ms']:.3f}, "
                  f"p99 {r['interval_p99_ms']:.3f}, largest {r['interval_max_ms']:.3f} ms; "
                  f"{r['pictures']} pictures, {r['pictures_per_s']:.1f} a second, "
                  f"judder {r['judder_ms']:.2f} ms", flush=True)
            for thread, rate in r["idle_threads"].items():
                print(f"    idle, thread {thread}: {rate:.2f} wake-ups/s")

    load_end = open("/proc/loadavg").read().split()[0]
    g_cpu, b_cpu = med(games, "cpu_s"), med(bares, "cpu_s")
    g_len, b_len = med(games, "game_s"), med(bares, "game_s")
    g_frame = g_cpu / GAME_FRAMES * 1e6
    b_frame = b_cpu / GAME_FRAMES * 1e6
    g_pct, b_pct = g_cpu / g_len * 100, b_cpu / b_len * 100
    f_cpu, f_len = med(floors, "cpu_s"), med(floors, "game_s")
    f_frame, f_pct = f_cpu / GAME_FRAMES * 1e6, f_cpu / f_len * 100
    g_hwm, b_hwm = med(games, "hwm_kb"), med(bares, "hwm_kb")
    g_up, b_up = med(games, "startup_ms"), med(bares, "startup_ms")
    g_idle, b_idle = med(games, "idle_per_s"), med(bares, "idle_per_s")
    g_wake = med(games, "switches") / GAME_FRAMES
    b_wake = med(bares, "switches") / GAME_FRAMES

    def goal(name, value, limit, shown):
        print(f"  {name:<44} {shown:<34} goal {limit:<10} "
              f"{'met' if value else 'not met'}")

    print(f"\nWindows under Wine, medians of {runs_n} runs each "
          f"(load average {load_end} at the end):")
    # The game draws at every refresh: its floor is the bare window that
    # does too. The bare window at its ticks alone is beside it.
    goal("CPU a frame, game / bare at every refresh", g_frame / f_frame <= 1.3, "<= 1.3",
         f"{g_frame:.1f} / {f_frame:.1f} us: {g_frame / f_frame:.2f}")
    goal("CPU over a game, game / bare every refresh", g_pct / f_pct <= 1.3, "<= 1.3",
         f"{g_pct:.2f} / {f_pct:.2f} % of a core: {g_pct / f_pct:.2f}")
    print(f"  {'CPU over a game, bare at its ticks alone':<44} {b_pct:.2f} % of a core "
          f"({b_frame:.1f} us a frame)")
    g_pps, f_pps = med(games, "pictures_per_s"), med(floors, "pictures_per_s")
    print(f"  {'pictures a second, game / bare every refresh':<44} "
          f"{g_pps:.1f} / {f_pps:.1f}")
    g_j, f_j = med(games, "judder_ms"), med(floors, "judder_ms")
    print(f"  {'judder of the pictures, game / bare':<44} {g_j:.2f} / {f_j:.2f} ms, "
          f"{g_j * JUDDER_PX_A_MS:.2f} / {f_j * JUDDER_PX_A_MS:.2f} pixels at 20 a step")
    goal("peak memory, game / bare window", g_hwm / b_hwm <= 1.2, "<= 1.2",
         f"{g_hwm:.0f} / {b_hwm:.0f} kB: {g_hwm / b_hwm:.2f}")
    goal("start-up to the window mapped, game / bare", g_up / b_up <= 1.2, "<= 1.2",
         f"{g_up:.1f} / {b_up:.1f} ms: {g_up / b_up:.2f}")
    goal("idle wake-ups, the game's own thread", g_idle == 0, "0 a second",
         f"{g_idle:.2f} a second (bare {b_idle:.2f})")
    print(f"  {'idle wake-ups, Wine threads in the process':<44} "
          f"{med(games, 'idle_wine_in_process'):.2f} / "
          f"{med(bares, 'idle_wine_in_process'):.2f} a second, game / bare")
    print(f"  {'game length, F2 to the box, game / bare':<44} {g_len:.3f} / {b_len:.3f} s")
    print(f"  {'wake-ups a frame, game / bare window':<44} {g_wake:.2f} / {b_wake:.2f}")
    frames = med(games, "frames")
    mean, p99 = med(games, "interval_mean_ms"), med(games, "interval_p99_ms")
    goal("pacing: frames in a game", frames == GAME_FRAMES, f"{GAME_FRAMES}",
         f"{frames:.0f} (bare window's ticks {med(bares, 'frames'):.0f})")
    # As on Linux (bench/run.py): within 0.5 %. Over 999 intervals the mean
    # is the last frame's time less the first's; a first frame that comes a
    # few ms late (it makes both pictures and paints the window whole) moves
    # it by a few thousandths of a ms.
    goal("pacing: interval between frames, mean", abs(mean - FRAME_MS) <= FRAME_MS * 0.005,
         "30 ms, 0.5 %", f"{mean:.3f} ms (bare {med(bares, 'interval_mean_ms'):.3f})")
    goal("pacing: interval between frames, p99", p99 <= 32, "<= 32 ms",
         f"{p99:.3f} ms (bare {med(bares, 'interval_p99_ms'):.3f})")
    print(f"  {'pacing: median / largest interval, game':<44} "
          f"{med(games, 'interval_median_ms'):.3f} / {med(games, 'interval_max_ms'):.3f} ms "
          f"(bare {med(bares, 'interval_median_ms'):.3f} / {med(bares, 'interval_max_ms'):.3f})")
    print("\nWhat Wine adds, not counted as the program's (medians):")
    print(f"  Wine's threads in the program's own process, over a game: "
          f"{med(games, 'cpu_wine_in_process') * 1000:.0f} ms CPU (game), "
          f"{med(bares, 'cpu_wine_in_process') * 1000:.0f} ms (bare window); "
          "inside the CPU figures above")
    for label, runs in (("game", games), ("bare window", bares)):
        cpu = merged(runs, "wine_cpu")
        idle = merged(runs, "wine_idle")
        total = sum(cpu.values())
        print(f"  during a {label}'s 30 s: {total * 1000:.0f} ms CPU "
              f"({total / GAME_FRAMES * 1e6:.1f} us a frame)")
        for name in cpu:
            print(f"    {name:<20} {cpu[name] * 1000:7.0f} ms CPU, "
                  f"idle {idle.get(name, 0):.2f} wake-ups a second")


if __name__ == "__main__":
    main()
