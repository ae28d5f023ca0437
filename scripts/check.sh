#!/usr/bin/env bash
# Builds the unit and GUI tests under AddressSanitizer + UndefinedBehaviorSanitizer
# and under ThreadSanitizer, and runs them; any finding fails the run.
# The whole-program tests (label e2e) run with the normal build (`make test`):
# a sanitized binary hangs inside Mesa's software GL driver on our machines
# while it creates its window, so the test presets leave them out.
# Sanitizer options and suppression files are set by the test presets; the
# presets compile at -O0 -g1, which halves the build against -O1 -g.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-2}
for preset in asan tsan; do
  echo "== $preset: configure"
  cmake --preset "$preset" >/dev/null
  echo "== $preset: build"
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: test"
  ctest --preset "$preset"
done
