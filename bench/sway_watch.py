"""window_watch's figures on sway, for the same program on Wayland: how
long from the start until sway maps its window (sway's own window event,
over its IPC socket), the CPU time it had used by then, its peak memory once
settled, and its wake-ups over an idle spell, summed over its threads, read
from /proc as window_watch reads them. Then it closes the window as sway's
close would."""

import glob
import json
import socket
import struct
import subprocess
import time

IPC_MAGIC = b"i3-ipc"
SUBSCRIBE = 2


def _send(sock, kind, payload):
    body = payload.encode()
    sock.sendall(IPC_MAGIC + struct.pack("<II", len(body), kind) + body)


def _receive(sock):
    head = b""
    while len(head) < 14:
        chunk = sock.recv(14 - len(head))
        if not chunk:
            raise EOFError("sway closed its IPC socket")
        head += chunk
    length, kind = struct.unpack("<II", head[6:])
    body = b""
    while len(body) < length:
        body += sock.recv(length - len(body))
    return kind, json.loads(body)


def _cpu_ms(pid):
    """CPU time of all the process's threads so far, from schedstat."""
    ns = 0
    for path in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(path) as f:
                ns += int(f.read().split()[0])
        except (OSError, ValueError):
            pass
    return ns / 1e6


def _status(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def _switches(pid):
    total, threads = 0, 0
    for path in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(path) as f:
                text = f.read()
        except OSError:
            continue
        threads += 1
        for line in text.splitlines():
            if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                total += int(line.split()[1])
    return total, threads


def watch(session, program, settle_ms, idle_s=None):
    """Runs `program` on the sway `session`; its figures as `key = value`
    text, window_watch's keys."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as ipc:
        ipc.connect(session.env["SWAYSOCK"])
        _send(ipc, SUBSCRIBE, '["window"]')
        _receive(ipc)
        start = time.monotonic()
        proc = subprocess.Popen(program, env=session.game_env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            ipc.settimeout(20)
            while True:
                _, event = _receive(ipc)
                if event.get("change") == "new" and event["container"].get("pid") == proc.pid:
                    break
            figures = {"map_ms": "%.1f" % (1000 * (time.monotonic() - start)),
                       "cpu_at_map_ms": "%.1f" % _cpu_ms(proc.pid)}
            con_id = event["container"]["id"]
            time.sleep(settle_ms / 1000)
            if idle_s:
                before, _ = _switches(proc.pid)
                t0 = time.monotonic()
                time.sleep(idle_s)
                after, threads = _switches(proc.pid)
                span = time.monotonic() - t0
                figures.update(idle_seconds="%.2f" % span, idle_threads=threads,
                               idle_wakeups_per_s="%.2f" % ((after - before) / span))
            figures.update(vmhwm_kb=_status(proc.pid, "VmHWM"), vmrss_kb=_status(proc.pid, "VmRSS"))
            subprocess.run(["swaymsg", "[con_id=%d]" % con_id, "kill"], env=session.env,
                           capture_output=True, timeout=10)
            # The figures are taken: a yardstick that hangs in Qt's Wayland
            # teardown, as a bare Qt window can, is not waited for long.
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    return "".join("%s = %s\n" % kv for kv in figures.items())
