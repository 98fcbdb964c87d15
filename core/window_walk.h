// The one traversal of the tiles' windows that every kernel plugs into.
// Host-free.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pool_geometry.h"
#include "trace.h"

template <typename T>
struct window_state {
    T m;          // running result: the maximum so far, or the running sum
    int32_t idx;  // chosen position; a kernel starts it at -1, "none chosen"
};

// A kernel is a type with three static steps, templates over the element
// type T, that the walk calls:
//   start(window_state<T>&): a window begins;
//   visit(window_state<T>&, T value, int32_t position): one of its elements;
//   value(const window_state<T>&, T window_area): what the finished window
//   yields.
// A visit's position counts from the window's first element; the walk
// turns the chosen one, or -1, into a position in the tile when the window
// is finished. A kernel also says whether its visit is a select on a
// comparison (static constexpr bool visit_selects), which decides its
// instruction-set level on some processors (level_dispatch.h).
// Where the band walk is built (POOLING_LANE_VECTORS), a kernel also has
// the same three steps on vectors V of T (lanes<T, bytes>::vec below), one
// window per lane, with code vectors C of T's width:
//   start_lanes<T>(V& m, C& code);
//   visit_lanes<T>(V& m, C& code, const V& value, const C& c):
//   c is the element's code in each lane, which the walk turns into its
//   position, and which a kernel keeps or drops but never computes with;
//   value_lanes<T>(V& out, const V& m, const V& window_area).
// A lane's code ends as the chosen element's, or -1 for none. Vectors go
// by reference: by value, their passing would depend on the level.

// The tile's data, apart from its pointers, that every window needs.
template <typename T>
struct tile_walk {
    int32_t rows;
    T window_area;  // in the element type, as the host stores the pool sizes
    int32_t ptr_offset;
};

// The lanes of the band walk (window_walk_body.h), in vectors of `bytes`
// bytes of GCC's and Clang's generic vector types: 32, each two 16-byte
// halves, or 16; their code lanes, of the element's width, hold which
// element a lane's window chose; their positions are int32, one per lane,
// and a pair's positions those of two groups of windows. Types only: every
// function on them is compiled inside a level's namespace. GCC names
// __builtin_shufflevector from 12 on; older GCC and other compilers
// (Microsoft's) take the plain walk alone.
#if (defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)) && !POOLING_TRACE_ON
#define POOLING_LANE_VECTORS 1
// A loop of the band walk unrolled four times, in each compiler's words
// (Clang before 12 knows no GCC unroll pragma).
#if defined(__clang__)
#define POOLING_UNROLL_4 _Pragma("clang loop unroll_count(4)")
#else
#define POOLING_UNROLL_4 _Pragma("GCC unroll 4")
#endif
// A loop of the band walk that Clang would otherwise vectorise across its
// windows with lane-crossing permutes (GCC leaves it scalar).
#if defined(__clang__)
#define POOLING_SCALAR_LOOP _Pragma("clang loop vectorize(disable)")
#else
#define POOLING_SCALAR_LOOP
#endif
template <typename T, int bytes>
struct lanes {
    typedef T vec __attribute__((vector_size(bytes)));
    typedef T half __attribute__((vector_size(16)));
    typedef std::conditional_t<sizeof(T) == 4, int32_t, int64_t> code_element;
    typedef code_element code __attribute__((vector_size(bytes)));
    // One int32 per lane of a vector, and per window of two groups.
    typedef int32_t positions __attribute__((vector_size(bytes / sizeof(T) * 4)));
    typedef int32_t pair_positions __attribute__((vector_size(32 / sizeof(T) * 4)));
};
#else
#define POOLING_LANE_VECTORS 0
#endif

// Whether a level whose band walk has vectors of `bytes` bytes (its
// band_vector_bytes, 0 for none) builds that walk for Kernel on T: in
// 32-byte vectors (x86-64-v3) for every kernel and type; in 16-byte ones
// (x86-64-v2) for single precision and the kernels whose visit is no
// select. There, the SSE form of a select (its mask in xmm0, a copy of a
// register for most operations) costs the band's max more than the plain
// walk's, and in double the plain walk's own vectors keep up
// (docs/benchmarks.md).
template <typename Kernel, typename T>
constexpr bool band_walk_built(int bytes) {
    return bytes == 32 || (bytes == 16 && !Kernel::visit_selects && sizeof(T) == 4);
}

// Whether that band walk takes tiles of `rows` rows pooled over windows of
// prows x pcols: square windows of 2, 3 or 4, on tiles whose window columns
// hold at least one group, 16 bytes of full windows. In 16-byte vectors at
// most four groups at 3x3 and 4x4 and two at 2x2: on longer columns the
// plain walk is as fast, at 2x2 already from three groups (24 x 24 images
// ran slower in the band, with 3 % fewer instructions). The walk and the
// choice of a call's level both ask this.
template <typename Kernel, typename T>
inline bool band_walk_takes(int bytes, int32_t rows, int32_t prows, int32_t pcols) {
    constexpr int32_t W = 16 / sizeof(T);
    const int32_t groups_at_most = prows == 2 ? 2 : 4;
    return band_walk_built<Kernel, T>(bytes) && prows == pcols && prows >= 2 && prows <= 4 &&
           rows / prows >= W && (bytes == 32 || rows / prows <= groups_at_most * W);
}

// The walk's function templates, compiled for the build's baseline here;
// level_dispatch.h compiles the same source again for each wider
// instruction-set level. Each level's copy lives in a namespace of its
// own, so that no call inside one finds another's by argument-dependent
// lookup.
namespace walk_baseline {
// The baseline takes the plain walk alone (see band_walk below).
inline constexpr int band_vector_bytes = 0;
#include "window_walk_body.h"
}  // namespace walk_baseline
using walk_baseline::walk_windows;
