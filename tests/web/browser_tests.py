#!/usr/bin/python3
"""The page played in a real browser: each case written once, run in
headless Chromium, headless Firefox ESR or WebKitGTK (engines/).

    browser_tests.py --engine chromium|firefox|webkit --site FOLDER CASE...
    browser_tests.py --list FILE

FOLDER is the tests' copy of the page (its program has a probe for the
game's state, the frame the shared drawing makes of it, and a way to hold a
frame still or cut a game short). Each CASE, a class in a cases_*.py file
(by concern; their shared helpers in page_case.py), starts its own browser
and loads the page afresh for each of its tests. The games run in real
time, on the browser's own timers; only Chromium lets a test hold the
page's clock (virtual time), and its cases that do are skipped elsewhere,
as is anything else an engine cannot do (engines.Engine.cannot): the exit
code is then 77, CTest's skip.

pytest runs the cases (conftest.py), as it runs the end-to-end tests;
--list writes every case to FILE, one CTest test each (CMake's list)."""

import argparse
import ast
import glob
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
PYTEST = ["-p", "no:cacheprovider", "--rootdir", HERE, "-o", "python_files=cases_*.py",
          "-o", "python_classes=", "-o", "python_functions=test_*"]


def case_file(name):
    """The cases_*.py file whose top level defines the class `name`."""
    for path in sorted(glob.glob(os.path.join(HERE, "cases_*.py"))):
        with open(path, encoding="utf-8") as f:
            if any(isinstance(n, ast.ClassDef) and n.name == name
                   for n in ast.parse(f.read(), path).body):
                return path
    raise SystemExit("no case %r in %s" % (name, os.path.join(HERE, "cases_*.py")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default="chromium")
    parser.add_argument("--site")
    parser.add_argument("--zip", help="the page's zip for game sites (the download case)")
    parser.add_argument("--list", metavar="FILE", help="write the cases to FILE, run none")
    parser.add_argument("cases", nargs="*", metavar="CASE")
    args = parser.parse_args()
    # From the cases' folder, where pytest finds conftest.py before it
    # reads the options that conftest.py adds.
    for name in ("site", "zip", "list"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    os.chdir(HERE)
    if args.list:
        return pytest.main([*PYTEST, "--collect-only", "-q", "--ctest-cases", args.list, HERE])
    if not args.site or not args.cases:
        parser.error("--site and a CASE are needed to run cases")
    nodes = ["%s::%s" % (case_file(c), c) for c in args.cases]
    return pytest.main([*PYTEST, "-v", "-rA", "--engine", args.engine, "--site", args.site,
                        *(["--zip", args.zip] if args.zip else []), *nodes])


if __name__ == "__main__":
    sys.exit(main())
