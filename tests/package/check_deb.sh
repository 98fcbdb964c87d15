#!/usr/bin/env bash
# Checks the Debian package built from the Octave package: its name,
# version and dependencies, and that it holds exactly the commands with
# their help files beside them, the package's Contents.m and its own records.
# Usage: bash tests/package/check_deb.sh DEB_DIR TARBALL
#   DEB_DIR holds the one octave-NAME_*.deb to check, built on this
#   machine; TARBALL the Octave package it was built from (for its name and
#   version).
set -euo pipefail
deb_dir=$1
tarball=$2
description() { tar -xzOf "$tarball" --wildcards '*/DESCRIPTION' | sed -n "s/^$1: //p"; }
name=$(description Name)
version=$(description Version)
# dh-octave writes the version of the Octave that built the package (this
# machine's, as dh-octave asks it) and the binary interface that Octave's
# Debian packages provide, not DESCRIPTION's oldest tested version. The
# octave-abi-N is provided by the package octave itself from Debian 12 on,
# and on Debian 11 by its library package (liboctave8), which octave
# depends on: asked of octave and of every package it depends on.
octave_version=$(octave-config --print VERSION | sed 's/-rc/~rc/')
octave_and_its_depends=(octave $(dpkg-query -W -f='${Depends}' octave |
  tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/:.*//; s/[[:space:]]//g' | sed '/^$/d' | sort -u))
octave_abi=$(dpkg-query -W -f='${Provides}\n' "${octave_and_its_depends[@]}" 2> /dev/null |
  grep -Eo 'octave-abi-[0-9]+' | sort -u || true)
if [ -z "$octave_version" ] || [ "$(wc -w <<< "$octave_abi")" -ne 1 ]; then
  echo "check_deb.sh: the installed Octave's version (\"$octave_version\") or its one octave-abi-N" \
       "(\"$octave_abi\") not found" >&2
  exit 1
fi
debs=("$deb_dir"/octave-"$name"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single octave-$name .deb in $deb_dir" >&2; exit 1; }
deb=${debs[0]}
failures=0
expect() {  # expect WHAT ACTUAL PATTERN: ACTUAL must match the extended regex
  if ! grep -Eq "$3" <<< "$2"; then
    echo "$deb: $1 is \"$2\", expected to match $3" >&2
    failures=$((failures + 1))
  fi
}
expect Package "$(dpkg-deb -f "$deb" Package)" "^octave-$name\$"
expect Version "$(dpkg-deb -f "$deb" Version)" "^$version-1\$"
depends=$(dpkg-deb -f "$deb" Depends)
expect Depends "$depends" "(^|, )octave \(>= ${octave_version//./\\.}\)(,|\$)"
expect Depends "$depends" "(^|, )$octave_abi(,|\$)"

# Every regular file, folders left out, against the list of what belongs.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
arch_dir="usr/lib/[a-z0-9_-]+/octave/packages/$name-$version/[a-z0-9_]+-[a-z0-9_-]+-api-v[0-9]+"
package_dir="usr/share/octave/packages/$name-$version"
info_dir="$package_dir/packinfo"
# The package's commands, as its Makefile builds them: each one's help
# file and .mex.
commands=$(tar -xzOf "$tarball" --wildcards '*/src/plugins.mk' | sed -n 's/^PLUGINS := //p')
[ -n "$commands" ] || { echo "$tarball: no PLUGINS in src/plugins.mk" >&2; exit 1; }
expected=()
for command in $commands; do
  expected+=("$arch_dir/$command\.m" "$arch_dir/$command\.mex")
done
# Contents.m, with doc-cache, the index of its help that pkg install
# writes for a folder holding .m files.
expected+=("$package_dir/Contents\.m" "$package_dir/doc-cache"
  "$info_dir/CITATION" "$info_dir/DESCRIPTION" "$info_dir/INDEX" "$info_dir/NEWS"
  "usr/share/doc/octave-$name/NEWS" "usr/share/doc/octave-$name/changelog\.Debian\.gz"
  "usr/share/doc/octave-$name/copyright")
expected_count=${#expected[@]}
actual_count=$(wc -l <<< "$files")
if [ "$actual_count" -ne "$expected_count" ]; then
  echo "$deb holds $actual_count files, expected $expected_count:" >&2
  echo "$files" >&2
  failures=$((failures + 1))
fi
for pattern in "${expected[@]}"; do
  expect "the file list" "$files" "^$pattern\$"
done
# The help files sit in one folder with their .mex files.
[ "$(grep -E "/($(tr ' ' '|' <<< "$commands"))\.(m|mex)\$" <<< "$files" | xargs -n1 dirname |
     sort -u | wc -l)" -eq 1 ] || {
  echo "$deb: the .mex and help files are not in one folder" >&2; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Version), Depends: $depends; $actual_count files as expected"
