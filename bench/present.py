#!/usr/bin/python3
"""What presenting the game costs against the floors, on X11 and on Wayland,
and how smoothly its pictures come.

  bench/present.py BUILD_DIR [--platforms x11,wayland] [--runs N] [--scale S]
                   [--out DIR]

On a private Xvfb and on a private headless sway (pixman renderer), one
after the other, it runs N times in turn (default 3) a whole game in the
real window (pacing_bench), the floor window (floor_window) for as long as
a game, and the floor window's square moved at every refresh
(floor_window --every-refresh) as long. Each prints its CPU time, wake-ups,
bytes presented per frame and pictures a second. Then, once each, the
real game's ship drifting at 12 pixels a step and the floor's square, read
off the screen at every refresh (scripts/spindart_drive/drift.py) for their
share of refreshes with a new picture and their judder
(pictures.smoothness).

Prints, per platform, the medians of each, the ratio of the game's CPU
time per frame to the step floor's, and of the game's CPU time a second to
the refresh floor's (the game's frames are its steps, the refresh floor's
its pictures), as `key = value` lines; bench/run.py calls present() for
the same figures.

The display servers come from the driver (scripts/spindart_drive). --scale
sets the sway output's scale (1 by default).
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from spindart_drive import drift  # noqa: E402
from spindart_drive.common import DriveError  # noqa: E402
from spindart_drive.pictures import smoothness  # noqa: E402
from spindart_drive.platforms import session_for  # noqa: E402

KEYS = ("cpu_us_per_frame", "wakeups_per_frame", "gui_cpu_us_per_frame", "gui_wakeups_per_frame",
        "helper_threads_cpu_us_per_frame", "helper_threads_wakeups_per_frame",
        "presented_bytes_per_frame", "frames", "pictures_per_s")
# Of the floor a refresh, beside those.
REFRESH_KEYS = ("cpu_percent", "cpu_us_per_frame", "wakeups_per_frame", "pictures_per_s",
                "presented_bytes_per_frame")
LOOK_S = 2.5       # how long each drift is read off the screen
LOOK_SPEED = 12    # the ship's move a step, pixels; the floor's square moves as far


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


def look(session, program, started):
    """The share of refreshes with a new picture and the judder of what
    `program` shows drifting up the field's middle, read off the screen;
    `started(session)` sets it drifting once its window is up."""
    session.launch(program)
    try:
        started(session)
        pictures, refreshes = drift.read(session, LOOK_S)
        session.game.check_alive("the drift read off the screen")
    finally:
        session.game.kill()
        session.game = None
    if len(pictures) < 10 or len(refreshes) < 10:
        raise DriveError("%s: %d pictures at %d refreshes" % (program[0], len(pictures),
                                                               len(refreshes)))
    return smoothness(pictures, refreshes, drift.STEP_S)


def start_drift(session):
    session.tap("F2")
    time.sleep(0.3)
    drift.thrust(session, LOOK_SPEED)


def present(build, platforms, runs, scale, out):
    """Plays the game and the floors `runs` times each on every platform,
    then reads the game's drift and the refresh floor's off the screen;
    prints the figures as `key = value` lines and returns them, as text."""
    game = [os.path.join(build, "bench", "pacing_bench")]
    floor = [os.path.join(build, "bench", "floor_window"), "--seconds", "30"]
    refresh = floor + ["--every-refresh"]
    figures = {}

    def say(key, value):
        figures[key] = value
        print("%s = %s" % (key, value))

    for platform in platforms:
        kwargs = {"scale": scale} if platform == "wayland" else {}
        log_path = os.path.join(out, "present-%s.log" % platform)
        open(log_path, "w").close()
        results = {"game": [], "floor": [], "refresh_floor": []}
        with session_for(platform, **kwargs) as session:
            env = session.game_env()
            for _ in range(runs):
                results["game"].append(run_one(game, env, log_path))
                results["floor"].append(run_one(floor, env, log_path))
                results["refresh_floor"].append(run_one(refresh, env, log_path))
            looks = {}
            if scale in (1, "1"):
                looks["game"] = look(session, [os.path.join(build, "app", "spindart")],
                                     start_drift)
                # The square moves half a second after the window shows.
                looks["refresh_floor"] = look(session, refresh + ["--title", "Spindart"],
                                              lambda s: time.sleep(0.7))
        med = {}
        for who, found in results.items():
            keys = REFRESH_KEYS if who == "refresh_floor" else KEYS
            if who == "game":
                keys = keys + ("game_cpu_percent",)
            for k in keys:
                values = [float(r[k]) for r in found]
                med[(who, k)] = statistics.median(values)
                say("%s_%s_%s" % (platform, who, k), "%g" % med[(who, k)])
                say("%s_%s_%s_runs" % (platform, who, k), ",".join("%g" % v for v in values))
            say("%s_%s_device_pixel_ratio" % (platform, who), found[0].get("device_pixel_ratio"))
        say("%s_cpu_ratio" % platform, "%.2f" % (med[("game", "cpu_us_per_frame")]
                                                  / med[("floor", "cpu_us_per_frame")]))
        say("%s_refresh_cpu_ratio" % platform, "%.2f" % (
            med[("game", "game_cpu_percent")] / med[("refresh_floor", "cpu_percent")]))
        for who, f in looks.items():
            say("%s_%s_new_per_refresh" % (platform, who), "%.3f" % f["new_per_refresh"])
            say("%s_%s_judder_px" % (platform, who), "%.2f" % f["judder_px"])
            say("%s_%s_drift_px_a_step" % (platform, who), "%.1f" % f["step_px"])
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
