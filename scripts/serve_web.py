#!/usr/bin/python3
"""The page's folder served on this machine as a careful host serves it: the
right types, and a strict content policy that the page keeps to (no inline
script or style, no eval; WebAssembly compiled from its own file).

    serve_web.py FOLDER [PORT] [--gzip]

`make run-web` uses it, and the browser tests serve the page with the same
headers (HEADERS, TYPES). With --gzip (CompressingHandler, which the
Lighthouse bench serves the page with) the text and the code go gzipped to
a browser that accepts it, over connections kept open, as any static host
sends them."""

import argparse
import email.utils
import functools
import gzip
import http.server
import io
import os
import threading

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self'; connect-src 'self'; worker-src 'self'; base-uri 'none'; "
          "form-action 'none'; frame-ancestors 'self'")
HEADERS = {
    "Content-Security-Policy": POLICY,
    "X-Content-Type-Options": "nosniff",
}
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".css": "text/css",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
}
# What hosts compress; PNG is compressed already.
COMPRESSED = {"text/html", "text/css", "text/javascript", "application/wasm",
              "application/manifest+json"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        for name, value in HEADERS.items():
            self.send_header(name, value)
        super().end_headers()


class CompressingHandler(Handler):
    """Handler's files, the compressible ones gzipped (level 6, as nginx and
    Apache are usually set) when the request accepts gzip, each with
    Vary: Accept-Encoding; HTTP/1.1, so the browser keeps its connections."""

    protocol_version = "HTTP/1.1"
    _cache = {}
    _cache_lock = threading.Lock()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        kind = self.guess_type(path)
        if kind.split(";")[0] not in COMPRESSED or not os.path.isfile(path):
            return super().send_head()
        try:
            with open(path, "rb") as f:
                stat = os.fstat(f.fileno())
                body = f.read()
        except OSError:
            self.send_error(404, "File not found")
            return None
        zipped = "gzip" in self.headers.get("Accept-Encoding", "").lower()
        if zipped:
            body = self._gzipped(path, stat, body)
        self.send_response(200)
        self.send_header("Content-Type", kind)
        if zipped:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.end_headers()
        return io.BytesIO(body)

    @classmethod
    def _gzipped(cls, path, stat, body):
        key = (path, stat.st_mtime_ns, stat.st_size)
        with cls._cache_lock:
            if key not in cls._cache:
                cls._cache[key] = gzip.compress(body, compresslevel=6, mtime=0)
            return cls._cache[key]


def main():
    parser = argparse.ArgumentParser(description="Serves the page's folder on 127.0.0.1.")
    parser.add_argument("folder")
    parser.add_argument("port", nargs="?", type=int, default=8000)
    parser.add_argument("--gzip", action="store_true",
                        help="gzip text and code for browsers that accept it, as hosts do")
    args = parser.parse_args()
    handler = CompressingHandler if args.gzip else Handler
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", args.port), functools.partial(handler, directory=args.folder))
    print("Spindart at http://127.0.0.1:%d/ (Ctrl+C stops the server)" % args.port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
