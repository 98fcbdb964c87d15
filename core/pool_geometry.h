// Window counts and window bounds along one dimension of a tile.
// Host-free: sizes arrive here already checked to be int32 and pooling
// sizes to be whole numbers from 1 to 2147483647.
#pragma once

#include <cstdint>

// Exact ceil(size / window). No intermediate sum can pass the int32 limit.
inline int32_t pooled_count(int32_t size, int32_t window) {
    return size / window + (size % window != 0 ? 1 : 0);
}

// One past the last position of the window that starts at `start`, clipped
// to the tile edge. Written as a comparison of remaining room, not as
// start + window, so a window of 2147483647 cannot overflow.
inline int32_t window_end(int32_t start, int32_t window, int32_t size) {
    return size - start > window ? start + window : size;
}
