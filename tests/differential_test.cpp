// The tuned walk, as compiled for every instruction-set level, against
// each kernel's plain reference of the registry (pooling_kernels.h), every
// kernel of plugins.list: many random runs of tiles, window sizes, offsets
// and values (NaN, both infinities, both zeros, the extremes, subnormals,
// ties), compared bit for bit but where the reference leaves a NaN's bits
// open. Host-free, like kernel_test.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pooling_kernels.h"

namespace {

// A NaN with a random payload and sign: which elements are NaN must never
// change a max, and a mean over NaNs of one kind yields that NaN.
template <typename T>
T random_nan(std::mt19937_64& rng) {
    using bits_type = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    const T quiet = std::numeric_limits<T>::quiet_NaN();
    bits_type bits;
    std::memcpy(&bits, &quiet, sizeof bits);
    bits |= static_cast<bits_type>(rng()) & ((bits_type(1) << (std::numeric_limits<T>::digits - 2)) - 1);
    if (rng() & 1) bits |= bits_type(1) << (sizeof(T) * 8 - 1);
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Values drawn so that ties, signed zeros and every special value are
// common, with a few plain random numbers between them.
template <typename T>
T random_value(std::mt19937_64& rng, int special_percent) {
    using limits = std::numeric_limits<T>;
    if (static_cast<int>(rng() % 100) >= special_percent) {
        if (rng() & 1) return static_cast<T>(static_cast<int>(rng() % 7) - 3);  // ties
        return std::uniform_real_distribution<T>(T(-1000), T(1000))(rng);
    }
    switch (rng() % 10) {
        case 0: return random_nan<T>(rng);
        case 1: return limits::infinity();
        case 2: return -limits::infinity();
        case 3: return T(0);
        case 4: return -T(0);
        case 5: return limits::lowest();
        case 6: return limits::max();
        case 7: return limits::denorm_min();
        case 8: return -limits::denorm_min();
        default: return limits::min();
    }
}

// Window sizes: the fixed small ones most often, square or not, then any
// other small size, and now and then one past the tile or the largest
// accepted.
template <typename T>
T random_pool_size(std::mt19937_64& rng, int32_t size) {
    // The largest whole number up to 2147483647 that T holds exactly.
    const T largest = sizeof(T) == 4 ? T(2147483520.0f) : T(2147483647.0);
    switch (rng() % 8) {
        case 0: return largest;
        case 1: return static_cast<T>(size + 1 + static_cast<int32_t>(rng() % 3));
        case 2:
        case 3: return static_cast<T>(1 + rng() % 9);
        default: return static_cast<T>(2 + rng() % 3);
    }
}

struct tile_case {
    int32_t rows, cols, tile_count, ptr_offset;
};

template <typename T>
std::string describe(const tile_case& c, const T* pool) {
    std::ostringstream text;
    text << c.tile_count << " tiles of " << c.rows << "x" << c.cols << ", pool " << pool[0]
         << "x" << pool[1]
         << ", ptr_offset " << c.ptr_offset;
    return text.str();
}

// One call of the walk at a level against the kernel's reference: every
// value and index bit for bit, but where the reference leaves a NaN's
// bits open (for the mean, where two NaNs of different bits meet in a
// sum), which must be a NaN.
template <typename T>
void check_against_plain_walk(instruction_level level, const pooling_kernel& kernel,
                              const tile_case& c, const T* pool, const std::vector<T>& tiles,
                              bool prefetching) {
    const int64_t prows = static_cast<int64_t>(pool[0]), pcols = static_cast<int64_t>(pool[1]);
    const size_t per_tile =
        static_cast<size_t>(((c.rows + prows - 1) / prows) * ((c.cols + pcols - 1) / pcols));
    const size_t n = per_tile * static_cast<size_t>(c.tile_count);
    // One poisoned slot past the end catches a write too many.
    std::vector<T> values(n + 1), idxs(n + 1);
    std::memset(values.data(), 0xFF, values.size() * sizeof(T));
    std::memset(idxs.data(), 0xFF, idxs.size() * sizeof(T));

    const int32_t data_dims[4] = {c.rows, c.cols, 1, 1};
    kernel.in_type<T>().at_level(level, tiles.data(), data_dims, pool, values.data(), idxs.data(),
                                 c.ptr_offset, c.tile_count, prefetching);
    const pooled<T> plain = kernel.in_type<T>().reference(tiles.data(), c.rows, c.cols,
                                                          c.tile_count, pool[0], pool[1],
                                                          c.ptr_offset);
    ASSERT_EQ(plain.values.size(), n);

    ASSERT_TRUE(std::isnan(values[n]) && std::isnan(idxs[n]))
        << "written past the last window: " << describe(c, pool);
    for (size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(value_matches(plain, i, values[i]))
            << describe(c, pool) << ": window " << i << " value " << values[i]
            << ", reference " << plain.values[i];
        ASSERT_TRUE(same_bits(idxs[i], plain.idxs[i]))
            << describe(c, pool) << ": window " << i << " index " << idxs[i]
            << ", reference " << plain.idxs[i];
    }
}

template <typename T>
void compare_with_plain_walk(instruction_level level, const pooling_kernel& kernel,
                             uint64_t seed) {
    std::mt19937_64 rng(seed);
    const int trials = 3000;
    for (int trial = 0; trial < trials; ++trial) {
        tile_case c;
        const bool tall = rng() % 8 == 0;  // long columns: several blocks of windows at once
        c.rows = static_cast<int32_t>(rng() % (tall ? 200 : 20));
        c.cols = static_cast<int32_t>(rng() % (tall ? 12 : 20));
        // Several tiles in one call: each one's windows, and a window with
        // no choice, must keep to its own tile.
        c.tile_count = static_cast<int32_t>(1 + rng() % 3);
        const int32_t total_size = c.rows * c.cols * c.tile_count;
        // Offsets near the int32 limit make single-precision indices round.
        c.ptr_offset = rng() % 4 == 0
                           ? static_cast<int32_t>(2147483647 - total_size - static_cast<int32_t>(rng() % 1000))
                           : static_cast<int32_t>(rng() % 1000);
        T pool[2];
        pool[0] = random_pool_size<T>(rng, c.rows);
        pool[1] = rng() % 2 == 0 ? pool[0] : random_pool_size<T>(rng, c.cols);
        const int special_percent = static_cast<int>(rng() % 60);
        std::vector<T> tiles(static_cast<size_t>(total_size));
        for (T& v : tiles) v = random_value<T>(rng, special_percent);
        // Every other trial prefetching, as on a stack beyond the cache.
        check_against_plain_walk<T>(level, kernel, c, pool, tiles, trial % 2 == 1);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The shapes the band walk takes apart, for square windows of 2, 3 and 4
// (rows given as window rows of the window size P, cols as window
// columns, plus what is cut off): a stack whose cols are a multiple of P,
// walked as one band, and one whose last window column is cut off; one
// group of windows per column, several, a column's last windows short of
// a group (taken by a last group overlapping the one before), a cut-off
// window below them, a last group without a partner, in a band of one
// column or several, columns too short for a group; and offsets near the
// int32 limit. Each on several kinds of data: NaN, both infinities, both
// zeros and the lowest value common, ties, all NaN, all the kernel's edge
// values (edge_values), one NaN kind in a mean.
struct band_case {
    const char* what;
    int32_t window_rows, extra_rows, window_cols, extra_cols, tile_count;
    bool near_limit;
};
const band_case band_cases[] = {
    {"one group per column, stack as one band", 4, 0, 4, 0, 5, false},
    {"one group per column, odd group count", 4, 0, 3, 0, 3, false},
    {"one group per column, cut-off row, stack as one band", 4, 1, 2, 0, 3, false},
    {"two windows per column, stack as one band", 2, 0, 4, 0, 3, false},
    {"two windows and a cut-off row per column, odd column count", 2, 1, 3, 0, 1, false},
    {"two groups per column", 8, 0, 2, 0, 3, false},
    {"groups and leftover windows", 10, 0, 3, 0, 2, false},
    {"groups, leftovers and a cut-off row", 10, 1, 2, 0, 2, false},
    {"cut-off column on each tile", 8, 0, 2, 1, 3, false},
    {"cut-off row and column", 9, 1, 3, 1, 2, false},
    {"tall column", 57, 1, 1, 0, 1, false},
    {"short of a group", 3, 1, 5, 0, 2, false},
    {"one column of one group", 4, 0, 1, 0, 1, false},
    {"one column, groups left overlapping", 6, 0, 1, 0, 1, false},
    {"one column, an odd group left", 12, 0, 1, 0, 1, false},
    {"last groups overlapping, odd column count", 5, 0, 3, 0, 1, false},
    {"last groups overlapping, cut-off row, stack as one band", 7, 2, 3, 0, 3, false},
    {"offsets near the int32 limit", 12, 1, 3, 1, 2, true},
    {"stack near the int32 limit", 4, 0, 2, 0, 4, true},
};

// And 2x2 windows on 8 rows, which x86-64-v4's band walk takes four
// columns at a time: column counts that leave none, one to three columns
// or a cut-off one, in one tile or several, a step's columns in one tile
// or in up to four.
struct eight_rows_case {
    int32_t cols, tile_count;
};
const eight_rows_case eight_rows_cases[] = {{8, 1}, {2, 3}, {2, 5}, {6, 1}, {6, 3},
                                            {14, 2}, {7, 3}, {9, 1}, {16, 5}};

// The band cases' window rows are those of groups of 16 bytes of windows;
// a level whose groups are wider (x86-64-v4's 32 bytes) takes as many
// more, so that each case's shape is the same in its groups.
template <typename T>
void compare_band_cases(instruction_level level, const pooling_kernel& kernel, uint64_t seed) {
    std::mt19937_64 rng(seed);
    const std::vector<T> edge = kernel.in_type<T>().edge_values();
    // One shape over P x P windows, on every kind of data; false after a
    // fatal failure.
    const auto compare_on_data = [&](const char* what, const tile_case& c, int32_t P) {
        const int32_t total_size = c.rows * c.cols * c.tile_count;
        const T pool[2] = {static_cast<T>(P), static_cast<T>(P)};
        for (int data = 0; data < 6; ++data) {
            std::vector<T> tiles(static_cast<size_t>(total_size));
            const T one_nan = random_nan<T>(rng);
            for (T& v : tiles) {
                switch (data) {
                    case 0: v = random_value<T>(rng, 0); break;  // ties and plain numbers
                    case 1: v = random_value<T>(rng, 40); break;
                    case 2: v = random_value<T>(rng, 90); break;
                    case 3: v = random_nan<T>(rng); break;  // all NaN: no choice
                    case 4:  // the kernel's edge values: for a max, no choice either
                        v = edge[rng() % edge.size()];
                        break;
                    default:  // one kind of NaN, which a mean must yield
                        v = rng() % 4 == 0 ? one_nan : random_value<T>(rng, 0);
                        break;
                }
            }
            SCOPED_TRACE(std::string(what) + ", data kind " + std::to_string(data));
            check_against_plain_walk<T>(level, kernel, c, pool, tiles, false);
            if (::testing::Test::HasFatalFailure()) return false;
            // The same walk prefetching, as on a stack beyond the cache.
            SCOPED_TRACE("prefetching");
            check_against_plain_walk<T>(level, kernel, c, pool, tiles, true);
            if (::testing::Test::HasFatalFailure()) return false;
        }
        return true;
    };
    const int32_t groups_wider = band_group_bytes(level_band_vector_bytes(level)) / 16;
    for (const band_case& b : band_cases) {
        for (int32_t P = 2; P <= 4; ++P) {
            tile_case c;
            c.rows = b.window_rows * groups_wider * P + (b.extra_rows % P);
            c.cols = b.window_cols * P + (b.extra_cols % P);
            c.tile_count = b.tile_count;
            c.ptr_offset = b.near_limit ? 2147483647 - c.rows * c.cols * c.tile_count - 3 : 37;
            if (!compare_on_data(b.what, c, P)) return;
        }
    }
    for (const eight_rows_case& e : eight_rows_cases) {
        tile_case c;
        c.rows = 8;
        c.cols = e.cols;
        c.tile_count = e.tile_count;
        c.ptr_offset = 37;
        if (!compare_on_data("eight rows", c, 2)) return;
    }
}

// Each level's walk, on every level this build has, for every kernel of
// the registry; a level this processor lacks is skipped, since its
// instructions would stop the test.
class Differential
    : public ::testing::TestWithParam<std::tuple<instruction_level, size_t>> {
protected:
    instruction_level level() const { return std::get<0>(GetParam()); }
    const pooling_kernel& kernel() const { return pooling_kernels()[std::get<1>(GetParam())]; }
    // Each kernel's seeds in turn: the first row's 101 and 102, ...
    uint64_t seed(uint64_t first, bool is_double) const {
        return first + 2 * std::get<1>(GetParam()) + (is_double ? 1 : 0);
    }

    void SetUp() override {
        const instruction_level level = this->level();
        if (!level_built(level)) GTEST_SKIP() << level_name(level) << " is not built here";
        if (!level_runs_here(level)) {
            GTEST_SKIP() << "this processor does not run " << level_name(level);
        }
    }
};

TEST_P(Differential, RandomSingle) {
    compare_with_plain_walk<float>(level(), kernel(), seed(101, false));
}
TEST_P(Differential, RandomDouble) {
    compare_with_plain_walk<double>(level(), kernel(), seed(101, true));
}
TEST_P(Differential, BandShapesSingle) {
    compare_band_cases<float>(level(), kernel(), seed(201, false));
}
TEST_P(Differential, BandShapesDouble) {
    compare_band_cases<double>(level(), kernel(), seed(201, true));
}

#if defined(__GNUC__) || defined(__clang__)
// Calls walks() with the stack moved down by shift bytes (a multiple of
// 16, so still 16-byte aligned), and returns where the moved stack ends,
// modulo 32: two calls whose shifts differ by 16 start the walks once on
// a stack that is 32-byte aligned and once on one that is not.
template <typename Walks>
__attribute__((noinline)) uintptr_t call_with_stack_lowered(size_t shift, const Walks& walks) {
    volatile char* lowered = static_cast<char*>(__builtin_alloca_with_align(shift, 128));
    lowered[0] = 0;
    walks();
    return reinterpret_cast<uintptr_t>(lowered) % 32;
}
#endif

// Whether AddressSanitizer instruments this build, which then places each
// alloca itself, in steps of 32 bytes, whatever its size.
constexpr bool stack_is_the_sanitizers() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Each level's walks started on a stack 16-byte aligned but not 32-byte,
// as Windows keeps it (its ABI promises 16 bytes) and as a host may call
// from, and once on one 32-byte aligned: an AVX spill by an aligned move
// (vmovaps, vmovdqa) to a slot taken for 32-byte aligned faults in one of
// the two. The same bits as the plain walk from both.
TEST_P(Differential, FromAStackAlignedTo16BytesOnly) {
#if defined(__GNUC__) || defined(__clang__)
    uintptr_t ends_seen[2] = {32, 32};
    for (int k = 0; k < 2; ++k) {
        ends_seen[k] = call_with_stack_lowered(16 + 16 * static_cast<size_t>(k), [&] {
            compare_band_cases<float>(level(), kernel(), seed(301, false));
            compare_band_cases<double>(level(), kernel(), seed(301, true));
            compare_with_plain_walk<float>(level(), kernel(), seed(401, false));
            compare_with_plain_walk<double>(level(), kernel(), seed(401, true));
        });
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(ends_seen[0] % 16, 0u);
    if (stack_is_the_sanitizers() && ends_seen[0] == ends_seen[1]) {
        GTEST_SKIP() << "AddressSanitizer lays out allocas in 32-byte steps of its own: the walks "
                        "ran with the same bits, but not from a stack 16-byte aligned only";
    }
    EXPECT_EQ(ends_seen[0] ^ ends_seen[1], 16u)
        << "the walks did not start once on a stack 32-byte aligned and once on one that is not";
#else
    GTEST_SKIP() << "no GNU builtin to move the stack with";
#endif
}

std::vector<instruction_level> every_level() {
    std::vector<instruction_level> levels;
    for (int l = 0; l < instruction_level_count; ++l) {
        levels.push_back(static_cast<instruction_level>(l));
    }
    return levels;
}

std::vector<size_t> every_kernel() {
    std::vector<size_t> rows;
    for (size_t k = 0; k < pooling_kernels().size(); ++k) rows.push_back(k);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Differential,
    ::testing::Combine(::testing::ValuesIn(every_level()), ::testing::ValuesIn(every_kernel())),
    [](const ::testing::TestParamInfo<std::tuple<instruction_level, size_t>>& param) {
        std::string name = level_name(std::get<0>(param.param));
        for (char& ch : name) ch = ch == '-' ? '_' : ch;
        return name + "_" + pooling_kernels()[std::get<1>(param.param)].command;
    });

// The plans of a few calls of each kernel and class on this processor,
// printed, recorded in the XML report (--gtest_output=xml) for the
// scripts, and held to what the environment names: POOLING_EXPECTED_LEVEL,
// the widest level this build has and this processor runs (in a build
// pinned to a level, the level every call takes), and
// POOLING_EXPECTED_SSE_BLENDS (yes or no), whether the processor prefers
// the SSE4.1 blends, as the runs under emulated processors, the compiler
// matrix and the reliability checks' pinned builds set them.
struct reported_call {
    const char* windows;
    int32_t rows, cols, prows, pcols;
};
constexpr reported_call reported_calls[] = {
    {"4 x 4 over 2 x 2", 4, 4, 2, 2},
    {"8 x 8 over 2 x 2", 8, 8, 2, 2},
    {"32 x 32 over 2 x 2", 32, 32, 2, 2},
    {"512 x 512 over 3 x 3", 512, 512, 3, 3},
    {"16 x 16 over 4 x 4", 16, 16, 4, 4},
    {"32 x 32 over 5 x 5", 32, 32, 5, 5},
};

template <typename T>
void add_plans(const pooling_kernel& kernel, const char* class_name,
               std::vector<call_plan>& plans, std::string& text) {
    for (const reported_call& c : reported_calls) {
        const int32_t data_dims[2] = {c.rows, c.cols};
        const T pool[2] = {static_cast<T>(c.prows), static_cast<T>(c.pcols)};
        const call_plan plan = kernel.in_type<T>().plan(data_dims, pool, 1);
        plans.push_back(plan);
        if (!text.empty()) text += "; ";
        text += std::string(kernel.command) + " " + class_name + " " + c.windows + ": " +
                level_name(plan.level) + " " + walk_name(plan.walk);
    }
}

std::vector<call_plan> printed_call_plans() {
    const processor_facts processor = this_processor();
    std::vector<call_plan> plans;
    std::string text;
    for (const pooling_kernel& kernel : pooling_kernels()) {
        add_plans<float>(kernel, "single", plans, text);
        add_plans<double>(kernel, "double", plans, text);
    }
    std::string runs_here, built;
    for (int l = 0; l < instruction_level_count; ++l) {
        const instruction_level level = static_cast<instruction_level>(l);
        if (level_built(level)) built += std::string(built.empty() ? "" : " ") + level_name(level);
        if (!level_runs_here(level)) continue;
        if (!runs_here.empty()) runs_here += ' ';
        runs_here += level_name(level);
    }
    const char* sse_blends = processor.prefers_sse_blends ? "yes" : "no";
    std::cout << "[ level    ] calls take at most " << level_name(processor.widest)
              << " (this processor runs: " << runs_here << "; prefers SSE4.1 blends: "
              << sse_blends << ")\n";
    std::string line;
    for (char ch : text + "; ") {
        line += ch;
        if (ch != ' ' || line.size() < 2 || line[line.size() - 2] != ';') continue;
        std::cout << "[ level    ]   " << line.substr(0, line.size() - 2) << "\n";
        line.clear();
    }
    ::testing::Test::RecordProperty("widest_level", level_name(processor.widest));
    ::testing::Test::RecordProperty("prefers_sse_blends", sse_blends);
    ::testing::Test::RecordProperty("levels_run_here", runs_here);
    ::testing::Test::RecordProperty("levels_built", built);
    ::testing::Test::RecordProperty("call_plans", text);
    if (const char* expected = std::getenv("POOLING_EXPECTED_SSE_BLENDS")) {
        EXPECT_STREQ(sse_blends, expected);
    }
    return plans;
}

#if defined(POOLING_PINNED_LEVEL)
// In a build pinned to a level (POOLING_PIN_LEVEL) every call of either
// kernel takes that level, which the processor must run.
TEST(Levels, CallsTakeThePinnedLevel) {
    const instruction_level pinned = static_cast<instruction_level>(POOLING_PINNED_LEVEL);
    for (const call_plan& plan : printed_call_plans()) EXPECT_EQ(plan.level, pinned);
    EXPECT_TRUE(level_runs_here(pinned)) << "this processor does not run " << level_name(pinned);
    if (const char* expected = std::getenv("POOLING_EXPECTED_LEVEL")) {
        EXPECT_STREQ(level_name(pinned), expected);
    }
}
#else
// Calls take at most the widest level this processor runs: they start
// from the widest that every processor takes (start_level), and take a
// wider one only by a rule of the plan for this processor.
TEST(Levels, CallsTakeAtMostTheWidestLevelThisProcessorRuns) {
    const processor_facts processor = this_processor();
    for (int l = static_cast<int>(processor.widest) + 1; l < instruction_level_count; ++l) {
        EXPECT_FALSE(level_runs_here(static_cast<instruction_level>(l)))
            << "a wider level runs here: " << level_name(static_cast<instruction_level>(l));
    }
    for (const call_plan& plan : printed_call_plans()) {
        EXPECT_LE(static_cast<int>(plan.level), static_cast<int>(processor.widest));
        EXPECT_TRUE(level_runs_here(plan.level)) << level_name(plan.level);
    }
    if (const char* expected = std::getenv("POOLING_EXPECTED_LEVEL")) {
        EXPECT_STREQ(level_name(processor.widest), expected);
    }
}
#endif

// A call's plan against the one expected, each field.
struct plan_case {
    const char* what;
    call_plan plan;
    call_plan expected;
};

template <size_t n>
void expect_plans(const plan_case (&cases)[n]) {
    for (const plan_case& c : cases) {
        EXPECT_EQ(level_name(c.plan.level), std::string(level_name(c.expected.level))) << c.what;
        EXPECT_EQ(walk_name(c.plan.walk), std::string(walk_name(c.expected.walk))) << c.what;
        EXPECT_EQ(c.plan.fixed_window, c.expected.fixed_window) << c.what;
        EXPECT_EQ(c.plan.stack_is_one_band, c.expected.stack_is_one_band) << c.what;
        EXPECT_EQ(c.plan.prefetch_bytes, c.expected.prefetch_bytes) << c.what;
    }
}

// The plan's rules, on made-up processors: which level and walk each kind
// of call takes. Where this build lacks a level's band walk, or pins a
// level, the rules are not what decides.
TEST(Plan, LevelAndWalkPerKernelClassAndWindows) {
#if defined(POOLING_PINNED_LEVEL)
    GTEST_SKIP() << "a pinned build takes its level on every call";
#else
    if (trace_on || level_band_vector_bytes(instruction_level::x86_64_v2) != 16 ||
        level_band_vector_bytes(instruction_level::x86_64_v3) != 32 ||
        level_band_vector_bytes(instruction_level::x86_64_v4) != 64) {
        GTEST_SKIP() << "this build has no band walk at x86-64-v2, x86-64-v3 and x86-64-v4";
    }
    using level = instruction_level;
    const processor_facts zen = {level::x86_64_v3, false, false},
                          skylake = {level::x86_64_v3, true, false},
                          nehalem = {level::x86_64_v2, true, false},
                          old = {level::baseline, false, false},
                          zen4 = {level::x86_64_v4, false, false},
                          zen5 = {level::x86_64_v4, false, true};
    constexpr walk_kind band = walk_kind::band, plain = walk_kind::plain;
    const plan_case cases[] = {
        {"max single 2x2, v3", plan_call<max_pooling, float>(32, 32, 2, 2, 1, zen),
         {level::x86_64_v3, band, 2, true, 0}},
        {"max single 2x2, v3 preferring SSE blends: the band keeps v3",
         plan_call<max_pooling, float>(32, 32, 2, 2, 1, skylake), {level::x86_64_v3, band, 2, true, 0}},
        {"max double 2x2 preferring SSE blends: v2 though the band takes it at v3",
         plan_call<max_pooling, double>(32, 32, 2, 2, 1, skylake), {level::x86_64_v2, plain, 2, false, 0}},
        {"max double 2x2, v3", plan_call<max_pooling, double>(32, 32, 2, 2, 1, zen),
         {level::x86_64_v3, band, 2, true, 0}},
        {"max single 2x2 beyond 24 MiB preferring SSE blends: the plain walk at v2",
         plan_call<max_pooling, float>(224, 224, 2, 2, 126, skylake),
         {level::x86_64_v2, plain, 2, false, prefetch_ahead_bytes}},
        {"max double 5x5 preferring SSE blends: v2",
         plan_call<max_pooling, double>(32, 32, 5, 5, 1, skylake), {level::x86_64_v2, plain, 0, false, 0}},
        {"max single 2x2 on 6 rows preferring SSE blends: too short for a group, v2",
         plan_call<max_pooling, float>(6, 32, 2, 2, 1, skylake), {level::x86_64_v2, plain, 2, false, 0}},
        {"mean double 5x5 preferring SSE blends: no blends, v3",
         plan_call<mean_pooling, double>(32, 32, 5, 5, 1, skylake),
         {level::x86_64_v3, plain, 0, false, 0}},
        {"max single 5x5, v3", plan_call<max_pooling, float>(32, 32, 5, 5, 1, zen),
         {level::x86_64_v3, plain, 0, false, 0}},
        {"mean double 3x3, cols no multiple of 3",
         plan_call<mean_pooling, double>(48, 47, 3, 3, 1, zen), {level::x86_64_v3, band, 3, false, 0}},
        {"mean single 2x3: not square", plan_call<mean_pooling, float>(32, 32, 2, 3, 1, zen),
         {level::x86_64_v3, plain, 0, false, 0}},
        {"mean single 2x2 at v2 on 16 rows: two groups",
         plan_call<mean_pooling, float>(16, 16, 2, 2, 1, nehalem), {level::x86_64_v2, band, 2, true, 0}},
        {"mean single 2x2 at v2 on 24 rows: three groups, plain",
         plan_call<mean_pooling, float>(24, 24, 2, 2, 1, nehalem),
         {level::x86_64_v2, plain, 2, false, 0}},
        {"mean single 4x4 at v2 on 64 rows: four groups",
         plan_call<mean_pooling, float>(64, 64, 4, 4, 1, nehalem), {level::x86_64_v2, band, 4, true, 0}},
        {"mean double 2x2 at v2: plain", plan_call<mean_pooling, double>(16, 16, 2, 2, 1, nehalem),
         {level::x86_64_v2, plain, 2, false, 0}},
        {"max single 2x2 at v2: plain", plan_call<max_pooling, float>(16, 16, 2, 2, 1, nehalem),
         {level::x86_64_v2, plain, 2, false, 0}},
        {"mean single 2x2 at the baseline", plan_call<mean_pooling, float>(32, 32, 2, 2, 1, old),
         {level::baseline, plain, 2, false, 0}},
        {"max single 2x2 on 125 tiles of 224 x 224, 24 MiB at most: no prefetch",
         plan_call<max_pooling, float>(224, 224, 2, 2, 125, zen),
         {level::x86_64_v3, band, 2, true, 0}},
        {"max single 2x2 on 126 tiles of 224 x 224, beyond 24 MiB: the plain walk prefetching",
         plan_call<max_pooling, float>(224, 224, 2, 2, 126, zen),
         {level::x86_64_v3, plain, 2, false, prefetch_ahead_bytes}},
        {"mean double 5x5 beyond 24 MiB: the plain walk prefetching",
         plan_call<mean_pooling, double>(224, 224, 5, 5, 63, zen),
         {level::x86_64_v3, plain, 0, false, prefetch_ahead_bytes}},
        {"max single 2x2 at the baseline beyond 24 MiB: prefetching",
         plan_call<max_pooling, float>(224, 224, 2, 2, 512, old),
         {level::baseline, plain, 2, false, prefetch_ahead_bytes}},
        {"max single 2x2 with AVX-512 at half width: v3",
         plan_call<max_pooling, float>(32, 32, 2, 2, 1, zen4), {level::x86_64_v3, band, 2, true, 0}},
        {"max single 2x2 at full width on 32 rows: two groups, v4",
         plan_call<max_pooling, float>(32, 32, 2, 2, 1, zen5), {level::x86_64_v4, band, 2, true, 0}},
        {"max single 2x2 at full width on 16 rows: one group, v4",
         plan_call<max_pooling, float>(16, 16, 2, 2, 1, zen5), {level::x86_64_v4, band, 2, true, 0}},
        {"max single 2x2 at full width on 24 rows: a group and a half, v3",
         plan_call<max_pooling, float>(24, 24, 2, 2, 1, zen5), {level::x86_64_v3, band, 2, true, 0}},
        {"max single 2x2 at full width on 8 rows: four columns a step, v4",
         plan_call<max_pooling, float>(8, 8, 2, 2, 1, zen5), {level::x86_64_v4, band, 2, true, 0}},
        {"max single 2x2 at full width on 9 rows: no v4 group, v3",
         plan_call<max_pooling, float>(9, 8, 2, 2, 1, zen5), {level::x86_64_v3, band, 2, true, 0}},
        {"mean single 2x2 at full width on 8 rows: four columns a step, v4",
         plan_call<mean_pooling, float>(8, 7, 2, 2, 1, zen5), {level::x86_64_v4, band, 2, false, 0}},
        {"mean double 2x2 at full width on 8 rows: v3",
         plan_call<mean_pooling, double>(8, 8, 2, 2, 1, zen5), {level::x86_64_v3, band, 2, true, 0}},
        {"max double 3x3 at full width on 8 x 9: one group, v4",
         plan_call<max_pooling, double>(12, 9, 3, 3, 1, zen5), {level::x86_64_v4, band, 3, true, 0}},
        {"max single 5x5 at full width: no band, v3",
         plan_call<max_pooling, float>(32, 32, 5, 5, 1, zen5), {level::x86_64_v3, plain, 0, false, 0}},
        {"max single 2x2 at full width beyond 24 MiB: v3 prefetching",
         plan_call<max_pooling, float>(224, 224, 2, 2, 126, zen5),
         {level::x86_64_v3, plain, 2, false, prefetch_ahead_bytes}},
        {"mean single 2x2 at full width on 32 rows: v4",
         plan_call<mean_pooling, float>(32, 32, 2, 2, 1, zen5), {level::x86_64_v4, band, 2, true, 0}},
        {"mean single 2x2 at full width on 24 rows: a group and a half, v3",
         plan_call<mean_pooling, float>(24, 24, 2, 2, 1, zen5), {level::x86_64_v3, band, 2, true, 0}},
        {"mean double 4x4 at full width: v3",
         plan_call<mean_pooling, double>(64, 64, 4, 4, 1, zen5), {level::x86_64_v3, band, 4, true, 0}},
        {"mean single 5x5 at full width: no band, v3",
         plan_call<mean_pooling, float>(32, 32, 5, 5, 1, zen5), {level::x86_64_v3, plain, 0, false, 0}},
        {"the largest sizes: prefetching, the size's product not formed",
         plan_call<max_pooling, float>(2147483647, 2147483647, 2, 2, 2147483647, zen),
         {level::x86_64_v3, plain, 2, false, prefetch_ahead_bytes}},
    };
    expect_plans(cases);
#endif
}

// The same on 64-bit ARM, whose baseline has the band walk in 16-byte
// vectors: columns of exactly one group (four windows in single, two in
// double), in a stack walked as one band, for every kernel, class and
// window but the max's 4x4 and its 3x3 single; the mean's 4x4 single on
// up to three whole groups.
TEST(Plan, ArmBandTakesColumnsOfOneGroupInOneBand) {
#if defined(POOLING_PINNED_LEVEL)
    GTEST_SKIP() << "a pinned build takes its level on every call";
#else
    if (trace_on || !band_vectors_are_arm) GTEST_SKIP() << "not a build for 64-bit ARM";
    EXPECT_EQ(level_band_vector_bytes(instruction_level::baseline), 16);
    const instruction_level baseline = instruction_level::baseline;
    const processor_facts arm = {baseline, false, false};
    constexpr walk_kind band = walk_kind::band, plain = walk_kind::plain;
    const plan_case cases[] = {
        {"max single 2x2, 8 rows", plan_call<max_pooling, float>(8, 8, 2, 2, 1, arm),
         {baseline, band, 2, true, 0}},
        {"max single 2x2, 9 rows: a cut-off row", plan_call<max_pooling, float>(9, 8, 2, 2, 1, arm),
         {baseline, band, 2, true, 0}},
        {"max single 2x2, 16 rows: two groups", plan_call<max_pooling, float>(16, 16, 2, 2, 1, arm),
         {baseline, plain, 2, false, 0}},
        {"max single 2x2, 6 rows: short of a group",
         plan_call<max_pooling, float>(6, 8, 2, 2, 1, arm), {baseline, plain, 2, false, 0}},
        {"max single 2x2, cols no multiple of 2", plan_call<max_pooling, float>(8, 9, 2, 2, 1, arm),
         {baseline, plain, 2, false, 0}},
        {"max single 3x3, 12 rows", plan_call<max_pooling, float>(12, 12, 3, 3, 1, arm),
         {baseline, plain, 3, false, 0}},
        {"max single 4x4, 16 rows", plan_call<max_pooling, float>(16, 16, 4, 4, 1, arm),
         {baseline, plain, 4, false, 0}},
        {"max double 2x2, 4 rows", plan_call<max_pooling, double>(4, 4, 2, 2, 1, arm),
         {baseline, band, 2, true, 0}},
        {"max double 3x3, 6 rows", plan_call<max_pooling, double>(6, 6, 3, 3, 1, arm),
         {baseline, band, 3, true, 0}},
        {"max double 4x4, 8 rows", plan_call<max_pooling, double>(8, 8, 4, 4, 1, arm),
         {baseline, plain, 4, false, 0}},
        {"max double 2x2, 8 rows: two groups", plan_call<max_pooling, double>(8, 8, 2, 2, 1, arm),
         {baseline, plain, 2, false, 0}},
        {"mean single 3x3, 12 rows", plan_call<mean_pooling, float>(12, 12, 3, 3, 1, arm),
         {baseline, band, 3, true, 0}},
        {"mean single 4x4, 16 rows", plan_call<mean_pooling, float>(16, 16, 4, 4, 1, arm),
         {baseline, band, 4, true, 0}},
        {"mean single 4x4, 48 rows: three groups",
         plan_call<mean_pooling, float>(48, 48, 4, 4, 1, arm), {baseline, band, 4, true, 0}},
        {"mean single 4x4, 64 rows: four groups",
         plan_call<mean_pooling, float>(64, 64, 4, 4, 1, arm), {baseline, plain, 4, false, 0}},
        {"mean single 4x4, 20 rows: a group and a window",
         plan_call<mean_pooling, float>(20, 20, 4, 4, 1, arm), {baseline, plain, 4, false, 0}},
        {"mean double 4x4, 16 rows: two groups",
         plan_call<mean_pooling, double>(16, 16, 4, 4, 1, arm), {baseline, plain, 4, false, 0}},
        {"mean double 4x4, 8 rows", plan_call<mean_pooling, double>(8, 8, 4, 4, 1, arm),
         {baseline, band, 4, true, 0}},
        {"mean single 2x3: not square", plan_call<mean_pooling, float>(8, 12, 2, 3, 1, arm),
         {baseline, plain, 0, false, 0}},
    };
    expect_plans(cases);
#endif
}

// Under an emulated processor, proof that the emulator holds the code to
// its instruction set, and that each wider level's walk has instructions
// of that level: such a walk, on a processor that lacks the level, stops
// the program with an illegal instruction. (On a processor that runs every
// level, nothing to show.)
TEST(LevelsDeathTest, AWalkWiderThanThisProcessorStopsIt) {
#if defined(_WIN32)
    GTEST_SKIP() << "no signals on Windows; the emulated processors run on Linux";
#else
    std::vector<float> tile(64 * 64), values(32 * 32), idxs(32 * 32);
    for (size_t p = 0; p < tile.size(); ++p) tile[p] = static_cast<float>(p % 7);
    const int32_t data_dims[4] = {64, 64, 1, 1};
    const float pool[2] = {2, 2};
    bool any = false;
    for (int l = 0; l < instruction_level_count; ++l) {
        const instruction_level level = static_cast<instruction_level>(l);
        if (!level_built(level) || level_runs_here(level)) continue;
        any = true;
        EXPECT_EXIT(walk_windows_at_level<max_pooling>(level, tile.data(), data_dims, pool,
                                                       values.data(), idxs.data(), 0, 1, false),
                    ::testing::KilledBySignal(SIGILL), "")
            << level_name(level);
    }
    if (!any) GTEST_SKIP() << "this processor runs every level this build has";
#endif
}

}  // namespace
