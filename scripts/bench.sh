#!/usr/bin/env bash
# Builds the benchmarks and runs them, one table per host: the stand-in
# host, then GNU Octave (scripts/bench_octave.sh).
# Usage: bash scripts/bench.sh [--quick] [--march=LEVEL] [-- BENCHMARK_OPTIONS...]
#   --quick         one short pass, as CI runs it: checks that the benchmarks
#                   work, its figures are not worth quoting
#   --march=LEVEL   measure plug-ins built for a wider instruction set (for
#                   example x86-64-v2 or x86-64-v3) against the same floor:
#                   a figure only, delivered builds never use it
#   BENCHMARK_OPTIONS go to Google Benchmark (for example
#                   --benchmark_filter=^A/)
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
march=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --march=*) march="${1#--march=}" ;;
    --) shift; extra=("$@"); break ;;
    *) echo "usage: bash scripts/bench.sh [--quick] [--march=LEVEL] [-- BENCHMARK_OPTIONS...]" >&2
       exit 2 ;;
  esac
  shift
done

bash scripts/install_deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DPOOLING_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target pooling_bench >/dev/null

plugin_options=()
if [ -n "$march" ]; then
  wide="$build-$march"
  cmake -S . -B "$wide" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DPOOLING_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="-march=$march" >/dev/null
  cmake --build "$wide" -j "$jobs" --target Krestal Lumbrin >/dev/null
  plugin_options=("--krestal=$wide/max/Krestal.mexa64" "--lumbrin=$wide/mean/Lumbrin.mexa64")
fi

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //')," \
  "$(nproc 2>/dev/null) CPUs; $(c++ --version | head -1)"

# The stand-in host: Krestal, Lumbrin and the floor through mexFunction.
run_standin() {
  local timing=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true)
  [ "$quick" -eq 1 ] && timing=(--benchmark_min_time=0.001)
  echo
  "$build/bench/pooling_bench" "${timing[@]}" "${plugin_options[@]}" \
    --benchmark_out="$build/standin.json" "${extra[@]}"
}

# Octave: the plug-ins against the benchmark's own floor plug-in, vectorised
# Octave code and, where it is installed, PyTorch on one thread.
run_octave() {
  echo
  if [ "$quick" -eq 1 ]; then
    bash scripts/bench_octave.sh --quick
  else
    bash scripts/bench_octave.sh
  fi
}

run_standin
run_octave
