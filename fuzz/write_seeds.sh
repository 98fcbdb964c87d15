#!/usr/bin/env bash
# Writes the seed corpus: one file per kind of call, in the input layout
# that fuzz/pooling_fuzzer.cpp describes. Only needed when that layout
# changes; the seeds themselves are kept in fuzz/corpus.
# Each seed names its plug-in and copy (0 as delivered, 1, 2, 3 or 4
# pinned to x86-64, x86-64-v2, x86-64-v3 or x86-64-v4), which give its
# first byte (the plug-in's row in plugins.list plus 16 times the copy, so
# that a new row of plugins.list changes no seed); then
# the bytes: nlhs, nrhs; per argument class
# (06 double, 07 single, 01 cell, ...), flags (1 complex, 2 sparse),
# number of sizes, the sizes (f0..ff: large sizes), nzmax-1 if sparse;
# then the element bytes of each argument, the last first: 4v for v in 0..31.75, 7f+4|v| for negative v,
# c0 NaN, c2 Inf, c3 -Inf, c4 -0, c5 lowest, ce 2147483647, d5 4097.
set -euo pipefail
cd "$(dirname "$0")/corpus"
plugins=($(grep -E '^[A-Za-z]' ../../plugins.list | cut -d' ' -f1))
# seed FILE PLUG-IN COPY BYTES
seed() {
  local row
  for row in "${!plugins[@]}"; do
    if [ "${plugins[row]}" = "$2" ]; then
      printf "$(printf '\\x%02x' $((row + 16 * $3)))$4" > "$1"
      return
    fi
  done
  echo "write_seeds.sh: no plug-in $2 in plugins.list" >&2
  exit 1
}
# $1 element bytes, the hex bytes that follow taken in turn.
cycle() {
  local count=$1 i text=
  shift
  for ((i = 0; i < count; ++i)); do text+="\\x${@:i % $# + 1:1}"; done
  printf '%s' "$text"
}

seed krestal_single_4x4_1to16       Krestal 0 '\x02\x02\x07\x00\x02\x04\x04\x07\x00\x02\x01\x02\x08\x08\x04\x08\x0c\x10\x14\x18\x1c\x20\x24\x28\x2c\x30\x34\x38\x3c\x40'
seed krestal_double_5x7x3_specials  Krestal 0 '\x02\x02\x06\x00\x03\x05\x07\x03\x06\x00\x02\x01\x02\x08\x0c\xc0\x04\xc4\x00\xc2\xc3\xc5\x08\x08\xc0\xc0\xc0\xc0\x83\x87\x0c\x04\x04\xc4\x00\x00\xc4'
seed krestal_double_all_nan         Krestal 0 '\x02\x02\x06\x00\x02\x02\x02\x06\x00\x02\x01\x02\x08\x08\xc0\xc0\xc0\xc0'
seed krestal_double_largest_pool    Krestal 0 '\x02\x02\x06\x00\x02\x03\x03\x06\x00\x02\x01\x02\xce\xce\x04\x08\x0c\x10\x24\x18\x1c\x20\x14'
seed krestal_single_pool_rounds_up  Krestal 0 '\x02\x02\x07\x00\x02\x03\x03\x07\x00\x02\x01\x02\xce\x04\x04\x08\x0c\x10\x24\x18\x1c\x20\x14'
seed lumbrin_single_3x3_ones        Lumbrin 0 '\x02\x02\x07\x00\x02\x03\x03\x07\x00\x02\x01\x02\x08\x08\x04\x04\x04\x04\x04\x04\x04\x04\x04'
seed lumbrin_double_5d              Lumbrin 0 '\x02\x02\x06\x00\x05\x04\x04\x02\x03\x02\x06\x00\x02\x02\x01\x08\x08\x04\x08\x0c\xc2\xc3\xc0\xc4'
seed lumbrin_single_area_4097       Lumbrin 0 '\x02\x02\x07\x00\x02\x01\x01\x07\x00\x02\x01\x02\xd5\xd5\x04'
seed lumbrin_double_pool_past_image Lumbrin 0 '\x02\x02\x06\x00\x02\x03\x02\x06\x00\x02\x01\x03\x14\x04\x24\x04\x08\x08\x0c\x04\x04'
seed krestal_single_empty_huge      Krestal 0 '\x02\x02\x07\x00\x03\x00\xf0\xf0\x07\x00\x02\x01\x02\x04\x04'
seed lumbrin_double_empty_tiles     Lumbrin 0 '\x02\x02\x06\x00\x05\x00\x12\xf8\xb7\x60\x06\x00\x02\x01\x02\x04\x04'
seed lumbrin_single_empty_overflow  Lumbrin 0 '\x02\x02\x07\x00\x04\x04\x04\x00\xf0\x07\x00\x02\x01\x02\x08\x08'
seed krestal_double_too_large       Krestal 0 '\x02\x02\x06\x00\x02\xf5\xf5\x06\x00\x02\x01\x02\x08\x08'
seed krestal_double_5d_huge_fifth   Krestal 0 '\x02\x02\x06\x00\x05\x02\x02\x01\x01\xf0\x06\x00\x02\x01\x02\x04\x04\x04\x08\x0c\x10'
seed lumbrin_single_zero_fifth      Lumbrin 0 '\x02\x02\x07\x00\x05\x04\x04\x02\x03\x00\x07\x00\x02\x01\x02\x08\x08'
seed krestal_sparse_x               Krestal 0 '\x02\x02\x06\x02\x02\xf0\xf0\x02\x06\x00\x02\x01\x02\x08\x08\x04\x08\x0c'
seed lumbrin_complex_x              Lumbrin 0 '\x02\x02\x07\x01\x02\x02\x02\x07\x00\x02\x01\x02\x08\x08\x04\x04\x04\x04'
seed krestal_cell_x                 Krestal 0 '\x02\x02\x01\x00\x02\x01\x01\x07\x00\x02\x01\x02\x08\x08'
seed krestal_pool_3d                Krestal 0 '\x02\x02\x07\x00\x02\x04\x04\x07\x00\x03\x01\x02\x02\x08\x08\x08\x08'
seed lumbrin_pool_1x1               Lumbrin 0 '\x02\x02\x06\x00\x02\x04\x04\x06\x00\x02\x01\x01\x08'
seed krestal_pool_mixed_class       Krestal 0 '\x02\x02\x06\x00\x02\x04\x04\x07\x00\x02\x01\x02\x08\x08'
seed lumbrin_pool_half              Lumbrin 0 '\x02\x02\x06\x00\x02\x04\x04\x06\x00\x02\x01\x02\xca\x08'
seed krestal_one_output             Krestal 0 '\x01\x02\x07\x00\x02\x04\x04\x07\x00\x02\x01\x02\x08\x08'
seed lumbrin_three_inputs           Lumbrin 0 '\x02\x03\x07\x00\x02\x04\x04\x07\x00\x02\x01\x02\x07\x00\x02\x01\x02'
# Each pinned level's walk, over several tiles of windows with ties,
# NaN, both zeros and the extremes: fixed 2 x 2 and 3 x 3 windows with a
# cut-off row, and the general walk.
seed krestal_single_8x6x2_x86_64     Krestal 1 '\x02\x02\x07\x00\x03\x08\x06\x02\x07\x00\x02\x01\x02\x08\x08'"$(cycle 96 04 08 c0 0c 04 c4 00 83 c2 10 c5)"
seed lumbrin_double_10x7x2_x86_64_v2 Lumbrin 2 '\x02\x02\x06\x00\x03\x0a\x07\x02\x06\x00\x02\x01\x02\x0c\x0c'"$(cycle 140 04 08 c4 0c 00 83 10 c0 14 87)"
seed krestal_single_17x9x3_x86_64_v3 Krestal 3 '\x02\x02\x07\x00\x03\x11\x09\x03\x07\x00\x02\x01\x02\x08\x0c'"$(cycle 459 04 c4 08 00 c0 0c 83 c3 10 04 c2 87 c5)"
