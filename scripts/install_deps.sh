#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need
# and this machine lacks. Installs nothing when all of it is there.
# Usage: bash scripts/install_deps.sh [bench|reliability|package|deb|cpu-levels|aarch64|windows|release|releases|compiler PACKAGE...|installed PATTERN|restore FILE]
#   (none): what scripts/test.sh needs.
#   bench: also the peer libraries the stand-in benchmark sets beside the
#   plug-ins (scripts/bench.sh): XNNPACK with its thread pool's header, and
#   oneDNN. Those this release of Debian lacks are left out, with a line:
#   the benchmark skips a peer it does not find. The tests never need them.
#   reliability: also clang with its sanitizer and libFuzzer runtimes, the
#   symbolizer for their reports, and valgrind (scripts/check_reliability.sh).
#   package: only what assembles the Octave package (scripts/package.sh).
#   deb: that, and Octave and dh-octave, which build the Debian package.
#   cpu-levels: also qemu-user, whose emulated processors hold a program to
#   their instruction set (scripts/test_cpu_levels.sh).
#   aarch64: only what the cross build for 64-bit ARM Linux and its run
#   under emulation need (scripts/test_aarch64.sh).
#   windows: only what the Windows cross build and its tests under wine
#   need (scripts/test_windows.sh): mingw-w64 with the posix thread model,
#   its binutils, GoogleTest's sources and wine.
#   release: only what makes the MATLAB archives and checks them as
#   unpacked (scripts/release.sh): the Linux build and its tests, the
#   Windows cross build and wine, zip and unzip, and octave-cli for the
#   help.
#   releases: only what makes root file systems of other Debian releases
#   (scripts/test_releases.sh): debootstrap, the archive's keys, git.
#   compiler PACKAGE...: what scripts/test.sh needs, and the packages named
#   (another compiler, scripts/test_compilers.sh).
#   installed PATTERN: installs nothing; prints the installed packages whose
#   names match the extended regular expression PATTERN, a line each with
#   apt's mark (auto or manual), for restore.
#   restore FILE: installs again those of the packages FILE lists (as
#   installed prints them) that are no longer installed, with their marks:
#   another Clang's libomp-N-dev replaces one's (scripts/test_compilers.sh).
# When another apt-get or dpkg holds the package manager's locks, it waits
# for them, up to POOLING_APT_LOCK_TIMEOUT seconds (default 600).
set -euo pipefail

build_tools=(cmake make g++)
# octave-cli and mkoctfile: the Octave builds and suite. Octave's
# development files are octave-dev from Debian 12 on and liboctave-dev
# before (Debian 11; Debian 12 keeps it as a transitional package, 13 has
# none): the name is settled below, from what is installed or what apt
# offers.
octave_dev=octave-dev
octave_tools=(octave "$octave_dev")
# The Debian package, built with dh-octave. dpkg-buildpackage refuses to
# build without build-essential, which dpkg-dev only recommends.
deb_tools=(dpkg-dev build-essential debhelper dh-octave)
# git: the reproducible-package test copies the files git lists.
# gnuplot-nox: the graphics toolkit octave-cli draws with where there is
# no display (the demonstration's pictures, the test of the package's demos).
packages=("${build_tools[@]}" binutils libgtest-dev libbenchmark-dev git
          "${octave_tools[@]}" "${deb_tools[@]}" gnuplot-nox)
# The Windows cross build and its runs under wine.
windows_tools=(cmake make libgtest-dev g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               wine64 wine)
# The benchmark's peers, each optional.
bench_peers=(libxnnpack-dev libpthreadpool-dev libdnnl-dev)
case "${1:-}" in
  bench)
    for package in "${bench_peers[@]}"; do
      if [ -n "$(apt-cache policy "$package" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '^(none)$')" ]; then
        packages+=("$package")
      else
        echo "install_deps.sh: this release offers no $package (or apt-get update has not run); the benchmark skips its peer" >&2
      fi
    done ;;
  reliability) packages+=(clang-14 libclang-rt-14-dev llvm-14 valgrind) ;;
  package) packages=("${build_tools[@]}") ;;
  deb) packages=("${build_tools[@]}" "${octave_tools[@]}" "${deb_tools[@]}") ;;
  cpu-levels) packages+=(qemu-user) ;;
  # The cross compiler brings the cross binutils and the target's C and C++
  # libraries; GoogleTest is built for the target from libgtest-dev's sources.
  aarch64) packages=(cmake make libgtest-dev g++-aarch64-linux-gnu qemu-user) ;;
  windows) packages=("${windows_tools[@]}") ;;
  release) packages=("${build_tools[@]}" binutils libgtest-dev "${windows_tools[@]}" zip unzip
                     octave) ;;
  releases) packages=(debootstrap debian-archive-keyring git) ;;
  compiler) packages+=("${@:2}") ;;
  installed)
    [ $# -eq 2 ] || { echo "usage: bash scripts/install_deps.sh installed PATTERN" >&2; exit 2; }
    auto=$(apt-mark showauto)
    dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' |
      awk -v pattern="$2" '$1 == "ii" && $2 ~ pattern { print $2 }' |
      while read -r package; do
        if grep -qxF "$package" <<< "$auto"; then echo "$package auto"; else echo "$package manual"; fi
      done
    exit 0 ;;
  restore)
    [ $# -eq 2 ] && [ -f "$2" ] ||
      { echo "usage: bash scripts/install_deps.sh restore FILE" >&2; exit 2; }
    packages=($(awk '{ print $1 }' "$2")) ;;
  "") ;;
  *) echo "usage: bash scripts/install_deps.sh [bench|reliability|package|deb|cpu-levels|aarch64|windows|release|releases|compiler PACKAGE...|installed PATTERN|restore FILE]" >&2
     exit 2 ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
# Octave's development files under the name this release gives them: the
# one installed, else the first of the names that apt has a version of.
octave_dev_names=(octave-dev liboctave-dev)
octave_dev_name() {
  local name
  for name in "${octave_dev_names[@]}"; do
    if installed "$name"; then echo "$name"; return; fi
  done
  for name in "${octave_dev_names[@]}"; do
    if [ -n "$(apt-cache policy "$name" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '^(none)$')" ]; then
      echo "$name"
      return
    fi
  done
  echo "${octave_dev_names[0]}"  # neither: apt-get says so
}
missing_packages() {
  local package
  for package in "${packages[@]}"; do
    if [ "$package" = "$octave_dev" ]; then
      package=$(octave_dev_name)
    fi
    installed "$package" || echo "$package"
  done
}
missing=($(missing_packages))
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)

# apt takes its locks with fcntl(2) and fails at once on one that another
# apt-get or dpkg holds. DPkg::Lock::Timeout makes apt-get install wait for
# dpkg's locks, but apt-get update's lock on the package lists
# (/var/lib/apt/lists/lock) is not covered (apt 2.6, 3.0 and 3.3): a command
# that failed on a lock is run again until the deadline.
lock_timeout=${POOLING_APT_LOCK_TIMEOUT:-600}
deadline=$((SECONDS + lock_timeout))
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
apt_get() {
  local status waiting=0
  while :; do
    status=0
    # Standard error kept, to tell a lock from other errors; shown as it
    # comes but while waiting, when it would repeat the lock's holder.
    { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get \
        -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" \
        2>&1 1>&3 3>&- | if [ "$waiting" -eq 0 ]; then tee "$errors"; else cat > "$errors"; fi >&2 3>&-
    } 3>&1 || status=${PIPESTATUS[0]}
    if [ "$status" -eq 0 ] || ! grep -q '^E: Could not get lock' "$errors"; then
      [ "$waiting" -eq 0 ] || cat "$errors" >&2
      return "$status"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "install_deps.sh: the package manager's lock was still held after ${lock_timeout} s" \
           "(another apt-get or dpkg is running; POOLING_APT_LOCK_TIMEOUT sets the wait):" >&2
      grep -m 1 '^E: Could not get lock' "$errors" >&2
      return 1
    fi
    [ "$waiting" -eq 1 ] ||
      echo "install_deps.sh: waiting up to ${lock_timeout} s for the package manager's lock" >&2
    waiting=1
    sleep 5
  done
}

apt_get update -q
# The lists just read may offer another name of Octave's development files.
missing=($(missing_packages))
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
apt_get install -y -q --no-install-recommends "${missing[@]}"
if [ "${1:-}" = restore ]; then
  # apt-get marks what it installs as asked for by hand: the marks as they were.
  put_back_auto=($(awk '$2 == "auto" { print $1 }' "$2" |
                   grep -xF -f <(printf '%s\n' "${missing[@]}") || true))
  [ ${#put_back_auto[@]} -eq 0 ] || "${as_root[@]}" apt-mark auto "${put_back_auto[@]}" > /dev/null
fi
