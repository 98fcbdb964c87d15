#!/usr/bin/env bash
# The Octave package tarball and the .deb built from it must be the same
# bytes from any clone at any time: builds both from two copies of this
# tree in different folders, seconds apart and under umasks 022 and 077, and
# compares them. On a difference, says which members differ. Then checks
# that the tarball's members carry the release date at noon UTC and owner
# and group 0, and SOURCE_DATE_EPOCH's time when that is set.
# Usage: bash tests/package/check_reproducible.sh SOURCE_DIR SCRATCH_DIR
# POOLING_WARNINGS_AS_ERRORS=1 in the environment reaches the package's
# Makefile. Needs git (the copies hold the files git would commit) and what
# scripts/build_deb.sh needs.
set -euo pipefail
source_dir=$(realpath "$1")
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(realpath "$scratch")

. "$(dirname "$0")/../copy_tree.sh"

# One build: a copy of the tree made under UMASK, its tarball, the .deb.
build() {  # build NAME UMASK
  local copy=$scratch/$1/tree
  (umask "$2"
   copy_tree "$source_dir" "$copy"
   cmake -S "$copy" -B "$copy/build" -DBUILD_TESTING=OFF -DPOOLING_BENCHMARKS=OFF \
     -DPOOLING_REQUIRE_OCTAVE=ON
   cmake --build "$copy/build" --target octave_package
   bash "$copy/scripts/build_deb.sh" "$copy"/build/package/pooling-*.tar.gz "$scratch/$1/out"
   cp "$copy"/build/package/pooling-*.tar.gz "$scratch/$1/out/") > "$scratch/$1.log" 2>&1 || {
    tail -n 40 "$scratch/$1.log" >&2
    echo "check_reproducible.sh: build $1 failed; its log is $scratch/$1.log" >&2
    return 1
  }
}
# One after the other, some seconds apart: dh-octave 1.18 builds a
# package in one fixed folder (/tmp/pooling-1.0-build-dir for 1.0.0).
build first 022
build second 077

# What differs between two packages: member lists with modes, owners,
# sizes and times, then the contents of members listed alike.
explain() {  # explain FILE_A FILE_B
  local a=$1 b=$2 list
  case "$a" in
    *.tar.gz) list=(tar -tvzf); unpack() { tar -xzf "$1" -C "$2"; } ;;
    *.deb) list=(dpkg-deb -c); unpack() { dpkg-deb -R "$1" "$2"; } ;;
  esac
  diff <("${list[@]}" "$a") <("${list[@]}" "$b") >&2 || true
  mkdir -p "$scratch/a" "$scratch/b"
  unpack "$a" "$scratch/a"
  unpack "$b" "$scratch/b"
  diff -r "$scratch/a" "$scratch/b" >&2 || true
  rm -rf "$scratch/a" "$scratch/b"
  if command -v diffoscope > /dev/null; then diffoscope "$a" "$b" >&2 || true; fi
}
failures=0
for kind in 'pooling-*.tar.gz' 'octave-pooling_*.deb'; do
  a=$(ls "$scratch"/first/out/$kind)
  b=$(ls "$scratch"/second/out/$kind)
  if cmp -s "$a" "$b"; then
    echo "$(basename "$a"): the same $(stat -c %s "$a") bytes from both builds"
  else
    echo "$(basename "$a") differs between $a and $b:" >&2
    explain "$a" "$b"
    failures=$((failures + 1))
  fi
done

# Every member at the release date's noon UTC (or SOURCE_DATE_EPOCH), owned
# by 0/0, with the permissions a umask of 022 gives.
tarball=$(ls "$scratch"/first/out/pooling-*.tar.gz)
release_date=$(tar -xzOf "$tarball" --wildcards '*/DESCRIPTION' | sed -n 's/^Date: //p')
check_members() {  # check_members TARBALL 'YYYY-MM-DD HH:MM'
  local odd
  odd=$(TZ=UTC tar -tvzf "$1" | awk -v when="$2" \
    '$2 != "0/0" || $4 " " $5 != when || $1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x)$/')
  if [ -n "$odd" ]; then
    echo "$1: members not at $2 UTC, owned by 0/0 with modes 644 or 755:" >&2
    echo "$odd" >&2
    failures=$((failures + 1))
  fi
}
check_members "$tarball" "$release_date 12:00"
# The same files packed again with SOURCE_DATE_EPOCH set.
repacked=$scratch/source-date-epoch
mkdir -p "$repacked"
SOURCE_DATE_EPOCH=1700000000 cmake \
  -DMANIFEST="$scratch/first/tree/build/octave_package_files/manifest.cmake" \
  -DOUT_DIR="$repacked" -P "$source_dir/cmake/assemble_octave_package.cmake"
check_members "$repacked"/pooling-*.tar.gz "2023-11-14 22:13"

[ "$failures" -eq 0 ] || exit 1
rm -rf "$scratch"
echo "the tarball and the .deb: the same bytes from two folders under umasks 022 and 077"
