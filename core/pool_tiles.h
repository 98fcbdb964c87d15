// The one tile driver of every kernel. Host-free.
#pragma once

#include <cstdint>

#include "level_dispatch.h"
#include "tile_kernel.h"

// A kernel's tile driver: the walk with the kernel's steps, at the level
// its calls take (call_level()).
template <typename Kernel, typename T>
void pool_tiles(const T* tiles, const int32_t* data_dims, const T* pool, T* values_out,
                T* idxs_out, int32_t ptr_offset, int32_t tile_count) {
    walk_windows_at_call_level<Kernel>(tiles, data_dims, pool, values_out, idxs_out, ptr_offset,
                                       tile_count);
}
