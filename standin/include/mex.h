// The stand-in host's plug-in interface: the calls Krestal and Lumbrin
// make, with 32-bit sizes. As a host header does in its 32-bit mode, the
// plain names map to the *_700 entry points.
#pragma once

#include <cstddef>

typedef int mwSize;

typedef struct standin_array mxArray;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS = 1,
    mxSTRUCT_CLASS = 2,
    mxLOGICAL_CLASS = 3,
    mxCHAR_CLASS = 4,
    mxVOID_CLASS = 5,
    mxDOUBLE_CLASS = 6,
    mxSINGLE_CLASS = 7,
    mxINT8_CLASS = 8,
    mxUINT8_CLASS = 9,
    mxINT16_CLASS = 10,
    mxUINT16_CLASS = 11,
    mxINT32_CLASS = 12,
    mxUINT32_CLASS = 13,
    mxINT64_CLASS = 14,
    mxUINT64_CLASS = 15
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

#define mxGetNumberOfDimensions mxGetNumberOfDimensions_700
#define mxGetDimensions mxGetDimensions_700
#define mxCreateNumericArray mxCreateNumericArray_700

extern "C" {
bool mxIsComplex(const mxArray* a);
bool mxIsSparse(const mxArray* a);
bool mxIsClass(const mxArray* a, const char* class_name);
mwSize mxGetNumberOfDimensions_700(const mxArray* a);
const mwSize* mxGetDimensions_700(const mxArray* a);
mxClassID mxGetClassID(const mxArray* a);
void* mxGetData(const mxArray* a);
mxArray* mxCreateNumericArray_700(mwSize ndim, const mwSize* dims, mxClassID class_id,
                                  mxComplexity complexity);

// Ends the command: never returns to the plug-in.
[[noreturn]] void mexErrMsgTxt(const char* message);
}
