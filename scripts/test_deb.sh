#!/usr/bin/env bash
# The Debian package on this machine, as a user gets it: builds it
# (scripts/package.sh --deb), installs it with dpkg -i, runs the whole
# Octave suite and the package's own tests after `pkg load pooling`, then
# purges it and checks that nothing is left. For a dedicated machine such
# as CI's: it installs into the system, and refuses to run where the
# package is already installed. Needs root (or sudo).
# Usage: bash scripts/test_deb.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
deb_name=octave-pooling
if dpkg-query -W -f='${Status}' "$deb_name" 2>/dev/null | grep -q "ok installed"; then
  echo "test_deb.sh: $deb_name is already installed here; this test would remove it" >&2
  exit 1
fi

out=build/test-deb
lines=$(bash scripts/package.sh --deb "$out")
deb=$(tail -n 2 <<< "$lines" | head -n 1)
echo "== dpkg -i $deb"
purge() { "${as_root[@]}" dpkg --purge "$deb_name" > /dev/null; }
trap purge EXIT
"${as_root[@]}" dpkg -i "$deb"

# A scratch home and folder: Octave's test runner writes fntests.log.
scratch=$repo/$out/octave-home
rm -rf "$scratch"
mkdir -p "$scratch"
octave=(env HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_DATA_HOME="$scratch/.local/share"
        octave-cli -q -f --no-history)
suite=$repo/tests/octave
echo "== the Octave suite after pkg load pooling"
(cd "$scratch"
 "${octave[@]}" "$suite/run_octave_tests.m" --package pooling
 for boundary in "$suite"/boundary/*_test.m; do
   "${octave[@]}" "$suite/run_octave_tests.m" --package pooling "$boundary"
 done
 echo "== the package's own tests"
 "${octave[@]}" "$repo/tests/package/run_package_tests.m" pooling)

echo "== dpkg --purge $deb_name"
trap - EXIT
purge
left=$(find /usr/share/octave/packages /usr/lib/*/octave/packages -maxdepth 1 -name 'pooling-*' 2>/dev/null || true)
listed=$("${octave[@]}" --eval "disp (numel (pkg ('list', 'pooling')))")
if [ -n "$left" ] || [ "$listed" != 0 ] || dpkg-query -W "$deb_name" > /dev/null 2>&1; then
  echo "test_deb.sh: left after purge: ${left:-} (pkg list: $listed)" >&2
  exit 1
fi
rm -rf "$scratch"
echo "$deb_name: installed, tested and purged"
