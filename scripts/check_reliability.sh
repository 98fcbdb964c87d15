#!/usr/bin/env bash
# Reliability checks, on top of scripts/test.sh, at every x86-64
# instruction-set level this processor runs (the levels of the build's
# table, pooling_levels.txt, which CMake writes from
# core/instruction_levels.h): the stand-in suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), the fuzzer for a bounded time from a
# copy of the seed corpus, and the suite again under valgrind's memcheck,
# which must report no error and no leak. CI runs it after scripts/test.sh.
#
# The build as delivered starts every call's plan from the widest level
# this processor runs (its differential test holds it to that), and goes
# through the whole suite; on a processor where some calls step down from
# it (one that prefers the SSE4.1 blends: the max kernel's calls outside
# the band walk), that build checks no level for every call. Every other
# level gets builds of its own pinned to it
# (POOLING_PIN_LEVEL), build-sanitize-level-LEVEL and build-level-LEVEL:
# no benchmark, fuzzer or Octave plug-ins there, and only the tests whose
# calls take the level run (CTest label "level"). The fuzzer calls the
# delivered plug-ins and copies pinned to each level, as each input
# picks. A level the processor lacks is skipped, and said so. The suites
# run the test programs through CTest, valgrind as the launcher of each
# (cmake/pooling_test_programs.cmake), so a new program joins every pass.
# Usage: bash scripts/check_reliability.sh [fuzz seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${1:-60}
bash scripts/install_deps.sh reliability
jobs=$(nproc 2>/dev/null || echo 2)
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
export UBSAN_OPTIONS=print_stacktrace=1

source scripts/levels.sh
passed=0
skipped=0
declare -A checked  # level -> the checks that ran at it

# A pass begins, ends (with its time) or is skipped with its reason.
begin() {
  echo "== $1"
  started=$SECONDS
}
end() {
  passed=$((passed + 1))
  echo "-- passed in $((SECONDS - started)) s"
}
skip() {
  skipped=$((skipped + 1))
  echo "== $1: SKIPPED, $2"
}
# Whether level $1 is among the words that follow.
among() {
  local level=$1 word
  shift
  for word in "$@"; do [ "$word" = "$level" ] && return 0; done
  return 1
}
# Why a level of the table gets no pass here: the build has no walk for
# it, or the processor (words) does not run it.
not_run() {
  if among "$1" "${built_levels[@]}"; then
    echo "$2 does not run $1"
  else
    echo "clang-14 builds no walk for $1"
  fi
}
# What a differential test program, run by the given command (words),
# records in its XML report: the widest level, in report_widest; the one
# level every reported call takes, or "-" where they take more than one,
# in report_level; whether the processor prefers the SSE4.1 blends (yes or
# no), in report_sse_blends; the levels the processor runs, in the array
# report_runs. Fails when any is missing or not a level's name.
levels_report=$(mktemp)
trap 'rm -f "$levels_report"' EXIT
levels_of() {
  local plans taken runs level
  rm -f "$levels_report"
  "$@" --gtest_filter='Levels.*' --gtest_brief=1 --gtest_output="xml:$levels_report" >&2 ||
    return 1
  report_widest=$(recorded_property "$levels_report" widest_level) &&
    report_sse_blends=$(recorded_property "$levels_report" prefers_sse_blends) &&
    runs=$(recorded_property "$levels_report" levels_run_here) &&
    plans=$(recorded_property "$levels_report" call_plans) || return 1
  taken=$(planned_levels "$plans")
  for level in $report_widest $taken $runs; do
    among "$level" "${all_levels[@]}" && continue
    echo "check_reliability: $* reports a level \"$level\", none of ${all_levels[*]}" >&2
    return 1
  done
  report_level=$taken
  [ "$taken" = "$report_widest" ] || report_level=-
  read -ra report_runs <<< "$runs"
  echo "-- calls start from $report_widest, the reported ones take: $(echo $taken)" \
    "(SSE4.1 blends preferred: $report_sse_blends; this processor runs: $runs)"
}
# The test programs of a build (or the level ones: labels as
# cmake/pooling_test_programs.cmake gives them) through CTest, each under
# the words of POOLING_TEST_LAUNCHER if set. None selected is a failure,
# and so is one whose command would not start with the launcher.
programs='^(program|level)$'
run_programs() {
  local tree=$1 labels=$2 tests total launched
  tests=$(cd "$tree" && ctest --show-only=json-v1 -L "$labels")
  total=$(grep -o '"command" *:' <<< "$tests" | wc -l)
  launched=$(grep -oF '"exec $POOLING_TEST_LAUNCHER \"$@\""' <<< "$tests" | wc -l)
  if [ "$total" -eq 0 ]; then
    echo "check_reliability: no tests labelled $labels in $tree" >&2
    return 1
  elif [ "$launched" -ne "$total" ]; then
    echo "check_reliability: $((total - launched)) of the $total tests labelled $labels in" \
      "$tree would run without the launcher" >&2
    return 1
  fi
  (cd "$tree" && ctest --output-on-failure --no-tests=error -j "$jobs" -L "$labels")
}

begin "Stand-in suite under AddressSanitizer and UndefinedBehaviorSanitizer, as delivered"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPOOLING_WARNINGS_AS_ERRORS=ON -DPOOLING_FUZZ=ON
cmake --build build-sanitize -j "$jobs"
table=$(level_names build-sanitize)
mapfile -t all_levels <<< "$table"
table=$(level_names build-sanitize built)
mapfile -t built_levels <<< "$table"
levels_of build-sanitize/tests/differential_test
widest=$report_level
sse_blends=$report_sse_blends
runs_here=("${report_runs[@]}")
[ "$widest" = - ] && echo "-- so this build checks no level for every call"
(cd build-sanitize && ctest --output-on-failure -j "$jobs")
[ "$widest" != - ] && checked[$widest]=sanitizers
end

for level in "${all_levels[@]}"; do
  [ "$level" = "$widest" ] && continue
  if ! among "$level" "${runs_here[@]}"; then
    skip "Stand-in suite under AddressSanitizer and UndefinedBehaviorSanitizer at $level" \
      "$(not_run "$level" "this processor")"
    continue
  fi
  begin "Stand-in suite under AddressSanitizer and UndefinedBehaviorSanitizer at $level"
  tree=build-sanitize-level-$level
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPOOLING_WARNINGS_AS_ERRORS=ON -DPOOLING_SANITIZE=ON -DPOOLING_BENCHMARKS=OFF \
    -DPOOLING_PIN_LEVEL="$level"
  cmake --build "$tree" -j "$jobs"
  POOLING_EXPECTED_LEVEL=$level POOLING_EXPECTED_SSE_BLENDS=$sse_blends \
    run_programs "$tree" '^level$'
  checked[$level]=sanitizers
  end
done

begin "pooling_fuzzer for ${fuzz_seconds} s: the delivered plug-ins and their copies at ${runs_here[*]}"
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
grep -E "^INFO: Loaded|INITED|DONE|^stat::|^pooling_fuzzer: calls" "$fuzz_dir/log"
for level in "${runs_here[@]}"; do checked[$level]+=" fuzzer"; done
end

valgrind=(valgrind -q --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite,indirect,possible
          --errors-for-leak-kinds=definite,indirect,possible)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPOOLING_WARNINGS_AS_ERRORS=ON
cmake --build build -j "$jobs"
# valgrind runs the program on a processor of its own, which may lack a
# level the real one has.
levels_of "${valgrind[@]}" build/tests/differential_test
valgrind_widest=$report_level
valgrind_sse_blends=$report_sse_blends
valgrind_runs=("${report_runs[@]}")
for level in "${all_levels[@]}"; do
  if ! among "$level" "${runs_here[@]}"; then
    skip "Stand-in suite under valgrind memcheck at $level" "$(not_run "$level" "this processor")"
    continue
  elif ! among "$level" "${valgrind_runs[@]}"; then
    skip "Stand-in suite under valgrind memcheck at $level" \
      "valgrind's processor does not run $level (it runs: ${valgrind_runs[*]})"
    continue
  fi
  if [ "$level" = "$valgrind_widest" ]; then
    begin "Stand-in suite under valgrind memcheck, as delivered: $level"
    tree=build
    labels=$programs
  else
    begin "Stand-in suite under valgrind memcheck at $level"
    tree=build-level-$level
    cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DPOOLING_WARNINGS_AS_ERRORS=ON \
      -DPOOLING_BENCHMARKS=OFF -DPOOLING_PIN_LEVEL="$level"
    cmake --build "$tree" -j "$jobs"
    # The other programs (the stand-in host's own test) do not depend on
    # the level: they run as delivered, or, where valgrind's calls take
    # more than one level there, in the widest pinned build.
    labels='^level$'
    if [ "$valgrind_widest" = - ] && [ "$level" = "${valgrind_runs[-1]}" ]; then
      labels=$programs
    fi
  fi
  POOLING_TEST_LAUNCHER="${valgrind[*]}" POOLING_EXPECTED_LEVEL=$level \
    POOLING_EXPECTED_SSE_BLENDS=$valgrind_sse_blends run_programs "$tree" "$labels"
  checked[$level]+=" valgrind"
  end
done

covered=()
partly=()
for level in "${all_levels[@]}"; do
  case "${checked[$level]:-}" in
    "sanitizers fuzzer valgrind") covered+=("$level") ;;
    "") ;;
    *) partly+=("$level (${checked[$level]})") ;;
  esac
done
echo "reliability: levels covered: ${covered[*]:-none}${partly[*]:+; partly: ${partly[*]}}"
summary="reliability: $passed passed, 0 failed"
[ "$skipped" -gt 0 ] && summary+=", $skipped skipped"
echo "$summary"
