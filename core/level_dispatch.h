// The walk compiled for each instruction-set level, and the one place that
// runs a kernel's call: its plan (call_plan.h), then the walk of the
// plan's level. Host-free.
//
// The walks' source (level_walk_body.h) is compiled for the build's baseline,
// and again for each wider level, in a namespace of its own with that
// level's target set for every function in it (level_namespaces.h). Each level's templates are
// thus instances of their own, never merged with another level's by the
// linker, and the compiler never inlines a wider function into a narrower
// one: no wider instruction can reach the baseline path. What a level's
// walk calls outside its namespace (the kernel's steps, the geometry) is
// compiled for the baseline in every file, or inlined.
#pragma once

#include <cstdint>

#include "call_plan.h"
#include "instruction_levels.h"
#include "pool_geometry.h"
#include "tile_kernel.h"
#include "trace.h"
#include "window_walk.h"

#define POOLING_LEVEL_BODY "level_walk_body.h"
#define POOLING_LEVEL_PREFIX walk_
#define POOLING_LEVEL_WALK
#include "level_namespaces.h"
#undef POOLING_LEVEL_WALK
#undef POOLING_LEVEL_PREFIX
#undef POOLING_LEVEL_BODY

// The plan carried out: the walk of the plan's level, which this build
// must have and this processor must run; any other level takes the
// baseline's walk.
template <typename Kernel, typename T>
void walk_planned(const call_plan& plan, const T* tiles, const int32_t* data_dims, const T* pool,
                  T* values_out, T* idxs_out, int32_t element_offset, int32_t tile_count) {
#define POOLING_WALK_ROW(id, ...)                                                          \
    if constexpr (level_built(instruction_level::id)) {                                    \
        if (plan.level == instruction_level::id) {                                         \
            return walk_##id::walk_windows<Kernel>(plan, tiles, data_dims, pool, values_out, \
                                                   idxs_out, element_offset, tile_count);  \
        }                                                                                  \
    }
    POOLING_LEVELS(POOLING_WALK_ROW)
#undef POOLING_WALK_ROW
    walk_baseline::walk_windows<Kernel>(plan, tiles, data_dims, pool, values_out, idxs_out,
                                        element_offset, tile_count);
}

// A call's walk at the given level, as the plan at that level has it: how
// the tests put each level's walks through their cases. With prefetching,
// the walk is the plain walk prefetching, as on a stack beyond the
// last-level cache, whatever the stack's size, so that small cases put
// that walk through too.
template <typename Kernel, typename T>
void walk_windows_at_level(instruction_level level, const T* tiles, const int32_t* data_dims,
                           const T* pool, T* values_out, T* idxs_out, int32_t element_offset,
                           int32_t tile_count, bool prefetching) {
    call_plan plan = plan_call_at_level<Kernel, T>(level, data_dims[0], data_dims[1],
                                                   static_cast<int32_t>(pool[0]),
                                                   static_cast<int32_t>(pool[1]), tile_count);
    if (prefetching) plan = {level, walk_kind::plain, plan.fixed_window, false, prefetch_ahead_bytes};
    walk_planned<Kernel>(plan, tiles, data_dims, pool, values_out, idxs_out, element_offset,
                         tile_count);
}

// The plan of a kernel's call on this processor, for tile_count tiles of
// data_dims[0] x data_dims[1] over windows of pool (as the host stores the
// sizes, whole numbers from 1 to 2147483647).
template <typename Kernel, typename T>
call_plan plan_of_call(const int32_t* data_dims, const T* pool, int64_t tile_count) {
    return plan_call<Kernel, T>(data_dims[0], data_dims[1], static_cast<int32_t>(pool[0]),
                                static_cast<int32_t>(pool[1]), tile_count, this_processor());
}

// A kernel's tile driver (tile_kernel.h): the call's plan, carried out.
template <typename Kernel, typename T>
void pool_tiles(const T* tiles, const int32_t* data_dims, const T* pool, T* values_out,
                T* idxs_out, int32_t element_offset, int32_t tile_count) {
    walk_planned<Kernel>(plan_of_call<Kernel>(data_dims, pool, tile_count), tiles, data_dims, pool,
                         values_out, idxs_out, element_offset, tile_count);
}
