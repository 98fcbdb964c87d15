// Loading a plug-in and calling it, as a host does.
#if defined(_WIN32)
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "standin_host.h"

namespace {

[[noreturn]] void cannot_load(const char* path, const char* why) {
    std::fprintf(stderr, "stand-in host: cannot load %s: %s\n", path, why);
    std::abort();
}

[[noreturn]] void has_no_entry(const char* path) {
    std::fprintf(stderr, "stand-in host: %s has no mexFunction\n", path);
    std::abort();
}

}  // namespace

#if defined(_WIN32)
mex_entry standin_load_plugin(const char* path) {
    HMODULE library = LoadLibraryA(path);
    if (library == nullptr) {
        char why[64];
        // GetLastError is the first call after the failed load, since a later Windows call could
        // overwrite its code.
        std::snprintf(why, sizeof why, "Windows error %lu", GetLastError());
        cannot_load(path, why);
    }
    FARPROC entry = GetProcAddress(library, "mexFunction");
    if (entry == nullptr) has_no_entry(path);
    // FARPROC stands for any entry; void (*)() is the generic function type.
    return reinterpret_cast<mex_entry>(reinterpret_cast<void (*)()>(entry));
}
#else
mex_entry standin_load_plugin(const char* path) {
    // RTLD_NOW resolves the functions the plug-in needs here, so a missing one fails the load and
    // not a later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded later.
    // The handle is never closed, so the entry stays valid after return.
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) cannot_load(path, dlerror());
    void* entry = dlsym(library, "mexFunction");
    if (entry == nullptr) has_no_entry(path);
    return reinterpret_cast<mex_entry>(entry);
}
#endif

standin_result standin_call(mex_entry entry, int nlhs, const std::vector<const mxArray*>& inputs) {
    // Null marks a slot the plug-in has not filled; nlhs of 0 still gets one slot.
    std::vector<mxArray*> slots(static_cast<size_t>(nlhs > 1 ? nlhs : 1), nullptr);
    std::vector<const mxArray*> arguments(inputs);  // the entry takes a non-const array
    // The counter only grows, so a failed call's share is a difference: 5 before and 7 after gives
    // 2.
    const int created_before = standin_arrays_created();
    standin_result result;
    try {
        entry(nlhs, slots.data(), static_cast<int>(arguments.size()), arguments.data());
    } catch (const standin_error& error) {
        result.failed = true;
        result.message = error.message();
        result.arrays_created_by_failed_call = standin_arrays_created() - created_before;
        for (mxArray* a : slots) {
            if (a != nullptr) standin_destroy(a);
        }
        return result;
    }
    // Unfilled slots are skipped, so an output's index can differ from its slot: slots {a, null,
    // b} give outputs {a, b}.
    for (mxArray* a : slots) {
        if (a != nullptr) result.outputs.push_back(a);
    }
    return result;
}

void standin_free_outputs(standin_result& result) {
    for (mxArray* a : result.outputs) standin_destroy(a);
    result.outputs.clear();
}
