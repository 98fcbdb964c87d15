#!/usr/bin/env bash
# Benchmarks both commands inside GNU Octave: against the floor (the fastest
# way the benchmark's floor plug-in has to read x once and write both
# outputs once, over every way and level it is built in) and vectorised
# Octave code, beside the streaming limit measured in the same run, and
# against PyTorch on one thread where Debian's python3-torch is installed.
# Prints the tables and keeps a copy in build/bench/octave/results.txt.
# Usage: bash scripts/bench_octave.sh [--quick]
#   --quick: one call per command, no large shape (a check that it runs).
set -euo pipefail
cd "$(dirname "$0")/.."

quick=()
case "${1:-}" in
  --quick) quick=(--quick) ;;
  "") ;;
  *) echo "usage: bash scripts/bench_octave.sh [--quick]" >&2; exit 2 ;;
esac

bash scripts/install_deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPOOLING_REQUIRE_OCTAVE=ON \
  -DPOOLING_WARNINGS_AS_ERRORS=ON > /dev/null
cmake --build build -j "$jobs" --target octave_plugins octave_bench_plugins > /dev/null

# Debian's torch belongs to Debian's python3, which another python3 on the
# PATH may hide.
torch_python=""
for candidate in ${PYTHON:-} python3 /usr/bin/python3; do
  if "$candidate" -c "import torch, numpy" 2>/dev/null; then
    torch_python=$candidate
    break
  fi
done

out=build/bench/octave
export_dir=$out/export
rm -rf "$export_dir"
export_args=()
[ -n "$torch_python" ] && export_args=(--export "$export_dir")
status=0
octave-cli -q -f --no-history bench/octave/pooling_benchmark.m "${quick[@]}" \
  "${export_args[@]}" build/octave "$out" | tee "$out/results.txt" || status=$?
echo | tee -a "$out/results.txt"
if [ -n "$torch_python" ]; then
  "$torch_python" bench/octave/torch_pooling_benchmark.py "${quick[@]}" "$export_dir" \
    | tee -a "$out/results.txt" || status=$?
else
  echo "PyTorch: skipped, python3-torch is not installed (Debian: apt-get install python3-torch)" \
    | tee -a "$out/results.txt"
fi
rm -rf "$export_dir"
exit "$status"
