#!/usr/bin/env bash
# Makes the Octave package pooling-VERSION.tar.gz, and with --deb also the
# Debian package octave-pooling_VERSION-1_ARCH.deb built from it with
# dh-octave, whose build runs the package's own tests. Installs what is
# missing first. Prints the tarball's path as its last line (with --deb,
# the .deb's path on the line before).
# Usage: bash scripts/package.sh [--deb] [OUT_DIR, default build/package]
# Then, in Octave: pkg install OUT_DIR/pooling-VERSION.tar.gz; pkg load pooling
set -euo pipefail
cd "$(dirname "$0")/.."

deb=0
out_dir=build/package
for argument in "$@"; do
  case "$argument" in
    --deb) deb=1 ;;
    -*) echo "usage: bash scripts/package.sh [--deb] [OUT_DIR]" >&2; exit 2 ;;
    *) out_dir=$argument ;;
  esac
done

if [ "$deb" -eq 1 ]; then
  bash scripts/install_deps.sh deb
else
  bash scripts/install_deps.sh package
fi
# A tree of its own, with no tests or benchmarks: the package needs nothing
# compiled here, and build/ keeps the options scripts/test.sh gave it.
build=build-package
cmake -S . -B "$build" -DBUILD_TESTING=OFF -DPOOLING_BENCHMARKS=OFF > /dev/null
cmake --build "$build" --target octave_package > /dev/null

built=$build/package
tarball=$(ls -t "$built"/pooling-*.tar.gz | head -n 1)
mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")
if [ "$(realpath "$built")" != "$out_dir" ]; then
  rm -rf "$out_dir/debian"
  cp -r "$tarball" "$built/debian" "$out_dir/"
fi
tarball=$out_dir/$(basename "$tarball")
if [ "$deb" -eq 1 ]; then
  bash scripts/build_deb.sh "$tarball" "$out_dir" | tail -n 1
fi
echo "$tarball"
