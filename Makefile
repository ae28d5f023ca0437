# The two commands of the README: `make run` and `make test`; `make check`
# runs the unit and GUI tests under the sanitizers.
PRESET ?= default
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
ARGS ?=
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

# The preset's build folder (see CMakePresets.json).
BUILD_DIR := $(if $(filter default,$(PRESET)),build,build-$(PRESET))
# The setup check runs again only when its script (which holds the package
# lists) or the system's package database changed since it last succeeded.
SETUP_STAMP := $(BUILD_DIR)/.setup-done
PACKAGE_DB := $(wildcard /var/lib/dpkg/status)

.PHONY: all setup configure build run test check bench fuzz clean

all: build

setup: $(SETUP_STAMP)

$(SETUP_STAMP): scripts/setup.sh $(PACKAGE_DB)
	@bash scripts/setup.sh
	@mkdir -p $(BUILD_DIR) && touch $@

# Configured once; after that the build tool re-runs CMake itself whenever a
# CMakeLists.txt or a globbed source folder changed.
configure: $(BUILD_DIR)/build.ninja

$(BUILD_DIR)/build.ninja: CMakePresets.json | $(SETUP_STAMP)
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@bash scripts/run.sh $(ARGS)

test: build
	@ctest --preset $(PRESET)

check: setup
	@JOBS=$(JOBS) bash scripts/check.sh

bench: build
	@bash scripts/bench.sh

# Each libFuzzer target of fuzz/ (or those named in FUZZ_TARGETS) for
# FUZZ_SECONDS; fails on a crash, leak or time-out.
fuzz: setup
	@JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TARGETS="$(FUZZ_TARGETS)" bash scripts/fuzz.sh

clean:
	@rm -rf build build-asan build-tsan build-fuzz
