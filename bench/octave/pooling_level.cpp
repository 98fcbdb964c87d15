// Names the instruction-set level each pooling plug-in's calls take on
// this processor, for the benchmark's header: the same host-free choice
// they make on every call. Benchmark use only.
#include <cstdio>

#include "level_dispatch.h"
#include "../../max/max_pool_tile.h"
#include "../../mean/mean_pool_tile.h"
#include "pooling_front.h"

extern "C" POOLING_EXPORT void mexFunction(int /*nlhs*/, mxArray* plhs[], int /*nrhs*/,
                                           const mxArray* /*prhs*/[]) {
    char text[96];
    std::snprintf(text, sizeof text, "Krestal %s, Lumbrin %s",
                  level_name(call_level(max_pooling::visit_selects)),
                  level_name(call_level(mean_pooling::visit_selects)));
    plhs[0] = mxCreateString(text);
}
