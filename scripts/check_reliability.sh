#!/usr/bin/env bash
# Reliability checks, on top of scripts/test.sh: the whole stand-in suite
# built with AddressSanitizer and UndefinedBehaviorSanitizer (clang), the
# fuzzer for a bounded time from a copy of the seed corpus, and the whole
# suite again under valgrind's memcheck, which must report no error and
# no leak. CI runs it after scripts/test.sh.
# Usage: bash scripts/check_reliability.sh [fuzz seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${1:-60}
bash scripts/install_deps.sh reliability
jobs=$(nproc 2>/dev/null || echo 2)
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
export UBSAN_OPTIONS=print_stacktrace=1

echo "== Stand-in suite under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPOOLING_WARNINGS_AS_ERRORS=ON -DPOOLING_FUZZ=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== pooling_fuzzer for ${fuzz_seconds} s"
# New inputs go to a copy, so the corpus in the repository stays as it is.
fuzz_dir=build-sanitize/fuzz-run
rm -rf "$fuzz_dir"
mkdir -p "$fuzz_dir/artifacts"
cp -r fuzz/corpus "$fuzz_dir/corpus"
if ! build-sanitize/fuzz/pooling_fuzzer -max_total_time="$fuzz_seconds" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$fuzz_dir/artifacts/" \
    "$fuzz_dir/corpus" > "$fuzz_dir/log" 2>&1; then
  tail -n 80 "$fuzz_dir/log"
  echo "pooling_fuzzer failed; the input is in $fuzz_dir/artifacts (Base64 above)"
  exit 1
fi
grep -E "^INFO: Loaded|INITED|DONE|^stat::" "$fuzz_dir/log"

echo "== Stand-in suite under valgrind memcheck"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPOOLING_WARNINGS_AS_ERRORS=ON
cmake --build build -j "$jobs"
for test in standin_host_test kernel_test plugin_test trace_test; do
  echo "-- $test"
  valgrind -q --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible \
    "build/tests/$test" --gtest_brief=1
done

echo "reliability: 3 passed, 0 failed"
