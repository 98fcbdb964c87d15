// libmx of the stand-in host: arrays as a host keeps them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
// Without the sanitizer header these do nothing; the void casts still use both arguments, so
// callers need no conditional code.
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "standin_host.h"

struct standin_array {
    mxClassID class_id;
    bool is_complex;
    bool is_sparse;
    std::vector<mwSize> dims;  // at least two, unless made unpadded for a test
    void* data;                // null when empty or described only
    size_t stored_bytes;       // what data holds, between two guard regions
};

namespace {

// make_array adds each array here and standin_destroy removes it; check_live looks pointers up
// before they are followed.
std::set<const mxArray*> live_arrays;
// Raised only in mxCreateNumericArray_700, so arrays a test makes through the standin_ functions
// do not count.
int plugin_created = 0;
int writes_outside = 0;
standin_fill created_fill = standin_fill_zero;

// Guard regions before and after every array's storage, invisible to the
// plug-in: a stray write into one is found when the array is freed, in any
// build. Under AddressSanitizer they are poisoned as well, so the write
// itself is reported where it happens.
constexpr size_t guard_bytes = 64;
// Differs from both fill bytes, 0x00 and 0xFF, so a fill that runs over the end shows up in the
// guard.
constexpr unsigned char guard_byte = 0xA5;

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

// Pads to two sizes with ones, then drops trailing ones past the second: {5} becomes {5, 1}, {4,
// 3, 1, 1} becomes {4, 3}, and {4, 1, 3} stays as it is.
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

// No host holds an array whose element count a 64-bit size cannot hold.
size_t count_of(const std::vector<mwSize>& dims) {
    // Zeros are looked for first: an empty array with huge other sizes then counts as 0 instead of
    // stopping the host, and the division below never divides by zero.
    for (mwSize size : dims) {
        if (size == 0) return 0;
    }
    size_t count = 1;
    for (mwSize size : dims) {
        // Tested by division before multiplying, because the product itself would wrap. Callers
        // have already refused negative sizes, which the cast would turn into huge ones.
        if (count > SIZE_MAX / static_cast<size_t>(size)) host_fault("array too large for a host");
        count *= static_cast<size_t>(size);
    }
    return count;
}

unsigned char* guard_before(const standin_array* a) {
    return static_cast<unsigned char*>(a->data) - guard_bytes;
}

unsigned char* guard_after(const standin_array* a) {
    return static_cast<unsigned char*>(a->data) + a->stored_bytes;
}

// Storage is one block: guard, elements, guard. Six doubles take 48 bytes, so the block is 64 + 48
// + 64 = 176 bytes and data points 64 bytes in. With no stored elements nothing is allocated and
// data stays null.
mxArray* make_array(mxClassID class_id, std::vector<mwSize> dims, bool is_complex,
                    size_t stored_elements, int fill_byte) {
    mxArray* a = new standin_array{class_id, is_complex, false, std::move(dims), nullptr, 0};
    if (stored_elements > 0) {
        // Dividing the limit keeps both the product and the added guard bytes from wrapping to a
        // small allocation.
        if (stored_elements > (SIZE_MAX - 2 * guard_bytes) / element_size(class_id)) {
            host_fault("out of memory");
        }
        a->stored_bytes = stored_elements * element_size(class_id);
        unsigned char* block =
            static_cast<unsigned char*>(std::malloc(a->stored_bytes + 2 * guard_bytes));
        if (block == nullptr) host_fault("out of memory");
        a->data = block + guard_bytes;
        std::memset(a->data, fill_byte, a->stored_bytes);
        // guard_after needs data and stored_bytes, so both are set by now. Each guard is written
        // before it is poisoned, as a write afterwards would itself be reported.
        for (unsigned char* guard : {guard_before(a), guard_after(a)}) {
            std::memset(guard, guard_byte, guard_bytes);
            ASAN_POISON_MEMORY_REGION(guard, guard_bytes);
        }
    }
    live_arrays.insert(a);
    return a;
}

void free_storage(standin_array* a) {
    if (a->data == nullptr) return;
    bool intact = true;
    for (unsigned char* guard : {guard_before(a), guard_after(a)}) {
        // The check below reads the guard, and the block goes back to malloc, so the poison has to
        // come off first.
        ASAN_UNPOISON_MEMORY_REGION(guard, guard_bytes);
        for (size_t i = 0; i < guard_bytes; ++i) intact = intact && guard[i] == guard_byte;
    }
    if (!intact) {
        // Counted and reported without stopping, so a test can go on and read the total from
        // standin_writes_outside_arrays.
        ++writes_outside;
        std::fprintf(stderr, "stand-in host: something wrote outside an array's storage\n");
    }
    // The block starts at the front guard; data is not the pointer malloc returned.
    std::free(guard_before(a));
}

void check_live(const mxArray* a) {
    // Only the pointer's value is compared, so a null or already freed pointer stops the host
    // without being dereferenced.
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
    // Indexed by class_id, so the order must match the values of mxClassID: mxSINGLE_CLASS is 7
    // and names[7] is "single".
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
    // Points into the array's own vector, so it is valid only until the array is destroyed.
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
    // Relies on the numeric classes being contiguous in mxClassID, from 6 to 15.
    if (class_id < mxDOUBLE_CLASS || class_id > mxUINT64_CLASS) host_fault("not a numeric class");
    std::vector<mwSize> shape = host_shape(ndim, dims);
    // Taken before the call below, which moves shape away.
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

mxArray* standin_create_sparse(mwSize rows, mwSize cols, mwSize nzmax, mxClassID class_id,
                               bool is_complex) {
    if (class_id != mxDOUBLE_CLASS && class_id != mxLOGICAL_CLASS) {
        host_fault("sparse arrays are double or logical");
    }
    const mwSize dims[2] = {rows, cols};
    // Storage follows nzmax and not the sizes: 1000 by 1000 doubles with nzmax 10 hold 80 bytes.
    // At least one element is stored, so data is never null.
    mxArray* a = make_array(class_id, host_shape(2, dims), is_complex,
                            static_cast<size_t>(nzmax > 0 ? nzmax : 1), 0);
    a->is_sparse = true;
    return a;
}

mxArray* standin_create_partial(mxClassID class_id, const std::vector<mwSize>& dims,
                                size_t stored_elements, bool is_complex) {
    std::vector<mwSize> shape = host_shape(static_cast<mwSize>(dims.size()), dims.data());
    // Zero stored elements always pass, which is how standin_describe gets sizes without storage.
    if (stored_elements > count_of(shape)) host_fault("more storage than elements");
    return make_array(class_id, std::move(shape), is_complex, stored_elements, 0);
}

mxArray* standin_describe(mxClassID class_id, const std::vector<mwSize>& dims, bool is_complex) {
    return standin_create_partial(class_id, dims, 0, is_complex);
}

mxArray* standin_create_unpadded(mxClassID class_id, const std::vector<mwSize>& dims) {
    // host_shape is bypassed to keep the sizes unpadded, so its check for negative sizes is
    // repeated here. An empty list counts as one element.
    for (mwSize size : dims) {
        if (size < 0) host_fault("negative array size");
    }
    return make_array(class_id, dims, false, count_of(dims), 0);
}

void standin_destroy(mxArray* a) {
    check_live(a);
    // Removed from the set before the memory goes, so destroying the same pointer again ends in
    // check_live and not in a double free.
    live_arrays.erase(a);
    free_storage(a);
    delete a;
}

size_t standin_element_count(const mxArray* a) {
    check_live(a);
    // Computed from the sizes, so sparse and partly stored arrays report more elements than they
    // hold.
    return count_of(a->dims);
}

std::vector<mwSize> standin_dims(const mxArray* a) {
    check_live(a);
    return a->dims;
}

int standin_live_arrays() { return static_cast<int>(live_arrays.size()); }

int standin_arrays_created() { return plugin_created; }

int standin_writes_outside_arrays() { return writes_outside; }

size_t standin_stored_bytes(const mxArray* a) {
    check_live(a);
    return a->stored_bytes;
}
