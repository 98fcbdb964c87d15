// Max pooling: each window yields its largest element and where it is.
// Host-free.
#pragma once

#include <cstdint>
#include <limits>

#include "level_dispatch.h"
#include "window_walk.h"

// The steps of the max kernel, for the walk.
struct max_pooling {
    // The visit is a select on a comparison, which the compiler turns into
    // variable blends (see plan_call()).
    static constexpr bool visit_blends = true;
    // The band walk codes each element by its offset in the window, so a
    // chosen code is the offset as it stands.
    static constexpr bool codes_are_offsets = true;

    template <typename T>
    static void start(window_state<T>& state) {
        state.m = std::numeric_limits<T>::lowest();
        state.idx = -1;
    }

    // A strict, ordered greater-than: the first maximal element in visiting
    // order wins ties (so -0 before +0 stays), a NaN is never chosen, and
    // neither is -Inf or the lowest finite value. A window with no choice
    // yields the lowest finite value with index ptr_offset. Written as two
    // selects on one comparison, so it compiles without a branch.
    template <typename T>
    static void visit(window_state<T>& state, T value, int32_t position) {
        const bool greater = value > state.m;
        state.idx = greater ? position : state.idx;
        state.m = greater ? value : state.m;
    }

    template <typename T>
    static T value(const window_state<T>& state, T /*window_area*/) {
        return state.m;
    }

#if POOLING_BAND_WALK_COMPILES
    // The visit on lanes, the value step as a max: value > m ? value : m
    // is what x86's max computes for these operands (m stays when either
    // is NaN, and of -0 and +0), so only the code is a select. Its
    // comparison is on the new maximum, so that the compiler does not
    // share one comparison for both and turn the max into a select. Where
    // the max is a select anyway (lanes_ordered_select_is_one_instruction, 64-bit
    // ARM), both selects share the one comparison.
    template <typename T, typename V, typename C>
    static void start_lanes(V& m, C& code) {
        m = V{} + std::numeric_limits<T>::lowest();
        code = C{} - 1;
    }

    template <typename T, typename V, typename C>
    static void visit_lanes(V& m, C& code, const V& value, const C& c) {
        if constexpr (lanes_ordered_select_is_one_instruction) {
            const V before = m;
            m = value > before ? value : before;
            code = m > before ? c : code;
        } else {
            const auto greater = value > m;
            m = greater ? value : m;
            code = greater ? c : code;
        }
    }

    template <typename T, typename V>
    static void value_lanes(V& out, const V& m, const V& /*window_area*/) {
        out = m;
    }
#endif
};

template <typename T>
inline constexpr tile_kernel<T> max_pool_tile = pool_tiles<max_pooling, T>;
