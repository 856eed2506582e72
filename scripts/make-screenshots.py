#!/usr/bin/env python3
"""Takes the screenshots in docs/screenshots/ from the real program.

  make-screenshots.py [--binary PATH] [--out DIR]

Runs the game on a private Xvfb (no window manager, so no frame around the
window) and saves, with ImageMagick's import:
  waiting.png  the window before the first game;
  playing.png  a game in play: the ship going off the top edge, so that it
               shows at the top and at the bottom at once, and a target;
  game-over.png  the end-of-game box over the playfield.
The ship starts at the bottom pointing up; Space held for a moment sends it
up through the top. Rather than trusting a time, the script takes pictures
for a few seconds and keeps the first with cyan at both the top and the
bottom of the playfield.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

FIELD_W, FIELD_H = 600, 400
EDGE_ROWS = 12                      # where a wrapped ship shows at both edges
GAME_SECONDS = 30


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def start_xvfb():
    """A private X server on the first free display; -displayfd says which."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        sys.exit("make-screenshots: Xvfb did not start")
    return server, ":" + number


def grab(window, path):
    run("import", "-window", window, "-strip", path)


def field_rows(path, top, count):
    """The RGB bytes of `count` rows of the playfield from row `top`; the
    playfield is the window's last FIELD_H rows, under the menu bar."""
    height = int(run("identify", "-format", "%h", path))
    first = height - FIELD_H + top
    return subprocess.run(
        ["convert", path, "-crop", f"{FIELD_W}x{count}+0+{first}", "+repage",
         "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout


def has(rgb, colour):
    pixel = bytes(colour)
    return any(rgb[i:i + 3] == pixel for i in range(0, len(rgb), 3))


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(top, "build/app/spindart"))
    parser.add_argument("--out", default=os.path.join(top, "docs/screenshots"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    game = subprocess.Popen([args.binary], env=env)
    try:
        os.environ["DISPLAY"] = display
        window = run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Spindart$").split()[0]
        # Keys go to the focused window; with no window manager, focus it here.
        run("xdotool", "windowfocus", "--sync", window)
        time.sleep(1)                     # let the first frames settle
        grab(window, os.path.join(args.out, "waiting.png"))

        run("xdotool", "key", "F2")
        started = time.monotonic()
        time.sleep(0.3)
        # A short push: slow enough that the ship straddles the edge for a
        # good part of a second, fast enough to get there in a few.
        run("xdotool", "keydown", "space")
        time.sleep(0.25)
        run("xdotool", "keyup", "space")
        with tempfile.TemporaryDirectory() as scratch:
            # Pictures as fast as import takes them for a while, judged after.
            shots = []
            while time.monotonic() - started < 12:
                shots.append(os.path.join(scratch, f"{len(shots):03d}.png"))
                grab(window, shots[-1])
            for shot in shots:
                if (has(field_rows(shot, 0, FIELD_H), (255, 0, 0))
                        and has(field_rows(shot, 0, EDGE_ROWS), (0, 255, 255))
                        and has(field_rows(shot, FIELD_H - EDGE_ROWS, EDGE_ROWS), (0, 255, 255))):
                    os.replace(shot, os.path.join(args.out, "playing.png"))
                    break
            else:
                sys.exit("make-screenshots: the ship never showed at both edges")

        # The box comes when the 30 seconds are up; it is a window of its own,
        # so take the screen where the game's window is.
        time.sleep(max(0, started + GAME_SECONDS + 1.5 - time.monotonic()))
        geometry = dict(line.split("=") for line in
                        run("xdotool", "getwindowgeometry", "--shell", window).split())
        crop = f"{geometry['WIDTH']}x{geometry['HEIGHT']}+{geometry['X']}+{geometry['Y']}"
        run("import", "-window", "root", "-crop", crop, "+repage", "-strip",
            os.path.join(args.out, "game-over.png"))
    finally:
        game.terminate()
        try:
            game.wait(timeout=5)
        except subprocess.TimeoutExpired:
            game.kill()
        server.terminate()
        server.wait()
    for name in ("waiting.png", "playing.png", "game-over.png"):
        print(os.path.join(args.out, name))


if __name__ == "__main__":
    main()
