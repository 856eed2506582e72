"""A part of a wlroots compositor's output, read at each of its refreshes
through the screencopy protocol (zwlr_screencopy_manager_v1), each picture
with the time the compositor presented it.

grim reads the same way but starts a process and a connection a picture,
some 20 ms each; this is one connection, speaking Wayland's wire protocol
itself (the few requests and events it needs, no library), that asks for
the next picture as soon as the last one is in. Each request waits for the
output's next refresh, so the pictures come one a refresh, stamped by the
compositor on CLOCK_MONOTONIC (Python's time.monotonic), however late this
reader itself gets to them."""

import array
import mmap
import os
import socket
import struct
import time

from .common import DriveError

# Opcodes of the requests sent.
_DISPLAY_SYNC, _DISPLAY_GET_REGISTRY = 0, 1
_REGISTRY_BIND = 0
_SHM_CREATE_POOL = 0
_POOL_CREATE_BUFFER, _POOL_DESTROY = 0, 1
_BUFFER_DESTROY = 0
_MANAGER_CAPTURE_OUTPUT_REGION = 1
_FRAME_COPY, _FRAME_DESTROY = 0, 1

# Opcodes of the events read.
_DISPLAY_ERROR = 0
_REGISTRY_GLOBAL = 0
_CALLBACK_DONE = 0
_OUTPUT_MODE = 1
_FRAME_BUFFER, _FRAME_FLAGS, _FRAME_READY, _FRAME_FAILED = 0, 1, 2, 3

_MODE_CURRENT = 1
_FLAG_Y_INVERT = 1
# wl_shm's 32-bit formats, both kept as B, G, R, X bytes in memory.
_SHM_ARGB8888, _SHM_XRGB8888 = 0, 1


def _string(s):
    data = s.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def _read_string(payload, at):
    n, = struct.unpack_from("<I", payload, at)
    text = payload[at + 4:at + 4 + n - 1].decode()
    return text, at + 4 + n + (-n % 4)


class Screencopy:
    """One connection to the compositor at `socket_path`, reading the
    region (x, y, width, height) of its first output, in the output's
    logical coordinates (output scale 1)."""

    def __init__(self, socket_path, region):
        self.region = region
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(socket_path)
        self.ids = 1
        self.inbox = b""
        self.globals = {}
        self.refresh_mhz = 0
        self.shm = self.pool = self.buffer = self.memory = None
        self.buffer_shape = None

        registry = self._new_id()
        self._send(1, _DISPLAY_GET_REGISTRY, struct.pack("<I", registry))
        self._roundtrip(lambda obj, op, payload: self._on_global(registry, obj, op, payload))
        for name in ("wl_shm", "wl_output", "zwlr_screencopy_manager_v1"):
            if name not in self.globals:
                raise DriveError("the compositor offers no %s" % name)
        self.shm = self._bind(registry, "wl_shm", 1)
        self.output = self._bind(registry, "wl_output", 2)
        self.manager = self._bind(registry, "zwlr_screencopy_manager_v1", 1)
        self._roundtrip(self._on_output)

    def close(self):
        if self.memory is not None:
            self.memory.close()
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    # --- the wire
    def _new_id(self):
        self.ids += 1
        return self.ids

    def _send(self, obj, opcode, payload=b"", fd=None):
        message = struct.pack("<IHH", obj, opcode, 8 + len(payload)) + payload
        if fd is None:
            self.sock.sendall(message)
        else:
            self.sock.sendmsg([message], [(socket.SOL_SOCKET, socket.SCM_RIGHTS,
                                           array.array("i", [fd]))])

    def _events(self):
        """The events of the next read from the socket, as (object, opcode,
        payload)."""
        data = self.sock.recv(65536)
        if not data:
            raise DriveError("the compositor closed the screencopy connection")
        self.inbox += data
        while len(self.inbox) >= 8:
            obj, opcode, size = struct.unpack_from("<IHH", self.inbox)
            if len(self.inbox) < size:
                break
            payload, self.inbox = self.inbox[8:size], self.inbox[size:]
            if obj == 1 and opcode == _DISPLAY_ERROR:
                _, code = struct.unpack_from("<II", payload)
                raise DriveError("Wayland protocol error %d: %s" % (code, _read_string(payload, 8)[0]))
            yield obj, opcode, payload

    def _roundtrip(self, handle):
        """Hands every event to `handle` until the compositor has answered
        all that was sent before."""
        done = self._new_id()
        self._send(1, _DISPLAY_SYNC, struct.pack("<I", done))
        while True:
            for obj, opcode, payload in self._events():
                if obj == done and opcode == _CALLBACK_DONE:
                    return
                handle(obj, opcode, payload)

    def _on_global(self, registry, obj, opcode, payload):
        if obj == registry and opcode == _REGISTRY_GLOBAL:
            name, = struct.unpack_from("<I", payload)
            interface, at = _read_string(payload, 4)
            version, = struct.unpack_from("<I", payload, at)
            self.globals.setdefault(interface, (name, version))

    def _on_output(self, obj, opcode, payload):
        if obj == self.output and opcode == _OUTPUT_MODE:
            flags, _, _, refresh = struct.unpack_from("<Iiii", payload)
            if flags & _MODE_CURRENT:
                self.refresh_mhz = refresh

    def _bind(self, registry, interface, version):
        name, offered = self.globals[interface]
        if offered < version:
            raise DriveError("the compositor's %s is version %d, not %d"
                             % (interface, offered, version))
        new = self._new_id()
        self._send(registry, _REGISTRY_BIND, struct.pack("<I", name) + _string(interface)
                   + struct.pack("<II", version, new))
        return new

    def _buffer_for(self, fmt, width, height, stride):
        if fmt not in (_SHM_ARGB8888, _SHM_XRGB8888):
            raise DriveError("screencopy offers wl_shm format %d, not a 32-bit one" % fmt)
        if self.buffer_shape == (fmt, width, height, stride):
            return self.buffer
        if self.buffer is not None:
            self._send(self.buffer, _BUFFER_DESTROY)
            self._send(self.pool, _POOL_DESTROY)
            self.memory.close()
        size = stride * height
        fd = os.memfd_create("spindart-screencopy")
        try:
            os.ftruncate(fd, size)
            self.memory = mmap.mmap(fd, size)
            self.pool = self._new_id()
            self._send(self.shm, _SHM_CREATE_POOL, struct.pack("<Ii", self.pool, size), fd)
        finally:
            os.close(fd)
        self.buffer = self._new_id()
        self._send(self.pool, _POOL_CREATE_BUFFER,
                   struct.pack("<IiiiiI", self.buffer, 0, width, height, stride, fmt))
        self.buffer_shape = (fmt, width, height, stride)
        return self.buffer

    # --- the pictures
    def picture(self):
        """The region at the output's next refresh: (when the compositor
        presented it, in time.monotonic's seconds, width, height, stride,
        its B, G, R, X bytes, top row first)."""
        x, y, w, h = self.region
        frame = self._new_id()
        self._send(self.manager, _MANAGER_CAPTURE_OUTPUT_REGION,
                   struct.pack("<Iiiiiii", frame, 0, self.output, x, y, w, h))
        inverted = False
        while True:
            for obj, opcode, payload in self._events():
                if obj != frame:
                    continue
                if opcode == _FRAME_BUFFER:
                    self._send(frame, _FRAME_COPY, struct.pack("<I", self._buffer_for(
                        *struct.unpack_from("<IIII", payload))))
                elif opcode == _FRAME_FLAGS:
                    inverted = bool(struct.unpack_from("<I", payload)[0] & _FLAG_Y_INVERT)
                elif opcode == _FRAME_READY:
                    hi, lo, ns = struct.unpack_from("<III", payload)
                    self._send(frame, _FRAME_DESTROY)
                    _, width, height, stride = self.buffer_shape
                    data = bytes(self.memory)
                    if inverted:
                        data = b"".join(data[r * stride:(r + 1) * stride]
                                        for r in reversed(range(height)))
                    return ((hi << 32 | lo) + ns / 1e9, width, height, stride, data)
                elif opcode == _FRAME_FAILED:
                    raise DriveError("the compositor could not copy %dx%d at %d,%d" % (w, h, x, y))

    def pictures(self, seconds):
        """Every refresh's picture for `seconds`, as picture() gives them."""
        taken = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            taken.append(self.picture())
        return taken
