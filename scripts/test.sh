#!/usr/bin/env bash
# Builds everything and runs every test. Usage: bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPOOLING_REQUIRE_OCTAVE=ON \
  -DPOOLING_WARNINGS_AS_ERRORS=ON -DPOOLING_REQUIRE_DEB_TOOLS=ON
cmake --build build -j "$jobs"
# From inside build/: CMake before 3.20 (Debian 11 has 3.18) has no
# --test-dir, and its ctest finds no tests elsewhere, which alone it takes
# for a pass.
(cd build && ctest --output-on-failure --no-tests=error -j "$jobs")
# The CMake route where the source and build folders' paths hold spaces,
# which make splits file names at: a copy of the tree, its Octave
# plug-ins built and the Octave suite run on them.
spaces="build/cmake spaces"
rm -rf "$spaces"
mkdir -p "$spaces/source tree"
tar -cf - --exclude=./.git --exclude=./build --exclude='./build-*' . | tar -xf - -C "$spaces/source tree"
if cmake -S "$spaces/source tree" -B "$spaces/build dir" -DCMAKE_BUILD_TYPE=Release \
     -DPOOLING_REQUIRE_OCTAVE=ON -DPOOLING_WARNINGS_AS_ERRORS=ON -DPOOLING_BENCHMARKS=OFF \
     > "$spaces/log" 2>&1 &&
   cmake --build "$spaces/build dir" -j "$jobs" --target octave_plugins >> "$spaces/log" 2>&1 &&
   octave-cli -q -f --no-history tests/octave/run_octave_tests.m "$spaces/build dir/octave" \
     >> "$spaces/log" 2>&1; then
  echo "CMake build with spaces in its paths: $(tail -n 1 "$spaces/log")"
  rm -rf "$spaces"
else
  tail -n 30 "$spaces/log"
  echo "test.sh: the CMake build in \"$spaces\" failed; its log is $spaces/log" >&2
  exit 1
fi
# The instruction-set level the plug-ins' calls take on this machine.
build/tests/differential_test --gtest_filter='Levels.*' --gtest_brief=1 | grep '^\[ level'
# On a processor with AVX-512 the x86-64-v4 walks must have run above: the
# build has them, and the processor's check finds them runnable.
avx512=no
if [ "$(uname -m)" = x86_64 ]; then
  avx512=yes
  for flag in avx512f avx512bw avx512cd avx512dq avx512vl; do
    grep -qE "^flags.* $flag( |\$)" /proc/cpuinfo || avx512=no
  done
fi
if [ "$avx512" = yes ]; then
  if ! build/tests/differential_test --gtest_filter='Levels.*' --gtest_brief=1 |
       grep -q '^\[ level    \] calls take at most .*this processor runs: .*x86-64-v4'; then
    echo "test.sh: this processor has AVX-512, but the x86-64-v4 walks did not run" >&2
    exit 1
  fi
else
  echo "test.sh: x86-64-v4 not run: this processor has no AVX-512 (F, BW, CD, DQ and VL)"
fi
