// The plans of the pooling plug-ins' calls on this processor, for the
// benchmark's report: pooling_level(x, pool) names the level and walk each
// command's call on x over windows of pool takes, asked of the same
// host-free plan every call makes. With no inputs it names the processor
// (the widest level it runs, whether it prefers the SSE4.1 blends); a
// second output lists every level this processor runs, as the floor
// plug-in names them. Benchmark use only: the arguments are the
// benchmark's own, checked only for their class.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "../../max/max_pool_tile.h"
#include "../../mean/mean_pool_tile.h"
#include "pooling_front.h"

namespace {

template <typename T>
void describe_plans(char* text, size_t size, const mxArray* x, const mxArray* pooling_shape) {
    const mwSize* dims = mxGetDimensions(x);
    const T* pool = static_cast<const T*>(mxGetData(pooling_shape));
    const int32_t data_dims[2] = {
        static_cast<int32_t>(dims[0]),
        static_cast<int32_t>(mxGetNumberOfDimensions(x) > 1 ? dims[1] : 1)};
    int64_t tiles = 1;
    for (mwSize d = 2; d < mxGetNumberOfDimensions(x); ++d) {
        tiles = std::min<int64_t>(tiles * std::min<int64_t>(static_cast<int64_t>(dims[d]), 2147483647),
                                  2147483647);  // at most 2^31: no overflow
    }
    const call_plan max_plan = plan_of_call<max_pooling>(data_dims, pool, tiles);
    const call_plan mean_plan = plan_of_call<mean_pooling>(data_dims, pool, tiles);
    std::snprintf(text, size, "Krestal %s %s%s, Lumbrin %s %s%s", level_name(max_plan.level),
                  walk_name(max_plan.walk), prefetch_name(max_plan), level_name(mean_plan.level),
                  walk_name(mean_plan.walk), prefetch_name(mean_plan));
}

}  // namespace

extern "C" POOLING_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                           const mxArray* prhs[]) {
    char text[160];
    if (nrhs == 2 && mxIsSingle(prhs[0]) && mxIsSingle(prhs[1])) {
        describe_plans<float>(text, sizeof text, prhs[0], prhs[1]);
    } else if (nrhs == 2 && mxIsDouble(prhs[0]) && mxIsDouble(prhs[1])) {
        describe_plans<double>(text, sizeof text, prhs[0], prhs[1]);
    } else if (nrhs == 0) {
        const processor_facts processor = this_processor();
        std::snprintf(text, sizeof text, "at most %s (prefers SSE4.1 blends: %s)",
                      level_name(processor.widest), processor.prefers_sse_blends ? "yes" : "no");
    } else {
        mexErrMsgTxt("pooling_level: no inputs, or x and pool of one class, single or double");
    }
    plhs[0] = mxCreateString(text);
    if (nlhs < 2) return;
    mwSize runs = 0;
    for (int level = 0; level < instruction_level_count; ++level) {
        if (level_runs_here(static_cast<instruction_level>(level))) ++runs;
    }
    plhs[1] = mxCreateCellMatrix(1, runs);
    mwSize cell = 0;
    for (int level = 0; level < instruction_level_count; ++level) {
        const instruction_level l = static_cast<instruction_level>(level);
        if (level_runs_here(l)) mxSetCell(plhs[1], cell++, mxCreateString(level_name(l)));
    }
}
