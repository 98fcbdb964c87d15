#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need
# and this machine lacks. Installs nothing when all of it is there.
# Usage: bash scripts/install_deps.sh [reliability | cpu-levels]
#   reliability: also clang with its sanitizer and libFuzzer runtimes, the
#   symbolizer for their reports, and valgrind (scripts/check_reliability.sh).
#   cpu-levels: also qemu-user, whose emulated processors hold a program to
#   their instruction set (scripts/test_cpu_levels.sh).
set -euo pipefail

packages=(cmake make g++ binutils libgtest-dev libbenchmark-dev
          octave liboctave-dev)  # octave-cli and mkoctfile: the Octave builds and suite
if [ "${1:-}" = reliability ]; then
  packages+=(clang-14 libclang-rt-14-dev llvm-14 valgrind)
elif [ "${1:-}" = cpu-levels ]; then
  packages+=(qemu-user)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
