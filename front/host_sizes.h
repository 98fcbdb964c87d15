// The one place where host sizes (mwSize: 32-bit in the stand-in and in a
// 32-bit MATLAB build, 64-bit in Octave) become the int32 geometry.
#pragma once

#include <cstdint>
#include <type_traits>

#include "mex.h"

inline constexpr int32_t int32_limit = 2147483647;

template <typename Size>
bool fits_int32(Size size) {
    if constexpr (std::is_signed_v<Size>) {
        if (size < 0) return false;
    }
    return static_cast<std::make_unsigned_t<Size>>(size) <= static_cast<uint32_t>(int32_limit);
}

// {rows, cols, nchannels, nsamples} of x, a missing third or fourth size
// counting as 1. False when any of them, or any product of them in that
// order (rows * cols, then * nchannels, then * nsamples), passes the int32
// limit: so an empty 65536 x 65536 x 0 is refused too.
// ndims and dims are those of x, read once by the caller.
inline bool read_data_dims(mwSize ndims, const mwSize* dims, int32_t data_dims[4]) {
    int64_t product = 1;
    for (int d = 0; d < 4; ++d) {
        const mwSize size = static_cast<mwSize>(d) < ndims ? dims[d] : 1;
        if (!fits_int32(size)) return false;
        data_dims[d] = static_cast<int32_t>(size);
        product *= data_dims[d];  // both factors at most 2^31 - 1: fits int64
        if (product > int32_limit) return false;
    }
    return true;
}

// A zero size after the fourth leaves x without elements, although its
// first four sizes describe some.
inline bool has_zero_size_beyond_fourth(mwSize ndims, const mwSize* dims) {
    for (mwSize d = 4; d < ndims; ++d) {
        if (dims[d] == 0) return true;
    }
    return false;
}

// Fewer than two elements: 1 x 1, or empty.
inline bool holds_fewer_than_two(const mxArray* a) {
    const mwSize* dims = mxGetDimensions(a);
    return dims[0] == 0 || dims[1] == 0 || (dims[0] == 1 && dims[1] == 1);
}
