#!/usr/bin/env bash
# The suite on emulated processors of each x86-64 level, so that a wider
# level's instructions cannot hide on the path of a processor without
# them: qemu-user runs a program as the named processor would, and stops
# it at the first instruction that processor lacks. The stand-in suite's
# test programs run as a baseline x86-64 (qemu64), an x86-64-v2 (Nehalem)
# and an x86-64-v3 (Haswell) processor, each told which level its calls
# must take; the Octave suite, boundary tests included, runs on the
# baseline one. CI runs it after scripts/check_reliability.sh.
# Usage: bash scripts/test_cpu_levels.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(uname -m)" != x86_64 ]; then
  echo "cpu-levels: SKIPPED, this is not an x86-64 machine"
  exit 0
fi
bash scripts/install_deps.sh cpu-levels
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPOOLING_REQUIRE_OCTAVE=ON \
  -DPOOLING_WARNINGS_AS_ERRORS=ON > /dev/null
cmake --build build -j "$jobs" > /dev/null

failed=0
passed=0
run() {
  local what=$1
  shift
  if "$@" > build/cpu_level_run.log 2>&1; then
    passed=$((passed + 1))
    echo "-- $what: $(grep -hE '^\[ level|^\[  (PASSED|SKIPPED) +\] [0-9]|^[0-9]+ passed' \
      build/cpu_level_run.log | sed -E 's/^\[ *([A-Za-z]+) *\] /\1 /' | paste -sd ';' - | sed 's/;/; /g')"
  else
    failed=$((failed + 1))
    echo "-- $what: FAILED"
    tail -n 40 build/cpu_level_run.log
  fi
}

# Each model, its level, and the level of the max kernel's calls: qemu's
# Haswell is an Intel processor, where that kernel takes x86-64-v2.
for model_levels in qemu64:x86-64:x86-64 Nehalem:x86-64-v2:x86-64-v2 \
    Haswell:x86-64-v3:x86-64-v2; do
  IFS=: read -r model level max_level <<< "$model_levels"
  echo "== Stand-in suite as a $model processor ($level; the max kernel $max_level)"
  for test in standin_host_test kernel_test differential_test plugin_test trace_test; do
    run "$test" env POOLING_EXPECTED_LEVEL="$level" POOLING_EXPECTED_MAX_LEVEL="$max_level" \
      qemu-x86_64 -cpu "$model" "build/tests/$test" --gtest_brief=1
  done
done

echo "== Octave suite as a qemu64 processor (x86-64)"
# The memory test's figure would hold qemu's own translated code: it is
# judged natively (scripts/test.sh), and here only its calls are.
octave=(env POOLING_UNDER_EMULATOR=1 qemu-x86_64 -cpu qemu64 "$(command -v octave-cli)" -q -f
        --no-history)
run "Octave suite" "${octave[@]}" tests/octave/run_octave_tests.m build/octave
for boundary in bad_calls repeated_calls empty_walk; do
  run "Octave $boundary" "${octave[@]}" tests/octave/run_octave_tests.m build/octave \
    "tests/octave/boundary/${boundary}_test.m"
done

echo "cpu-levels: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
