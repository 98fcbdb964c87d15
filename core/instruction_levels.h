// The x86-64 instruction-set levels a walk is compiled for: their one
// table, what this build compiles and what this processor runs, read from
// what the toolchain's start-up code already read from the processor.
// Nothing of ours is kept, registered or done at load. Host-free.
//
// The wider levels are built only for x86-64 with GCC or Clang; elsewhere
// (other processors, MSVC) every call takes the baseline walk, the only
// one there, which on 64-bit ARM has the band walk too.
#pragma once

#include <cstdint>

// The one guard of the wider levels: x86-64, and a compiler with GNU
// builtins and GCC's target pragmas (GCC or Clang). Elsewhere, Microsoft's
// compiler among them, or when the build asks for the baseline alone
// (POOLING_BASELINE_ONLY, as CMake's option of that name sets it, so that
// this path is tested with GCC too), the baseline walk is the only one.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(POOLING_BASELINE_ONLY)
#define POOLING_WIDER_LEVELS 1
#define POOLING_CPU_SUPPORTS(feature) __builtin_cpu_supports(feature)
#else
#define POOLING_WIDER_LEVELS 0
#define POOLING_CPU_SUPPORTS(feature) false
#endif

// Whether this compiler builds the band walk (band_walk_body.h): GCC's and
// Clang's generic vector types with __builtin_shufflevector, which GCC
// names from 12 on. Older GCC and other compilers (Microsoft's) take the
// plain walk alone.
#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
#define POOLING_BAND_WALK_COMPILES 1
#else
#define POOLING_BAND_WALK_COMPILES 0
#endif

// 64-bit ARM's baseline has 16-byte vectors (Advanced SIMD), so there the
// baseline's walk takes the band walk where it pays, by the rules of
// call_plan.h for those vectors.
#if defined(__aarch64__) && POOLING_BAND_WALK_COMPILES
#define POOLING_ARM_BAND 1
#else
#define POOLING_ARM_BAND 0
#endif

// On Windows the stack is only 16-byte aligned, and GCC there spills
// 32-byte AVX registers to slots it takes for 32-byte aligned without
// realigning the frame, so an aligned move (vmovaps, vmovdqa) to one can
// fault. x86-64-v3 is built there only where the build has the assembler
// encode every aligned vector move as an unaligned one, which cannot
// fault: POOLING_UNALIGNED_VECTOR_MOVES, which the build defines together
// with GNU as's -muse-unaligned-vector-move when the assembler takes it.
// (The other AVX instructions of the walks take memory operands at any
// alignment: tests/check_level_code.sh holds the plug-ins to that.)
#if defined(_WIN32) && !defined(POOLING_UNALIGNED_VECTOR_MOVES)
inline constexpr bool avx_stack_is_aligned = false;
#else
inline constexpr bool avx_stack_is_aligned = true;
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
//   ROW(id, name, built, band_vector_bytes, vex_blends, planned,
//       plain_walk_vector_bits, target_by_name, target_by_features,
//       check_by_name, check_by_features)
// id: the enum value, and walk_<id> the namespace of its walk; name: as
// compilers spell it; built: whether this build compiles its walk (a
// constant expression); band_vector_bytes: the width of the vectors its
// band walk takes, 0 for none; vex_blends: whether its variable blends are
// VEX-encoded (VBLENDVPS, VPBLENDVB), which some processors run slower
// than the SSE4.1 form (call_plan.h); planned: whether a call's plan
// starts from it on every processor that runs it, or only on those whose
// figures call_plan.h names (a level not yet measured faster anywhere);
// plain_walk_vector_bits: the vector width GCC keeps to in the level's
// plain walk (128, 256 or 512), 0 for its own choice (level_dispatch.h);
// the targets: what its walk is compiled for, as GCC 12 names it and as
// the features every other compiler spells; the checks: whether this
// processor runs it, in the same two spellings. A new level is a row here
// and its name in POOLING_LEVELS.
#define POOLING_LEVEL_baseline(ROW) \
    ROW(baseline, "x86-64", true, POOLING_ARM_BAND ? 16 : 0, false, true, 0, "", "", true, true)
#define POOLING_LEVEL_x86_64_v2(ROW)                                                       \
    ROW(x86_64_v2, "x86-64-v2", POOLING_WIDER_LEVELS != 0,                                 \
        POOLING_WIDER_LEVELS && POOLING_BAND_WALK_COMPILES ? 16 : 0, false, true, 0,       \
        "arch=x86-64-v2", "sse3,ssse3,sse4.1,sse4.2,popcnt",                               \
        POOLING_CPU_SUPPORTS("x86-64-v2"), POOLING_V2_CHECKS)
// At x86-64-v3 GCC keeps to 16-byte vectors in the plain walk, as at
// x86-64-v2: a window's rows are every prows-th element of a column, and
// in 32-byte vectors GCC gathers them with lane-crossing permutes (VPERMD)
// that cost more than the wider compares save. The level still gains the
// VEX forms: three operands, so no copies of registers.
#define POOLING_LEVEL_x86_64_v3(ROW)                                                       \
    ROW(x86_64_v3, "x86-64-v3", POOLING_WIDER_LEVELS && avx_stack_is_aligned,              \
        POOLING_WIDER_LEVELS && POOLING_BAND_WALK_COMPILES ? 32 : 0, true, true, 128,      \
        "arch=x86-64-v3", "sse3,ssse3,sse4.1,sse4.2,popcnt,avx,avx2,bmi,bmi2,fma",         \
        POOLING_CPU_SUPPORTS("x86-64-v3"), POOLING_V3_CHECKS)
// x86-64-v4 (AVX-512 F, BW, CD, DQ, VL): 32 registers, mask registers and
// their blends, and the band walk in 64-byte vectors. No processor's plan
// starts from it but those whose figures show it faster (call_plan.h).
// On Windows it takes the unaligned moves of x86-64-v3, as its 64-byte
// spills would fault on the 16-byte aligned stack too.
#define POOLING_LEVEL_x86_64_v4(ROW)                                                       \
    ROW(x86_64_v4, "x86-64-v4", POOLING_WIDER_LEVELS && avx_stack_is_aligned,              \
        POOLING_WIDER_LEVELS && POOLING_BAND_WALK_COMPILES ? 64 : 0, false, false, 128,    \
        "arch=x86-64-v4",                                                                  \
        "sse3,ssse3,sse4.1,sse4.2,popcnt,avx,avx2,bmi,bmi2,fma,avx512f,avx512bw,avx512cd,"  \
        "avx512dq,avx512vl",                                                               \
        POOLING_CPU_SUPPORTS("x86-64-v4"),                                                 \
        POOLING_V3_CHECKS && POOLING_CPU_SUPPORTS("avx512f") &&                            \
            POOLING_CPU_SUPPORTS("avx512bw") && POOLING_CPU_SUPPORTS("avx512cd") &&        \
            POOLING_CPU_SUPPORTS("avx512dq") && POOLING_CPU_SUPPORTS("avx512vl"))
#define POOLING_LEVELS(ROW)                                                 \
    POOLING_LEVEL_baseline(ROW) POOLING_LEVEL_x86_64_v2(ROW) POOLING_LEVEL_x86_64_v3(ROW) \
        POOLING_LEVEL_x86_64_v4(ROW)

// The checks of each level's features, for Clang and older GCC: each
// level's are the one's below it and its own.
#define POOLING_V2_CHECKS                                                             \
    (POOLING_CPU_SUPPORTS("sse3") && POOLING_CPU_SUPPORTS("ssse3") &&                 \
     POOLING_CPU_SUPPORTS("sse4.1") && POOLING_CPU_SUPPORTS("sse4.2") &&              \
     POOLING_CPU_SUPPORTS("popcnt"))
#define POOLING_V3_CHECKS                                                             \
    (POOLING_V2_CHECKS && POOLING_CPU_SUPPORTS("avx") && POOLING_CPU_SUPPORTS("avx2") && \
     POOLING_CPU_SUPPORTS("bmi") && POOLING_CPU_SUPPORTS("bmi2") &&                   \
     POOLING_CPU_SUPPORTS("fma"))

// The rows as the preprocessor counts and picks them, so that a level's
// namespaces are opened from its row alone (level_namespaces.h):
// POOLING_LEVEL_COUNT, which #if evaluates, and POOLING_LEVEL_ID(n), the
// id of row n (from 0), for n up to 7.
#define POOLING_LEVEL_PLUS_ONE_ROW(...) +1
#define POOLING_LEVEL_COUNT (0 POOLING_LEVELS(POOLING_LEVEL_PLUS_ONE_ROW))
#define POOLING_LEVEL_ID_ROW(id, ...) id,
#define POOLING_APPLY(macro, arguments) macro arguments
#define POOLING_PICK_0(_0, ...) _0
#define POOLING_PICK_1(_0, _1, ...) _1
#define POOLING_PICK_2(_0, _1, _2, ...) _2
#define POOLING_PICK_3(_0, _1, _2, _3, ...) _3
#define POOLING_PICK_4(_0, _1, _2, _3, _4, ...) _4
#define POOLING_PICK_5(_0, _1, _2, _3, _4, _5, ...) _5
#define POOLING_PICK_6(_0, _1, _2, _3, _4, _5, _6, ...) _6
#define POOLING_PICK_7(_0, _1, _2, _3, _4, _5, _6, _7, ...) _7
#define POOLING_LEVEL_ID_AT(n) \
    POOLING_APPLY(POOLING_PICK_##n, (POOLING_LEVELS(POOLING_LEVEL_ID_ROW) , , , , , , , ))
#define POOLING_LEVEL_ID(n) POOLING_LEVEL_ID_AT(n)
#define POOLING_CONCAT_TOKENS(a, b) a##b
#define POOLING_CONCAT(a, b) POOLING_CONCAT_TOKENS(a, b)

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

// The width of the vectors the level's band walk takes, 0 for none.
inline constexpr int level_band_vector_bytes(instruction_level level) {
#define POOLING_LEVEL_BAND_ROW(id, name, built, band_vector_bytes, ...) \
    if (level == instruction_level::id) return band_vector_bytes;
    POOLING_LEVELS(POOLING_LEVEL_BAND_ROW)
#undef POOLING_LEVEL_BAND_ROW
    return 0;
}

// The bytes of outputs of a group of the band walk's windows, the windows
// one half of its vectors of `bytes` holds: 16 in vectors of up to 32
// bytes, 32 in 64-byte ones.
inline constexpr int band_group_bytes(int bytes) { return bytes == 64 ? 32 : 16; }
// The windows of such a group, in elements of T.
template <typename T>
inline constexpr int32_t band_group_windows(int bytes) {
    return band_group_bytes(bytes) / static_cast<int32_t>(sizeof(T));
}

// Whether the level's variable blends are VEX-encoded.
inline constexpr bool level_has_vex_blends(instruction_level level) {
#define POOLING_LEVEL_VEX_ROW(id, name, built, band_vector_bytes, vex_blends, ...) \
    if (level == instruction_level::id) return vex_blends;
    POOLING_LEVELS(POOLING_LEVEL_VEX_ROW)
#undef POOLING_LEVEL_VEX_ROW
    return false;
}

// Whether a call's plan starts from the level on every processor that runs
// it (call_plan.h).
inline constexpr bool level_planned(instruction_level level) {
#define POOLING_LEVEL_PLANNED_ROW(id, name, built, band_vector_bytes, vex_blends, planned, ...) \
    if (level == instruction_level::id) return planned;
    POOLING_LEVELS(POOLING_LEVEL_PLANNED_ROW)
#undef POOLING_LEVEL_PLANNED_ROW
    return false;
}

// Whether this processor has what the level's walk is compiled for.
inline bool processor_has_level(instruction_level level) {
#define POOLING_LEVEL_CHECK_ROW(id, name, built, band_vector_bytes, vex_blends, planned,      \
                                plain_walk_vector_bits, target_by_name, target_by_features,   \
                                check_by_name, check_by_features)                             \
    if (level == instruction_level::id) return POOLING_SPELLING(check_by_name, check_by_features);
    POOLING_LEVELS(POOLING_LEVEL_CHECK_ROW)
#undef POOLING_LEVEL_CHECK_ROW
    return false;
}

// Whether this build has the level's walk and this processor runs it.
inline bool level_runs_here(instruction_level level) {
    return level_built(level) && processor_has_level(level);
}

// What a call's plan needs to know of the processor (call_plan.h): read
// once per call by this_processor(), or made up by a test.
struct processor_facts {
    // The widest level this build has and this processor runs; every
    // narrower built level runs too.
    instruction_level widest;
    // Whether it runs variable blends faster in their SSE4.1 form
    // (BLENDVPS, PBLENDVB, the mask in xmm0) than in their VEX form, as
    // the cores of Intel's Core family do since Skylake: one micro-op
    // against two, or three on Golden Cove. AMD's Zen cores (Zen 3 and
    // Zen 4 measured) run both forms as one.
    bool prefers_sse_blends;
    // Whether its 512-bit units are full width, so that the band walk in
    // x86-64-v4's 64-byte vectors does twice the windows per instruction
    // at the same pace: AMD's Zen 5 class (family 26, measured), told from
    // Zen 4, whose units are half as wide, by AVX512-VP2INTERSECT, which
    // Zen 4 lacks. call_plan.h says which calls it takes.
    bool full_width_512;
};

inline processor_facts this_processor() {
    processor_facts facts = {instruction_level::baseline, false, false};
    for (int l = instruction_level_count - 1; l > 0; --l) {
        if (level_runs_here(static_cast<instruction_level>(l))) {
            facts.widest = static_cast<instruction_level>(l);
            break;
        }
    }
#if POOLING_WIDER_LEVELS
    // The Core family (GCC's and Clang's processor type "corei7": Nehalem
    // and every later core of that family, Skylake-SP and Sapphire Rapids
    // among them, where the figures come from), not the maker: the Atom
    // family's cores, whose blends were not measured, take the widest level.
    facts.prefers_sse_blends = __builtin_cpu_is("corei7");
#if defined(__clang__) || __GNUC__ >= 10
    // GCC 9 knows no AVX512-VP2INTERSECT; its builds have no band walk for
    // the rule to take anyway (GCC 12 and later).
    facts.full_width_512 = __builtin_cpu_is("amd") && __builtin_cpu_supports("avx512vp2intersect");
#endif
#endif
    return facts;
}

// Pragmas that compile every function between them for a wider level:
// POOLING_BEGIN_LEVEL(id), then POOLING_END_LEVEL(id) (the baseline's walk
// is compiled for the build's own target). Each sets exactly what the
// level's check asks for, in the build's spelling; without the wider
// levels they are empty. A level the build does not compile still gets its
// target, but nothing in it is instantiated: its dispatch asks
// level_built() first. Clang spells the pragmas its own way. The walk
// (level_dispatch.h) and the benchmarks' floor passes both open them.
#define POOLING_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if POOLING_WIDER_LEVELS && defined(__clang__)
// Clang also asks for vectors as wide as the level's band walk takes
// (min_vector_width, at least 128 bits): without it, it splits 64-byte
// ones into halves, as its tuning for AVX-512 prefers 32-byte vectors.
#define POOLING_BEGIN_TARGET(target_string, band_vector_bytes)                                 \
    POOLING_PRAGMA(clang attribute push(__attribute__((target(target_string))), apply_to = function)) \
    POOLING_PRAGMA(clang attribute push(__attribute__((min_vector_width(                      \
        (band_vector_bytes) > 16 ? (band_vector_bytes) * 8 : 128))), apply_to = function))
#define POOLING_END_TARGET _Pragma("clang attribute pop") _Pragma("clang attribute pop")
#elif POOLING_WIDER_LEVELS
#define POOLING_BEGIN_TARGET(target_string, band_vector_bytes) \
    _Pragma("GCC push_options") POOLING_PRAGMA(GCC target(target_string))
#define POOLING_END_TARGET _Pragma("GCC pop_options")
#else
#define POOLING_BEGIN_TARGET(target_string, band_vector_bytes)
#define POOLING_END_TARGET
#endif
#define POOLING_BEGIN_ROW(id, name, built, band_vector_bytes, vex_blends, planned,          \
                          plain_walk_vector_bits, target_by_name, target_by_features, ...) \
    POOLING_BEGIN_TARGET(POOLING_SPELLING(target_by_name, target_by_features), band_vector_bytes)
#define POOLING_END_ROW(...) POOLING_END_TARGET
#define POOLING_BEGIN_LEVEL_ROW(id) POOLING_LEVEL_##id(POOLING_BEGIN_ROW)
#define POOLING_END_LEVEL_ROW(id) POOLING_LEVEL_##id(POOLING_END_ROW)
#define POOLING_BEGIN_LEVEL(id) POOLING_BEGIN_LEVEL_ROW(id)
#define POOLING_END_LEVEL(id) POOLING_END_LEVEL_ROW(id)

// The vector width GCC keeps to in a level's plain walk, as its row says:
// POOLING_PLAIN_WALK_WIDTH(id), after POOLING_BEGIN_LEVEL(id). Clang's
// target attribute cannot set it, nor can GCC's before 10; they take their
// own. A benchmark's copy may take GCC's own instead
// (POOLING_OWN_VECTOR_WIDTH), to weigh the two on a processor.
#if POOLING_WIDER_LEVELS && !defined(__clang__) && __GNUC__ >= 10 && \
    !defined(POOLING_OWN_VECTOR_WIDTH)
#define POOLING_PREFER_WIDTH_0
#define POOLING_PREFER_WIDTH_128 _Pragma("GCC target(\"prefer-vector-width=128\")")
#define POOLING_PREFER_WIDTH_256 _Pragma("GCC target(\"prefer-vector-width=256\")")
#define POOLING_PREFER_WIDTH_512 _Pragma("GCC target(\"prefer-vector-width=512\")")
#define POOLING_WIDTH_ROW(id, name, built, band_vector_bytes, vex_blends, planned, \
                          plain_walk_vector_bits, ...)                             \
    POOLING_CONCAT(POOLING_PREFER_WIDTH_, plain_walk_vector_bits)
#define POOLING_PLAIN_WALK_WIDTH_ROW(id) POOLING_LEVEL_##id(POOLING_WIDTH_ROW)
#define POOLING_PLAIN_WALK_WIDTH(id) POOLING_PLAIN_WALK_WIDTH_ROW(id)
#else
#define POOLING_PLAIN_WALK_WIDTH(id)
#endif
