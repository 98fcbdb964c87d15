// A plug-in that does nothing: what Octave's mkoctfile exports from it is
// what it puts into every plug-in, which the symbol tests allow.
#include "mex.h"

extern "C" void mexFunction(int /*nlhs*/, mxArray* /*plhs*/[], int /*nrhs*/,
                            const mxArray* /*prhs*/[]) {}
