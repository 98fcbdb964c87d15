#!/usr/bin/env bash
# The Windows x64 build: both plug-ins (.mexw64), the stand-in host DLLs
# and the tests cross-compiled with mingw-w64 into build-windows/ (or the
# folder given), and the stand-in suite run there under wine, headless.
# Installs what is missing first. Fails on any failing test, crash or
# hang, and when the calls do not start from the widest level of the
# build's table that this processor runs (x86-64-v3 where the assembler
# takes -muse-unaligned-vector-move, docs/building.md), as the host's GCC
# reads the processor; POOLING_EXPECTED_LEVEL, when set, names it instead.
# Usage: bash scripts/test_windows.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/levels.sh
. scripts/windows.sh

bash scripts/install_deps.sh windows
jobs=$(nproc 2>/dev/null || echo 2)
build=${1:-build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)

windows_configure "$build"
cmake --build "$build" -j "$jobs"

trap wine_stop EXIT
wine_start "$build"

# The widest level of the build's table that this processor runs, asked
# of the host's GCC by the level's name (GCC 12 and later), as the
# Windows build's own check asks it; unknown without such a compiler.
if [ -z "${POOLING_EXPECTED_LEVEL:-}" ]; then
  probe=$build/processor_probe
  while read -r level; do
    [ "$level" = x86-64 ] && { POOLING_EXPECTED_LEVEL=$level; continue; }
    printf 'int main() { return __builtin_cpu_supports("%s") ? 0 : 1; }\n' "$level" > "$probe.c"
    if gcc -o "$probe" "$probe.c" 2>/dev/null && "$probe"; then
      POOLING_EXPECTED_LEVEL=$level
    elif [ ! -x "$probe" ]; then
      echo "-- the host's gcc does not name $level: the widest level the calls take is not checked"
      POOLING_EXPECTED_LEVEL=
      break
    fi
    rm -f "$probe"
  done < <(level_names "$build" built)
  rm -f "$probe" "$probe.c"
fi
[ -n "${POOLING_EXPECTED_LEVEL:-}" ] && export POOLING_EXPECTED_LEVEL

echo "Not run under wine: the Octave suite (no Octave in a cross build; listed as skipped),"
echo "the benchmarks (timings under wine mean nothing), the sanitizer and valgrind checks (Linux)."
# From inside the build folder: CMake before 3.20 has no ctest --test-dir.
(cd "$build" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600 </dev/null)

# What the calls take under wine, from the differential test's report.
report=$build/levels.xml
(cd "$build/bin" && timeout 120 /usr/lib/wine/wine64 ./differential_test.exe \
   --gtest_filter='Levels.*' --gtest_output=xml:levels.xml </dev/null >/dev/null)
mv "$build/bin/levels.xml" "$report"
widest=$(recorded_property "$report" widest_level)
plans=$(recorded_property "$report" call_plans)
echo "Under wine: levels built $(recorded_property "$report" levels_built); calls start from" \
  "$widest (expected: ${POOLING_EXPECTED_LEVEL:-not checked}) and take:" $(planned_levels "$plans")
if [ -n "${POOLING_EXPECTED_LEVEL:-}" ] && [ "$widest" != "$POOLING_EXPECTED_LEVEL" ]; then
  echo "test_windows: calls start from $widest under wine, not $POOLING_EXPECTED_LEVEL" >&2
  exit 1
fi
