#!/usr/bin/env bash
# The packages installed into this machine, as users get them: builds them
# (scripts/package.sh --deb), installs the .deb with dpkg -i, runs the
# whole Octave suite and the package's own tests after `pkg load pooling`,
# then purges it; then the same Octave package installed for every user
# with `pkg install -global`, its own tests, `pkg uninstall -global`. Each
# time checks that nothing is left, and puts back Octave's list of global
# packages as it was. For a dedicated machine such as CI's: it installs
# into the system, and refuses to run where the package is already
# installed for every user, by dpkg or by pkg install -global (it could
# not put that installation back). Needs root (or sudo).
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
# pkg install -global puts the package in the same folders as the .deb.
global_dirs=(/usr/share/octave/packages /usr/lib/*/octave/packages)
installed_globally=$(find "${global_dirs[@]}" -maxdepth 1 -name 'pooling-*' 2>/dev/null || true)
listed_globally=$(octave-cli -q -f --no-history --eval "[~, global_packages] = pkg ('list');
  disp (any (cellfun (@(p) strcmp (p.name, 'pooling'), global_packages)))")
if [ -n "$installed_globally" ] || [ "$listed_globally" != 0 ]; then
  echo "test_deb.sh: pooling is already installed for every user here (pkg install -global:" \
       "${installed_globally:-listed by pkg list}); this test would remove it" >&2
  exit 1
fi

out=build/test-deb
lines=$(bash scripts/package.sh --deb "$out")
tarball=$(tail -n 1 <<< "$lines")
deb=$(tail -n 2 <<< "$lines" | head -n 1)

# A scratch home and folder: Octave's test runner writes fntests.log.
scratch=$repo/$out/octave-home
rm -rf "$scratch"
mkdir -p "$scratch"
octave=(env HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_DATA_HOME="$scratch/.local/share"
        octave-cli -q -f --no-history)
suite=$repo/tests/octave

# Octave's trigger rewrites the list of global packages on dpkg -i and
# --purge, and pkg install -global creates it where it was missing.
global_list=$("${octave[@]}" --eval "disp (pkg ('global_list'))")
saved_list=$scratch/global_list.saved
[ -f "$global_list" ] && cp -p "$global_list" "$saved_list"
restore() {
  "${as_root[@]}" dpkg --purge "$deb_name" > /dev/null 2>&1 || true
  "${as_root[@]}" "${octave[@]}" --eval "pkg uninstall -global pooling" > /dev/null 2>&1 || true
  if [ -f "$saved_list" ]; then
    "${as_root[@]}" cp -p "$saved_list" "$global_list"
  else
    "${as_root[@]}" rm -f "$global_list"
  fi
}
trap restore EXIT
nothing_left() {
  local left listed
  left=$(find "${global_dirs[@]}" -maxdepth 1 -name 'pooling-*' 2>/dev/null || true)
  listed=$("${octave[@]}" --eval "disp (numel (pkg ('list', 'pooling')))")
  if [ -n "$left" ] || [ "$listed" != 0 ] || dpkg-query -W "$deb_name" > /dev/null 2>&1; then
    echo "test_deb.sh: left after $1: ${left:-} (pkg list: $listed)" >&2
    exit 1
  fi
}

echo "== dpkg -i $deb"
"${as_root[@]}" dpkg -i "$deb"
echo "== the Octave suite after pkg load pooling"
(cd "$scratch"
 "${octave[@]}" "$suite/run_octave_tests.m" --package pooling
 for boundary in "$suite"/boundary/*_test.m; do
   "${octave[@]}" "$suite/run_octave_tests.m" --package pooling "$boundary"
 done
 echo "== the package's own tests"
 "${octave[@]}" "$repo/tests/package/run_package_tests.m" pooling)

echo "== dpkg --purge $deb_name"
"${as_root[@]}" dpkg --purge "$deb_name"
nothing_left "dpkg --purge"

echo "== pkg install -global $tarball, the package's own tests, pkg uninstall -global"
"${as_root[@]}" "${octave[@]}" --eval "pkg install -global '$tarball'"
(cd "$scratch" && "${octave[@]}" "$repo/tests/package/run_package_tests.m" pooling)
"${as_root[@]}" "${octave[@]}" --eval "pkg uninstall -global pooling"
nothing_left "pkg uninstall -global"

trap - EXIT
restore
rm -rf "$scratch"
echo "$deb_name and pkg install -global: installed, tested and removed"
