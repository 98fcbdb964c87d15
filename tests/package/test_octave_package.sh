#!/usr/bin/env bash
# The Octave package as a user installs it, into a package folder of the
# test's own, so that neither the real user's Octave nor a package
# installed for the machine or the user is seen or touched: pkg install,
# the whole Octave suite, the package's own tests and its demos after pkg
# load, its citation, description and folder help (Contents.m), pkg
# uninstall, and nothing left.
# Every Octave session points pkg at that folder (POOLING_PACKAGE_DIR,
# tests/package/use_test_packages.m). A decoy package of the same name,
# installed for the scratch home's user beforehand, must come out of it
# untouched: a session that looks at Octave's own lists loads it, and
# fails, or replaces or removes it.
# Usage: bash tests/package/test_octave_package.sh TARBALL SCRATCH_DIR
# POOLING_WARNINGS_AS_ERRORS=1 in the environment reaches the package's
# Makefile and turns compiler warnings into errors; POOLING_SKIP_DEMOS=1
# leaves out the demos (CTest sets it where gnuplot is missing).
set -euo pipefail
tarball=$(realpath "$1")
scratch=$2
here=$(cd "$(dirname "$0")" && pwd)
suite=$here/../octave
octave=(${OCTAVE_CLI:-octave-cli} -q -f --no-history)

rm -rf "$scratch"
mkdir -p "$scratch/home"
scratch=$(realpath "$scratch")
export HOME=$scratch/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
packages=$scratch/test-packages
# Octave code that points pkg at the test's package folder first.
use_test_packages="addpath ('$here'); use_test_packages (); rmpath ('$here');"
# pkg test writes fntests.log into the current folder.
cd "$scratch"

name=$(tar -xzOf "$tarball" --wildcards '*/DESCRIPTION' | sed -n 's/^Name: //p')
version=$(tar -xzOf "$tarball" --wildcards '*/DESCRIPTION' | sed -n 's/^Version: //p')
news_version=$(tar -xzOf "$tarball" --wildcards '*/NEWS' | grep -m1 -o "$name [0-9][0-9a-zA-Z.+~-]*" || true)
if [ "$news_version" != "$name $version" ]; then
  echo "NEWS starts with \"$news_version\", not the entry for $name $version" >&2
  exit 1
fi

# The decoy: the package's name and commands, each of which fails, at a
# version of its own, in the scratch user's own list, where a session not
# pointed at the package folder finds it.
decoy_version=0.0.1
decoy=$scratch/decoy/$name-$decoy_version
mkdir -p "$decoy/inst"
printf '%s\n' "Name: $name" "Version: $decoy_version" "Date: 2000-01-01" \
  "Title: Decoy" "Author: Test" "Maintainer: Test" "Categories: Decoy" \
  "Description: a package of the same name installed before the test" > "$decoy/DESCRIPTION"
echo "Decoy" > "$decoy/COPYING"
for command in $(tar -xzOf "$tarball" --wildcards '*/src/plugins.mk' | sed -n 's/^PLUGINS := //p'); do
  printf '%s\n' "function varargout = $command (varargin)" "% A decoy." \
    "  error ('$command: the decoy installed before the test, not the package under test');" \
    "end" > "$decoy/inst/$command.m"
done
tar -czf "$decoy.tar.gz" -C "$scratch/decoy" "$name-$decoy_version"
# -local: as root the default is a global install.
"${octave[@]}" --eval "pkg install -local '$decoy.tar.gz'" > /dev/null
# What a session with Octave's own lists sees of it: its version, its list
# and folder, and their contents.
decoy_state() {
  local seen
  seen=$("${octave[@]}" --eval "p = pkg ('list', '$name');
    assert (numel (p) == 1, 'no $name in the scratch user''s list');
    printf ('%s\n%s\n%s\n', p{1}.version, pkg ('local_list'), p{1}.dir);")
  echo "$seen"
  sed -n 2p <<< "$seen" | xargs -d '\n' sha1sum
  find "$(sed -n 3p <<< "$seen")" -type f -exec sha1sum {} + | sort
}
decoy_before=$(decoy_state)

export POOLING_PACKAGE_DIR=$packages
echo "== pkg install -local $tarball, into $packages"
"${octave[@]}" --eval "$use_test_packages pkg install -local '$tarball'"

echo "== the Octave suite after pkg load $name"
"${octave[@]}" "$suite/run_octave_tests.m" --package "$name"
for boundary in "$suite"/boundary/*_test.m; do
  "${octave[@]}" "$suite/run_octave_tests.m" --package "$name" "$boundary"
done

echo "== the package's own tests, as pkg test runs them"
"${octave[@]}" "$here/run_package_tests.m" "$name"

if [ "${POOLING_SKIP_DEMOS:-0}" = 1 ]; then
  echo "== the demos: skipped, no gnuplot to draw them with"
else
  echo "== the demos, as demo NAME N runs them, headless"
  "${octave[@]}" "$here/run_package_demos.m" "$name"
fi

echo "== citation $name, the description pkg describe shows, help $name-$version (Contents.m)"
"${octave[@]}" --eval "$use_test_packages pkg load $name;
  text = evalc ('citation $name');
  assert (! isempty (strfind (text, 'version $version')), 'citation $name printed: %s', text);
  text = evalc ('help $name-$version');
  assert (! isempty (strfind (text, 'Version $version')), 'help $name-$version printed: %s', text);
  desc = pkg ('describe', '$name');
  assert (isempty (strfind (desc{1}.description, '  ')), 'doubled spaces: %s', desc{1}.description);"

echo "== pkg uninstall -local $name"
"${octave[@]}" --eval "$use_test_packages pkg uninstall -local $name; assert (isempty (pkg ('list')))"
left=$(find "$packages" -iname "*$name*" -o -name '*.mex' -o -name local_packages)
if [ -n "$left" ]; then
  echo "left after uninstall:" >&2
  echo "$left" >&2
  exit 1
fi
decoy_after=$(decoy_state)
if [ "$decoy_after" != "$decoy_before" ] || [ "$(head -n 1 <<< "$decoy_after")" != "$decoy_version" ]; then
  echo "the package installed before the test was touched; before:" >&2
  echo "$decoy_before" >&2
  echo "after:" >&2
  echo "$decoy_after" >&2
  exit 1
fi
echo "$name $version: installed, tested and uninstalled"
