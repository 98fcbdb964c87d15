// The passes of the benchmarks' floor plug-ins, in every way and at every
// instruction-set level: the benchmarks time them all and take the
// fastest as the floor, so that no kernel can beat the floor merely by
// being fused or compiled for a wider level. Also the streaming pass that
// measures the machine's read-plus-write bandwidth. Host-free.
//
// The levels are compiled as the walk's are, with the pragmas of
// core/level_dispatch.h: the one source, floor_passes_body.h, in a
// namespace per level with that level's target set for every function in
// it, and a level run only where level_runs_here() says this processor
// runs it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "level_dispatch.h"

// The ways a floor call reads x and writes its outputs, one row each:
// ROW(id, name, pass, streams). The pass:
//   separate: x in one pass, then each output in a pass of its own;
//   fused: one pass, x block by block, each block's share of the outputs
//     written after it;
//   stream: not a floor but the streaming limit, x read and a buffer of
//     its size written in one pass.
// streams: how many contiguous parts each array is split into, read or
// written side by side in one loop. A core that keeps more misses in
// flight for several streams than for one then reads and writes faster,
// and a kernel that walks several columns at once could otherwise beat a
// floor of one stream.
#define POOLING_FLOOR_WAYS(ROW)              \
    ROW(separate, "separate", separate, 1)   \
    ROW(separate2, "separate2", separate, 2) \
    ROW(separate4, "separate4", separate, 4) \
    ROW(separate8, "separate8", separate, 8) \
    ROW(fused, "fused", fused, 1)            \
    ROW(fused2, "fused2", fused, 2)          \
    ROW(fused4, "fused4", fused, 4)          \
    ROW(fused8, "fused8", fused, 8)          \
    ROW(stream, "stream", stream, 1)         \
    ROW(stream2, "stream2", stream, 2)       \
    ROW(stream4, "stream4", stream, 4)       \
    ROW(stream8, "stream8", stream, 8)

enum class floor_pass { separate, fused, stream };

#define POOLING_FLOOR_WAY_ID(id, ...) id,
enum class floor_way { POOLING_FLOOR_WAYS(POOLING_FLOOR_WAY_ID) };
#undef POOLING_FLOOR_WAY_ID
#define POOLING_FLOOR_WAY_COUNT(...) +1
inline constexpr int floor_way_count = 0 POOLING_FLOOR_WAYS(POOLING_FLOOR_WAY_COUNT);
#undef POOLING_FLOOR_WAY_COUNT

inline const char* floor_way_name(floor_way way) {
#define POOLING_FLOOR_WAY_NAME(id, name, ...) \
    if (way == floor_way::id) return name;
    POOLING_FLOOR_WAYS(POOLING_FLOOR_WAY_NAME)
#undef POOLING_FLOOR_WAY_NAME
    return "separate";
}

// Whether the way is the streaming limit's rather than a floor's.
constexpr bool floor_way_streams(floor_way way) {
#define POOLING_FLOOR_WAY_PASS(id, name, pass, ...) \
    if (way == floor_way::id) return floor_pass::pass == floor_pass::stream;
    POOLING_FLOOR_WAYS(POOLING_FLOOR_WAY_PASS)
#undef POOLING_FLOOR_WAY_PASS
    return false;
}

// A variant's name as the benchmarks print it: way@level.
inline std::string floor_variant_name(floor_way way, instruction_level level) {
    return std::string(floor_way_name(way)) + "@" + level_name(level);
}

// The unsigned word of an element's size, for integer work on its bits.
template <typename T>
using floor_word = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;

// Elements of x per block of the fused pass: 16 KiB of single, 32 KiB of
// double, within any x86-64 processor's first-level data cache.
// (From 512 to 65536 elements the time hardly changes.)
inline constexpr int64_t floor_block = 4096;

// Unlike the walk, the floor's passes keep the compiler's own vector width
// at every level: they gather nothing across lanes. A level the build does
// not compile keeps its namespace, compiled for its target and never
// called.
// Named from core/, where level_namespaces.h includes it.
#define POOLING_LEVEL_BODY "../bench/floor_passes_body.h"
#define POOLING_LEVEL_PREFIX floor_
#include "level_namespaces.h"
#undef POOLING_LEVEL_PREFIX
#undef POOLING_LEVEL_BODY

// The way's pass compiled for the level, which the caller has checked this
// processor runs (level_runs_here); a level this build lacks takes the
// baseline pass.
template <typename T>
void run_floor_pass(floor_way way, instruction_level level, const T* x, int64_t count,
                    T* values, T* idxs, int64_t n_pooled) {
#define POOLING_FLOOR_ROW(id, ...)                                                 \
    if constexpr (level_built(instruction_level::id)) {                            \
        if (level == instruction_level::id) {                                      \
            return floor_##id::run_pass(way, x, count, values, idxs, n_pooled);    \
        }                                                                          \
    }
    POOLING_LEVELS(POOLING_FLOOR_ROW)
#undef POOLING_FLOOR_ROW
    floor_baseline::run_pass(way, x, count, values, idxs, n_pooled);
}

// The stream's target, kept from call to call so that only the first call
// of a size pays for fresh pages; a call of another size replaces it, and
// one of no bytes gives it back. Null when the memory cannot be had.
struct stream_buffer {
    void* data = nullptr;
    size_t bytes = 0;
    ~stream_buffer() { std::free(data); }
};
static inline void* stream_target(size_t bytes) {
    static stream_buffer buffer;
    if (bytes != buffer.bytes) {
        std::free(buffer.data);
        buffer.data = bytes == 0 ? nullptr : std::malloc(bytes);
        buffer.bytes = buffer.data == nullptr ? 0 : bytes;
    }
    return buffer.data;
}
