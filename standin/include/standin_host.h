// What tests and benchmarks need from the stand-in host: making and
// freeing arrays, loading a plug-in file and calling it as a host does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mex.h"

// How arrays the plug-in creates are filled: zeros, as hosts do, or a NaN
// pattern (all bits set) that no computed result matches, so an output the
// plug-in never wrote cannot pass as zero.
enum standin_fill { standin_fill_zero, standin_fill_poison };
extern "C" void standin_set_fill(standin_fill fill);

// A full array that owns zero-filled storage for every element (real part
// only). Trailing singleton sizes past the second are dropped.
mxArray* standin_create(mxClassID class_id, const std::vector<mwSize>& dims,
                        bool is_complex = false);
// A sparse array (double or logical, as hosts have them) whose data holds
// only nzmax elements, as a host's does.
mxArray* standin_create_sparse(mwSize rows, mwSize cols, mwSize nzmax,
                               mxClassID class_id = mxDOUBLE_CLASS, bool is_complex = false);
// An array with sizes but storage for its first stored_elements only
// (none: mxGetData gives null): a host array too large to hold here, for
// calls that may read no further. Reading past them is out of bounds.
mxArray* standin_create_partial(mxClassID class_id, const std::vector<mwSize>& dims,
                                size_t stored_elements, bool is_complex = false);
// An array with sizes but no storage, for calls that must be refused
// before any element is read.
mxArray* standin_describe(mxClassID class_id, const std::vector<mwSize>& dims,
                          bool is_complex = false);
// A full array that reports its sizes exactly as given, fewer than two
// included: no host makes one (hosts report at least two), but it lets a
// test reach the plug-ins' check for fewer.
mxArray* standin_create_unpadded(mxClassID class_id, const std::vector<mwSize>& dims);
// Freeing an array checks that nothing wrote just outside its storage.
void standin_destroy(mxArray* a);

size_t standin_element_count(const mxArray* a);
// The bytes mxGetData gives access to: fewer than the elements take for
// sparse and partly stored arrays.
size_t standin_stored_bytes(const mxArray* a);
std::vector<mwSize> standin_dims(const mxArray* a);
// Arrays alive now, and arrays created by plug-ins since the host started.
int standin_live_arrays();
int standin_arrays_created();
// Arrays freed so far whose guard regions had been written to.
int standin_writes_outside_arrays();

// What mexErrMsgTxt throws; only the code that called mexFunction catches it.
class standin_error {
public:
    explicit standin_error(const char* message);
    virtual ~standin_error();
    const std::string& message() const { return text; }

private:
    std::string text;
};

using mex_entry = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

// Loads a plug-in file (dlopen, or LoadLibrary on Windows) and finds its
// mexFunction; aborts with a message when either fails, since no test can
// run without it.
mex_entry standin_load_plugin(const char* path);

struct standin_result {
    bool failed = false;
    std::string message;               // the error text, when failed
    std::vector<mxArray*> outputs;     // the filled slots, when not failed
    int arrays_created_by_failed_call = 0;
};

// Calls the plug-in with nlhs outputs requested. A host always offers at
// least one output slot. After an error, anything the call created is
// freed, as a host does, and counted.
standin_result standin_call(mex_entry entry, int nlhs, const std::vector<const mxArray*>& inputs);
void standin_free_outputs(standin_result& result);
