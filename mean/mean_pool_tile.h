// Mean pooling: each window yields its sum over the full window area, and
// the position of its last element. Host-free.
#pragma once

#include <cstdint>

#include "level_dispatch.h"
#include "window_walk.h"

// The steps of the mean kernel, for the walk.
struct mean_pooling {
    static constexpr bool visit_selects = false;

    template <typename T>
    static void start(window_state<T>& state) {
        state.m = T(0);  // +0, so a window of -0 sums to +0
        state.idx = -1;
    }

    // Summed in the element type, in visiting order: no wider accumulator.
    template <typename T>
    static void visit(window_state<T>& state, T value, int32_t position) {
        state.m = state.m + value;
        state.idx = position;
    }

    // Always the full area, so a window cut off at an edge averages as
    // though its missing elements were zero.
    template <typename T>
    static T value(const window_state<T>& state, T window_area) {
        return state.m / window_area;
    }
};

template <typename T>
void mean_pool_tile(const T* tiles, const int32_t* data_dims, const T* pool, T* values_out,
                    T* idxs_out, int32_t ptr_offset, int32_t tile_count) {
    walk_windows_at_call_level<mean_pooling>(tiles, data_dims, pool, values_out, idxs_out,
                                             ptr_offset, tile_count);
}
