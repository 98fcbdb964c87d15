#!/usr/bin/env bash
# Builds the benchmarks and runs them, one table per host: the stand-in
# host, then GNU Octave (scripts/bench_octave.sh).
# Each figure is a ratio to the floor: the least any pooling call must do,
# which is to create the same two outputs, read every element of x once
# and write every output element once. A floor plug-in does exactly that,
# in separate passes and in one fused pass, each compiled at every
# instruction-set level this processor runs; the fastest of them in the
# same run is the floor, and the tables name it. A command below 0.95 of
# it is reported as a loose floor, not as speed. Beside the floor, each
# shape's least traffic per second is set against the streaming limit:
# this machine's single-thread bandwidth for one pass that reads a buffer
# well beyond the last-level cache and writes another of the same size.
# The stand-in table sets each instruction-set level's walk side by side:
# the delivered plug-ins, and copies of them pinned to each level this
# processor runs, all called the same way. A second stand-in table runs
# without creating outputs, kernel to kernel: each command's walk alone,
# the floor's passes alone, and the peer libraries (XNNPACK and oneDNN,
# which install_deps.sh bench installs where Debian has them; one missing
# is skipped with a line), each checked against the plug-ins first.
# Usage: bash scripts/bench.sh [--quick] [--cpu=N] [--own-vector-width] [-- BENCHMARK_OPTIONS...]
#   --quick         one short pass, as CI runs it: checks that the benchmarks
#                   work, its figures are not worth quoting
#   --own-vector-width  the stand-in table's level columns from copies whose
#                   plain walk takes GCC's own vector width (the delivered
#                   plug-ins keep to their level's, 16 bytes from x86-64-v3
#                   on), to weigh the two on this processor
#   --cpu=N         pin both benchmarks to processor N (default: the last
#                   one this shell may use), so the run stays on one core
#   BENCHMARK_OPTIONS go to Google Benchmark (for example
#                   --benchmark_filter=^A/)
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
cpu=""
own_width=OFF
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --cpu=*) cpu="${1#--cpu=}" ;;
    --own-vector-width) own_width=ON ;;
    --) shift; extra=("$@"); break ;;
    *) echo "usage: bash scripts/bench.sh [--quick] [--cpu=N] [--own-vector-width] [-- BENCHMARK_OPTIONS...]" >&2
       exit 2 ;;
  esac
  shift
done

bash scripts/install_deps.sh bench
jobs=$(nproc 2>/dev/null || echo 2)
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DPOOLING_WARNINGS_AS_ERRORS=ON -DPOOLING_BENCH_OWN_VECTOR_WIDTH="$own_width" >/dev/null
cmake --build "$build" -j "$jobs" --target pooling_bench >/dev/null


# One thread on one processor, so a run does not wander between cores
# (oneDNN's OpenMP too, which the benchmark also sets to one thread).
export OMP_NUM_THREADS=1
pin=()
if command -v taskset >/dev/null; then
  [ -z "$cpu" ] && cpu=$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')
  pin=(taskset -c "$cpu")
fi

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //')," \
  "$(grep -c ^processor /proc/cpuinfo) CPUs${cpu:+ (this run pinned to CPU $cpu)};" \
  "$(c++ --version | head -1)"

# The stand-in host: Krestal, Lumbrin and the floor through mexFunction.
run_standin() {
  local timing=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
    --benchmark_min_time=0.2)
  [ "$quick" -eq 1 ] && timing=(--benchmark_min_time=0.001 --stream_mib=8)
  echo
  "${pin[@]}" "$build/bench/pooling_bench" "${timing[@]}" \
    --benchmark_out="$build/standin.json" "${extra[@]}"
}

# Octave: the plug-ins against the benchmark's own floor plug-in, vectorised
# Octave code and, where it is installed, PyTorch on one thread.
run_octave() {
  echo
  if [ "$quick" -eq 1 ]; then
    "${pin[@]}" bash scripts/bench_octave.sh --quick
  else
    "${pin[@]}" bash scripts/bench_octave.sh
  fi
}

run_standin
run_octave
