#!/usr/bin/env bash
# Demonstrates both commands in GNU Octave: installs what is missing,
# builds the Octave plug-ins, runs the call example and pools Octave's
# sombrero picture into PNG files. Usage: bash scripts/demo.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPOOLING_REQUIRE_OCTAVE=ON
cmake --build build -j "$jobs" --target octave_plugins
octave-cli -q -f --no-history scripts/pooling_demo.m build/octave "${1:-build/demo}"
