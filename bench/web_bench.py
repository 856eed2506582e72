#!/usr/bin/python3
"""The page in headless Chromium against two yardsticks in the same browser:
a page delivered as the game's is (its HTML, then a loader and a small
WebAssembly module built with the same emscripten and flags, kept by the
same service worker), which ticks every 30 ms and paints a square; and a
bare page with one inline script that does as much. Then the game and the
bare page in headless Firefox ESR.

    web_bench.py SITE YARDSTICK
    web_bench.py SITE YARDSTICK --first-frames BEFORE

Prints medians of a few runs and the ratios: the time from navigation to
the first frame, on a first visit and on a second from the worker's cache
(against the yardstick; against the bare page for reference), CPU per frame
(every process of the browser, from /proc) and the renderer's memory (PSS)
while playing, against the bare page, and CPU per frame again on a full HD
screen at twice its pixels, the bare page's canvas given the game's field
there (and, told only, as its 600 x 400 canvas enlarged); a picture at every refresh, the game with its
ship drifting against the bare page moving a square at every animation
frame (web_bare.html?refresh): CPU over a few seconds, new pictures a
second and the judder; the page's weight (gzip -9); in Firefox ESR, CPU
per frame only, at both sizes.

With --first-frames, the first and second visits alone (no play, no
Firefox) of two builds of the page, SITE and BEFORE (another build's
folder, say the last release's), with the yardstick between them in each
round: whether a change to the page moved its first frame, told apart
from the noise of the machine, which moves all three. SPINDART_BENCH_RUNS
sets the rounds (5)."""

import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
from spindart_drive import bidi, devtools, webserver  # noqa: E402
from spindart_drive.canvas import drift_reader  # noqa: E402
from spindart_drive.common import wait_until  # noqa: E402

RUNS = int(os.environ.get("SPINDART_BENCH_RUNS", "5"))
PLAY_SECONDS = 4
# Firefox goes on with its own start-up work for about two seconds after the
# page's first frame (twice the CPU a frame of the seconds after), so its
# count starts later than Chromium's half a second.
FIREFOX_SETTLE_SECONDS = 3
TICK = os.sysconf("SC_CLK_TCK")
# The play measured again with the page on a full HD screen at twice its
# pixels, in CSS pixels and a ratio: the game's field then fills most of it,
# the largest canvas a common screen asks for, against the bare page at the
# same size with its canvas given the game's field (below).
LARGE = (1920, 1080, 2)
# The game's field on that screen, [width, height] in CSS pixels, by
# browser, as its page laid it out. The bare page's canvas is given the same
# box and every screen pixel it covers: a browser copies a changed canvas
# whole for each frame it shows, so a yardstick whose 600 x 400 canvas the
# screen merely enlarges would be measured against a field of another size.
FIELD_AT_LARGE = {}
FIELD_BOX = """(() => { const r = document.getElementById('fg').getBoundingClientRect();
    return [r.width, r.height]; })()"""
# How long a page is given to fit itself to the larger viewport.
REFIT_SECONDS = 1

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

# The same game, its ship then thrust straight up for about three steps and
# left to drift, so that it is drawn between the steps at every refresh.
DRIFT_PROBE = GAME_PROBE + """
(function thrust() {
    if (!window.frames_shown)
        return setTimeout(thrust, 1);
    const space = {key: " ", code: "Space"};
    window.dispatchEvent(new KeyboardEvent("keydown", space));
    setTimeout(() => {
        window.dispatchEvent(new KeyboardEvent("keyup", space));
        window.drifting = true;
    }, 100);
})();
"""
REFRESH_SECONDS = 4


def motion(read):
    """New pictures a second, and the judder: the RMS over the frames of
    each frame's move less what its time asks for at the mean speed."""
    read = [(t, top) for t, top in read if top is not None]
    moves = [(t1 - t0, -((y1 - y0 + 200) % 400 - 200))
             for (t0, y0), (t1, y1) in zip(read, read[1:])]
    elapsed = sum(dt for dt, _ in moves)
    speed = sum(m for _, m in moves) / elapsed
    judder = (sum((m - speed * dt) ** 2 for dt, m in moves) / len(moves)) ** 0.5
    return {"pictures_per_s": 1000 * sum(1 for _, m in moves if m) / elapsed,
            "judder_px": judder}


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


# Once a page's worker, where it has one, has the page in its hands.
KEPT = """navigator.serviceWorker.getRegistration().then((r) =>
    !r || (r.active !== null && navigator.serviceWorker.controller !== null))"""


def cpu_per_frame(frames, pids):
    """CPU milliseconds of the processes per frame shown over PLAY_SECONDS;
    frames() is the count of frames the page has shown."""
    frames0, cpu0 = frames(), cpu_seconds(pids)
    time.sleep(PLAY_SECONDS)
    frames1, cpu1 = frames(), cpu_seconds(pids)
    return 1000 * (cpu1 - cpu0) / max(1, frames1 - frames0)


def fill_as_game(js, browser, game, then=None):
    """On the large screen: the game's page says where its field went; the
    bare page is given the same field, after then() where given (a count
    of the bare page as it was)."""
    if game:
        FIELD_AT_LARGE[browser] = js(FIELD_BOX)
    elif browser in FIELD_AT_LARGE and js("typeof window.fill") == "function":
        if then:
            then()
        js("fill(%r, %r)" % tuple(FIELD_AT_LARGE[browser]))


def measure(url, probe, play=True):
    """A first visit in a fresh browser, then a second in a new tab of it;
    between them, unless play is off, the CPU and memory of a few seconds'
    play."""
    browser = devtools.Browser(extra_flags=["--disable-features=SpareRendererForSitePerProcess"])
    try:
        page = browser.page()
        page.open(url, width=800, height=600, before_load=probe)
        page.wait_for("window.first_frame !== undefined", timeout=20)
        result = {"first_frame_ms": page.js("window.first_frame")}
        if play:
            time.sleep(0.5)
            pids = browser.pids()
            result["cpu_ms_per_frame"] = cpu_per_frame(lambda: page.js("window.frames_shown"), pids)
            result["pss_mb"] = max(pss_kb(p) for p in browser.renderer_pids()) / 1024
            page.send("Emulation.setDeviceMetricsOverride", width=LARGE[0], height=LARGE[1],
                      deviceScaleFactor=LARGE[2], mobile=False)
            time.sleep(REFIT_SECONDS)
            frames = lambda: page.js("window.frames_shown")  # noqa: E731

            def as_it_was():
                # The bare page's 600 x 400 canvas enlarged by the screen, as
                # the bench measured it before: told only.
                result["large_cpu_ms_per_frame_600x400"] = cpu_per_frame(frames, browser.pids())
            fill_as_game(page.js, "chromium", probe == GAME_PROBE, as_it_was)
            result["large_cpu_ms_per_frame"] = cpu_per_frame(frames, browser.pids())
        page.wait_for(KEPT, timeout=20)
        page.send("Page.close")
        page.close()
        _, again = browser.new_page()
        again.open(url, width=800, height=600, before_load=probe)
        again.wait_for("window.first_frame !== undefined", timeout=20)
        result["second_frame_ms"] = again.js("window.first_frame")
        again.close()
        return result
    finally:
        browser.close()


def measure_refresh(url, probe):
    """CPU over a few seconds of a picture at every refresh (the game's
    ship drifting, the bare page's square), as a share of one core, then
    the pictures a second and the judder read at each animation frame."""
    browser = devtools.Browser(extra_flags=["--disable-features=SpareRendererForSitePerProcess"])
    try:
        page = browser.page()
        page.open(url, width=800, height=600, before_load=probe)
        page.wait_for("window.first_frame !== undefined && window.drifting === true", timeout=20)
        time.sleep(0.5)
        pids = browser.pids()
        cpu0, wall0 = cpu_seconds(pids), time.monotonic()
        time.sleep(REFRESH_SECONDS)
        result = {"cpu_percent": 100 * (cpu_seconds(pids) - cpu0) / (time.monotonic() - wall0)}
        result.update(motion(page.js(drift_reader(300, 120))))
        return result
    finally:
        browser.close()


def measure_firefox(site, probe):
    """CPU per frame of the site's page in a fresh headless Firefox ESR, the
    browser tests' client (a new profile each time; the Site puts the probe
    before the page's scripts)."""
    site.prelude = probe
    browser = bidi.Firefox()
    browser.start()
    try:
        browser.set_viewport(800, 600)
        browser.navigate(site.url)
        wait_until("Firefox's first frame", lambda: browser.js("window.first_frame !== undefined"),
                   20)
        time.sleep(FIREFOX_SETTLE_SECONDS)
        frames = lambda: browser.js("window.frames_shown")  # noqa: E731
        result = {"firefox_cpu_ms_per_frame": cpu_per_frame(frames, process_tree(browser.pid()))}
        browser.set_viewport(*LARGE)
        time.sleep(REFIT_SECONDS)
        fill_as_game(browser.js, "firefox", probe == GAME_PROBE)
        result["firefox_large_cpu_ms_per_frame"] = cpu_per_frame(frames, process_tree(browser.pid()))
        return result
    finally:
        browser.close()


def alternate(measure, pages):
    """One uncounted start of each page first: the first browser started
    after a while waits on the disk, whichever page it opens. Then RUNS of
    each in turn. pages: name -> (address or site, probe)."""
    for where, probe in pages.values():
        measure(where, probe)
    runs = {name: [] for name in pages}
    for _ in range(RUNS):
        for name, (where, probe) in pages.items():
            runs[name].append(measure(where, probe))
    return runs


def weight_kb(site, names):
    return sum(len(gzip.compress(open(os.path.join(site, name), "rb").read(), 9))
               for name in names) / 1024


def first_frames(site, yardstick, before):
    """The --first-frames table: medians of RUNS rounds of the three pages."""
    servers = {name: webserver.Site(folder, policy=False) for name, folder in
               (("game", site), ("before", before), ("yardstick", yardstick))}
    try:
        runs = alternate(lambda url, probe: measure(url, probe, play=False),
                         {"game": (servers["game"].url, GAME_PROBE),
                          "before": (servers["before"].url, GAME_PROBE),
                          "yardstick": (servers["yardstick"].url, "")})
    finally:
        for server in servers.values():
            server.close()
    print("The first frame of two builds of the page and of the yardstick in headless"
          " Chromium, in turn: medians of %d rounds (ms), lowest to highest" % RUNS)
    print("%-30s %20s %20s %20s %7s %7s" % ("", "this build", "before", "yardstick",
                                            "this/it", "bef/it"))
    for key, name in (("first_frame_ms", "first visit to first frame"),
                      ("second_frame_ms", "second visit, from the worker")):
        cells, med = [], {}
        for page in ("game", "before", "yardstick"):
            values = sorted(r[key] for r in runs[page])
            med[page] = statistics.median(values)
            cells.append("%6.1f (%5.1f-%5.1f)" % (med[page], values[0], values[-1]))
        print("%-30s %20s %20s %20s %6.2fx %6.2fx" % (
            name, *cells, med["game"] / med["yardstick"], med["before"] / med["yardstick"]))
    return 0


def main():
    site, yardstick = (os.path.abspath(a) for a in sys.argv[1:3])
    if sys.argv[3:4] == ["--first-frames"]:
        return first_frames(site, yardstick, os.path.abspath(sys.argv[4]))
    bare = tempfile.mkdtemp(prefix="spindart-bare-")
    shutil.copy(os.path.join(HERE, "web_bare.html"), os.path.join(bare, "index.html"))
    servers = {name: webserver.Site(folder, policy=False)
               for name, folder in (("game", site), ("yardstick", yardstick), ("bare", bare))}
    game_site, bare_site = (webserver.Site(folder, policy=False) for folder in (site, bare))
    try:
        runs = alternate(measure, {"game": (servers["game"].url, GAME_PROBE),
                                   "yardstick": (servers["yardstick"].url, ""),
                                   "bare": (servers["bare"].url, "")})
        refresh = alternate(measure_refresh, {"game": (servers["game"].url, DRIFT_PROBE),
                                              "bare": (servers["bare"].url + "?refresh",
                                                       "window.drifting = true;")})
        firefox = alternate(measure_firefox, {"game": (game_site, GAME_PROBE),
                                              "bare": (bare_site, "")})
    finally:
        for server in (*servers.values(), game_site, bare_site):
            server.close()
        shutil.rmtree(bare, ignore_errors=True)
    median = {name: {key: statistics.median(r[key] for r in page_runs) for key in page_runs[0]}
              for name, page_runs in runs.items()}
    for name, page_runs in firefox.items():
        for key in page_runs[0]:
            median[name][key] = statistics.median(r[key] for r in page_runs)

    at_refresh = {name: {key: statistics.median(r[key] for r in page_runs) for key in page_runs[0]}
                  for name, page_runs in refresh.items()}

    # (what, against which page, the goal or None where it is only told)
    rows = [("first_frame_ms", "yardstick", 1.2, "first visit to first frame (ms)"),
            ("second_frame_ms", "yardstick", 1.2, "second visit, from the worker (ms)"),
            ("first_frame_ms", "bare", None, "first visit to first frame (ms)"),
            ("second_frame_ms", "bare", None, "second visit to first frame (ms)"),
            ("cpu_ms_per_frame", "bare", 1.3, "CPU per frame (ms, all browser processes)"),
            ("large_cpu_ms_per_frame", "bare", 1.3, "the same at %dx%d, ratio %g" % LARGE),
            (("large_cpu_ms_per_frame", "large_cpu_ms_per_frame_600x400"), "bare", None,
             "the same, the bare page's canvas 600x400"),
            ("pss_mb", "bare", 1.2, "renderer memory, PSS (MB)"),
            ("firefox_cpu_ms_per_frame", "bare", 1.3, "Firefox ESR: CPU per frame (ms)"),
            ("firefox_large_cpu_ms_per_frame", "bare", 1.3, "the same at %dx%d, ratio %g" % LARGE)]
    print("Spindart in headless Chromium, then Firefox ESR, against a yardstick page"
          " delivered as the game is and a bare page with one inline script, both"
          " ticking every 30 ms: medians of %d runs" % RUNS)
    print("%-44s %-9s %9s %9s %7s %6s" % ("", "against", "game", "it", "ratio", "goal"))
    ok = True
    for key, against, goal, name in rows:
        # A key, or the game's and the other page's.
        game_key, its_key = key if isinstance(key, tuple) else (key, key)
        game, yard = median["game"][game_key], median[against][its_key]
        ratio = game / yard if yard else float("inf")
        met = goal is None or ratio <= goal
        ok = ok and met
        print("%-44s %-9s %9.3f %9.3f %6.2fx %6s%s" % (
            name, against, game, yard, ratio, "%.1fx" % goal if goal else "-",
            "" if met else "  over"))
    print("A picture at every refresh in headless Chromium (60 Hz): the game with its ship"
          " drifting against the bare page moving a 40 x 40 square at every animation frame,"
          " medians of %d runs" % RUNS)
    for key, goal, name in (("cpu_percent", 1.3, "CPU over the game (% of a core)"),
                            ("pictures_per_s", None, "new pictures a second"),
                            ("judder_px", None, "judder (px, RMS)")):
        game, yard = at_refresh["game"][key], at_refresh["bare"][key]
        ratio = game / yard if yard else float("inf")
        met = goal is None or ratio <= goal
        ok = ok and met
        print("%-44s %-9s %9.3f %9.3f %6.2fx %6s%s" % (
            name, "bare", game, yard, ratio, "%.1fx" % goal if goal else "-",
            "" if met else "  over"))
    code = weight_kb(site, ("spindart.js", "spindart.wasm"))
    rest = weight_kb(site, ("spindart-worker.js", "spindart.css"))
    ok = ok and code <= 40 and rest <= 4
    print("%-44s %-9s %9.1f %9s %7s %6s" % ("weight: loader + code, gzip -9 (KB)", "", code,
                                            "", "", "40"))
    print("%-44s %-9s %9.1f %9s %7s %6s" % ("weight: worker + style, gzip -9 (KB)", "", rest,
                                            "", "", "4"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
