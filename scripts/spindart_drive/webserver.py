"""The page's folder served on this machine as a careful static host serves
it: the right types, and with `policy` a strict content policy the page
keeps to (no inline script or style, no eval; WebAssembly compiled from its
own file); with `gzip` the text and the code gzipped for a browser that
accepts it, over connections kept open. scripts/serve_web.py (make
run-web), the browser tests and the browser benchmarks all serve it so."""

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
# Where a site with a prelude serves it; no file of the page's is there.
PRELUDE_PATH = "/.tests/prelude.js"
# What hosts compress; PNG is compressed already.
COMPRESSED = {"text/html", "text/css", "text/javascript", "application/wasm",
              "application/manifest+json"}


class Handler(http.server.SimpleHTTPRequestHandler):
    """The site's files with its headers; gzipped (level 6, as nginx and
    Apache are usually set) where the site compresses and the request
    accepts gzip, each with Vary: Accept-Encoding."""

    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    _cache = {}
    _cache_lock = threading.Lock()

    def setup(self):
        super().setup()
        if self.server.site.gzip:
            # HTTP/1.1, so the browser keeps its connections, as with a host.
            self.protocol_version = "HTTP/1.1"

    def end_headers(self):
        for name, value in self.server.site.headers.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, *args):
        if not self.server.site.quiet:
            super().log_message(*args)

    def do_GET(self):
        prelude = self.server.site.prelude_script()
        if prelude is None:
            return super().do_GET()
        path = self.path.split("?", 1)[0]
        if path == PRELUDE_PATH:
            return self._answer(prelude.encode(), "text/javascript")
        file = self.translate_path(path)
        if os.path.isdir(file):
            file = os.path.join(file, "index.html")
        if file.endswith(".html") and os.path.isfile(file):
            with open(file, encoding="utf-8") as f:
                html = f.read()
            at = html.index("<head>") + len("<head>")
            html = html[:at] + '<script src="%s"></script>' % PRELUDE_PATH + html[at:]
            return self._answer(html.encode(), "text/html; charset=utf-8")
        return super().do_GET()

    def _answer(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def send_head(self):
        if not self.server.site.gzip:
            return super().send_head()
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


class Site:
    """The folder on 127.0.0.1 (at a free port unless given one), served
    from a thread of its own until close(). policy: every answer carries
    HEADERS (headers: others instead); gzip: as above; quiet: no line a
    request on standard error. prelude, a script (it may be changed at any
    time): the first script of every HTML page, before the page's own, so
    that it runs in any browser, whatever its driver offers."""

    Handler = Handler

    def __init__(self, folder, port=0, policy=True, gzip=False, quiet=True, headers=None,
                 prelude=None):
        self.folder = folder
        self.gzip, self.quiet, self.prelude = gzip, quiet, prelude
        self.headers = dict(HEADERS if policy else {}) if headers is None else dict(headers)
        self._serve(port)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def prelude_script(self):
        return self.prelude

    def _serve(self, port):
        handler = functools.partial(self.Handler, directory=self.folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.server.site = self
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    def go_offline(self):
        """Nothing answers at the site's address: the network is gone."""
        self.close()

    def go_online(self):
        """The site answers again, at the same address (the same origin)."""
        self._serve(int(self.url.rsplit(":", 1)[1].strip("/")))
