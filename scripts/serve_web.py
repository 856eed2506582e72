#!/usr/bin/python3
"""The page's folder served on this machine as a careful host serves it: the
right types, and a strict content policy that the page keeps to (no inline
script or style, no eval; WebAssembly compiled from its own file).

    serve_web.py FOLDER [PORT] [--gzip]

`make run-web` uses it. The server is spindart_drive.webserver's, which the
browser tests and the browser benchmarks serve the page with too. With
--gzip the text and the code go gzipped to a browser that accepts it, over
connections kept open, as any static host sends them."""

import argparse
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from spindart_drive.webserver import Site  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description="Serves the page's folder on 127.0.0.1.")
    parser.add_argument("folder")
    parser.add_argument("port", nargs="?", type=int, default=8000)
    parser.add_argument("--gzip", action="store_true",
                        help="gzip text and code for browsers that accept it, as hosts do")
    args = parser.parse_args()
    site = Site(args.folder, args.port, gzip=args.gzip, quiet=False)
    print("Spindart at %s (Ctrl+C stops the server)" % site.url, flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        site.close()


if __name__ == "__main__":
    main()
