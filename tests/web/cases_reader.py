"""The page as a screen reader reads it."""

import os
import sys

import page_case
from page_case import BOX_TEXT, SOURCE, PageCase


class reader(PageCase):
    """What a screen reader is told: the bar's numbers named with their
    labels, the labels not read twice, the playfield a picture, the box a
    dialog; the score said unasked, politely, the time only when asked."""

    needs = ("located",)

    def found(self, role, name):
        return self.engine.located(role, name)

    def test_found_by_role_and_name(self):
        """As a screen reader's list of the page's parts finds them, in
        every engine that can tell."""
        p = self.engine
        table = [("menubar", "Spindart", ["MainMenu1"]),
                 ("menuitem", "Start(F2)", ["New1"]),
                 ("group", "Your Score: 0", ["N01"]),
                 ("group", "Hi Score: 0", ["N02"]),
                 ("group", "Time: 30", ["N03"]),
                 ("image", "Playfield", ["fg"])]
        for role, name, ids in table:
            self.assertEqual(self.found(role, name), ids, (role, name))
        # The labels are not read on their own, with their spaces or without.
        for label in ("Your Score:", "    Your Score:", "Time:"):
            self.assertEqual(self.found("menuitem", label), [], label)
        p.press("F2")
        p.wait_for("document.getElementById('N03').textContent == '29'", timeout=3)
        self.assertEqual(self.found("group", "Time: 29"), ["N03"])
        p.js("_probe_set_time_left(1)")
        p.wait_for("document.getElementById('Box').open", timeout=3)
        self.assertEqual(self.found("dialog", "Spindart"), ["Box"])

    def read(self, selector):
        return self.engine.accessible(selector)

    def names(self):
        return [self.read(s)["name"] for s in ("#New1", "#N01", "#N02", "#N03")]

    def said(self):
        return self.engine.js("document.getElementById('Said').textContent")

    def test_the_bar_the_field_and_the_box_as_heard(self):
        page_case.ENGINE.require("accessibility")
        p = self.engine
        bar = self.read("#MainMenu1")
        self.assertEqual((bar["role"], bar["name"]), ("menubar", "Spindart"))
        self.assertEqual(self.names(), ["Start(F2)", "Your Score: 0", "Hi Score: 0", "Time: 30"])
        start = self.read("#New1")
        self.assertEqual((start["role"], start.get("disabled", False)), ("menuitem", False))
        for number in ("#N01", "#N02", "#N03"):
            # Named, and nothing to press.
            self.assertEqual(self.read(number)["role"], "group", number)
        for label in ("#YourScore1", "#HiScore1", "#Time1"):
            self.assertTrue(self.read(label)["ignored"], label)
        field = self.read("#fg")
        self.assertEqual((field["role"], field["name"]), ("image", "Playfield"))
        # Said unasked: the score, politely; never the time.
        said = self.read("#Said")
        self.assertEqual((said.get("live"), said.get("atomic")), ("polite", True))
        self.assertEqual(p.js("[...document.querySelectorAll('[aria-live]')].map((e) => e.id)"),
                         ["Said"])

        p.press("F2")
        self.assertTrue(self.read("#New1")["disabled"])
        p.wait_for("document.getElementById('N03').textContent == '29'", timeout=3)
        self.assertEqual(self.read("#N03")["name"], "Time: 29")
        score = self.state()["score"]
        p.js("_probe_target_on_ship()")
        p.wait_for("document.getElementById('N01').textContent == '%d'" % (score + 1), timeout=2)
        self.assertEqual(self.read("#N01")["name"], "Your Score: %d" % (score + 1))
        self.assertEqual(self.said(), "Your Score: %d" % (score + 1))
        p.wait_for("document.getElementById('N03').textContent == '28'", timeout=3)
        self.assertEqual(self.said(), "Your Score: %d" % (score + 1), "the time was said")

        # The box: a dialog named as its title, its text its description,
        # the Japanese line alone marked Japanese.
        p.js("_probe_set_time_left(1)")
        p.wait_for("document.getElementById('Box').open", timeout=3)
        score = self.state()["score"]
        box = self.read("#Box")
        self.assertEqual((box["role"], box["name"]), ("dialog", "Spindart"))
        self.assertEqual(box["description"].split(), (BOX_TEXT % score).split())
        self.assertEqual(p.js("[...document.querySelectorAll('#Box [lang]')]"
                              ".map((e) => [e.lang, e.textContent])"), [["ja", "時間切れ～"]])
        self.assertEqual(p.js("document.getElementById('BoxText').closest('[lang]').lang"), "en")
        # The page under the box is out of reach until it closes.
        self.assertIsNone(self.read("#N03")["name"])
        p.press("Enter")
        self.assertFalse(self.read("#New1").get("disabled", False))
        self.assertEqual(self.names()[1:], ["Your Score: %d" % score, "Hi Score: %d" % score,
                                            "Time: 0"])


def axe_source():
    """axe-core's script, as scripts/install-deps.sh fetched it (pinned in
    scripts/npm-pins)."""
    sys.path.insert(0, os.path.join(SOURCE, "scripts"))
    fetch = __import__("npm-fetch")
    with open(os.path.join(SOURCE, "scripts", "npm-pins")) as f:
        pins = [line.split() for line in f if line.strip() and not line.startswith("#")]
    name, version, integrity = next(pin for pin in pins if pin[0] == "axe-core")
    with open(os.path.join(fetch.fetch(name, version, integrity), "package", "axe.min.js")) as f:
        return f.read()


class audit(PageCase):
    """axe-core's accessibility audit of the page, every rule it has, before
    a game, during one and under the box at its end: no violation."""

    needs = ("audit",)

    def violations(self):
        self.engine.js(self.axe + "\n;true")
        return self.engine.js("""axe.run(document).then((r) => r.violations.map((v) =>
            [v.id, v.impact, v.nodes.map((n) => n.target.join(" "))]))""")

    @classmethod
    def setUpClass(cls):
        cls.axe = axe_source()
        super().setUpClass()

    def test_no_violation(self):
        p = self.engine
        self.assertEqual(self.violations(), [], "before a game")
        p.press("F2")
        p.wait_for("document.getElementById('N03').textContent == '29'", timeout=3)
        self.assertEqual(self.violations(), [], "during a game")
        p.js("_probe_set_time_left(1); _probe_tick_second()")
        self.assertTrue(self.box_open())
        self.assertEqual(self.violations(), [], "under the box")
