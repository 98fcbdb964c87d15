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

enum class instruction_level { baseline, x86_64_v2, x86_64_v3 };
inline constexpr int instruction_level_count = 3;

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
#else
#define POOLING_WIDER_LEVELS 0
#define POOLING_AVX_LEVEL 0
#endif

// GCC 12 and later name the levels, in target pragmas and in processor
// checks. Clang, and GCC before 12 (whose checks know no level names, nor
// before 11 its pragmas), spell each level by its features instead: each
// level is then compiled for exactly the features its check asks for, so
// none that the check cannot ask for is used. On every processor that
// runs a level's features the two spellings pick the same level.
#if POOLING_WIDER_LEVELS && (defined(__clang__) || __GNUC__ < 12)
#define POOLING_LEVELS_BY_FEATURES 1
#else
#define POOLING_LEVELS_BY_FEATURES 0
#endif

// The level's name, as compilers spell it.
inline const char* level_name(instruction_level level) {
    switch (level) {
        case instruction_level::x86_64_v2: return "x86-64-v2";
        case instruction_level::x86_64_v3: return "x86-64-v3";
        default: return "x86-64";
    }
}

// Whether this build has a walk compiled for the level.
inline constexpr bool level_built(instruction_level level) {
    return level == instruction_level::baseline ||
           (level == instruction_level::x86_64_v2 && POOLING_WIDER_LEVELS) ||
           (level == instruction_level::x86_64_v3 && POOLING_AVX_LEVEL);
}

// How the processor is asked for each wider level. The AVX test of both
// compilers includes the operating system's support for the AVX
// registers.
#if POOLING_WIDER_LEVELS
#if POOLING_LEVELS_BY_FEATURES
inline bool processor_has_v2() {
    return __builtin_cpu_supports("sse3") && __builtin_cpu_supports("ssse3") &&
           __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
           __builtin_cpu_supports("popcnt");
}
inline bool processor_has_v3() {
    return processor_has_v2() && __builtin_cpu_supports("avx") &&
           __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma");
}
#else
inline bool processor_has_v2() { return __builtin_cpu_supports("x86-64-v2"); }
inline bool processor_has_v3() { return __builtin_cpu_supports("x86-64-v3"); }
#endif
#endif

// Whether this build has the level's walk and this processor runs it.
inline bool level_runs_here(instruction_level level) {
    if (!level_built(level)) return false;
#if POOLING_WIDER_LEVELS
    if (level == instruction_level::x86_64_v2) return processor_has_v2();
    if (level == instruction_level::x86_64_v3) return processor_has_v3();
#endif
    return true;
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
// takes x86-64-v2 over x86-64-v3 where the SSE4.1 blends are the cheaper;
// the two levels' walks then do the same work at the same vector width. A
// traced build takes the baseline walk alone; a benchmark's build may pin
// a level (POOLING_PINNED_LEVEL, 0 to 2), to compare the levels on one
// machine.
template <typename Kernel>
instruction_level call_level() {
    if (trace_on) return instruction_level::baseline;
#if defined(POOLING_PINNED_LEVEL)
    return static_cast<instruction_level>(POOLING_PINNED_LEVEL);
#else
#if POOLING_WIDER_LEVELS
    if (level_runs_here(instruction_level::x86_64_v3) &&
        !(Kernel::visit_selects && processor_prefers_sse_blends())) {
        return instruction_level::x86_64_v3;
    }
#endif
    if (level_runs_here(instruction_level::x86_64_v2)) return instruction_level::x86_64_v2;
    return instruction_level::baseline;
#endif
}

// Pragmas that compile every function between them for a wider level:
// POOLING_BEGIN_X86_64_V2 or POOLING_BEGIN_X86_64_V3, then
// POOLING_END_LEVEL. Each sets exactly what processor_has_v2() and
// processor_has_v3() ask for; Clang spells the pragmas its own way. The
// walk below and the benchmarks' floor passes both open them.
#if POOLING_WIDER_LEVELS
#if defined(__clang__)
#define POOLING_BEGIN_X86_64_V2 _Pragma("clang attribute push(__attribute__((target(\"sse3,ssse3,sse4.1,sse4.2,popcnt\"))), apply_to = function)")
#define POOLING_BEGIN_X86_64_V3 _Pragma("clang attribute push(__attribute__((target(\"sse3,ssse3,sse4.1,sse4.2,popcnt,avx,avx2,bmi,bmi2,fma\"))), apply_to = function)")
#define POOLING_END_LEVEL _Pragma("clang attribute pop")
#elif POOLING_LEVELS_BY_FEATURES
#define POOLING_BEGIN_X86_64_V2 _Pragma("GCC push_options") _Pragma("GCC target(\"sse3,ssse3,sse4.1,sse4.2,popcnt\")")
#define POOLING_BEGIN_X86_64_V3 _Pragma("GCC push_options") _Pragma("GCC target(\"sse3,ssse3,sse4.1,sse4.2,popcnt,avx,avx2,bmi,bmi2,fma\")")
#define POOLING_END_LEVEL _Pragma("GCC pop_options")
#else
#define POOLING_BEGIN_X86_64_V2 _Pragma("GCC push_options") _Pragma("GCC target(\"arch=x86-64-v2\")")
#define POOLING_BEGIN_X86_64_V3 _Pragma("GCC push_options") _Pragma("GCC target(\"arch=x86-64-v3\")")
#define POOLING_END_LEVEL _Pragma("GCC pop_options")
#endif
#endif

// The walk for each wider level, in a namespace of its own.
#if POOLING_WIDER_LEVELS
namespace walk_x86_64_v2 {
POOLING_BEGIN_X86_64_V2
#include "window_walk_body.h"
POOLING_END_LEVEL
}  // namespace walk_x86_64_v2
#endif
#if POOLING_AVX_LEVEL
namespace walk_x86_64_v3 {
POOLING_BEGIN_X86_64_V3
// At x86-64-v3 GCC keeps to 16-byte vectors, as at x86-64-v2: a window's
// rows are every prows-th element of a column, and in 32-byte vectors GCC
// gathers them with lane-crossing permutes (VPERMD) that cost more than
// the wider compares save. The level still gains the VEX forms: three
// operands, so no copies of registers. A benchmark's copy may take GCC's
// 32-byte vectors instead (POOLING_V3_32_BYTE_VECTORS), to weigh the two
// on a processor. Clang's target attribute cannot set the vector width; it
// takes its own.
#if !defined(__clang__) && !defined(POOLING_V3_32_BYTE_VECTORS)
#pragma GCC target("prefer-vector-width=128")
#endif
#include "window_walk_body.h"
POOLING_END_LEVEL
}  // namespace walk_x86_64_v3
#endif

// The walk compiled for the given level, which this build must have and
// this processor must run; any other level takes the baseline walk.
template <typename Kernel, typename T>
void walk_windows_at_level(instruction_level level, const T* tiles, const int32_t* data_dims,
                           const T* pool, T* values_out, T* idxs_out, int32_t ptr_offset,
                           int32_t tile_count) {
#if POOLING_AVX_LEVEL
    if (level == instruction_level::x86_64_v3) {
        return walk_x86_64_v3::walk_windows<Kernel>(tiles, data_dims, pool, values_out,
                                                    idxs_out, ptr_offset, tile_count);
    }
#endif
#if POOLING_WIDER_LEVELS
    if (level == instruction_level::x86_64_v2) {
        return walk_x86_64_v2::walk_windows<Kernel>(tiles, data_dims, pool, values_out,
                                                    idxs_out, ptr_offset, tile_count);
    }
#endif
    (void)level;
    walk_windows<Kernel>(tiles, data_dims, pool, values_out, idxs_out, ptr_offset, tile_count);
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
        walk_windows_at_level<Kernel>(call_level<Kernel>(), tiles, data_dims, pool,
                                      values_out, idxs_out, ptr_offset, tile_count);
    }
}
