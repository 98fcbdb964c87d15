#!/usr/bin/env bash
# Checks a plug-in's machine code level by level: the walk compiled for
# each instruction-set level lives in its own namespace (walk_<id>::, the
# id of the level's row: walk_x86_64_v2::, walk_x86_64_v3::); everything
# outside a wider level's namespace is baseline x86-64 code. The levels
# come from the build's level table (pooling_levels.txt, which CMake
# writes from core/instruction_levels.h); what marks each level's code
# (the instructions it first brings) is kept here, by the level's name.
# Fails when
#   - the table has a level this script knows no instructions for;
#   - code of a level has an instruction of a wider level: outside the
#     wider namespaces one beyond baseline x86-64 (SSE2), in the v2 walk
#     one beyond x86-64-v2, in the v3 walk one of x86-64-v4 (AVX-512: an
#     EVEX-encoded instruction, or one on zmm or mask registers);
#   - a wider level's walk calls or jumps into code of the plug-in outside
#     its namespace (such code would be another level's);
#   - a 2x2, 3x3 or 4x4 walk of either kernel and type is vectorised at
#     a level (packed SSE or AVX instructions) but not at the next wider
#     one, or its 2x2 form has no packed AVX code at x86-64-v3, i.e. a
#     level gains nothing there;
#   - the x86-64-v4 walk has no AVX-512 instruction at all;
#   - the x86-64-v3 band walk (walk_band, where the compiler builds it)
#     has no packed operation on ymm registers, or gathers with a
#     lane-crossing element permute (vpermps, vpermd, vpermpd, vpermq), or
#     is missing for a 2x2, 3x3 or 4x4 walk of either type while present
#     for another;
#   - a wider level the build compiles has no walk, or one it does not
#     compile has one (the table's "built", as configure found it: x86-64
#     alone where the compiler or the build takes the baseline walk alone);
#   - with --unaligned-vector-moves (a build whose assembler encodes every
#     aligned vector move as an unaligned one, as the Windows builds with
#     GCC do so that an AVX spill to the 16-byte aligned stack cannot
#     fault): a wider level's walk has an aligned or non-temporal vector
#     move (movaps, movapd, movdqa, their VEX forms, movnt*), of any width
#     (the option leaves none), or any code of the file moves a ymm or
#     zmm register to or from memory by one of those (the only AVX
#     instructions whose memory operand must be aligned).
# The mnemonic lists are the instructions a compiler emits for such code,
# not every instruction of each extension. Meant for optimised builds
# (CMake's Release: GCC vectorises the walk at -O3), not sanitized ones.
# Usage: bash check_level_code.sh OBJDUMP PLUGIN LEVEL_TABLE [--placement-only]
#                                 [--unaligned-vector-moves]
#   LEVEL_TABLE  the build's pooling_levels.txt: a line per level, narrowest
#           first, "name built index id" (built: yes or no)
#   --placement-only  each level's code in its place, not whether the
#           fixed-size walks are vectorised: for a compiler that leaves
#           them mostly scalar at every level (Clang before 14)
#   --unaligned-vector-moves  no aligned vector move in the wider walks, and
#           none of a ymm or zmm register with memory anywhere
set -euo pipefail
objdump=$1
plugin=$2
table=$3
shift 3
placement_only=0
unaligned_moves=0
for option in "$@"; do
  case "$option" in
    --placement-only) placement_only=1 ;;
    --unaligned-vector-moves) unaligned_moves=1 ;;
    *) echo "check_level_code.sh: unknown option $option" >&2; exit 2 ;;
  esac
done
levels=$(grep -v '^#' "$table" | tr '\n' ';') || true
if [ -z "$levels" ]; then
  echo "$plugin: no levels in the level table $table" >&2
  exit 1
fi

# With each instruction's bytes on its line, which tell an EVEX encoding
# (LLVM's objdump never breaks them across lines; GNU's, told so, does not).
width=()
if "$objdump" --version 2>/dev/null | grep -q "GNU objdump"; then width=(--insn-width=16); fi
"$objdump" -d "${width[@]}" -C "$plugin" |
  awk -v plugin="$plugin" -v levels="$levels" -v placement_only="$placement_only" \
      -v unaligned_moves="$unaligned_moves" '
# The level of the function named: the wider level whose namespace holds
# it, else the baseline.
function level_of(name,    l) {
    for (l = 2; l <= level_count; l++) {
        if (index(name, "walk_" level_id[l] "::") > 0) return level_name[l]
    }
    return level_name[1]
}
function fail(message) {
    if (++failures <= 20) print plugin ": " message
}
# Whether the instruction is one of those level l brings.
function brought_by(l, mnemonic, line, evex) {
    if (level_name[l] == "x86-64-v4") return evex || line ~ /%zmm|%k[0-7]/
    return (level_name[l] in brings) && mnemonic ~ brings[level_name[l]]
}
BEGIN {
    # The instructions each wider level brings, by its name.
    # x86-64-v2: SSE3, SSSE3, SSE4.1, SSE4.2 and POPCNT.
    brings["x86-64-v2"] = "^(addsubp[sd]|hadd|hsub|lddqu|movddup|movshdup|movsldup|pabs|palignr|phadd|phsub|pmaddubsw|pmulhrsw|pshufb|psign|blendv?p[sd]|pblendvb|pblendw|dpp[sd]|extractps|insertps|mpsadbw|packusdw|pcmpeqq|pcmpgtq|pextr[bdq]|pinsr[bdq]|phminposuw|pmaxs[bd]|pmaxu[wd]|pmins[bd]|pminu[wd]|pmovsx|pmovzx|pmuldq|pmulld|ptest|round[ps][sd]|pcmp[ei]str|crc32|popcnt)"
    # x86-64-v3: AVX, AVX2 (every VEX mnemonic starts with v), BMI1, BMI2,
    # LZCNT, MOVBE.
    brings["x86-64-v3"] = "^v|^(andn|bextr|blsi|blsmsk|blsr|bzhi|lzcnt|tzcnt|mulx|pdep|pext|rorx|sarx|shlx|shrx|movbe)$"
    # x86-64-v4: AVX-512 F, BW, CD, DQ and VL, told by encoding and
    # registers (brought_by), not by mnemonic: most are named as in AVX.
    brings["x86-64-v4"] = ""
    # The table: level_name[l], level_id[l], rank[name], narrowest first.
    level_count = split(levels, rows, ";")
    while (level_count > 0 && rows[level_count] == "") level_count--
    for (l = 1; l <= level_count; l++) {
        split(rows[l], fields, " ")
        level_name[l] = fields[1]
        level_id[l] = fields[4]
        rank[fields[1]] = l
        if (fields[2] == "yes") built[fields[1]] = 1
        if (l > 1 && !(fields[1] in brings)) {
            fail("the level table has " fields[1] ", whose instructions check_level_code.sh does not know")
        }
    }
    if (level_name[1] != "x86-64") fail("the level table starts with " level_name[1] ", not x86-64")
    v3_band = "walk_" level_id[rank["x86-64-v3"]] "::walk_band<"
    # The packed operations of a vectorised walk, SSE or AVX (v prefix).
    packed_op = "^v?(cmp[a-z]*p[sd]|blendv?p[sd]|blendmp[sd]|pblendvb|pblendm[bwdq]|shufp[sd]|unpck[lh]p[sd]|(max|min|add|sub|mul|div)p[sd]|perm)"
}
/^[0-9a-f]+ <.*>:$/ {
    name = $0
    sub(/^[0-9a-f]+ </, "", name)
    sub(/>:$/, "", name)
    level = level_of(name)
    next
}
/^ +[0-9a-f]+:/ {
    # address:, the bytes, a tab, the instruction (GNU: mnemonic and
    # operands apart by spaces, LLVM: by a tab).
    line = $0
    sub(/^ +[0-9a-f]+:[ \t]*/, "", line)
    tab = index(line, "\t")
    if (tab == 0) next
    bytes = substr(line, 1, tab - 1)
    line = substr(line, tab + 1)
    gsub(/\t/, " ", line)
    split(line, words, " ")
    mnemonic = words[1]
    if (mnemonic ~ /^(rep|repz|repnz|lock|notrack|bnd|data16|cs|ds)$/) mnemonic = words[2]
    # EVEX: 62 first, after any segment or address-size prefix.
    while (bytes ~ /^(2e|3e|26|36|64|65|67) /) bytes = substr(bytes, 4)
    evex = bytes ~ /^62 /
    for (l = rank[level] + 1; l <= level_count; l++) {
        if (brought_by(l, mnemonic, line, evex)) {
            fail(level " code in " name " has " mnemonic ", an instruction of " level_name[l])
            break
        }
    }
    if (level == "x86-64-v4" && brought_by(rank[level], mnemonic, line, evex)) v4_seen = 1
    if (level != "x86-64" && mnemonic ~ /^(call|jmp|j[a-z]+)$/ && match(line, /<[^>]*>/)) {
        target = substr(line, RSTART + 1, RLENGTH - 2)
        sub(/\+0x[0-9a-f]+$/, "", target)
        # Another library (the C library, say) is not one of our levels.
        if (target !~ /@plt$/ && level_of(target) != level) {
            fail(level " walk " name " calls " target)
        }
    }
    if (unaligned_moves && mnemonic ~ /^v?(mova(ps|pd)|movdqa|movnt)/) {
        if (level != "x86-64") {
            fail(level " walk " name " has " mnemonic ", an aligned vector move")
        } else if (line ~ /%[yz]mm/ && line ~ /\(/) {
            fail(name " moves a " (line ~ /%zmm/ ? "zmm" : "ymm") " register with memory by " mnemonic ", which needs alignment")
        }
    }
    if (level == "x86-64-v3" && index(name, v3_band) > 0) {
        band[name] = 1
        if (mnemonic ~ packed_op && line ~ /%ymm/) band_ymm[name] = 1
        if (mnemonic ~ /^vperm(d|q|ps|pd)$/) fail("x86-64-v3 band walk " name " has " mnemonic)
    }
    if (level != "x86-64") {
        walk_names[name] = level
        if (mnemonic ~ packed_op) packed[name] = 1
    }
    seen[level] = 1
}
END {
    if (!("x86-64" in built)) fail("the level table does not build the baseline x86-64")
    compiled = ""
    for (l = 1; l <= level_count; l++) {
        if (level_name[l] in built) compiled = compiled (compiled == "" ? "" : ", ") level_name[l]
        if (l == 1) continue
        if (((level_name[l] in built) ? 1 : 0) != ((level_name[l] in seen) ? 1 : 0)) {
            fail(level_name[l] ((level_name[l] in seen) ? " walk found, but the build does not compile that level" : " walk not found, but the build compiles that level"))
        }
    }
    if (!seen["x86-64"]) fail("no baseline code found")
    moves = unaligned_moves ? ", no aligned vector move in the wider walks nor of a ymm or zmm register" : ""
    if (!("x86-64-v3" in built) || placement_only) {
        if (failures > 0) exit 1
        print plugin ": " compiled " code, each in its place" moves \
            (placement_only ? " (vectorisation not checked)" : "")
        exit 0
    }
    # Each fixed-size walk of the kernel of the plug-in in both types, wherever
    # the compiler placed its loops: in the walk over the tiles, or in a
    # function of its own below it.
    for (name in walk_names) {
        if (match(name, /<[a-z]+_pooling, (float|double), [234]/)) {
            key = substr(name, RSTART + 1, RLENGTH - 1)
            split(key, parts, ",")
            kernel[parts[1]] = 1
            if (name in packed) vectorised[walk_names[name] ", " key] = 1
        }
    }
    # A band walk with its lambdas, which a compiler may leave out of line.
    for (name in band) {
        if (match(name, /<[a-z]+_pooling, (float|double), [234]/)) {
            key = substr(name, RSTART + 1, RLENGTH - 1)
            band_key[key] = 1
            if (name in band_ymm) band_key_ymm[key] = 1
        }
    }
    if (("x86-64-v4" in built) && !v4_seen) fail("no AVX-512 instruction in the x86-64-v4 walk")
    for (key in band_key) {
        if (!(key in band_key_ymm)) fail("no packed ymm code in the x86-64-v3 band walk of " key)
    }
    for (k in kernel) {
        split("float double", types, " ")
        for (t = 1; t <= 2; t++) {
            for (size = 2; size <= 4; size++) {
                key = k ", " types[t] ", " size
                for (l = 3; l <= level_count; l++) {
                    if (!(level_name[l] in built)) continue
                    if ((level_name[l - 1] ", " key) in vectorised &&
                        !((level_name[l] ", " key) in vectorised)) {
                        fail("the " level_name[l] " walk of " key "x" size " is not vectorised, the " level_name[l - 1] " one is")
                    }
                }
                if (length(band_key) > 0 && !(key in band_key)) {
                    fail("no x86-64-v3 band walk for " key "x" size ", though there is one for another")
                }
                if (size == 2 && !(("x86-64-v3, " key) in vectorised)) {
                    fail("no packed AVX code in the x86-64-v3 walk of " key "x" size)
                }
            }
        }
    }
    if (failures > 0) exit 1
    print plugin ": " compiled " code, each in its place, the fixed-size walks vectorised" moves
}'
