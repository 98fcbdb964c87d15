#!/usr/bin/env bash
# Demonstrates both commands in GNU Octave: installs what is missing,
# builds the Octave plug-ins, runs the call example and draws two PNG
# pictures: Octave's sombrero picture beside its max- and mean-pooled
# versions, and a small image cut into windows with what each command gives.
# Usage: bash scripts/demo.sh [OUTPUT_DIR]   (default build/demo;
# docs/images remakes the README's pictures)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPOOLING_REQUIRE_OCTAVE=ON
cmake --build build -j "$jobs" --target octave_plugins
# A UTF-8 locale for gnuplot, which in the C locale warns of its degree sign.
LC_ALL=C.UTF-8 octave-cli -q -f --no-history scripts/pooling_demo.m build/octave "${1:-build/demo}"
