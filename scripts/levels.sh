# Sourced by the scripts that read instruction-set levels: the level table
# of a build folder, as CMake writes it there (pooling_levels.txt, from
# core/instruction_levels.h), and the properties a differential test
# program records in its XML report (--gtest_output=xml). Each function
# fails, and says why on stderr, when what it reads is missing.

# The lines of BUILD's level table, narrowest level first: name, built
# (yes or no), index, walk namespace id.
level_table() {
  local table=$1/pooling_levels.txt
  if [ ! -s "$table" ]; then
    echo "levels.sh: no level table $table (configure $1 with CMake first)" >&2
    return 1
  fi
  grep -v '^#' "$table"
}

# The names of BUILD's levels, narrowest first, a line each: every level,
# or with "built" those the build compiles.
level_names() {
  local table
  table=$(level_table "$1") || return 1
  if [ "${2:-}" = built ]; then
    awk '$2 == "yes" { print $1 }' <<< "$table"
  else
    awk '{ print $1 }' <<< "$table"
  fi
}

# The index of level NAME in BUILD's table; fails for a name it lacks.
level_index() {
  local table index
  table=$(level_table "$1") || return 1
  index=$(awk -v name="$2" '$1 == name { print $3 }' <<< "$table")
  if [ -z "$index" ]; then
    echo "levels.sh: \"$2\" is none of the levels of $1:" $(awk '{ print $1 }' <<< "$table") >&2
    return 1
  fi
  echo "$index"
}

# The value of property NAME in the GoogleTest XML report XML: an element
# <property name="NAME" value="..."/>, or, from older GoogleTest, an
# attribute NAME="..." of the test case. Fails when the report has none.
recorded_property() {
  local xml=$1 name=$2 found
  found=$(sed -n -E "s/.*(<property name=\"$name\" value=| $name=)\"([^\"]*)\".*/x\2/p" \
    "$xml" 2>/dev/null | head -n 1)
  if [ -z "$found" ]; then
    echo "levels.sh: no property $name in the XML report $xml" >&2
    return 1
  fi
  sed -e 's/^x//; s/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g' -e "s/&apos;/'/g; s/&amp;/\\&/g" \
    <<< "$found"
}

# The levels the calls in a call_plans property take ("KERNEL CLASS
# WINDOWS: LEVEL WALK; ..."), each once, narrowest first as sort -V has it.
planned_levels() {
  grep -oE ': [^ ;]+' <<< "$1" | cut -c3- | sort -uV
}
