#!/usr/bin/env bash
# The suite on emulated processors of each x86-64 level, so that a wider
# level's instructions cannot hide on the path of a processor without
# them: qemu-user runs a program as the named processor would, and stops
# it at the first instruction that processor lacks. The stand-in suite's
# test programs run as a baseline x86-64 (qemu64), an x86-64-v2 (Nehalem)
# and an x86-64-v3 (Haswell) processor, each told the widest level its
# calls start from and whether it prefers the SSE4.1 blends (as Intel's,
# Nehalem and Haswell, do: the max kernel's calls that the band walk does
# not take step down to x86-64-v2 there), through CTest (qemu the launcher
# of each test program, as
# cmake/pooling_test_programs.cmake has it), so a new program joins them;
# the Octave suite, boundary tests included, runs on the baseline one. The
# count at the end is of CTest's tests and the Octave runs.
# CI runs it after scripts/check_reliability.sh.
# Usage: bash scripts/test_cpu_levels.sh [BUILD_DIR]
#   BUILD_DIR  the build folder to configure, build and test (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/levels.sh
build=${1:-build}

if [ "$(uname -m)" != x86_64 ]; then
  echo "cpu-levels: SKIPPED, this is not an x86-64 machine"
  exit 0
fi
bash scripts/install_deps.sh cpu-levels
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPOOLING_REQUIRE_OCTAVE=ON \
  -DPOOLING_WARNINGS_AS_ERRORS=ON > /dev/null
cmake --build "$build" -j "$jobs" > /dev/null

failed=0
passed=0
log=$build/cpu_level_run.log
run() {
  local what=$1
  shift
  if "$@" > "$log" 2>&1; then
    passed=$((passed + 1))
    echo "-- $what: $(grep -hE '^[0-9]+ passed' "$log")"
  else
    failed=$((failed + 1))
    echo "-- $what: FAILED"
    tail -n 40 "$log"
  fi
}
# What a differential test program, run by the given command (words),
# records in its XML report (not the line it prints, which is for
# people): the widest level, whether the processor prefers the SSE4.1
# blends, the levels it runs and the reported calls' plans, a line each.
# Fails when any is missing.
levels_report=$(mktemp)
trap 'rm -f "$levels_report"' EXIT
levels_of() {
  local name
  rm -f "$levels_report"
  "$@" --gtest_filter='Levels.*' --gtest_brief=1 --gtest_output="xml:$levels_report" > "$log" 2>&1 || {
    cat "$log" >&2
    return 1
  }
  for name in widest_level prefers_sse_blends levels_run_here call_plans; do
    recorded_property "$levels_report" "$name" || return 1
  done
}
# Every test program of the build through CTest, under the launcher given
# (words): each of its tests counts. None selected is a failure, and so is
# one whose command would not start with the launcher.
run_programs() {
  local tests total launched summary tests_failed
  tests=$(cd "$build" && ctest --show-only=json-v1 -L '^(program|level)$')
  total=$(grep -o '"command" *:' <<< "$tests" | wc -l)
  launched=$(grep -oF '"exec $POOLING_TEST_LAUNCHER \"$@\""' <<< "$tests" | wc -l)
  if [ "$total" -eq 0 ] || [ "$launched" -ne "$total" ]; then
    failed=$((failed + 1))
    echo "-- test programs: FAILED, $launched of $total tests through the launcher"
    return
  fi
  if (cd "$build" && POOLING_TEST_LAUNCHER="$*" ctest -L '^(program|level)$' --no-tests=error \
      --output-on-failure -j "$jobs") > "$log" 2>&1; then
    passed=$((passed + total))
    echo "-- test programs: $total tests passed"
    return
  fi
  # CTest's summary: "N% tests passed, F tests failed out of T".
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of' "$log") || summary=
  read -r _ _ _ tests_failed _ <<< "$summary"
  [ "${tests_failed:-0}" -gt 0 ] || tests_failed=1
  passed=$((passed + total - tests_failed))
  failed=$((failed + tests_failed))
  echo "-- test programs: FAILED${summary:+, $summary}"
  grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$log" | tail -n 60
}

# Each model, its level, and whether it prefers the SSE4.1 blends: qemu's
# qemu64 is an AMD processor, its Nehalem and Haswell Intel ones. The
# level must be one of the build's table; the calls start from the widest
# level the build compiles up to it.
for model_facts in qemu64:x86-64:no Nehalem:x86-64-v2:yes Haswell:x86-64-v3:yes; do
  IFS=: read -r model model_level sse_blends <<< "$model_facts"
  model_index=$(level_index "$build" "$model_level")
  level=
  while read -r name built index _; do
    if [ "$built" = yes ] && [ "$index" -le "$model_index" ]; then level=$name; fi
  done < <(level_table "$build")
  # A build of the baseline alone asks no vendor: it prefers nothing.
  if [ "$(level_names "$build" built | wc -l)" -eq 1 ]; then sse_blends=no; fi
  echo "== Stand-in suite as a $model processor ($model_level; calls from $level," \
    "SSE4.1 blends preferred: $sse_blends)"
  levels=$(levels_of qemu-x86_64 -cpu "$model" "$build/tests/differential_test")
  { read -r widest; read -r prefers; read -r runs; read -r plans; } <<< "$levels"
  echo "-- calls take at most $widest, SSE4.1 blends preferred: $prefers" \
    "(this processor runs: $runs)"
  echo "-- call plans: $plans"
  POOLING_EXPECTED_LEVEL=$level POOLING_EXPECTED_SSE_BLENDS=$sse_blends \
    run_programs qemu-x86_64 -cpu "$model"
done

echo "== Octave suite as a qemu64 processor (x86-64)"
# The memory test's figure would hold qemu's own translated code: it is
# judged natively (scripts/test.sh), and here only its calls are.
octave=(env POOLING_UNDER_EMULATOR=1 qemu-x86_64 -cpu qemu64 "$(command -v octave-cli)" -q -f
        --no-history)
run "Octave suite" "${octave[@]}" tests/octave/run_octave_tests.m "$build/octave"
for boundary in bad_calls repeated_calls empty_walk; do
  run "Octave $boundary" "${octave[@]}" tests/octave/run_octave_tests.m "$build/octave" \
    "tests/octave/boundary/${boundary}_test.m"
done

echo "cpu-levels: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
