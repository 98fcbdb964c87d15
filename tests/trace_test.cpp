// The diagnostic trace: what a traced build writes, and that tracing
// never changes a result: both builds' outputs against the reference of
// each kernel of the registry (pooling_kernels.h), which holds in a build
// configured with the trace on too, where both are traced. Also that a
// normal build writes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "pooling_support.h"

namespace {

// Holds the registry row by reference. pooling_kernels() keeps its rows in a function-local
// static, so the reference outlives any copy of this struct that a test passes around.
struct plugins {
    const pooling_kernel& kernel;
    // normal: as configured, so traced too with POOLING_TRACE (or from
    // POOLING_PLUGIN_DIR, when set)
    mex_entry normal, traced;
};

// Both builds of a registry row's plug-in.
plugins plugins_of(const pooling_kernel& kernel) {
    // Both lists are loaded once, on the first call, in the registry's row order, so one
    // kernel_index() picks the same kernel from each. That index is a difference of addresses:
    // pass a row of pooling_kernels() itself, never a copy of one.
    static const std::vector<mex_entry> normal = POOLING_DELIVERED_PLUGINS();
    static const std::vector<mex_entry> traced = POOLING_LOADED_PLUGINS(_TRACED_PLUGIN);
    return {kernel, normal[kernel_index(kernel)], traced[kernel_index(kernel)]};
}
plugins krestal() { return plugins_of(kernel_named("Krestal")); }
plugins lumbrin() { return plugins_of(kernel_named("Lumbrin")); }

// The newline belongs to the pattern, so the marker counts only where it ends a line.
const char no_choice_line[] = "unchosen\n";

// What one call of either build left behind, copied out so that it outlives the host's arrays.
// Outputs are kept as bytes because comparing floats would call equal NaNs different and -0 the
// same as +0.
struct traced_call {
    std::string error_output;
    bool failed = false;
    std::vector<std::vector<unsigned char>> output_bytes;
};

// Calls one build and keeps the raw bytes of its outputs.
traced_call call_capturing(mex_entry entry, int nlhs, const std::vector<const mxArray*>& inputs) {
    traced_call call;
    call.error_output = capture_stderr([&] {
        // Poisoned outputs start as NaN, so an element the plug-in forgets to write shows up
        // instead of passing for a computed zero.
        standin_set_fill(standin_fill_poison);
        standin_result r = call_plugin(entry, nlhs, inputs);
        call.failed = r.failed;
        for (mxArray* a : r.outputs) {
            const size_t bytes =
                standin_element_count(a) * (mxGetClassID(a) == mxSINGLE_CLASS ? 4 : 8);
            const unsigned char* data = static_cast<const unsigned char*>(mxGetData(a));
            // An empty output may have null data; the range is then empty, and an empty entry is
            // still added, which keeps the count of outputs right.
            call.output_bytes.emplace_back(data, data + bytes);
        }
        standin_free_outputs(r);
    });
    return call;
}

template <typename T>
pooled<T> as_pooled(const traced_call& call) {
    // Copying the bytes keeps each element's exact bits, a NaN's included, and needs no cast
    // between pointer types.
    auto elements = [](const std::vector<unsigned char>& bytes) {
        std::vector<T> v(bytes.size() / sizeof(T));
        if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
        return v;
    };
    // A call without exactly two outputs becomes an empty result, which expect_pooled() rejects by
    // size. Where the reference has no windows either, the checks of `failed` have to catch it.
    if (call.output_bytes.size() != 2) return {};
    return {elements(call.output_bytes[0]), elements(call.output_bytes[1])};
}

// Both builds against the kernel's reference, and against each other bit
// for bit.
template <typename T>
traced_call call_both_and_compare(const plugins& p, const std::vector<mwSize>& dims,
                                  const std::vector<T>& x, T prows, T pcols) {
    mxArray* xa = make_input<T>(dims, x);
    mxArray* pa = make_input<T>({1, 2}, {prows, pcols});
    // Both builds read the same two input arrays, so these are destroyed only after the second
    // call.
    const traced_call normal = call_capturing(p.normal, 2, {xa, pa});
    const traced_call traced = call_capturing(p.traced, 2, {xa, pa});
    standin_destroy(xa);
    standin_destroy(pa);
    EXPECT_FALSE(normal.failed);
    EXPECT_FALSE(traced.failed);
    if (!CONFIGURED_WITH_TRACE) {
        EXPECT_EQ(normal.error_output, "");
    }
    // Missing sizes count as 1: {4, 4} becomes {4, 4, 1, 1}, a single tile. Sizes past the fourth
    // would be dropped, so pass at most four.
    std::vector<int64_t> dims4 = {1, 1, 1, 1};
    for (size_t d = 0; d < dims.size() && d < 4; ++d) dims4[d] = dims[d];
    const pooled<T> expected = p.kernel.reference<T>(dims4, x, prows, pcols);
    expect_pooled(expected, as_pooled<T>(normal), "build as configured");
    expect_pooled(expected, as_pooled<T>(traced), "traced build");
    // Stricter than the reference, which accepts any NaN where a mean's NaN bits are open: here
    // the two builds must agree on those bits too.
    EXPECT_EQ(traced.output_bytes, normal.output_bytes) << "tracing changed the outputs";
    return traced;
}

size_t occurrences(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

TEST(Trace, KrestalFourByFourWritesEveryStep) {
    // Column-major 1 to 16, so each element equals its 1-based index. The first window holds 1, 2,
    // 5 and 6, and the four results are 6, 8, 14 and 16, as values and as indices.
    std::vector<float> x(16);
    for (size_t i = 0; i < 16; ++i) x[i] = static_cast<float>(i + 1);
    const traced_call traced = call_both_and_compare<float>(krestal(), {4, 4}, x, 2, 2);
    std::ifstream fixture(TRACE_FIXTURE_DIR "/trace_krestal_4x4_single.txt", std::ios::binary);
    std::stringstream expected;
    expected << fixture.rdbuf();
    // A fixture that can't be opened reads as empty text; stop here rather than compare the trace
    // with nothing.
    ASSERT_FALSE(expected.str().empty());
    EXPECT_EQ(traced.error_output, expected.str());
}

// A window with nothing chosen gets the marker, and is still written.
template <typename T>
void no_choice_windows() {
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T inf = std::numeric_limits<T>::infinity();
    const T lowest = std::numeric_limits<T>::lowest();
    // Four 2 x 2 windows: NaN, -Inf, lowest finite, and an ordinary one.
    const std::vector<T> x = {nan, nan, nan, nan, -inf, -inf, -inf, -inf,
                              lowest, lowest, lowest, lowest, 1, 2, 3, 4};
    // With two rows, each run of four elements fills one window. The reference gives the first
    // three the lowest value and index 0, and the last one value 4 and index 16.
    const traced_call traced = call_both_and_compare<T>(krestal(), {2, 8}, x, 2, 2);
    EXPECT_EQ(occurrences(traced.error_output, no_choice_line), 3u);
    // Only the ordinary window has a count line, and its number is 3: the marked windows before it
    // are counted although they print no number.
    EXPECT_EQ(occurrences(traced.error_output, "count = "), 1u);
    EXPECT_NE(traced.error_output.find("count = 3\n"), std::string::npos);
}
TEST(Trace, NoChoiceWindowsAreMarkedAndFinishedSingle) { no_choice_windows<float>(); }
TEST(Trace, NoChoiceWindowsAreMarkedAndFinishedDouble) { no_choice_windows<double>(); }

// Each tile's windows, counted from 0, then the line that ends the tile.
TEST(Trace, TileLinesFollowTheirTilesWindows) {
    const traced_call traced =
        call_both_and_compare<double>(lumbrin(), {2, 2, 1, 2}, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 2);
    const std::string& text = traced.error_output;
    const size_t first_window = text.find("count = 0\n");
    const size_t first_tile = text.find("tile_start: 0, ptr_offset: 0\n");
    // The count restarts in each tile, so the same text is sought again past the first match. If
    // there was no first match, npos + 1 wraps to 0 and this search fails too, which the assertion
    // below catches.
    const size_t second_window = text.find("count = 0\n", first_window + 1);
    // tile_start is the tile's number here, while ptr_offset is the count of elements before it: 2
    // x 2 = 4 for the second tile.
    const size_t second_tile = text.find("tile_start: 1, ptr_offset: 4\n");
    ASSERT_NE(second_window, std::string::npos) << text;
    ASSERT_NE(second_tile, std::string::npos) << text;
    EXPECT_LT(first_window, first_tile);
    EXPECT_LT(first_tile, second_window);
    EXPECT_LT(second_window, second_tile);
    EXPECT_EQ(occurrences(text, "tile_start: "), 2u);
}

TEST(Trace, LumbrinNaNWindowIsNotMarked) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const traced_call traced =
        call_both_and_compare<double>(lumbrin(), {2, 2}, {nan, nan, nan, nan}, 2, 2);
    // A mean always names its window's last element, index 4 here, so a NaN result is no sign of a
    // missing choice.
    EXPECT_EQ(occurrences(traced.error_output, no_choice_line), 0u);
    EXPECT_NE(traced.error_output.find("Executing the double version\n"), std::string::npos);
    EXPECT_NE(traced.error_output.find("count = 0\n"), std::string::npos);
}

TEST(Trace, TracedAndNormalBuildsAgreeOnRandomInputs) {
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::lowest(), -0.0f};
    for (int trial = 0; trial < 30; ++trial) {
        // Rows and columns may be 0, which also covers empty inputs with no windows at all.
        const std::vector<mwSize> dims = {pick(0, 6), pick(0, 6), pick(1, 2), pick(1, 2)};
        std::vector<float> x(static_cast<size_t>(dims[0] * dims[1] * dims[2] * dims[3]));
        for (float& v : x) v = pick(0, 3) == 0 ? specials[pick(0, 3)] : static_cast<float>(pick(-9, 9));
        // Windows can be larger than the tile and are then cut off at its edges, yet the mean
        // still divides by the full area: a lone 6 under a 2 x 2 window gives 1.5.
        const float prows = static_cast<float>(pick(1, 4)), pcols = static_cast<float>(pick(1, 4));
        for (const pooling_kernel& kernel : pooling_kernels()) {
            SCOPED_TRACE(kernel.command);
            call_both_and_compare<float>(plugins_of(kernel), dims, x, prows, pcols);
        }
        // Stops after the first failing trial, once every kernel has run on it, so the log isn't
        // flooded by later trials.
        if (::testing::Test::HasFailure()) return;
    }
}

// Bad calls too: the normal build's only channel to the user is the
// host's error call.
TEST(Trace, NormalBuildWritesNothingOnBadCalls) {
    if (CONFIGURED_WITH_TRACE) GTEST_SKIP() << "configured with POOLING_TRACE=ON";
    mxArray* x = make_input<float>({2, 2}, {1, 2, 3, 4});
    // A window height of 0; the pool below has valid sizes but is double where x is single.
    mxArray* bad_pool = make_input<float>({1, 2}, {0, 2});
    mxArray* double_pool = make_input<double>({1, 2}, {2, 2});
    for (const pooling_kernel& kernel : pooling_kernels()) {
        const mex_entry entry = plugins_of(kernel).normal;
        EXPECT_EQ(call_capturing(entry, 1, {x, bad_pool}).error_output, "");
        EXPECT_EQ(call_capturing(entry, 2, {x, bad_pool}).error_output, "");
        EXPECT_EQ(call_capturing(entry, 2, {x, double_pool}).error_output, "");
        EXPECT_EQ(call_capturing(entry, 2, {x}).error_output, "");
    }
    for (mxArray* a : {x, bad_pool, double_pool}) standin_destroy(a);
}

}  // namespace
