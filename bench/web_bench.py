#!/usr/bin/python3
"""The page in headless Chromium against a bare page that ticks every 30 ms
and repaints a small rectangle of a canvas, in the same browser; then the
same two pages in headless Firefox ESR.

    web_bench.py SITE

Prints medians of a few runs and the ratios to the bare page: CPU per frame
(every process of the browser, from /proc), the renderer's memory (PSS) while
playing, the time from navigation to the first frame, and the page's weight
(js + wasm, gzip -9); in Firefox ESR, CPU per frame only."""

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
import engines  # noqa: E402

RUNS = 5
PLAY_SECONDS = 4
# Firefox goes on with its own start-up work for about two seconds after the
# page's first frame (twice the CPU a frame of the seconds after), so its
# count starts later than Chromium's half a second.
FIREFOX_SETTLE_SECONDS = 3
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


def process_tree(root):
    """The process and every process below it. Firefox starts its children
    from threads other than its main one, which /proc/PID/task/PID/children
    leaves out, so this goes by each process's parent."""
    below = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open("/proc/%s/stat" % name) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            below.setdefault(parent, []).append(int(name))
    pids, todo = [], [root]
    while todo:
        pid = todo.pop()
        pids.append(pid)
        todo += below.get(pid, [])
    return pids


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


def measure_firefox(site, probe):
    """CPU per frame of the site's page in a fresh headless Firefox ESR, the
    browser tests' client (a new profile each time; the Site puts the tests'
    error recorder, then the probe, before the page's scripts)."""
    browser = engines.load("firefox")(site)
    browser.start()
    try:
        browser.open(width=800, height=600, before_load=probe)
        browser.wait_for("window.first_frame !== undefined", timeout=20)
        time.sleep(FIREFOX_SETTLE_SECONDS)
        pids = process_tree(browser.pid())
        frames0, cpu0 = browser.js("window.frames_shown"), cpu_seconds(pids)
        time.sleep(PLAY_SECONDS)
        frames1, cpu1 = browser.js("window.frames_shown"), cpu_seconds(pids)
        return {"firefox_cpu_ms_per_frame": 1000 * (cpu1 - cpu0) / max(1, frames1 - frames0)}
    finally:
        browser.close()


def alternate(measure, game, bare):
    """One uncounted start of each page first: the first browser started
    after a while waits on the disk, whichever page it opens. Then RUNS of
    each in turn."""
    measure(bare, "")
    measure(game, GAME_PROBE)
    runs = {"game": [], "bare": []}
    for _ in range(RUNS):
        runs["bare"].append(measure(bare, ""))
        runs["game"].append(measure(game, GAME_PROBE))
    return runs


def weight_kb(site):
    return sum(len(gzip.compress(open(os.path.join(site, name), "rb").read(), 9))
               for name in ("spindart.js", "spindart.wasm")) / 1024


def main():
    site = os.path.abspath(sys.argv[1])
    bare = tempfile.mkdtemp(prefix="spindart-bare-")
    shutil.copy(os.path.join(HERE, "web_bare.html"), os.path.join(bare, "index.html"))
    game_server, bare_server = chromium.Site(site), chromium.Site(bare)
    game_site, bare_site = engines.Site(site, policy=False), engines.Site(bare, policy=False)
    try:
        runs = alternate(measure, game_server.url, bare_server.url)
        firefox = alternate(measure_firefox, game_site, bare_site)
    finally:
        for server in (game_server, bare_server, game_site, bare_site):
            server.close()
        shutil.rmtree(bare, ignore_errors=True)
    for page in runs:
        for run, firefox_run in zip(runs[page], firefox[page]):
            run.update(firefox_run)

    goals = {"cpu_ms_per_frame": 1.3, "pss_mb": 1.2, "first_frame_ms": 1.2,
             "firefox_cpu_ms_per_frame": 1.3}
    names = {"cpu_ms_per_frame": "CPU per frame (ms, all browser processes)",
             "pss_mb": "renderer memory, PSS (MB)",
             "first_frame_ms": "navigation to first frame (ms)",
             "firefox_cpu_ms_per_frame": "Firefox ESR: CPU per frame (ms, all processes)"}
    print("Spindart in headless Chromium, then Firefox ESR, against a bare 30 ms page:"
          " medians of %d runs" % RUNS)
    print("%-48s %9s %9s %7s %6s" % ("", "game", "bare", "ratio", "goal"))
    ok = True
    for key, goal in goals.items():
        game = statistics.median(r[key] for r in runs["game"])
        yard = statistics.median(r[key] for r in runs["bare"])
        ratio = game / yard if yard else float("inf")
        ok = ok and ratio <= goal
        print("%-48s %9.3f %9.3f %6.2fx %5.1fx%s" % (names[key], game, yard, ratio, goal,
                                                   "" if ratio <= goal else "  over"))
    weight = weight_kb(site)
    ok = ok and weight <= 40
    print("%-48s %9.1f %9s %7s %6s" % ("page weight, js + wasm, gzip -9 (KB)", weight, "", "", "40"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
