// The walks of one instruction-set level and the selector that carries out
// a call's plan with them. No include guard: level_dispatch.h includes this
// file once per level, each time in a namespace of its own that sets
// band_vector_bytes, the width of the level's band vectors (0 for none).
// It uses the types and helpers of window_walk.h, pool_geometry.h,
// call_plan.h and trace.h, which are included before it. Host-free.

// The width of the level's band vectors, 0 for none.
inline constexpr int band_vector_bytes = level_band_vector_bytes(this_level);

#include "plain_walk_body.h"
#include "band_walk_body.h"

// The walk over tiles of square windows of fixed_window (the plan's), or of
// the run-time prows x pcols where that is 0, prefetching or not.
template <typename Kernel, typename T, int32_t fixed_window, bool prefetching>
void walk_planned_tiles(const call_plan& plan, const T* tiles, T* values_out, T* idxs_out,
                        const tile_walk<T>& walk, int32_t cols, int32_t prows, int32_t pcols,
                        int32_t tile_count) {
#if POOLING_BAND_WALK_COMPILES
    // No plan has the band walk prefetch (call_plan.h).
    if constexpr (fixed_window != 0 && !prefetching &&
                  band_walk_built<Kernel, T>(band_vector_bytes, fixed_window)) {
        if (plan.walk == walk_kind::band) {
            return walk_band_tiles<Kernel, T, fixed_window>(plan, tiles, values_out, idxs_out,
                                                            walk, cols, tile_count);
        }
    }
#else
    (void)plan;  // a compiler without the band walk has only the plain one
#endif
    walk_plain_tiles<Kernel, T, fixed_window, fixed_window, prefetching>(
        tiles, values_out, idxs_out, walk, cols, prows, pcols, tile_count);
}

// The walks that prefetch are compiled apart from those that do not, so
// that the in-cache calls' walks are as they were without any prefetch.
template <typename Kernel, typename T, int32_t fixed_window>
void walk_planned_tiles(const call_plan& plan, const T* tiles, T* values_out, T* idxs_out,
                        const tile_walk<T>& walk, int32_t cols, int32_t prows, int32_t pcols,
                        int32_t tile_count) {
    if (plan.prefetch_bytes != 0) {
        return walk_planned_tiles<Kernel, T, fixed_window, true>(
            plan, tiles, values_out, idxs_out, walk, cols, prows, pcols, tile_count);
    }
    walk_planned_tiles<Kernel, T, fixed_window, false>(plan, tiles, values_out, idxs_out, walk,
                                                        cols, prows, pcols, tile_count);
}

// The walk over every tile of a call, as its plan says, with the kernel's
// steps; the window area is passed to its value step in the element type,
// as the host stores the pool sizes.
template <typename Kernel, typename T>
void walk_windows(const call_plan& plan, const T* tiles, const int32_t* data_dims, const T* pool,
                  T* values_out, T* idxs_out, int32_t element_offset, int32_t tile_count) {
    const int32_t cols = data_dims[1];
    const int32_t prows = static_cast<int32_t>(pool[0]);
    const int32_t pcols = static_cast<int32_t>(pool[1]);
    const tile_walk<T> walk = {data_dims[0], pool[0] * pool[1], element_offset};
    switch (plan.fixed_window) {
        case 2:
            return walk_planned_tiles<Kernel, T, 2>(plan, tiles, values_out, idxs_out, walk, cols,
                                                    prows, pcols, tile_count);
        case 3:
            return walk_planned_tiles<Kernel, T, 3>(plan, tiles, values_out, idxs_out, walk, cols,
                                                    prows, pcols, tile_count);
        case 4:
            return walk_planned_tiles<Kernel, T, 4>(plan, tiles, values_out, idxs_out, walk, cols,
                                                    prows, pcols, tile_count);
        default:
            return walk_planned_tiles<Kernel, T, 0>(plan, tiles, values_out, idxs_out, walk, cols,
                                                    prows, pcols, tile_count);
    }
}
