"""The page kept for play without a network by its service worker, played
without one, unpacked from the web zip, and installed as an app."""

import json
import os
import shutil
import subprocess
import tempfile
import zipfile

import engines
import page_case
from page_case import BAR, BOX_TEXT, PageCase, SOURCE


# The page's service worker and what it keeps: the caches of this folder's
# page by name, and whether the page is in its hands. Names only while a
# test waits: caches.open() makes the cache it names, so a look inside an
# old build's cache as its worker drops it would make it again, empty.
WORKER = "spindart-worker.js"
KEPT = """(async () => {
    const scope = (await navigator.serviceWorker.ready).scope;
    return {scope: scope,
            names: (await caches.keys()).filter((n) => n.startsWith('spindart ' + scope + ' ')),
            controlled: navigator.serviceWorker.controller !== null};
})()"""
# The files in the caches named, as paths below the scope.
FILES = """(async (names, scope) => {
    const files = [];
    for (const name of names)
        for (const request of await (await caches.open(name)).keys())
            files.push(request.url.slice(scope.length));
    return files.sort();
})(%s, %s)"""
# The registration's workers by their state, for a wait that failed.
WORKERS = """navigator.serviceWorker.getRegistration().then((r) => r && Object.fromEntries(
    ['installing', 'waiting', 'active'].map((w) => [w, r[w] && r[w].state])))"""


def folder_files(folder):
    """What a worker keeps of a page's folder: every file but itself."""
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _, names in os.walk(folder) for name in names if name != WORKER)


def build_of(folder):
    """The build's name in the folder's worker: the version and the hash."""
    with open(os.path.join(folder, WORKER), encoding="utf-8") as f:
        return f.read().split('const BUILD = "', 1)[1].split('"', 1)[0]


class WorkerCase(PageCase):
    """The page as a visitor meets it again: kept by its service worker."""

    needs = ("workers",)

    def kept(self, names=1, timeout=20):
        """What the worker keeps, once it keeps `names` caches (or the one
        named) and has the page in its hands: their names and files."""
        want = ("k.names.length == %d" % names if isinstance(names, int)
                else "JSON.stringify(k.names) == %s" % json.dumps(json.dumps([names])))
        p = self.engine
        try:
            kept = p.wait_for("%s.then((k) => k.controlled && %s ? k : null)" % (KEPT, want),
                              timeout=timeout)
        except TimeoutError:
            raise TimeoutError("%s: the worker keeps %r, not %s; its workers: %r" % (
                p.name, p.js(KEPT), want, p.js(WORKERS))) from None
        # Only this build's caches are left, and nothing drops them now.
        kept["files"] = p.js(FILES % (json.dumps(kept["names"]), json.dumps(kept["scope"])))
        return kept

    def play_to_the_box(self):
        """A game from F2, cut short after its first second, to its box,
        which Enter closes."""
        p = self.engine
        p.press("F2")
        self.assertTrue(self.start_greyed())
        p.wait_for("document.getElementById('N03').textContent == '29'", timeout=3)
        p.js("_probe_set_time_left(1)")
        p.wait_for("document.getElementById('Box').open", timeout=3)
        self.assertEqual(p.js("document.getElementById('BoxText').textContent"),
                         BOX_TEXT % self.state()["score"])
        p.press("Enter")
        self.assertFalse(self.box_open())

    def offline_errors(self):
        """The errors of pages opened offline, less the one the tests'
        own recorder (never kept, the site being gone) makes."""
        return [e for e in self.engine.errors() if engines.PRELUDE_PATH not in e]


class offline(WorkerCase):
    """Play with the network gone, and a new build over an old one."""

    def test_plays_a_whole_game_offline_after_a_visit(self):
        p = self.engine
        kept = self.kept()
        # Every file of the page, under this build's name.
        self.assertEqual(kept["files"], folder_files(page_case.SITE))
        self.assertEqual(kept["names"], ["spindart %s %s" % (self.site.url, build_of(page_case.SITE))])
        self.site.go_offline()
        try:
            self.open(recorder=False)
            self.assertEqual(self.bar(), BAR)
            self.play_to_the_box()
            self.assertEqual(self.offline_errors(), [])
        finally:
            self.site.go_online()

    def test_a_new_build_replaces_the_old(self):
        # A copy of the page, served at an origin of its own, rebuilt in
        # place as a host updates its files: the style changes, and the
        # worker is written again by the build's own step.
        p = self.engine
        root = tempfile.mkdtemp(prefix="spindart-update-")
        folder = os.path.join(root, "site")
        shutil.copytree(page_case.SITE, folder)
        site = engines.Site(folder, driver_evals=page_case.ENGINE.driver_evals)
        own_site, p.site = p.site, site
        try:
            self.open()
            old = build_of(folder)
            self.assertEqual(self.kept()["names"], ["spindart %s %s" % (site.url, old)])
            marker = "/* the next build */"
            with open(os.path.join(folder, "spindart.css"), "a", encoding="utf-8") as f:
                f.write("\n%s\n" % marker)
            subprocess.run(["cmake", "-DFOLDER=" + folder,
                            "-DTEMPLATE=" + os.path.join(SOURCE, "web", "page", WORKER + ".in"),
                            "-DVERSION=" + old.split("-")[0],
                            "-P", os.path.join(SOURCE, "cmake", "WebWorker.cmake")], check=True)
            new = build_of(folder)
            self.assertNotEqual(new, old)

            # The next visit is still the old build, whole, and it learns
            # of the new one, which takes over and drops the old cache: the
            # game started on the old files plays on.
            style = "fetch('spindart.css').then((r) => r.text())"
            self.open()
            self.assertNotIn(marker, p.js(style))
            p.press("F2")
            kept = self.kept("spindart %s %s" % (site.url, new))
            self.assertEqual(kept["files"], folder_files(folder))
            frames = self.frames()
            p.wait_for("window.puts > %d" % (frames + 3), timeout=2)
            self.assertTrue(self.start_greyed())
            self.assertEqual(self.engine.errors(), [])

            # The visit after is the new build's, from its cache.
            self.open()
            self.assertIn(marker, p.js(style))
            site.go_offline()
            try:
                self.open(recorder=False)
                self.assertIn(marker, p.js(style))
                self.play_to_the_box()
                self.assertEqual(self.offline_errors(), [])
            finally:
                site.go_online()
        finally:
            p.site = own_site
            site.close()
            shutil.rmtree(root, ignore_errors=True)


class without_workers(WorkerCase):
    """The page where no worker can keep it: Firefox with workers turned
    off, Chromium from a file. It plays all the same, and asks for none."""

    needs = ("no_workers",)
    start_options = {"workers": False}

    def open(self, ratio=1, path="", recorder=True):
        # From a file the tests' server, and so its recorder, has no part.
        super().open(ratio, path,
                     recorder=recorder and not getattr(self.engine, "from_files", False))

    def test_plays_with_no_worker(self):
        p = self.engine
        self.assertEqual(self.bar(), BAR)
        self.assertFalse(p.js("'serviceWorker' in navigator && navigator.serviceWorker.controller"
                              " !== null"))
        self.play_to_the_box()
        # An absence: the page asks for its worker as its load is handled,
        # so once the load and a task after it are past, a worker it had
        # asked for would be listed.
        p.wait_for("document.readyState == 'complete'"
                   " && new Promise((done) => setTimeout(() => done(true)))", timeout=5)
        self.assertEqual(p.js("'serviceWorker' in navigator ? navigator.serviceWorker"
                              ".getRegistrations().then((r) => r.length, () => 0) : 0"), 0)

class download(WorkerCase):
    """The zip for game sites, unpacked into a folder below a site's root:
    the page plays from there, and offline, its worker keeping to it."""

    def setUp(self):
        if page_case.ZIP is None:
            self.skipTest("no --zip given")
        with zipfile.ZipFile(page_case.ZIP) as archive:
            names = archive.namelist()
            self.root = tempfile.mkdtemp(prefix="spindart-zip-")
            self.folder = os.path.join(self.root, "games", "spindart")
            archive.extractall(self.folder)
        # index.html at its root, and nothing the page does not load.
        self.assertIn("index.html", names)
        self.assertEqual(sorted(names), sorted(folder_files(self.folder) + [WORKER]))
        self.own_site = self.engine.site
        self.engine.site = self.site = engines.Site(self.root, driver_evals=page_case.ENGINE.driver_evals)
        self.open(path="games/spindart/")

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            self.engine.site = self.own_site
            self.site.close()
            shutil.rmtree(self.root, ignore_errors=True)

    def test_plays_from_a_folder_below_the_root(self):
        p = self.engine
        self.assertEqual(self.bar(), BAR)
        p.press("F2")
        p.wait_for("document.getElementById('N03').textContent == '29' && window.puts > 10",
                   timeout=3)
        kept = self.kept()
        scope = self.site.url + "games/spindart/"
        self.assertEqual(kept["scope"], scope)
        self.assertEqual(kept["names"], ["spindart %s %s" % (scope, build_of(self.folder))])
        self.assertEqual(kept["files"], folder_files(self.folder))
        self.site.go_offline()
        try:
            self.open(path="games/spindart/", recorder=False)
            p.press("F2")
            p.wait_for("document.getElementById('N03').textContent == '29'", timeout=3)
            self.assertTrue(self.start_greyed())
            self.assertEqual(self.offline_errors(), [])
        finally:
            self.site.go_online()


class install(WorkerCase):
    """What a browser asks of a page it offers to install as an app, and
    the page in an app's own window (standalone: no browser bar)."""

    needs = ("workers", "install")

    def test_installable_and_standalone(self):
        page = self.engine.page
        self.kept()
        self.assertEqual(page.send("Page.getInstallabilityErrors")["installabilityErrors"], [])
        manifest = page.send("Page.getAppManifest")
        self.assertEqual(manifest["errors"], [])
        data = json.loads(manifest["data"])
        self.assertEqual((data["name"], data["short_name"], data["display"], data["start_url"]),
                         ("Spindart", "Spindart", "standalone", "./"))
        self.assertLessEqual({"192x192", "512x512"}, {i["sizes"] for i in data["icons"]})

        # As an app on a phone, standing, the whole screen the page's: the
        # window is fitted and nothing scrolls. (Headless Chromium shows
        # no browser bar in any mode, and will not report the app's
        # display mode; the page has nothing of its own for it.) The
        # picture is left for a look.
        self.engine.set_viewport(390, 844, 3)
        self.engine.wait_for("(() => { const r = document.getElementById('Form1')"
                             ".getBoundingClientRect(); return r.right <= innerWidth"
                             " && r.bottom <= innerHeight && r.left >= 0; })()", timeout=3)
        self.assertEqual(self.engine.js("[scrollX, scrollY, document.documentElement.scrollWidth"
                                        " <= innerWidth]"), [0, 0, True])
        shot = os.path.join(tempfile.gettempdir(), "spindart-standalone.png")
        self.engine.screenshot().save(shot)
        print("standalone, 390 x 844 at 3: %s" % shot)
