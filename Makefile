# OZM Reader — entry points. `make run` and `make test` set up a fresh Debian 12 machine first.
SHELL := /bin/bash
BUILD := build
CMAKE_BUILD := $(BUILD)/cmake
JOBS ?= 2

.PHONY: setup build ui host run test test-cpp test-unit test-browser test-host test-fuzz bench clean

setup:
	bash scripts/setup.sh

ui:
	node scripts/build-ui.mjs

host: ui
	cmake -S . -B $(CMAKE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOZM_TEST_SEAMS=ON \
	  -DOZM_UI_DIR=$(abspath $(or $(OZM_UI_OUT),$(BUILD)/ui))
	cmake --build $(CMAKE_BUILD) -j$(JOBS)
	cp $(CMAKE_BUILD)/ozm-reader $(BUILD)/ozm-reader.new && mv -f $(BUILD)/ozm-reader.new $(BUILD)/ozm-reader

build: ui host

run: setup build
	bash scripts/run.sh

test: setup build
	bash scripts/test-all.sh

test-cpp:
	cd $(CMAKE_BUILD) && ctest --output-on-failure -j$(JOBS)

test-unit:
	node --test tests/unit/

test-browser:
	node --test --test-concurrency=1 tests/browser/

test-host:
	bash scripts/with-display.sh node --test --test-concurrency=1 tests/host/

test-fuzz:
	bash scripts/fuzz.sh

bench:
	@echo "benchmarks: see bench/README.md"

clean:
	rm -rf $(BUILD)
