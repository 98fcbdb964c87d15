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
# The instruction-set level the plug-ins' calls take on this machine.
build/tests/differential_test --gtest_filter='Levels.*' --gtest_brief=1 | grep '^\[ level'
