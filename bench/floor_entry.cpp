// The stand-in benchmark's floor: a plug-in that does the least any pooling
// call must do. It creates the same two outputs as Krestal and Lumbrin,
// reads every element of x once and writes every output element once, so
// its time is the memory traffic and host call cost that no kernel can
// avoid. A third argument, a double [way level] (floor_way and
// instruction_level, both 0 by default), names how: the benchmark times
// every way at every level this processor runs and takes the fastest as
// the floor. A stream way measures the streaming limit instead: x read
// and a buffer of its size written in one pass, with a scalar for output.
// It checks only the level: the benchmark calls it with valid arguments.
#include <cstdint>

#include "floor_passes.h"
#include "pool_geometry.h"
#include "pooling_front.h"

namespace {

template <typename T>
void floor_call(mxArray* plhs[], const mxArray* x, const mxArray* pooling_shape, floor_way way,
                instruction_level level, mxClassID class_id) {
    const mwSize ndims = mxGetNumberOfDimensions(x);
    const mwSize* dims = mxGetDimensions(x);
    int64_t sizes[4];
    for (mwSize d = 0; d < 4; ++d) sizes[d] = d < ndims ? static_cast<int64_t>(dims[d]) : 1;
    const int64_t count = sizes[0] * sizes[1] * sizes[2] * sizes[3];
    const T* xdata = static_cast<const T*>(mxGetData(x));

    if (floor_way_streams(way)) {
        T* target = static_cast<T*>(stream_target(static_cast<size_t>(count) * sizeof(T)));
        if (count > 0 && target == nullptr) mexErrMsgTxt("no memory for the stream's target");
        run_floor_pass<T>(way, level, xdata, count, target, nullptr, count);
        const mwSize one[2] = {1, 1};
        plhs[0] = mxCreateNumericArray(2, one, class_id, mxREAL);
        if (count > 0) *static_cast<T*>(mxGetData(plhs[0])) = target[count - 1];
        return;
    }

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
    run_floor_pass<T>(way, level, xdata, count, static_cast<T*>(mxGetData(plhs[0])),
                      static_cast<T*>(mxGetData(plhs[1])), n_pooled);
}

}  // namespace

extern "C" POOLING_EXPORT void mexFunction(int /*nlhs*/, mxArray* plhs[], int nrhs,
                                           const mxArray* prhs[]) {
    floor_way way = floor_way::separate;
    instruction_level level = instruction_level::baseline;
    if (nrhs > 2) {
        const double* variant = static_cast<const double*>(mxGetData(prhs[2]));
        way = static_cast<floor_way>(variant[0]);
        level = static_cast<instruction_level>(variant[1]);
    }
    if (!level_runs_here(level)) mexErrMsgTxt("this processor lacks the floor's level");
    if (mxGetClassID(prhs[0]) == mxSINGLE_CLASS) {
        floor_call<float>(plhs, prhs[0], prhs[1], way, level, mxSINGLE_CLASS);
    } else {
        floor_call<double>(plhs, prhs[0], prhs[1], way, level, mxDOUBLE_CLASS);
    }
}
