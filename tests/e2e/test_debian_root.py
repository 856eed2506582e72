"""scripts/debian-root.sh names no mirror of its own: it takes the one the
caller gives, or else the Debian mirror the machine's apt sources use."""

import os
import subprocess

import pytest

CTEST_GROUP_BY = "file"

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "debian-root.sh")

DEB822 = """\
Types: deb
URIs: http://security.example.org/debian-security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: http://sources.example.org/debian
Suites: bookworm
Components: main

Types: deb
# A comment inside the paragraph.
URIs: http://disabled.example.org/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://mirror.example.org/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""

ONE_LINE = """\
# The machine's sources.
deb-src http://sources.example.org/debian bookworm main
deb http://security.example.org/debian-security bookworm-security main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://list.example.org/debian bookworm main non-free-firmware
"""

ONLY_OTHERS = """\
deb http://packages.example.com/tools stable non-free
deb https://deb.nodesource.com/node_20.x nodistro main
"""


def mirror(etc, env=None, args=()):
    p = subprocess.run([SCRIPT, "--print-mirror", *args], capture_output=True, text=True,
                       env=dict(os.environ, APT_ETC=str(etc), **(env or {})), timeout=30)
    return p.returncode, p.stdout.strip(), p.stderr


@pytest.fixture
def etc(tmp_path):
    (tmp_path / "sources.list.d").mkdir()
    return tmp_path


def test_deb822_main_archive(etc):
    (etc / "sources.list.d" / "debian.sources").write_text(DEB822)
    assert mirror(etc)[:2] == (0, "http://mirror.example.org/debian")


def test_one_line_sources_come_first(etc):
    (etc / "sources.list.d" / "debian.sources").write_text(DEB822)
    (etc / "sources.list").write_text(ONE_LINE)
    assert mirror(etc)[:2] == (0, "http://list.example.org/debian")


def test_no_debian_archive_is_an_error_that_names_the_way_out(etc):
    (etc / "sources.list.d" / "tools.list").write_text(ONLY_OTHERS)
    rc, out, err = mirror(etc)
    assert (rc, out) == (1, "")
    assert "DEBIAN_MIRROR" in err


def test_the_callers_mirror_wins(etc):
    (etc / "sources.list.d" / "debian.sources").write_text(DEB822)
    assert mirror(etc, env={"DEBIAN_MIRROR": "http://env.example.org/debian"})[1] == \
        "http://env.example.org/debian"
    assert mirror(etc, env={"DEBIAN_MIRROR": "http://env.example.org/debian"},
                  args=["--mirror", "http://option.example.org/debian"])[1] == \
        "http://option.example.org/debian"
