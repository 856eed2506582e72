"""Drives the real Spindart program as a player would, on X11 or Wayland.

  spindart-drive soak [--platform x11|wayland] [--games N] [--binary PATH]
                      [--no-faults] [--no-memory-check]
  spindart-drive with-display [--platform x11|wayland] [--size WxH]
                              [--scale S] -- COMMAND [ARG...]

Plays N whole games in one run of the program (default 10) the way a
player does: F2, Space, Left and Right held down with auto-repeat, storms of
hundreds of key events a second, and Return on the end-of-game box. After
each game it reads the program's resident memory. In the first seconds of
each game it times the frames twice, once in quiet and once under a key
storm, by watching the ship drift across the screen. Then it closes the
window as a window manager would and expects exit code 0.

The fault cases, each with a fresh program: the window closed in mid-game
(exit 0), the window closed while the end-of-game box is open (exit 0), and
the display server killed in mid-game (within 2 seconds, exit code 1 and
the one line that says the display went away).

Passes when: no crash, memory after the last game within 1 MB of memory
after the first, frame rate under the storm at least 97 % of the quiet one,
every game 30 seconds long, and every fault case ends as above.
--no-memory-check still reports the memory but does not judge it (a
sanitizer build keeps freed memory in quarantine).

with-display starts the same private server, runs COMMAND on it as the
game would run (DISPLAY or WAYLAND_DISPLAY, QT_QPA_PLATFORM, a private
XDG_RUNTIME_DIR; on Wayland also SWAYSOCK), stops the server and exits with
COMMAND's exit code (128 + n for signal n; 125 if the server never came
up or COMMAND could not be started). The driver's own messages go to
stderr then, so COMMAND's stdout stays its own: the benchmarks read their
figures through it.

X11 runs on a private Xvfb with xdotool and xset; Wayland on a private
headless sway with wtype, grim and swaymsg (scripts/install-deps.sh). The
same package is the toolkit of the end-to-end tests in tests/e2e.
"""

import argparse
import os
import re
import signal
import sys

from .checks import Checks
from .common import DriveError
from .platforms import missing_tools, session_for
from .soak import Soak
from .with_display import with_display


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    soak = sub.add_parser("soak", help="whole games, frame rate, memory and the fault cases")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    soak.add_argument("--platform", choices=["x11", "wayland"], default="x11")
    soak.add_argument("--games", type=int, default=10)
    soak.add_argument("--binary", default=os.path.join(root, "build", "app", "spindart"))
    soak.add_argument("--no-faults", dest="faults", action="store_false")
    soak.add_argument("--no-memory-check", dest="memory_check", action="store_false")
    wd = sub.add_parser("with-display", help="run a command on a private X server or sway")
    wd.add_argument("--platform", choices=["x11", "wayland"], default="x11")
    wd.add_argument("--size", default="1024x768", help="the screen or output, WxH")
    wd.add_argument("--scale", type=float, default=1, help="the sway output's scale")
    wd.add_argument("run", nargs=argparse.REMAINDER, metavar="-- COMMAND [ARG...]")
    args = parser.parse_args(argv)
    # Stopped from outside, either command leaves as a shell reports it
    # (128 + the signal), after its servers and the game are stopped.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    signal.signal(signal.SIGINT, lambda *_: sys.exit(128 + signal.SIGINT))
    missing = missing_tools(args.platform)
    if args.command == "with-display":
        command = args.run[1:] if args.run[:1] == ["--"] else args.run
        if not command:
            parser.error("with-display wants a command after --")
        if not re.fullmatch(r"\d+x\d+", args.size):
            parser.error("--size wants WxH, not %r" % args.size)
        if missing:
            print("with-display: missing %s (scripts/install-deps.sh)" % ", ".join(missing),
                  file=sys.stderr)
            return 125
        try:
            return with_display(args.platform, args.size, args.scale, command)
        except (DriveError, OSError) as e:
            print("with-display: %s" % e, file=sys.stderr, flush=True)
            return 125

    if args.games < 1:
        parser.error("--games wants a positive number")
    if not os.access(args.binary, os.X_OK):
        parser.error("no program at %s (make build first)" % args.binary)
    if missing:
        parser.error("missing %s (scripts/install-deps.sh)" % ", ".join(missing))

    checks = Checks()
    session = session_for(args.platform)
    try:
        with session:
            Soak(session, args.binary, checks).run(args.games, args.faults, args.memory_check)
    except DriveError as e:
        print("soak: %s" % e, flush=True)
        return 1
    return checks.verdict("soak (%s)" % args.platform)
