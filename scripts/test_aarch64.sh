#!/usr/bin/env bash
# Cross-builds the stand-in host, both plug-ins and the stand-in suite for
# 64-bit ARM Linux into build-aarch64/ (or the folder given), and runs the
# whole suite under qemu-aarch64. Benchmarks are left out: emulated
# timings mean nothing. Then, from the differential test's report, the
# calls' plans: the baseline there has the band walk in 16-byte vectors,
# and the run fails unless some reported call takes it (the band shapes of
# the differential test walk it for every window size it takes).
# Usage: bash scripts/test_aarch64.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/levels.sh

bash scripts/install_deps.sh aarch64
jobs=$(nproc 2>/dev/null || echo 2)
build=${1:-build-aarch64}
mkdir -p "$build"
build=$(cd "$build" && pwd)
echo "Cross compiler: $(aarch64-linux-gnu-g++ --version | head -n 1)"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPOOLING_BENCHMARKS=OFF -DPOOLING_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j "$jobs"
# From inside the build folder: CMake before 3.20 has no ctest --test-dir.
(cd "$build" && ctest --output-on-failure --no-tests=error -j "$jobs")

# What the calls take under qemu-aarch64, from the differential test's report.
report=$build/levels.xml
(cd "$build" && timeout 300 qemu-aarch64 -L /usr/aarch64-linux-gnu tests/differential_test \
   --gtest_filter='Levels.*' --gtest_output=xml:"$report" </dev/null >/dev/null)
plans=$(recorded_property "$report" call_plans)
echo "Under qemu-aarch64: calls take (the baseline keeps its table name, x86-64, here too):"
tr ';' '\n' <<< "$plans" | sed 's/^ */  /'
if ! grep -q 'band walk' <<< "$plans"; then
  echo "test_aarch64: no reported call takes the band walk on aarch64" >&2
  exit 1
fi
