#!/usr/bin/env bash
# Reliability checks, on top of scripts/test.sh, at every x86-64
# instruction-set level this processor runs (x86-64, x86-64-v2,
# x86-64-v3): the stand-in suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), the fuzzer for a bounded time from a
# copy of the seed corpus, and the suite again under valgrind's memcheck,
# which must report no error and no leak. CI runs it after scripts/test.sh.
#
# The build as delivered takes the widest level this processor runs (its
# differential test holds it to that), and goes through the whole suite;
# on a processor where the max kernel takes a narrower level than the mean
# kernel, that build checks neither level for both kernels. Every other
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

all_levels=(x86-64 x86-64-v2 x86-64-v3)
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
# The level the delivered calls of both kernels take, or "-" where the
# two differ, then the levels this processor runs: as a differential test
# program, run by the given command (words), records them in its XML
# report. Fails when any is missing or not a level's name.
levels_report=$(mktemp)
trap 'rm -f "$levels_report"' EXIT
levels_of() {
  local taken max_taken runs level
  rm -f "$levels_report"
  "$@" --gtest_filter='Levels.*' --gtest_brief=1 --gtest_output="xml:$levels_report" >&2 ||
    return 1
  if ! { taken=$(recorded call_level) && max_taken=$(recorded max_call_level) &&
         runs=$(recorded levels_run_here); }; then
    echo "check_reliability: no levels in the XML report of $*" >&2
    return 1
  fi
  for level in $taken $max_taken $runs; do
    among "$level" "${all_levels[@]}" && continue
    echo "check_reliability: $* reports a level \"$level\", none of ${all_levels[*]}" >&2
    return 1
  done
  [ "$taken" = "$max_taken" ] || taken=-
  echo "$taken $runs"
}
# A property of that report: older GoogleTest writes it as an attribute.
recorded() {
  sed -n -E "s/.*(<property name=\"$1\" value=| $1=)\"([^\"]*)\".*/\2/p" "$levels_report" |
    grep -m 1 .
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
levels=$(levels_of build-sanitize/tests/differential_test)
read -r widest runs_here <<< "$levels"
read -ra runs_here <<< "$runs_here"
if [ "$widest" = - ]; then
  echo "-- the kernels' calls take different levels here (this processor runs: ${runs_here[*]})"
else
  echo "-- calls take $widest, the widest level this processor runs (it runs: ${runs_here[*]})"
fi
(cd build-sanitize && ctest --output-on-failure -j "$jobs")
[ "$widest" != - ] && checked[$widest]=sanitizers
end

for level in "${all_levels[@]}"; do
  [ "$level" = "$widest" ] && continue
  if ! among "$level" "${runs_here[@]}"; then
    skip "Stand-in suite under AddressSanitizer and UndefinedBehaviorSanitizer at $level" \
      "this processor does not run $level"
    continue
  fi
  begin "Stand-in suite under AddressSanitizer and UndefinedBehaviorSanitizer at $level"
  tree=build-sanitize-level-$level
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPOOLING_WARNINGS_AS_ERRORS=ON -DPOOLING_SANITIZE=ON -DPOOLING_BENCHMARKS=OFF \
    -DPOOLING_PIN_LEVEL="$level"
  cmake --build "$tree" -j "$jobs"
  POOLING_EXPECTED_LEVEL=$level POOLING_EXPECTED_MAX_LEVEL=$level run_programs "$tree" '^level$'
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
levels=$(levels_of "${valgrind[@]}" build/tests/differential_test)
read -r valgrind_widest valgrind_runs <<< "$levels"
read -ra valgrind_runs <<< "$valgrind_runs"
for level in "${all_levels[@]}"; do
  if ! among "$level" "${runs_here[@]}"; then
    skip "Stand-in suite under valgrind memcheck at $level" "this processor does not run $level"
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
    # the level: they run as delivered, or, where valgrind's kernels take
    # different levels there, in the widest pinned build.
    labels='^level$'
    if [ "$valgrind_widest" = - ] && [ "$level" = "${valgrind_runs[-1]}" ]; then
      labels=$programs
    fi
  fi
  POOLING_TEST_LAUNCHER="${valgrind[*]}" POOLING_EXPECTED_LEVEL=$level \
    POOLING_EXPECTED_MAX_LEVEL=$level run_programs "$tree" "$labels"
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
