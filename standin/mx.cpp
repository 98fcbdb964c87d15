// libmx of the stand-in host: arrays as a host keeps them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "standin_host.h"

struct standin_array {
    mxClassID class_id;
    bool is_complex;
    bool is_sparse;
    std::vector<mwSize> dims;  // always at least two
    void* data;                // null when empty or described only
};

namespace {

std::set<const mxArray*> live_arrays;
int plugin_created = 0;
standin_fill created_fill = standin_fill_zero;

[[noreturn]] void host_fault(const char* what) {
    std::fprintf(stderr, "stand-in host: %s\n", what);
    std::abort();
}

size_t element_size(mxClassID class_id) {
    switch (class_id) {
        case mxDOUBLE_CLASS:
        case mxINT64_CLASS:
        case mxUINT64_CLASS:
        case mxCELL_CLASS:
        case mxSTRUCT_CLASS:
            return 8;
        case mxSINGLE_CLASS:
        case mxINT32_CLASS:
        case mxUINT32_CLASS:
            return 4;
        case mxINT16_CLASS:
        case mxUINT16_CLASS:
        case mxCHAR_CLASS:
            return 2;
        default:
            return 1;
    }
}

std::vector<mwSize> host_shape(mwSize ndim, const mwSize* dims) {
    std::vector<mwSize> shape;
    for (mwSize d = 0; d < ndim; ++d) {
        if (dims[d] < 0) host_fault("negative array size");
        shape.push_back(dims[d]);
    }
    while (shape.size() < 2) shape.push_back(1);
    while (shape.size() > 2 && shape.back() == 1) shape.pop_back();
    return shape;
}

size_t count_of(const std::vector<mwSize>& dims) {
    size_t count = 1;
    for (mwSize size : dims) count *= static_cast<size_t>(size);
    return count;
}

mxArray* make_array(mxClassID class_id, std::vector<mwSize> dims, bool is_complex,
                    size_t stored_elements, int fill_byte) {
    void* data = nullptr;
    if (stored_elements > 0) {
        const size_t bytes = stored_elements * element_size(class_id);
        data = std::malloc(bytes);
        if (data == nullptr) host_fault("out of memory");
        std::memset(data, fill_byte, bytes);
    }
    mxArray* a = new standin_array{class_id, is_complex, false, std::move(dims), data};
    live_arrays.insert(a);
    return a;
}

void check_live(const mxArray* a) {
    if (live_arrays.count(a) == 0) host_fault("call on an array that does not exist");
}

}  // namespace

extern "C" {

bool mxIsComplex(const mxArray* a) {
    check_live(a);
    return a->is_complex;
}

bool mxIsSparse(const mxArray* a) {
    check_live(a);
    return a->is_sparse;
}

bool mxIsClass(const mxArray* a, const char* class_name) {
    check_live(a);
    static const char* const names[] = {"unknown", "cell",  "struct", "logical", "char", "void",
                                        "double",  "single", "int8",  "uint8",   "int16", "uint16",
                                        "int32",   "uint32", "int64", "uint64"};
    return std::strcmp(names[a->class_id], class_name) == 0;
}

mwSize mxGetNumberOfDimensions_700(const mxArray* a) {
    check_live(a);
    return static_cast<mwSize>(a->dims.size());
}

const mwSize* mxGetDimensions_700(const mxArray* a) {
    check_live(a);
    return a->dims.data();
}

mxClassID mxGetClassID(const mxArray* a) {
    check_live(a);
    return a->class_id;
}

void* mxGetData(const mxArray* a) {
    check_live(a);
    return a->data;
}

mxArray* mxCreateNumericArray_700(mwSize ndim, const mwSize* dims, mxClassID class_id,
                                  mxComplexity complexity) {
    if (class_id < mxDOUBLE_CLASS || class_id > mxUINT64_CLASS) host_fault("not a numeric class");
    std::vector<mwSize> shape = host_shape(ndim, dims);
    const size_t count = count_of(shape);
    ++plugin_created;
    return make_array(class_id, std::move(shape), complexity == mxCOMPLEX, count,
                      created_fill == standin_fill_poison ? 0xFF : 0);
}

void standin_set_fill(standin_fill fill) { created_fill = fill; }

}  // extern "C"

mxArray* standin_create(mxClassID class_id, const std::vector<mwSize>& dims, bool is_complex) {
    std::vector<mwSize> shape = host_shape(static_cast<mwSize>(dims.size()), dims.data());
    const size_t count = count_of(shape);
    return make_array(class_id, std::move(shape), is_complex, count, 0);
}

mxArray* standin_create_sparse(mwSize rows, mwSize cols, mwSize nzmax) {
    const mwSize dims[2] = {rows, cols};
    mxArray* a = make_array(mxDOUBLE_CLASS, host_shape(2, dims), false,
                            static_cast<size_t>(nzmax > 0 ? nzmax : 1), 0);
    a->is_sparse = true;
    return a;
}

mxArray* standin_describe(mxClassID class_id, const std::vector<mwSize>& dims, bool is_complex) {
    return make_array(class_id, host_shape(static_cast<mwSize>(dims.size()), dims.data()),
                      is_complex, 0, 0);
}

void standin_destroy(mxArray* a) {
    check_live(a);
    live_arrays.erase(a);
    std::free(a->data);
    delete a;
}

size_t standin_element_count(const mxArray* a) {
    check_live(a);
    return count_of(a->dims);
}

std::vector<mwSize> standin_dims(const mxArray* a) {
    check_live(a);
    return a->dims;
}

int standin_live_arrays() { return static_cast<int>(live_arrays.size()); }

int standin_arrays_created() { return plugin_created; }
