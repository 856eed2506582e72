"""scripts/release.sh, in a small git repository of its own: the tarball is
the commit's files and the same bytes twice, a changed tree is refused in
one line, and downloads already built from the commit are taken as they are,
with nothing built again."""

import os
import shutil
import subprocess
import tarfile

import pytest

CTEST_GROUP_BY = "file"

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "release.sh")
VERSION = "9.8.7"
# Each download's folder and the files release takes from it, on a Debian
# 12 machine: its own package, and Debian 13's from the root beside it.
DOWNLOADS = {
    "build-release": ["spindart_9.8.7~deb12u1_amd64.deb"],
    "debian13/src/spindart/build-release": ["spindart_9.8.7~deb13u1_amd64.deb"],
    "build-windows-release": ["spindart-9.8.7-windows-x64.zip",
                              "spindart-9.8.7-windows-x64-setup.exe"],
    "build-web-release": ["spindart-9.8.7-web.zip"],
}
# On Debian 13 its own package is the Debian 13 one, and no root is asked.
DOWNLOADS_ON_13 = {
    "build-release": ["spindart_9.8.7~deb13u1_amd64.deb"],
    "build-windows-release": DOWNLOADS["build-windows-release"],
    "build-web-release": DOWNLOADS["build-web-release"],
}


def git(repo, *args):
    return subprocess.run(["git", "-C", str(repo), *args], check=True, capture_output=True,
                          text=True).stdout.strip()


@pytest.fixture
def repo(tmp_path):
    """A work tree with the release script, a version and a few files, all
    committed; build folders ignored as in the real tree."""
    root = tmp_path / "spindart"
    (root / "scripts").mkdir(parents=True)
    # release.sh reads the version and the root's folder through these two.
    for script in ("release.sh", "version", "ci"):
        shutil.copy(os.path.join(os.path.dirname(SCRIPT), script), root / "scripts" / script)
    (root / "CMakeLists.txt").write_text("project(Spindart VERSION %s\n        LANGUAGES CXX)\n"
                                         % VERSION)
    (root / "game").mkdir()
    (root / "game" / "Rules.cpp").write_text("int rules() { return 30; }\n")
    (root / ".gitignore").write_text("/build-*/\n/debian13/\n/dist/\n")
    git(root, "init", "-q")
    git(root, "add", "-A")
    git(root, "-c", "user.name=t", "-c", "user.email=t@example.invalid", "commit", "-qm", "one")
    return root


def release(repo, *args, env=None):
    return subprocess.run([str(repo / "scripts" / "release.sh"), *args], cwd=repo,
                          capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, **(env or {})))


def test_tarball_is_the_commit_and_the_same_twice(repo, tmp_path):
    (repo / "build-release").mkdir()
    (repo / "build-release" / "not-in-git.o").write_text("object")
    sums = []
    for out in ("a", "b"):
        assert release(repo, "tarball", str(tmp_path / out)).returncode == 0
        sums.append((tmp_path / out / ("spindart-%s.tar.xz" % VERSION)).read_bytes())
    assert sums[0] == sums[1]
    with tarfile.open(tmp_path / "a" / ("spindart-%s.tar.xz" % VERSION)) as tar:
        files = sorted(m.name for m in tar.getmembers() if m.isfile())
    tracked = sorted("spindart-%s/%s" % (VERSION, f) for f in git(repo, "ls-files").split("\n"))
    assert files == tracked


@pytest.mark.parametrize("change", ["edited", "untracked", "staged"])
def test_release_refuses_uncommitted_changes(repo, change):
    if change == "edited":
        (repo / "game" / "Rules.cpp").write_text("int rules() { return 31; }\n")
    elif change == "untracked":
        (repo / "game" / "New.cpp").write_text("\n")
    else:
        (repo / "game" / "New.cpp").write_text("\n")
        git(repo, "add", "game/New.cpp")
    p = release(repo, "release", "dist")
    assert p.returncode == 1
    assert p.stderr.strip().count("\n") == 0
    assert "uncommitted changes" in p.stderr
    assert not (repo / "dist").exists()


def fake_downloads(repo, built_from, downloads=DOWNLOADS):
    for folder, files in downloads.items():
        (repo / folder).mkdir(parents=True)
        (repo / folder / "built-from").write_text(built_from + "\n")
        for f in files:
            (repo / folder / f).write_text("the contents of %s\n" % f)


def failing_make(tmp_path, debian="12"):
    """A make on the PATH that leaves a note and fails: release must not call
    it. The machine is the Debian release named, whatever this one runs."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "make").write_text('#!/bin/sh\necho "make $*" >>"%s"\nexit 1\n'
                                  % (tmp_path / "make-called"))
    (bin_dir / "make").chmod(0o755)
    os_release = tmp_path / "os-release"
    os_release.write_text('ID=debian\nVERSION_ID="%s"\n' % debian)
    return {"PATH": "%s:%s" % (bin_dir, os.environ["PATH"]),
            "DEBIAN13_ROOT": str(tmp_path / "spindart" / "debian13"),
            "OS_RELEASE": str(os_release)}


@pytest.mark.parametrize("debian, downloads", [("12", DOWNLOADS), ("13", DOWNLOADS_ON_13)],
                         ids=["on-debian-12", "on-debian-13"])
def test_release_takes_what_this_commit_built(repo, tmp_path, debian, downloads):
    fake_downloads(repo, git(repo, "rev-parse", "HEAD"), downloads)
    p = release(repo, "release", "dist", env=failing_make(tmp_path, debian))
    assert p.returncode == 0, p.stdout + p.stderr
    assert not (tmp_path / "make-called").exists()
    listed = sorted(f.name for f in (repo / "dist").iterdir())
    expected = sorted(["spindart-%s.tar.xz" % VERSION, "SHA256SUMS"]
                      + [f for files in downloads.values() for f in files])
    assert listed == expected
    check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=repo / "dist",
                           capture_output=True, text=True)
    assert check.returncode == 0, check.stdout
    assert len(check.stdout.strip().split("\n")) == len(expected) - 1


def test_release_builds_again_what_another_commit_built(repo, tmp_path):
    fake_downloads(repo, "0" * 40)
    p = release(repo, "release", "dist", env=failing_make(tmp_path))
    assert p.returncode != 0
    assert (tmp_path / "make-called").read_text().split("\n")[0] == "make --no-print-directory package"
