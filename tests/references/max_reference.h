// The max kernel (Krestal) written from its definition alone: the first
// element greater than every one before it and than the lowest finite
// value is chosen, so a NaN never is, ties keep the first (-0 before +0
// stays), and a window of NaN, -Inf and the lowest value chooses none and
// yields the lowest value. Compared bit for bit.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "reference_window.h"

struct max_reference {
    // Its value is the element of x its index names, where it chose one.
    static constexpr bool chooses_element = true;

    // The values at its edge (with NaN, which it never chooses either): a
    // window of them alone chooses none.
    template <typename T>
    static std::vector<T> edge_values() {
        return {-std::numeric_limits<T>::infinity(), std::numeric_limits<T>::lowest()};
    }

    template <typename T>
    struct state {
        T best;
        int64_t chosen;
    };

    template <typename T>
    static state<T> start() {
        return {std::numeric_limits<T>::lowest(), -1};
    }

    template <typename T>
    static void visit(state<T>& s, T value, int64_t position) {
        if (value > s.best) {
            s.best = value;
            s.chosen = position;
        }
    }

    template <typename T>
    static reference_window<T> finish(const state<T>& s, T, T) {
        return {s.best, s.chosen, false};
    }
};
