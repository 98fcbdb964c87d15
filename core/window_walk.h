// What every walk of the tiles' windows shares with the kernels that plug
// into it: the kernel's steps, the window's state and the tile's data.
// Host-free.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "instruction_levels.h"

template <typename T>
struct window_state {
    T m;          // running result: the chosen value so far, or the running sum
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
// is finished. A kernel also says whether its visit blends
// (static constexpr bool visit_blends: a select on a comparison, which the
// compiler turns into variable blends), which the call's plan weighs
// (call_plan.h).
// Where the band walk compiles (POOLING_BAND_WALK_COMPILES), a kernel also has
// the same three steps on vectors V of T (lanes<T, bytes>::vec below), one
// window per lane, with code vectors C of T's width:
//   start_lanes<T>(V& m, C& code);
//   visit_lanes<T>(V& m, C& code, const V& value, const C& c):
//   c is the element's code in each lane, which the walk turns into its
//   position, and which a kernel keeps or drops but never computes with;
//   value_lanes<T>(V& out, const V& m, const V& window_area).
// A lane's code ends as the chosen element's, or -1 for none. A kernel
// also says how the band walk codes its elements
// (static constexpr bool codes_are_offsets): each element's offset in its
// window, which suits a kernel that chooses (a chosen code is then its
// offset as it stands), or constants that the compiler folds, which suits
// one that keeps the last code visited. Vectors go by reference: by value,
// their passing would depend on the level.

// The tile's data, apart from its pointers, that every window needs.
template <typename T>
struct tile_walk {
    int32_t rows;
    T window_area;  // in the element type, as the host stores the pool sizes
    int32_t element_offset;  // the position in x of the tile's first element
};

// Asks the processor to fetch the cache line `ahead` bytes past p, for a
// read soon: a hint, which changes no result. The address is formed as an
// integer, since it may lie beyond x, where no pointer may point; a
// processor drops a prefetch of memory it cannot read. Nothing where the
// compiler has no __builtin_prefetch.
#if defined(__GNUC__) || defined(__clang__)
#define POOLING_PREFETCH(address) __builtin_prefetch(address)
#else
#define POOLING_PREFETCH(address) ((void)(address))
#endif
template <typename T>
inline void prefetch_ahead(const T* p, int32_t ahead) {
    POOLING_PREFETCH(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) +
                                                   static_cast<uintptr_t>(ahead)));
}

// Every cache line of `elements` elements from p on, `ahead` bytes on.
template <typename T>
inline void prefetch_lines_ahead(const T* p, int32_t elements, int32_t ahead) {
    constexpr int32_t line = 64 / static_cast<int32_t>(sizeof(T));
    for (int32_t k = 0; k < elements; k += line) prefetch_ahead(p + k, ahead);
}

// The lanes of the band walk (band_walk_body.h), in vectors of `bytes`
// bytes of GCC's and Clang's generic vector types: 64, each two 32-byte
// halves, 32, each two 16-byte halves, or 16; their code lanes, of the element's width, hold which
// element a lane's window chose; their positions are int32, one per lane,
// and a pair's positions those of two groups of windows. Types only: every
// function on them is compiled inside a level's namespace.
#if POOLING_BAND_WALK_COMPILES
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
// Whether a select of the larger or smaller of two lanes on their ordered
// comparison (value > m ? value : m, or value < m ? value : m) is one
// instruction: x86's MAXPS, MAXPD, MINPS and MINPD are exactly it (their
// second operand where either is NaN, and of two zeros). 64-bit ARM's
// FMAX, FMIN, FMAXNM and FMINNM are not (a NaN, and of -0 and +0), so
// there it is a select on a comparison too.
#if defined(__x86_64__) || defined(__i386__)
inline constexpr bool lanes_ordered_select_is_one_instruction = true;
#else
inline constexpr bool lanes_ordered_select_is_one_instruction = false;
#endif
template <typename T, int bytes>
struct lanes {
    static constexpr int group_bytes = band_group_bytes(bytes);
    static constexpr int32_t group_windows = band_group_windows<T>(bytes);
    typedef T vec __attribute__((vector_size(bytes)));
    typedef T half __attribute__((vector_size(group_bytes)));
    typedef std::conditional_t<sizeof(T) == 4, int32_t, int64_t> code_element;
    typedef code_element code __attribute__((vector_size(bytes)));
    // One int32 per lane of a vector, and per window of two groups.
    typedef int32_t positions __attribute__((vector_size(bytes / sizeof(T) * 4)));
    typedef int32_t pair_positions __attribute__((vector_size(2 * group_bytes / sizeof(T) * 4)));
};
#endif
