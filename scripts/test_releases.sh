#!/usr/bin/env bash
# The project as a newcomer gets it on other Debian releases. For each
# SUITE: a root file system of that release made with debootstrap (minbase)
# from the Debian archive this machine's apt uses, a clean clone of the
# project's committed HEAD in it (/root/pooling), and there, as root, in
# order: scripts/demo.sh, scripts/test.sh, scripts/package.sh --deb and
# scripts/test_deb.sh, which install what they need themselves, and where
# the release has compilers users build with beside its default (Debian
# 11: GCC 9 and Clang 11; testing: its newest Clang), scripts/
# test_compilers.sh with them. Prints a
# line per step with its result and time, and ends with "N passed,
# M failed"; each step's whole log is kept in build/test-releases/.
# Needs root: it runs debootstrap and chroot and mounts /proc and /dev in
# the roots, only while they are used.
# Usage: bash scripts/test_releases.sh [--fresh] [--keep] [--repo REPO] [--ref REF] [SUITE...]
#   SUITE       a suite or codename of the archive (default: bullseye trixie
#               forky: Debian 11, 13 and testing; 12 is CI's own machine)
#   --fresh     debootstrap anew instead of copying the cached base (which
#               the new one replaces); also POOLING_RELEASES_FRESH=1
#   --keep      keep the roots, unmounted, to look into after the run
#   --repo REPO the repository to clone (default: this one)
#   --ref REF   the commit to test (default: HEAD of REPO)
# Roots, and the pristine debootstrap result of each release kept between
# runs, live under POOLING_RELEASES_DIR (default /var/tmp/pooling-releases):
# outside any clone, so no `rm -rf build*` or git walks into a mounted /dev.
set -euo pipefail
cd "$(dirname "$0")/.."
project=$(pwd)

usage() {
  echo "usage: bash scripts/test_releases.sh [--fresh] [--keep] [--repo REPO] [--ref REF] [SUITE...]" >&2
  exit 2
}
fresh=${POOLING_RELEASES_FRESH:-0}
keep=0
repo=$project
ref=HEAD
suites=()
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --keep) keep=1 ;;
    --repo) [ $# -ge 2 ] || usage; repo=$2; shift ;;
    --ref) [ $# -ge 2 ] || usage; ref=$2; shift ;;
    -*) usage ;;
    *) suites+=("$1") ;;
  esac
  shift
done
[ ${#suites[@]} -gt 0 ] || suites=(bullseye trixie forky)
for suite in "${suites[@]}"; do
  if ! [[ $suite =~ ^[a-z][a-z0-9.-]*$ ]]; then
    echo "test_releases.sh: '$suite' is not a suite name" >&2
    exit 2
  fi
done
if [ "$(printf '%s\n' "${suites[@]}" | sort | uniq -d)" != "" ]; then
  echo "test_releases.sh: a suite is named twice" >&2
  exit 2
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "test_releases.sh: needs root (it runs debootstrap and chroot and mounts /proc and /dev" \
       "in the roots): sudo bash scripts/test_releases.sh" >&2
  exit 1
fi

bash scripts/install_deps.sh releases
rev=$(git -C "$repo" rev-parse --verify -q "$ref^{commit}") || {
  echo "test_releases.sh: no commit '$ref' in $repo" >&2
  exit 2
}

# The archive this machine's apt uses: the first URI of a source for this
# release's own suite (deb822 files, then sources.list), else the first
# source at all. Prints "match URI" and "other URI" lines.
host_mirrors() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if compgen -G '/etc/apt/sources.list.d/*.sources' > /dev/null; then
    awk -v want="$codename" '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = suites = uris = ""; enabled = 1
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^[ \t]*#/) continue
          split($i, kv, ":"); key = tolower(kv[1]); value = substr($i, length(kv[1]) + 2)
          if (key == "types") types = " " value " "
          else if (key == "suites") suites = " " value " "
          else if (key == "uris") uris = value
          else if (key == "enabled" && value ~ /no/) enabled = 0
        }
        gsub(/[ \t]+/, " ", types); gsub(/[ \t]+/, " ", suites)
        if (enabled && types ~ / deb / && split(uris, u, " ") > 0)
          print (want != "" && suites ~ (" " want " ") ? "match " : "other ") u[1]
      }' /etc/apt/sources.list.d/*.sources
  fi
  if [ -f /etc/apt/sources.list ]; then
    sed -E 's/\[[^]]*\]//' /etc/apt/sources.list |
      awk -v want="$codename" '$1 == "deb" { print ($3 == want ? "match " : "other ") $2 }'
  fi
}
mirrors=$(host_mirrors)
mirror=$( (grep '^match ' <<< "$mirrors"; grep '^other ' <<< "$mirrors") | head -n 1 | cut -d' ' -f2) || true
mirror=${POOLING_RELEASES_MIRROR:-$mirror}
mirror=${mirror%/}
if [ -z "$mirror" ]; then
  echo "test_releases.sh: found no Debian archive in /etc/apt/sources.list{,.d/*.sources};" \
       "set POOLING_RELEASES_MIRROR" >&2
  exit 1
fi

work=${POOLING_RELEASES_DIR:-/var/tmp/pooling-releases}
logs=$project/build/test-releases
mkdir -p "$work/bases" "$work/runs" "$logs"
rm -f "$logs"/*.log

# --- Cleanup: on every exit path, nothing of a run is left running or mounted.
made=()     # the trees this run made: roots, a debootstrap in progress
child=      # the background job running now (its own process group)
current=    # its suite and step

# PIDs of the processes whose root directory is $1 or inside it.
procs_in() {
  local link target pid
  for link in /proc/[0-9]*/root; do
    target=$(readlink "$link" 2> /dev/null) || continue
    case "$target" in
      "$1" | "$1"/*) pid=${link#/proc/}; echo "${pid%/root}" ;;
    esac
  done
}
end_procs() {
  local pids signal try
  for signal in TERM KILL; do
    for try in 1 2 3 4 5 6 7 8 9 10; do
      pids=$(procs_in "$1")
      [ -n "$pids" ] || return 0
      [ "$try" -eq 1 ] && kill -s "$signal" $pids 2> /dev/null || true
      sleep 0.5
    done
  done
  pids=$(procs_in "$1")
  [ -z "$pids" ] || echo "test_releases.sh: still running in $1: $pids" >&2
}
# Mount points at $1 or under it.
mounts_in() {
  awk -v dir="$1" '$5 == dir || index($5, dir "/") == 1 { print $5 }' /proc/self/mountinfo
}
unmount_in() {
  local mount try
  for try in 1 2 3 4 5; do
    [ -n "$(mounts_in "$1")" ] || return 0
    for mount in $(mounts_in "$1"); do
      umount -R "$mount" 2> /dev/null || true
    done
    [ -n "$(mounts_in "$1")" ] || return 0
    sleep 1
  done
  echo "test_releases.sh: still mounted under $1:" $(mounts_in "$1") >&2
  return 1
}
# Ends what runs in a tree and unmounts it; removes it unless asked to keep
# it. Never removes a tree while anything is mounted in it.
release_tree() {
  end_procs "$1"
  unmount_in "$1" || { echo "test_releases.sh: left $1 in place" >&2; return 1; }
  if [ "${2:-}" != keep ]; then
    rm -rf --one-file-system "$1"
  fi
}
cleanup() {
  local status=$? tree
  trap - EXIT INT TERM
  if [ -n "$child" ]; then
    [ "$status" -lt 128 ] || echo "test_releases.sh: stopped by a signal during $current"
    kill -TERM -- -"$child" 2> /dev/null || true
    wait "$child" 2> /dev/null || true
  fi
  for tree in "${made[@]}" "$work"/bases/.new-*-$$ "$work"/bases/.old-*-$$; do
    [ -e "$tree" ] || continue
    if [ "$keep" -eq 1 ] && [ "${tree%/*}" = "$run" ]; then
      release_tree "$tree" keep || status=1
    else
      release_tree "$tree" || status=1
    fi
  done
  if [ -n "$run" ]; then
    if [ "$keep" -eq 1 ]; then
      rm -f "$run"/*.Release "$run"/*.Release.log
    else
      release_tree "$run" || status=1
    fi
    rm -f "$run.pid"
  fi
  exit "$status"
}
run=
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Background jobs in process groups of their own, ended as one on exit.
set -m
run=$(mktemp -d "$work/runs/XXXXXX")
echo $$ > "$run.pid"

# What a run killed outright (SIGKILL, a power cut) left: its roots, and a
# debootstrap it had begun, ended, unmounted and removed.
for pid_file in "$work"/runs/*.pid; do
  pid=$(cat "$pid_file" 2> /dev/null) || continue
  if [ "$pid" != $$ ] && ! kill -0 "$pid" 2> /dev/null; then
    echo "Removing what the run of PID $pid left in $work"
    for tree in "${pid_file%.pid}" "$work"/bases/.new-*-"$pid" "$work"/bases/.old-*-"$pid"; do
      [ ! -e "$tree" ] || release_tree "$tree" || exit 1
    done
    rm -f "$pid_file"
  fi
done

# --- Each suite's Release file first: an unknown suite or an archive out of
# reach stops the run at once. The file is only read here: debootstrap and
# apt check the signed one against the archive's keys.
declare -A codename_of testing_of
for suite in "${suites[@]}"; do
  release=$run/$suite.Release
  if ! /usr/lib/apt/apt-helper -o APT::Sandbox::User=root -o Acquire::Retries=0 \
       -o Acquire::http::Timeout=20 download-file "$mirror/dists/$suite/Release" "$release" \
       > "$release.log" 2>&1; then
    if grep -q ' 404 ' "$release.log"; then
      echo "test_releases.sh: the archive $mirror has no suite '$suite'" >&2
    else
      echo "test_releases.sh: cannot reach the archive $mirror for suite '$suite':" >&2
      grep '^E: ' "$release.log" | head -n 1 >&2
    fi
    exit 1
  fi
  codename_of[$suite]=$(sed -n 's/^Codename: *//p' "$release")
  [ -n "${codename_of[$suite]}" ] || codename_of[$suite]=$suite
  testing_of[$suite]=0
  [ "$(sed -n 's/^Suite: *//p' "$release")" = testing ] && testing_of[$suite]=1
  rm -f "$release" "$release.log"
done
echo "Archive $mirror; commit $(git -C "$repo" log -1 --format='%h %s' "$rev")"

# Makes the root $2 of suite $1: the cached pristine debootstrap result,
# made first when missing, older than a week or when asked, then copied;
# then this machine's network settings and the clone of the project.
make_root() {
  local suite=$1 root=$2 codename=${codename_of[$1]} base new old had_base script=()
  base=$work/bases/$codename
  if [ "$fresh" -eq 1 ] || [ ! -d "$base" ] || [ -n "$(find "$base" -maxdepth 0 -mtime +7)" ]; then
    new=$work/bases/.new-$codename-$$
    had_base=0
    [ ! -d "$base" ] || had_base=1
    # Bookworm's debootstrap has no script for later releases; sid's fits.
    [ -e "/usr/share/debootstrap/scripts/$codename" ] || script=(/usr/share/debootstrap/scripts/sid)
    echo "== debootstrap --variant=minbase $codename $new $mirror ${script[*]}"
    debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
      "$codename" "$new" "$mirror" "${script[@]}"
    if [ "$had_base" -eq 0 ] && [ -d "$base" ]; then
      release_tree "$new"  # another run made one meanwhile
    else
      # Replaced whole, by renames, so another run never copies half a base.
      old=$work/bases/.old-$codename-$$
      [ ! -d "$base" ] || mv -T "$base" "$old"
      mv -T "$new" "$base"
      [ ! -d "$old" ] || release_tree "$old"
    fi
  fi
  echo "== copy of $base"
  cp -a "$base" "$root"
  echo "deb $mirror $codename main" > "$root/etc/apt/sources.list"
  if [ "${testing_of[$suite]}" -eq 1 ]; then
    cat > "$root/etc/apt/apt.conf.d/80pooling-testing-valid-until" <<'EOF'
// The testing suite's Release file is valid for a week only, and the
// archive reached from here may serve one past that date: apt would refuse
// it as expired. A stable release's Release file does not expire.
Acquire::Check-Valid-Until "false";
EOF
  fi
  # What the installer leaves on a real system: the name service settings.
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  echo "== git clone $repo at $rev"
  git clone -q --no-checkout "$repo" "$root/root/pooling"
  git -C "$root/root/pooling" cat-file -e "$rev^{commit}" 2> /dev/null ||
    git -C "$root/root/pooling" fetch -q "$repo" "$rev"
  git -C "$root/root/pooling" checkout -q --detach "$rev"
}

# A command inside the root $1, in the clone, with a login's environment.
in_root() {
  chroot "$1" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/pooling && $2"
}

passed=0
failed=0
skipped=0
# Runs step $2 of suite $1 (the rest: the command) in the background, into
# its log, prints its line and sets step_status. Called as a plain command,
# never as a condition: there bash would run a function step without -e.
step() {
  local suite=$1 name=$2 log start
  shift 2
  log=$logs/$suite-${name//[^a-z0-9_.-]/_}.log
  start=$SECONDS
  current="$suite $name"
  "$@" > "$log" 2>&1 < /dev/null &
  child=$!
  step_status=0
  wait "$child" || step_status=$?
  child=
  if [ "$step_status" -eq 0 ]; then
    printf '%-8s %-26s passed   %4d s\n' "$suite" "$name" $((SECONDS - start))
    passed=$((passed + 1))
  else
    printf '%-8s %-26s FAILED   %4d s  (exit %d, log %s)\n' "$suite" "$name" \
      $((SECONDS - start)) "$step_status" "$log"
    tail -n 25 "$log" | sed 's/^/    | /'
    failed=$((failed + 1))
  fi
}

# The compilers of a release, by codename, that its default leaves out.
declare -A other_compilers=([bullseye]="g++-9 clang++-11" [forky]="clang++-newest")
for suite in "${suites[@]}"; do
  steps=("scripts/demo.sh" "scripts/test.sh" "scripts/package.sh --deb" "scripts/test_deb.sh")
  compilers=${other_compilers[${codename_of[$suite]}]:-}
  [ -z "$compilers" ] || steps+=("scripts/test_compilers.sh $compilers")
  root=$run/$suite
  made+=("$root")
  step "$suite" "root (${codename_of[$suite]})" make_root "$suite" "$root"
  if [ "$step_status" -ne 0 ]; then
    for name in "${steps[@]}"; do
      printf '%-8s %-26s skipped (no root)\n' "$suite" "$name"
      skipped=$((skipped + 1))
    done
    continue
  fi
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  for name in "${steps[@]}"; do
    step "$suite" "$name" in_root "$root" "bash $name"
  done
  if [ "$keep" -eq 1 ]; then
    release_tree "$root" keep
  else
    release_tree "$root"
  fi
done
[ "$keep" -eq 0 ] || echo "Roots kept (unmounted) in $run"

summary="$passed passed, $failed failed"
[ "$skipped" -eq 0 ] || summary+=", $skipped skipped"
echo "$summary"
[ "$failed" -eq 0 ] && [ "$skipped" -eq 0 ]
