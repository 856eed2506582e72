# Front door for players and developers: each target is one of the presets
# in CMakePresets.json (dev, asan, release, bench), which IDEs read too.
RELEASE ?= build-release
CMAKE_FLAGS ?=

.PHONY: deps deps-web build run test test-debian13 package bench soak clean web run-web test-web bench-web

deps:
	scripts/install-deps.sh

# Only what the browser's build, tests and bench need.
deps-web:
	scripts/install-deps.sh --web

build: deps
	cmake --preset dev $(CMAKE_FLAGS)
	cmake --build --preset dev

run: build
	build/app/spindart

# The whole suite, then again with AddressSanitizer and UBSan (every test of
# that build gets its sanitizer options and leak suppressions from
# cmake/Sanitizers.cmake), then the Debian package, built and checked twice
# over and compared to the byte (make repro; about a minute more than one
# package).
test: build
	ctest --preset dev
	cmake --preset asan $(CMAKE_FLAGS)
	cmake --build --preset asan
	ctest --preset asan
	$(MAKE) test-web
	$(MAKE) repro

# make test again in a fresh Debian 13 root next to this machine
# (scripts/debian-root.sh): how CI proves both releases from one tree. The
# root is kept in DEBIAN13_ROOT for the next run; make clean removes it.
DEBIAN13_ROOT ?= build-debian13/root
test-debian13: deps
	scripts/debian-root.sh --tree trixie $(DEBIAN13_ROOT) -- make test

# The Debian package, from the release preset with Debian's hardening flags,
# in the folder RELEASE (make package RELEASE=elsewhere), versioned for the
# Debian release it is built on (1.1.0~deb12u1, 1.1.0~deb13u1). Debian puts
# games in /usr/games, which is on every user's PATH.
# The same commit gives the same .deb to the byte, whenever and wherever it is
# built: every time stamp in it is the last commit's (SOURCE_DATE_EPOCH, which
# CPack honours), and the compiler writes neither the source folder's path
# nor the build folder's into the program (the build folder's map comes
# last, so it wins for the files inside it).
# Then the validators and lintian on the package (scripts/check-package.sh).
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: export SOURCE_DATE_EPOCH = $(shell git log -1 --format=%ct)
package: deps
	cmake --preset release -B $(RELEASE) \
	    -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS) -ffile-prefix-map=$(CURDIR)=. -ffile-prefix-map=$(abspath $(RELEASE))=." \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(RELEASE) --target spindart spindart_data
	rm -f $(RELEASE)/spindart_*.deb
	cd $(RELEASE) && cpack -G DEB
	scripts/check-package.sh $(RELEASE)/spindart_*.deb

# The browser's page: a static folder for any web server (index.html,
# spindart.js, spindart.wasm, the manifest and the icons), built with
# Debian's emscripten. emcc's own JavaScript tools need Debian's acorn.
WEB ?= build-web
export NODE_PATH := /usr/share/nodejs
web: deps-web
	cmake --preset wasm $(CMAKE_FLAGS)
	cmake --build --preset wasm --target spindart
	rm -rf $(WEB) && cp -r build-wasm/site $(WEB)

run-web: web
	@echo "Spindart at http://127.0.0.1:8000/ (Ctrl+C stops the server)"
	cd $(WEB) && /usr/bin/python3 -m http.server 8000 --bind 127.0.0.1

# The rules and the shared code under node, then the page in headless
# Chromium (label web; about a minute).
test-web: deps-web
	cmake --preset wasm $(CMAKE_FLAGS)
	cmake --build --preset wasm
	ctest --preset wasm

# The page against a bare page that ticks and paints as often
# (bench/web_bench.py).
bench-web: web
	/usr/bin/python3 bench/web_bench.py $(WEB)

# Every benchmark against a Release build, then one summary table
# (bench/run.py; bench/README.md explains the figures).
bench: deps
	cmake --preset bench $(CMAKE_FLAGS)
	cmake --build --preset bench
	bench/run.py build-bench
	$(MAKE) bench-web

# Ten whole games in the real program on a virtual X server, then the fault
# cases; then the same on a headless Wayland compositor
# (scripts/spindart-drive; about six minutes each).
soak: build
	scripts/spindart-drive soak --platform x11 --games $(or $(GAMES),10) --binary build/app/spindart
	scripts/spindart-drive soak --platform wayland --games $(or $(GAMES),10) --binary build/app/spindart

clean:
	rm -rf --one-file-system build build-*

# The package built twice, in two folders one after the other, must come out
# the same to the byte; when it does not, diffoscope shows where they differ.
.PHONY: repro screenshots update-po
REPRO ?= build-repro
repro:
	rm -rf $(REPRO)-1 $(REPRO)-2
	$(MAKE) package RELEASE=$(REPRO)-1
	$(MAKE) package RELEASE=$(REPRO)-2
	@sha256sum $(REPRO)-1/spindart_*.deb $(REPRO)-2/spindart_*.deb
	@cmp $(REPRO)-1/spindart_*.deb $(REPRO)-2/spindart_*.deb || \
	    { diffoscope $(REPRO)-1/spindart_*.deb $(REPRO)-2/spindart_*.deb; exit 1; }
	@echo "The two packages are the same."

# The pictures in docs/screenshots/, taken from the real game on a private
# Xvfb (scripts/make-screenshots.py; about 35 seconds, one whole game).
screenshots: build
	scripts/make-screenshots.py --binary build/app/spindart --out docs/screenshots

# After changing the English texts of the menu entry or the metainfo:
# refreshes po/spindart.pot and brings each catalogue in step with it, for
# the translators (data/CMakeLists.txt).
update-po: build
	cmake --build --preset dev --target update-po
