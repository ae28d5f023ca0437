#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (the `fuzz` preset) and runs each for
# FUZZ_SECONDS on a copy of its seed corpus, so that the repository's corpus
# stays as committed. Fails when any target crashes, leaks or times out.
# FUZZ_TARGETS (names separated by spaces, e.g. "highlighter editor_model")
# runs only those.
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}
jobs=${JOBS:-2}

cd "$here" && cmake --preset fuzz -B "$build" >/dev/null || exit 1

targets=()
if [[ -n ${FUZZ_TARGETS:-} ]]; then
  read -ra targets <<<"$FUZZ_TARGETS"
  for name in "${targets[@]}"; do
    [[ $name != */* && -f $here/fuzz/$name.cpp ]] || { echo "fuzz: no target named $name in fuzz/" >&2; exit 1; }
  done
else
  for source in "$here"/fuzz/*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" || exit 1

failed=()
report=()
for name in "${targets[@]}"; do
  work="$build/fuzz-run/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  [[ -d "$here/fuzz/corpus/$name" ]] && cp "$here/fuzz/corpus/$name"/* "$work/corpus/" 2>/dev/null
  echo "fuzz: $name for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$name" "$work/corpus" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" >"$work/log.txt" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -1)
  if ((status != 0)); then
    failed+=("$name")
    report+=("$name: FAILED after ${runs:-?} executions (log $work/log.txt, inputs in $work/artifacts/)")
    tail -n 40 "$work/log.txt"
  else
    report+=("$name: ${runs:-?} executions")
  fi
done

printf '%s\n' "${report[@]}"
if ((${#failed[@]})); then
  echo "fuzz: failing targets: ${failed[*]}" >&2
  exit 1
fi
