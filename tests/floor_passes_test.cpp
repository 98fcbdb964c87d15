// The benchmarks' floor passes (bench/floor_passes.h), in every way at every
// level this processor runs: a floor that skipped part of x or of an
// output, in the parts its streams split them into or in what is left after
// them, would be loose without showing it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "floor_passes.h"

namespace {

template <typename T>
floor_word<T> bits_of(T value) {
    floor_word<T> bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// x of count elements whose lowest bits are all clear but at odd_one (none
// where it is negative): a floor way's outputs are then all 1 exactly when
// it read that element.
template <typename T>
std::vector<T> x_with_odd_one(int64_t count, int64_t odd_one) {
    std::vector<T> x(static_cast<size_t>(count), T(0.5));
    if (odd_one >= 0) {
        floor_word<T> bits = bits_of(x[static_cast<size_t>(odd_one)]) | 1u;
        std::memcpy(&x[static_cast<size_t>(odd_one)], &bits, sizeof bits);
    }
    return x;
}

template <typename T>
void check_every_way(int64_t count, int64_t n_pooled) {
    const T unwritten = std::numeric_limits<T>::quiet_NaN();
    for (int w = 0; w < floor_way_count; ++w) {
        const floor_way way = static_cast<floor_way>(w);
        for (int l = 0; l < instruction_level_count; ++l) {
            const instruction_level level = static_cast<instruction_level>(l);
            if (!level_runs_here(level)) continue;
            const std::string what = floor_variant_name(way, level) + ", " +
                                     std::to_string(count) + " elements of " +
                                     std::to_string(sizeof(T)) + " bytes";
            for (const int64_t odd_one : {int64_t{-1}, int64_t{0}, count / 2, count - 1}) {
                if (count == 0 && odd_one >= 0) continue;
                const std::vector<T> x = x_with_odd_one<T>(count, odd_one);
                if (floor_way_streams(way)) {
                    std::vector<T> target(static_cast<size_t>(count), unwritten);
                    run_floor_pass<T>(way, level, x.data(), count, target.data(), nullptr, count);
                    for (int64_t k = 0; k < count; ++k) {
                        ASSERT_EQ(bits_of(target[static_cast<size_t>(k)]),
                                  bits_of(x[static_cast<size_t>(k)]) ^ 1u)
                            << what << ": element " << k;
                    }
                    continue;
                }
                std::vector<T> values(static_cast<size_t>(n_pooled), unwritten);
                std::vector<T> idxs(static_cast<size_t>(n_pooled), unwritten);
                run_floor_pass<T>(way, level, x.data(), count, values.data(), idxs.data(),
                                  n_pooled);
                // A fused pass's block writes the fold of that block to its
                // share of the outputs (one at least, in these cases), so the
                // odd element shows in some output.
                bool odd_one_seen = false;
                for (int64_t k = 0; k < n_pooled; ++k) {
                    const T value = values[static_cast<size_t>(k)];
                    ASSERT_TRUE(value == T(0) || value == T(1)) << what << ": value " << k;
                    ASSERT_EQ(bits_of(idxs[static_cast<size_t>(k)]), bits_of(value))
                        << what << ": index " << k;
                    odd_one_seen = odd_one_seen || value == T(1);
                }
                if (n_pooled > 0) {
                    EXPECT_EQ(odd_one_seen, odd_one >= 0) << what << ", odd element " << odd_one;
                }
            }
        }
    }
}

TEST(FloorPasses, EveryWayReadsAllOfXAndWritesEveryOutput) {
    // Empty, shorter than a cache line, a few lines with some left over
    // after the streams' parts, and several fused blocks with a short last
    // one.
    const int64_t counts[][2] = {{0, 0}, {1, 1}, {7, 2}, {67, 17}, {1029, 263},
                                 {3 * 8 * floor_block + 13, 3 * 2 * floor_block + 5}};
    for (const auto& c : counts) {
        check_every_way<float>(c[0], c[1]);
        check_every_way<double>(c[0], c[1]);
    }
}

}  // namespace
