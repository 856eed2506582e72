"""Fingers on the touch buttons."""

import time

from page_case import FRAME_MS, PageCase, TU_LEFT, TU_NONE, TU_RIGHT


class touch(PageCase):
    """Fingers on the screen, several at once: the page hears each, and the
    game's touch buttons are held while a finger stays on them."""

    needs = ("touch",)

    def test_fingers_held_together(self):
        p = self.engine
        # Each event with the fingers it is about; a move that moved nothing
        # (Firefox sends some) tells the page nothing.
        p.js("""window.touchLog = [];
            const at = {};
            for (const kind of ['touchstart', 'touchmove', 'touchend'])
                addEventListener(kind, (e) => {
                    const changed = [];
                    for (const t of e.changedTouches) {
                        const xy = [Math.round(t.clientX), Math.round(t.clientY)];
                        if (kind != 'touchmove' || String(at[t.identifier]) != String(xy))
                            changed.push(xy);
                        at[t.identifier] = xy;
                    }
                    if (changed.length)
                        touchLog.push([kind, e.touches.length, changed]);
                });""")
        left, top, width, height = self.field_box()
        a, b, c = ((round(left + width * f), round(top + height / 2)) for f in (0.2, 0.5, 0.8))
        b2 = (b[0], b[1] + 40)
        for fingers, event in (((a,), ["touchstart", 1, [a]]),
                               ((a, b), ["touchstart", 2, [b]]),
                               ((a, b2), ["touchmove", 2, [b2]]),
                               ((None, b2), ["touchend", 1, [a]]),
                               ((c, b2), ["touchstart", 2, [c]]),
                               ((c,), ["touchend", 1, [b2]]),
                               ((), ["touchend", 0, [c]])):
            with self.subTest(fingers=fingers):
                p.touch(*fingers)
                kind, count, where = event
                self.assertEqual(p.js("touchLog.pop()"), [kind, count, [list(xy) for xy in where]])
                self.assertEqual(p.js("touchLog"), [])
        # The playfield is no button: no game started.
        self.assertFalse(self.start_greyed())
        self.assertEqual(self.frames(), 0)

    def test_buttons_held_by_fingers(self):
        p = self.engine
        shown = "getComputedStyle(document.getElementById('Touch')).display != 'none'"
        # No buttons for a mouse; the first touch anywhere shows them, and
        # the window makes room for them.
        self.assertFalse(p.js(shown))
        left, top, width, height = self.field_box()
        p.touch((left + width / 2, top + height / 2))
        p.touch()
        p.wait_for(shown, timeout=2)
        field = self.field_box()
        fl, ft, fw, fh = field
        for button in ("#TouchLeft", "#TouchRight", "#TouchThrust"):
            x, y = p.centre(button)
            self.assertFalse(fl <= x <= fl + fw and ft <= y <= ft + fh, button + " over the field")
        self.assertEqual(p.js("[...document.querySelectorAll('#Touch button')]"
                              ".map((b) => b.textContent)"), ["Left", "Right", "Thrust", "Start"])
        self.assertFalse(self.start_greyed())

        # Start starts a game, as F2 does.
        p.touch("#TouchStart")
        p.touch()
        self.assertTrue(self.start_greyed())
        p.wait_for("window.puts > 0", timeout=1)

        # Each button held as long as a finger is on it, several at once.
        for fingers, turn, thrust_off in ((("#TouchLeft",), TU_LEFT, 1),
                                          (("#TouchLeft", "#TouchThrust"), TU_LEFT, 0),
                                          ((None, "#TouchThrust"), TU_NONE, 0),
                                          (("#TouchRight", "#TouchThrust"), TU_RIGHT, 0),
                                          (("#TouchRight",), TU_RIGHT, 1),
                                          ((), TU_NONE, 1)):
            with self.subTest(fingers=fingers):
                p.touch(*fingers)
                s = self.state()
                self.assertEqual((s["turn"], s["thrustOff"]), (turn, thrust_off))
        # A finger held turns the ship frame after frame; slid off its
        # button onto the field, it lets go.
        heading = self.state()["heading"]
        p.touch("#TouchLeft")
        time.sleep(FRAME_MS * 4 / 1000)
        self.assertNotEqual(self.state()["heading"], heading)
        p.touch((field[0] + field[2] / 2, field[1] + field[3] / 2))
        self.assertEqual(self.state()["turn"], TU_NONE)
        heading = self.state()["heading"]
        time.sleep(FRAME_MS * 3 / 1000)
        self.assertEqual(self.state()["heading"], heading)
        p.touch()

        # Fingers held as the page loses the focus, or is hidden, let go;
        # lifted later, they tell nothing, and the next touch holds again.
        held = ("(() => { const s = JSON.parse(UTF8ToString(_probe_state()));"
                " return s.turn == %d && !s.thrustOff; })()" % TU_RIGHT)
        for lose in ("window.dispatchEvent(new Event('blur'))",
                     "Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                     " document.dispatchEvent(new Event('visibilitychange'));"
                     " delete document.hidden"):
            with self.subTest(lose=lose):
                p.touch("#TouchRight", "#TouchThrust")
                p.wait_for(held, timeout=2)
                p.js(lose)
                s = self.state()
                self.assertEqual((s["turn"], s["thrustOff"]), (TU_NONE, 1))
                p.touch()
        p.touch("#TouchRight", "#TouchThrust")
        p.wait_for(held, timeout=2)
        p.touch()
        # None of it scrolled, zoomed or selected anything.
        self.assertEqual(p.js("[scrollX, scrollY, window.visualViewport ? visualViewport.scale : 1,"
                              " getSelection().toString()]"), [0, 0, 1, ""])

    def test_fingers_steer_exactly_as_keys(self):
        """Left and Thrust held by two fingers for some frames move the ship
        exactly as the keys held for the same frames do. The frames are
        stepped by hand with the timers stopped, so the counts are exact in
        any engine; the ship's motion draws no random numbers, so the
        targets, placed at random, do not matter."""
        p = self.engine

        def run(hold, let_go):
            self.open()
            p.js("document.getElementById('New1').click(); _probe_stop_timers()")
            self.assertTrue(self.start_greyed())
            # Input reaches the page in its own time (in Firefox after the
            # actions have returned): the frames are stepped once it has.
            hold()
            p.wait_for("(() => { const s = JSON.parse(UTF8ToString(_probe_state()));"
                       " return s.turn == %d && !s.thrustOff; })()" % TU_LEFT, timeout=2)
            p.js("_probe_step_frames(12)")
            held = self.state()
            let_go()
            p.wait_for("(() => { const s = JSON.parse(UTF8ToString(_probe_state()));"
                       " return s.turn == %d && s.thrustOff; })()" % TU_NONE, timeout=2)
            p.js("_probe_step_frames(8)")
            s = self.state()
            return [[m[k] for k in ("heading", "shipX", "shipY", "velX", "velY", "turn", "thrustOff")]
                    for m in (held, s)]

        def fingers_down():
            p.touch((1, 1))  # the first touch shows the buttons
            p.touch()
            p.wait_for("getComputedStyle(document.getElementById('Touch')).display != 'none'",
                       timeout=2)
            p.touch("#TouchLeft", "#TouchThrust")

        by_keys = run(lambda: (p.key("down", "ArrowLeft"), p.key("down", " ")),
                      lambda: (p.key("up", "ArrowLeft"), p.key("up", " ")))
        by_fingers = run(fingers_down, lambda: p.touch())
        self.assertEqual(by_fingers, by_keys)
        # It did turn and thrust, and let go.
        self.assertEqual(by_keys[0][5:], [TU_LEFT, 0])
        self.assertEqual(by_keys[1][5:], [TU_NONE, 1])
        self.assertNotEqual(by_keys[1][3:5], [0, 0])
