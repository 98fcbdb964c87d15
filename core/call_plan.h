// Everything a call will do, decided in one place before it starts: the
// instruction-set level, the walk, and the window size the walk is
// compiled for. The dispatch (level_dispatch.h) carries the plan out, and
// every report of the level a call takes asks plan_call() for that call.
// Host-free.
#pragma once

#include <cstdint>

#include "instruction_levels.h"
#include "trace.h"

enum class walk_kind {
    plain,  // window by window (plain_walk_body.h): every call can take it
    band,   // groups of windows in vectors (band_walk_body.h)
};

struct call_plan {
    instruction_level level;
    walk_kind walk;
    // 2, 3 or 4: square windows of that size, walked with constant sizes;
    // 0: the run-time window sizes.
    int32_t fixed_window;
    // The band walk alone: cols are a multiple of the window, so the
    // stack's tiles are walked as one band.
    bool stack_is_one_band;
    // How many bytes ahead of its reads the walk asks the processor to fetch
    // x (prefetch_bytes_of below); 0: not at all.
    int32_t prefetch_bytes;
};

inline const char* walk_name(walk_kind walk) {
    return walk == walk_kind::band ? "band walk" : "plain walk";
}

// What a plan's report adds for its prefetch: nothing, or that it prefetches.
inline const char* prefetch_name(const call_plan& plan) {
    return plan.prefetch_bytes != 0 ? " prefetching" : "";
}

// The window size the walk is compiled for: the common small square
// windows get walks with constant sizes, which give the same results as
// the general walk, bit for bit.
inline int32_t fixed_window_of(int32_t prows, int32_t pcols) {
    return prows == pcols && prows >= 2 && prows <= 4 ? prows : 0;
}

// Whether the band vectors are 64-bit ARM's (16 bytes, at its baseline),
// whose rules differ from x86-64-v2's: there GCC vectorises the plain
// walk's window columns with the loads that split 2, 3 or 4 interleaved
// rows (LD2, LD3, LD4), which the band's shuffles do not beat on columns
// of more than one group (docs/benchmarks.md).
inline constexpr bool band_vectors_are_arm = POOLING_ARM_BAND != 0;

// Whether the band walk is compiled for Kernel on T over square windows of
// `window` at a level whose band vectors are `bytes` wide (0 for none): in
// 32-byte vectors for every kernel and type; in x86-64-v2's 16-byte ones
// for single precision and the kernels whose visit does not blend
// (Kernel::visit_blends). There the SSE form of a blend (its mask in xmm0,
// a copy of a register for most operations) costs the band's select more
// than the plain walk's, and in double the plain walk's own vectors keep
// up. In ARM's, for every kernel and type but a blending kernel's 4x4
// windows and its 3x3 single ones, where the plain walk is as fast.
template <typename Kernel, typename T>
constexpr bool band_walk_built(int bytes, int32_t window) {
    if (bytes == 16 && band_vectors_are_arm) {
        return !(Kernel::visit_blends && (window == 4 || (window == 3 && sizeof(T) == 4)));
    }
    return bytes >= 32 || (bytes == 16 && !Kernel::visit_blends && sizeof(T) == 4);
}

// Whether that band walk takes tiles of rows x cols pooled over square
// windows of `window` (fixed_window_of's): on tiles whose window columns
// hold at least one group, 16 bytes of full windows. In x86-64-v2's
// vectors at most four groups at 3x3 and 4x4 and two at 2x2: on longer
// columns the plain walk is as fast, at 2x2 already from three groups
// (24 x 24 images ran slower in the band, with 3 % fewer instructions). In
// ARM's, columns of one group only, in a stack walked as one band (cols a
// multiple of the window), whose short columns then share vectors; of up
// to three whole groups at 4x4 in single for a kernel that does not blend.
template <typename Kernel, typename T>
constexpr bool band_walk_takes(int bytes, int32_t rows, int32_t cols, int32_t window) {
    const int32_t group_windows = band_group_windows<T>(bytes);
    if (!band_walk_built<Kernel, T>(bytes, window) || window == 0) return false;
    if (bytes == 16 && band_vectors_are_arm) {
        const int32_t groups = rows / window / group_windows;
        const int32_t groups_at_most =
            !Kernel::visit_blends && sizeof(T) == 4 && window == 4 ? 3 : 1;
        return groups >= 1 && groups <= groups_at_most &&
               rows / window % group_windows == 0 && cols % window == 0;
    }
    const int32_t groups_at_most = window == 2 ? 2 : 4;
    const int32_t full_windows = rows / window;
    // In 64-byte vectors, 2x2 single windows on 8 rows too: four columns of
    // one 16-byte group each a step.
    if (bytes == 64 && sizeof(T) == 4 && window == 2 && rows == 8) return true;
    return full_windows >= group_windows &&
           (bytes >= 32 || full_windows <= groups_at_most * group_windows);
}

// Stacks of more than prefetch_from_bytes of x are read from memory, not
// from the last-level cache, and there the hardware's prefetchers do not
// run far enough ahead of the walks, whose compute per element then adds
// to the time the reads take instead of hiding behind it: such a call's
// walk prefetches x prefetch_ahead_bytes ahead of its reads. Smaller stacks
// are mostly in cache (the last-level cache of the x86-64 processors here
// holds 32 MiB and more), where the prefetch instructions only cost time
// (docs/benchmarks.md). A constant, not the cache's size: no probing of the
// machine, and the same plan for the same call everywhere.
inline constexpr int64_t prefetch_from_bytes = int64_t{24} << 20;
inline constexpr int32_t prefetch_ahead_bytes = 2048;

// The prefetch distance of a call on tile_count tiles of rows x cols
// elements of T: rows * cols * tile_count * sizeof(T) compared with
// prefetch_from_bytes without forming a product that could overflow.
template <typename T>
constexpr int32_t prefetch_bytes_of(int32_t rows, int32_t cols, int64_t tile_count) {
    const int64_t from_elements = prefetch_from_bytes / static_cast<int64_t>(sizeof(T));
    const bool beyond = rows > 0 && cols > 0 && tile_count > 0 &&
                        int64_t{rows} * cols > from_elements / tile_count;
    return beyond ? prefetch_ahead_bytes : 0;
}

// The plan of a call on tile_count tiles at a given level, which the build
// must have and the processor must run: on stacks beyond the last-level
// cache, the plain walk prefetching ahead of its reads; else the band walk
// where the level's band takes the call's windows, else the plain walk.
// Beyond the cache the plain walk, reading x window column by window
// column, keeps closer to memory's pace than the band walk, prefetching or
// not, which reads window columns side by side (224 x 224 x 64 x 8 over
// 2 x 2 on an AMD Zen 4: 1.2-1.3 times the floor against 1.8-2.1,
// docs/benchmarks.md).
template <typename Kernel, typename T>
call_plan plan_call_at_level(instruction_level level, int32_t rows, int32_t cols, int32_t prows,
                             int32_t pcols, int64_t tile_count) {
    const int32_t fixed = fixed_window_of(prows, pcols);
    const int32_t prefetch = prefetch_bytes_of<T>(rows, cols, tile_count);
    const bool band = prefetch == 0 &&
                      band_walk_takes<Kernel, T>(level_band_vector_bytes(level), rows, cols, fixed);
    return {level, band ? walk_kind::band : walk_kind::plain, fixed, band && cols % fixed == 0,
            prefetch};
}

// The level a call's plan starts from on a processor: the widest it runs,
// or below it the widest whose row has every processor take it
// (level_planned); plan_call below takes a wider one only where figures
// show it faster.
inline instruction_level start_level(const processor_facts& processor) {
    int level = static_cast<int>(processor.widest);
    while (level > 0 && !level_planned(static_cast<instruction_level>(level))) --level;
    return static_cast<instruction_level>(level);
}

// The plan of a kernel's call on tile_count tiles of rows x cols over
// windows of prows x pcols (whole numbers from 1 to 2147483647) on this
// processor: the level it starts from (start_level), except that a kernel whose visit
// blends takes the level below one with VEX blends where the processor
// prefers the SSE4.1 blends, unless the band walk takes the call at the
// wider level in single precision: that walk does twice the windows per
// instruction, its value step one instruction (a max), which outweighs
// its VEX blends (on a Skylake-SP class Xeon, 2x2, 3x3 and 4x4 single ran
// faster at x86-64-v3, double at x86-64-v2 or level; docs/benchmarks.md). Elsewhere the two
// levels' walks do the same work at the same vector width. A traced build
// takes the baseline's plain walk alone. Where the processor's 512-bit
// units are full width (processor_facts), a call takes the processor's
// widest level, past the start level, where that level's band walk takes
// it on any column but one of more than one group and fewer than two: in
// both classes for a kernel whose visit blends, in single for the others.
// On an AMD Zen 5 class EPYC, Krestal at x86-64-v4 took 0.67-0.98 of its
// time at x86-64-v3 on 224 x 224, 512 x 512 and 1000 x 1000 images in both
// classes and on 8 x 8 ones, but 1.05-1.28 on 24 x 24 images in single (a
// group and a half per column); Lumbrin in single 0.80-0.97 on 8 x 8,
// 224 x 224 and 512 x 512 images, 0.83-1.06 on 1000 x 1000 ones, and on
// 24 x 24 ones its walk alone 1.40-1.43, in double 0.80-1.09, more often
// above 1 than below (docs/benchmarks.md). A
// benchmark's build may pin a level (POOLING_PINNED_LEVEL, the level's
// index), to compare the levels on one machine.
template <typename Kernel, typename T>
call_plan plan_call(int32_t rows, int32_t cols, int32_t prows, int32_t pcols, int64_t tile_count,
                    const processor_facts& processor) {
    if (trace_on)
        return {instruction_level::baseline, walk_kind::plain, fixed_window_of(prows, pcols),
                false, 0};
#if defined(POOLING_PINNED_LEVEL)
    (void)processor;
    return plan_call_at_level<Kernel, T>(static_cast<instruction_level>(POOLING_PINNED_LEVEL), rows,
                                         cols, prows, pcols, tile_count);
#else
    const instruction_level start = start_level(processor);
    if (processor.full_width_512 && processor.widest != start) {
        const call_plan wider = plan_call_at_level<Kernel, T>(processor.widest, rows, cols, prows,
                                                              pcols, tile_count);
        if (wider.walk == walk_kind::band) {
            const int32_t group_windows =
                band_group_windows<T>(level_band_vector_bytes(processor.widest));
            const int32_t full_windows = rows / wider.fixed_window;
            const bool group_and_part =
                full_windows > group_windows && full_windows < 2 * group_windows;
            if (!group_and_part && (Kernel::visit_blends || sizeof(T) == 4)) return wider;
        }
    }
    const call_plan widest =
        plan_call_at_level<Kernel, T>(start, rows, cols, prows, pcols, tile_count);
    if (Kernel::visit_blends && processor.prefers_sse_blends &&
        level_has_vex_blends(widest.level) &&
        (widest.walk != walk_kind::band || sizeof(T) == 8)) {
        const auto narrower = static_cast<instruction_level>(static_cast<int>(widest.level) - 1);
        return plan_call_at_level<Kernel, T>(narrower, rows, cols, prows, pcols, tile_count);
    }
    return widest;
#endif
}
