"""How the end-to-end tests become CTest tests, so that a new test_*.py file
or a new test function needs no list anywhere: CMake runs
`pytest --collect-only --ctest-manifest=FILE` at configure time and adds one
CTest test per line of FILE. A file says how with module constants, all
optional:

  CTEST_LABEL = "e2e"          the CTest label, and the first part of the
                               test's name
  CTEST_GROUP_BY = "function"  one CTest test per test function (its name:
                               LABEL.FILE_FUNCTION, without the test_
                               prefixes), "file" for one for the whole file
                               (LABEL.FILE), or the name of a parameter for
                               one per value of it (LABEL.VALUE)
  CTEST_TIMEOUT = 60           the time limit in seconds of each CTest test

and a function, or a parameter's value, may carry its own limit,
@pytest.mark.ctest_timeout(90), and more labels, @pytest.mark.ctest_label(
"whole-game"). A CTest test whose nodes carry several limits gets the
largest, and every label any of them carries.
"""

import os

import pytest


def pytest_addoption(parser):
    parser.addoption("--ctest-manifest", metavar="FILE",
                     help="with --collect-only: write the CTest tests these tests make to FILE")


def pytest_configure(config):
    config.addinivalue_line("markers", "ctest_timeout(seconds): the time limit of the CTest "
                            "test this test runs in")
    config.addinivalue_line("markers", "ctest_label(name): one more label of the CTest test "
                            "this test runs in")


DEFAULT_TIMEOUT = 60


def ctest_groups(items):
    """The CTest tests the collected `items` make, in collection order:
    {name: (labels, time limit, [node ids])}, the file's label first."""
    groups = {}
    for item in items:
        module = item.module
        label = getattr(module, "CTEST_LABEL", "e2e")
        by = getattr(module, "CTEST_GROUP_BY", "function")
        stem = os.path.basename(module.__file__)[:-len(".py")].removeprefix("test_")
        if by == "function":
            key = "%s_%s" % (stem, item.originalname.removeprefix("test_"))
        elif by == "file":
            key = stem
        else:
            key = str(item.callspec.params[by])
        marker = item.get_closest_marker("ctest_timeout")
        limit = marker.args[0] if marker else getattr(module, "CTEST_TIMEOUT", DEFAULT_TIMEOUT)
        more = [m.args[0] for m in item.iter_markers("ctest_label")]
        name = "%s.%s" % (label, key)
        if name in groups and groups[name][0][0] != label:
            raise pytest.UsageError("%s: two labels for one CTest test" % name)
        labels, old_limit, nodes = groups.setdefault(name, ([label], limit, []))
        labels = labels + [m for m in more if m not in labels]
        groups[name] = (labels, max(old_limit, limit), nodes + [item.nodeid])
    return groups


def pytest_collection_finish(session):
    path = session.config.getoption("--ctest-manifest")
    if not path:
        return
    # One line a CTest test: name, labels (with "," between), limit, then
    # its node ids, with "|" between (no node id or name of ours holds one).
    with open(path, "w", encoding="utf-8") as f:
        for name, (labels, limit, nodes) in ctest_groups(session.items).items():
            f.write("|".join([name, ",".join(labels), str(limit)] + nodes) + "\n")

