#!/usr/bin/env bash
# The MATLAB archives must be the same bytes from any clone at any time:
# makes them again from a copy of this tree in another folder, under umask
# 077, with builds of its own there (scripts/release.sh --no-check), and
# compares them with the archives given. On a difference, shows their
# member listings diffed.
# Usage: bash tests/release/check_reproducible.sh SCRATCH_DIR ARCHIVE...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: bash tests/release/check_reproducible.sh SCRATCH_DIR ARCHIVE..." >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
. "$here/../copy_tree.sh"
scratch=$1
shift
rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(realpath "$scratch")

copy=$scratch/tree
(umask 077
 copy_tree "$source_dir" "$copy"
 bash "$copy/scripts/release.sh" --no-check "$scratch/out") > "$scratch/log" 2>&1 || {
  tail -n 40 "$scratch/log" >&2
  echo "check_reproducible.sh: the archives from $copy failed; the log is $scratch/log" >&2
  exit 1
}
listing() {  # listing ARCHIVE: its members with modes, sizes and times
  case "$1" in
    *.zip) unzip -Zl "$1" ;;
    *) tar -tvzf "$1" ;;
  esac
}
failures=0
for archive in "$@"; do
  again=$scratch/out/$(basename "$archive")
  if cmp -s "$archive" "$again"; then
    echo "$(basename "$archive"): the same $(stat -c %s "$archive") bytes from a copy of the tree in another folder"
  else
    echo "$(basename "$archive") differs between $archive and $again:" >&2
    diff <(listing "$archive") <(listing "$again") >&2 || true
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
rm -rf "$scratch"
