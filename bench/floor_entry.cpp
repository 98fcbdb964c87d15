// The benchmarks' floor: a plug-in that does the least any pooling call
// must do. It creates the same two outputs as Krestal and Lumbrin, reads
// every element of x once and writes every output element once, so its
// time is the memory traffic and host call cost that no kernel can avoid.
// It checks nothing: the benchmarks call it only with valid arguments.
#include <cstdint>
#include <cstring>

#include "pool_geometry.h"
#include "pooling_front.h"

namespace {

// The bits of every element of x folded into one word: a reduction the
// compiler can vectorise, so the read runs at memory speed rather than at
// the latency of a floating-point chain. Written into the outputs so that
// the read cannot be left out.
template <typename T, typename Word>
T fold_all(const T* data, int64_t count) {
    static_assert(sizeof(T) == sizeof(Word), "one word per element");
    Word folded = 0;
    for (int64_t k = 0; k < count; ++k) {
        Word bits;
        std::memcpy(&bits, data + k, sizeof bits);
        folded |= bits;
    }
    return static_cast<T>(folded & 1u);
}

template <typename T, typename Word>
void stream_once(mxArray* plhs[], const mxArray* x, const mxArray* pooling_shape,
                 mxClassID class_id) {
    const mwSize ndims = mxGetNumberOfDimensions(x);
    const mwSize* dims = mxGetDimensions(x);
    int64_t sizes[4];
    for (mwSize d = 0; d < 4; ++d) sizes[d] = d < ndims ? static_cast<int64_t>(dims[d]) : 1;
    const T* pool = static_cast<const T*>(mxGetData(pooling_shape));
    const int64_t out_rows =
        pooled_count(static_cast<int32_t>(sizes[0]), static_cast<int32_t>(pool[0]));
    const int64_t out_cols =
        pooled_count(static_cast<int32_t>(sizes[1]), static_cast<int32_t>(pool[1]));

    const mwSize value_dims[4] = {static_cast<mwSize>(out_rows), static_cast<mwSize>(out_cols),
                                  static_cast<mwSize>(sizes[2]), static_cast<mwSize>(sizes[3])};
    plhs[0] = mxCreateNumericArray(4, value_dims, class_id, mxREAL);
    const int64_t n_pooled = out_rows * out_cols * sizes[2] * sizes[3];
    const mwSize idx_dims[1] = {static_cast<mwSize>(n_pooled)};
    plhs[1] = mxCreateNumericArray(1, idx_dims, class_id, mxREAL);

    const int64_t count = sizes[0] * sizes[1] * sizes[2] * sizes[3];
    const T folded =
        count == 0 ? T(0) : fold_all<T, Word>(static_cast<const T*>(mxGetData(x)), count);
    T* values = static_cast<T*>(mxGetData(plhs[0]));
    T* idxs = static_cast<T*>(mxGetData(plhs[1]));
    for (int64_t i = 0; i < n_pooled; ++i) values[i] = folded;
    for (int64_t i = 0; i < n_pooled; ++i) idxs[i] = folded;
}

}  // namespace

extern "C" POOLING_EXPORT void mexFunction(int /*nlhs*/, mxArray* plhs[], int /*nrhs*/,
                                           const mxArray* prhs[]) {
    if (mxGetClassID(prhs[0]) == mxSINGLE_CLASS) {
        stream_once<float, uint32_t>(plhs, prhs[0], prhs[1], mxSINGLE_CLASS);
    } else {
        stream_once<double, uint64_t>(plhs, prhs[0], prhs[1], mxDOUBLE_CLASS);
    }
}
