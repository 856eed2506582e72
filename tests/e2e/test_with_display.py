"""spindart-drive with-display: the command runs against the private server
it started, its exit code comes back, and the server is gone after."""

import os
import subprocess
import sys
import time

import pytest

# Six private servers started and stopped: one CTest test for them all.
CTEST_GROUP_BY = "file"
CTEST_TIMEOUT = 120

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "spindart-drive")

# What the command checks from inside: that Qt would pick the platform the
# server is for, and that the server answers a client.
ANSWERS = {
    "x11": '[ "$QT_QPA_PLATFORM" = xcb ] && [ -n "$DISPLAY" ] && xset q >/dev/null',
    "wayland": '[ "$QT_QPA_PLATFORM" = wayland ] && [ -S "$WAYLAND_DISPLAY" ] '
               '&& [ -d "$XDG_RUNTIME_DIR" ] && swaymsg -t get_version >/dev/null',
}


def with_display(platform, script, note):
    """Runs `sh -c script` under with-display; the exit code, and the
    address of the server the command saw (written to `note`)."""
    command = 'echo "$DISPLAY$WAYLAND_DISPLAY" >"%s"; %s' % (note, script)
    p = subprocess.run([sys.executable, DRIVER, "with-display", "--platform", platform, "--",
                        "sh", "-c", command], capture_output=True, timeout=60)
    with open(note) as f:
        return p.returncode, f.read().strip(), p


def server_socket(address):
    # An X display :N listens on /tmp/.X11-unix/XN; WAYLAND_DISPLAY is a path here.
    return "/tmp/.X11-unix/X" + address[1:] if address.startswith(":") else address


@pytest.mark.parametrize("platform, script, want", [
    pytest.param("x11", ANSWERS["x11"] + " && exit 7", 7, id="x11_server_answers"),
    pytest.param("wayland", ANSWERS["wayland"] + " && exit 7", 7, id="wayland_sway_answers"),
    pytest.param("x11", "kill -TERM $$", 128 + 15, id="x11_command_ended_by_sigterm"),
    pytest.param("wayland", "exit 1", 1, id="wayland_command_that_fails"),
])
def test_exit_code_comes_back_and_the_server_goes(tmp_path, platform, script, want):
    rc, address, p = with_display(platform, script, str(tmp_path / "address"))
    assert rc == want, p.stderr.decode(errors="replace")
    assert address, "the command saw no server"
    assert not os.path.exists(server_socket(address)), "the server's socket is still there"
    # The driver's messages stay off the command's stdout.
    assert p.stdout == b""


def test_a_command_that_cannot_start():
    p = subprocess.run([sys.executable, DRIVER, "with-display", "--", "/nonexistent/program"],
                       capture_output=True, timeout=60)
    assert p.returncode == 125
    assert b"/nonexistent/program" in p.stderr


def test_stopped_from_outside_it_leaves_with_128_plus_the_signal(tmp_path):
    """SIGTERM to the driver: the command and the server are stopped first,
    and the driver exits as a shell reports a signal."""
    note = tmp_path / "address"
    p = subprocess.Popen([sys.executable, DRIVER, "with-display", "--", "sh", "-c",
                          'echo "$DISPLAY" >"%s"; sleep 60' % note],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + 20
    while not (note.exists() and note.read_text().strip()) and time.monotonic() < end:
        time.sleep(0.1)
    address = note.read_text().strip() if note.exists() else ""
    p.terminate()
    assert p.wait(30) == 128 + 15
    assert address, "the command never ran"
    assert not os.path.exists(server_socket(address)), "the server's socket is still there"
