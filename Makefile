# The two commands of the README: `make run` and `make test`; `make check`
# runs the unit and GUI tests under the sanitizers.
PRESET ?= default
JOBS ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
ARGS ?=
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

.PHONY: all setup configure build run test check bench fuzz clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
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
