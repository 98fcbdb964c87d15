// Names the instruction-set level each pooling plug-in's calls take on
// this processor, for the benchmark's header: the same host-free choice
// they make on every call. A second output lists every level this
// processor runs, as the floor plug-in names them. Benchmark use only.
#include <cstdio>

#include "level_dispatch.h"
#include "../../max/max_pool_tile.h"
#include "../../mean/mean_pool_tile.h"
#include "pooling_front.h"

extern "C" POOLING_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int /*nrhs*/,
                                           const mxArray* /*prhs*/[]) {
    char text[96];
    std::snprintf(text, sizeof text, "Krestal %s, Lumbrin %s",
                  level_name(call_level<max_pooling>()),
                  level_name(call_level<mean_pooling>()));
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
