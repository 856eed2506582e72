"""The page as a player meets it: the bar, a whole game in real time, the
keys and the focus, a mouse, and the clock held or hidden (Chromium's
virtual time and a tab's lifecycle)."""

import json
import time

from page_case import BAR, BOX_TEXT, FRAME_MS, GAME_SECONDS, PageCase, SECOND_MS, TU_LEFT, TU_NONE
from spindart_drive.canvas import nose_angle
from spindart_drive.common import wait_until


class page(PageCase):
    def test_bar_face_and_start(self):
        p = self.engine
        self.assertEqual(self.bar(), BAR)
        roles = p.js("[document.getElementById('MainMenu1').getAttribute('role'),"
                     " getComputedStyle(document.getElementById('YourScore1')).whiteSpace,"
                     " document.querySelector('#New1 u').textContent,"
                     " document.getElementById('New1').accessKey,"
                     " document.getElementById('New1').tagName, document.title]")
        self.assertEqual(roles, ["menubar", "pre", "S", "s", "BUTTON", "Spindart"])
        self.assertFalse(self.start_greyed())

        # Before the first game the playfield is the face colour, all of it.
        face = self.face()
        shot = p.screenshot()
        left, top, width, height = self.field_box()
        colours = set(shot.crop((round(left), round(top), round(left + width),
                                 round(top + height))).getdata())
        self.assertEqual(len(colours), 1, colours)
        self.assertEqual("rgb(%d, %d, %d)" % colours.pop(), face)
        self.assertEqual(self.frames(), 0)

        # The icon and the manifest are there to be loaded.
        for href in p.js("[...document.querySelectorAll('link[rel~=icon], link[rel=manifest]')]"
                         ".map((l) => l.href)"):
            self.assertEqual(p.js("fetch(%s).then((r) => r.status)" % json.dumps(href)), 200, href)

        # A click starts a game; the numbers are the start values at once.
        p.click("#New1")
        self.assertTrue(self.start_greyed())
        # (A first target placed within reach of the ship is taken at once.)
        self.assertEqual((self.caption("N01"), self.caption("N03")),
                         (str(self.state()["score"]), "30"))
        p.wait_for("document.getElementById('N03').textContent == '29'", timeout=2)

        # While it runs, neither F2 nor a click starts another: the clock
        # goes on counting down and the frames go on.
        for start in (lambda: p.press("F2"), lambda: p.click("#New1")):
            frames = self.frames()
            start()
            p.wait_for("window.puts > %d" % frames, timeout=2)
            # A game started again would show 30 for a whole second.
            self.assertTrue(self.start_greyed())
            self.assertNotEqual(self.caption("N03"), "30")
        p.wait_for("document.getElementById('N03').textContent == '28'", timeout=2)

        # The game's keys do not reach the page: Space does not scroll.
        for key in (" ", "ArrowLeft", "ArrowRight", "F2"):
            p.press(key)
            self.assertTrue(p.js("window.lastKeyPrevented[%s]" % json.dumps(key)), key)
        self.assertEqual(p.js("window.scrollY"), 0)

    def test_field_kept_in_the_processors_memory(self):
        # The program makes every pixel of the field and only puts them:
        # the canvas's first context, the one every later call gets, is
        # made by the page with willReadFrequently, which keeps the canvas
        # off the GPU (WebKitGTK's GPU canvas, changed between refreshes,
        # crashes the page). A context first made by anyone else would
        # lack it.
        attributes = self.engine.js(
            "document.getElementById('fg').getContext('2d').getContextAttributes()")
        self.assertIs(attributes.get("willReadFrequently"), True, attributes)

    def test_f2_between_games_only_alone(self):
        p = self.engine
        for modifier in ("Alt", "Control", "Shift"):
            p.press("F2", modifiers=(modifier,))
        # A span, not a wait: three frames' time in which no game starts.
        time.sleep(FRAME_MS * 3 / 1000)
        self.assertFalse(self.start_greyed())
        self.assertEqual(self.frames(), 0)
        p.press("F2")
        self.assertTrue(self.start_greyed())
        p.wait_for("window.puts > 0", timeout=1)

    def test_errors_are_caught(self):
        # What would fail every case is seen in this engine: a throw, a
        # rejection nobody handles, console.error, a file that is not
        # there and what the content policy refuses (an image from
        # elsewhere), each found by the test, and the game plays on.
        p = self.engine
        p.js("""setTimeout(() => { throw new Error('thrown-marker'); });
            Promise.reject(new Error('rejected-marker'));
            console.error('logged-marker');
            const missing = new Image();
            missing.src = 'missing-marker.png';
            document.body.append(missing);
            const foreign = new Image();
            foreign.src = 'http://refused-marker.invalid/x.png';
            document.body.append(foreign);""")
        markers = {"thrown-marker", "rejected-marker", "logged-marker", "missing-marker",
                   "content policy refused http://refused-marker"}
        seen = []
        deadline = time.monotonic() + 5
        while not all(any(m in e for e in seen) for m in markers) and time.monotonic() < deadline:
            time.sleep(0.05)
            seen += p.errors()
        self.assertEqual({m for m in markers if any(m in e for e in seen)}, markers, seen)
        p.press("F2")
        p.wait_for("window.puts > 0", timeout=1)


class play(PageCase):
    """A whole game in real time, on the browser's own timers, to its box;
    then the box's keys, and a second box after a game cut short."""

    # It waits on the game's clock, not on the processor, and so runs beside
    # the other whole games.
    ctest_labels = ("whole-game",)

    def test_whole_game_and_the_box(self):
        p = self.engine
        started = time.monotonic()
        p.press("F2")
        self.assertTrue(self.start_greyed())
        p.wait_for("window.puts > 0", timeout=2)
        before, centre = nose_angle(self.ship_pixels())
        self.assertAlmostEqual(before, 90, delta=5)

        # Space pushes it along its nose: up, away from the bottom edge. A
        # short push, a few steps, keeps the ship clear of the edges through
        # the looks below: at an edge its copies on the far side would throw
        # off where its pixels say it is and where it points.
        p.key("down", " ")
        time.sleep(0.1)  # the push itself: how long a player holds Space
        p.key("up", " ")
        # The ship drifts on: the first picture of it more than 5 pixels up.
        def drifted():
            _, moved = nose_angle(self.ship_pixels())
            return moved if centre[1] - moved[1] > 5 else None
        moved = wait_until("the ship drawn more than 5 pixels above %r" % (centre,), drifted, 2)
        self.assertAlmostEqual(moved[0], centre[0], delta=1)

        # Left, held with the keyboard's repeats, turns the ship to the
        # left: a turn a frame, 15 degrees, for about five frames.
        self.hold("ArrowLeft", 0.12)
        # Drawn once the page has met the key's release: the last turn's.
        p.wait_for("((window.keyTimes.ArrowLeft || {}).keyup || {frames: Infinity}).frames"
                   " < window.puts", timeout=2)
        turned, _ = nose_angle(self.ship_pixels())
        self.assertGreater(turned, before + 30, "Left as the page met it: %r, frame %d now"
                           % (p.js("window.keyTimes.ArrowLeft"), self.frames()))
        self.assertEqual(self.state()["turn"], TU_NONE)

        # The box, 30 s after the start.
        p.wait_for("document.getElementById('Box').open", timeout=GAME_SECONDS + 5, interval=0.01)
        elapsed = time.monotonic() - started
        # The focus around the box's parts as it opens, where it stays.
        self.assertEqual(p.js("document.activeElement.id"), "BoxFocus")
        # Never early; late only as far as a busy machine delays the ticks
        # (the exact count is the virtual-time case's).
        self.assertGreater(elapsed, GAME_SECONDS - 0.1)
        self.assertLess(elapsed, GAME_SECONDS + 2.5)
        self.assertEqual(self.caption("N03"), "0")
        self.assertFalse(self.start_greyed())
        s = self.state()
        self.assertEqual(p.js("document.getElementById('BoxText').textContent"),
                         BOX_TEXT % s["score"])
        # The box's parts made an alert (read whole by a screen reader:
        # title, text, OK) once the box is shown, the focus still around them.
        p.wait_for("document.activeElement.id === 'BoxFocus'"
                   " && document.getElementById('BoxAlert').getAttribute('role') === 'alert'",
                   timeout=2)
        self.assertEqual(p.js("[document.getElementById('BoxTitle').textContent,"
                              " document.getElementById('BoxAlert').getAttribute('role'),"
                              " document.getElementById('BoxAlert').contains("
                              "document.getElementById('OK')),"
                              " document.getElementById('BoxFocus').contains("
                              "document.getElementById('BoxAlert'))]"),
                         ["Spindart", "alert", True, True])
        # The best score is on the bar before the box is.
        self.assertEqual((self.caption("N02"), self.caption("N01")),
                         (str(s["hiScore"]), str(s["score"])))
        self.assertGreaterEqual(s["hiScore"], s["score"])
        frames = self.frames()
        self.assertGreaterEqual(frames, GAME_SECONDS * SECOND_MS // FRAME_MS * 0.8)

        # Under the box the game's keys are dead, held or pressed: nothing
        # steers, no game starts, the clock stays at 0.
        for key in ("ArrowLeft", " ", "ArrowRight"):
            p.key("down", key)
            p.key("down", key)
        p.press("F2")
        time.sleep(0.3)  # a span: nothing may come of the keys in it
        self.assertTrue(self.box_open())
        after = self.state()
        self.assertEqual((after["turn"], after["thrustOff"], after["heading"]),
                         (s["turn"], s["thrustOff"], s["heading"]))
        self.assertEqual(self.caption("N03"), "0")
        self.assertFalse(self.start_greyed())
        for key in ("ArrowLeft", "ArrowRight"):
            p.key("up", key)
        self.assertTrue(self.box_open())
        self.assertEqual(self.frames(), frames)

        # Enter closes it, with Space still down (let go under the box, Space
        # would be the key of the button with the focus, OK, as the page
        # allows). Let go now, it does nothing.
        p.press("Enter")
        self.assertFalse(self.box_open())
        self.assertFalse(self.state()["boxOpen"])
        p.key("up", " ")
        time.sleep(0.1)  # a span: no frame may come of the release in it
        self.assertEqual(self.frames(), frames)
        self.assertEqual(self.state()["thrustOff"], 1)
        self.assertFalse(self.start_greyed())

        # A game cut short to its box, which Esc closes. Then the keys are
        # the game's again, and the box's nothing more.
        p.press("F2")
        self.assertTrue(self.start_greyed())
        self.assertEqual(self.caption("N03"), str(GAME_SECONDS))
        p.js("_probe_set_time_left(1)")
        p.wait_for("document.getElementById('Box').open", timeout=3)
        self.assertEqual(self.caption("N03"), "0")
        frames = self.frames()
        p.press("Escape")
        self.assertFalse(self.box_open())
        self.assertFalse(self.state()["boxOpen"])
        p.press("Enter")
        time.sleep(0.1)  # a span: Enter may start nothing in it
        self.assertFalse(self.start_greyed())
        self.assertEqual(self.frames(), frames)
        p.press("F2")
        self.assertTrue(self.start_greyed())


class focus(PageCase):
    def test_focus_loss_lets_go_of_held_keys(self):
        p = self.engine
        p.press("F2")
        for lose in ("window.dispatchEvent(new Event('blur'))",
                     "Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                     " document.dispatchEvent(new Event('visibilitychange'));"
                     " delete document.hidden"):
            p.key("down", "ArrowLeft")
            p.key("down", " ")
            self.assertEqual((self.state()["turn"], self.state()["thrustOff"]), (TU_LEFT, 0))
            p.js(lose)
            self.assertEqual((self.state()["turn"], self.state()["thrustOff"]), (TU_NONE, 1))
            # The frames go on, and none turns the ship.
            frames = self.frames()
            heading = self.state()["heading"]
            p.wait_for("window.puts >= %d" % (frames + 4), timeout=2)
            self.assertEqual(self.state()["heading"], heading)
            # The keys come up where the page no longer listens.
            p.key("up", "ArrowLeft")
            p.key("up", " ")




class mouse(PageCase):
    """The touch buttons and a mouse. They never show for a mouse alone;
    where a screen has both (a laptop with a touch screen), a mouse pressed
    on one holds it as a finger does. WebKitGTK turns touch into the mouse,
    so this is what its touch amounts to."""

    def test_no_buttons_for_a_mouse_and_a_press_holds(self):
        p = self.engine
        shown = "getComputedStyle(document.getElementById('Touch')).display != 'none'"
        left, top, width, height = self.field_box()
        p.click("#fg")
        p.click("#New1")
        self.assertTrue(self.start_greyed())
        self.assertFalse(p.js(shown), "buttons shown for a mouse")
        p.js("document.documentElement.classList.add('touch'); dispatchEvent(new Event('resize'))")
        p.wait_for(shown, timeout=2)
        p.mouse("down", "#TouchLeft")
        self.assertEqual(self.state()["turn"], TU_LEFT)
        heading = self.state()["heading"]
        p.wait_for("JSON.parse(UTF8ToString(_probe_state())).heading != %d" % heading, timeout=2)
        p.mouse("up")
        self.assertEqual(self.state()["turn"], TU_NONE)
        self.assertFalse(p.js("document.activeElement && document.activeElement.closest('#Touch') !== null"),
                         "a pressed button kept the focus, where Space or Enter would press it")


class virtual_time(PageCase):
    """The page's clock held by the test: a whole game frame by frame."""

    needs = ("virtual_time",)

    def test_a_whole_game_frame_by_frame(self):
        p = self.engine.page
        started = time.monotonic()
        # A game started half a frame before the test's time steps: no tick
        # falls due just where a step ends, where the browser may take it
        # now or next time.
        p.pause_time()
        self.engine.press("F2")
        p.advance(FRAME_MS // 2)
        # Every frame due up to the clock's 30th second, the one due at the
        # same instant as that second included: the frame timer was started
        # first, so its tick runs first, and then the game is over.
        last_frame = GAME_SECONDS * SECOND_MS // FRAME_MS
        p.advance(GAME_SECONDS * SECOND_MS - FRAME_MS)
        self.assertEqual(self.frames(), last_frame - 1)
        self.assertEqual(self.caption("N03"), "1")
        self.assertFalse(self.box_open())
        p.advance(FRAME_MS)
        self.assertTrue(self.box_open())
        self.assertEqual(self.frames(), last_frame)
        p.advance(SECOND_MS * 3)
        self.assertEqual((self.frames(), self.caption("N03")), (last_frame, "0"))
        self.assertLess(time.monotonic() - started, 3)
        self.engine.click("#OK")
        self.assertFalse(self.box_open())
        # The last frame stays until the next game's first.
        self.assertEqual(self.frames(), last_frame)


class hidden_tab(PageCase):
    """The browser's own hiding: another tab in front, then the page frozen;
    back in front, the game resumes at its pace with nothing made up."""

    needs = ("lifecycle",)

    def test_a_hidden_tab_keeps_the_game_sound(self):
        # Timers there are as slow as the browser makes them; the game only
        # goes slower.
        browser, p = self.engine.browser, self.engine.page
        self.engine.press("F2")
        self.engine.key("down", "ArrowLeft")
        self.engine.wait_for("JSON.parse(UTF8ToString(_probe_state())).turn == %d" % TU_LEFT,
                             timeout=2)
        other, other_page = browser.new_page()
        browser.activate(other)
        self.engine.wait_for("document.hidden")
        hidden = self.state()
        self.assertEqual(hidden["turn"], TU_NONE)
        # The clock ticks on while hidden, the bar with it.
        time_left, shown = self.engine.wait_for(
            "(() => { const s = JSON.parse(UTF8ToString(_probe_state()));"
            " return s.timeLeft < %d && [s.timeLeft, document.getElementById('N03').textContent];"
            " })()" % hidden["timeLeft"], timeout=5)
        self.assertEqual(shown, str(time_left))
        # Frozen, as a browser may do to a tab long in the background: no
        # tick comes, and none is made up for on return.
        p.send("Page.setWebLifecycleState", state="frozen")
        frozen_at = self.frames()
        time.sleep(1.0)  # a span: no tick may come in it
        p.send("Page.setWebLifecycleState", state="active")
        self.assertLessEqual(self.frames() - frozen_at, 1)
        other_page.close()
        browser.activate(browser.targets()[-1]["id"])
        self.engine.wait_for("!document.hidden")
        # Back in front, the game goes on at its pace: the frames due in
        # the time the page's own clock shows, give or take a step or two.
        count = "[window.puts, performance.now()]"
        resumed, since = self.engine.js(count)
        time.sleep(0.3)  # the measurement's window, judged by the page's own clock
        frames, now = self.engine.js(count)
        due = (now - since) / FRAME_MS
        self.assertLessEqual(frames - resumed, 0.3 * 1000 / FRAME_MS + 2)
        self.assertGreaterEqual(frames - resumed, due - 2,
                                "%d frames in %.0f ms back in front" % (frames - resumed,
                                                                        now - since))
        self.assertTrue(self.start_greyed())
