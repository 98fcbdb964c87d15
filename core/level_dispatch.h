// The one walk compiled for each x86-64 instruction-set level, and the
// level a call takes: the widest this processor runs, or for the max kernel
// on some processors the one below it (call_level()), picked on every call
// from what the toolchain's start-up code already read from the processor.
// Nothing of ours is kept, registered or done at load. Host-free.
//
// The walk's one source (window_walk_body.h) is compiled for the build's
// baseline (namespace walk_baseline, window_walk.h), and again for each
// wider level, in a namespace of its own with that level's target set for
// every function in it. Each level's templates are thus instances of their
// own, never merged with another level's by the linker, and the compiler
// never inlines a wider function into a narrower one: no wider instruction
// can reach the baseline path. What a level's walk calls outside its
// namespace (the kernel's steps, the geometry) is compiled for the
// baseline in every file, or inlined.
//
// Built only for x86-64 with GCC or Clang; elsewhere (other processors,
// MSVC) every call takes the baseline walk, the only one there.
#pragma once

#include <cstdint>

#include "trace.h"
#include "window_walk.h"

// The one guard of the wider levels: x86-64, and a compiler with GNU
// builtins and GCC's target pragmas (GCC or Clang). Elsewhere, Microsoft's
// compiler among them, or when the build asks for the baseline alone
// (POOLING_BASELINE_ONLY, as CMake's option of that name sets it, so that
// this path is tested with GCC too), the baseline walk is the only one.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(POOLING_BASELINE_ONLY)
#define POOLING_WIDER_LEVELS 1
// On Windows, GCC cannot keep the stack 32-byte aligned for the spills of
// AVX registers, so there the widest level is x86-64-v2.
#if defined(_WIN32)
#define POOLING_AVX_LEVEL 0
#else
#define POOLING_AVX_LEVEL 1
#endif
#define POOLING_CPU_SUPPORTS(feature) __builtin_cpu_supports(feature)
#else
#define POOLING_WIDER_LEVELS 0
#define POOLING_AVX_LEVEL 0
#define POOLING_CPU_SUPPORTS(feature) false
#endif

// GCC 12 and later name the levels, in target pragmas and in processor
// checks. Clang, and GCC before 12 (whose checks know no level names, nor
// before 11 its pragmas), spell each level by its features instead: each
// level is then compiled for exactly the features its check asks for, so
// none that the check cannot ask for is used. On every processor that
// runs a level's features the two spellings pick the same level. The AVX
// test of both compilers includes the operating system's support for the
// AVX registers.
#if POOLING_WIDER_LEVELS && (defined(__clang__) || __GNUC__ < 12)
#define POOLING_SPELLING(by_name, by_features) by_features
#else
#define POOLING_SPELLING(by_name, by_features) by_name
#endif

// The instruction-set levels, narrowest first: a row each, and the list of
// rows. Everything else about a level follows from its row:
//   ROW(id, name, built, target_by_name, target_by_features,
//       check_by_name, check_by_features)
// id: the enum value, and walk_<id> the namespace of its walk; name: as
// compilers spell it; built: whether this build compiles its walk; the
// targets: what its walk is compiled for, as GCC 12 names it and as the
// features every other compiler spells; the checks: whether this processor
// runs it, in the same two spellings. A new level is a row here, its name
// in POOLING_LEVELS, and a namespace for its walk below.
#define POOLING_LEVEL_baseline(ROW) ROW(baseline, "x86-64", 1, "", "", true, true)
#define POOLING_LEVEL_x86_64_v2(ROW)                                                       \
    ROW(x86_64_v2, "x86-64-v2", POOLING_WIDER_LEVELS, "arch=x86-64-v2",                    \
        "sse3,ssse3,sse4.1,sse4.2,popcnt", POOLING_CPU_SUPPORTS("x86-64-v2"),              \
        POOLING_CPU_SUPPORTS("sse3") && POOLING_CPU_SUPPORTS("ssse3") &&                   \
            POOLING_CPU_SUPPORTS("sse4.1") && POOLING_CPU_SUPPORTS("sse4.2") &&            \
            POOLING_CPU_SUPPORTS("popcnt"))
#define POOLING_LEVEL_x86_64_v3(ROW)                                                       \
    ROW(x86_64_v3, "x86-64-v3", POOLING_AVX_LEVEL, "arch=x86-64-v3",                       \
        "sse3,ssse3,sse4.1,sse4.2,popcnt,avx,avx2,bmi,bmi2,fma",                           \
        POOLING_CPU_SUPPORTS("x86-64-v3"),                                                 \
        POOLING_CPU_SUPPORTS("sse3") && POOLING_CPU_SUPPORTS("ssse3") &&                   \
            POOLING_CPU_SUPPORTS("sse4.1") && POOLING_CPU_SUPPORTS("sse4.2") &&            \
            POOLING_CPU_SUPPORTS("popcnt") && POOLING_CPU_SUPPORTS("avx") &&               \
            POOLING_CPU_SUPPORTS("avx2") && POOLING_CPU_SUPPORTS("bmi") &&                 \
            POOLING_CPU_SUPPORTS("bmi2") && POOLING_CPU_SUPPORTS("fma"))
#define POOLING_LEVELS(ROW) \
    POOLING_LEVEL_baseline(ROW) POOLING_LEVEL_x86_64_v2(ROW) POOLING_LEVEL_x86_64_v3(ROW)

#define POOLING_LEVEL_ENUM_ROW(id, ...) id,
enum class instruction_level { POOLING_LEVELS(POOLING_LEVEL_ENUM_ROW) };
#undef POOLING_LEVEL_ENUM_ROW
#define POOLING_LEVEL_COUNT_ROW(...) +1
inline constexpr int instruction_level_count = 0 POOLING_LEVELS(POOLING_LEVEL_COUNT_ROW);
#undef POOLING_LEVEL_COUNT_ROW

// The level's name, as compilers spell it.
inline const char* level_name(instruction_level level) {
#define POOLING_LEVEL_NAME_ROW(id, name, ...) \
    if (level == instruction_level::id) return name;
    POOLING_LEVELS(POOLING_LEVEL_NAME_ROW)
#undef POOLING_LEVEL_NAME_ROW
    return "x86-64";
}

// Whether this build has a walk compiled for the level.
inline constexpr bool level_built(instruction_level level) {
#define POOLING_LEVEL_BUILT_ROW(id, name, built, ...) \
    if (level == instruction_level::id) return built;
    POOLING_LEVELS(POOLING_LEVEL_BUILT_ROW)
#undef POOLING_LEVEL_BUILT_ROW
    return false;
}

// Whether this processor has what the level's walk is compiled for.
inline bool processor_has_level(instruction_level level) {
#define POOLING_LEVEL_CHECK_ROW(id, name, built, target_by_name, target_by_features, \
                                check_by_name, check_by_features)                   \
    if (level == instruction_level::id) return POOLING_SPELLING(check_by_name, check_by_features);
    POOLING_LEVELS(POOLING_LEVEL_CHECK_ROW)
#undef POOLING_LEVEL_CHECK_ROW
    return false;
}

// Whether this build has the level's walk and this processor runs it.
inline bool level_runs_here(instruction_level level) {
    return level_built(level) && processor_has_level(level);
}

#if POOLING_WIDER_LEVELS
// Whether this processor runs variable blends faster in their SSE4.1 form
// (BLENDVPS, PBLENDVB, the mask in xmm0: x86-64-v2) than in their VEX form
// (VBLENDVPS, VPBLENDVB: x86-64-v3), as Intel's cores since Skylake do:
// one micro-op against two, or three on Golden Cove. AMD's Zen cores run
// both forms as one.
inline bool processor_prefers_sse_blends() { return __builtin_cpu_is("intel"); }
#endif

// The level every call of a kernel takes on this processor: the widest it
// runs, except that a kernel whose visit is a select (Kernel::visit_selects)
// takes x86-64-v2 over x86-64-v3 where the SSE4.1 blends are the cheaper,
// unless the call's windows are ones x86-64-v3's band walk takes
// (band_windows): that walk does twice the windows per instruction, its
// value step a max, which by estimate outweighs its VEX blends
// (docs/benchmarks.md). Elsewhere the two levels' walks do the same work at
// the same vector width. A traced build takes the baseline walk alone; a
// benchmark's build may pin a level (POOLING_PINNED_LEVEL, the level's
// index), to compare the levels on one machine.
template <typename Kernel>
instruction_level call_level(bool band_windows = false) {
    (void)band_windows;
    if (trace_on) return instruction_level::baseline;
#if defined(POOLING_PINNED_LEVEL)
    return static_cast<instruction_level>(POOLING_PINNED_LEVEL);
#else
    for (int l = instruction_level_count - 1; l > 0; --l) {
        const instruction_level level = static_cast<instruction_level>(l);
        if (!level_runs_here(level)) continue;
#if POOLING_WIDER_LEVELS
        if (level == instruction_level::x86_64_v3 && Kernel::visit_selects && !band_windows &&
            processor_prefers_sse_blends()) {
            continue;
        }
#endif
        return level;
    }
    return instruction_level::baseline;
#endif
}

// Pragmas that compile every function between them for a level:
// POOLING_BEGIN_LEVEL(id), then POOLING_END_LEVEL(id), for a wider level
// (the baseline's walk is window_walk.h's, compiled for the build's own
// target). Each sets exactly what the level's check asks for, in the
// build's spelling; for a level the build does not compile they are empty. Clang
// spells the pragmas its own way. The walk below and the benchmarks' floor
// passes both open them.
#define POOLING_PRAGMA(...) _Pragma(#__VA_ARGS__)
#define POOLING_CAT_(a, b) a##b
#define POOLING_CAT(a, b) POOLING_CAT_(a, b)
#if defined(__clang__)
#define POOLING_BEGIN_TARGET_1(target_string) \
    POOLING_PRAGMA(clang attribute push(__attribute__((target(target_string))), apply_to = function))
#define POOLING_END_TARGET_1 _Pragma("clang attribute pop")
#else
#define POOLING_BEGIN_TARGET_1(target_string) \
    _Pragma("GCC push_options") POOLING_PRAGMA(GCC target(target_string))
#define POOLING_END_TARGET_1 _Pragma("GCC pop_options")
#endif
#define POOLING_BEGIN_TARGET_0(target_string)
#define POOLING_END_TARGET_0
#define POOLING_BEGIN_ROW(id, name, built, target_by_name, target_by_features, ...) \
    POOLING_CAT(POOLING_BEGIN_TARGET_, built)(POOLING_SPELLING(target_by_name, target_by_features))
#define POOLING_END_ROW(id, name, built, ...) POOLING_CAT(POOLING_END_TARGET_, built)
#define POOLING_BEGIN_LEVEL(id) POOLING_LEVEL_##id(POOLING_BEGIN_ROW)
#define POOLING_END_LEVEL(id) POOLING_LEVEL_##id(POOLING_END_ROW)

// The walk for each wider level, in a namespace of its own. A level the
// build does not compile keeps its namespace, compiled for the baseline
// and never called, so that every level's dispatch reads the same.
namespace walk_x86_64_v2 {
// The band walk's 16-byte vectors, two groups per step, where this build
// compiles the level (for the calls band_walk_takes() gives it).
inline constexpr int band_vector_bytes = POOLING_WIDER_LEVELS && POOLING_LANE_VECTORS ? 16 : 0;
POOLING_BEGIN_LEVEL(x86_64_v2)
#include "window_walk_body.h"
POOLING_END_LEVEL(x86_64_v2)
}  // namespace walk_x86_64_v2
namespace walk_x86_64_v3 {
// The band walk's 32-byte vectors, where this build compiles the level.
inline constexpr int band_vector_bytes = POOLING_AVX_LEVEL && POOLING_LANE_VECTORS ? 32 : 0;
POOLING_BEGIN_LEVEL(x86_64_v3)
// At x86-64-v3 GCC keeps to 16-byte vectors, as at x86-64-v2: a window's
// rows are every prows-th element of a column, and in 32-byte vectors GCC
// gathers them with lane-crossing permutes (VPERMD) that cost more than
// the wider compares save. The level still gains the VEX forms: three
// operands, so no copies of registers. A benchmark's copy may take GCC's
// 32-byte vectors instead (POOLING_V3_32_BYTE_VECTORS), to weigh the two
// on a processor. Clang's target attribute cannot set the vector width, nor
// can GCC's before 10; they take their own.
#if POOLING_AVX_LEVEL && !defined(__clang__) && __GNUC__ >= 10 && \
    !defined(POOLING_V3_32_BYTE_VECTORS)
#pragma GCC target("prefer-vector-width=128")
#endif
#include "window_walk_body.h"
POOLING_END_LEVEL(x86_64_v3)
}  // namespace walk_x86_64_v3

// The walk compiled for the given level, which this build must have and
// this processor must run; any other level takes the baseline walk.
template <typename Kernel, typename T>
void walk_windows_at_level(instruction_level level, const T* tiles, const int32_t* data_dims,
                           const T* pool, T* values_out, T* idxs_out, int32_t ptr_offset,
                           int32_t tile_count) {
#define POOLING_WALK_ROW(id, ...)                                                        \
    if constexpr (level_built(instruction_level::id)) {                                  \
        if (level == instruction_level::id) {                                            \
            return walk_##id::walk_windows<Kernel>(tiles, data_dims, pool, values_out,   \
                                                   idxs_out, ptr_offset, tile_count);    \
        }                                                                                \
    }
    POOLING_LEVELS(POOLING_WALK_ROW)
#undef POOLING_WALK_ROW
    walk_windows<Kernel>(tiles, data_dims, pool, values_out, idxs_out, ptr_offset, tile_count);
}

// Whether x86-64-v3's band walk, where the build has it, takes a call's
// tiles (data_dims[0] rows) and windows (pool, as the host stores the
// sizes, whole numbers from 1 to 2147483647).
template <typename Kernel, typename T>
bool band_walk_windows(const int32_t* data_dims, const T* pool) {
    return band_walk_takes<Kernel, T>(walk_x86_64_v3::band_vector_bytes, data_dims[0],
                                      static_cast<int32_t>(pool[0]),
                                      static_cast<int32_t>(pool[1]));
}

// The walk a kernel's call takes: the level call_level() names for it.
template <typename Kernel, typename T>
void walk_windows_at_call_level(const T* tiles, const int32_t* data_dims, const T* pool,
                                T* values_out, T* idxs_out, int32_t ptr_offset,
                                int32_t tile_count) {
    if constexpr (trace_on) {
        walk_windows<Kernel>(tiles, data_dims, pool, values_out, idxs_out, ptr_offset,
                             tile_count);
    } else {
        const instruction_level level =
            call_level<Kernel>(band_walk_windows<Kernel>(data_dims, pool));
        walk_windows_at_level<Kernel>(level, tiles, data_dims, pool, values_out, idxs_out,
                                      ptr_offset, tile_count);
    }
}
