"""The page heard through Debian's screen reader, Orca, over Firefox in a
window on a private X server, in a D-Bus session of its own with the AT-SPI
bus a desktop has: what Orca says, read from its debug log, as a blind
player hears the bar and the box at a game's end. Keys are a real
keyboard's (xdotool through XTEST, to the focused window), as Orca listens
to them."""

import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import tty

from spindart_drive.common import wait_until
from spindart_drive.xvfb import Xvfb

import page_case
from page_case import PageCase

# What Orca sends to speech, as its debug log shows it: "SPEECH OUTPUT:
# 'text'{...}", a key's echo with a space before the brace.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{'", re.S)
# Orca done with the box's going, as its debug log shows it: the event that
# takes the dialog out of the page, to the end of its handling. Orca handles
# the browser's events one by one in the order they come, so by then it has
# handled every event the box sent while it was shown, and said all it says
# of them.
BOX_GONE = re.compile(r"OBJECT EVENT: object:children-changed:remove(?::system)? "
                      r"\(\d+, \d+, \[dialog \|.*?\n\^{5} PROCESS OBJECT EVENT "
                      r"object:children-changed:remove(?::system)? \^{5}", re.S)


def own_processes():
    """The command that runs one in a process namespace of its own, where
    one can be had. Orca looks for other Orcas of its user anywhere on the
    machine: it will not start beside one, and --replace kills them all,
    another test's or the player's own. In a namespace of its own it sees
    none, and another Orca started so sees it no more."""
    own = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
    if os.getuid() != 0:
        own.insert(1, "--map-current-user")  # its own uid, which D-Bus checks
    try:
        if subprocess.run(own + ["true"], capture_output=True).returncode == 0:
            return own
    except FileNotFoundError:
        pass
    return []


class ScreenReader:
    """Orca on a private display and D-Bus session, logging what it says."""

    def __init__(self, work):
        self.work = work
        self.x = self.bus = self.orca = None
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        work = self.work
        self.x = Xvfb(work, "1400x900")
        self.x.start()
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        # Speech Dispatcher speaks with eSpeak NG into libao's null driver:
        # no sound card here, and without a voice Orca says nothing at all.
        config = os.path.join(work, ".config", "speech-dispatcher")
        os.makedirs(config)
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "libao"\n'
                    'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                    'DefaultModule espeak-ng\n')
        with open(os.path.join(work, ".libao"), "w") as f:
            f.write("default_driver=null\n")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS")}
        # HOME too: Orca and Firefox keep their settings there.
        self.env.update(DISPLAY=self.x.display, XDG_RUNTIME_DIR=runtime, HOME=work,
                        GNOME_ACCESSIBILITY="1")
        self.bus = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c", 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat'],
            env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().decode().strip()
        self.log = os.path.join(work, "orca.log")
        self.orca = subprocess.Popen(own_processes() + ["orca", "--debug-file=" + self._log_pipe()],
                                     env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.wait_said("Screen reader on.", start=0, timeout=60)

    def _log_pipe(self):
        """A terminal for Orca's debug log, copied into self.log as it
        comes. Orca opens its log with Python's default buffering: a file
        gets 8 KB blocks, so what it says last sits in memory until it has
        logged more (a quiet Orca, seconds later or never), while a terminal
        gets each line at once. Raw, so nothing is echoed or rewritten."""
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        open(self.log, "wb").close()

        def copy():
            with open(self.log, "ab", buffering=0) as log:
                while True:
                    try:
                        chunk = os.read(self.master, 65536)
                    except OSError:  # every writer has closed
                        return
                    if not chunk:
                        return
                    log.write(chunk)

        self.copier = threading.Thread(target=copy, daemon=True)
        self.copier.start()
        return os.ttyname(self.slave)

    def close(self):
        if self.orca:
            # In its own namespace Orca goes with the namespace, which goes
            # with unshare, which takes no SIGTERM.
            self.orca.kill()
            self.orca.wait()
        if self.bus:
            self.bus.stdin.close()  # the session ends, and what it started with it
            try:
                self.bus.wait(10)
            except subprocess.TimeoutExpired:
                self.bus.kill()
        if self.x:
            self.x.stop()
        if getattr(self, "copier", None):
            os.close(self.slave)  # the copy reads to the end, then stops
            self.copier.join(10)
            os.close(self.master)

    def mark(self):
        """Where the log ends now: what is said from here on."""
        return os.path.getsize(self.log)

    def logged(self, start):
        try:
            with open(self.log, "rb") as f:
                f.seek(start)
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:  # Orca has not written yet
            return ""

    def said(self, start, logged=None):
        """What Orca said from `start` on, or in the part of its log given."""
        text = self.logged(start) if logged is None else logged
        return [" ".join(s.split()) for s in SPOKEN.findall(text)]

    def wait_said(self, phrase, start, timeout=30):
        """Everything said from `start` once `phrase` has been."""
        try:
            wait_until("Orca to say %r" % phrase, lambda: phrase in self.said(start), timeout, 0.2)
        except TimeoutError:
            raise TimeoutError("Orca did not say %r; it said %r" % (phrase, self.said(start)))
        return self.said(start)

    def said_until_box_gone(self, start, timeout=30):
        """Everything said from `start` until Orca has handled the box's
        going."""
        try:
            gone = wait_until("Orca to handle the box's going",
                              lambda: BOX_GONE.search(self.logged(start)), timeout, 0.2)
        except TimeoutError:
            raise TimeoutError("Orca did not handle the box's going; it said %r"
                               % self.said(start)) from None
        return self.said(start, self.logged(start)[:gone.end()])

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True,
                              text=True).stdout


class heard(PageCase):
    """Tab finds Start; the score is said as it changes; when the time runs
    out Orca reads the box whole, its title, the Japanese line and the score,
    and then OK, as it reads the box of the Linux window, once, and says
    nothing over it."""

    needs = ("screen_reader",)

    @classmethod
    def setUpClass(cls):
        page_case.ENGINE.require("screen_reader")
        cls.work = tempfile.mkdtemp(prefix="spindart-orca-")
        try:
            cls.reader = ScreenReader(cls.work)
        except BaseException:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise
        cls.start_options = {"environment": cls.reader.env}
        try:
            super().setUpClass()
        except BaseException:
            cls.reader.close()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.reader.close()
            shutil.rmtree(cls.work, ignore_errors=True)

    def tab_to_start(self, window):
        """A click on the page puts the keyboard in it, not in the browser's
        own bar; then Tab, which Orca answers with the item it lands on.
        Orca takes a while to follow a browser that has just started: tried
        again, and after two tries with the page loaded afresh."""
        r = self.reader
        first = r.mark()
        for attempt in range(6):
            # Spans for Orca to take in the page and then the click. Orca's
            # log shows its focus in the page before Firefox would take Tab
            # from there: Tab, pressed on that sign, was said as "tab" alone
            # and reached no item of the page.
            if attempt in (2, 4):
                self.open()
                time.sleep(2)
            r.xdotool("windowfocus", "--sync", window)
            r.xdotool("mousemove", "--window", window, "700", "600", "click", "1")
            time.sleep(1)
            start = r.mark()
            r.xdotool("key", "Tab")
            try:
                return r.wait_said("Start(F2)", start, timeout=8)
            except TimeoutError as e:
                if attempt == 5:
                    # What Orca logged over the tries, to tell an Orca that
                    # never met the browser from one that met no focus.
                    with open(r.log, "rb") as f:
                        f.seek(first)
                        logged = f.read().decode("utf-8", "replace")
                    raise TimeoutError("%s; Orca logged %d bytes since the first try, ending: %s"
                                       % (e, len(logged), logged[-3000:])) from None

    def test_the_bar_and_the_box_as_heard(self):
        r = self.reader
        window = r.xdotool("search", "--sync", "--name", "Spindart").split()[0]
        self.assertIn("Start(F2)", self.tab_to_start(window))

        start = r.mark()
        r.xdotool("key", "F2")
        self.engine.wait_for("document.getElementById('N03').textContent == '29'", timeout=5)
        # A target taken: the new score is said as it changes.
        self.engine.js("_probe_target_on_ship()")
        score = self.engine.wait_for("JSON.parse(UTF8ToString(_probe_state())).score", timeout=5)
        # A live region says its latest text: should the next target land
        # within reach too, the score said is the one after it.
        said_score = lambda: [p for p in r.said(start)
                              if re.fullmatch(r"Your Score: (\d+)", p) and int(p.split()[-1]) >= score]
        try:
            wait_until("Orca to say the score, %d or more" % score, said_score, 30, 0.2)
        except TimeoutError:
            raise TimeoutError("Orca did not say a score of %d or more; it said %r" % (score, r.said(start)))
        self.engine.js("_probe_set_time_left(1); _probe_tick_second()")
        score = self.state()["score"]
        # Read to its end, the box is closed by the page's own key (one Orca
        # heard would be echoed) and heard to its going: what the box's
        # showing made Orca say, whatever came of it late.
        def read():
            said = r.said(start)
            return "Spindart." in said and "OK push button." in said[said.index("Spindart."):]
        try:
            wait_until("Orca to read the box to its OK", read, 60, 0.2)
        except TimeoutError:
            raise TimeoutError("Orca did not read the box; it said %r" % r.said(start)) from None
        self.engine.press("Enter")
        self.engine.wait_for("!document.getElementById('Box').open", timeout=3)
        said = r.said_until_box_gone(start)
        box = said[said.index("Spindart."):]
        self.assertEqual(box, ["Spindart.", "時間切れ～", "Your Score:%d." % score, "OK push button."],
                         "all Orca said: %r" % said)
