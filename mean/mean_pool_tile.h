// Mean pooling: each window yields its sum over the full window area, and
// the position of its last element. Host-free.
#pragma once

#include <cstdint>

#include "level_dispatch.h"
#include "window_walk.h"

// The steps of the mean kernel, for the walk.
struct mean_pooling {
    static constexpr bool visit_blends = false;
    // The last code visited is kept: constant codes, which the compiler
    // folds, serve it best.
    static constexpr bool codes_are_offsets = false;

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

#if POOLING_BAND_WALK_COMPILES
    // The same steps on lanes; the last code visited is the window's last
    // element.
    template <typename T, typename V, typename C>
    static void start_lanes(V& m, C& code) {
        m = V{};
        code = C{} - 1;
    }

    template <typename T, typename V, typename C>
    static void visit_lanes(V& m, C& code, const V& value, const C& c) {
        m = m + value;
        code = c;
    }

    template <typename T, typename V>
    static void value_lanes(V& out, const V& m, const V& window_area) {
        out = m / window_area;
    }
#endif
};

template <typename T>
inline constexpr tile_kernel<T> mean_pool_tile = pool_tiles<mean_pooling, T>;
