#!/usr/bin/env bash
# Runs every benchmark executable, then measures the real window under Xvfb
# (not part of the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
for bench in build/bench/*; do
  [[ -x "$bench" && -f "$bench" ]] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.2
done
echo "== start-up (scripts/bench_start.sh)"
bash scripts/bench_start.sh build
echo "== the window (scripts/bench_window.sh)"
bash scripts/bench_window.sh build
