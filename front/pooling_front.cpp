#include "pooling_front.h"

#include <cstdint>

#include "host_sizes.h"
#include "messages.h"
#include "pool_geometry.h"
#include "trace.h"

namespace {

bool is_real_single_or_double(const mxArray* a) {
    if (mxIsComplex(a)) return false;
    return mxIsClass(a, "single") || mxIsClass(a, "double");
}

template <typename T>
bool is_whole_pool_size(T size) {
    const double d = static_cast<double>(size);  // exact for both types
    if (!(d >= 1.0 && d <= static_cast<double>(int32_limit))) return false;  // NaN fails too
    return static_cast<double>(static_cast<int32_t>(d)) == d;
}

template <typename T>
bool pool_sizes_are_whole(const mxArray* pooling_shape) {
    const T* pool = static_cast<const T*>(mxGetData(pooling_shape));
    return is_whole_pool_size(pool[0]) && is_whole_pool_size(pool[1]);
}

bool pool_sizes_are_whole(const mxArray* pooling_shape, mxClassID class_id) {
    return class_id == mxSINGLE_CLASS ? pool_sizes_are_whole<float>(pooling_shape)
                                      : pool_sizes_are_whole<double>(pooling_shape);
}

// mexErrMsgTxt does not return: each failed check ends the call there,
// before any output exists. Each host fact is asked for once; the class
// of x is returned for the dispatch.
mxClassID check_call(int nlhs, int nrhs, const mxArray* prhs[], int32_t data_dims[4]) {
    if (nrhs != 2) mexErrMsgTxt(messages::input_count);
    if (nlhs != 2) mexErrMsgTxt(messages::output_count);
    const mxArray* x = prhs[0];
    const mxArray* pooling_shape = prhs[1];
    if (!is_real_single_or_double(x)) mexErrMsgTxt(messages::data_type);
    if (!is_real_single_or_double(pooling_shape)) mexErrMsgTxt(messages::pooling_type);
    if (mxIsSparse(x) || mxIsSparse(pooling_shape)) mexErrMsgTxt(messages::not_full);
    const mwSize ndims = mxGetNumberOfDimensions(x);
    if (ndims < 2) mexErrMsgTxt(messages::data_dimensions);
    if (mxGetNumberOfDimensions(pooling_shape) != 2) mexErrMsgTxt(messages::pooling_dimensions);
    const mxClassID class_id = mxGetClassID(x);
    if (class_id != mxGetClassID(pooling_shape)) mexErrMsgTxt(messages::same_type);
    if (holds_fewer_than_two(pooling_shape)) mexErrMsgTxt(messages::pooling_count);
    if (!pool_sizes_are_whole(pooling_shape, class_id)) mexErrMsgTxt(messages::pooling_values);
    const mwSize* dims = mxGetDimensions(x);
    if (!read_data_dims(ndims, dims, data_dims)) mexErrMsgTxt(messages::data_too_large);
    if (has_zero_size_beyond_fourth(ndims, dims)) mexErrMsgTxt(messages::data_empty_beyond_four);
    return class_id;
}

// The kernel walks the tiles in the storage order of x, sample by sample
// and channel by channel; pooled tile t fills its own run of
// out_rows * out_cols values and indices. Sizes are multiplied in the
// order rows, cols, nchannels, nsamples, in which check_call holds every
// partial product of the sizes of x to int32: each product here is at
// most its counterpart there, so none overflows, not even before a later
// zero.
template <typename T>
void pool_array(mxArray* plhs[], const mxArray* x, const mxArray* pooling_shape,
                const int32_t data_dims[4], mxClassID class_id, tile_kernel<T> kernel) {
    const T* xdata = static_cast<const T*>(mxGetData(x));
    const T* pool = static_cast<const T*>(mxGetData(pooling_shape));
    if (trace_on) {
        trace_line("Pooling size: h=%f, w=%f\n", static_cast<double>(pool[0]),
                   static_cast<double>(pool[1]));
    }
    const int32_t rows = data_dims[0];
    const int32_t cols = data_dims[1];
    const int32_t nchannels = data_dims[2];
    const int32_t nsamples = data_dims[3];
    if (trace_on) {
        trace_line("Data size: h=%d, w=%d, z=%d, n=%d (%d)\n", rows, cols, nchannels, nsamples,
                   rows * cols * nchannels * nsamples);
    }

    const int32_t out_rows = pooled_count(rows, static_cast<int32_t>(pool[0]));
    const int32_t out_cols = pooled_count(cols, static_cast<int32_t>(pool[1]));
    const int32_t n_pooled = out_rows * out_cols * nchannels * nsamples;
    if (trace_on) {
        trace_line("Each output image has (%d, %d) pooled values, IDXs size: h=%d \n", out_rows,
                   out_cols, n_pooled);
        trace_line("M size: h=%d, w=%d, z=%d, n=%d\n", out_rows, out_cols, nchannels, nsamples);
    }

    const mwSize value_dims[4] = {static_cast<mwSize>(out_rows), static_cast<mwSize>(out_cols),
                                  static_cast<mwSize>(nchannels), static_cast<mwSize>(nsamples)};
    plhs[0] = mxCreateNumericArray(4, value_dims, class_id, mxREAL);
    T* vdata = static_cast<T*>(mxGetData(plhs[0]));
    const mwSize idx_dims[1] = {static_cast<mwSize>(n_pooled)};
    plhs[1] = mxCreateNumericArray(1, idx_dims, class_id, mxREAL);
    T* idata = static_cast<T*>(mxGetData(plhs[1]));

    // With no window at all there is nothing to pool, and an empty x can
    // still have far more than 2^31 empty tiles to walk.
    if (n_pooled == 0) return;

    kernel(xdata, data_dims, pool, vdata, idata, 0, nchannels * nsamples);
}

}  // namespace

void pooling_entry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[],
                   tile_kernel<float> single_kernel, tile_kernel<double> double_kernel) {
    int32_t data_dims[4];
    const mxClassID class_id = check_call(nlhs, nrhs, prhs, data_dims);
    if (class_id == mxSINGLE_CLASS) {
        if (trace_on) trace_line("Executing the single version\n");
        pool_array<float>(plhs, prhs[0], prhs[1], data_dims, class_id, single_kernel);
    } else if (class_id == mxDOUBLE_CLASS) {
        if (trace_on) trace_line("Executing the double version\n");
        pool_array<double>(plhs, prhs[0], prhs[1], data_dims, class_id, double_kernel);
    }
}
