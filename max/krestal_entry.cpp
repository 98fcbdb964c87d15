// Krestal: max pooling, with the 1-based position of each maximum in x.
#include "max_pool_tile.h"
#include "pooling_front.h"

extern "C" POOLING_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                           const mxArray* prhs[]) {
    pooling_entry(nlhs, plhs, nrhs, prhs, max_pool_tile<float>, max_pool_tile<double>);
}
