#!/usr/bin/python3
"""The page in headless Chromium against a bare page that ticks every 30 ms
and repaints a small rectangle of a canvas, in the same browser.

    web_bench.py SITE

Prints medians of a few runs and the ratios to the bare page: CPU per frame
(every process of the browser, from /proc), the renderer's memory (PSS) while
playing, the time from navigation to the first frame, and the page's weight
(js + wasm, gzip -9)."""

import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import chromium  # noqa: E402

RUNS = 5
PLAY_SECONDS = 4
TICK = os.sysconf("SC_CLK_TCK")

# The game counts its frames as the pictures it puts on the canvas, and
# starts a game as soon as its program is up, as F2 would.
GAME_PROBE = """
window.frames_shown = 0;
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (++window.frames_shown === 1)
        window.first_frame = performance.now();
    return put.apply(this, args);
};
(function start() {
    if (typeof calledRun !== "undefined" && calledRun)
        window.dispatchEvent(new KeyboardEvent("keydown", {key: "F2", code: "F2"}));
    else
        setTimeout(start, 1);
})();
"""


def cpu_seconds(pids):
    total = 0
    for p in pids:
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / TICK


def pss_kb(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def measure(url, probe):
    browser = chromium.Browser(extra_flags=["--disable-features=SpareRendererForSitePerProcess"])
    try:
        page = browser.page()
        page.open(url, width=800, height=600, before_load=probe)
        page.wait_for("window.first_frame !== undefined", timeout=20)
        first = page.js("window.first_frame")
        time.sleep(0.5)
        pids = browser.pids()
        frames0, cpu0 = page.js("window.frames_shown"), cpu_seconds(pids)
        time.sleep(PLAY_SECONDS)
        frames1, cpu1 = page.js("window.frames_shown"), cpu_seconds(pids)
        pss = max(pss_kb(p) for p in browser.renderer_pids())
        page.close()
        return {"cpu_ms_per_frame": 1000 * (cpu1 - cpu0) / max(1, frames1 - frames0),
                "pss_mb": pss / 1024, "first_frame_ms": first}
    finally:
        browser.close()


def weight_kb(site):
    return sum(len(gzip.compress(open(os.path.join(site, name), "rb").read(), 9))
               for name in ("spindart.js", "spindart.wasm")) / 1024


def main():
    site = os.path.abspath(sys.argv[1])
    bare = tempfile.mkdtemp(prefix="spindart-bare-")
    shutil.copy(os.path.join(HERE, "web_bare.html"), os.path.join(bare, "index.html"))
    game_server, bare_server = chromium.Site(site), chromium.Site(bare)
    runs = {"game": [], "bare": []}
    try:
        # One uncounted start of each first: the first browser started after
        # a while waits on the disk, whichever page it opens.
        measure(bare_server.url, "")
        measure(game_server.url, GAME_PROBE)
        for _ in range(RUNS):
            runs["bare"].append(measure(bare_server.url, ""))
            runs["game"].append(measure(game_server.url, GAME_PROBE))
    finally:
        game_server.close()
        bare_server.close()
        shutil.rmtree(bare, ignore_errors=True)

    goals = {"cpu_ms_per_frame": 1.3, "pss_mb": 1.2, "first_frame_ms": 1.2}
    names = {"cpu_ms_per_frame": "CPU per frame (ms, all browser processes)",
             "pss_mb": "renderer memory, PSS (MB)",
             "first_frame_ms": "navigation to first frame (ms)"}
    print("Spindart in headless Chromium against a bare 30 ms page: medians of %d runs" % RUNS)
    print("%-42s %9s %9s %7s %6s" % ("", "game", "bare", "ratio", "goal"))
    ok = True
    for key, goal in goals.items():
        game = statistics.median(r[key] for r in runs["game"])
        yard = statistics.median(r[key] for r in runs["bare"])
        ratio = game / yard if yard else float("inf")
        ok = ok and ratio <= goal
        print("%-42s %9.3f %9.3f %6.2fx %5.1fx%s" % (names[key], game, yard, ratio, goal,
                                                   "" if ratio <= goal else "  over"))
    weight = weight_kb(site)
    ok = ok and weight <= 40
    print("%-42s %9.1f %9s %7s %6s" % ("page weight, js + wasm, gzip -9 (KB)", weight, "", "", "40"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
