#!/usr/bin/env bash
# The plug-ins built and tested with other compilers than the release's
# default (which scripts/test.sh covers): for each, a build of its own
# under build-compilers/, warnings as errors, whose every route to a
# plug-in (CMake, the Octave package's Makefile through mkoctfile,
# build_mex.m, pkg install) compiles with that compiler, and the stand-in
# and Octave suites on it, the level-code check and the differential test
# among them. Each compiler's calls must start from the widest level the
# default compiler's start from on this processor, which must prefer the
# SSE4.1 blends as it does there; its calls' plans, which differ where a
# compiler lacks the band walk (GCC before 12), are printed after its
# result. "baseline" is the default
# compiler with POOLING_BASELINE_ONLY, the one walk a compiler without GCC's
# pragmas and GNU builtins (Microsoft's) builds.
# Installs each compiler, and for Clang its OpenMP development package
# (mkoctfile links Octave's plug-ins with -fopenmp): libomp-N-dev of one
# Clang replaces another's, so the machine's libomp packages are put back
# at the end, however the run ends. Ends with "compilers: N passed, M
# failed".
# Usage: bash scripts/test_compilers.sh [COMPILER...]
#   COMPILER  g++-N, clang++-N, clang++-newest (the newest clang-N the
#             archive has) or baseline (default, for Debian 12: g++-11,
#             clang++-13 to clang++-16, baseline; clang++-14 last, as it
#             is the one the reliability checks use)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/levels.sh

# What each Clang's libomp-N-dev would replace, put back on every way out.
mkdir -p build-compilers
bash scripts/install_deps.sh installed '^libomp' > build-compilers/packages_before.txt
put_back() {
  local status=$?
  if ! bash scripts/install_deps.sh restore build-compilers/packages_before.txt; then
    echo "test_compilers.sh: could not put back the packages of" \
         "build-compilers/packages_before.txt" >&2
    status=1
  fi
  exit "$status"
}
trap put_back EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

compilers=("$@")
[ ${#compilers[@]} -gt 0 ] || compilers=(g++-11 clang++-13 clang++-15 clang++-16 clang++-14 baseline)
bash scripts/install_deps.sh
for k in "${!compilers[@]}"; do
  if [ "${compilers[$k]}" = clang++-newest ]; then
    newest=$(apt-cache search --names-only '^clang-[0-9]+$' | awk '{ print $1 }' | sort -V |
             tail -n 1)
    [ -n "$newest" ] || { echo "test_compilers.sh: the archive has no clang-N" >&2; exit 1; }
    compilers[$k]=clang++-${newest#clang-}
  fi
done
for compiler in "${compilers[@]}"; do
  if ! [[ $compiler =~ ^(g\+\+-[0-9]+|clang\+\+-[0-9]+|baseline)$ ]]; then
    echo "test_compilers.sh: '$compiler' is not g++-N, clang++-N or baseline" >&2
    exit 2
  fi
done
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p build-compilers
common=(-DCMAKE_BUILD_TYPE=Release -DPOOLING_REQUIRE_OCTAVE=ON -DPOOLING_WARNINGS_AS_ERRORS=ON
        -DPOOLING_BENCHMARKS=OFF)

# The widest level the default compiler's calls start from here, and
# whether this processor prefers the SSE4.1 blends, from the test's
# machine-readable report.
cmake -S . -B build-compilers/default "${common[@]}" > build-compilers/default.log
cmake --build build-compilers/default -j "$jobs" --target differential_test \
  >> build-compilers/default.log
build-compilers/default/tests/differential_test --gtest_filter='Levels.*' \
  --gtest_output=xml:build-compilers/default_levels.xml > /dev/null
default_level=$(recorded_property build-compilers/default_levels.xml widest_level)
default_sse_blends=$(recorded_property build-compilers/default_levels.xml prefers_sse_blends)
baseline_level=$(level_names build-compilers/default | head -n 1)
echo "== The default compiler's calls start from $default_level" \
  "(SSE4.1 blends preferred: $default_sse_blends)"

passed=0
failed=0
for compiler in "${compilers[@]}"; do
  options=()
  level=$default_level
  sse_blends=$default_sse_blends
  case "$compiler" in
    g++-*) cxx=$compiler; bash scripts/install_deps.sh compiler "$compiler" ;;
    clang++-*) cxx=$compiler; version=${compiler#clang++-}
               bash scripts/install_deps.sh compiler "clang-$version" "libomp-$version-dev" ;;
    baseline) cxx=c++; options=(-DPOOLING_BASELINE_ONLY=ON); level=$baseline_level
              sse_blends=no ;;
  esac
  [ "$(uname -m)" = x86_64 ] || { level=$baseline_level; sse_blends=no; }
  dir=build-compilers/$compiler
  log=build-compilers/$compiler.log
  start=$SECONDS
  echo "== $compiler ($($cxx --version | head -n 1))"
  # CXX stays set for the tests too: mkoctfile, under pkg install and
  # build_mex.m, compiles with the compiler CXX names. (ctest from the
  # build folder: CMake before 3.20 has no --test-dir.)
  if env CXX="$cxx" cmake -S . -B "$dir" "${common[@]}" "${options[@]}" > "$log" 2>&1 &&
     grep -h 'Instruction-set levels compiled' "$log" &&
     env CXX="$cxx" cmake --build "$dir" -j "$jobs" >> "$log" 2>&1 &&
     (cd "$dir" && env CXX="$cxx" POOLING_EXPECTED_LEVEL="$level" \
        POOLING_EXPECTED_SSE_BLENDS="$sse_blends" ctest --output-on-failure --no-tests=error \
        -j "$jobs" -E '^octave_package_(deb|deb_contents|reproducible)$') >> "$log" 2>&1 &&
     "$dir/tests/differential_test" --gtest_filter='Levels.*' \
       --gtest_output="xml:$dir/levels.xml" >> "$log" 2>&1 &&
     plans=$(recorded_property "$dir/levels.xml" call_plans 2>> "$log"); then
    passed=$((passed + 1))
    echo "-- $compiler: $(grep -h 'tests passed' "$log" | tail -n 1), calls from $level" \
         "(SSE4.1 blends preferred: $sse_blends), $((SECONDS - start)) s"
    echo "   call plans: $plans"
  else
    failed=$((failed + 1))
    echo "-- $compiler: FAILED ($log)"
    tail -n 40 "$log"
  fi
done

echo "compilers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
