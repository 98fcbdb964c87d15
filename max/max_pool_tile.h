// Max pooling: each window yields its largest element and where it is.
// Host-free.
#pragma once

#include <cstdint>
#include <limits>

#include "window_walk.h"

template <typename T>
inline void start_max_window(window_state<T>& state) {
    state.m = std::numeric_limits<T>::lowest();
    state.idx = -1;
}

// A strict, ordered greater-than: the first maximal element in visiting
// order wins ties (so -0 before +0 stays), a NaN is never chosen, and
// neither is -Inf or the lowest finite value. A window with no choice
// yields the lowest finite value with index ptr_offset. Written as two
// selects on one comparison, so it compiles without a branch.
template <typename T>
inline void visit_max_window(window_state<T>& state, T value, int32_t position) {
    const bool greater = value > state.m;
    state.idx = greater ? position : state.idx;
    state.m = greater ? value : state.m;
}

template <typename T>
inline T max_window_value(const window_state<T>& state, T /*window_area*/) {
    return state.m;
}

template <typename T>
void max_pool_tile(const T* tiles, const int32_t* data_dims, const T* pool, T* values_out,
                   T* idxs_out, int32_t ptr_offset, int32_t tile_count) {
    walk_windows<T, start_max_window<T>, visit_max_window<T>, max_window_value<T>>(
        tiles, data_dims, pool, values_out, idxs_out, ptr_offset, tile_count);
}
