// The one traversal of the tiles' windows that every kernel plugs into.
// Host-free.
#pragma once

#include <cstdint>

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

// The tile's data, apart from its pointers, that every window needs.
template <typename T>
struct tile_walk {
    int32_t rows;
    T window_area;  // in the element type, as the host stores the pool sizes
    int32_t ptr_offset;
};

// The walk's function templates, compiled for the build's baseline here;
// level_dispatch.h compiles the same source again for each wider
// instruction-set level. Each level's copy lives in a namespace of its
// own, so that no call inside one finds another's by argument-dependent
// lookup.
namespace walk_baseline {
#include "window_walk_body.h"
}  // namespace walk_baseline
using walk_baseline::walk_windows;
