"""scripts/debian-root.sh names no mirror of its own: it takes the one the
caller gives, or else the Debian mirror the machine's apt sources use. One
run at a time holds a root, and a run killed outright leaves nothing the
next one trips on."""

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


# A run's hold on a root, with the mounts it makes, in a folder standing in
# for the root: claims it, mounts two tmpfs (one inside the other), says so,
# and waits for a line on its input before it ends as a script ends.
HOLDER = """
set -euo pipefail
root=$1
say() { echo "$*" >&2; }
. "$2"
trap cleanup EXIT
claim_root
mount_in tmpfs tmpfs outer
mount_in tmpfs tmpfs outer/inner
echo mounted
read -r _
"""

MOUNTS = os.path.join(os.path.dirname(SCRIPT), "debian-root-mounts.sh")
needs_root = pytest.mark.skipif(os.geteuid() != 0, reason="mounts need root")


@pytest.fixture
def fake_root(tmp_path):
    root = (tmp_path / "root").resolve()
    root.mkdir()
    yield root
    for target in sorted(mounts_under(root), reverse=True):
        subprocess.run(["umount", "-l", target], check=False)


def mounts_under(root):
    with open("/proc/mounts") as f:
        return [line.split()[1] for line in f if line.split()[1].startswith(f"{root}/")]


def hold(root):
    """A holder, returned once its mounts are made."""
    p = subprocess.Popen(["bash", "-c", HOLDER, "holder", str(root), MOUNTS],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True)
    line = p.stdout.readline()
    assert line == "mounted\n", p.communicate(timeout=30)
    return p


@needs_root
def test_a_run_killed_outright_leaves_nothing_the_next_run_trips_on(fake_root):
    killed = hold(fake_root)
    killed.kill()
    killed.communicate(timeout=30)
    assert len(mounts_under(fake_root)) == 2

    next_run = hold(fake_root)
    _, err = next_run.communicate("\n", timeout=30)
    assert next_run.returncode == 0, err
    assert "clearing the mounts" in err
    assert mounts_under(fake_root) == []


@needs_root
def test_a_run_still_going_keeps_the_root_to_itself(fake_root):
    going = hold(fake_root)
    second = subprocess.run(["bash", "-c", HOLDER, "second", str(fake_root), MOUNTS],
                            input="\n", capture_output=True, text=True, timeout=30)
    assert second.returncode == 1
    assert "another run is using" in second.stderr
    assert len(mounts_under(fake_root)) == 2, "the second run took the first one's mounts"

    _, err = going.communicate("\n", timeout=30)
    assert going.returncode == 0, err
    assert mounts_under(fake_root) == []
