// Lumbrin: mean pooling over the full window area, with the 1-based
// position of each window's last element in x.
#include "mean_pool_tile.h"
#include "pooling_front.h"

extern "C" POOLING_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                           const mxArray* prhs[]) {
    pooling_entry(nlhs, plhs, nrhs, prhs, mean_pool_tile<float>, mean_pool_tile<double>);
}
