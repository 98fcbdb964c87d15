// The one traversal of the tiles' windows that every kernel plugs into.
// Host-free.
#pragma once

#include <cstdint>
#include <cstring>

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
// the same three steps on lanes (lanes<T> below), one window per lane:
//   start_lanes<T>(vec& m, code& code);
//   visit_lanes<T>(vec& m, code& code, const vec& value, const code& c):
//   c is the element's code in each lane, cc * 4 + rr within its window
//   in the low 4 bits;
//   value_lanes<T>(vec& out, const vec& m, const vec& window_area).
// A lane's code ends as the chosen element's, or -1 for none. Vectors go
// by reference: by value, their passing would depend on the level.

// The tile's data, apart from its pointers, that every window needs.
template <typename T>
struct tile_walk {
    int32_t rows;
    T window_area;  // in the element type, as the host stores the pool sizes
    int32_t ptr_offset;
};

// The lanes of the band walk (window_walk_body.h): 32-byte vectors of
// GCC's and Clang's generic vector types, each two 16-byte halves; their
// code lanes, of the element's width, hold which element a lane's window
// chose; their positions are int32, one per lane. Types only: every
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
template <typename T>
struct lanes;
template <>
struct lanes<float> {
    typedef float vec __attribute__((vector_size(32)));
    typedef float half __attribute__((vector_size(16)));
    typedef int32_t code __attribute__((vector_size(32)));
    typedef int32_t positions __attribute__((vector_size(32)));
};
template <>
struct lanes<double> {
    typedef double vec __attribute__((vector_size(32)));
    typedef double half __attribute__((vector_size(16)));
    typedef int64_t code __attribute__((vector_size(32)));
    typedef int32_t positions __attribute__((vector_size(16)));
};
#else
#define POOLING_LANE_VECTORS 0
#endif

// Whether the band walk, at a level that has it (band_vector_bytes in
// each level's namespace), takes tiles of `rows` rows pooled over windows
// of prows x pcols: square windows of 2, 3 or 4, on tiles whose window
// columns hold at least one group, 16 bytes of full windows. The walk and
// the choice of a call's level both ask this.
template <typename T>
inline bool band_walk_takes(int32_t rows, int32_t prows, int32_t pcols) {
    return prows == pcols && prows >= 2 && prows <= 4 &&
           rows / prows >= static_cast<int32_t>(16 / sizeof(T));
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
