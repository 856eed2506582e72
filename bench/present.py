#!/usr/bin/python3
"""What presenting the game costs against the floor, on X11 and on Wayland.

  bench/present.py BUILD_DIR [--platforms x11,wayland] [--runs N] [--scale S]
                   [--out DIR]

On a private Xvfb and on a private headless sway (pixman renderer), one
after the other, it runs N times in turn (default 3) a whole game in the
real window (pacing_bench) and the floor window (floor_window) for as long
as a game. Each prints its CPU time, wake-ups and bytes presented per frame.
Prints, per platform, the medians of each and the ratio of the game's CPU
time per frame to the floor's, as `key = value` lines; bench/run.py calls
present() for the same figures.

The display servers come from the driver (scripts/spindart_drive). --scale
sets the sway output's scale (1 by default).
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from spindart_drive.platforms import session_for  # noqa: E402
from spindart_drive.common import DriveError  # noqa: E402

KEYS = ("cpu_us_per_frame", "wakeups_per_frame", "gui_cpu_us_per_frame", "gui_wakeups_per_frame",
        "helper_threads_cpu_us_per_frame", "helper_threads_wakeups_per_frame",
        "presented_bytes_per_frame", "frames")


def figures(text):
    """The `key = value` lines a benchmark prints (anything after the value
    is a note for a person)."""
    return {m.group(1): m.group(2) for m in re.finditer(r"^(\w+) = (\S+)", text, re.M)}


def run_one(cmd, env, log_path):
    p = subprocess.run(cmd, env=env, capture_output=True, timeout=90)
    with open(log_path, "ab") as f:
        f.write(b"$ " + " ".join(cmd).encode() + b"\n" + p.stdout + p.stderr + b"\n")
    if p.returncode != 0:
        raise DriveError("%s: exit code %d\n%s" % (cmd[0], p.returncode,
                                                   p.stderr.decode(errors="replace")[-2000:]))
    return figures(p.stdout.decode())


def present(build, platforms, runs, scale, out):
    """Plays the game and the floor `runs` times each on every platform;
    prints the figures as `key = value` lines and returns them, as text."""
    game = [os.path.join(build, "bench", "pacing_bench")]
    floor = [os.path.join(build, "bench", "floor_window"), "--seconds", "30"]
    figures = {}

    def say(key, value):
        figures[key] = value
        print("%s = %s" % (key, value))

    for platform in platforms:
        kwargs = {"scale": scale} if platform == "wayland" else {}
        log_path = os.path.join(out, "present-%s.log" % platform)
        open(log_path, "w").close()
        results = {"game": [], "floor": []}
        with session_for(platform, **kwargs) as session:
            env = session.game_env()
            for _ in range(runs):
                results["game"].append(run_one(game, env, log_path))
                results["floor"].append(run_one(floor, env, log_path))
        med = {}
        for who, found in results.items():
            for k in KEYS:
                values = [float(r[k]) for r in found]
                med[(who, k)] = statistics.median(values)
                say("%s_%s_%s" % (platform, who, k), "%g" % med[(who, k)])
                say("%s_%s_%s_runs" % (platform, who, k), ",".join("%g" % v for v in values))
            say("%s_%s_device_pixel_ratio" % (platform, who), found[0].get("device_pixel_ratio"))
        say("%s_cpu_ratio" % platform, "%.2f" % (med[("game", "cpu_us_per_frame")]
                                                  / med[("floor", "cpu_us_per_frame")]))
        sys.stdout.flush()
    return figures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--platforms", default="x11,wayland")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--scale", default="1")
    ap.add_argument("--out", default=None)
    args = ap.parse_args()
    out = args.out or os.path.join(args.build, "bench-results")
    os.makedirs(out, exist_ok=True)
    present(args.build, args.platforms.split(","), args.runs, args.scale, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
