// Loading a plug-in and calling it, as a host does.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "standin_host.h"

mex_entry standin_load_plugin(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "stand-in host: cannot load %s: %s\n", path, dlerror());
        std::abort();
    }
    void* entry = dlsym(library, "mexFunction");
    if (entry == nullptr) {
        std::fprintf(stderr, "stand-in host: %s has no mexFunction\n", path);
        std::abort();
    }
    return reinterpret_cast<mex_entry>(entry);
}

standin_result standin_call(mex_entry entry, int nlhs, const std::vector<const mxArray*>& inputs) {
    std::vector<mxArray*> slots(static_cast<size_t>(nlhs > 1 ? nlhs : 1), nullptr);
    std::vector<const mxArray*> arguments(inputs);  // the entry takes a non-const array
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
    for (mxArray* a : slots) {
        if (a != nullptr) result.outputs.push_back(a);
    }
    return result;
}

void standin_free_outputs(standin_result& result) {
    for (mxArray* a : result.outputs) standin_destroy(a);
    result.outputs.clear();
}
