// Names the instruction-set level the pooling plug-ins' calls take on this
// processor, for the benchmark's header: the same host-free choice they
// make on every call. Benchmark use only.
#include "level_dispatch.h"
#include "mex.h"

extern "C" __attribute__((visibility("default"))) void mexFunction(int /*nlhs*/, mxArray* plhs[],
                                                                    int /*nrhs*/,
                                                                    const mxArray* /*prhs*/[]) {
    plhs[0] = mxCreateString(level_name(call_level()));
}
