#!/usr/bin/env bash
# Runs every benchmark executable (not part of the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
for bench in build/bench/*; do
  [[ -x "$bench" && -f "$bench" ]] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.2
done
