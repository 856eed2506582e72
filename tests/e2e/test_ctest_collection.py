"""How the tests here become CTest tests (conftest.py's --ctest-manifest),
on made-up test files: every test reaches CTest, grouped, labelled and time
limited as its file asks."""

import os
import subprocess
import sys

CTEST_GROUP_BY = "file"

HERE = os.path.dirname(os.path.abspath(__file__))

FILES = {
    "test_plain.py": """
import pytest

def test_one():
    pass

@pytest.mark.ctest_timeout(25)
@pytest.mark.parametrize("n", [1, 2])
def test_two(n):
    pass
""",
    "test_grouped.py": """
import pytest

CTEST_LABEL = "desktop"
CTEST_GROUP_BY = "where"
CTEST_TIMEOUT = 100

@pytest.mark.ctest_timeout(150)
@pytest.mark.parametrize("where", ["south"])
def test_b(where):
    pass

@pytest.mark.parametrize("where", ["north", "south"])
def test_a(where):
    pass

@pytest.mark.ctest_label("whole-game")
@pytest.mark.parametrize("where", ["east", pytest.param("west", marks=pytest.mark.ctest_label("slow"))])
def test_c(where):
    pass
""",
    "test_whole.py": """
CTEST_GROUP_BY = "file"

def test_x():
    pass

def test_y():
    pass
""",
}


def manifest(tmp_path):
    for name, text in FILES.items():
        (tmp_path / name).write_text(text)
    out = tmp_path / "manifest.txt"
    p = subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider",
                        "-p", "ctest_collection", "--collect-only", "-q", "--rootdir", str(tmp_path),
                        "--ctest-manifest", str(out), str(tmp_path)],
                       env=dict(os.environ, PYTHONPATH=HERE), capture_output=True, text=True,
                       timeout=60)
    assert p.returncode == 0, p.stdout + p.stderr
    return {fields[0]: (fields[1].split(","), int(fields[2]), fields[3:])
            for fields in (line.split("|") for line in out.read_text().splitlines())}


def test_each_test_reaches_ctest_once_as_its_file_asks(tmp_path):
    assert manifest(tmp_path) == {
        "e2e.plain_one": (["e2e"], 60, ["test_plain.py::test_one"]),
        "e2e.plain_two": (["e2e"], 25, ["test_plain.py::test_two[1]",
                                        "test_plain.py::test_two[2]"]),
        "desktop.south": (["desktop"], 150, ["test_grouped.py::test_b[south]",
                                             "test_grouped.py::test_a[south]"]),
        "desktop.north": (["desktop"], 100, ["test_grouped.py::test_a[north]"]),
        "desktop.east": (["desktop", "whole-game"], 100, ["test_grouped.py::test_c[east]"]),
        "desktop.west": (["desktop", "whole-game", "slow"], 100,
                         ["test_grouped.py::test_c[west]"]),
        "e2e.whole": (["e2e"], 60, ["test_whole.py::test_x", "test_whole.py::test_y"]),
    }
