// The host-facing front end shared by both commands: checks the call,
// creates the outputs and runs the command's kernel over every tile.
#pragma once

#include "mex.h"
#include "tile_kernel.h"

void pooling_entry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[],
                   tile_kernel<float> single_kernel, tile_kernel<double> double_kernel);

// Each plug-in's only export. Defining it against this declaration makes a
// mismatched signature a compile error rather than an overload no host finds.
// MATLAB's mex (which defines MATLAB_MEX_FILE) exports mexFunction itself
// on Windows, with a linker option, and its mex.h declares it: there a
// dllexport of ours would be a second, different declaration.
#if defined(_WIN32) && defined(MATLAB_MEX_FILE)
#define POOLING_EXPORT
#elif defined(_WIN32)
#define POOLING_EXPORT __declspec(dllexport)
#else
#define POOLING_EXPORT __attribute__((visibility("default")))
#endif
extern "C" POOLING_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                           const mxArray* prhs[]);
