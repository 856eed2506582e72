"""How the browser cases run under pytest, and how they become CTest tests
(browser_tests.py is the command line of both).

A case is a unittest.TestCase class (page_case.PageCase) in any cases_*.py,
and is one CTest test in each engine, web.ENGINE.CASE: CMake runs
`browser_tests.py --list FILE` at configure time, which collects every
cases_*.py and writes one line a case, its name, its file and the labels
its class adds (ctest_labels). A class there
that would never run (no test_ method, and no case derives from it) or two
cases of one name stop the collection, so the build with them."""

import glob
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
sys.path.insert(0, HERE)

import engines  # noqa: E402
import page_case  # noqa: E402

SKIPPED = 77  # CTest's skip (SKIP_RETURN_CODE)


def pytest_addoption(parser):
    parser.addoption("--engine", choices=engines.NAMES, default="chromium",
                     help="the browser the cases run in")
    parser.addoption("--site", help="the tests' copy of the page (its probe built in)")
    parser.addoption("--zip", help="the page's zip for game sites (the download case)")
    parser.addoption("--ctest-cases", metavar="FILE",
                     help="with --collect-only: write the cases, one CTest test each, to FILE")


def pytest_configure(config):
    page_case.SITE = config.getoption("--site")
    page_case.ZIP = config.getoption("--zip")
    page_case.ENGINE = engines.load(config.getoption("--engine"))


def pytest_collection_finish(session):
    path = session.config.getoption("--ctest-cases")
    if not path:
        return
    cases = {}
    for item in session.items:
        if item.cls is None or not issubclass(item.cls, page_case.PageCase):
            raise pytest.UsageError("%s: a browser case is a PageCase class" % item.nodeid)
        file = item.nodeid.split("::")[0]
        if cases.setdefault(item.cls.__name__, (file, item.cls.ctest_labels))[0] != file:
            raise pytest.UsageError("two cases named %s: in %s and %s, one CTest name"
                                    % (item.cls.__name__, cases[item.cls.__name__][0], file))
    # What the files define against what runs: a PageCase class of theirs
    # that no other derives from and that has no test collected would
    # never run.
    for file in sorted(glob.glob(os.path.join(HERE, "cases_*.py"))):
        stem = os.path.basename(file)[:-len(".py")]
        defined = [c for c in vars(sys.modules[stem]).values()
                   if isinstance(c, type) and issubclass(c, page_case.PageCase)
                   and c.__module__ == stem]
        for cls in defined:
            if cls.__name__ not in cases and not any(c is not cls and issubclass(c, cls)
                                                     for c in defined):
                raise pytest.UsageError("%s in %s.py is a case with no test_ method: it "
                                        "would never run" % (cls.__name__, stem))
    # One line a case: its name, file and its own labels, with "|" between.
    with open(path, "w", encoding="utf-8") as f:
        for name, (file, labels) in cases.items():
            f.write("|".join([name, file, *labels]) + "\n")


# What the tests of this run came to: a case whose every test the engine
# cannot run is a skip, as CTest counts skips; one that ran anything passed
# or failed.
outcomes = {"passed": 0, "skipped": 0}


def pytest_runtest_logreport(report):
    if report.when == "call" and report.passed:
        outcomes["passed"] += 1
    elif report.skipped:
        outcomes["skipped"] += 1


def pytest_sessionfinish(session, exitstatus):
    if exitstatus == 0 and outcomes["skipped"] and not outcomes["passed"]:
        session.exitstatus = SKIPPED
