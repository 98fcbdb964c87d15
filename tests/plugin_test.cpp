// Krestal and Lumbrin called through the stand-in host, as a host calls
// them: loaded from their plug-in files, outputs poisoned before filling.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "expected_messages.h"
#include "pooling_support.h"

namespace {

mex_entry plugin(pooling kind) {
    static const mex_entry krestal = standin_load_plugin(KRESTAL_PLUGIN);
    static const mex_entry lumbrin = standin_load_plugin(LUMBRIN_PLUGIN);
    return kind == pooling::max ? krestal : lumbrin;
}

const char* name_of(pooling kind) { return kind == pooling::max ? "Krestal" : "Lumbrin"; }

constexpr pooling both_kinds[] = {pooling::max, pooling::mean};

// One successful call: the two outputs with their shapes.
template <typename T>
struct call_outputs {
    std::vector<mwSize> value_dims, idx_dims;
    pooled<T> result;
};

template <typename T>
call_outputs<T> pool_ok(pooling kind, const mxArray* x, const mxArray* pool) {
    standin_set_fill(standin_fill_poison);
    const int outside_before = standin_writes_outside_arrays();
    standin_result r = call_plugin(plugin(kind), 2, {x, pool});
    call_outputs<T> out;
    EXPECT_FALSE(r.failed) << name_of(kind) << ": " << r.message;
    if (r.failed || r.outputs.size() != 2) return out;
    EXPECT_EQ(mxGetClassID(r.outputs[0]), class_of<T>());
    EXPECT_EQ(mxGetClassID(r.outputs[1]), class_of<T>());
    out.value_dims = standin_dims(r.outputs[0]);
    out.idx_dims = standin_dims(r.outputs[1]);
    out.result.values = read_values<T>(r.outputs[0]);
    out.result.idxs = read_values<T>(r.outputs[1]);
    standin_free_outputs(r);
    EXPECT_EQ(standin_writes_outside_arrays(), outside_before) << name_of(kind);
    return out;
}

template <typename T>
call_outputs<T> pool_values(pooling kind, const std::vector<mwSize>& dims,
                            const std::vector<T>& x, const std::vector<T>& pool) {
    mxArray* xa = make_input<T>(dims, x);
    mxArray* pa = make_input<T>({1, static_cast<mwSize>(pool.size())}, pool);
    call_outputs<T> out = pool_ok<T>(kind, xa, pa);
    standin_destroy(xa);
    standin_destroy(pa);
    return out;
}

// ---------------------------------------------------------------- checks

struct check_case {
    const char* what;
    int nlhs;
    std::function<std::vector<mxArray*>()> make_inputs;
    const char* message;
};

mxArray* single_array(std::vector<mwSize> dims) { return standin_create(mxSINGLE_CLASS, dims); }
mxArray* double_array(std::vector<mwSize> dims) { return standin_create(mxDOUBLE_CLASS, dims); }
mxArray* single_pool(float r, float c) { return make_input<float>({1, 2}, {r, c}); }
mxArray* double_pool(double r, double c) { return make_input<double>({1, 2}, {r, c}); }

// Arrays of fewer than two dimensions, which no host makes, reach the
// check for them.
mxArray* single_unpadded(std::vector<mwSize> dims) {
    return standin_create_unpadded(mxSINGLE_CLASS, dims);
}

std::vector<check_case> check_cases() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using namespace expected_messages;
    using v = std::vector<mxArray*>;
    return {
        {"no inputs", 2, [] { return v{}; }, input_count},
        {"one input", 2, [] { return v{single_array({4, 4})}; }, input_count},
        {"three inputs", 2,
         [] { return v{single_array({4, 4}), single_pool(2, 2), single_pool(2, 2)}; },
         input_count},
        {"one input and one output: input count first", 1,
         [] { return v{single_array({4, 4})}; }, input_count},
        {"no outputs", 0, [] { return v{single_array({4, 4}), single_pool(2, 2)}; },
         output_count},
        {"one output", 1, [] { return v{single_array({4, 4}), single_pool(2, 2)}; },
         output_count},
        {"three outputs", 3, [] { return v{single_array({4, 4}), single_pool(2, 2)}; },
         output_count},
        {"complex x", 2,
         [] { return v{standin_create(mxSINGLE_CLASS, {4, 4}, true), single_pool(2, 2)}; },
         data_type},
        {"int32 x", 2, [] { return v{standin_create(mxINT32_CLASS, {4, 4}), single_pool(2, 2)}; },
         data_type},
        {"logical x", 2,
         [] { return v{standin_create(mxLOGICAL_CLASS, {4, 4}), single_pool(2, 2)}; }, data_type},
        {"char x", 2, [] { return v{standin_create(mxCHAR_CLASS, {4, 4}), single_pool(2, 2)}; },
         data_type},
        {"cell x", 2, [] { return v{standin_create(mxCELL_CLASS, {1, 1}), single_pool(2, 2)}; },
         data_type},
        {"bad x and bad pool: x first", 2,
         [] { return v{standin_create(mxINT8_CLASS, {4, 4}), standin_create(mxINT8_CLASS, {1, 2})}; },
         data_type},
        {"complex pool", 2,
         [] { return v{single_array({4, 4}), standin_create(mxSINGLE_CLASS, {1, 2}, true)}; },
         pooling_type},
        {"uint8 pool", 2,
         [] { return v{single_array({4, 4}), standin_create(mxUINT8_CLASS, {1, 2})}; },
         pooling_type},
        {"sparse x", 2, [] { return v{standin_create_sparse(4, 4, 3), double_pool(2, 2)}; },
         not_full},
        {"sparse pool", 2, [] { return v{double_array({4, 4}), standin_create_sparse(1, 2, 2)}; },
         not_full},
        {"sparse x with single pool: sparse before same type", 2,
         [] { return v{standin_create_sparse(4, 4, 1), single_pool(2, 2)}; }, not_full},
        {"1-D x", 2, [] { return v{single_unpadded({16}), single_pool(2, 2)}; },
         data_dimensions},
        {"0-D x", 2, [] { return v{single_unpadded({}), single_pool(2, 2)}; }, data_dimensions},
        {"1-D int32 x: class before dimensions", 2,
         [] { return v{standin_create_unpadded(mxINT32_CLASS, {4}), single_pool(2, 2)}; },
         data_type},
        {"1-D x and 3-D pool: x first", 2,
         [] { return v{single_unpadded({16}), single_array({1, 2, 2})}; }, data_dimensions},
        {"1-D x and double pool: dimensions before same type", 2,
         [] { return v{single_unpadded({16}), double_pool(2, 2)}; }, data_dimensions},
        {"1-D pool", 2, [] { return v{single_array({4, 4}), single_unpadded({2})}; },
         pooling_dimensions},
        {"3-D pool", 2, [] { return v{single_array({4, 4}), single_array({1, 2, 2})}; },
         pooling_dimensions},
        {"double x, single pool", 2, [] { return v{double_array({4, 4}), single_pool(2, 2)}; },
         same_type},
        {"single x, double pool", 2, [] { return v{single_array({4, 4}), double_pool(2, 2)}; },
         same_type},
        {"single x, 1 x 1 double pool: same type before count", 2,
         [] { return v{single_array({4, 4}), make_input<double>({1, 1}, {2})}; }, same_type},
        {"1 x 1 pool", 2, [] { return v{single_array({4, 4}), make_input<float>({1, 1}, {2})}; },
         pooling_count},
        {"0 x 0 pool", 2, [] { return v{single_array({4, 4}), single_array({0, 0})}; },
         pooling_count},
        {"0 x 2 pool", 2, [] { return v{single_array({4, 4}), single_array({0, 2})}; },
         pooling_count},
        {"2 x 0 pool", 2, [] { return v{single_array({4, 4}), single_array({2, 0})}; },
         pooling_count},
        {"pool 0", 2, [] { return v{double_array({4, 4}), double_pool(0, 2)}; }, pooling_values},
        {"pool -1", 2, [] { return v{double_array({4, 4}), double_pool(2, -1)}; }, pooling_values},
        {"pool 1.5", 2, [] { return v{double_array({4, 4}), double_pool(1.5, 2)}; },
         pooling_values},
        {"pool Inf", 2, [=] { return v{double_array({4, 4}), double_pool(inf, 2)}; },
         pooling_values},
        {"pool -Inf", 2, [=] { return v{double_array({4, 4}), double_pool(2, -inf)}; },
         pooling_values},
        {"pool NaN", 2, [=] { return v{double_array({4, 4}), double_pool(2, nan)}; },
         pooling_values},
        {"pool -0", 2, [] { return v{double_array({4, 4}), double_pool(-0.0, 2)}; },
         pooling_values},
        {"pool 2^31", 2, [] { return v{double_array({4, 4}), double_pool(2147483648.0, 1)}; },
         pooling_values},
        {"single pool 2147483647 rounds to 2^31", 2,
         [] { return v{single_array({4, 4}), single_pool(2147483647.0f, 1)}; }, pooling_values},
        {"tiny fraction", 2, [] { return v{single_array({4, 4}), single_pool(1.0000001f, 1)}; },
         pooling_values},
        {"bad pool and huge x: pool first", 2,
         [] { return v{standin_describe(mxSINGLE_CLASS, {65536, 65536}), single_pool(0, 2)}; },
         pooling_values},
        {"65536 x 65536 x", 2,
         [] { return v{standin_describe(mxSINGLE_CLASS, {65536, 65536}), single_pool(2, 2)}; },
         data_too_large},
        {"65536 x 65536 x 0: rows x cols past the limit before a zero", 2,
         [] { return v{standin_describe(mxSINGLE_CLASS, {65536, 65536, 0}), single_pool(2, 2)}; },
         data_too_large},
        {"46341 x 46341 x", 2,
         [] { return v{standin_describe(mxDOUBLE_CLASS, {46341, 46341}), double_pool(2, 2)}; },
         data_too_large},
        {"product of four sizes past the limit", 2,
         [] {
             return v{standin_describe(mxSINGLE_CLASS, {256, 256, 256, 128}), single_pool(2, 2)};
         },
         data_too_large},
        {"huge and zero-sized beyond the fourth: size first", 2,
         [] {
             return v{standin_describe(mxSINGLE_CLASS, {65536, 65536, 1, 1, 0}),
                      single_pool(2, 2)};
         },
         data_too_large},
        {"4 x 4 x 2 x 3 x 0", 2,
         [] { return v{single_array({4, 4, 2, 3, 0}), single_pool(2, 2)}; }, data_empty_beyond_four},
        {"4 x 4 x 2 x 3 x 2 x 0", 2,
         [] { return v{single_array({4, 4, 2, 3, 2, 0}), single_pool(2, 2)}; }, data_empty_beyond_four},
    };
}

TEST(Checks, EachBadCallEndsWithItsMessageAndNoOutput) {
    for (pooling kind : both_kinds) {
        for (const check_case& c : check_cases()) {
            std::vector<mxArray*> inputs = c.make_inputs();
            std::vector<const mxArray*> args(inputs.begin(), inputs.end());
            standin_result r = call_plugin(plugin(kind), c.nlhs, args);
            EXPECT_TRUE(r.failed) << name_of(kind) << ", " << c.what;
            EXPECT_EQ(r.message, c.message) << name_of(kind) << ", " << c.what;
            standin_free_outputs(r);
            for (mxArray* a : inputs) standin_destroy(a);
        }
    }
}

// ---------------------------------------------------------------- support
// The tests' own checks see the faults they are there for: a -0 for a +0,
// an index one off past 2^24, an array a call leaves behind.

TEST(Support, ComparisonsSeeEveryBit) {
    EXPECT_FALSE(same_bits(-0.0, 0.0));
    EXPECT_FALSE(same_bits(-0.0f, 0.0f));
    EXPECT_NONFATAL_FAILURE(
        expect_pooled(pooled<double>{{-0.0}, {1}}, pooled<double>{{0.0}, {1}}, "zeros"),
        "window 0 value");
    EXPECT_NONFATAL_FAILURE(expect_pooled(pooled<float>{{1}, {16777216.0f}},
                                          pooled<float>{{1}, {16777218.0f}}, "index"),
                            "window 0 index");
}

mxArray* stray_array = nullptr;

extern "C" void leaves_an_array_behind(int, mxArray* plhs[], int, const mxArray*[]) {
    const mwSize dims[1] = {1};
    plhs[0] = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
    plhs[1] = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
    stray_array = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
}

extern "C" void creates_then_fails(int, mxArray* plhs[], int, const mxArray*[]) {
    const mwSize dims[1] = {1};
    plhs[0] = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
    mexErrMsgTxt("fails");
}

TEST(Support, CallPluginSeesArraysLeftBehind) {
    EXPECT_NONFATAL_FAILURE(
        {
            standin_result r = call_plugin(leaves_an_array_behind, 2, {});
            standin_free_outputs(r);
        },
        "left arrays alive besides its outputs");
    standin_destroy(stray_array);
    EXPECT_NONFATAL_FAILURE(call_plugin(creates_then_fails, 2, {}),
                            "a failed call created arrays");
}

// ---------------------------------------------------------------- shapes

TEST(Shapes, OverviewExample) {
    std::vector<float> x(6 * 5 * 3 * 2);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    for (float& v : x) v = uniform(rng);
    for (pooling kind : both_kinds) {
        call_outputs<float> out = pool_values<float>(kind, {6, 5, 3, 2}, x, {2, 2});
        EXPECT_EQ(out.value_dims, (std::vector<mwSize>{3, 3, 3, 2}));
        EXPECT_EQ(out.idx_dims, (std::vector<mwSize>{54, 1}));
        for (size_t i = 0; i < out.result.idxs.size(); ++i) {
            const size_t tile = i / 9;
            EXPECT_GE(out.result.idxs[i], 30.0f * static_cast<float>(tile) + 1) << i;
            EXPECT_LE(out.result.idxs[i], 30.0f * static_cast<float>(tile) + 30) << i;
        }
        expect_pooled(oracle_pool<float>(kind, {6, 5, 3, 2}, x, 2, 2), out.result,
                      name_of(kind));
        if (kind == pooling::max) {
            for (size_t i = 0; i < out.result.idxs.size(); ++i) {
                EXPECT_EQ(x[static_cast<size_t>(out.result.idxs[i]) - 1], out.result.values[i]);
            }
        }
    }
}

struct shape_case {
    std::vector<mwSize> x_dims;
    std::vector<double> pool;
    std::vector<mwSize> value_dims;
    mwSize n_pooled;
};

// As a host stores them: trailing singleton sizes dropped, idxs a column.
TEST(Shapes, OutputSizesFollowTheInput) {
    const std::vector<shape_case> cases = {
        {{4, 4}, {2, 2}, {2, 2}, 4},
        {{5, 7}, {2, 3}, {3, 3}, 9},
        {{5, 7, 3}, {2, 3}, {3, 3, 3}, 27},
        {{5, 7, 1, 2}, {2, 3}, {3, 3, 1, 2}, 18},
        {{4, 4, 2, 3, 2}, {2, 2}, {2, 2, 2, 3}, 24},
        {{3, 3}, {5, 7}, {1, 1}, 1},
        {{0, 4}, {2, 2}, {0, 2}, 0},
        {{4, 0}, {2, 2}, {2, 0}, 0},
        {{4, 4, 0}, {2, 2}, {2, 2, 0}, 0},
        {{4, 4, 3, 0}, {2, 2}, {2, 2, 3, 0}, 0},
        {{0, 0, 3, 2}, {2, 2}, {0, 0, 3, 2}, 0},
        // Empty, with sizes whose product passes 2^31 unless taken in order:
        // under UBSan an overflow shows; without the early end a hang.
        {{4, 4, 0, 2147483647}, {2, 2}, {2, 2, 0, 2147483647}, 0},
        {{0, 2147483647, 2147483647}, {1, 1}, {0, 2147483647, 2147483647}, 0},
        {{0, 18, 16777217, 183, 96}, {2, 2}, {0, 9, 16777217, 183}, 0},
    };
    for (pooling kind : both_kinds) {
        for (const shape_case& c : cases) {
            mxArray* xa = standin_create(mxDOUBLE_CLASS, c.x_dims);
            mxArray* pa = make_input<double>({1, static_cast<mwSize>(c.pool.size())}, c.pool);
            call_outputs<double> out = pool_ok<double>(kind, xa, pa);
            EXPECT_EQ(out.value_dims, c.value_dims) << name_of(kind);
            EXPECT_EQ(out.idx_dims, (std::vector<mwSize>{c.n_pooled, 1})) << name_of(kind);
            standin_destroy(xa);
            standin_destroy(pa);
        }
    }
}

TEST(Shapes, PoolGivenAsRowColumnOrLongerVector) {
    std::vector<double> x(35);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>((i * 17) % 35);
    for (pooling kind : both_kinds) {
        const pooled<double> expected = oracle_pool<double>(kind, {5, 7, 1, 1}, x, 2, 3);
        for (const std::vector<mwSize>& pool_dims : {std::vector<mwSize>{1, 2}, {2, 1}}) {
            mxArray* xa = make_input<double>({5, 7}, x);
            mxArray* pa = make_input<double>(pool_dims, {2, 3});
            expect_pooled(expected, pool_ok<double>(kind, xa, pa).result, "row or column pool");
            standin_destroy(xa);
            standin_destroy(pa);
        }
        expect_pooled(expected, pool_values<double>(kind, {5, 7}, x, {2, 3, 9}).result,
                      "third element ignored");
    }
}

// Only the first four dimensions are pooled; the rest of x is ignored.
TEST(Shapes, FiveDimensionalInputPoolsItsFirstFour) {
    std::vector<float> x(4 * 4 * 2 * 3 * 2);
    // Elements past the first 96 are the largest, so reading one would show.
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i < 96 ? i : 1000 + i);
    for (pooling kind : both_kinds) {
        call_outputs<float> out = pool_values<float>(kind, {4, 4, 2, 3, 2}, x, {2, 2});
        std::vector<float> first(x.begin(), x.begin() + 96);
        expect_pooled(oracle_pool<float>(kind, {4, 4, 2, 3}, first, 2, 2), out.result, "5-D");
    }
}

// ---------------------------------------------------------------- values

constexpr double lowest_marker = -std::numeric_limits<double>::max();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct value_case {
    const char* what;
    pooling kind;
    std::vector<mwSize> dims;
    std::vector<double> x;  // column-major
    std::vector<double> pool;
    std::vector<double> values;
    std::vector<double> idxs;
};

// The lowest finite value of double stands for that of the call's type.
template <typename T>
std::vector<T> in_type(const std::vector<double>& v) {
    std::vector<T> out;
    for (double d : v) out.push_back(d == lowest_marker ? std::numeric_limits<T>::lowest()
                                                        : static_cast<T>(d));
    return out;
}

const std::vector<value_case> value_cases = {
    {"4x4 1..16", pooling::max, {4, 4}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
     {2, 2}, {6, 8, 14, 16}, {6, 8, 14, 16}},
    {"3x3 1..9 cut off", pooling::max, {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 2},
     {5, 6, 8, 9}, {5, 6, 8, 9}},
    {"five rows in windows of two", pooling::max, {5, 1}, {1, 5, 2, 4, 3}, {2, 1}, {5, 4, 3},
     {2, 4, 5}},
    {"pool larger than the image", pooling::max, {3, 3}, {1, 2, 3, 4, 9, 6, 7, 8, 5}, {5, 7},
     {9}, {5}},
    {"ties: first in visiting order", pooling::max, {2, 2}, {7, 7, 7, 7}, {2, 2}, {7}, {1}},
    {"tie in a later column loses", pooling::max, {2, 2}, {1, 7, 7, 3}, {2, 2}, {7}, {2}},
    {"NaN never chosen", pooling::max, {2, 2}, {nan, 2, 1, nan}, {2, 2}, {2}, {2}},
    {"all NaN: no choice", pooling::max, {2, 2}, {nan, nan, nan, nan}, {2, 2}, {lowest_marker},
     {0}},
    {"all -Inf: no choice", pooling::max, {2, 2}, {-inf, -inf, -inf, -inf}, {2, 2},
     {lowest_marker}, {0}},
    {"all lowest finite: no choice", pooling::max, {2, 1}, {lowest_marker, lowest_marker},
     {2, 2}, {lowest_marker}, {0}},
    {"no choice in a later tile points before it", pooling::max, {1, 2, 2}, {3, 4, nan, -inf},
     {1, 2}, {4, lowest_marker}, {2, 2}},
    {"no choice in a later window points before its image, not the window", pooling::max,
     {2, 2}, {1, 2, nan, nan}, {2, 1}, {2, lowest_marker}, {2, 0}},
    {"-0 before +0", pooling::max, {2, 1}, {-0.0, 0.0}, {2, 1}, {-0.0}, {1}},
    {"+0 before -0", pooling::max, {2, 1}, {0.0, -0.0}, {2, 1}, {0.0}, {1}},
    {"+Inf chosen, first of several", pooling::max, {2, 2}, {1, inf, inf, 2}, {2, 2}, {inf},
     {2}},
    {"all negative", pooling::max, {2, 2}, {-5, -3, -4, -9}, {2, 2}, {-3}, {2}},
    {"mean 4x4 1..16", pooling::mean, {4, 4},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {2, 2}, {3.5, 5.5, 11.5, 13.5},
     {6, 8, 14, 16}},
    {"mean of cut-off windows over the full area", pooling::mean, {3, 3},
     {1, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 2}, {1, 0.5, 0.5, 0.25}, {5, 6, 8, 9}},
    {"mean: pool taller than the tile", pooling::mean, {3, 2}, {1, 2, 2, 3, 1, 1}, {5, 1},
     {1, 1}, {3, 6}},
    {"mean of -0 is +0", pooling::mean, {2, 2}, {-0.0, -0.0, -0.0, -0.0}, {2, 2}, {0.0}, {4}},
    {"mean carries NaN", pooling::mean, {2, 1}, {1, nan}, {2, 1}, {nan}, {2}},
    {"mean carries Inf", pooling::mean, {2, 1}, {inf, 1}, {2, 1}, {inf}, {2}},
    {"mean of +Inf and -Inf", pooling::mean, {2, 1}, {inf, -inf}, {2, 1}, {nan}, {2}},
};

template <typename T>
void run_value_cases() {
    for (const value_case& c : value_cases) {
        call_outputs<T> out = pool_values<T>(c.kind, c.dims, in_type<T>(c.x), in_type<T>(c.pool));
        expect_pooled(pooled<T>{in_type<T>(c.values), in_type<T>(c.idxs)}, out.result,
                      std::string(c.what) + (sizeof(T) == 4 ? " (single)" : " (double)"));
    }
}

TEST(Values, NamedCasesSingle) { run_value_cases<float>(); }
TEST(Values, NamedCasesDouble) { run_value_cases<double>(); }

// The area is a product in the element type: single cannot hold 16785409.
TEST(Values, MeanAreaIsRoundedInSingle) {
    EXPECT_TRUE(same_bits(pool_values<float>(pooling::mean, {1, 1}, {1}, {4097, 4097}).result.values[0],
                          1.0f / 16785408.0f));
    EXPECT_TRUE(same_bits(pool_values<double>(pooling::mean, {1, 1}, {1}, {4097, 4097}).result.values[0],
                          1.0 / 16785409.0));
}

// Pool sizes up to the int32 limit walk without overflow.
TEST(Values, LargestPoolSizes) {
    const std::vector<double> x = {1, 2, 3, 4, 9, 6, 7, 8, 5};
    call_outputs<double> max = pool_values<double>(pooling::max, {3, 3}, x, {2147483647, 2147483647});
    expect_pooled(pooled<double>{{9}, {5}}, max.result, "max, pool 2^31-1");
    call_outputs<double> mean = pool_values<double>(pooling::mean, {3, 3}, x, {2147483647, 1});
    expect_pooled(pooled<double>{{6 / 2147483647.0, 19 / 2147483647.0, 20 / 2147483647.0},
                                 {3, 6, 9}},
                  mean.result, "mean, pool 2^31-1");
    const std::vector<float> xf = in_type<float>(x);
    call_outputs<float> maxf = pool_values<float>(pooling::max, {3, 3}, xf, {2147483520.0f, 2});
    expect_pooled(pooled<float>{{9, 8}, {5, 8}}, maxf.result, "single, largest pool below 2^31");
}

// Random shapes, pool sizes and values with planted ties, NaN, infinities
// and signed zeros, against the oracle.
template <typename T>
void sweep_against_oracle(uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const T specials[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                          -std::numeric_limits<T>::infinity(), std::numeric_limits<T>::lowest(),
                          T(-0.0), T(0.0), T(1), T(1)};
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<mwSize> dims = {pick(0, 9), pick(0, 9)};
        const int extra = pick(0, 3);
        for (int d = 0; d < extra; ++d) dims.push_back(pick(1, 3));
        std::vector<int64_t> dims4 = {dims[0], dims[1], 1, 1};
        for (size_t d = 2; d < 4 && d < dims.size(); ++d) dims4[d] = dims[d];
        size_t count = 1;
        for (mwSize s : dims) count *= static_cast<size_t>(s);
        std::vector<T> x(count);
        for (T& v : x) {
            v = pick(0, 5) == 0 ? specials[pick(0, 7)] : static_cast<T>(pick(-20, 20)) / T(4);
        }
        const int prows = pick(1, dims[0] + 2), pcols = pick(1, dims[1] + 2);
        for (pooling kind : both_kinds) {
            call_outputs<T> out =
                pool_values<T>(kind, dims, x, {static_cast<T>(prows), static_cast<T>(pcols)});
            const size_t pooled_4d = static_cast<size_t>(dims4[0] * dims4[1] * dims4[2] * dims4[3]);
            std::vector<T> first(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(pooled_4d, x.size())));
            std::ostringstream what;
            what << name_of(kind) << " trial " << trial << " pool " << prows << "x" << pcols;
            expect_pooled(oracle_pool<T>(kind, dims4, first, prows, pcols), out.result, what.str());
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(Values, RandomShapesMatchOracleSingle) { sweep_against_oracle<float>(1); }
TEST(Values, RandomShapesMatchOracleDouble) { sweep_against_oracle<double>(2); }

// ---------------------------------------------------------------- limits
// Real arrays of more than 2^24 elements (a few hundred MB at most): the
// outputs are poisoned and guarded, so any element left unwritten or
// written out of bounds shows.

// A traced build writes several lines for every element: for these calls,
// gigabytes. The ordinary and pinned builds run them.
constexpr bool too_large_to_trace = CONFIGURED_WITH_TRACE;

// Beyond 2^24 a single index rounds to the nearest single value, ties to
// even; double holds every index exactly. Also a tall tile whose window
// count single-precision division would get wrong.
TEST(Limits, IndicesPastTwoToTheTwentyFour) {
    if (too_large_to_trace) GTEST_SKIP() << "too large to trace";
    const mwSize rows = 16777222;
    std::vector<float> xf(static_cast<size_t>(rows), 1.0f);
    call_outputs<float> outf = pool_values<float>(pooling::max, {rows, 1}, xf, {1, 1});
    ASSERT_EQ(outf.result.idxs.size(), static_cast<size_t>(rows));
    EXPECT_EQ(outf.value_dims, (std::vector<mwSize>{rows, 1}));
    EXPECT_EQ(outf.result.idxs[16777215], 16777216.0f);  // index 16777216: exact
    EXPECT_EQ(outf.result.idxs[16777216], 16777216.0f);  // 16777217
    EXPECT_EQ(outf.result.idxs[16777218], 16777220.0f);  // 16777219
    EXPECT_EQ(outf.result.idxs[16777220], 16777220.0f);  // 16777221

    std::vector<double> xd(static_cast<size_t>(rows), 1.0);
    call_outputs<double> outd = pool_values<double>(pooling::mean, {rows, 1}, xd, {1, 1});
    ASSERT_EQ(outd.result.idxs.size(), static_cast<size_t>(rows));
    for (size_t i = 16777214; i < static_cast<size_t>(rows); ++i) {
        EXPECT_EQ(outd.result.idxs[i], static_cast<double>(i + 1));
    }
}

// Eight tiles of 2049 x 1025, cut off at both edges, so the last tiles'
// indices pass 2^24; repeating values plant ties, and some NaN.
template <typename T>
void pool_many_tiles_past_two_to_the_twenty_four() {
    const std::vector<mwSize> dims = {2049, 1025, 4, 2};
    const size_t count = size_t{2049} * 1025 * 4 * 2;
    ASSERT_GT(count, size_t{16777216});
    std::vector<T> x(count);
    for (size_t i = 0; i < count; ++i) {
        x[i] = i % 997 == 0 ? std::numeric_limits<T>::quiet_NaN()
                            : static_cast<T>(static_cast<int>((i * 2654435761u) % 1000) - 500);
    }
    for (pooling kind : both_kinds) {
        call_outputs<T> out = pool_values<T>(kind, dims, x, {2, 2});
        EXPECT_EQ(out.value_dims, (std::vector<mwSize>{1025, 513, 4, 2})) << name_of(kind);
        EXPECT_EQ(out.idx_dims, (std::vector<mwSize>{1025 * 513 * 8, 1})) << name_of(kind);
        expect_pooled(oracle_pool<T>(kind, {2049, 1025, 4, 2}, x, 2, 2), out.result,
                      name_of(kind));
    }
}

TEST(Limits, ManyTilesPastTwoToTheTwentyFourSingle) {
    if (too_large_to_trace) GTEST_SKIP() << "too large to trace";
    pool_many_tiles_past_two_to_the_twenty_four<float>();
}
TEST(Limits, ManyTilesPastTwoToTheTwentyFourDouble) {
    if (too_large_to_trace) GTEST_SKIP() << "too large to trace";
    pool_many_tiles_past_two_to_the_twenty_four<double>();
}

}  // namespace
