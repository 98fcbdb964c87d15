// The plain walk: window by window, each window's elements in the
// column-major order of x. Every call can take it; the call's plan
// (call_plan.h) gives it every call that the band walk does not take: all
// but square windows of 2 to 4 on tiles tall enough for a group of them,
// and every call at a level without a band walk (the baseline, a traced
// build, compilers without GCC's vector extensions). With a fixed window
// size from the plan its loops have constant bounds, and the compiler takes
// several windows of a column at once.
//
// No include guard: this file is included once per instruction-set level,
// each time in a namespace of its own (level_walk_body.h). It uses the types of
// window_walk.h and the helpers of pool_geometry.h and trace.h, which are
// included before it. Host-free.

// The pointers of a walk are marked __restrict: the outputs are arrays of
// their own, never part of x, and saying so spares the compiler a runtime
// overlap check in every window column.

// One window, height x width after any cut-off at the tile's edges: its
// elements in the column-major order of x, then its index and its value
// at output i. Where the caller passes constant sizes, the loops unroll.
template <typename Kernel, typename T>
inline void pool_window(const T* __restrict tile, T* __restrict values_out,
                        T* __restrict idxs_out, const tile_walk<T>& walk, int32_t r, int32_t c,
                        int32_t height, int32_t width, int32_t i) {
    if (trace_on) trace_line("r = %i, c = %i \n", r, c);
    // Positions are visited relative to the window's first element, which
    // keeps them loop-invariant for constant window sizes; the window's
    // start is added once, when the window is finished.
    const int32_t window_start = walk.rows * c + r;
    const T* __restrict window = tile + window_start;
    window_state<T> state;
    Kernel::start(state);
    state.idx -= window_start;  // -1, "none chosen", in window coordinates
    for (int32_t cc = 0; cc < width; ++cc) {
        const int32_t column_start = walk.rows * cc;
        for (int32_t rr = 0; rr < height; ++rr) {
            const int32_t p = column_start + rr;
            if (trace_on) {
                trace_line("m = %f, data = %f \n", static_cast<double>(state.m),
                           static_cast<double>(window[p]));
                trace_line("rr = %i, cc = %i \n --> idx = %i \n", r + rr, c + cc,
                           window_start + state.idx);
            }
            Kernel::visit(state, window[p], p);
        }
    }
    // A traced window with nothing chosen is still finished as usual, so a
    // trace build gives the same outputs.
    if (trace_on) {
        if (window_start + state.idx == -1) {
            trace_line("%s", trace_no_choice_line);
        } else {
            trace_line("count = %i\n", i);  // windows finished so far in this tile
        }
    }
    // The same sum as element_offset + window_start + idx + 1, grouped so that
    // what a column of windows shares is added once. Each partial sum lies
    // between -r and the element count of x, which the front end holds to
    // int32.
    idxs_out[i] = static_cast<T>((walk.element_offset + 1 + walk.rows * c + state.idx) + r);
    values_out[i] = Kernel::value(state, walk.window_area);
}

// One column of windows, starting at tile column c, width columns wide;
// its first output goes to i, and the next free output is returned. With
// a fixed window height, every window not cut off at the bottom edge gets
// constant sizes, and the compiler can then take several such windows at
// once, each with the same steps in the same order. The cut-off window,
// and every window of the general walk, is bounded by window_end.
template <typename Kernel, typename T, int32_t fixed_height, bool prefetching>
inline int32_t walk_window_column(const T* __restrict tile, T* __restrict values_out,
                                  T* __restrict idxs_out, const tile_walk<T>& walk,
                                  int32_t prows, int32_t c, int32_t width, int32_t i) {
    // On a stack beyond the last-level cache, the lines of the column
    // prefetch_ahead_bytes ahead: the columns follow each other in x. A
    // template argument and a constant, not a test of the plan per column
    // nor a distance in tile_walk: either cost the in-cache walks of short
    // columns up to twice their instructions.
    if constexpr (prefetching) {
        prefetch_lines_ahead(tile + walk.rows * c, walk.rows * width, prefetch_ahead_bytes);
    }
    int32_t r = 0;
    if constexpr (fixed_height != 0) {
        const int32_t full_end = walk.rows - walk.rows % fixed_height;
        for (; r < full_end; r += fixed_height) {
            pool_window<Kernel, T>(tile, values_out, idxs_out, walk, r, c, fixed_height, width,
                                   i);
            ++i;
        }
    }
    while (r < walk.rows) {
        const int32_t r_end = window_end(r, prows, walk.rows);
        pool_window<Kernel, T>(tile, values_out, idxs_out, walk, r, c, r_end - r, width, i);
        ++i;
        r = r_end;
    }
    return i;
}

// The walk over one tile, for windows of fixed_height x fixed_width when
// these are nonzero (the run-time sizes are then the same), else of the
// run-time prows x pcols. Windows are taken column of windows by column of
// windows, so the outputs fill the tile's out_rows x out_cols grid in
// column-major order.
template <typename Kernel, typename T, int32_t fixed_height, int32_t fixed_width,
          bool prefetching>
inline void walk_tile(const T* __restrict tile, T* __restrict values_out,
                      T* __restrict idxs_out, const tile_walk<T>& walk, int32_t cols,
                      int32_t prows, int32_t pcols) {
    int32_t i = 0;
    int32_t c = 0;
    if constexpr (fixed_width != 0) {
        const int32_t full_columns = cols / fixed_width;
        for (int32_t wc = 0; wc < full_columns; ++wc) {
            i = walk_window_column<Kernel, T, fixed_height, prefetching>(
                tile, values_out, idxs_out, walk, prows, wc * fixed_width, fixed_width, i);
        }
        c = full_columns * fixed_width;
    }
    while (c < cols) {
        const int32_t c_end = window_end(c, pcols, cols);
        i = walk_window_column<Kernel, T, fixed_height, prefetching>(
            tile, values_out, idxs_out, walk, prows, c, c_end - c, i);
        c = c_end;
    }
}

// The walk over tile_count consecutive tiles of x, each rows x cols, whose
// pooled tiles follow each other in the outputs. Everything the tiles
// share is set up once, before the first.
template <typename Kernel, typename T, int32_t fixed_height, int32_t fixed_width,
          bool prefetching = false>
void walk_plain_tiles(const T* __restrict tiles, T* __restrict values_out,
                      T* __restrict idxs_out, const tile_walk<T>& first_tile, int32_t cols,
                      int32_t prows, int32_t pcols, int32_t tile_count) {
    // Taken by reference: passed by value, its fields travel packed in one
    // register, built from separate stores, and the reload of that register
    // stalls.
    tile_walk<T> walk = first_tile;
    // The same value as pool[0] * pool[1], but a constant the compiler can
    // divide by (a power of two becomes an exact multiplication).
    if constexpr (fixed_height != 0 && fixed_width != 0) {
        walk.window_area = static_cast<T>(fixed_height * fixed_width);
    }
    const int32_t tile_size = walk.rows * cols;
    const int32_t pooled_tile_size = pooled_count(walk.rows, prows) * pooled_count(cols, pcols);
    for (int32_t t = 0; t < tile_count; ++t) {
        walk_tile<Kernel, T, fixed_height, fixed_width, prefetching>(tiles, values_out, idxs_out,
                                                                     walk, cols, prows, pcols);
        if (trace_on) {
            trace_line("tile_start: %i, ptr_offset: %i\n", t * pooled_tile_size,
                       walk.element_offset);
        }
        tiles += tile_size;
        values_out += pooled_tile_size;
        idxs_out += pooled_tile_size;
        // At most the element count of x after the last tile.
        walk.element_offset += tile_size;
    }
}

