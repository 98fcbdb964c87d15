// The contract every pooling kernel shares. Host-free.
#pragma once

#include <cstdint>

// Pools tile_count consecutive rows x cols tiles (column-major) over
// windows of pool[0] x pool[1], writing ceil(rows/prows) * ceil(cols/pcols)
// values and as many 1-based indices into x per tile, tile after tile.
// The first tile starts at element element_offset of x. data_dims holds {rows,
// cols, nchannels, nsamples}; only rows and cols are read. The pool sizes
// must already be whole numbers from 1 to 2147483647.
template <typename T>
using tile_kernel = void (*)(const T* tiles, const int32_t* data_dims, const T* pool,
                             T* values_out, T* idxs_out, int32_t element_offset, int32_t tile_count);
