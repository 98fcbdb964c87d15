#!/usr/bin/env bash
# Writes the archives of prebuilt plug-ins for MATLAB users, for this
# tree's version, into OUT_DIR (default build-release/):
#   pooling-VERSION-matlab-linux-x86_64.tar.gz    the .mexa64 plug-ins
#   pooling-VERSION-matlab-windows-x86_64.zip     the .mexw64 plug-ins,
#                                                 cross-built with mingw-w64
# each by its build's matlab_archive target (cmake/matlab_archive.cmake):
# Release, every instruction-set level of the table, warnings as errors;
# the same bytes from any clone at any time. Then, unless told --no-check,
# checks both as unpacked (tests/release/check_release.sh), and makes them
# again from a copy of the tree in another folder, which must give the
# same bytes (tests/release/check_reproducible.sh). Installs what is
# missing first. The Linux build is build-release-linux/; the Windows one
# is scripts/test_windows.sh's build-windows/, configured alike
# (scripts/windows.sh), so that after that script the plug-ins and test
# programs there are not built again.
# Prints the archives' paths last.
# Usage: bash scripts/release.sh [--no-check] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows.sh

check=1
out_dir=build-release
for argument in "$@"; do
  case "$argument" in
    --no-check) check=0 ;;
    -*) echo "usage: bash scripts/release.sh [--no-check] [OUT_DIR]" >&2; exit 2 ;;
    *) out_dir=$argument ;;
  esac
done

bash scripts/install_deps.sh release
jobs=$(nproc 2>/dev/null || echo 2)
linux_build=build-release-linux
windows_build=build-windows
# The test programs the check runs on the unpacked plug-ins (the Linux
# build's Octave package holds the help files the archives must match).
check_targets=()
[ "$check" -eq 0 ] || check_targets=(plugin_test trace_test)

configure() {  # configure BUILD COMMAND...: the log shown only on a failure
  mkdir -p "$1"
  "${@:2}" > "$1/release-configure.log" 2>&1 || { tail -n 30 "$1/release-configure.log"; return 1; }
}
configure "$linux_build" cmake -S . -B "$linux_build" "${delivered_build_options[@]}"
configure "$windows_build" windows_configure "$windows_build"
# Packed anew each time, so that only this version's archive is there.
rm -rf "$linux_build/matlab-archive" "$windows_build/matlab-archive"
cmake --build "$linux_build" -j "$jobs" --target matlab_archive octave_package "${check_targets[@]}"
cmake --build "$windows_build" -j "$jobs" --target matlab_archive "${check_targets[@]}"

mkdir -p "$out_dir"
linux_archive=$(ls "$linux_build"/matlab-archive/*-matlab-linux-x86_64.tar.gz)
windows_archive=$(ls "$windows_build"/matlab-archive/*-matlab-windows-x86_64.zip)
cp "$linux_archive" "$windows_archive" "$out_dir/"
linux_archive=$out_dir/$(basename "$linux_archive")
windows_archive=$out_dir/$(basename "$windows_archive")
if [ "$check" -eq 1 ]; then
  bash tests/release/check_release.sh "$linux_archive" "$windows_archive" "$linux_build" \
    "$windows_build"
  bash tests/release/check_reproducible.sh "$linux_build/release-reproducible" "$linux_archive" \
    "$windows_archive"
fi
for archive in "$linux_archive" "$windows_archive"; do
  echo "$(realpath "$archive") ($(stat -c %s "$archive") bytes)"
done
