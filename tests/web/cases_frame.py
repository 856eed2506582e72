"""The page where most players meet it: in a game site's frame, cross-site,
in the middle of a long page, at the site's size. The game's page (on
127.0.0.1) reports what it shows to the host page (on localhost) by
postMessage from the tests' prelude, so every engine reads the frame the
same way, through the host page alone."""

import json
import os
import shutil
import tempfile
import time
import zipfile

from spindart_drive.common import wait_until

import engines
import page_case
from page_case import PageCase

# Where the frame sits on the host's page, and how long that page is.
ABOVE = 1200
PAGE = 3000
FRAME_SIZES = [(640, 480), (640, 360)]
# The host's viewport: the frame in the middle of it once scrolled to.
HOST_VIEWPORT = (1000, 800)

# In the game's page, when it is in a frame: what it shows, sent to the
# page around it every 50 ms, with what it threw or logged; and the one
# command the tests send it, a game cut short to its box.
RELAY = """(() => {
    if (window.parent === window)
        return;
    const byId = (id) => document.getElementById(id);
    const rect = (id) => { const e = byId(id); if (!e) return null;
                           const r = e.getBoundingClientRect();
                           return [r.left, r.top, r.right, r.bottom]; };
    // How the page's keeping it offline stands: "no worker" where the
    // browser gives the frame none, "refused" where the page's register
    // failed, "kept" once its worker has fetched every file (or failed
    // to); until then null.
    let worker = "serviceWorker" in navigator ? null : "no worker";
    if (!worker) {
        const register = ServiceWorkerContainer.prototype.register;
        ServiceWorkerContainer.prototype.register = function (...args) {
            const registered = register.apply(this, args);
            registered.then((registration) => {
                const w = registration.installing || registration.waiting || registration.active;
                const settled = () => {
                    if (w.state === "activated" || w.state === "redundant")
                        worker = "kept";
                };
                w.addEventListener("statechange", settled);
                settled();
            }, () => { worker = "refused"; });
            return registered;
        };
    }
    let seq = 0;
    const report = () => {
        let state = null;
        try {
            if (typeof calledRun !== "undefined" && calledRun && typeof _probe_state === "function")
                state = JSON.parse(UTF8ToString(_probe_state()));
        } catch (e) {}
        const canvas = byId("fg");
        parent.postMessage({spindart: {
            seq: ++seq, state, focused: document.hasFocus(),
            running: typeof calledRun !== "undefined" && !!calledRun, time: byId("N03") && byId("N03").textContent,
            started: !!byId("New1") && byId("New1").getAttribute("aria-disabled") === "true",
            boxOpen: !!byId("Box") && byId("Box").open,
            scroll: [scrollX, scrollY, document.scrollingElement.scrollWidth,
                     document.scrollingElement.scrollHeight],
            viewport: [innerWidth, innerHeight], ratio: devicePixelRatio,
            form: rect("Form1"), field: rect("fg"),
            canvas: canvas ? [canvas.width, canvas.height] : null,
            face: canvas ? getComputedStyle(canvas).backgroundColor : null, worker,
            errors: (window.spindartErrors || []).splice(0)}}, "*");
    };
    setInterval(report, 50);
    addEventListener("message", (e) => {
        if (e.source === parent && e.data && e.data.spindart === "cut short") {
            _probe_set_time_left(1);
            _probe_tick_second();
        }
    });
})();
"""

HOST_PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>A game site</title>
<style>body { margin: 0; } .filler { background: linear-gradient(#ddd, #999); }
iframe { display: block; border: 0; margin-left: 40px; }</style></head>
<body><div class="filler" style="height: %(above)dpx"></div>
<iframe id="game" src="%(src)s" width="%(width)d" height="%(height)d"
        allow="fullscreen; gamepad" title="Spindart"></iframe>
<div class="filler" style="height: %(below)dpx"></div>
<script>
window.frameReport = null;
// The keys the host's page met.
window.hostKeys = [];
addEventListener("keydown", (e) => window.hostKeys.push(e.key));
addEventListener("message", (e) => {
    if (!e.data || !e.data.spindart)
        return;
    window.frameReport = e.data.spindart;
    for (const error of e.data.spindart.errors)
        window.spindartErrors.push("in the frame: " + error);
});
window.toFrame = (command) =>
    document.getElementById("game").contentWindow.postMessage({spindart: command}, "*");
</script></body></html>
"""


class FrameCase(PageCase):
    """The host page on its own site: it denies the game controller to
    itself and its frames (Permissions-Policy: gamepad=()), as some game
    sites do; the game's site lets that host frame it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.host_folder = tempfile.mkdtemp(prefix="spindart-host-")
        cls.host = engines.Site(cls.host_folder, policy=False)
        cls.host.headers["Permissions-Policy"] = "gamepad=()"
        cls.host.url = cls.host.url.replace("127.0.0.1", "localhost")
        cls.allow_framing(cls.site)

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.host.close()
            shutil.rmtree(cls.host_folder, ignore_errors=True)

    @classmethod
    def allow_framing(cls, site):
        """The game's site lets the host's pages frame it, as a game site
        sends for the games it shows."""
        policy = site.headers["Content-Security-Policy"]
        site.headers["Content-Security-Policy"] = policy.replace(
            "frame-ancestors 'self'", "frame-ancestors 'self' " + cls.host.url.rstrip("/"))
        site.before_load = RELAY

    def setUp(self):
        pass  # each test opens the host page at its frame's size

    def open_host(self, width, height, src=None):
        """The host's page with the game framed at width x height, scrolled
        so the frame is in view; returns once the game reports."""
        with open(os.path.join(self.host_folder, "index.html"), "w") as f:
            f.write(HOST_PAGE % {"above": ABOVE, "below": PAGE - ABOVE - height,
                                 "src": src or self.site.url, "width": width, "height": height})
        self.engine.site = self.host
        try:
            self.engine.open(*HOST_VIEWPORT)
        finally:
            self.engine.site = self.site
        self.site.before_load = RELAY
        self.engine.js("scrollTo(0, %d)" % (ABOVE - 100))
        # The program up, its keys' handlers with it, before any key.
        report = self.report("r.running && r.viewport && r.form", timeout=20)
        # And the game in view, as a player sees it before touching it: a
        # browser may not draw a frame that loaded out of view (Chromium
        # does not draw another site's) until a while after it is scrolled
        # to, and until then takes a finger or a click there for the host's.
        self.wait_shown(report)
        # The host's window in front, as a player's is when they click in
        # it: Chromium gives a click into a page without its focus to the
        # page first, and may leave the frame without it (the keys then go
        # to the host). Headless Firefox and WebKit never report a focused
        # window, and take a click in one as it is.
        self.click_at((10, 10))
        if self.engine.name == "chromium":
            self.engine.wait_for("document.hasFocus()", timeout=3)
        return report

    def report(self, condition="r", timeout=5):
        """The frame's first report sent from now on in which `condition`
        (of it, as r) holds."""
        seq = self.engine.js("window.frameReport ? window.frameReport.seq : 0")
        return self.engine.wait_for("(() => { const r = window.frameReport;"
                                    " return r && r.seq > %d && (%s) && r; })()"
                                    % (seq, condition), timeout=timeout)

    def wait_shown(self, report, timeout=5):
        """Waits until the host's screen shows the game's field where the
        frame is: before a game, the face colour behind a clear canvas."""
        (left, top), (right, bottom) = self.field_point(report, 0, 0), self.field_point(report, 1, 1)

        def shown():
            field = self.engine.screenshot().convert("RGB").crop(
                (round(left), round(top), round(right), round(bottom)))
            face = sum(1 for pixel in field.getdata() if "rgb(%d, %d, %d)" % pixel == report["face"])
            return face * 2 > field.width * field.height
        wait_until("the game's field on the host's screen, scrolled to", shown, timeout)

    def click_into_frame(self, point):
        """A click on the game, and the keys are the frame's once the
        browser has moved the focus into it. The frame's own page takes the
        focus first and tells the browser after: a key sent at once may
        still go to the host, where no player's key could be that soon."""
        self.click_at(point)
        self.engine.wait_for("document.activeElement === document.getElementById('game')",
                             timeout=3)

    def host_scroll(self):
        return self.engine.js("[scrollX, scrollY]")

    def frame_origin(self):
        return self.engine.js("(() => { const r = document.getElementById('game')"
                              ".getBoundingClientRect(); return [r.left, r.top]; })()")

    def field_point(self, report, dx=0.5, dy=0.5):
        """A point on the field, in the host's viewport."""
        x0, y0 = self.frame_origin()
        left, top, right, bottom = report["field"]
        return (x0 + left + (right - left) * dx, y0 + top + (bottom - top) * dy)

    def click_at(self, point):
        self.engine._click(*point)


class frame(FrameCase):
    """In a cross-site frame of 640 x 480 and 640 x 360: the whole window
    shown, keys only after a click and given back after one outside, no
    key or finger scrolls the host page, the game played with the game
    controller denied, and nothing thrown or logged."""

    def check_shown_whole(self, name, report, width, height):
        left, top, right, bottom = report["form"]
        self.assertEqual(report["viewport"], [width, height], name)
        self.assertTrue(left >= 0 and top >= 0 and right <= width and bottom <= height,
                        "%s: the window %s is cut off" % (name, report["form"]))
        self.assertLessEqual(abs((left + right) / 2 - width / 2), 2, name + ": not centred across")
        self.assertLessEqual(abs((top + bottom) / 2 - height / 2), 2, name + ": not centred down")
        self.assertLessEqual(report["scroll"][2:], [width, height], name + ": the frame scrolls")
        fl, ft, fr, fb = report["field"]
        self.assertAlmostEqual((fr - fl) * 400, (fb - ft) * 600, delta=600, msg=name)

    def test_played_in_the_frame(self):
        p = self.engine
        for width, height in FRAME_SIZES:
            name = "%dx%d" % (width, height)
            with self.subTest(frame=name):
                report = self.open_host(width, height)
                self.check_shown_whole(name, report, width, height)
                scrolled = self.host_scroll()

                # Keys before a click are the host's, not the game's: once
                # the host has met F2, a report from then on shows none
                # started.
                p.press("F2")
                p.wait_for("window.hostKeys.includes('F2')", timeout=3)
                self.assertFalse(self.report()["started"], name + ": F2 before a click")

                # A click on the field, and the keys are the game's.
                self.click_into_frame(self.field_point(report))
                p.press("F2")
                report = self.report("r.started", timeout=3)
                self.assertEqual(self.host_scroll(), scrolled, name)
                for key in (" ", "ArrowDown", "ArrowUp", "ArrowRight"):
                    self.hold(key, 0.2)
                heading = self.report()["state"]["heading"]
                self.hold("ArrowLeft", 0.3)
                report = self.report()
                self.assertNotEqual(report["state"]["heading"], heading, name + ": no turn")
                self.assertEqual(self.host_scroll(), scrolled, name + ": a key scrolled the host")
                self.assertEqual(report["scroll"][:2], [0, 0], name + ": a key scrolled the frame")

                # A click outside: the keys are the host's again (and the
                # ship no longer turns); a click on the field gives them back.
                self.click_at((10, 10))
                p.wait_for("document.activeElement !== document.getElementById('game')", timeout=3)
                heading = self.report()["state"]["heading"]
                self.hold("ArrowLeft", 0.3)
                self.assertEqual(self.report()["state"]["heading"], heading,
                                 name + ": keys reached the game after a click outside")
                self.click_into_frame(self.field_point(report))
                self.hold("ArrowLeft", 0.3)
                self.assertNotEqual(self.report()["state"]["heading"], heading,
                                    name + ": keys not given back by a click on the field")

                # The clock runs with the game controller denied, and the box
                # opens and closes in the frame.
                self.report("r.state && r.state.timeLeft < 30", timeout=3)
                p.js("toFrame('cut short')")
                self.report("r.boxOpen", timeout=3)
                p.press("Enter")
                self.report("!r.boxOpen && !r.started", timeout=3)
                self.assertEqual(p.errors(), [], name)

    def test_a_finger_stays_in_the_frame(self):
        p = self.engine
        p.require("touch")
        for width, height in FRAME_SIZES:
            name = "%dx%d" % (width, height)
            with self.subTest(frame=name):
                report = self.open_host(width, height)
                scrolled = self.host_scroll()
                # Up, down and across the field, on the bar, and up from
                # the frame's top edge (a pull to refresh on a phone).
                for start, end in [((0.5, 0.8), (0.5, 0.1)), ((0.5, 0.2), (0.5, 0.9)),
                                   ((0.2, 0.5), (0.9, 0.5)), ((0.5, 0.0), (0.5, 1.0))]:
                    a = self.field_point(report, *start)
                    b = self.field_point(report, *end)
                    p.touch(a)
                    for i in range(1, 9):
                        p.touch((a[0] + (b[0] - a[0]) * i / 8, a[1] + (b[1] - a[1]) * i / 8))
                    p.touch()
                    # A span, not a wait: a drag's scroll may come after the
                    # finger lifts (a fling), and none may come in it.
                    time.sleep(0.2)
                    self.assertEqual(self.host_scroll(), scrolled,
                                     "%s: a drag %s-%s scrolled the host" % (name, start, end))
                    self.assertEqual(self.report()["scroll"][:2], [0, 0],
                                     "%s: a drag scrolled the frame" % name)


class zip_in_a_folder(FrameCase):
    """The web zip unpacked under a game site's numbered folder on a
    case-sensitive server and framed there: every request the page makes
    stays on its origin and inside that folder, and none fails."""

    FOLDER = "/html/123456/"

    def test_requests_stay_in_the_folder(self):
        if page_case.ZIP is None:
            self.skipTest("no zip given (--zip)")
        root = tempfile.mkdtemp(prefix="spindart-gamesite-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        with zipfile.ZipFile(page_case.ZIP) as archive:
            archive.extractall(root + self.FOLDER)
        site = engines.Site(root, driver_evals=page_case.ENGINE.driver_evals)
        self.addCleanup(site.close)
        self.allow_framing(site)
        report = self.open_host(640, 480, src=site.url.rstrip("/") + self.FOLDER)
        # It plays there.
        self.click_into_frame(self.field_point(report))
        self.engine.press("F2")
        self.report("r.started", timeout=3)
        self.report("r.time !== '30'", timeout=5)
        # The worker, where the browser lets a frame have one, done
        # fetching its files.
        self.report("r.worker", timeout=10)
        own = [(path, status) for path, status in site.requests
               if not path.startswith(engines.PRELUDE_PATH)]
        self.assertTrue(own)
        for path, status in own:
            self.assertTrue(path.startswith(self.FOLDER), "%s outside %s" % (path, self.FOLDER))
            self.assertLess(status, 400, "%s answered %s" % (path, status))
        print("requests:", json.dumps(sorted(set(p for p, _ in own))))
