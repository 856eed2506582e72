#!/usr/bin/python3
"""The page played in a real browser: each case written once, run in
headless Chromium, headless Firefox ESR or WebKitGTK (engines/).

    browser_tests.py --engine chromium|firefox|webkit --site FOLDER CASE

FOLDER is the tests' copy of the page (its program has a probe for the
game's state, the frame the shared drawing makes of it, and a way to hold a
frame still or cut a game short). Each CASE starts its own browser and
loads the page afresh for each of its tests. The games run in real time, on
the browser's own timers; only Chromium lets a test hold the page's clock
(virtual time), and its cases that do are skipped elsewhere, as is anything
else an engine cannot do (engines.Engine.cannot): the exit code is then 77,
CTest's skip.

The cases live in files by concern (cases_*.py), their shared helpers in
page_case.py."""

import argparse
import sys
import unittest

import engines
import page_case

import cases_fit
import cases_frame
import cases_heard
import cases_offline
import cases_play
import cases_reader
import cases_touch

MODULES = [cases_play, cases_fit, cases_touch, cases_reader, cases_heard, cases_offline,
           cases_frame]
SKIPPED = 77


def find_case(name):
    for module in MODULES:
        case = getattr(module, name, None)
        if isinstance(case, type) and issubclass(case, unittest.TestCase):
            return case
    raise SystemExit("no case %r in %s" % (name, ", ".join(m.__name__ for m in MODULES)))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", choices=engines.NAMES, default="chromium")
    parser.add_argument("--site", required=True)
    parser.add_argument("--zip", help="the page's zip for game sites (the download case)")
    parser.add_argument("case")
    args = parser.parse_args()
    page_case.SITE = args.site
    page_case.ZIP = args.zip
    page_case.ENGINE = engines.load(args.engine)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(find_case(args.case))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if result.skipped and len(result.skipped) >= result.testsRun else 0)
