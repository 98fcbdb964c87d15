// The host-facing front end shared by both commands: checks the call,
// creates the outputs and runs the command's kernel over every tile.
#pragma once

#include "mex.h"
#include "tile_kernel.h"

void pooling_entry(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[],
                   tile_kernel<float> single_kernel, tile_kernel<double> double_kernel);

// Each plug-in's only export. Defining it against this declaration makes a
// mismatched signature a compile error rather than an overload no host finds.
#if defined(_WIN32)
#define POOLING_EXPORT __declspec(dllexport)
#else
#define POOLING_EXPORT __attribute__((visibility("default")))
#endif
extern "C" POOLING_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                           const mxArray* prhs[]);
