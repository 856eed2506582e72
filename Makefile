# Front door for players and developers: each target is one of the presets
# in CMakePresets.json (dev, asan, release, bench), which IDEs read too.
RELEASE ?= build-release
CMAKE_FLAGS ?=

# Every compiler (the host's g++, MinGW-w64, em++) runs through ccache, whose
# cache lives outside the tree (~/.cache/ccache), so a fresh clone reuses
# what earlier builds on this machine compiled. Paths below the tree are
# made relative (CCACHE_BASEDIR) and the build folder is left out of the
# key (CCACHE_NOHASHDIR), so another clone, or the source tarball unpacked
# elsewhere, finds the same objects; a debugger may then show the path of
# the clone that compiled a file first. The test programs' precompiled
# headers are kept too (CCACHE_SLOPPINESS: no source here reads the time
# of its compiling). CCACHE_DISABLE=1 compiles for real.
# The downloads (package, windows-package, web-package) keep their paths as
# given: ccache's relative paths would reach their debug information and
# make them differ from the same build without ccache (make repro compares
# the two), so they find in the cache only what the same folder compiled.
export CMAKE_C_COMPILER_LAUNCHER ?= ccache
export CMAKE_CXX_COMPILER_LAUNCHER ?= ccache
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
export CCACHE_SLOPPINESS ?= pch_defines,time_macros

# Each phase of make test, make test-debian13 and CI is timed into TIMES
# (scripts/timed), and each ends with the table of them.
TIMES ?= $(CURDIR)/build-times.tsv
export SPINDART_TIMES := $(TIMES)
T := scripts/timed

.PHONY: deps deps-windows deps-web build run test test-debian13 package bench soak clean
.PHONY: windows test-windows windows-package test-windows-package bench-windows
.PHONY: web web-package run-web test-web bench-web

deps:
	$(T) "packages" scripts/install-deps.sh

# Only what the Windows build and its tests under Wine need.
deps-windows:
	$(T) "packages: Windows" scripts/install-deps.sh windows

# Only what the browser's build, tests and bench need.
deps-web:
	$(T) "packages: web" scripts/install-deps.sh --web

build: deps
	$(T) "configure: dev" cmake --preset dev $(CMAKE_FLAGS)
	$(T) "build: dev" cmake --build --preset dev

run: build
	build/app/spindart

# make distcheck (the source tarball unpacked outside the tree, the dev
# build there and its suite, less what plays the real program in real time:
# labels soak, desktop and e2e); then the whole suite with AddressSanitizer
# and UBSan (every test of that build gets its sanitizer options and leak
# suppressions from cmake/Sanitizers.cmake), where those checks run once,
# under the sanitizers; then the browser; then the Debian package, the
# Windows downloads and the web zip, each built and checked twice over and
# compared to the byte (make repro); then Windows under Wine. Every build
# comes before the first test. `ctest --preset dev` runs everything in the
# dev build of `make build`. Ends with the table of its phases.
#
# DEV_SUITE=no leaves distcheck out: the sanitized build runs every test
# anyway (make test-debian13 does). WAIT_FOR names a file that must exist
# before the first test runs: CI makes the Debian 13 root beside the
# compiling and names the file that says it is done, as the tests that time
# real frames must have the machine to themselves.
#
# CHECK_INSTALL=yes ends it with make check-install, which installs the
# package on this system: CI asks for it, in both passes.
DEV_SUITE ?= yes
WAIT_FOR ?=
CHECK_INSTALL ?= no
test:
	@$(T) --begin
	$(MAKE) test-phases
	@$(T) --table

.PHONY: test-phases
test-phases: deps
	$(if $(filter no,$(DEV_SUITE)),,$(MAKE) distcheck-build)
	$(T) "configure: asan" cmake --preset asan $(CMAKE_FLAGS)
	$(T) "build: sanitized" cmake --build --preset asan
	$(MAKE) web-tests-build windows
	$(if $(filter deb,$(REPRO_CHECKS)),,$(MAKE) package)
	$(MAKE) repro
	$(if $(WAIT_FOR),$(T) "waiting for $(notdir $(WAIT_FOR))" scripts/wait-for-file $(WAIT_FOR))
	$(if $(filter no,$(DEV_SUITE)),,$(MAKE) distcheck-tests)
	$(T) "tests: sanitized (all)" ctest --preset asan
	$(MAKE) test-web
	$(MAKE) test-windows
	$(if $(filter yes,$(CHECK_INSTALL)),$(MAKE) check-install)

# The Debian package of RELEASE installed on this system with apt, played
# for a moment, removed, and nothing of it left (scripts/check-install.sh).
# It changes the system, so make test leaves it to CI, which runs it on the
# host and in the Debian 13 root, each with the package built for it; under
# CI=true a spindart installed already is replaced. Needs root.
.PHONY: check-install
check-install:
	$(T) "checks: the package installed with apt" \
	    scripts/check-install.sh $(if $(CI),--replace) $(wildcard $(RELEASE)/spindart_*.deb)

# The Windows program, cross-compiled with MinGW-w64: build-windows/spindart.exe.
windows: deps-windows
	$(T) "configure: windows" cmake --preset windows $(CMAKE_FLAGS)
	$(T) "build: Windows" cmake --build --preset windows

# The Windows build's tests under Wine, in a prefix of its own inside
# build-windows, on a headless X server of its own (scripts/wine-prefix.sh):
# the rules' and the mid-end's tests, the GDI canvas against the shared
# raster, and the real program played end to end (about two minutes).
test-windows: windows
	$(T) "tests: Windows under Wine" ctest --preset windows -L windows

# make test again in a Debian 13 root beside this machine
# (scripts/debian-root.sh): how CI proves both releases from one tree. The
# root is made once and kept outside the tree, in DEBIAN13_ROOT, for every
# later run and clone; `make deps` inside it installs what is missing each
# time, and removing the folder makes it afresh. The page is played there in
# Chromium and WebKitGTK only: both releases ship the same Firefox ESR, which
# the host's pass plays already. Its Debian package is built and checked once,
# and the three make repro comparisons are the host pass's alone
# (REPRO_CHECKS=): each runs once per CI. The Windows zip and installer are
# built and tested there with the Windows build, and distcheck is left out
# (DEV_SUITE): the sanitized build runs every test. The table of the root's
# phases is added to this machine's (TIMES). debian13-root makes the root
# and installs its packages, and nothing else: CI runs it beside the host's
# compiling.
DEBIAN13_ROOT ?= $(HOME)/.cache/spindart/debian13-root
DEBIAN13_TIMES = $(DEBIAN13_ROOT)/src/spindart/build-times.tsv
test-debian13: deps
	rm -f $(DEBIAN13_TIMES)
	scripts/debian-root.sh --tree trixie $(DEBIAN13_ROOT) -- \
	    make test 'WEB_ENGINES=chromium;webkit' REPRO_CHECKS= DEV_SUITE=no CHECK_INSTALL=$(CHECK_INSTALL); \
	    status=$$?; cat $(DEBIAN13_TIMES) >>$(TIMES) 2>/dev/null; $(T) --table; exit $$status

# The Debian 13 package alone, in the root's build-release (make release).
.PHONY: debian13-package
debian13-package: deps
	scripts/debian-root.sh --tree trixie $(DEBIAN13_ROOT) -- make package

.PHONY: debian13-root
debian13-root:
	scripts/install-deps.sh --root
	rm -f $(DEBIAN13_TIMES)
	scripts/debian-root.sh --tree trixie $(DEBIAN13_ROOT) -- make deps; \
	    status=$$?; cat $(DEBIAN13_TIMES) >>$(TIMES) 2>/dev/null; exit $$status

# The Debian package, from the release preset with Debian's hardening flags,
# in the folder RELEASE (make package RELEASE=elsewhere), versioned for the
# Debian release it is built on (1.2.0~deb12u1, 1.2.0~deb13u1). Debian puts
# games in /usr/games, which is on every user's PATH.
# The same commit gives the same .deb to the byte, whenever and wherever it is
# built: every time stamp in it is the last commit's (SOURCE_DATE_EPOCH, which
# CPack honours), and the compiler writes neither the source folder's path
# nor the build folder's into the program (the build folder's map comes
# last, so it wins for the files inside it).
# Then the validators and lintian on the package (scripts/check-package.sh).
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: export SOURCE_DATE_EPOCH = $(shell git log -1 --format=%ct)
package: export CCACHE_BASEDIR =
# CHECK_PACKAGE=no leaves the checks out (the second build of make repro).
CHECK_PACKAGE ?= yes
package: deps
	$(T) "configure: release ($(RELEASE))" cmake --preset release -B $(RELEASE) \
	    -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS) -ffile-prefix-map=$(CURDIR)=. -ffile-prefix-map=$(abspath $(RELEASE))=." \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" $(CMAKE_FLAGS)
	$(T) "build: Debian package ($(notdir $(RELEASE)))" cmake --build $(RELEASE) --target spindart spindart_data
	rm -f $(RELEASE)/spindart_*.deb
	cd $(RELEASE) && cpack -G DEB
	$(if $(filter no,$(CHECK_PACKAGE)),,$(T) "checks: validators and lintian" scripts/check-package.sh $(RELEASE)/spindart_*.deb)
	scripts/release.sh stamp $(RELEASE)

# The browser's page: a static folder for any web server (index.html,
# spindart.css, spindart.js, spindart.wasm, the manifest, the icons and the
# service worker that keeps them for play offline), built with Debian's
# emscripten. emcc's own JavaScript tools need Debian's acorn. run-web
# serves it with the strict content policy a careful host sends
# (scripts/serve_web.py).
WEB ?= build-web
export NODE_PATH := /usr/share/nodejs
web: deps-web
	$(T) "configure: wasm" cmake --preset wasm $(CMAKE_FLAGS)
	cmake --build --preset wasm --target spindart_site
	rm -rf $(WEB) && cp -r build-wasm/site $(WEB)

# The same folder as spindart-VERSION-web.zip for game sites and static
# hosts, index.html at its root, from a build of its own in WEB_RELEASE and
# dated by the last commit (cmake/WebPackaging.cmake).
WEB_RELEASE ?= build-web-release
web-package: export SOURCE_DATE_EPOCH = $(shell git log -1 --format=%ct)
web-package: export CCACHE_BASEDIR =
web-package: deps-web
	$(T) "configure: wasm ($(WEB_RELEASE))" cmake --preset wasm -B $(WEB_RELEASE) -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	$(T) "build: web zip ($(notdir $(WEB_RELEASE)))" cmake --build $(WEB_RELEASE) --target spindart_web_zip
	scripts/release.sh stamp $(WEB_RELEASE)

run-web: web
	/usr/bin/python3 scripts/serve_web.py $(WEB) 8000

# The rules and the shared code under node, then the page played in each
# browser engine of WEB_ENGINES (label web, and one label per engine).
WEB_ENGINES ?= chromium;firefox;webkit
.PHONY: web-tests-build
web-tests-build: deps-web
	$(T) "configure: wasm" cmake --preset wasm "-DSPINDART_WEB_ENGINES=$(WEB_ENGINES)" $(CMAKE_FLAGS)
	$(T) "build: web" cmake --build --preset wasm

test-web: web-tests-build
	$(T) "tests: web ($(subst ;, ,$(WEB_ENGINES)))" ctest --preset wasm

# The page against a yardstick page delivered as the game's is and a bare
# page, both ticking and painting as often (bench/web_bench.py); the
# yardstick from a build of its own in WEB_BENCH. Then the web's own audit,
# Lighthouse 12.2.3 from the npm registry, installed outside the tree
# (scripts/install-lighthouse.sh), as a phone and a desktop
# (bench/lighthouse_bench.py): it runs whatever the first bench found, and
# reports the goals it misses, failing only when Lighthouse cannot run.
WEB_BENCH ?= build-wasm-bench
bench-web: web
	$(T) "configure: wasm ($(WEB_BENCH))" cmake --preset wasm -B $(WEB_BENCH) -DBUILD_TESTING=OFF -DSPINDART_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(WEB_BENCH) --target yardstick_site
	scripts/install-lighthouse.sh
	/usr/bin/python3 bench/web_bench.py $(WEB) $(WEB_BENCH)/bench/web/yardstick; status=$$?; \
	    /usr/bin/python3 bench/lighthouse_bench.py $(WEB) && exit $$status

# Every benchmark against a Release build, then one summary table
# (bench/run.py; bench/README.md explains the figures); then the Windows
# program under Wine.
bench: deps
	$(T) "configure: bench" cmake --preset bench $(CMAKE_FLAGS)
	cmake --build --preset bench
	bench/run.py build-bench
	$(MAKE) bench-web
	$(MAKE) bench-windows

# The Windows program under Wine against a bare Win32 window under the same
# Wine (bench/wine_bench.py, about five minutes), from a Release build of
# its own that has the yardstick beside the game: build-windows and the
# downloads stay as they are. The Wine is stopped afterwards, measured or not.
WINDOWS_BENCH ?= build-windows-bench
bench-windows: deps-windows
	$(T) "configure: windows ($(WINDOWS_BENCH))" cmake --preset windows -B $(WINDOWS_BENCH) -DCMAKE_BUILD_TYPE=Release \
	    -DBUILD_TESTING=OFF -DSPINDART_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BENCH) --target spindart bare_window pace_watch PaceProbe
	@# A Wine left up by a run cut short would refuse a second server.
	scripts/wine-prefix.sh down $(WINDOWS_BENCH)
	scripts/wine-prefix.sh up $(WINDOWS_BENCH)
	bench/wine_bench.py $(WINDOWS_BENCH); status=$$?; \
	    scripts/wine-prefix.sh down $(WINDOWS_BENCH); exit $$status

# Ten whole games in the real program on a virtual X server, then the fault
# cases; then the same on a headless Wayland compositor
# (scripts/spindart-drive; about six minutes each).
soak: build
	scripts/spindart-drive soak --platform x11 --games $(or $(GAMES),10) --binary build/app/spindart
	scripts/spindart-drive soak --platform wayland --games $(or $(GAMES),10) --binary build/app/spindart

clean:
	rm -rf --one-file-system build build-*

# The Debian package, the Windows downloads and the web zip, each built
# twice in two folders one after the other, must come out the same to the
# byte; when one does not, diffoscope shows where they differ. The second
# build of each compiles for real (CCACHE_DISABLE): objects from the cache
# would make the two the same whatever the compiler does.
.PHONY: repro screenshots update-po release distcheck
REPRO ?= build-repro
# REPRO_CHECKS names the comparisons to make (deb, windows, web). Each runs
# once per CI, in the host's pass; make test-debian13 makes none
# (REPRO_CHECKS=), and builds and checks its own Debian package once.
REPRO_CHECKS ?= deb windows web
.PHONY: repro-deb repro-windows repro-web
repro: $(addprefix repro-,$(REPRO_CHECKS))

# The first build of each is the download's own, in its usual folder, so
# that make release after make test builds nothing again.
repro-deb:
	rm -rf $(REPRO)-deb
	$(MAKE) package
	CCACHE_DISABLE=1 $(MAKE) package RELEASE=$(REPRO)-deb CHECK_PACKAGE=no
	@sha256sum $(RELEASE)/spindart_*.deb $(REPRO)-deb/spindart_*.deb
	@cmp $(RELEASE)/spindart_*.deb $(REPRO)-deb/spindart_*.deb || \
	    { diffoscope $(RELEASE)/spindart_*.deb $(REPRO)-deb/spindart_*.deb; exit 1; }
	@echo "The two packages are the same."

repro-windows:
	rm -rf $(REPRO)-windows
	$(MAKE) windows-package
	CCACHE_DISABLE=1 $(MAKE) windows-package WINDOWS_RELEASE=$(REPRO)-windows
	@cd $(WINDOWS_RELEASE) && sha256sum spindart.exe spindart-*-windows-x64.zip spindart-*-windows-x64-setup.exe
	@for f in spindart-*-windows-x64.stage/spindart.exe spindart-*-windows-x64.zip spindart-*-windows-x64-setup.exe; do \
	    cmp $(WINDOWS_RELEASE)/$$f $(REPRO)-windows/$$f || \
	    { diffoscope $(WINDOWS_RELEASE)/$$f $(REPRO)-windows/$$f; exit 1; }; done
	@echo "The two Windows programs, zips and installers are the same."

repro-web:
	rm -rf $(REPRO)-web
	$(MAKE) web-package
	CCACHE_DISABLE=1 $(MAKE) web-package WEB_RELEASE=$(REPRO)-web
	@sha256sum $(WEB_RELEASE)/spindart-*-web.zip $(REPRO)-web/spindart-*-web.zip
	@cmp $(WEB_RELEASE)/spindart-*-web.zip $(REPRO)-web/spindart-*-web.zip || \
	    { diffoscope $(WEB_RELEASE)/spindart-*-web.zip $(REPRO)-web/spindart-*-web.zip; exit 1; }
	@echo "The two web zips are the same."

# What a Windows player downloads, from a Release build in WINDOWS_RELEASE:
# spindart-VERSION-windows-x64.zip (the game to unpack and play, its exe
# stripped) and spindart-VERSION-windows-x64-setup.exe (the installer),
# dated by the last commit like the Debian package.
WINDOWS_RELEASE ?= build-windows-release
windows-package: export SOURCE_DATE_EPOCH = $(shell git log -1 --format=%ct)
windows-package: export CCACHE_BASEDIR =
windows-package: deps-windows
	$(T) "configure: windows ($(WINDOWS_RELEASE))" cmake --preset windows -B $(WINDOWS_RELEASE) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$(abspath $(WINDOWS_RELEASE))=." $(CMAKE_FLAGS)
	$(T) "build: Windows downloads ($(notdir $(WINDOWS_RELEASE)))" cmake --build $(WINDOWS_RELEASE) --target windows_package
	scripts/release.sh stamp $(WINDOWS_RELEASE)

# The zip and the installer as the player meets them, under Wine, alone
# (make test-windows runs them with the rest): the program file, its
# resources read back, the installer from a silent install through the
# game's window to a silent uninstall with nothing left, and an older
# version installed over (tests/win32/packaging; label windows); the pads.
test-windows-package: windows
	ctest --preset windows -L windows -R 'wine_|resources|program_file|installer|xinput'

# The pictures in docs/screenshots/, taken from the real game on a private
# Xvfb (scripts/make-screenshots.py; about 35 seconds, one whole game).
screenshots: build
	scripts/make-screenshots.py --binary build/app/spindart --out docs/screenshots

# After changing the English texts of the menu entry or the metainfo:
# refreshes po/spindart.pot and brings each catalogue in step with it, for
# the translators. Needs only CMake and gettext, no build (cmake/UpdatePo.cmake).
update-po:
	cmake -P cmake/UpdatePo.cmake

# Every download of this commit in DIST, with SHA256SUMS over them
# (scripts/release.sh): the source tarball (git archive), the Debian 12
# package (here) and the Debian 13 one (in DEBIAN13_ROOT), the Windows zip and
# installer, and the web zip, each made by its own target above unless its
# folder already holds one built from this very commit (make test builds
# them all). Refuses a tree with uncommitted changes.
DIST ?= dist
VERSION := $(shell awk '/^project.Spindart VERSION / { print $$3; exit }' CMakeLists.txt)
release:
	scripts/release.sh release $(DIST)

# The source tarball alone, in DIST.
.PHONY: tarball
tarball:
	scripts/release.sh tarball $(DIST)

# The tarball as a packager gets it: unpacked in a folder of its own outside
# any git work tree, then the game built and its fast tests run there (the
# dev preset, less the labels soak, desktop and e2e), with a git on the PATH
# that fails the build if anything asks it. Proves that the tarball holds all
# that building and testing need. Its objects come from ccache when this
# machine compiled the same files before. WAIT_FOR as for make test.
DISTCHECK ?= $(or $(TMPDIR),/tmp)/spindart-distcheck-$(shell printf %s '$(CURDIR)' | md5sum | cut -c1-8)
DISTCHECK_TREE = $(DISTCHECK)/spindart-$(VERSION)
DISTCHECK_ENV = env PATH=$(DISTCHECK)/no-git:$$PATH CCACHE_BASEDIR=$(DISTCHECK_TREE)
distcheck: deps
	$(MAKE) --no-print-directory distcheck-build
	$(MAKE) --no-print-directory distcheck-tests

.PHONY: distcheck-build distcheck-tests
distcheck-build:
	rm -rf $(DISTCHECK)
	mkdir -p $(DISTCHECK)/no-git
	$(T) "tarball" scripts/release.sh tarball $(DISTCHECK)
	tar -xJf $(DISTCHECK)/spindart-$(VERSION).tar.xz -C $(DISTCHECK)
	printf '#!/bin/sh\necho "distcheck: the build ran git $$*" >&2\necho "git $$*" >>$(DISTCHECK)/git-asked\nexit 1\n' \
	    >$(DISTCHECK)/no-git/git
	chmod +x $(DISTCHECK)/no-git/git
	cd $(DISTCHECK_TREE) && $(DISTCHECK_ENV) $(CURDIR)/$(T) "configure: dev (distcheck)" cmake --preset dev $(CMAKE_FLAGS)
	cd $(DISTCHECK_TREE) && $(DISTCHECK_ENV) $(CURDIR)/$(T) "build: dev (distcheck)" cmake --build --preset dev

distcheck-tests:
	cd $(DISTCHECK_TREE) && $(DISTCHECK_ENV) $(CURDIR)/$(T) "tests: dev, fast labels (distcheck)" \
	    ctest --preset dev -LE 'soak|desktop|e2e'
	@if [ -e $(DISTCHECK)/git-asked ]; then \
	    echo "distcheck: the build or its tests asked git:"; cat $(DISTCHECK)/git-asked; exit 1; fi
	rm -rf $(DISTCHECK)
	@echo "distcheck: the tarball builds and passes its fast tests without git."
