// The window walk and every kernel of the registry (pooling_kernels.h)
// called directly, with no host: this target has no include path to any
// host header.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "pool_geometry.h"
#include "pooled_comparison.h"
#include "pooling_kernels.h"
#include "worked_cases.h"

namespace {

TEST(Geometry, CountsAndEndsStayInRange) {
    const int32_t limit = std::numeric_limits<int32_t>::max();
    struct count_case { int32_t size, window, count; };
    for (const count_case& c : std::vector<count_case>{{0, 1, 0}, {1, 1, 1}, {5, 2, 3}, {4, 2, 2},
                                                       {3, 5, 1}, {limit, 1, limit},
                                                       {limit, limit, 1}, {limit, 2, 1073741824},
                                                       {16777217, 1, 16777217}}) {
        EXPECT_EQ(pooled_count(c.size, c.window), c.count) << c.size << " / " << c.window;
    }
    EXPECT_EQ(window_end(0, 2, 5), 2);
    EXPECT_EQ(window_end(4, 2, 5), 5);
    EXPECT_EQ(window_end(0, limit, 3), 3);
    EXPECT_EQ(window_end(limit - 1, limit, limit), limit);
    EXPECT_EQ(window_end(1, limit - 1, limit), limit);
}

// A kernel that records the walk: which element each visit saw (element p
// of the tile holds p) and where each window started.
std::vector<int32_t> visits;
int windows_started = 0;

struct recording {
    static void start(window_state<double>& state) {
        state.m = 0;
        state.idx = -1;
        ++windows_started;
        visits.push_back(-1);
    }
    static void visit(window_state<double>& state, double value, int32_t position) {
        visits.push_back(static_cast<int32_t>(value));
        state.idx = position;
    }
    static double value(const window_state<double>&, double) { return windows_started; }
};

void record_walk(int32_t rows, int32_t cols, double prows, double pcols, int32_t ptr_offset,
                 std::vector<double>& values, std::vector<double>& idxs) {
    visits.clear();
    windows_started = 0;
    std::vector<double> tile(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (size_t p = 0; p < tile.size(); ++p) tile[p] = static_cast<double>(p);
    // The baseline's plain walk, with the window size the plan fixes: the
    // kernel has no lane steps for the band walk, which the baseline has
    // on 64-bit ARM.
    const int32_t r = static_cast<int32_t>(prows), c = static_cast<int32_t>(pcols);
    tile_walk<double> walk{};
    walk.rows = rows;
    walk.window_area = prows * pcols;
    walk.element_offset = ptr_offset;
    const auto plain_walk = [&](auto fixed) {
        constexpr int32_t size = decltype(fixed)::value;
        walk_baseline::walk_plain_tiles<recording, double, size, size>(
            tile.data(), values.data(), idxs.data(), walk, cols, r, c, 1);
    };
    switch (fixed_window_of(r, c)) {
        case 2: return plain_walk(std::integral_constant<int32_t, 2>{});
        case 3: return plain_walk(std::integral_constant<int32_t, 3>{});
        case 4: return plain_walk(std::integral_constant<int32_t, 4>{});
        default: return plain_walk(std::integral_constant<int32_t, 0>{});
    }
}

TEST(Walk, WindowsColumnByColumnElementsInStorageOrder) {
    std::vector<double> values(4, -7), idxs(4, -7);
    record_walk(4, 4, 2, 2, 0, values, idxs);
    const std::vector<int32_t> expected = {-1, 0, 1, 4,  5,  -1, 2,  3,  6,  7,
                                           -1, 8, 9, 12, 13, -1, 10, 11, 14, 15};
    EXPECT_EQ(visits, expected);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4}));  // written in window order
    EXPECT_EQ(idxs, (std::vector<double>{6, 8, 14, 16}));
}

TEST(Walk, CutOffAndOversizedWindows) {
    std::vector<double> values(3, -7), idxs(3, -7);
    record_walk(5, 1, 2, 1, 0, values, idxs);
    EXPECT_EQ(visits, (std::vector<int32_t>{-1, 0, 1, -1, 2, 3, -1, 4}));

    std::vector<double> one(1, -7), one_idx(1, -7);
    record_walk(3, 3, 2147483647.0, 2147483647.0, 0, one, one_idx);
    EXPECT_EQ(visits, (std::vector<int32_t>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(one_idx[0], 9);
}

TEST(Walk, OffsetShiftsEveryIndex) {
    std::vector<double> values(4), at_0(4), at_30(4);
    record_walk(4, 4, 2, 2, 0, values, at_0);
    record_walk(4, 4, 2, 2, 30, values, at_30);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(at_30[i], at_0[i] + 30);
}

TEST(Walk, EmptyTileWritesNothing) {
    for (const std::vector<int32_t>& rows_cols : {std::vector<int32_t>{0, 4}, {4, 0}}) {
        std::vector<double> values(1, -7), idxs(1, -7);
        record_walk(rows_cols[0], rows_cols[1], 2, 2, 0, values, idxs);
        EXPECT_TRUE(visits.empty());
        EXPECT_EQ(values[0], -7);
        EXPECT_EQ(idxs[0], -7);
    }
}

// Each kernel's tile kernel on the hand-worked cases of its command, its
// outputs poisoned and one slot more each, which must stay poisoned; and
// its reference on the same cases, so that a fault of the reference shows
// as its own.
template <typename T>
void run_worked_cases() {
    for (const worked_case& c : worked_cases()) {
        const pooling_kernel* kernel = find_kernel(c.command);
        if (kernel == nullptr) continue;  // plugin_test's NamedCasesCoverEveryKernel says so
        const std::string what = c.command + ", " + c.what;
        const std::vector<int64_t> dims = first_four(c.dims);
        const std::vector<T> x = in_type<T>(c.x), pool = in_type<T>(c.pool);
        const pooled<T> expected = expected_of<T>(c);
        expect_pooled(expected, kernel->reference<T>(dims, x, pool[0], pool[1]),
                      what + ", reference");

        const size_t n = expected.values.size();
        std::vector<T> values(n + 1), idxs(n + 1);
        std::memset(values.data(), 0xFF, values.size() * sizeof(T));
        std::memset(idxs.data(), 0xFF, idxs.size() * sizeof(T));
        const int32_t data_dims[4] = {static_cast<int32_t>(dims[0]), static_cast<int32_t>(dims[1]),
                                      static_cast<int32_t>(dims[2]), static_cast<int32_t>(dims[3])};
        kernel->in_type<T>().tile(x.data(), data_dims, pool.data(), values.data(), idxs.data(), 0,
                                  data_dims[2] * data_dims[3]);
        EXPECT_TRUE(std::isnan(values[n]) && std::isnan(idxs[n])) << what << ": written past";
        values.pop_back();
        idxs.pop_back();
        expect_pooled(expected, pooled<T>{values, idxs}, what + ", tile kernel");
    }
}

TEST(Kernels, WorkedCasesRead) { expect_worked_cases_read(); }
TEST(Kernels, WorkedCasesSingle) { run_worked_cases<float>(); }
TEST(Kernels, WorkedCasesDouble) { run_worked_cases<double>(); }

// The reader: every marker in the call's class, and a line that is not a
// case (a word no marker, a field short) fails alone.
TEST(Kernels, WorkedCasesReaderMarkersAndBadLines) {
    const std::string file = ::testing::TempDir() + "worked_cases_reader.txt";
    {
        std::ofstream out(file);
        out << "# a comment\n\n"
               "Mincar | markers | 6 1 | lowest highest Inf -Inf NaN -0 | 3 1 | highest Inf | 1 3\n"
               "Mincar | not a word | 1 1 | infinity | 1 1 | 1 | 1\n"
               "Mincar | a field short | 1 1 | 1 | 1 1 | 1\n"
               "Mincar | hexadecimal | 1 1 | 0x10 | 1 1 | 1 | 1\n"
               "Mincar | after them | 1 1 | 2.5e0 | 1 1 | 2.5 | 1\n";
    }
    std::vector<std::string> errors;
    const std::vector<worked_case> cases = read_worked_cases(file, errors);
    EXPECT_EQ(errors, (std::vector<std::string>{file + ":4: not a case", file + ":5: not a case",
                                                file + ":6: not a case"}));
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].line, 3);
    EXPECT_EQ(cases[1].what, "after them");
    const std::vector<float> x = in_type<float>(cases[0].x);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(x[0], std::numeric_limits<float>::lowest());
    EXPECT_EQ(x[1], std::numeric_limits<float>::max());
    EXPECT_EQ(x[2], inf);
    EXPECT_EQ(x[3], -inf);
    EXPECT_TRUE(std::isnan(x[4]));
    EXPECT_TRUE(same_bits(x[5], -0.0f));
    EXPECT_EQ(in_type<double>(cases[0].values)[0], std::numeric_limits<double>::max());
    std::remove(file.c_str());
}

}  // namespace
