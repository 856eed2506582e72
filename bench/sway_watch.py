"""window_watch's figures on sway, for the same program on Wayland: how
long from the start until sway maps its window (sway's own window event,
through i3ipc), the CPU time it had used by then, and, from window_watch
--pid, its peak memory once settled and its wake-ups over an idle spell.
Then it closes the window as sway's close would."""

import os
import subprocess
import time

import i3ipc

from spindart_drive.common import DriveError


def _cpu_ms(pid):
    """CPU time of all the process's threads so far, from schedstat; read
    here, in the moment sway maps the window, rather than a process start
    later."""
    ns = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                ns += int(f.read().split()[0])
        except (OSError, ValueError):
            pass  # the thread ended meanwhile
    return ns / 1e6


def watch(session, window_watch, program, settle_ms, idle_s=None):
    """Runs `program` on the sway `session`; its figures as `key = value`
    text, window_watch's keys (`window_watch`: that program's path)."""
    ipc = i3ipc.Connection(socket_path=session.env["SWAYSOCK"], auto_reconnect=False)
    seen = {}

    def on_tick(conn, event):
        # sway sends the first tick as it takes the subscription: from then
        # on no window event of the program can be missed.
        if event.first and "proc" not in seen:
            seen["start"] = time.monotonic()
            seen["proc"] = subprocess.Popen(program, env=session.game_env(),
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def on_window(conn, event):
        proc = seen.get("proc")
        if proc and event.container.pid == proc.pid and "con_id" not in seen:
            seen["map_ms"] = 1000 * (time.monotonic() - seen["start"])
            seen["cpu_at_map_ms"] = _cpu_ms(proc.pid)
            seen["con_id"] = event.container.id
            conn.main_quit()

    ipc.on(i3ipc.Event.TICK, on_tick)
    ipc.on(i3ipc.Event.WINDOW_NEW, on_window)
    try:
        ipc.main(timeout=20)
        proc = seen.get("proc")
        if "con_id" not in seen:
            raise DriveError("sway mapped no window of %s within 20 s" % program[0])
        figures = "map_ms = %.1f\ncpu_at_map_ms = %.1f\n" % (seen["map_ms"], seen["cpu_at_map_ms"])
        cmd = [window_watch, "--pid", str(proc.pid), "--settle", str(settle_ms)]
        cmd += ["--idle", str(idle_s)] if idle_s else []
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=settle_ms / 1000 + 60)
        if p.returncode != 0:
            raise DriveError("window_watch --pid: %s" % p.stderr.strip())
        figures += p.stdout
        ipc.command("[con_id=%d] kill" % seen["con_id"])
        # The figures are taken: a yardstick that hangs in Qt's Wayland
        # teardown, as a bare Qt window can, is not waited for long.
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            pass
    finally:
        # i3ipc keeps a command socket open for the connection's life.
        if ipc._cmd_socket:
            ipc._cmd_socket.close()
        proc = seen.get("proc")
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
    return figures
