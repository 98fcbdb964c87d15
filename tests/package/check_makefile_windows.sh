#!/usr/bin/env bash
# The Octave package's Makefile on Windows, where it runs under Octave's
# own MinGW toolchain: no Windows Octave here, so a stand-in mkoctfile
# built on the cross compiler does what Octave's does (a host type of
# x86_64-w64-mingw32, and a marker symbol of its own compiled into every
# .mex). Both commands must then export mexFunction and that marker,
# nothing else, read from each DLL's export table, and hold the levels of
# the CMake build's level table, each in its place (check_level_code.sh,
# given LEVEL_OPTIONS, "-" for none): the Makefile asks the assembler for
# unaligned vector moves as CMake does, and builds x86-64-v3 only then.
# Usage: bash check_makefile_windows.sh SCRATCH_DIR CXX CC OBJDUMP MAKE SOURCE_DIR
#                                       HOST_INCLUDE_DIR LEVEL_TABLE LEVEL_OPTIONS
#                                       HOST_LIBRARY...
set -euo pipefail
scratch=$1 cxx=$2 cc=$3 objdump=$4 make=$5 source_dir=$6 host_include=$7 level_table=$8
level_options=()
[ "$9" != - ] && read -r -a level_options <<< "$9"
shift 9
host_libraries=("$@")

rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
marker=host_tool_marker
tool=$scratch/mkoctfile
{
  echo '#!/usr/bin/env bash'
  echo 'set -euo pipefail'
  declare -p cxx cc host_include host_libraries marker scratch
  cat <<'TOOL'
if [ "$1" = -p ]; then
  case "$2" in
    CXXFLAGS) echo "-g -O2" ;;
    CANONICAL_HOST_TYPE) echo x86_64-w64-mingw32 ;;
    *) echo "stand-in mkoctfile: no variable $2" >&2; exit 1 ;;
  esac
  exit 0
fi
[ "$1" = --mex ] || { echo "stand-in mkoctfile: --mex only" >&2; exit 1; }
shift
compile=0 out= inputs=() options=()
while [ $# -gt 0 ]; do
  case "$1" in
    -c) compile=1 ;;
    -o) out=$2; shift ;;
    *.cpp|*.o) inputs+=("$1") ;;
    *) options+=("$1") ;;
  esac
  shift
done
flags=(${CXXFLAGS:--g -O2} -I"$host_include" -I.)
if [ $compile = 1 ]; then
  exec "$cxx" "${flags[@]}" "${options[@]}" -c "${inputs[@]}" -o "$out"
fi
objects=()
for input in "${inputs[@]}"; do
  if [[ $input == *.cpp ]]; then
    "$cxx" "${flags[@]}" -c "$input" -o "$input.o"
    input=$input.o
  fi
  objects+=("$input")
done
printf 'const int %s = 1;\n' "$marker" > "$scratch/marker.c"
"$cc" -c "$scratch/marker.c" -o "$scratch/marker.o"
"$cxx" "${flags[@]}" -shared -static -o "$out" "${objects[@]}" "$scratch/marker.o" \
  "${options[@]}" "${host_libraries[@]}"
TOOL
} > "$tool"
chmod +x "$tool"

# The plug-ins of plugins.list, as the Makefile takes them.
plugins=()
plugin_lists=()
while read -r name folder entry help; do
  plugins+=("$name")
  plugin_lists+=("${name}_SOURCES=$folder/$entry" "${name}_HELP=$folder/$help")
done < <(grep -E '^[A-Za-z]' "$source_dir/plugins.list")
[ ${#plugins[@]} -gt 0 ] || { echo "plugins.list names no plug-in" >&2; exit 1; }
"$make" --no-print-directory -f "$source_dir/package/src/Makefile" -j 4 \
  SOURCE_DIR="$source_dir" OUT_DIR="$scratch/out" HELP_DIR="$scratch/out" OBJ_DIR="$scratch/obj" \
  MKOCTFILE="$tool" OBJDUMP="$objdump" POOLING_WARNINGS_AS_ERRORS=1 \
  PLUGINS="${plugins[*]}" FRONT_SOURCES=front/pooling_front.cpp \
  "${plugin_lists[@]}" > "$scratch/make.log" 2>&1 || {
  cat "$scratch/make.log" >&2
  exit 1
}

failures=0
for plugin in "${plugins[@]}"; do
  exports=$("$objdump" -p "$scratch/out/$plugin.mex" |
            sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort | xargs)
  if [ "$exports" != "$marker mexFunction" ]; then
    echo "$plugin.mex exports [$exports], not [$marker mexFunction]" >&2
    failures=$((failures + 1))
  fi
  [ -f "$scratch/out/$plugin.m" ] || { echo "no $plugin.m beside $plugin.mex" >&2; failures=$((failures + 1)); }
  bash "$source_dir/tests/check_level_code.sh" "$objdump" "$scratch/out/$plugin.mex" \
    "$level_table" "${level_options[@]}" || failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || exit 1
echo "${plugins[*]/%/.mex}: export mexFunction and the tool's $marker alone"
