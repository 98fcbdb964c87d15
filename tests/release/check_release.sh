#!/usr/bin/env bash
# Checks the MATLAB archives as a user gets them: each unpacked into a
# scratch folder, and there
#   - one top folder, the same in both, holding exactly every plug-in of
#     plugins.list with its help file, Contents.m, LICENSE, NEWS and
#     README.txt; the help files, Contents.m and NEWS the same bytes as the
#     Octave package's, LICENSE as its COPYING, and README.txt the same in
#     both archives;
#   - each plug-in held to its tables: mexFunction its one export, the
#     host calls it imports those allowed; on Linux it needs libmx.so and
#     libmex.so alone and no symbol version of any library; on Windows it
#     imports from libmx.dll, libmex.dll and the system's DLLs alone;
#   - each level of the level table compiled and its walk in its place in
#     each plug-in (tests/check_level_code.sh), and no path of the build
#     or source folders in any file;
#   - the stand-in suite's plug-in programs (plugin_test, trace_test) run
#     on the unpacked plug-ins (POOLING_PLUGIN_DIR), the Windows ones
#     under wine;
#   - Octave's help of each command and of the folder, from the unpacked
#     folder (tests/release/check_help.m).
# Usage: bash tests/release/check_release.sh LINUX_ARCHIVE WINDOWS_ARCHIVE LINUX_BUILD WINDOWS_BUILD
#   LINUX_ARCHIVE    pooling-VERSION-matlab-linux-x86_64.tar.gz
#   WINDOWS_ARCHIVE  pooling-VERSION-matlab-windows-x86_64.zip
#   LINUX_BUILD      the build that made the Linux archive, with the Octave
#                    package and the test programs built (scripts/release.sh)
#   WINDOWS_BUILD    the same for the Windows archive
# Works in LINUX_BUILD/release-check, removed when every check passed. Ends
# with "N passed, N failed"; exits 1 when any check failed.
set -euo pipefail
[ $# -eq 4 ] || {
  echo "usage: bash tests/release/check_release.sh LINUX_ARCHIVE WINDOWS_ARCHIVE LINUX_BUILD WINDOWS_BUILD" >&2
  exit 2
}
linux_archive=$(realpath "$1")
windows_archive=$(realpath "$2")
linux_build=$(realpath "$3")
windows_build=$(realpath "$4")
cd "$(dirname "$0")/../.."
source_dir=$(pwd)
. scripts/windows.sh

scratch=$linux_build/release-check
rm -rf "$scratch"
mkdir -p "$scratch"
export HOME=$scratch/home
mkdir -p "$HOME"
trap wine_stop EXIT
passed=0
failed=0
check() {  # check WHAT COMMAND...: runs it, its output kept in a log shown on a failure
  local log=$scratch/log.$((passed + failed))
  if "${@:2}" > "$log" 2>&1; then
    passed=$((passed + 1))
    echo "ok: $1"
  else
    failed=$((failed + 1))
    echo "FAILED: $1"
    tail -n 30 "$log" | sed 's/^/  /'
  fi
}

mkdir -p "$scratch/linux" "$scratch/windows" "$scratch/package"
tar -xzf "$linux_archive" -C "$scratch/linux"
unzip -q "$windows_archive" -d "$scratch/windows"
# pooling-VERSION, as the Octave package's top folder is named.
folder=$(ls "$scratch/linux" | head -n 1)
package=$linux_build/package/$folder.tar.gz
[ -f "$package" ] || { echo "check_release.sh: no Octave package $package" >&2; exit 1; }
tar -xzf "$package" -C "$scratch/package"
package_root=$scratch/package/$folder

# plugins.list: NAME FOLDER ENTRY HELP a line.
plugin_rows=$(grep -v '^#' plugins.list | grep .)
names=$(awk '{ print $1 }' <<< "$plugin_rows")

# The members, exactly, and the texts against the package's.
members_of() {  # members_of SUFFIX: what the archive must hold, sorted
  { echo "$folder/"; printf "$folder/%s\n" Contents.m LICENSE NEWS README.txt
    awk -v folder="$folder" -v suffix="$1" '{ print folder "/" $1 suffix; print folder "/" $4 }' \
      <<< "$plugin_rows"; } | LC_ALL=C sort
}
check "the Linux archive holds exactly its files" \
  diff <(members_of .mexa64) <(tar -tzf "$linux_archive" | LC_ALL=C sort)
check "the Windows archive holds exactly its files" \
  diff <(members_of .mexw64) <(unzip -Z1 "$windows_archive" | LC_ALL=C sort)
same_texts() {  # same_texts PLATFORM: its texts against the package's and the other archive's
  local root=$scratch/$1/$folder status=0
  while read -r name plugin_folder entry help_file; do
    cmp "$root/$help_file" "$package_root/src/$plugin_folder/$help_file" || status=1
  done <<< "$plugin_rows"
  cmp "$root/Contents.m" "$package_root/inst/Contents.m" || status=1
  cmp "$root/NEWS" "$package_root/NEWS" || status=1
  cmp "$root/LICENSE" "$package_root/COPYING" || status=1
  cmp "$root/README.txt" "$scratch/linux/$folder/README.txt" || status=1
  return $status
}
check "Linux: help files, Contents.m, NEWS and LICENSE as the Octave package's" same_texts linux
check "Windows: the same, and README.txt as the Linux archive's" same_texts windows

# The tables, read as in the builds' own tests.
for name in $names; do
  check "Linux $name.mexa64: exports, host imports, needed libraries, no symbol versions" \
    cmake -DNM=nm -DOBJDUMP=objdump -DPLUGIN="$scratch/linux/$folder/$name.mexa64" \
      -DSIZE_CALL_SUFFIX=_700 "-DNEEDED=libmx.so;libmex.so" -P tests/check_plugin_symbols.cmake
  check "Windows $name.mexw64: exports, host imports, DLLs" \
    cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPLUGIN="$scratch/windows/$folder/$name.mexw64" \
      -P tests/check_pe_plugin_symbols.cmake
done

# Every level of the table in each plug-in, each walk in its place.
every_level_built() { awk '!/^#/ && $2 != "yes" { print; bad = 1 } END { exit bad }' "$1/pooling_levels.txt"; }
check "Linux build: every level of the table compiled" every_level_built "$linux_build"
check "Windows build: every level of the table compiled" every_level_built "$windows_build"
for name in $names; do
  check "Linux $name.mexa64: each level's code in its place" \
    bash tests/check_level_code.sh objdump "$scratch/linux/$folder/$name.mexa64" \
      "$linux_build/pooling_levels.txt"
  check "Windows $name.mexw64: each level's code in its place, no aligned vector move" \
    bash tests/check_level_code.sh x86_64-w64-mingw32-objdump "$scratch/windows/$folder/$name.mexw64" \
      "$windows_build/pooling_levels.txt" --unaligned-vector-moves
done
no_build_paths() {
  ! grep -rlF -e "$source_dir" -e "$linux_build" -e "$windows_build" "$scratch/linux" "$scratch/windows"
}
check "no path of the source or build folders in any file" no_build_paths

# The stand-in suite's plug-in programs on the unpacked plug-ins.
for program in plugin_test trace_test; do
  check "Linux: $program on the unpacked plug-ins" \
    env POOLING_PLUGIN_DIR="$scratch/linux/$folder" "$linux_build/tests/$program" --gtest_brief=1
done
wine_start "$windows_build"
under_wine() {  # under_wine PROGRAM: from the folder of the stand-in host's DLLs
  (cd "$windows_build/bin" && POOLING_PLUGIN_DIR="$scratch/windows/$folder" \
     timeout 600 /usr/lib/wine/wine64 "./$1.exe" --gtest_brief=1 </dev/null)
}
for program in plugin_test trace_test; do
  check "Windows: $program on the unpacked plug-ins, under wine" under_wine "$program"
done

# Octave's help from each unpacked folder.
for platform in linux windows; do
  check "$platform: Octave's help from the unpacked folder" \
    octave-cli -q -f --no-history tests/release/check_help.m "$scratch/$platform/$folder"
done

echo "release: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || { echo "the unpacked archives and logs are in $scratch" >&2; exit 1; }
rm -rf "$scratch"
