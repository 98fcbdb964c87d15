#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need
# and this machine lacks. Installs nothing when all of it is there.
# Usage: bash scripts/install_deps.sh [reliability|package|deb]
#   (none): what scripts/test.sh needs.
#   reliability: also clang with its sanitizer and libFuzzer runtimes, the
#   symbolizer for their reports, and valgrind (scripts/check_reliability.sh).
#   package: only what assembles the Octave package (scripts/package.sh).
#   deb: that, and Octave and dh-octave, which build the Debian package.
set -euo pipefail

build_tools=(cmake make g++)
octave_tools=(octave liboctave-dev)        # octave-cli and mkoctfile: the Octave builds and suite
deb_tools=(dpkg-dev debhelper dh-octave)  # the Debian package, built with dh-octave
packages=("${build_tools[@]}" binutils libgtest-dev libbenchmark-dev
          "${octave_tools[@]}" "${deb_tools[@]}")
case "${1:-}" in
  reliability) packages+=(clang-14 libclang-rt-14-dev llvm-14 valgrind) ;;
  package) packages=("${build_tools[@]}") ;;
  deb) packages=("${build_tools[@]}" "${octave_tools[@]}" "${deb_tools[@]}") ;;
  "") ;;
  *) echo "usage: bash scripts/install_deps.sh [reliability|package|deb]" >&2; exit 2 ;;
esac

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
