#!/usr/bin/env bash
# The Octave package as a user installs it, in a scratch home so that the
# real user's Octave never sees it: pkg install, the whole Octave suite,
# the package's own tests and its demos after pkg load, its citation and
# description, pkg uninstall, and nothing left.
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
# pkg test writes fntests.log into the current folder.
cd "$scratch"

name=$(tar -xzOf "$tarball" --wildcards '*/DESCRIPTION' | sed -n 's/^Name: //p')
version=$(tar -xzOf "$tarball" --wildcards '*/DESCRIPTION' | sed -n 's/^Version: //p')
news_version=$(tar -xzOf "$tarball" --wildcards '*/NEWS' | grep -m1 -o "$name [0-9][0-9a-zA-Z.+~-]*" || true)
if [ "$news_version" != "$name $version" ]; then
  echo "NEWS starts with \"$news_version\", not the entry for $name $version" >&2
  exit 1
fi

echo "== pkg install -local $tarball"
# -local: as root the default is a global install.
"${octave[@]}" --eval "pkg install -local '$tarball'"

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

echo "== citation $name, and the description pkg describe shows"
"${octave[@]}" --eval "pkg load $name;
  text = evalc ('citation $name');
  assert (! isempty (strfind (text, 'version $version')), 'citation $name printed: %s', text);
  desc = pkg ('describe', '$name');
  assert (isempty (strfind (desc{1}.description, '  ')), 'doubled spaces: %s', desc{1}.description);"

echo "== pkg uninstall -local $name"
"${octave[@]}" --eval "pkg uninstall -local $name; assert (isempty (pkg ('list')))"
left=$(find "$HOME" -iname "*$name*" -o -name '*.mex' -o -name octave_packages)
if [ -n "$left" ]; then
  echo "left after uninstall:" >&2
  echo "$left" >&2
  exit 1
fi
echo "$name $version: installed, tested and uninstalled"
