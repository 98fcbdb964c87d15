#!/usr/bin/env bash
# Builds the Debian package octave-NAME_VERSION-1_ARCH.deb with dh-octave
# from an Octave package tarball and the debian/ folder the build wrote
# beside it: dh-octave runs the package's own tests during the build, and
# this fails unless some ran and all passed. Prints the .deb's path last;
# on a failure the build's log stays in OUT_DIR/deb-build.
# Usage: bash scripts/build_deb.sh TARBALL [OUT_DIR]
#   TARBALL: NAME-VERSION.tar.gz, with the debian/ folder beside it, as the
#   build writes them to build/package; OUT_DIR defaults to that folder.
# Needs dpkg-dev, debhelper and dh-octave (scripts/package.sh --deb
# installs them).
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bash scripts/build_deb.sh TARBALL [OUT_DIR]" >&2
  exit 2
fi
tarball=$(realpath "$1")
package_dir=$(dirname "$tarball")
if [ ! -f "$tarball" ] || [ ! -d "$package_dir/debian" ]; then
  echo "build_deb.sh: needs $tarball and $package_dir/debian" >&2
  exit 2
fi
out_dir=${2:-$package_dir}
mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")
description() { tar -xzOf "$tarball" --wildcards '*/DESCRIPTION' | sed -n "s/^$1: //p"; }
name=$(description Name)
version=$(description Version)
release_date=$(description Date)

work=$out_dir/deb-build
rm -rf "$work"
mkdir -p "$work"
tar -xzf "$tarball" -C "$work"
source=$work/$name-$version
cp -r "$package_dir/debian" "$source/"
maintainer=$(sed -n 's/^Maintainer: //p' "$source/debian/control")
cat > "$source/debian/changelog" <<CHANGES
octave-$name ($version-1) unstable; urgency=medium

  * Release $version; see NEWS.

 -- $maintainer  $(LC_ALL=C date -R -u -d "$release_date 12:00")
CHANGES

log=$work/build.log
if ! (cd "$source" && dpkg-buildpackage -us -uc -b) > "$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "build_deb.sh: dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi
# dh_octave_check passes when it finds no test at all, and counts a
# failing debian/check.m (where dh-octave 1.18 runs the help files' tests)
# as one known failure, not a failure: every test must have passed, and
# each command's help file must have had tests, whether dh_octave_check
# ran them from inst/ or debian/check.m from the installed package (both
# print "[FILE]", then "N tests, N passed, ...").
summary=$(grep -m1 '^Summary: ' "$log" || true)
echo "dh_octave_check: ${summary:-no summary}"
if ! [[ $summary =~ ^Summary:\ ([0-9]+)\ tests,\ ([0-9]+)\ passed ]] \
    || [ "${BASH_REMATCH[1]}" -eq 0 ] || [ "${BASH_REMATCH[1]}" -ne "${BASH_REMATCH[2]}" ]; then
  echo "build_deb.sh: the package's own tests did not all run and pass; see $log" >&2
  exit 1
fi
for command in $(sed -n 's/^PLUGINS := //p' "$source/src/plugins.mk"); do
  # The first count after the file's "[FILE]" line (test's own output between).
  counts=$(awk -v file="$command.m" '
    /^\[.*\]$/ { name = substr($0, 2, length($0) - 2); sub(/.*\//, "", name); at = (name == file) }
    at && /^[0-9]+ tests?, [0-9]+ passed/ { print $1, $3; exit }' "$log")
  read -r ran passed <<< "${counts:-0 0}"
  if [ "$ran" -eq 0 ] || [ "$ran" -ne "$passed" ]; then
    echo "build_deb.sh: $command.m's tests did not run and pass in dh_octave_check; see $log" >&2
    exit 1
  fi
done
deb=$(ls "$work"/octave-"$name"_"$version"-1_*.deb)
mv "$deb" "$out_dir/"
rm -rf "$work"
echo "$out_dir/$(basename "$deb")"
