// What a kernel's reference (tests/references/<folder>_reference.h) gives
// for one window, and the bit comparison every test makes. Host-free, and
// nothing of core/: a reference shares no code with what it checks.
#pragma once

#include <cstdint>
#include <cstring>

template <typename T>
bool same_bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A reference is an accumulator of three static steps, templates over the
// element type T, that the reference walk (pooling_kernels.h) calls:
//   state<T> start<T>(): a window begins;
//   visit(state<T>&, T value, int64_t position): one of its elements, in
//   column-major order, position counted from its image's first element;
//   reference_window<T> finish(const state<T>&, T prows, T pcols): what the
//   window yields, the window's sizes as the host stores them;
// and two facts the suites test it by:
//   chooses_element: whether its value is the element of x its index names
//   (where it chose one: the index of a window with no choice points before
//   its tile), as a max's or a min's;
//   std::vector<T> edge_values<T>(): the special values at its edge, which
//   the suites plant in every sweep and fill whole windows with: for a
//   kernel that chooses, those it never chooses (its no-choice value among
//   them), so that a window of them alone chooses none.
template <typename T>
struct reference_window {
    T value;
    int64_t chosen;  // position in the image of the element the index names; -1: none
    // Whether the value's NaN bits are open: a NaN of any bits matches.
    // Only where the kernel's own definition leaves them to the processor.
    bool nan_open;
};
