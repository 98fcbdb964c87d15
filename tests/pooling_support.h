// Shared by the tests: building inputs, calling a plug-in, reading
// outputs, comparing bits, and a plain oracle written straight from the
// commands' behaviour.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "standin_host.h"

enum class pooling { max, mean };

template <typename T>
constexpr mxClassID class_of() {
    return sizeof(T) == 4 ? mxSINGLE_CLASS : mxDOUBLE_CLASS;
}

template <typename T>
bool same_bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
mxArray* make_input(const std::vector<mwSize>& dims, const std::vector<T>& values) {
    mxArray* a = standin_create(class_of<T>(), dims);
    if (!values.empty()) std::memcpy(mxGetData(a), values.data(), values.size() * sizeof(T));
    return a;
}

template <typename T>
std::vector<T> read_values(const mxArray* a) {
    const size_t count = standin_element_count(a);
    const T* data = static_cast<const T*>(mxGetData(a));
    return count == 0 ? std::vector<T>() : std::vector<T>(data, data + count);
}

// Every call of a plug-in in the tests: through the stand-in host, held to
// what each call owes the host. One that succeeds leaves exactly its two
// outputs alive, no other array; one that fails has created nothing (its
// checks come before any output) and leaves no array behind.
inline standin_result call_plugin(mex_entry entry, int nlhs,
                                  const std::vector<const mxArray*>& inputs) {
    const int live_before = standin_live_arrays();
    standin_result r = standin_call(entry, nlhs, inputs);
    if (r.failed) {
        EXPECT_EQ(r.arrays_created_by_failed_call, 0) << "a failed call created arrays: "
                                                      << r.message;
        EXPECT_EQ(standin_live_arrays(), live_before) << "arrays outlived a failed call: "
                                                      << r.message;
    } else {
        EXPECT_EQ(r.outputs.size(), 2u) << "a successful call filled other than two outputs";
        EXPECT_EQ(standin_live_arrays(), live_before + static_cast<int>(r.outputs.size()))
            << "a successful call left arrays alive besides its outputs";
    }
    return r;
}

template <typename T>
struct pooled {
    std::vector<T> values;
    std::vector<T> idxs;
};

// Bit for bit, except that any NaN matches an expected NaN: NaN payloads
// of computed results are the processor's, not the plug-in's, choice.
template <typename T>
void expect_pooled(const pooled<T>& expected, const pooled<T>& actual, const std::string& what) {
    ASSERT_EQ(expected.values.size(), actual.values.size()) << what;
    ASSERT_EQ(expected.idxs.size(), actual.idxs.size()) << what;
    for (size_t i = 0; i < expected.values.size(); ++i) {
        const bool value_ok = std::isnan(expected.values[i])
                                  ? std::isnan(actual.values[i])
                                  : same_bits(expected.values[i], actual.values[i]);
        EXPECT_TRUE(value_ok) << what << ": window " << i << " value " << actual.values[i]
                              << ", expected " << expected.values[i];
        EXPECT_TRUE(same_bits(expected.idxs[i], actual.idxs[i]))
            << what << ": window " << i << " index " << actual.idxs[i] << ", expected "
            << expected.idxs[i];
    }
}

// The expected result, computed window by window from its definition.
// Sizes are int64 here so the oracle cannot share an overflow with the
// code under test.
template <typename T>
pooled<T> oracle_pool(pooling kind, const std::vector<int64_t>& dims4, const std::vector<T>& x,
                      int64_t prows, int64_t pcols) {
    const int64_t rows = dims4[0], cols = dims4[1], tiles = dims4[2] * dims4[3];
    const int64_t out_rows = (rows + prows - 1) / prows;
    const int64_t out_cols = (cols + pcols - 1) / pcols;
    pooled<T> result;
    for (int64_t t = 0; t < tiles; ++t) {
        const int64_t tile_offset = t * rows * cols;
        for (int64_t wc = 0; wc < out_cols; ++wc) {
            for (int64_t wr = 0; wr < out_rows; ++wr) {
                T best = std::numeric_limits<T>::lowest();
                T sum = T(0);
                int64_t chosen = -1, last = -1;
                for (int64_t c = wc * pcols; c < std::min(cols, (wc + 1) * pcols); ++c) {
                    for (int64_t r = wr * prows; r < std::min(rows, (wr + 1) * prows); ++r) {
                        const int64_t p = r + rows * c;
                        const T v = x[static_cast<size_t>(tile_offset + p)];
                        if (v > best) {
                            best = v;
                            chosen = p;
                        }
                        sum = sum + v;
                        last = p;
                    }
                }
                if (kind == pooling::max) {
                    result.values.push_back(best);
                    result.idxs.push_back(static_cast<T>(tile_offset + chosen + 1));
                } else {
                    result.values.push_back(sum / (static_cast<T>(prows) * static_cast<T>(pcols)));
                    result.idxs.push_back(static_cast<T>(tile_offset + last + 1));
                }
            }
        }
    }
    return result;
}

// Everything written to standard error (file descriptor 2) while `run`
// runs.
#if defined(_WIN32)
#include <io.h>
inline int duplicate_fd(int fd) { return _dup(fd); }
inline int redirect_fd(int from, int to) { return _dup2(from, to); }
inline int close_fd(int fd) { return _close(fd); }
inline int fd_of(std::FILE* file) { return _fileno(file); }
#else
#include <unistd.h>
inline int duplicate_fd(int fd) { return dup(fd); }
inline int redirect_fd(int from, int to) { return dup2(from, to); }
inline int close_fd(int fd) { return close(fd); }
inline int fd_of(std::FILE* file) { return fileno(file); }
#endif

#include <cstdio>
#include <cstdlib>

// A scratch file, removed when closed.
inline std::FILE* scratch_file() {
#if defined(_WIN32)
    // Windows' tmpfile() writes to the root of the drive, which a user may
    // not be allowed to write to (and wine clashes there between
    // processes): use the user's temporary folder. Tests running in
    // parallel can be handed the same free name; the one that opens it
    // second fails and asks again, and then gets a name not yet taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char* name = _tempnam(nullptr, "pooling");
        if (name == nullptr) return nullptr;
        std::FILE* file = std::fopen(name, "w+bD");  // D: deleted when closed
        std::free(name);
        if (file != nullptr) return file;
    }
    return nullptr;
#else
    return std::tmpfile();
#endif
}

template <typename Run>
std::string capture_stderr(Run run) {
    std::fflush(stderr);
    std::FILE* sink = scratch_file();
    if (sink == nullptr) {
        std::perror("capture_stderr: no temporary file");
        std::abort();
    }
    const int saved = duplicate_fd(2);
    redirect_fd(fd_of(sink), 2);
    run();
    std::fflush(stderr);
    redirect_fd(saved, 2);
    close_fd(saved);
    std::string text;
    std::rewind(sink);
    for (int ch; (ch = std::fgetc(sink)) != EOF;) text.push_back(static_cast<char>(ch));
    std::fclose(sink);
    return text;
}
