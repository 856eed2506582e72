#!/usr/bin/env python3
"""spindart_drive.py with-display: the command runs against the private
server it started, its exit code comes back, and the server is gone after."""

import os
import subprocess
import sys
import tempfile
import unittest

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "spindart_drive.py")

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


class WithDisplay(unittest.TestCase):
    def test_cases(self):
        for name, platform, script, want in [
            ("X11: the server answers, the exit code comes back", "x11",
             ANSWERS["x11"] + " && exit 7", 7),
            ("Wayland: sway answers, the exit code comes back", "wayland",
             ANSWERS["wayland"] + " && exit 7", 7),
            ("X11: a command ended by SIGTERM", "x11", "kill -TERM $$", 128 + 15),
            ("Wayland: a command that fails", "wayland", "exit 1", 1),
        ]:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                rc, address, p = with_display(platform, script, os.path.join(tmp, "address"))
                self.assertEqual(rc, want, p.stderr.decode(errors="replace"))
                self.assertTrue(address, "the command saw no server")
                self.assertFalse(os.path.exists(server_socket(address)),
                                 "the server's socket %s is still there" % address)
                # The driver's messages stay off the command's stdout.
                self.assertEqual(p.stdout, b"")

    def test_a_command_that_cannot_start(self):
        p = subprocess.run([sys.executable, DRIVER, "with-display", "--", "/nonexistent/program"],
                           capture_output=True, timeout=60)
        self.assertEqual(p.returncode, 125)
        self.assertIn(b"/nonexistent/program", p.stderr)


if __name__ == "__main__":
    unittest.main()
