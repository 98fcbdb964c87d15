// One kernel's walk at 64-bit ARM's baseline, its plan's walk forced to the
// plain walk or to the band walk, on a stack of made-up values, repeated:
// what bench/aarch64/estimate.py counts and models under qemu-aarch64.
// Usage: walk_driver max|mean single|double plain|band ROWS COLS TILES WINDOW REPETITIONS
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "max_pool_tile.h"
#include "mean_pool_tile.h"

namespace {

template <typename Kernel, typename T>
int run(bool band, int32_t rows, int32_t cols, int32_t tiles, int32_t window, int repetitions) {
    if (band && !band_walk_built<Kernel, T>(16, fixed_window_of(window, window))) {
        std::fprintf(stderr, "walk_driver: no band walk built for the kernel, class and window\n");
        return 2;
    }
    std::vector<T> x(static_cast<size_t>(rows) * static_cast<size_t>(cols) *
                     static_cast<size_t>(tiles));
    uint32_t state = 1;
    for (T& v : x) {
        state = state * 1103515245u + 12345u;
        v = static_cast<T>(static_cast<int32_t>((state >> 16) % 1000) - 500);
    }
    const size_t outputs = static_cast<size_t>(pooled_count(rows, window)) *
                           static_cast<size_t>(pooled_count(cols, window)) *
                           static_cast<size_t>(tiles);
    std::vector<T> values(outputs), idxs(outputs);
    const int32_t data_dims[4] = {rows, cols, tiles, 1};
    const T pool[2] = {static_cast<T>(window), static_cast<T>(window)};
    call_plan plan = plan_call_at_level<Kernel, T>(instruction_level::baseline, rows, cols, window,
                                                   window, tiles);
    plan.walk = band ? walk_kind::band : walk_kind::plain;
    plan.stack_is_one_band = band && cols % window == 0;
    // Through a pointer, so that the walk is compiled as a function of its
    // own, as in the plug-ins' tile kernels, not inlined into this loop.
    void (*volatile walk)(const call_plan&, const T*, const int32_t*, const T*, T*, T*, int32_t,
                          int32_t) = walk_planned<Kernel, T>;
    for (int r = 0; r < repetitions; ++r) {
        walk(plan, x.data(), data_dims, pool, values.data(), idxs.data(), 0, tiles);
    }
    double sum = 0;  // so that no walk is optimised away
    for (size_t i = 0; i < outputs; ++i) sum += static_cast<double>(values[i] + idxs[i]);
    std::printf("%g\n", sum);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: walk_driver max|mean single|double plain|band ROWS COLS "
                             "TILES WINDOW REPETITIONS\n");
        return 2;
    }
    const bool max = std::strcmp(argv[1], "max") == 0;
    const bool single = std::strcmp(argv[2], "single") == 0;
    const bool band = std::strcmp(argv[3], "band") == 0;
    const int32_t rows = std::atoi(argv[4]), cols = std::atoi(argv[5]), tiles = std::atoi(argv[6]);
    const int32_t window = std::atoi(argv[7]);
    const int repetitions = std::atoi(argv[8]);
    if (max && single) return run<max_pooling, float>(band, rows, cols, tiles, window, repetitions);
    if (max) return run<max_pooling, double>(band, rows, cols, tiles, window, repetitions);
    if (single) return run<mean_pooling, float>(band, rows, cols, tiles, window, repetitions);
    return run<mean_pooling, double>(band, rows, cols, tiles, window, repetitions);
}
