// The one traversal of a tile's windows that every kernel plugs into.
// Host-free.
#pragma once

#include <cstdint>

#include "pool_geometry.h"
#include "trace.h"

template <typename T>
struct window_state {
    T m;          // running result: the maximum so far, or the running sum
    int32_t idx;  // chosen in-tile position; -1 while none is chosen
};

// Windows are taken column of windows by column of windows, so the outputs
// fill the tile's out_rows x out_cols grid in column-major order. Inside a
// window, elements are visited in the column-major order of x itself.
// A kernel supplies how a window starts, what a visit does, and what a
// finished window yields; the window area is passed to the last step in
// the element type, as the host stores the pool sizes.
template <typename T, void (*start_window)(window_state<T>&),
          void (*visit)(window_state<T>&, T value, int32_t position),
          T (*window_value)(const window_state<T>&, T window_area)>
void walk_windows(const T* tile, const int32_t* data_dims, const T* pool, T* values_out,
                  T* idxs_out, int32_t ptr_offset) {
    const int32_t rows = data_dims[0];
    const int32_t cols = data_dims[1];
    const int32_t prows = static_cast<int32_t>(pool[0]);
    const int32_t pcols = static_cast<int32_t>(pool[1]);
    const T window_area = pool[0] * pool[1];

    int32_t i = 0;
    for (int32_t c = 0; c < cols;) {
        const int32_t c_end = window_end(c, pcols, cols);
        for (int32_t r = 0; r < rows;) {
            const int32_t r_end = window_end(r, prows, rows);
            if (trace_on) trace_line("r = %i, c = %i \n", r, c);
            window_state<T> state;
            start_window(state);
            for (int32_t cc = c; cc < c_end; ++cc) {
                const int32_t column_start = rows * cc;
                for (int32_t rr = r; rr < r_end; ++rr) {
                    const int32_t p = column_start + rr;
                    if (trace_on) {
                        trace_line("m = %f, data = %f \n", static_cast<double>(state.m),
                                   static_cast<double>(tile[p]));
                        trace_line("rr = %i, cc = %i \n --> idx = %i \n", rr, cc, state.idx);
                    }
                    visit(state, tile[p], p);
                }
            }
            // A traced window with nothing chosen is still finished as
            // usual, so a trace build gives the same outputs.
            if (trace_on) {
                if (state.idx == -1) {
                    trace_line("%s", trace_no_choice_line);
                } else {
                    trace_line("count = %i\n", i);  // windows finished so far
                }
            }
            // ptr_offset + idx + 1 is at most the element count of x,
            // which the front end holds to int32.
            idxs_out[i] = static_cast<T>(ptr_offset + state.idx + 1);
            values_out[i] = window_value(state, window_area);
            ++i;
            r = r_end;
        }
        c = c_end;
    }
}
