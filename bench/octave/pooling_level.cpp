// Names the instruction-set level the pooling plug-ins' calls take on this
// processor, for the benchmark's header: the same host-free choice they
// make on every call. Benchmark use only.
#include "level_dispatch.h"
#include "pooling_front.h"

extern "C" POOLING_EXPORT void mexFunction(int /*nlhs*/, mxArray* plhs[], int /*nrhs*/,
                                           const mxArray* /*prhs*/[]) {
    plhs[0] = mxCreateString(level_name(call_level()));
}
