// The walk's function templates, written once. No include guard: this
// file is included once per instruction-set level, each time in a
// namespace of its own: for the baseline by window_walk.h, and for each
// wider level, compiled for that level, by level_dispatch.h. It uses the
// types and helpers of window_walk.h, pool_geometry.h and trace.h, which
// are included before it. Host-free.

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
    // The same sum as ptr_offset + window_start + idx + 1, grouped so that
    // what a column of windows shares is added once. Each partial sum lies
    // between -r and the element count of x, which the front end holds to
    // int32.
    idxs_out[i] = static_cast<T>((walk.ptr_offset + 1 + walk.rows * c + state.idx) + r);
    values_out[i] = Kernel::value(state, walk.window_area);
}

// One column of windows, starting at tile column c, width columns wide;
// its first output goes to i, and the next free output is returned. With
// a fixed window height, every window not cut off at the bottom edge gets
// constant sizes, and the compiler can then take several such windows at
// once, each with the same steps in the same order. The cut-off window,
// and every window of the general walk, is bounded by window_end.
template <typename Kernel, typename T, int32_t fixed_height>
inline int32_t walk_window_column(const T* __restrict tile, T* __restrict values_out,
                                  T* __restrict idxs_out, const tile_walk<T>& walk,
                                  int32_t prows, int32_t c, int32_t width, int32_t i) {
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

#if POOLING_LANE_VECTORS
// The band walk: each of its groups of windows is W = 16 / sizeof(T)
// consecutive full windows of one window column, from anywhere in the
// band, and two groups are pooled per step: in one 32-byte vector, a
// group in each 16-byte half, or in two 16-byte vectors, by the same
// steps. Every shuffle stays inside a 16-byte half, so none crosses
// lanes. Only where band_walk_takes() says (window_walk.h).

// The lane of x and y that lane p of a half's pattern names in half h:
// x's lane p of that half (p < W), or y's lane p - W.
template <int32_t W, int32_t p, int32_t h>
constexpr int half_lane() {
    return p + h * W + (p >= W ? W : 0);
}

// The same shuffle of x and y in every 16-byte half, given by its pattern
// for one half (as for 16-byte vectors): lanes 0 .. W-1 are x's, W .. 2W-1
// y's.
template <int32_t W, int32_t... pattern, typename V>
inline V in_halves(const V& x, const V& y) {
    if constexpr (sizeof(V) == 16) {
        return __builtin_shufflevector(x, y, pattern...);
    } else {
        static_assert(sizeof(V) == 32, "vectors of one or two 16-byte halves");
        return __builtin_shufflevector(x, y, half_lane<W, pattern, 0>()...,
                                       half_lane<W, pattern, 1>()...);
    }
}

// The window rows of each lane's windows from one column of the window:
// v[k] holds elements k*W .. k*W+W-1 of the column in each half; g[rr]
// gets row rr of every window, window w of a half in lane w of that half
// (for 3x3 single in the lane order 0, 3, 2, 1, which band_order undoes).
template <typename T, int32_t P, typename V>
inline void gather_window_rows(const V (&v)[static_cast<size_t>(P)],
                               V (&g)[static_cast<size_t>(P)]) {
    constexpr int32_t W = 16 / sizeof(T);
    if constexpr (sizeof(T) == 4 && P == 2) {
        g[0] = in_halves<W, 0, 2, 4, 6>(v[0], v[1]);
        g[1] = in_halves<W, 1, 3, 5, 7>(v[0], v[1]);
    } else if constexpr (sizeof(T) == 4 && P == 3) {
        // Two blends take each row's four elements, an in-half permute
        // puts them in the lane order of row 0.
        const V b0 = in_halves<W, 0, 1, 6, 3>(v[0], v[1]);
        g[0] = in_halves<W, 0, 5, 2, 3>(b0, v[2]);
        const V b1a = in_halves<W, 4, 1, 2, 7>(v[0], v[1]);
        const V b1 = in_halves<W, 0, 1, 6, 3>(b1a, v[2]);
        g[1] = in_halves<W, 1, 2, 3, 0>(b1, b1);
        const V b2a = in_halves<W, 0, 5, 2, 3>(v[0], v[1]);
        const V b2 = in_halves<W, 4, 1, 2, 7>(b2a, v[2]);
        g[2] = in_halves<W, 2, 3, 0, 1>(b2, b2);
    } else if constexpr (sizeof(T) == 4 && P == 4) {
        // A 4x4 transpose in each half.
        const V t0 = in_halves<W, 0, 4, 1, 5>(v[0], v[1]);
        const V t1 = in_halves<W, 2, 6, 3, 7>(v[0], v[1]);
        const V t2 = in_halves<W, 0, 4, 1, 5>(v[2], v[3]);
        const V t3 = in_halves<W, 2, 6, 3, 7>(v[2], v[3]);
        g[0] = in_halves<W, 0, 1, 4, 5>(t0, t2);
        g[1] = in_halves<W, 2, 3, 6, 7>(t0, t2);
        g[2] = in_halves<W, 0, 1, 4, 5>(t1, t3);
        g[3] = in_halves<W, 2, 3, 6, 7>(t1, t3);
    } else if constexpr (sizeof(T) == 8 && P == 2) {
        g[0] = in_halves<W, 0, 2>(v[0], v[1]);
        g[1] = in_halves<W, 1, 3>(v[0], v[1]);
    } else if constexpr (sizeof(T) == 8 && P == 3) {
        g[0] = in_halves<W, 0, 3>(v[0], v[1]);
        g[1] = in_halves<W, 1, 2>(v[0], v[2]);
        g[2] = in_halves<W, 0, 3>(v[1], v[2]);
    } else {
        static_assert(sizeof(T) == 8 && P == 4, "the band walk takes 2x2, 3x3 and 4x4");
        g[0] = in_halves<W, 0, 2>(v[0], v[2]);
        g[1] = in_halves<W, 1, 3>(v[0], v[2]);
        g[2] = in_halves<W, 0, 2>(v[1], v[3]);
        g[3] = in_halves<W, 1, 3>(v[1], v[3]);
    }
}

// Lanes back in window order (for 3x3 single, lanes 1 and 3 swapped).
template <typename T, int32_t P, typename V>
inline void band_order(V& x) {
    if constexpr (sizeof(T) == 4 && P == 3) x = in_halves<4, 0, 3, 2, 1>(x, x);
}

// Two groups of windows, a and b: the first element of each and where
// their outputs go; each lane's index base (ptr_offset + 1 + the position
// in the band of its window's first element, a's lanes then b's), and
// each group's index of no choice (its tile's ptr_offset). The two
// groups' outputs never overlap.
// The kernel's lane steps visit the elements in the walk's order; a lane's
// code is that of the element its window keeps (below), -1 for none,
// turned into an index once per vector. Always inlined: a call would pass
// the vectors through memory.
template <typename Kernel, typename T, int32_t P>
__attribute__((always_inline)) inline void pool_group_pair(
    const T* __restrict a, const T* __restrict b, int32_t rows, T* __restrict values_a,
    T* __restrict values_b, T* __restrict idxs_a, T* __restrict idxs_b,
    const typename lanes<T, band_vector_bytes>::pair_positions& base, int32_t none_a,
    int32_t none_b, T window_area) {
    using lane_types = lanes<T, band_vector_bytes>;
    using vec = typename lane_types::vec;
    using half = typename lane_types::half;
    using code_lanes = typename lane_types::code;
    using positions = typename lane_types::positions;
    constexpr int32_t W = 16 / sizeof(T);
    // Vectors per pair: one of two halves, or one per group.
    constexpr int G = band_vector_bytes == 32 ? 1 : 2;
    // Each element's code. For a kernel whose visit selects, the element's
    // offset in its window, rows * cc + rr, the same in every lane, so that
    // a chosen code needs no decoding. For one that keeps the last code
    // visited, cc * 4 + rr, which the compiler folds into the index; its
    // lanes differ in bits above it, which the index ignores, so that each
    // is a constant the compiler loads, not one it broadcasts from a
    // register for every element.
    code_lanes lane_tags;
    if constexpr (sizeof(vec) == 32 && W == 4) {
        lane_tags = code_lanes{0, 16, 32, 48, 0, 16, 32, 48};
    } else if constexpr (sizeof(vec) == 32 || W == 4) {
        lane_tags = code_lanes{0, 16, 32, 48};
    } else {
        lane_tags = code_lanes{0, 16};
    }
    vec m[G];
    code_lanes code[G];
    for (int j = 0; j < G; ++j) Kernel::template start_lanes<T>(m[j], code[j]);
    // Unrolled, so that every code is a constant or made once per call.
POOLING_UNROLL_4
    for (int32_t cc = 0; cc < P; ++cc) {
        vec v[G][static_cast<size_t>(P)];
POOLING_UNROLL_4
        for (int32_t k = 0; k < P; ++k) {
            half ha, hb;
            std::memcpy(&ha, a + rows * cc + W * k, sizeof ha);
            std::memcpy(&hb, b + rows * cc + W * k, sizeof hb);
            if constexpr (G == 2) {
                v[0][k] = ha;
                v[G - 1][k] = hb;
            } else if constexpr (W == 4) {
                v[0][k] = __builtin_shufflevector(ha, hb, 0, 1, 2, 3, 4, 5, 6, 7);
            } else {
                v[0][k] = __builtin_shufflevector(ha, hb, 0, 1, 2, 3);
            }
        }
        for (int j = 0; j < G; ++j) {
            vec g[static_cast<size_t>(P)];
            gather_window_rows<T, P>(v[j], g);
POOLING_UNROLL_4
            for (int32_t rr = 0; rr < P; ++rr) {
                code_lanes c;
                if constexpr (Kernel::visit_selects) {
                    c = code_lanes{} + (rows * cc + rr);
                } else {
                    c = lane_tags + (cc * 4 + rr);
                }
                Kernel::template visit_lanes<T>(m[j], code[j], g[rr], c);
            }
        }
    }
    const vec area = vec{} + window_area;
    T* const values[2] = {values_a, values_b};
    T* const idxs[2] = {idxs_a, idxs_b};
    for (int j = 0; j < G; ++j) {
        vec value;
        Kernel::template value_lanes<T>(value, m[j], area);
        // Each code's low 32 bits, in the lane order of the windows.
        positions chosen;
        if constexpr (W == 4) {
            chosen = code[j];
        } else if constexpr (G == 1) {
            typedef int32_t words __attribute__((vector_size(32)));
            words w;
            std::memcpy(&w, &code[j], sizeof w);
            chosen = __builtin_shufflevector(__builtin_shufflevector(w, w, 0, 1, 2, 3),
                                             __builtin_shufflevector(w, w, 4, 5, 6, 7), 0, 2,
                                             4, 6);
        } else {
            typedef int32_t words __attribute__((vector_size(16)));
            words w;
            std::memcpy(&w, &code[j], sizeof w);
            chosen = __builtin_shufflevector(w, w, 0, 2);
        }
        // The chosen element's offset in its window, rows * cc + rr, from code
        // cc * 4 + rr where codes are such; each sum stays within the band's
        // positions.
        positions offset = chosen;
        if constexpr (!Kernel::visit_selects) offset = ((chosen >> 2) & 3) * rows + (chosen & 3);
        positions none;
        positions lane_base;
        if constexpr (G == 1 && W == 4) {
            none = positions{none_a, none_a, none_a, none_a, none_b, none_b, none_b, none_b};
            lane_base = base;
        } else if constexpr (G == 1) {
            none = positions{none_a, none_a, none_b, none_b};
            lane_base = base;
        } else if constexpr (W == 4) {
            none = positions{} + (j == 0 ? none_a : none_b);
            lane_base = j == 0 ? __builtin_shufflevector(base, base, 0, 1, 2, 3)
                               : __builtin_shufflevector(base, base, 4, 5, 6, 7);
        } else {
            none = positions{} + (j == 0 ? none_a : none_b);
            lane_base = j == 0 ? __builtin_shufflevector(base, base, 0, 1)
                               : __builtin_shufflevector(base, base, 2, 3);
        }
        const positions index = chosen >= 0 ? lane_base + offset : none;
        vec idx = __builtin_convertvector(index, vec);
        band_order<T, P>(value);
        band_order<T, P>(idx);
        // Each group's 16 bytes straight from the vector to its outputs.
        const unsigned char* value_bytes = reinterpret_cast<const unsigned char*>(&value);
        const unsigned char* idx_bytes = reinterpret_cast<const unsigned char*>(&idx);
        for (int h = 0; h < 3 - G; ++h) {
            std::memcpy(values[j + h], value_bytes + 16 * h, 16);
            std::memcpy(idxs[j + h], idx_bytes + 16 * h, 16);
        }
    }
}

// Each lane's window start from its pair's first window: P apart within
// a group (in the lane order gather_window_rows leaves), and b's lanes
// b_from_a further on. Given back through a reference: at x86-64-v2 the
// pair's positions of single windows are a 32-byte vector, which a return
// by value would pass differently at other levels.
template <typename T, int32_t P>
inline void pair_lane_offsets(int32_t b_from_a,
                              typename lanes<T, band_vector_bytes>::pair_positions& offsets) {
    using positions = typename lanes<T, band_vector_bytes>::pair_positions;
    const int32_t d = b_from_a;
    if constexpr (sizeof(T) == 8) {
        offsets = positions{0, P, d, d + P};
    } else if constexpr (P == 3) {
        offsets = positions{0, 3 * P, 2 * P, P, d, d + 3 * P, d + 2 * P, d + P};
    } else {
        offsets = positions{0, P, 2 * P, 3 * P, d, d + P, d + 2 * P, d + 3 * P};
    }
}

// A band of band_columns full window columns of P x P windows, P columns
// each, over consecutive tiles of columns_per_tile window columns each
// (one tile, or a stack whose cols are a multiple of P, walked as one
// tile of rows x cols * tiles): their outputs follow each other, window
// column by window column. Each column's full windows, at least W, are
// groups of W from the top, and when their count is no multiple of W a
// last group that ends at the last full window, overlapping the one
// before it: its windows are pooled twice, the same way, rather than one
// by one. Two groups per step: neighbours in a column, and the groups a
// column has left (an odd one out, the overlapping last one) each beside
// the same group of the next column, so short columns share vectors; with
// an odd column count the last column's beside the column before's again.
// Only a column's cut-off window at the bottom, and the groups left in a
// band of one column, take pool_window.
template <typename Kernel, typename T, int32_t P>
inline void walk_band(const T* __restrict tiles, T* __restrict values_out,
                      T* __restrict idxs_out, const tile_walk<T>& walk, int32_t band_columns,
                      int32_t columns_per_tile) {
    using positions = typename lanes<T, band_vector_bytes>::pair_positions;
    constexpr int32_t W = 16 / sizeof(T);
    const int32_t rows = walk.rows;
    const int32_t ptr_offset = walk.ptr_offset;
    // The same value as walk.window_area, but a constant the compiler can
    // divide by (a power of two becomes an exact multiplication).
    const T window_area = static_cast<T>(P * P);
    const int32_t out_rows = pooled_count(rows, P);
    const int32_t full = rows / P;  // full windows per column
    const int32_t whole_groups = full / W;
    const int32_t column_size = P * rows;
    const int32_t tile_size = column_size * columns_per_tile;
    // Every position below is one of the band's.
    positions in_column, across;
    pair_lane_offsets<T, P>(W * P, in_column);
    pair_lane_offsets<T, P>(column_size, across);
    // The windows each column's groups left start at, after the pairs of
    // its whole groups.
    int32_t left_windows[2];
    int32_t left = 0;
    if (whole_groups % 2 != 0) left_windows[left++] = (whole_groups - 1) * W;
    if (full % W != 0) left_windows[left++] = full - W;
    // Band column k's group left from window w beside column k + 1's.
    // Always inlined, as pool_group_pair is: it is called from three places.
    const auto pair_across = [&](int32_t k, int32_t w, int32_t none_a,
                                 int32_t none_b) __attribute__((always_inline)) {
        const int32_t start = k * column_size + w * P;
        const int32_t i = k * out_rows + w;
        pool_group_pair<Kernel, T, P>(tiles + start, tiles + start + column_size, rows,
                                      values_out + i, values_out + i + out_rows, idxs_out + i,
                                      idxs_out + i + out_rows, across + (ptr_offset + 1 + start),
                                      none_a, none_b, window_area);
    };
    const auto none_of = [&](int32_t k) { return ptr_offset + k / columns_per_tile * tile_size; };
    if (full == W) {
        // Columns of one group each (short tiles): pairs across columns alone.
        for (int32_t k = 0; k + 1 < band_columns; k += 2) {
            pair_across(k, 0, none_of(k), none_of(k + 1));
        }
    } else {
        // Each column's tile's ptr_offset, the index of no choice, kept from
        // column to column.
        int32_t none = ptr_offset;
        int32_t tile_column = 0;
        const auto pairs_in_column = [&](int32_t k) {
            const int32_t column = k * column_size;
            const int32_t out = k * out_rows;
            // Kept in a vector from pair to pair, not made anew for each.
            positions base = in_column + (ptr_offset + 1 + column);
            for (int32_t g = 0; g + 1 < whole_groups; g += 2) {
                const int32_t start = column + g * (W * P);
                const int32_t i = out + g * W;
                pool_group_pair<Kernel, T, P>(tiles + start, tiles + start + W * P, rows,
                                              values_out + i, values_out + i + W, idxs_out + i,
                                              idxs_out + i + W, base, none, none, window_area);
                // At most the last pair's, within the band's positions.
                if (g + 3 < whole_groups) base += 2 * W * P;
            }
            const int32_t column_none = none;
            if (++tile_column == columns_per_tile) {
                tile_column = 0;
                none += tile_size;
            }
            return column_none;
        };
        // Two columns at a time, so that the pairs of their groups left
        // find their data still in cache.
        for (int32_t k = 0; k < band_columns; k += 2) {
            const int32_t none_a = pairs_in_column(k);
            if (k + 1 == band_columns) break;
            const int32_t none_b = pairs_in_column(k + 1);
            for (int32_t l = 0; l < left; ++l) pair_across(k, left_windows[l], none_a, none_b);
        }
    }
    // The last column's groups left, with an odd column count: beside the
    // column before's again; in a band of one column, one window at a time.
    if (band_columns % 2 != 0) {
        const int32_t k = band_columns - 1;
        if (k > 0) {
            for (int32_t l = 0; l < left; ++l) {
                pair_across(k - 1, left_windows[l], none_of(k - 1), none_of(k));
            }
        } else if (left > 0) {
POOLING_SCALAR_LOOP
            for (int32_t w = left_windows[0]; w < full; ++w) {
                pool_window<Kernel, T>(tiles, values_out, idxs_out, walk, w * P, 0, P, P, w);
            }
        }
    }
    // Each column's cut-off window at the bottom, in its own tile's terms.
    if (full * P < rows) {
        for (int32_t k = 0; k < band_columns; ++k) {
            const int32_t t = k / columns_per_tile;
            const int32_t c = (k - t * columns_per_tile) * P;
            const tile_walk<T> tile = {rows, window_area, ptr_offset + t * tile_size};
            pool_window<Kernel, T>(tiles + t * tile_size, values_out, idxs_out, tile, full * P, c,
                                   rows - full * P, P, k * out_rows + full);
        }
    }
}
#endif

// The walk over one tile, for windows of fixed_height x fixed_width when
// these are nonzero (the run-time sizes are then the same), else of the
// run-time prows x pcols. Windows are taken column of windows by column of
// windows, so the outputs fill the tile's out_rows x out_cols grid in
// column-major order.
template <typename Kernel, typename T, int32_t fixed_height, int32_t fixed_width>
inline void walk_tile(const T* __restrict tile, T* __restrict values_out,
                      T* __restrict idxs_out, const tile_walk<T>& walk, int32_t cols,
                      int32_t prows, int32_t pcols) {
    int32_t i = 0;
    int32_t c = 0;
    if constexpr (fixed_width != 0) {
        const int32_t full_columns = cols / fixed_width;
        for (int32_t wc = 0; wc < full_columns; ++wc) {
            i = walk_window_column<Kernel, T, fixed_height>(
                tile, values_out, idxs_out, walk, prows, wc * fixed_width, fixed_width, i);
        }
        c = full_columns * fixed_width;
    }
    while (c < cols) {
        const int32_t c_end = window_end(c, pcols, cols);
        i = walk_window_column<Kernel, T, fixed_height>(
            tile, values_out, idxs_out, walk, prows, c, c_end - c, i);
        c = c_end;
    }
}

// The walk over tile_count consecutive tiles of x, each rows x cols, whose
// pooled tiles follow each other in the outputs. Everything the tiles
// share is set up once, before the first.
template <typename Kernel, typename T, int32_t fixed_height, int32_t fixed_width>
void walk_tiles(const T* __restrict tiles, T* __restrict values_out, T* __restrict idxs_out,
                const tile_walk<T>& first_tile, int32_t cols, int32_t prows, int32_t pcols,
                int32_t tile_count) {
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
#if POOLING_LANE_VECTORS
    // Square windows of 2 to 4 at a level with the band walk, on tiles
    // tall enough for a group: the full window columns as bands; a stack
    // whose cols are a multiple of the window is one band.
    constexpr int32_t band_size = fixed_height == fixed_width ? fixed_height : 0;
    if constexpr (band_walk_built<Kernel, T>(band_vector_bytes) && !trace_on && band_size >= 2 &&
                  band_size <= 4) {
        if (band_walk_takes<Kernel, T>(band_vector_bytes, walk.rows, band_size, band_size)) {
            const int32_t columns = cols / band_size;
            if (cols % band_size == 0) {
                return walk_band<Kernel, T, band_size>(tiles, values_out, idxs_out, walk,
                                                       columns * tile_count, columns);
            }
            const int32_t out_rows = pooled_count(walk.rows, band_size);
            for (int32_t t = 0; t < tile_count; ++t) {
                walk_band<Kernel, T, band_size>(tiles, values_out, idxs_out, walk, columns,
                                                columns);
                walk_window_column<Kernel, T, fixed_height>(
                    tiles, values_out, idxs_out, walk, prows, columns * band_size,
                    cols - columns * band_size, columns * out_rows);
                tiles += tile_size;
                values_out += pooled_tile_size;
                idxs_out += pooled_tile_size;
                walk.ptr_offset += tile_size;
            }
            return;
        }
    }
#endif
    for (int32_t t = 0; t < tile_count; ++t) {
        walk_tile<Kernel, T, fixed_height, fixed_width>(tiles, values_out, idxs_out, walk, cols,
                                                        prows, pcols);
        if (trace_on) {
            trace_line("tile_start: %i, ptr_offset: %i\n", t * pooled_tile_size, walk.ptr_offset);
        }
        tiles += tile_size;
        values_out += pooled_tile_size;
        idxs_out += pooled_tile_size;
        // At most the element count of x after the last tile.
        walk.ptr_offset += tile_size;
    }
}

// The walk over every tile of a call, with the kernel's steps; the window
// area is passed to its value step in the element type, as the host stores
// the pool sizes. The common small windows get walks with constant sizes,
// picked here once per call; they give the same results as the general
// walk, bit for bit.
template <typename Kernel, typename T>
void walk_windows(const T* tiles, const int32_t* data_dims, const T* pool, T* values_out,
                  T* idxs_out, int32_t ptr_offset, int32_t tile_count) {
    const int32_t rows = data_dims[0];
    const int32_t cols = data_dims[1];
    const int32_t prows = static_cast<int32_t>(pool[0]);
    const int32_t pcols = static_cast<int32_t>(pool[1]);
    const tile_walk<T> walk = {rows, pool[0] * pool[1], ptr_offset};
    if (prows == pcols) {
        switch (prows) {
            case 2:
                return walk_tiles<Kernel, T, 2, 2>(tiles, values_out, idxs_out, walk, cols,
                                                    prows, pcols, tile_count);
            case 3:
                return walk_tiles<Kernel, T, 3, 3>(tiles, values_out, idxs_out, walk, cols,
                                                    prows, pcols, tile_count);
            case 4:
                return walk_tiles<Kernel, T, 4, 4>(tiles, values_out, idxs_out, walk, cols,
                                                    prows, pcols, tile_count);
            default:
                break;
        }
    }
    walk_tiles<Kernel, T, 0, 0>(tiles, values_out, idxs_out, walk, cols, prows, pcols,
                                tile_count);
}
