#!/usr/bin/env python3
"""What presenting the game costs against the floor, on X11 and on Wayland.

  bench/present.py BUILD_DIR [--platforms x11,wayland] [--runs N] [--scale S]
                   [--out DIR]

On a private Xvfb and on a private headless sway (pixman renderer), one
after the other, it runs N times in turn (default 3) a whole game in the
real window (pacing_bench) and the floor window (floor_window) for as long
as a game. Each prints its CPU time, wake-ups and bytes presented per frame.
Prints, per platform, the medians of each and the ratio of the game's CPU
time per frame to the floor's, as `key = value` lines for bench/run.sh.

The display servers come from scripts/spindart_drive.py. --scale sets the
sway output's scale (1 by default).
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import spindart_drive as drive  # noqa: E402

KEYS = ("cpu_us_per_frame", "wakeups_per_frame", "presented_bytes_per_frame", "frames")


def parse(text):
    return {m.group(1): m.group(2) for m in re.finditer(r"^(\w+) = (\S+)$", text, re.M)}


def run_one(cmd, env, log_path):
    p = subprocess.run(cmd, env=env, capture_output=True, timeout=90)
    with open(log_path, "ab") as f:
        f.write(b"$ " + " ".join(cmd).encode() + b"\n" + p.stdout + p.stderr + b"\n")
    if p.returncode != 0:
        raise drive.DriveError("%s: exit code %d\n%s" % (cmd[0], p.returncode,
                                                         p.stderr.decode(errors="replace")[-2000:]))
    return parse(p.stdout.decode())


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
    game = [os.path.join(args.build, "bench", "pacing_bench")]
    floor = [os.path.join(args.build, "bench", "floor_window"), "--seconds", "30"]

    for platform in args.platforms.split(","):
        kwargs = {"scale": args.scale} if platform == "wayland" else {}
        log_path = os.path.join(out, "present-%s.log" % platform)
        open(log_path, "w").close()
        results = {"game": [], "floor": []}
        with drive.session_for(platform, **kwargs) as session:
            env = session.game_env()
            for _ in range(args.runs):
                results["game"].append(run_one(game, env, log_path))
                results["floor"].append(run_one(floor, env, log_path))
        med = {}
        for who, runs in results.items():
            for k in KEYS:
                values = [float(r[k]) for r in runs]
                med[(who, k)] = statistics.median(values)
                print("%s_%s_%s = %g" % (platform, who, k, med[(who, k)]))
                print("%s_%s_%s_runs = %s" % (platform, who, k,
                                               ",".join("%g" % v for v in values)))
            print("%s_%s_device_pixel_ratio = %s" % (platform, who, runs[0].get("device_pixel_ratio")))
        print("%s_cpu_ratio = %.2f" % (platform, med[("game", "cpu_us_per_frame")]
                                       / med[("floor", "cpu_us_per_frame")]))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
