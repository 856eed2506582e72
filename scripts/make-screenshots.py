#!/usr/bin/python3
"""Takes the screenshots in docs/screenshots/ from the real program.

  make-screenshots.py [--binary PATH] [--out DIR]

Runs the game on a private Xvfb (no window manager, so no frame around the
window) through the driver (spindart_drive) and saves:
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
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from spindart_drive.common import CYAN, GAME_SECONDS, RED, DriveError  # noqa: E402
from spindart_drive.pictures import locate_field  # noqa: E402
from spindart_drive.x11 import X11Session, XConnection  # noqa: E402

EDGE_ROWS = 12                      # where a wrapped ship shows at both edges


def wrapped_ship(img):
    """Whether the picture shows a target and the ship at both the top and
    the bottom edge of the playfield."""
    x, y, w, h = locate_field(img)
    top, bottom = img.crop(x, y, w, EDGE_ROWS), img.crop(x, y + h - EDGE_ROWS, w, EDGE_ROWS)
    return img.crop(x, y, w, h).count(RED) > 0 and top.count(CYAN) > 0 and bottom.count(CYAN) > 0


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(top, "build/app/spindart"))
    parser.add_argument("--out", default=os.path.join(top, "docs/screenshots"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    saved = []

    with X11Session() as s:
        win = s.launch(os.path.abspath(args.binary))
        time.sleep(1)                     # let the first frames settle
        saved.append(s.grab(win).save(os.path.join(args.out, "waiting.png")))

        s.tap("F2")
        started = time.monotonic()
        time.sleep(0.3)
        # A short push: slow enough that the ship straddles the edge for a
        # good part of a second, fast enough to get there in a few.
        s.hold("space", 0.25)
        # Pictures as fast as they come for a while, judged after.
        shots = []
        while time.monotonic() - started < 12:
            shots.append(s.grab(win))
        playing = next((img for img in shots if wrapped_ship(img)), None)
        if playing is None:
            raise DriveError("the ship never showed at both edges")
        saved.append(playing.save(os.path.join(args.out, "playing.png")))

        # The box comes when the 30 seconds are up; it is a window of its own,
        # so take the screen where the game's window is.
        time.sleep(max(0, started + GAME_SECONDS + 1.5 - time.monotonic()))
        with XConnection(s.xvfb.display) as xc:
            root = xc.d.screen().root.id
            geometry = xc.d.create_resource_object("window", win.handle).get_geometry()
            over = xc.grab(root, geometry.x, geometry.y, win.width, win.height)
        saved.append(over.save(os.path.join(args.out, "game-over.png")))
    for path in saved:
        print(path)


if __name__ == "__main__":
    try:
        main()
    except DriveError as e:
        sys.exit("make-screenshots: %s" % e)
