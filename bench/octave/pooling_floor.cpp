// The least a pooling command can cost in the host: the same call, the
// same two outputs (sizes and class), and one read of every element of x.
// It pools nothing, so its time is the host's own call cost plus one
// streaming pass. Benchmark use only: it checks just enough to run.
#include <cstdint>
#include <cstring>

#include "pooling_front.h"

namespace {

template <typename T>
struct same_size_bits;
template <>
struct same_size_bits<float> {
    using type = uint32_t;
};
template <>
struct same_size_bits<double> {
    using type = uint64_t;
};

mwSize pooled_count(mwSize size, mwSize window) { return (size + window - 1) / window; }

// The outputs of a pooling call on x: out_rows x out_cols x nchannels x
// nsamples values and a column of as many indices, then one pass over x.
template <typename T>
void floor_call(mxArray* plhs[], const mxArray* x, const mxArray* pooling_shape) {
    using Bits = typename same_size_bits<T>::type;
    const T* pool = static_cast<const T*>(mxGetData(pooling_shape));
    const mwSize ndims = mxGetNumberOfDimensions(x);
    const mwSize* dims = mxGetDimensions(x);
    mwSize value_dims[4] = {pooled_count(dims[0], static_cast<mwSize>(pool[0])),
                            pooled_count(dims[1], static_cast<mwSize>(pool[1])), 1, 1};
    for (mwSize d = 2; d < 4 && d < ndims; ++d) value_dims[d] = dims[d];
    const mwSize n_pooled = value_dims[0] * value_dims[1] * value_dims[2] * value_dims[3];
    plhs[0] = mxCreateNumericArray(4, value_dims, mxGetClassID(x), mxREAL);
    plhs[1] = mxCreateNumericArray(1, &n_pooled, mxGetClassID(x), mxREAL);

    // Integer operations on the bits, which the compiler may vectorise
    // freely; the result goes into both outputs, so no read can be dropped.
    const T* xdata = static_cast<const T*>(mxGetData(x));
    const mwSize n = value_dims[2] * value_dims[3] * dims[0] * dims[1];
    Bits seen = 0;
    for (mwSize k = 0; k < n; ++k) {
        Bits bits;
        std::memcpy(&bits, xdata + k, sizeof bits);
        seen |= bits;
    }
    const T fill = static_cast<T>(seen & 1u);
    T* vdata = static_cast<T*>(mxGetData(plhs[0]));
    T* idata = static_cast<T*>(mxGetData(plhs[1]));
    for (mwSize k = 0; k < n_pooled; ++k) vdata[k] = fill;
    for (mwSize k = 0; k < n_pooled; ++k) idata[k] = fill;
}

}  // namespace

extern "C" POOLING_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                           const mxArray* prhs[]) {
    if (nrhs != 2 || nlhs != 2) mexErrMsgTxt("usage: [values, idxs] = pooling_floor(x, pool)");
    const mxClassID class_id = mxGetClassID(prhs[0]);
    if (mxGetClassID(prhs[1]) != class_id || mxGetNumberOfElements(prhs[1]) < 2 ||
        mxIsComplex(prhs[0]) || mxIsSparse(prhs[0])) {
        mexErrMsgTxt("x and pool must be real, full and of one class");
    }
    if (class_id == mxSINGLE_CLASS) {
        floor_call<float>(plhs, prhs[0], prhs[1]);
    } else if (class_id == mxDOUBLE_CLASS) {
        floor_call<double>(plhs, prhs[0], prhs[1]);
    } else {
        mexErrMsgTxt("x must be single or double");
    }
}
