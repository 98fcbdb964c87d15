// The least a pooling command can cost in the host: the same call, the
// same two outputs (sizes and class), one read of every element of x and
// one write of every output element. It pools nothing, so its time is the
// host's own call cost plus the least traffic. Benchmark use only: it
// checks just enough to run.
//
//   [values, idxs] = pooling_floor(x, pool, VARIANT)
//   last = pooling_floor(x, pool, 'STREAM@LEVEL')
//   [floor_ways, stream_ways] = pooling_floor()
//
// VARIANT names the way and the instruction-set level, way@level
// (floor_passes.h): a floor way (separate or fused, x and the outputs
// each in 1, 2, 4 or 8 streams), at x86-64, x86-64-v2 or x86-64-v3
// (separate@x86-64 when left out). The benchmark times every way at every
// level this processor runs and takes the fastest as the floor. A stream
// way (stream, stream2, ...) reads x and writes a buffer of its size that
// the plug-in keeps from call to call, in one pass, for the streaming
// limit; it returns the buffer's last element, and an empty x gives the
// buffer back. With no arguments it gives the names of both kinds of ways,
// as cell rows.
#include <cstdint>

#include "../floor_passes.h"
#include "pooling_front.h"

namespace {

mwSize pooled_count(mwSize size, mwSize window) { return (size + window - 1) / window; }

template <typename T>
void stream_call(mxArray* plhs[], const mxArray* x, floor_way way, instruction_level level) {
    const size_t count = mxGetNumberOfElements(x);
    T* target = static_cast<T*>(stream_target(count * sizeof(T)));
    if (count > 0 && target == nullptr) mexErrMsgTxt("no memory for the stream's target");
    const int64_t n = static_cast<int64_t>(count);
    run_floor_pass<T>(way, level, static_cast<const T*>(mxGetData(x)), n, target, nullptr, n);
    plhs[0] = mxCreateNumericMatrix(1, 1, mxGetClassID(x), mxREAL);
    if (count > 0) *static_cast<T*>(mxGetData(plhs[0])) = target[count - 1];
}

// The outputs of a pooling call on x: out_rows x out_cols x nchannels x
// nsamples values and a column of as many indices, then the way's pass.
template <typename T>
void floor_call(mxArray* plhs[], const mxArray* x, const mxArray* pooling_shape, floor_way way,
                instruction_level level) {
    const T* pool = static_cast<const T*>(mxGetData(pooling_shape));
    const mwSize ndims = mxGetNumberOfDimensions(x);
    const mwSize* dims = mxGetDimensions(x);
    mwSize value_dims[4] = {pooled_count(dims[0], static_cast<mwSize>(pool[0])),
                            pooled_count(dims[1], static_cast<mwSize>(pool[1])), 1, 1};
    for (mwSize d = 2; d < 4 && d < ndims; ++d) value_dims[d] = dims[d];
    const mwSize n_pooled = value_dims[0] * value_dims[1] * value_dims[2] * value_dims[3];
    plhs[0] = mxCreateNumericArray(4, value_dims, mxGetClassID(x), mxREAL);
    plhs[1] = mxCreateNumericArray(1, &n_pooled, mxGetClassID(x), mxREAL);
    const mwSize n = value_dims[2] * value_dims[3] * dims[0] * dims[1];
    run_floor_pass<T>(way, level, static_cast<const T*>(mxGetData(x)), static_cast<int64_t>(n),
                      static_cast<T*>(mxGetData(plhs[0])), static_cast<T*>(mxGetData(plhs[1])),
                      static_cast<int64_t>(n_pooled));
}

// The way and level a variant's name gives; false for any other name.
bool parse_variant(const mxArray* name, floor_way& way, instruction_level& level) {
    char text[64];
    if (!mxIsChar(name) || mxGetString(name, text, sizeof text) != 0) return false;
    for (int w = 0; w < floor_way_count; ++w) {
        for (int l = 0; l < instruction_level_count; ++l) {
            way = static_cast<floor_way>(w);
            level = static_cast<instruction_level>(l);
            if (floor_variant_name(way, level) == text) return true;
        }
    }
    return false;
}

// The names of the floor's ways (streams false) or of the stream's, as a
// cell row.
mxArray* way_names(bool streams) {
    int count = 0;
    for (int w = 0; w < floor_way_count; ++w) {
        if (floor_way_streams(static_cast<floor_way>(w)) == streams) ++count;
    }
    mxArray* names = mxCreateCellMatrix(1, static_cast<mwSize>(count));
    mwIndex at = 0;
    for (int w = 0; w < floor_way_count; ++w) {
        const floor_way way = static_cast<floor_way>(w);
        if (floor_way_streams(way) == streams) {
            mxSetCell(names, at++, mxCreateString(floor_way_name(way)));
        }
    }
    return names;
}

}  // namespace

extern "C" POOLING_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                           const mxArray* prhs[]) {
    if (nrhs == 0) {
        plhs[0] = way_names(false);
        if (nlhs > 1) plhs[1] = way_names(true);
        return;
    }
    if (nrhs < 2 || nrhs > 3) mexErrMsgTxt("usage: [values, idxs] = pooling_floor(x, pool, variant)");
    floor_way way = floor_way::separate;
    instruction_level level = instruction_level::baseline;
    if (nrhs == 3 && !parse_variant(prhs[2], way, level)) {
        mexErrMsgTxt("variant: way@level, a way that pooling_floor() names, level x86-64, "
                     "x86-64-v2 or x86-64-v3");
    }
    if (!level_runs_here(level)) mexErrMsgTxt("this processor lacks the variant's level");
    if (floor_way_streams(way) ? nlhs > 1 : nlhs != 2) {
        mexErrMsgTxt("a stream has one output, a floor call two");
    }
    const mxClassID class_id = mxGetClassID(prhs[0]);
    if (mxGetClassID(prhs[1]) != class_id || mxGetNumberOfElements(prhs[1]) < 2 ||
        mxIsComplex(prhs[0]) || mxIsSparse(prhs[0])) {
        mexErrMsgTxt("x and pool must be real, full and of one class");
    }
    if (class_id != mxSINGLE_CLASS && class_id != mxDOUBLE_CLASS) {
        mexErrMsgTxt("x must be single or double");
    }
    const bool single = class_id == mxSINGLE_CLASS;
    if (floor_way_streams(way)) {
        single ? stream_call<float>(plhs, prhs[0], way, level)
               : stream_call<double>(plhs, prhs[0], way, level);
    } else if (single) {
        floor_call<float>(plhs, prhs[0], prhs[1], way, level);
    } else {
        floor_call<double>(plhs, prhs[0], prhs[1], way, level);
    }
}
