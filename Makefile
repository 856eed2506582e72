# The verbs a person uses. Every build is a preset of CMakePresets.json
# (cmake --list-presets; IDEs read them too), which also runs every
# compiler through ccache. A verb of more than a preset is a job of
# scripts/ci, which CI (.ci/run) runs too: `make -n VERB` shows which, and
# `scripts/ci -n JOB` what the job runs.

.PHONY: deps build run test test-debian13 check-install clean
.PHONY: windows test-windows windows-package test-windows-package
.PHONY: web run-web test-web web-package stress
.PHONY: package repro release tarball distcheck debian13-package
.PHONY: bench bench-web bench-windows soak screenshots update-po

# What building, testing and packaging need from Debian and, pinned, from
# the npm registry; only what is missing, through sudo when not root.
deps:
	scripts/install-deps.sh

# Linux, Qt: build/ (preset dev), then build/app/spindart.
build: deps
	cmake --preset dev
	cmake --build --preset dev

run: build
	build/app/spindart

# Every build and then every test, as CI runs it on each release: the
# source tarball built and tested outside the tree without git (distcheck),
# every test under AddressSanitizer and UBSan, the page in Chromium, Firefox
# and WebKitGTK, Windows under Wine, and the Debian package, the Windows
# downloads and the web zip each built twice and compared to the byte.
# Ends with the table of its phases (HACKING.md, "Testing").
test:
	scripts/ci test

# The same in a Debian 13 root kept outside the tree (scripts/ci root-path).
test-debian13:
	scripts/ci root-tools debian13

# The package of build-release installed here with apt, played, removed,
# nothing of it left. Changes the system, so only CI runs it. Needs root.
check-install:
	scripts/ci check-install

# The Windows program, cross-compiled with MinGW-w64: build-windows/spindart.exe.
windows:
	scripts/install-deps.sh windows
	cmake --preset windows && cmake --build --preset windows

# Its tests under Wine, in a prefix and on an X server of their own
# (scripts/wine-prefix.sh): the rules, the GDI canvas, the real program
# played end to end, the zip and the installer.
test-windows:
	scripts/install-deps.sh windows
	cmake --workflow --preset windows

# What a Windows player downloads, in build-windows-release: the zip and the
# installer; then the two as the player meets them, under Wine, alone.
windows-package:
	scripts/install-deps.sh windows
	scripts/ci windows-package

test-windows-package: windows
	ctest --preset windows-package

# The browser's page, built with Debian's emscripten, as a static folder
# for any web server (build-web/); run-web serves it with the strict content
# policy a careful host sends (scripts/serve_web.py).
web:
	scripts/install-deps.sh --web
	cmake --preset wasm && cmake --build --preset web
	rm -rf build-web && cp -r build-wasm/site build-web

run-web: web
	/usr/bin/python3 scripts/serve_web.py build-web 8000

# The rules under node, then the page played in each browser engine (label
# web, and one label per engine: ctest --preset wasm -L firefox).
test-web:
	scripts/install-deps.sh --web
	cmake --workflow --preset wasm

# The page as a zip for game sites, in build-web-release.
web-package:
	scripts/install-deps.sh --web
	scripts/ci web-package

# The browser tests that tend to fail now and then, each run N times
# (scripts/stress): CASES names them, BUILD the wasm build to use.
stress:
	scripts/stress --build-dir $(or $(BUILD),build-wasm) --cases '$(CASES)' -n $(or $(N),20)

# The Debian package for the release this machine runs (1.2.0~deb12u1 on
# Debian 12), in build-release, then the validators and lintian on it.
package: deps
	scripts/ci package

# The Debian package, the Windows downloads and the web zip, each built
# again in another folder without ccache: the same to the byte, or
# diffoscope shows where they differ.
repro: deps
	scripts/ci repro

# The Debian 13 package alone, in the root's build-release.
debian13-package:
	scripts/ci root-tools debian13-package

# Every download of this commit in dist/, with SHA256SUMS over them; each
# built by its verb unless its folder holds one built from this commit
# (scripts/release.sh). Refuses a tree with uncommitted changes.
release:
	scripts/release.sh release dist

tarball:
	scripts/release.sh tarball dist

# The tarball as a packager gets it, unpacked outside any git work tree,
# built there and its fast tests run, with a git that fails if asked.
distcheck: deps
	scripts/ci distcheck

# Every benchmark, then the page's and the Windows program's against their
# yardsticks (bench/README.md explains the figures).
bench: deps
	scripts/ci bench

bench-web:
	scripts/install-deps.sh --web
	scripts/ci bench-web

bench-windows:
	scripts/install-deps.sh windows
	scripts/ci bench-windows

# Ten whole games in the real program on a virtual X server and then on a
# headless Wayland compositor, then the fault cases (about six minutes each).
soak: build
	scripts/spindart-drive soak --platform x11 --games $(or $(GAMES),10) --binary build/app/spindart
	scripts/spindart-drive soak --platform wayland --games $(or $(GAMES),10) --binary build/app/spindart

# The pictures in docs/screenshots/, from the real game on a private Xvfb.
screenshots: build
	scripts/make-screenshots.py --binary build/app/spindart --out docs/screenshots

# After changing the English texts of the menu entry or the metainfo: the
# template and every catalogue brought in step, with no build.
update-po:
	cmake -P cmake/UpdatePo.cmake

clean:
	rm -rf --one-file-system build build-*
