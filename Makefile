# Front door for players and developers; CMake does the real work.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: deps build run test clean

deps:
	scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD)

run: build
	$(BUILD)/app/spindart

test: build
	ctest --test-dir $(BUILD) --output-on-failure

clean:
	rm -rf build build-*
