"""Fixtures of the end-to-end tests: the program under test, the Qt it was
built with, the app id it was built with, failures collected per test, and
the screenshots its checks looked at (kept when it fails, or always with
--shots).
"""

import os
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))

from spindart_drive.checks import Checks  # noqa: E402

# How these tests become CTest tests (ctest_collection.py).
pytest_plugins = ("ctest_collection",)


def pytest_addoption(parser):
    parser.addoption("--binary", help="the program to test (CMake passes the one it built)")
    parser.addoption("--qt-version", default="6.4",
                     help="the Qt the program was built with, as CMake found it")
    parser.addoption("--shots", help="keep every screenshot in this folder")
    parser.addoption("--app-id", help="the app id the program was built with (CMake's "
                     "SPINDART_APP_ID): its Wayland app id, its menu entry's name")


@pytest.fixture
def binary(request):
    path = request.config.getoption("--binary")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("--binary names no program: %r" % path)
    return os.path.abspath(path)


@pytest.fixture
def qt_version(request):
    return tuple(int(n) for n in request.config.getoption("--qt-version").split(".")[:2])


@pytest.fixture
def app_id(request):
    value = request.config.getoption("--app-id")
    if not value:
        pytest.fail("--app-id is not given (CMake passes SPINDART_APP_ID)")
    return value


@pytest.fixture
def checks():
    """Failures collected along a test; it ends with checks.assert_all()."""
    return Checks()


class Shots:
    """Screenshots the checks looked at, kept for a person to look at too."""

    def __init__(self):
        self.taken = []

    def add(self, name, img):
        self.taken.append((name, img))
        return img


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when == "call":
        item.failed_call = report.failed


@pytest.fixture
def shots(request):
    taken = Shots()
    yield taken
    folder = request.config.getoption("--shots")
    if getattr(request.node, "failed_call", False) or folder:
        folder = folder or os.path.join(os.getcwd(), "e2e-shots")
        os.makedirs(folder, exist_ok=True)
        test = request.node.name.replace("[", "-").rstrip("]")
        for name, img in taken.taken:
            print("screenshot: " + img.save(os.path.join(folder, "%s-%s.png" % (test, name))))
