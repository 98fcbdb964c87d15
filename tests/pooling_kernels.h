// The registry of the kernels every test suite compares: a row per plug-in
// of plugins.list (CMake writes the rows, pooling_kernel_rows.h), each with
// its command's name, its tile kernels in single and double, its walk at
// any instruction-set level, and its plain reference, written from the
// kernel's definition in tests/references/ and walked here, sharing no code
// with core/. A suite that iterates over pooling_kernels() compares every
// kernel, a new one too. Host-free: the host-free tests read it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "level_dispatch.h"
#include "pooling_kernel_rows.h"
#include "reference_window.h"
#include "tile_kernel.h"

// Windows' values and indices, as a call returns them or as expected.
template <typename T>
struct pooled {
    std::vector<T> values;
    std::vector<T> idxs;
    // Per window, when set: its value's NaN bits are open (any NaN matches).
    std::vector<char> nan_open = {};
};

// The comparison every suite makes against an expectation: each index bit
// for bit; each value bit for bit, but that where the expectation's NaN
// bits are open both must be a NaN.
template <typename T>
bool value_matches(const pooled<T>& expected, size_t window, T actual) {
    const bool open = window < expected.nan_open.size() && expected.nan_open[window] != 0;
    return open ? std::isnan(expected.values[window]) && std::isnan(actual)
                : same_bits(expected.values[window], actual);
}

// The reference walk, the same for every kernel: tile after tile of rows x
// cols (column-major), windows of prows x pcols column by column, cut off
// at the tile's edges, elements in column-major order; each window's index
// the 1-based position of its chosen element in the whole of x, counting
// from element ptr_offset (the element just before its tile when none is
// chosen). Every bound in int64.
template <typename Reference, typename T>
pooled<T> reference_pool(const T* x, int64_t rows, int64_t cols, int64_t tiles, T prows,
                         T pcols, int64_t ptr_offset) {
    const int64_t pr = static_cast<int64_t>(prows), pc = static_cast<int64_t>(pcols);
    pooled<T> out;
    for (int64_t t = 0; t < tiles; ++t) {
        const int64_t tile_start = t * rows * cols;
        for (int64_t c = 0; c < cols; c += pc) {
            for (int64_t r = 0; r < rows; r += pr) {
                typename Reference::template state<T> s = Reference::template start<T>();
                for (int64_t cc = c; cc < c + pc && cc < cols; ++cc) {
                    for (int64_t rr = r; rr < r + pr && rr < rows; ++rr) {
                        const int64_t p = rr + rows * cc;
                        Reference::visit(s, x[tile_start + p], p);
                    }
                }
                const reference_window<T> w = Reference::finish(s, prows, pcols);
                out.values.push_back(w.value);
                out.idxs.push_back(static_cast<T>(ptr_offset + tile_start + w.chosen + 1));
                out.nan_open.push_back(w.nan_open ? 1 : 0);
            }
        }
    }
    return out;
}

template <typename T>
using reference_function = pooled<T> (*)(const T* x, int64_t rows, int64_t cols, int64_t tiles,
                                         T prows, T pcols, int64_t ptr_offset);

// A kernel's walk at a given level (one this build has and this processor
// runs), as the tile kernel's arguments otherwise; prefetching as on a
// stack beyond the last-level cache where the last argument says so.
template <typename T>
using level_walk = void (*)(instruction_level level, const T* tiles, const int32_t* data_dims,
                            const T* pool, T* values_out, T* idxs_out, int32_t ptr_offset,
                            int32_t tile_count, bool prefetching);

// The plan of a kernel's call on this processor (plan_of_call()), for
// tile_count tiles of data_dims[0] x data_dims[1] over windows of pool.
template <typename T>
using call_plan_function = call_plan (*)(const int32_t* data_dims, const T* pool,
                                         int64_t tile_count);

template <typename T>
struct kernel_in_type {
    tile_kernel<T> tile;  // what the plug-in calls, as its plan says
    level_walk<T> at_level;
    reference_function<T> reference;
    call_plan_function<T> plan;
    std::vector<T> (*edge_values)();  // the reference's (reference_window.h)
};

struct pooling_kernel {
    const char* command;  // as plugins.list names it
    bool chooses_element;  // the reference's (reference_window.h)
    kernel_in_type<float> single_type;
    kernel_in_type<double> double_type;

    template <typename T>
    const kernel_in_type<T>& in_type() const {
        if constexpr (sizeof(T) == 4) {
            return single_type;
        } else {
            return double_type;
        }
    }

    // The reference's result on x, with its first four sizes (missing
    // ones 1), from element 0.
    template <typename T>
    pooled<T> reference(const std::vector<int64_t>& dims4, const std::vector<T>& x, T prows,
                        T pcols) const {
        return in_type<T>().reference(x.data(), dims4[0], dims4[1], dims4[2] * dims4[3], prows,
                                      pcols, 0);
    }
};

// A row from plugins.list: the folder's kernel <folder>_pooling, its tile
// kernels <folder>_pool_tile<T>, and its reference <folder>_reference with
// the facts the suites test it by.
#define POOLING_KERNEL_IN_TYPE(folder, T)                                                  \
    kernel_in_type<T> {                                                                    \
        folder##_pool_tile<T>, walk_windows_at_level<folder##_pooling, T>,                 \
            reference_pool<folder##_reference, T>, plan_of_call<folder##_pooling, T>,      \
            folder##_reference::edge_values<T>                                             \
    }
#define POOLING_KERNEL_ROW(command, upper, folder, extra) \
    pooling_kernel{#command, folder##_reference::chooses_element,                 \
                   POOLING_KERNEL_IN_TYPE(folder, float), POOLING_KERNEL_IN_TYPE(folder, double)},

inline const std::vector<pooling_kernel>& pooling_kernels() {
    static const std::vector<pooling_kernel> rows = {POOLING_KERNEL_ROWS(POOLING_KERNEL_ROW, )};
    return rows;
}

// For a program that loads the plug-ins: each row's file, in the rows'
// order, from the compile definitions <COMMAND><suffix> that CMake's
// pooling_plugin_definitions() gives it (suffix _PLUGIN, or a pattern's,
// such as _TRACED_PLUGIN).
#define POOLING_PLUGIN_FILE_ROW(command, upper, folder, suffix) upper##suffix,
#define POOLING_PLUGIN_FILES(suffix) {POOLING_KERNEL_ROWS(POOLING_PLUGIN_FILE_ROW, suffix)}

// The row of a command, or null.
inline const pooling_kernel* find_kernel(const std::string& command) {
    for (const pooling_kernel& k : pooling_kernels()) {
        if (command == k.command) return &k;
    }
    return nullptr;
}

// The row of a command, for the tests of one kernel's own behaviour; a
// command missing from plugins.list stops the program.
inline const pooling_kernel& kernel_named(const std::string& command) {
    const pooling_kernel* k = find_kernel(command);
    if (k == nullptr) {
        std::fprintf(stderr, "no kernel named %s in plugins.list\n", command.c_str());
        std::abort();
    }
    return *k;
}

// Its position among the rows.
inline size_t kernel_index(const pooling_kernel& k) {
    return static_cast<size_t>(&k - pooling_kernels().data());
}
