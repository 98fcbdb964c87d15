// The mean kernel (Lumbrin) written from its definition alone: the sum from
// +0 in the element type, in column-major order, over the full window area
// prows * pcols in that type; the index is the window's last element's.
// Compared bit for bit, but where two NaNs of different bits meet in the
// sum (its running sum a NaN, from an element or from +Inf and -Inf, an
// overflowed sum among them, and the next element a NaN of other bits):
// which one the sum carries is the processor's, and may differ between
// instruction-set levels, so there any NaN matches.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "reference_window.h"

struct mean_reference {
    // Its value is computed, not an element of x.
    static constexpr bool chooses_element = false;

    // The values at its edge: sums of them overflow to -Inf.
    template <typename T>
    static std::vector<T> edge_values() {
        return {-std::numeric_limits<T>::infinity(), std::numeric_limits<T>::lowest()};
    }

    template <typename T>
    struct state {
        T sum;
        int64_t last;
        bool nan_open;
    };

    template <typename T>
    static state<T> start() {
        return {T(0), -1, false};
    }

    template <typename T>
    static void visit(state<T>& s, T value, int64_t position) {
        s.nan_open = s.nan_open ||
                     (std::isnan(s.sum) && std::isnan(value) && !same_bits(s.sum, value));
        s.sum = s.sum + value;
        s.last = position;
    }

    template <typename T>
    static reference_window<T> finish(const state<T>& s, T prows, T pcols) {
        return {s.sum / (prows * pcols), s.last, s.nan_open};
    }
};
