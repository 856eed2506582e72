# Front door for players and developers; CMake does the real work.
BUILD ?= build
RELEASE ?= build-release
BENCH ?= build-bench
ASAN ?= build-asan
CMAKE_FLAGS ?=

.PHONY: deps build run test package bench soak clean

deps:
	scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD)

run: build
	$(BUILD)/app/spindart

# The whole suite, then again with AddressSanitizer and UBSan; the sanitizer
# options and leak suppressions come with that build (tests/reliability).
test: build
	ctest --test-dir $(BUILD) --output-on-failure
	cmake -S . -B $(ASAN) -G Ninja -DSPINDART_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN)
	ctest --test-dir $(ASAN) --output-on-failure

# The Debian package, from a Release build with Debian's hardening flags.
# Debian puts games in /usr/games, which is on every user's PATH.
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_INSTALL_BINDIR=games \
	    -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(RELEASE) --target spindart spindart_data
	cd $(RELEASE) && cpack -G DEB
	@echo "Package: $$(ls -t $(RELEASE)/spindart_*.deb | head -n 1)"

# Every benchmark against a Release build, then one summary table
# (bench/run.sh; about a minute and a half).
bench: deps
	cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSPINDART_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH) --target spindart frame_bench pacing_bench bare_window window_watch
	bench/run.sh $(BENCH)

# Ten whole games in the real program on a virtual X server, then the fault
# cases; then the same on a headless Wayland compositor
# (scripts/spindart_drive.py; about six minutes each).
soak: build
	scripts/spindart_drive.py soak --platform x11 --games $(or $(GAMES),10) --binary $(BUILD)/app/spindart
	scripts/spindart_drive.py soak --platform wayland --games $(or $(GAMES),10) --binary $(BUILD)/app/spindart

clean:
	rm -rf build build-*
