#!/usr/bin/env bash
# The Windows x64 build: both plug-ins (.mexw64), the stand-in host DLLs
# and the tests cross-compiled with mingw-w64 into build-windows/, and the
# stand-in suite run there under wine, headless. Installs what is missing
# first. Fails on any failing test, crash or hang.
# Usage: bash scripts/test_windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_deps.sh windows
jobs=$(nproc 2>/dev/null || echo 2)
build=build-windows

# Wine headless and on its own: a prefix of ours in the build folder, no
# debug chatter, no Mono or Gecko installers, no display, and no crash
# debugger, without which a crashing program exits 0.
export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DPOOLING_WARNINGS_AS_ERRORS=ON -DPOOLING_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs"

# Started ahead, with no pipe of ours, and kept up for the whole run: a
# wineserver started by a test inherits CTest's output pipe, and CTest then
# waits for it, at worst for good.
mkdir -p "$WINEPREFIX"
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
timeout 120 wineserver -p </dev/null >/dev/null 2>&1
timeout 300 wineboot -i </dev/null >/dev/null 2>&1
timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1

echo "Not run under wine: the Octave suite (no Octave in a cross build; listed as skipped),"
echo "the benchmarks (timings under wine mean nothing), the sanitizer and valgrind checks (Linux)."
# From inside the build folder: CMake before 3.20 has no ctest --test-dir.
(cd "$build" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600 </dev/null)
