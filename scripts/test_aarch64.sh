#!/usr/bin/env bash
# Cross-builds the stand-in host, both plug-ins and the stand-in suite for
# 64-bit ARM Linux into build-aarch64/, and runs the whole suite under
# qemu-aarch64. Benchmarks are left out: emulated timings mean nothing.
# Usage: bash scripts/test_aarch64.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_deps.sh aarch64
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPOOLING_BENCHMARKS=OFF -DPOOLING_WARNINGS_AS_ERRORS=ON
cmake --build build-aarch64 -j "$jobs"
# From inside the build folder: CMake before 3.20 has no ctest --test-dir.
(cd build-aarch64 && ctest --output-on-failure --no-tests=error -j "$jobs")
