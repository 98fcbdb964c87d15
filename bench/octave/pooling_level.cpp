// Names the instruction-set level the pooling plug-ins' calls take on this
// processor, for the benchmark's header: the same host-free choice they
// make on every call. A second output lists every level this processor
// runs, as the floor plug-in names them. Benchmark use only.
#include "level_dispatch.h"
#include "pooling_front.h"

extern "C" POOLING_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int /*nrhs*/,
                                           const mxArray* /*prhs*/[]) {
    plhs[0] = mxCreateString(level_name(call_level()));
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
