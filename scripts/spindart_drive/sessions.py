"""A private display server with the game on it, and the player's hands:
what X11 and Wayland sessions have in common (x11.py, wayland.py)."""

import os
import shutil
import tempfile
import threading
import time

from .common import (CYAN, FIELD_H, FIELD_W, RED, START_X, STRIP_HALF, DriveError, describe_exit,
                     log, wait_until)
from .pictures import analyse_drift, cyan_rows, locate_field
from .program import Game


def wait_for_game(grab, unlike=None):
    """The first picture `grab` gives with F2's game in it: the red target
    and the cyan ship on the field, and, where the field already showed a
    game (`unlike`, its picture then), a picture that is not that one. Until
    a game has drawn into it there may be no field to grab."""
    def shown():
        try:
            img = grab()
        except DriveError:
            return None
        if unlike is not None and img.rgb == unlike.rgb:
            return None
        return img if img.count(RED) and img.count(CYAN) else None
    return wait_until("F2's game to show (the red target and the cyan ship)", shown, 5)


class Window:
    """A window of the program: on X11 its id, on Wayland its sway container."""

    def __init__(self, handle, width, height, x=0, y=0, title=None):
        self.handle, self.width, self.height, self.x, self.y = handle, width, height, x, y
        self.title = title

    def __eq__(self, other):
        return isinstance(other, Window) and self.handle == other.handle

    def __repr__(self):
        return "%s %dx%d" % (hex(self.handle) if isinstance(self.handle, int) else self.handle,
                             self.width, self.height)


class Session:
    """A private display server with the program on it, and the player's
    hands: keys, the window manager's close, screenshots."""

    platform = None

    def __init__(self, work=None):
        self.own_work = work is None
        self.work = work or tempfile.mkdtemp(prefix="spindart-drive.")
        self.game_runtime = os.path.join(self.work, "game-runtime")
        os.makedirs(self.game_runtime, mode=0o700, exist_ok=True)
        self.game = None
        self._storm = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *_):
        self.stop()

    def stop(self):
        if self._storm:
            self.storm_stop()
        if self.game:
            self.game.kill()
            self.game = None
        self.stop_server()
        if self.own_work:
            shutil.rmtree(self.work, ignore_errors=True)

    def game_env(self, extra=None):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                     "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "SWAYSOCK"):
            env.pop(name, None)
        env["XDG_RUNTIME_DIR"] = self.game_runtime
        env.update(self.display_env())
        env.update(extra or {})
        return env

    def launch(self, binary, extra_env=None):
        """Starts the program; returns once its main window shows, focused."""
        self.before_launch()
        self.game = Game(binary, self.game_env(extra_env), self.work)
        try:
            win = wait_until("the game window", lambda: self._main_or_exit(), 15, 0.1)
        except DriveError:
            raise DriveError("the game window never showed:\n" + self.game.stderr())
        self.win = win
        self.focus(win)
        return win

    def _main_or_exit(self):
        if not self.game.alive():
            raise DriveError("the program ended at start, exit code %s:\n%s"
                             % (describe_exit(self.game.proc.returncode), self.game.stderr()))
        return self.main_window()

    def before_launch(self):
        pass

    def main_window(self):
        """The program's largest visible window: the game's, while no box is up."""
        wins = self.windows()
        return max(wins, key=lambda w: w.width * w.height) if wins else None

    def box_window(self):
        """The end-of-game box: the program's other visible window."""
        for w in self.windows():
            if w != self.win:
                return w
        return None

    def wait_for_box(self, case, since):
        """The end-of-game box, which must come within 40 s of `since`, the
        program staying up meanwhile."""
        def box():
            self.game.check_alive(case + ", waiting for the end")
            return self.box_window()
        try:
            return wait_until("the end-of-game box", box, since + 40 - time.monotonic(), 0.1)
        except DriveError:
            raise DriveError("no end-of-game box 40 s after F2 in " + case)

    def finish_game(self, checks, case, since, on_box=None):
        """Waits out the game started at `since` (as F2 went in): the
        end-of-game box must come 30 s after, titled Spindart, and Return
        must close it, the program staying up. `on_box(box)` runs while the
        box is up, before Return. Seconds from `since` to the box."""
        box = self.wait_for_box(case, since)
        ended = time.monotonic() - since
        log("%s: end-of-game box %r (%r) %.3f s after F2" % (case, box, box.title, ended))
        checks.check(29.5 <= ended <= 33, "%s: the end-of-game box came %.3f s after F2, not 30 s"
                     % (case, ended))
        checks.check(box.title == "Spindart", "%s: the box is titled %r, not 'Spindart'"
                     % (case, box.title))
        # A player's look at the box before Return, the span `on_box`
        # readers (a screen reader's, a picture's) meet the box in.
        time.sleep(0.3)
        if on_box:
            on_box(box)
        self.focus(box)
        self.tap("Return")
        try:
            wait_until("the box to close", lambda: self.box_window() is None, 5, 0.1)
        except DriveError:
            raise DriveError("%s: Return did not close the end-of-game box" % case)
        self.game.check_alive(case + ", closing the box")
        return ended

    def close_expecting_zero(self, checks, when):
        """Closes the game's window as a player would: the program must end
        with exit code 0 within 5 s. Its exit code."""
        self.close(self.win)
        rc, took = self.game.wait_exit(5)
        log("window closed %s: exit code %s in %.3f s" % (when, describe_exit(rc), took))
        if not checks.check(rc == 0, "closing the window %s gave exit code %s"
                            % (when, describe_exit(rc))):
            print(self.game.stderr())
        self.game = None
        return rc

    def hold(self, key, seconds):
        self.keys([("down", key), ("wait", seconds), ("up", key)])

    def tap(self, key):
        self.keys([("tap", key)])

    # --- key storms: senders pressing and releasing keys as fast as they go,
    # in chunks; a sender is never stopped in mid-chunk, so no key is left
    # held down.
    max_storm_senders = None

    def storm_start(self, senders, keys):
        senders = min(senders, self.max_storm_senders or senders)
        chunk = list(keys) * 6
        stop = threading.Event()
        counts = [0] * senders

        def sender(i):
            while not stop.is_set():
                if self.storm_chunk(chunk) != 0:
                    break
                counts[i] += len(chunk)

        threads = [threading.Thread(target=sender, args=(i,), daemon=True) for i in range(senders)]
        self._storm = (stop, threads, counts, time.monotonic())
        for t in threads:
            t.start()

    def storm_stop(self):
        """Stops the storm; returns the key events (presses and releases)
        sent per second."""
        stop, threads, counts, t0 = self._storm
        stop.set()
        for t in threads:
            t.join()
        self._storm = None
        return round(2 * sum(counts) / (time.monotonic() - t0))

    # --- the field and the ship
    def field(self, win=None):
        """The playfield within the window's picture, in device pixels."""
        return locate_field(self.grab(win or self.win))

    def grab_field(self, win=None):
        img = self.grab(win or self.win)
        x, y, w, h = locate_field(img)
        if (w, h) != (FIELD_W, FIELD_H):
            raise DriveError("the playfield is %dx%d, not %dx%d" % (w, h, FIELD_W, FIELD_H))
        return img.crop(x, y, w, h)

    def measure_drift(self, seconds):
        """Reads the strip of the field around x = 300 as often as it can for
        `seconds`; the ship must be drifting straight up in it."""
        fx, fy, fw, fh = self._field_at
        grab = self.strip_grabber(fx + START_X - STRIP_HALF, fy, 2 * STRIP_HALF, FIELD_H)
        samples = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            before = time.monotonic()
            strip = grab()
            after = time.monotonic()
            samples.append(((before + after) / 2, cyan_rows(strip)))
            time.sleep(0.008)
        return analyse_drift(samples)

    def fix_field(self):
        """Finds the playfield once, for the drift reads that follow."""
        self._field_at = self.field()
        if self._field_at[2:] != (FIELD_W, FIELD_H):
            raise DriveError("the playfield is %dx%d, not %dx%d"
                             % (self._field_at[2], self._field_at[3], FIELD_W, FIELD_H))
