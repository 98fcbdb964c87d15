// The band walk: groups of group_windows consecutive full windows of one
// window column, 16 bytes of outputs (32 in 64-byte vectors), two groups
// pooled per step in vectors: in one 32-byte vector, a group in each
// 16-byte half, or in two 16-byte vectors, by the same steps; or in one
// 64-byte vector, a group in each 32-byte half. In vectors of up to 32
// bytes every shuffle stays inside a 16-byte half, so none crosses lanes;
// in 64-byte ones (x86-64-v4, whose two-source permutes take any lanes)
// each window row is gathered by one two-source permute per vector it
// takes elements from but the first. The call's plan (call_plan.h) gives it square windows of 2, 3 and
// 4 at a level with band vectors, on tiles whose window columns hold at
// least a group: there it does more windows per instruction than the plain
// walk; at x86-64-v2 only the calls where it measured faster (the rules
// are band_walk_built and band_walk_takes). The rest of a tile, a column's
// cut-off window and the columns left of a tile, take the plain walk.
//
// No include guard: included after plain_walk_body.h, once per level with band
// vectors (band_vector_bytes), in that level's namespace. Host-free.

#if POOLING_BAND_WALK_COMPILES
// The lane of x and y that lane p of a half's pattern names in half h:
// x's lane p of that half (p < group_windows), or y's lane p - group_windows.
template <int32_t group_windows, int32_t p, int32_t h>
constexpr int half_lane() {
    return p + h * group_windows + (p >= group_windows ? group_windows : 0);
}

// The same shuffle of x and y in every 16-byte half, given by its pattern
// for one half (as for 16-byte vectors): lanes 0 to group_windows - 1 are x's, the next
// y's.
template <int32_t group_windows, int32_t... pattern, typename V>
inline V in_halves(const V& x, const V& y) {
    if constexpr (sizeof(V) == 16) {
        return __builtin_shufflevector(x, y, pattern...);
    } else {
        static_assert(sizeof(V) == 32, "vectors of one 16-byte group or two");
        return __builtin_shufflevector(x, y, half_lane<group_windows, pattern, 0>()...,
                                       half_lane<group_windows, pattern, 1>()...);
    }
}

// In 64-byte vectors, lane i of window row rr gathered by one step: lane i
// is window w = i % group_windows of half i / group_windows, whose row rr
// is element window_size * w + rr of that half's group, lane (that
// element) % group_windows of v[(that element) / group_windows]. Step 0
// takes the lanes of v[0] and v[1], step 1 those of v[2] and v[3] (any
// other lane: a later step fills it); step 2 on takes v[step]'s lanes into
// the rows so far, and merge_step the lanes of step 1's rows into step
// 0's, each in its place, a blend.
template <int32_t window_size, int32_t group_windows, int32_t rr, int32_t step>
constexpr int gathered_lane(int i) {
    const int element = window_size * (i % group_windows) + rr;
    const int from = element / group_windows;
    const int lane = i / group_windows * group_windows + element % group_windows;
    const int y = 2 * group_windows;  // the first lane of the second source
    if (step <= 1) return from == 2 * step ? lane : from == 2 * step + 1 ? y + lane : 0;
    return from == step ? y + lane : i;
}
template <int32_t window_size, int32_t group_windows, int32_t rr>
constexpr int merged_lane(int i) {
    const int element = window_size * (i % group_windows) + rr;
    return element / group_windows >= 2 ? 2 * group_windows + i : i;
}
template <int32_t window_size, int32_t group_windows, int32_t rr, typename V, int... i>
inline V merge_step(const V& x, const V& y, std::integer_sequence<int, i...>) {
    return __builtin_shufflevector(x, y, merged_lane<window_size, group_windows, rr>(i)...);
}
template <int32_t window_size, int32_t group_windows, int32_t rr, int32_t step, typename V,
          int... i>
inline V gather_step(const V& x, const V& y, std::integer_sequence<int, i...>) {
    return __builtin_shufflevector(x, y, gathered_lane<window_size, group_windows, rr, step>(i)...);
}
template <int32_t window_size, int32_t group_windows, int32_t rr, typename V>
inline V gather_row_by_permutes(const V (&v)[static_cast<size_t>(window_size)]) {
    const auto all = std::make_integer_sequence<int, 2 * group_windows>{};
    V row = gather_step<window_size, group_windows, rr, 0>(v[0], v[1], all);
    if constexpr (window_size == 3) {
        row = gather_step<window_size, group_windows, rr, 2>(row, v[2], all);
    } else if constexpr (window_size == 4) {
        // Two permutes side by side and a blend, not three in a chain.
        const V rows_23 = gather_step<window_size, group_windows, rr, 1>(v[2], v[3], all);
        row = merge_step<window_size, group_windows, rr>(row, rows_23, all);
    }
    return row;
}

// The window rows of each lane's windows from one column of the window:
// v[k] holds elements k * group_windows to (k + 1) * group_windows - 1 of the column in each half;
// g[rr] gets row rr of every window, window w of a half in lane w of that half (for 3x3 single in
// the lane order 0, 3, 2, 1, which band_order undoes).
template <typename T, int32_t window_size, typename V>
inline void gather_window_rows(const V (&v)[static_cast<size_t>(window_size)],
                               V (&g)[static_cast<size_t>(window_size)]) {
    constexpr int32_t group_windows = band_group_windows<T>(sizeof(V));
    if constexpr (sizeof(V) == 64) {
        g[0] = gather_row_by_permutes<window_size, group_windows, 0>(v);
        g[1] = gather_row_by_permutes<window_size, group_windows, 1>(v);
        if constexpr (window_size > 2) g[2] = gather_row_by_permutes<window_size, group_windows, 2>(v);
        if constexpr (window_size > 3) g[3] = gather_row_by_permutes<window_size, group_windows, 3>(v);
    } else if constexpr (sizeof(T) == 4 && window_size == 2) {
        g[0] = in_halves<group_windows, 0, 2, 4, 6>(v[0], v[1]);
        g[1] = in_halves<group_windows, 1, 3, 5, 7>(v[0], v[1]);
    } else if constexpr (sizeof(T) == 4 && window_size == 3) {
        // Two blends take each row's four elements, an in-half permute
        // puts them in the lane order of row 0.
        const V b0 = in_halves<group_windows, 0, 1, 6, 3>(v[0], v[1]);
        g[0] = in_halves<group_windows, 0, 5, 2, 3>(b0, v[2]);
        const V b1a = in_halves<group_windows, 4, 1, 2, 7>(v[0], v[1]);
        const V b1 = in_halves<group_windows, 0, 1, 6, 3>(b1a, v[2]);
        g[1] = in_halves<group_windows, 1, 2, 3, 0>(b1, b1);
        const V b2a = in_halves<group_windows, 0, 5, 2, 3>(v[0], v[1]);
        const V b2 = in_halves<group_windows, 4, 1, 2, 7>(b2a, v[2]);
        g[2] = in_halves<group_windows, 2, 3, 0, 1>(b2, b2);
    } else if constexpr (sizeof(T) == 4 && window_size == 4) {
        // A 4x4 transpose in each half.
        const V t0 = in_halves<group_windows, 0, 4, 1, 5>(v[0], v[1]);
        const V t1 = in_halves<group_windows, 2, 6, 3, 7>(v[0], v[1]);
        const V t2 = in_halves<group_windows, 0, 4, 1, 5>(v[2], v[3]);
        const V t3 = in_halves<group_windows, 2, 6, 3, 7>(v[2], v[3]);
        g[0] = in_halves<group_windows, 0, 1, 4, 5>(t0, t2);
        g[1] = in_halves<group_windows, 2, 3, 6, 7>(t0, t2);
        g[2] = in_halves<group_windows, 0, 1, 4, 5>(t1, t3);
        g[3] = in_halves<group_windows, 2, 3, 6, 7>(t1, t3);
    } else if constexpr (sizeof(T) == 8 && window_size == 2) {
        g[0] = in_halves<group_windows, 0, 2>(v[0], v[1]);
        g[1] = in_halves<group_windows, 1, 3>(v[0], v[1]);
    } else if constexpr (sizeof(T) == 8 && window_size == 3) {
        g[0] = in_halves<group_windows, 0, 3>(v[0], v[1]);
        g[1] = in_halves<group_windows, 1, 2>(v[0], v[2]);
        g[2] = in_halves<group_windows, 0, 3>(v[1], v[2]);
    } else {
        static_assert(sizeof(T) == 8 && window_size == 4, "the band walk takes 2x2, 3x3 and 4x4");
        g[0] = in_halves<group_windows, 0, 2>(v[0], v[2]);
        g[1] = in_halves<group_windows, 1, 3>(v[0], v[2]);
        g[2] = in_halves<group_windows, 0, 2>(v[1], v[3]);
        g[3] = in_halves<group_windows, 1, 3>(v[1], v[3]);
    }
}

// Lanes back in window order (for 3x3 single in vectors of up to 32
// bytes, lanes 1 and 3 swapped).
template <typename T, int32_t window_size, typename V>
inline void band_order(V& x) {
    if constexpr (sizeof(T) == 4 && window_size == 3 && sizeof(V) <= 32)
        x = in_halves<4, 0, 3, 2, 1>(x, x);
}

// Vectors of 2 * group_windows lanes made lane by lane: lane i of the two
// halves x and y side by side; of each lane's tag (pool_group_pair); and of
// a in the first half's lanes, b in the second's, each plus step times the
// lane's place in its half.
template <typename V, typename H, int... i>
inline V side_by_side(const H& x, const H& y, std::integer_sequence<int, i...>) {
    return __builtin_shufflevector(x, y, i...);
}
template <typename H, int first, typename V, int... i>
inline H half_of(const V& v, std::integer_sequence<int, i...>) {
    return __builtin_shufflevector(v, v, (first + i)...);
}
template <typename V, int... i>
inline V lane_tags_of(std::integer_sequence<int, i...>) {
    return V{(16 * (i % 4))...};
}
template <typename V, int32_t group_windows, int... i>
inline V halves_of(int32_t a, int32_t b, int32_t step, std::integer_sequence<int, i...>) {
    return V{((i < group_windows ? a : b) + step * (i % group_windows))...};
}

// The code of element (rr, cc) of a window of `rows` rows in every lane, as
// the kernel has its band walk code elements (Kernel::codes_are_offsets):
// its offset in its window, rows * cc + rr, the same in every lane, so that
// a chosen code needs no decoding; otherwise (a kernel that keeps the last
// code visited) cc * 4 + rr, which the compiler folds into the index, on
// lane_tags, whose lanes differ in bits above it, which the index ignores,
// so that each is a constant the compiler loads, not one it broadcasts from
// a register for every element. And the chosen element's offset in its
// window from its code; each sum stays within the band's positions.
template <typename Kernel, typename C>
inline C element_code(const C& lane_tags, int32_t rows, int32_t cc, int32_t rr) {
    if constexpr (Kernel::codes_are_offsets) {
        return C{} + (rows * cc + rr);
    } else {
        return lane_tags + (cc * 4 + rr);
    }
}
template <typename Kernel, typename P>
inline P chosen_offset(const P& chosen, int32_t rows) {
    if constexpr (Kernel::codes_are_offsets) {
        return chosen;
    } else {
        return ((chosen >> 2) & 3) * rows + (chosen & 3);
    }
}

// Two groups of windows, a and b: the first element of each and where
// their outputs go; each lane's index base (element_offset + 1 + the position
// in the band of its window's first element, a's lanes then b's), and
// each group's index of no choice (its tile's element_offset). The two
// groups' outputs never overlap.
// The kernel's lane steps visit the elements in the walk's order; a lane's
// code is that of the element its window keeps (below), -1 for none,
// turned into an index once per vector. Always inlined: a call would pass
// the vectors through memory.
template <typename Kernel, typename T, int32_t window_size>
__attribute__((always_inline)) inline void pool_group_pair(
    const T* __restrict a, const T* __restrict b, int32_t rows, T* __restrict values_a,
    T* __restrict values_b, T* __restrict idxs_a, T* __restrict idxs_b,
    const typename lanes<T, band_vector_bytes>::pair_positions& base, int32_t no_choice_a,
    int32_t no_choice_b, T window_area) {
    using lane_types = lanes<T, band_vector_bytes>;
    using vec = typename lane_types::vec;
    using half = typename lane_types::half;
    using code_lanes = typename lane_types::code;
    using positions = typename lane_types::positions;
    constexpr int32_t group_windows = lane_types::group_windows;
    constexpr int32_t group_bytes = lane_types::group_bytes;
    // Vectors per pair: one of two halves, or one per group.
    constexpr int vectors_per_pair = band_vector_bytes >= 32 ? 1 : 2;
    const auto pair_lanes = std::make_integer_sequence<int, 2 * group_windows>{};
    // Each element's code (element_code).
    code_lanes lane_tags;
    if constexpr (sizeof(vec) == 64) {
        lane_tags = lane_tags_of<code_lanes>(pair_lanes);
    } else if constexpr (sizeof(vec) == 32 && group_windows == 4) {
        lane_tags = code_lanes{0, 16, 32, 48, 0, 16, 32, 48};
    } else if constexpr (sizeof(vec) == 32 || group_windows == 4) {
        lane_tags = code_lanes{0, 16, 32, 48};
    } else {
        lane_tags = code_lanes{0, 16};
    }
    vec m[vectors_per_pair];
    code_lanes code[vectors_per_pair];
    for (int j = 0; j < vectors_per_pair; ++j) Kernel::template start_lanes<T>(m[j], code[j]);
    // Unrolled, so that every code is a constant or made once per call.
    POOLING_UNROLL_4
    for (int32_t cc = 0; cc < window_size; ++cc) {
        vec v[vectors_per_pair][static_cast<size_t>(window_size)];
        POOLING_UNROLL_4
        for (int32_t k = 0; k < window_size; ++k) {
            half ha, hb;
            std::memcpy(&ha, a + rows * cc + group_windows * k, sizeof ha);
            std::memcpy(&hb, b + rows * cc + group_windows * k, sizeof hb);
            if constexpr (vectors_per_pair == 2) {
                v[0][k] = ha;
                v[vectors_per_pair - 1][k] = hb;
            } else if constexpr (sizeof(vec) == 64) {
                v[0][k] = side_by_side<vec>(ha, hb, pair_lanes);
            } else if constexpr (group_windows == 4) {
                v[0][k] = __builtin_shufflevector(ha, hb, 0, 1, 2, 3, 4, 5, 6, 7);
            } else {
                v[0][k] = __builtin_shufflevector(ha, hb, 0, 1, 2, 3);
            }
        }
        for (int j = 0; j < vectors_per_pair; ++j) {
            vec g[static_cast<size_t>(window_size)];
            gather_window_rows<T, window_size>(v[j], g);
            POOLING_UNROLL_4
            for (int32_t rr = 0; rr < window_size; ++rr) {
                Kernel::template visit_lanes<T>(m[j], code[j], g[rr],
                                                element_code<Kernel>(lane_tags, rows, cc, rr));
            }
        }
    }
    const vec area = vec{} + window_area;
    T* const values[2] = {values_a, values_b};
    T* const idxs[2] = {idxs_a, idxs_b};
    for (int j = 0; j < vectors_per_pair; ++j) {
        vec value;
        Kernel::template value_lanes<T>(value, m[j], area);
        // Each code's low 32 bits, in the lane order of the windows.
        positions chosen;
        if constexpr (sizeof(T) == 4) {
            chosen = code[j];
        } else if constexpr (sizeof(vec) == 64) {
            chosen = __builtin_convertvector(code[j], positions);
        } else if constexpr (vectors_per_pair == 1) {
            typedef int32_t words __attribute__((vector_size(32)));
            words w;
            std::memcpy(&w, &code[j], sizeof w);
            chosen = __builtin_shufflevector(__builtin_shufflevector(w, w, 0, 1, 2, 3),
                                             __builtin_shufflevector(w, w, 4, 5, 6, 7), 0, 2, 4, 6);
        } else {
            typedef int32_t words __attribute__((vector_size(16)));
            words w;
            std::memcpy(&w, &code[j], sizeof w);
            chosen = __builtin_shufflevector(w, w, 0, 2);
        }
        const positions offset = chosen_offset<Kernel>(chosen, rows);
        positions no_choice;
        positions lane_base;
        if constexpr (sizeof(vec) == 64) {
            no_choice = halves_of<positions, group_windows>(no_choice_a, no_choice_b, 0, pair_lanes);
            lane_base = base;
        } else if constexpr (vectors_per_pair == 1 && group_windows == 4) {
            no_choice = positions{no_choice_a, no_choice_a, no_choice_a, no_choice_a,
                                  no_choice_b, no_choice_b, no_choice_b, no_choice_b};
            lane_base = base;
        } else if constexpr (vectors_per_pair == 1) {
            no_choice = positions{no_choice_a, no_choice_a, no_choice_b, no_choice_b};
            lane_base = base;
        } else if constexpr (group_windows == 4) {
            no_choice = positions{} + (j == 0 ? no_choice_a : no_choice_b);
            lane_base = j == 0 ? __builtin_shufflevector(base, base, 0, 1, 2, 3)
                               : __builtin_shufflevector(base, base, 4, 5, 6, 7);
        } else {
            no_choice = positions{} + (j == 0 ? no_choice_a : no_choice_b);
            lane_base = j == 0 ? __builtin_shufflevector(base, base, 0, 1)
                               : __builtin_shufflevector(base, base, 2, 3);
        }
        const positions index = chosen >= 0 ? lane_base + offset : no_choice;
        vec idx = __builtin_convertvector(index, vec);
        band_order<T, window_size>(value);
        band_order<T, window_size>(idx);
        if constexpr (sizeof(vec) == 64) {
            // Each half to its group's outputs, with no copy on the stack.
            const auto half_lanes = std::make_integer_sequence<int, group_windows>{};
            const half value_a = half_of<half, 0>(value, half_lanes);
            const half value_b = half_of<half, group_windows>(value, half_lanes);
            const half idx_a = half_of<half, 0>(idx, half_lanes);
            const half idx_b = half_of<half, group_windows>(idx, half_lanes);
            std::memcpy(values[0], &value_a, group_bytes);
            std::memcpy(values[1], &value_b, group_bytes);
            std::memcpy(idxs[0], &idx_a, group_bytes);
            std::memcpy(idxs[1], &idx_b, group_bytes);
            continue;
        }
        // Each group's bytes straight from the vector to its outputs.
        const unsigned char* value_bytes = reinterpret_cast<const unsigned char*>(&value);
        const unsigned char* idx_bytes = reinterpret_cast<const unsigned char*>(&idx);
        for (int h = 0; h < 3 - vectors_per_pair; ++h) {
            std::memcpy(values[j + h], value_bytes + group_bytes * h, group_bytes);
            std::memcpy(idxs[j + h], idx_bytes + group_bytes * h, group_bytes);
        }
    }
}

// Each lane's window start from its pair's first window: window_size apart within
// a group (in the lane order gather_window_rows leaves), and b's lanes
// b_from_a further on. Given back through a reference: at x86-64-v2 the
// pair's positions of single windows are a 32-byte vector, which a return
// by value would pass differently at other levels.
template <typename T, int32_t window_size>
inline void pair_lane_offsets(int32_t b_from_a,
                              typename lanes<T, band_vector_bytes>::pair_positions& offsets) {
    using positions = typename lanes<T, band_vector_bytes>::pair_positions;
    const int32_t d = b_from_a;
    if constexpr (band_vector_bytes == 64) {
        constexpr int32_t group_windows = lanes<T, band_vector_bytes>::group_windows;
        offsets = halves_of<positions, group_windows>(
            0, d, window_size, std::make_integer_sequence<int, 2 * group_windows>{});
    } else if constexpr (sizeof(T) == 8) {
        offsets = positions{0, window_size, d, d + window_size};
    } else if constexpr (window_size == 3) {
        offsets = positions{0, 3 * window_size,     2 * window_size,     window_size,
                            d, d + 3 * window_size, d + 2 * window_size, d + window_size};
    } else {
        offsets = positions{0, window_size,     2 * window_size,     3 * window_size,
                            d, d + window_size, d + 2 * window_size, d + 3 * window_size};
    }
}

// 2x2 single windows of four neighbouring window columns of 8 rows, one 16-byte group each, in a
// 64-byte vector: their 64 elements follow each other in x, read as four whole vectors, and so do
// their 16 outputs. Lane i is window i % 4 of column i / 4. Each visit's element of every lane is
// gathered from the four vectors by two two-source permutes side by side, columns 0 and 1 into
// lanes 0 to 7, 2 and 3 into 8 to 15, and a blend of the two.
template <int32_t cc, int32_t rr, int32_t pair>
constexpr int four_column_lane(int i) {
    const int element = 8 * cc + 2 * (i % 4) + rr;  // in its window column's 16
    return i / 8 != pair ? 0 : (i / 4 % 2 == 0 ? element : 16 + element);
}
template <int32_t cc, int32_t rr, typename V, int... i>
inline V four_column_row(const V (&v)[4], std::integer_sequence<int, i...>) {
    const V columns_01 = __builtin_shufflevector(v[0], v[1], four_column_lane<cc, rr, 0>(i)...);
    const V columns_23 = __builtin_shufflevector(v[2], v[3], four_column_lane<cc, rr, 1>(i)...);
    return __builtin_shufflevector(columns_01, columns_23, (i < 8 ? i : 16 + i)...);
}
// Each lane's window start in the four columns, and each column's value
// in its four lanes.
template <typename V, int... i>
inline V four_column_starts(std::integer_sequence<int, i...>) {
    return V{(i / 4 * 16 + i % 4 * 2)...};
}
template <typename V, int... i>
inline V quarters_of(int32_t a, int32_t b, int32_t c, int32_t d, std::integer_sequence<int, i...>) {
    return V{(i < 4 ? a : i < 8 ? b : i < 12 ? c : d)...};
}
template <typename Kernel, typename T>
__attribute__((always_inline)) inline void pool_four_columns(
    const T* __restrict block, T* __restrict values, T* __restrict idxs,
    const typename lanes<T, 64>::positions& base, const typename lanes<T, 64>::positions& none) {
    static_assert(sizeof(T) == 4 && band_vector_bytes == 64, "2x2 single in 64-byte vectors");
    using lane_types = lanes<T, 64>;
    using vec = typename lane_types::vec;
    using code_lanes = typename lane_types::code;
    using positions = typename lane_types::positions;
    const auto all = std::make_integer_sequence<int, 16>{};
    vec v[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&v[k], block + 16 * k, sizeof(vec));
    vec m;
    code_lanes code;
    Kernel::template start_lanes<T>(m, code);
    const code_lanes lane_tags = lane_tags_of<code_lanes>(all);
    const auto visit = [&](const vec& value, int32_t cc, int32_t rr)
        __attribute__((always_inline)) {
        Kernel::template visit_lanes<T>(m, code, value,
                                        element_code<Kernel>(lane_tags, 8, cc, rr));
    };
    visit(four_column_row<0, 0>(v, all), 0, 0);
    visit(four_column_row<0, 1>(v, all), 0, 1);
    visit(four_column_row<1, 0>(v, all), 1, 0);
    visit(four_column_row<1, 1>(v, all), 1, 1);
    vec value;
    Kernel::template value_lanes<T>(value, m, vec{} + static_cast<T>(4));
    const positions index = code >= 0 ? base + chosen_offset<Kernel>(code, 8) : none;
    const vec idx = __builtin_convertvector(index, vec);
    std::memcpy(values, &value, sizeof value);
    std::memcpy(idxs, &idx, sizeof idx);
}

// A band of band_columns full window columns of window_size x window_size windows, window_size
// columns each, over consecutive tiles of columns_per_tile window columns each (one tile, or a
// stack whose cols are a multiple of window_size, walked as one tile of rows x cols * tiles): their
// outputs follow each other, window column by window column. Each column's full windows, at least
// group_windows, are groups of group_windows from the top, and when their count is no multiple of
// group_windows a last group that ends at the last full window, overlapping the one before it: its
// windows are pooled twice, the same way, rather than one by one. Two groups per step: neighbours
// in a column, and the groups a column has left (an odd one out, the overlapping last one) each
// beside the same group of the next column, so short columns share vectors; with an odd column
// count the last column's beside the column before's again. Only a column's cut-off window at the
// bottom, and the groups left in a band of one column, take pool_window.
template <typename Kernel, typename T, int32_t window_size>
inline void walk_band(const T* __restrict tiles, T* __restrict values_out, T* __restrict idxs_out,
                      const tile_walk<T>& walk, int32_t band_columns, int32_t columns_per_tile) {
    using positions = typename lanes<T, band_vector_bytes>::pair_positions;
    constexpr int32_t group_windows = lanes<T, band_vector_bytes>::group_windows;
    const int32_t rows = walk.rows;
    const int32_t element_offset = walk.element_offset;
    // The same value as walk.window_area, but a constant the compiler can
    // divide by (a power of two becomes an exact multiplication).
    const T window_area = static_cast<T>(window_size * window_size);
    const int32_t out_rows = pooled_count(rows, window_size);
    const int32_t full = rows / window_size;  // full windows per column
    const int32_t whole_groups = full / group_windows;
    const int32_t column_size = window_size * rows;
    const int32_t tile_size = column_size * columns_per_tile;
    // Every position below is one of the band's.
    positions in_column, across_columns;
    pair_lane_offsets<T, window_size>(group_windows * window_size, in_column);
    pair_lane_offsets<T, window_size>(column_size, across_columns);
    // The windows each column's groups left start at, after the pairs of
    // its whole groups.
    int32_t groups_left_start[2];
    int32_t groups_left = 0;
    if (whole_groups % 2 != 0)
        groups_left_start[groups_left++] = (whole_groups - 1) * group_windows;
    if (full % group_windows != 0) groups_left_start[groups_left++] = full - group_windows;
    // Band column k's group left from window w beside column k + 1's.
    // Always inlined, as pool_group_pair is: it is called from three places.
    const auto pair_across = [&](int32_t k, int32_t w, int32_t no_choice_a, int32_t no_choice_b)
        __attribute__((always_inline)) {
        const int32_t start = k * column_size + w * window_size;
        const int32_t i = k * out_rows + w;
        pool_group_pair<Kernel, T, window_size>(
            tiles + start, tiles + start + column_size, rows, values_out + i,
            values_out + i + out_rows, idxs_out + i, idxs_out + i + out_rows,
            across_columns + (element_offset + 1 + start), no_choice_a, no_choice_b, window_area);
    };
    // Band column k's window from row `row` on, `height` rows, one at a time,
    // in its own tile's terms.
    const auto pool_window_of_column = [&](int32_t k, int32_t row, int32_t height) {
        const int32_t t = k / columns_per_tile;
        const int32_t c = (k - t * columns_per_tile) * window_size;
        const tile_walk<T> tile = {rows, window_area, element_offset + t * tile_size};
        pool_window<Kernel, T>(tiles + t * tile_size, values_out, idxs_out, tile, row, c, height,
                               window_size, k * out_rows + row / window_size);
    };
    const auto no_choice_of = [&](int32_t k) {
        return element_offset + k / columns_per_tile * tile_size;
    };
    // Each column's index of no choice, its tile's element_offset, column
    // after column: kept from column to column, as a division per pair
    // (no_choice_of) took more time than the pair's vector steps on 8 x 8
    // tiles.
    int32_t no_choice = element_offset;
    int32_t tile_column = 0;
    const auto next_column_none = [&]() {
        const int32_t column_none = no_choice;
        if (++tile_column == columns_per_tile) {
            tile_column = 0;
            no_choice += tile_size;  // at most the element count of x
        }
        return column_none;
    };
    if constexpr (band_vector_bytes == 64 && sizeof(T) == 4 && window_size == 2) {
        if (rows == 8) {
            // Four columns a step; the last one to three one window at a time.
            using positions_16 = typename lanes<T, 64>::positions;
            const auto all = std::make_integer_sequence<int, 16>{};
            const positions_16 starts = four_column_starts<positions_16>(all);
            int32_t k = 0;
            for (; k + 4 <= band_columns; k += 4) {
                const int32_t none_0 = next_column_none(), none_1 = next_column_none();
                const int32_t none_2 = next_column_none(), none_3 = next_column_none();
                pool_four_columns<Kernel, T>(
                    tiles + k * column_size, values_out + k * out_rows, idxs_out + k * out_rows,
                    starts + (element_offset + 1 + k * column_size),
                    quarters_of<positions_16>(none_0, none_1, none_2, none_3, all));
            }
            for (; k < band_columns; ++k) {
                POOLING_SCALAR_LOOP
                for (int32_t w = 0; w < full; ++w) pool_window_of_column(k, w * window_size, window_size);
            }
            return;
        }
    }
    if (full == group_windows) {
        // Columns of one group each (short tiles): pairs across columns alone.
        for (int32_t k = 0; k + 1 < band_columns; k += 2) {
            const int32_t no_choice_a = next_column_none();
            const int32_t no_choice_b = next_column_none();
            pair_across(k, 0, no_choice_a, no_choice_b);
        }
    } else {
        const auto pairs_in_column = [&](int32_t k) {
            const int32_t column = k * column_size;
            const int32_t out = k * out_rows;
            // Kept in a vector from pair to pair, not made anew for each.
            positions base = in_column + (element_offset + 1 + column);
            for (int32_t g = 0; g + 1 < whole_groups; g += 2) {
                const int32_t start = column + g * (group_windows * window_size);
                const int32_t i = out + g * group_windows;
                pool_group_pair<Kernel, T, window_size>(
                    tiles + start, tiles + start + group_windows * window_size, rows,
                    values_out + i, values_out + i + group_windows, idxs_out + i,
                    idxs_out + i + group_windows, base, no_choice, no_choice, window_area);
                // At most the last pair's, within the band's positions.
                if (g + 3 < whole_groups) base += 2 * group_windows * window_size;
            }
            return next_column_none();
        };
        // Two columns at a time, so that the pairs of their groups left
        // find their data still in cache.
        for (int32_t k = 0; k < band_columns; k += 2) {
            const int32_t no_choice_a = pairs_in_column(k);
            if (k + 1 == band_columns) break;
            const int32_t no_choice_b = pairs_in_column(k + 1);
            for (int32_t l = 0; l < groups_left; ++l)
                pair_across(k, groups_left_start[l], no_choice_a, no_choice_b);
        }
    }
    // The last column's groups left, with an odd column count: beside the
    // column before's again; in a band of one column, one window at a time.
    if (band_columns % 2 != 0) {
        const int32_t k = band_columns - 1;
        if (k > 0) {
            for (int32_t l = 0; l < groups_left; ++l) {
                pair_across(k - 1, groups_left_start[l], no_choice_of(k - 1), no_choice_of(k));
            }
        } else if (groups_left > 0) {
            POOLING_SCALAR_LOOP
            for (int32_t w = groups_left_start[0]; w < full; ++w) {
                pool_window<Kernel, T>(tiles, values_out, idxs_out, walk, w * window_size, 0,
                                       window_size, window_size, w);
            }
        }
    }
    // Each column's cut-off window at the bottom, in its own tile's terms.
    if (full * window_size < rows) {
        for (int32_t k = 0; k < band_columns; ++k) {
            pool_window_of_column(k, full * window_size, rows - full * window_size);
        }
    }
}

// The band walk over tile_count consecutive tiles of x, each rows x cols,
// over square windows of `window`: the full window columns as bands, the
// whole stack as one where the plan says its cols are a multiple of the
// window; the columns left of each tile by the plain walk.
template <typename Kernel, typename T, int32_t window>
void walk_band_tiles(const call_plan& plan, const T* __restrict tiles, T* __restrict values_out,
                     T* __restrict idxs_out, const tile_walk<T>& first_tile, int32_t cols,
                     int32_t tile_count) {
    tile_walk<T> walk = first_tile;
    walk.window_area = static_cast<T>(window * window);
    const int32_t columns = cols / window;
    if (plan.stack_is_one_band) {
        return walk_band<Kernel, T, window>(tiles, values_out, idxs_out, walk, columns * tile_count,
                                            columns);
    }
    const int32_t tile_size = walk.rows * cols;
    const int32_t out_rows = pooled_count(walk.rows, window);
    const int32_t pooled_tile_size = out_rows * pooled_count(cols, window);
    for (int32_t t = 0; t < tile_count; ++t) {
        walk_band<Kernel, T, window>(tiles, values_out, idxs_out, walk, columns, columns);
        walk_window_column<Kernel, T, window, false>(tiles, values_out, idxs_out, walk, window,
                                                     columns * window, cols - columns * window,
                                                     columns * out_rows);
        tiles += tile_size;
        values_out += pooled_tile_size;
        idxs_out += pooled_tile_size;
        walk.element_offset += tile_size;
    }
}
#endif
