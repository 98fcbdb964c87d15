// Shared by the stand-in tests: building inputs, calling a plug-in,
// reading outputs, and comparing them with what the kernels' registry
// (pooling_kernels.h) or a hand-worked case expects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pooled_comparison.h"
#include "pooling_kernels.h"
#include "standin_host.h"

template <typename T>
constexpr mxClassID class_of() {
    return sizeof(T) == 4 ? mxSINGLE_CLASS : mxDOUBLE_CLASS;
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

// The plug-in files a test loads: those the build made, or, with
// POOLING_PLUGIN_DIR set, the files of the same names in that folder, so
// that the suite runs on plug-ins built apart from it (a release
// archive's, as unpacked).
inline std::vector<mex_entry> load_plugins(const std::vector<const char*>& built_files,
                                           bool from_plugin_dir) {
    const char* folder = from_plugin_dir ? std::getenv("POOLING_PLUGIN_DIR") : nullptr;
    std::vector<mex_entry> loaded;
    for (const char* built_file : built_files) {
        const std::string built = built_file;
        std::string file = built;
        if (folder != nullptr && *folder != '\0') {
            const size_t slash = built.find_last_of("/\\");
            file = std::string(folder) + "/" + built.substr(slash == std::string::npos ? 0 : slash + 1);
        }
        loaded.push_back(standin_load_plugin(file.c_str()));
    }
    return loaded;
}

// Each registry row's plug-in file, loaded once: <COMMAND>_PLUGIN, or with
// another suffix the copies CMake names so (such as _TRACED_PLUGIN), as
// built.
#define POOLING_LOADED_PLUGINS(suffix) \
    load_plugins(std::vector<const char*> POOLING_PLUGIN_FILES(suffix), false)
// The plug-ins as delivered (<COMMAND>_PLUGIN), from POOLING_PLUGIN_DIR
// when it is set.
#define POOLING_DELIVERED_PLUGINS() \
    load_plugins(std::vector<const char*> POOLING_PLUGIN_FILES(_PLUGIN), true)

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
