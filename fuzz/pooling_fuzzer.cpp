// Arbitrary calls of every plug-in of plugins.list (the kernels' registry,
// tests/pooling_kernels.h) through the stand-in host, for libFuzzer, each
// at an instruction-set level the input picks among those this processor
// runs. Every call must end either with the message the error table gives
// for it, having created nothing, or with outputs of the right shapes
// whose every value and index is what the kernel's reference gives, bit
// for bit but where the reference leaves a NaN's bits open. Nothing may be read or
// written outside an array (AddressSanitizer and the stand-in's guard
// regions), nothing undefined may happen (UBSan), inputs stay as they
// were, and no host array outlives the call.
//
// An input is read byte by byte from the front; bytes past its end read
// as 0:
//   the plug-in and the level its call takes: the byte modulo 16, the
//     plug-in (its row in plugins.list, from 0: 0 Krestal, 1 Lumbrin; a
//     byte naming no row is no call), so that a new row of plugins.list
//     leaves every input calling what it called; the byte divided by 16,
//     modulo 1 + the number of levels, the copy called: 0 the plug-in as
//     delivered, whose calls take the widest level this processor runs,
//     1 + L its copy pinned to level L (x86-64, x86-64-v2, x86-64-v3,
//     ...), or, where this processor or build lacks that level, to the
//     widest below it that runs here (the baseline always does);
//   nlhs % 8, nrhs % 5;
//   for each argument: class % 16, flags (1 complex, 2 sparse), number of
//     sizes % 7, each size (below 0xF0 the size itself, else one of
//     large_sizes), and nzmax - 1 when sparse;
//   then the stored elements of each argument, the last argument first,
//     so that x, filled last, cannot swallow the pool: one byte each for
//     single and double (see element_value), raw bytes for other classes;
//     elements past the end of the input stay 0.
// Arrays hold at most max_stored_elements; a larger one is stored only as
// far as the call may read it (see stored_elements), and an x the checks
// would let through is made small enough to hold.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "expected_messages.h"
#include "level_dispatch.h"
#include "pooling_kernels.h"
#include "standin_host.h"

namespace {

constexpr int64_t int32_limit = 2147483647;
constexpr size_t max_stored_elements = 16384;

const mwSize large_sizes[16] = {2147483647, 2147483646, 1073741824, 715827883, 65537,    65536,
                                46341,      46340,      16777217,   16777216,  16777215, 1048576,
                                32768,      4097,       1024,       256};

struct byte_reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
};

// Small whole and quarter values, both signs, where ties are common; then
// the values at the edges of every check and of the element type.
template <typename T>
T element_value(byte_reader& in) {
    using limits = std::numeric_limits<T>;
    const uint8_t b = in.next();
    if (b < 0x80) return static_cast<T>(b) / T(4);
    if (b < 0xC0) return -static_cast<T>(b - 0x7F) / T(4);
    const T specials[] = {limits::quiet_NaN(),
                          -limits::quiet_NaN(),
                          limits::infinity(),
                          -limits::infinity(),
                          T(-0.0),
                          limits::lowest(),
                          limits::max(),
                          limits::min(),
                          limits::denorm_min(),
                          -limits::denorm_min(),
                          T(0.5),
                          T(1.5),
                          T(1) + limits::epsilon(),
                          T(1) - limits::epsilon() / T(2),
                          static_cast<T>(2147483647.0),
                          static_cast<T>(2147483648.0),
                          static_cast<T>(2147483646.0),
                          static_cast<T>(2147483520.0),
                          static_cast<T>(4294967296.0),
                          static_cast<T>(16777216.0),
                          static_cast<T>(16777217.0),
                          T(4097),
                          T(65536),
                          T(-1),
                          T(-2147483648.0),
                          static_cast<T>(1e30),
                          static_cast<T>(-1e30),
                          static_cast<T>(1e-30)};
    const size_t count = sizeof(specials) / sizeof(specials[0]);
    const size_t pick = static_cast<size_t>(b - 0xC0);
    if (pick < count) return specials[pick];
    T raw;  // any bit pattern at all
    unsigned char bytes[sizeof(T)];
    for (unsigned char& byte : bytes) byte = in.next();
    std::memcpy(&raw, bytes, sizeof(T));
    return raw;
}

struct argument {
    mxClassID class_id = mxUNKNOWN_CLASS;
    bool is_complex = false;
    bool is_sparse = false;
    std::vector<mwSize> dims;  // as asked; the host shapes them
    mwSize nzmax = 0;
    mxArray* array = nullptr;
    std::vector<unsigned char> stored;  // a copy, to see that the call left it alone
};

// The copies of each plug-in an input can call: [0] the delivered one,
// [1 + L] the one pinned to level L.
constexpr int plugin_copies = 1 + instruction_level_count;

// The rows of plugins.list an input's first byte can name, fixed so that
// a new row changes no input's meaning.
constexpr int plugin_rows_named = 16;
#define POOLING_COUNT_ROW(command, upper, folder, extra) +1
static_assert(0 POOLING_KERNEL_ROWS(POOLING_COUNT_ROW, ) <= plugin_rows_named,
              "the input's first byte names at most 16 plug-ins");
#undef POOLING_COUNT_ROW

// The row an input's first byte names, which may be past plugins.list.
size_t named_row(uint8_t first) { return static_cast<size_t>(first % plugin_rows_named); }

// The copy an input asks for (its first byte divided by 16), moved down to
// a level that runs here.
int runnable_copy(int asked) {
    if (asked == 0) return 0;
    int level = asked - 1;
    while (level > 0 && !level_runs_here(static_cast<instruction_level>(level))) --level;
    return 1 + level;
}

struct call {
    size_t kernel = 0;  // its row in the registry
    int copy = 0;  // of plugin_copies
    int nlhs = 0;
    std::vector<argument> args;
};

int64_t product_of_first_four(const std::vector<mwSize>& dims) {
    int64_t product = 1;
    for (size_t d = 0; d < dims.size() && d < 4; ++d) {
        product *= dims[d];
        if (product > int32_limit) return int32_limit + 1;
    }
    return product;
}

// As with any host, the element count must fit a 64-bit size.
void keep_countable(std::vector<mwSize>& dims) {
    for (mwSize size : dims) {
        if (size == 0) return;
    }
    uint64_t count = 1;
    for (mwSize& size : dims) {
        if (count > UINT64_MAX / static_cast<uint64_t>(size)) size = 1;
        count *= static_cast<uint64_t>(size);
    }
}

// An x that the checks let through but that is too large to hold here is
// made smaller; one they refuse for its size keeps its sizes.
void keep_within_storage(std::vector<mwSize>& dims) {
    while (product_of_first_four(dims) > static_cast<int64_t>(max_stored_elements) &&
           product_of_first_four(dims) <= int32_limit) {
        size_t largest = 0;
        for (size_t d = 1; d < dims.size() && d < 4; ++d) {
            if (dims[d] > dims[largest]) largest = d;
        }
        dims[largest] /= 2;
    }
}

size_t element_count(const std::vector<mwSize>& dims) {
    size_t count = 1;
    for (mwSize size : dims) count *= static_cast<size_t>(size);
    return count;
}

// The elements a call may read: of x those of its first four dimensions
// (none when they are too many, since such an x must be refused), so a
// read past them is out of bounds; of any other argument all of them, up
// to the cap.
size_t stored_elements(const argument& a, size_t position) {
    const size_t count = element_count(a.dims);
    if (position == 0) {
        const int64_t first_four = product_of_first_four(a.dims);
        if (first_four > int32_limit) return 0;
        return std::min(count, static_cast<size_t>(first_four));
    }
    return std::min(count, max_stored_elements);
}

bool is_float_class(mxClassID class_id) {
    return class_id == mxSINGLE_CLASS || class_id == mxDOUBLE_CLASS;
}

void fill(mxArray* a, mxClassID class_id, byte_reader& in) {
    const size_t bytes = standin_stored_bytes(a);
    if (class_id == mxSINGLE_CLASS) {
        float* data = static_cast<float*>(mxGetData(a));
        for (size_t i = 0; i < bytes / sizeof(float) && !in.done(); ++i) {
            data[i] = element_value<float>(in);
        }
    } else if (class_id == mxDOUBLE_CLASS) {
        double* data = static_cast<double*>(mxGetData(a));
        for (size_t i = 0; i < bytes / sizeof(double) && !in.done(); ++i) {
            data[i] = element_value<double>(in);
        }
    } else {
        unsigned char* data = static_cast<unsigned char*>(mxGetData(a));
        for (size_t i = 0; i < bytes && !in.done(); ++i) data[i] = in.next();
    }
}

call read_call(byte_reader& in) {
    call c;
    const uint8_t first = in.next();
    c.kernel = named_row(first);
    c.copy = runnable_copy((first / plugin_rows_named) % plugin_copies);
    c.nlhs = in.next() % 8;
    c.args.resize(in.next() % 5);
    for (size_t position = 0; position < c.args.size(); ++position) {
        argument& a = c.args[position];
        a.class_id = static_cast<mxClassID>(in.next() % 16);
        const uint8_t flags = in.next();
        // As in hosts: only numeric arrays can be complex, and sparse ones
        // are two-dimensional, double or logical.
        a.is_complex = (flags & 1) != 0 && a.class_id >= mxDOUBLE_CLASS;
        const int ndims = in.next() % 7;
        for (int d = 0; d < ndims; ++d) {
            const uint8_t b = in.next();
            a.dims.push_back(b < 0xF0 ? static_cast<mwSize>(b) : large_sizes[b - 0xF0]);
        }
        a.is_sparse = (flags & 2) != 0 && a.dims.size() <= 2 &&
                      (a.class_id == mxDOUBLE_CLASS || a.class_id == mxLOGICAL_CLASS);
        if (a.is_sparse) a.nzmax = 1 + in.next();
        keep_countable(a.dims);
        if (position == 0 && !a.is_sparse) keep_within_storage(a.dims);
    }
    for (size_t position = c.args.size(); position-- > 0;) {
        argument& a = c.args[position];
        if (a.is_sparse) {
            while (a.dims.size() < 2) a.dims.push_back(1);
            a.array =
                standin_create_sparse(a.dims[0], a.dims[1], a.nzmax, a.class_id, a.is_complex);
        } else {
            a.array = standin_create_partial(a.class_id, a.dims, stored_elements(a, position),
                                             a.is_complex);
        }
        fill(a.array, a.class_id, in);
        const unsigned char* data = static_cast<const unsigned char*>(mxGetData(a.array));
        a.stored.assign(data, data + standin_stored_bytes(a.array));
    }
    return c;
}

// The plan the delivered plug-in's call takes, asked of the same function
// the call asks, where the call passes the checks that come before it:
// x and the pool real, full and of one class, the pool's first two
// elements whole numbers from 1 to 2147483647, x's first two sizes within
// int32. Any other call ends with its message before any walk.
template <typename T>
std::string delivered_plan(const call& c) {
    const argument& x = c.args[0];
    const argument& pool_argument = c.args[1];
    if (standin_element_count(pool_argument.array) < 2) return "none, its checks refuse it";
    const T* pool = static_cast<const T*>(mxGetData(pool_argument.array));
    for (int k = 0; k < 2; ++k) {
        const double size = static_cast<double>(pool[k]);
        if (!(size >= 1 && size <= 2147483647.0) ||
            size != static_cast<double>(static_cast<int64_t>(size))) {
            return "none, its checks refuse it";
        }
    }
    const std::vector<mwSize> dims = standin_dims(x.array);
    if (dims.size() < 2 || static_cast<int64_t>(dims[0]) > 2147483647 ||
        static_cast<int64_t>(dims[1]) > 2147483647) {
        return "none, its checks refuse it";
    }
    const int32_t data_dims[2] = {static_cast<int32_t>(dims[0]), static_cast<int32_t>(dims[1])};
    int64_t tiles = 1;
    // At most 2^31, where no call's tiles come near: the product cannot overflow.
    for (size_t d = 2; d < dims.size(); ++d) {
        tiles = std::min<int64_t>(tiles * std::min<int64_t>(static_cast<int64_t>(dims[d]), 2147483647),
                                  2147483647);
    }
    const call_plan plan = pooling_kernels()[c.kernel].in_type<T>().plan(data_dims, pool, tiles);
    return std::string(level_name(plan.level)) + " " + walk_name(plan.walk) + prefetch_name(plan);
}

std::string describe(const call& c) {
    std::string text = pooling_kernels()[c.kernel].command;
    if (c.copy == 0) {
        std::string plan = "none, its checks refuse it";
        if (c.args.size() == 2 && c.args[0].class_id == c.args[1].class_id &&
            !c.args[0].is_complex && !c.args[1].is_complex && !c.args[0].is_sparse &&
            !c.args[1].is_sparse) {
            if (c.args[0].class_id == mxSINGLE_CLASS) plan = delivered_plan<float>(c);
            if (c.args[0].class_id == mxDOUBLE_CLASS) plan = delivered_plan<double>(c);
        }
        text += " as delivered, its plan " + plan;
    } else {
        text += std::string(" pinned to ") + level_name(static_cast<instruction_level>(c.copy - 1));
    }
    text += ", nlhs " + std::to_string(c.nlhs) + ", nrhs " + std::to_string(c.args.size());
    for (const argument& a : c.args) {
        text += "\n  class " + std::to_string(a.class_id) + (a.is_complex ? " complex" : "") +
                (a.is_sparse ? " sparse" : "") + ", sizes";
        for (mwSize size : standin_dims(a.array)) text += " " + std::to_string(size);
    }
    return text;
}

[[noreturn]] void fail(const call& c, const std::string& what) {
    std::fprintf(stderr, "pooling_fuzzer: %s\ncall: %s\n", what.c_str(), describe(c).c_str());
    std::abort();
}

bool is_whole_pool_size(double size) {
    return size >= 1 && size <= static_cast<double>(int32_limit) && std::floor(size) == size;
}

double stored_value(const mxArray* a, size_t i) {
    if (mxGetClassID(a) == mxSINGLE_CLASS) return static_cast<const float*>(mxGetData(a))[i];
    return static_cast<const double*>(mxGetData(a))[i];
}

// The error table, row by row, from what the user can see of the call.
const char* expected_message(const call& c) {
    if (c.args.size() != 2) return expected_messages::input_count;
    if (c.nlhs != 2) return expected_messages::output_count;
    const argument& x = c.args[0];
    const argument& pool = c.args[1];
    if (x.is_complex || !is_float_class(x.class_id)) return expected_messages::data_type;
    if (pool.is_complex || !is_float_class(pool.class_id)) return expected_messages::pooling_type;
    if (x.is_sparse || pool.is_sparse) return expected_messages::not_full;
    const std::vector<mwSize> x_dims = standin_dims(x.array);
    const std::vector<mwSize> pool_dims = standin_dims(pool.array);
    if (pool_dims.size() != 2) return expected_messages::pooling_dimensions;
    if (x.class_id != pool.class_id) return expected_messages::same_type;
    if (element_count(pool_dims) < 2) return expected_messages::pooling_count;
    if (!is_whole_pool_size(stored_value(pool.array, 0)) ||
        !is_whole_pool_size(stored_value(pool.array, 1))) {
        return expected_messages::pooling_values;
    }
    if (product_of_first_four(x_dims) > int32_limit) return expected_messages::data_too_large;
    for (size_t d = 4; d < x_dims.size(); ++d) {
        if (x_dims[d] == 0) return expected_messages::data_empty_beyond_four;
    }
    return nullptr;
}

// Sizes as a host stores them: at least two, trailing ones dropped.
std::vector<mwSize> host_shape(std::vector<int64_t> sizes) {
    while (sizes.size() > 2 && sizes.back() == 1) sizes.pop_back();
    return std::vector<mwSize>(sizes.begin(), sizes.end());
}

template <typename T>
void check_outputs(const call& c, const standin_result& r) {
    const mxArray* x = c.args[0].array;
    const std::vector<mwSize> dims = standin_dims(x);
    const int64_t rows = dims[0], cols = dims[1];
    const int64_t nchannels = dims.size() > 2 ? dims[2] : 1;
    const int64_t nsamples = dims.size() > 3 ? dims[3] : 1;
    const int64_t prows = static_cast<int64_t>(stored_value(c.args[1].array, 0));
    const int64_t pcols = static_cast<int64_t>(stored_value(c.args[1].array, 1));
    const int64_t out_rows = (rows + prows - 1) / prows;
    const int64_t out_cols = (cols + pcols - 1) / pcols;
    const int64_t n_pooled = out_rows * out_cols * nchannels * nsamples;

    if (r.outputs.size() != 2)
        fail(c, "a successful call filled " + std::to_string(r.outputs.size()) + " outputs");
    for (const mxArray* out : r.outputs) {
        if (mxGetClassID(out) != mxGetClassID(x) || mxIsComplex(out) || mxIsSparse(out)) {
            fail(c, "an output is not a real full array of the class of x");
        }
    }
    if (standin_dims(r.outputs[0]) != host_shape({out_rows, out_cols, nchannels, nsamples})) {
        fail(c, "max_value has the wrong shape");
    }
    if (standin_dims(r.outputs[1]) != host_shape({n_pooled, 1}))
        fail(c, "idxs has the wrong shape");
    if (n_pooled == 0) return;  // x may still have billions of empty tiles

    const T* xdata = static_cast<const T*>(mxGetData(x));
    const T* pool = static_cast<const T*>(mxGetData(c.args[1].array));
    const T* values = static_cast<const T*>(mxGetData(r.outputs[0]));
    const T* idxs = static_cast<const T*>(mxGetData(r.outputs[1]));
    const pooled<T> expected = pooling_kernels()[c.kernel].in_type<T>().reference(
        xdata, rows, cols, nchannels * nsamples, pool[0], pool[1], 0);
    if (static_cast<int64_t>(expected.values.size()) != n_pooled) {
        fail(c, "the reference pooled " + std::to_string(expected.values.size()) + " windows");
    }
    int64_t i = 0;
    for (int64_t tile = 0; tile < nchannels * nsamples; ++tile) {
        for (int64_t wc = 0; wc < out_cols; ++wc) {
            for (int64_t wr = 0; wr < out_rows; ++wr, ++i) {
                const size_t w = static_cast<size_t>(i);
                if (value_matches(expected, w, values[w]) && same_bits(expected.idxs[w], idxs[w])) {
                    continue;
                }
                const int64_t r0 = wr * prows, r_end = std::min(rows, r0 + prows);
                const int64_t c0 = wc * pcols, c_end = std::min(cols, c0 + pcols);
                fail(c, "window " + std::to_string(i) + " (rows " + std::to_string(r0) + ".." +
                            std::to_string(r_end - 1) + ", cols " + std::to_string(c0) + ".." +
                            std::to_string(c_end - 1) + ", tile " + std::to_string(tile) +
                            "): value " + std::to_string(values[w]) + " index " +
                            std::to_string(idxs[w]) + ", the reference's " +
                            std::to_string(expected.values[w]) + " and " +
                            std::to_string(expected.idxs[w]));
            }
        }
    }
}

// Each registry row's copies, as plugin_copies orders them.
std::vector<std::vector<mex_entry>> plugins;

// Calls made of each copy, all plug-ins together, printed at exit: what
// a run put through each level.
size_t calls_made[plugin_copies] = {};

void print_calls_made() {
    const processor_facts processor = this_processor();
    std::fprintf(stderr,
                 "pooling_fuzzer: calls as delivered (each its own plan; at most %s, "
                 "SSE4.1 blends preferred: %s) %zu",
                 level_name(processor.widest), processor.prefers_sse_blends ? "yes" : "no",
                 calls_made[0]);
    for (int level = 0; level < instruction_level_count; ++level) {
        std::fprintf(stderr, ", pinned to %s %zu",
                     level_name(static_cast<instruction_level>(level)), calls_made[1 + level]);
    }
    std::fprintf(stderr, "\n");
}

mex_entry load_level_copy(const char* pattern, int level) {
    char file[4096];
    std::snprintf(file, sizeof file, pattern, level);
    return standin_load_plugin(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<const char*> delivered = POOLING_PLUGIN_FILES(_PLUGIN);
    const std::vector<const char*> level_patterns = POOLING_PLUGIN_FILES(_LEVEL_PLUGIN);
    for (size_t k = 0; k < pooling_kernels().size(); ++k) {
        plugins.push_back({standin_load_plugin(delivered[k])});
        for (int level = 0; level < instruction_level_count; ++level) {
            plugins[k].push_back(load_level_copy(level_patterns[k], level));
        }
    }
    standin_set_fill(standin_fill_poison);
    std::atexit(print_calls_made);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && named_row(data[0]) >= pooling_kernels().size()) return 0;
    byte_reader in{data, size};
    call c = read_call(in);
    std::vector<const mxArray*> inputs;
    for (const argument& a : c.args) inputs.push_back(a.array);
    const char* expected = expected_message(c);
    ++calls_made[c.copy];

    standin_result r = standin_call(plugins[c.kernel][static_cast<size_t>(c.copy)], c.nlhs, inputs);
    if (r.failed) {
        if (expected == nullptr) fail(c, "a good call failed: " + r.message);
        if (r.message != expected)
            fail(c, "message \"" + r.message + "\", expected \"" + expected + "\"");
        if (r.arrays_created_by_failed_call != 0) fail(c, "a failed call created arrays");
    } else {
        if (expected != nullptr)
            fail(c, std::string("a bad call succeeded; expected \"") + expected + "\"");
        if (c.args[0].class_id == mxSINGLE_CLASS) {
            check_outputs<float>(c, r);
        } else {
            check_outputs<double>(c, r);
        }
    }
    standin_free_outputs(r);
    for (argument& a : c.args) {
        const unsigned char* now = static_cast<const unsigned char*>(mxGetData(a.array));
        if (standin_stored_bytes(a.array) != a.stored.size() ||
            (!a.stored.empty() && std::memcmp(now, a.stored.data(), a.stored.size()) != 0)) {
            fail(c, "the call changed an input");
        }
        standin_destroy(a.array);
    }
    if (standin_live_arrays() != 0) fail(c, "host arrays outlived the call");
    if (standin_writes_outside_arrays() != 0) fail(c, "something wrote outside an array");
    return 0;
}
