// Every plug-in of plugins.list (the kernels' registry, pooling_kernels.h)
// called through the stand-in host, as a host calls them: loaded from
// their plug-in files, outputs poisoned before filling.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "expected_messages.h"
#include "pooling_support.h"
#include "worked_cases.h"

namespace {

// The table is built once, on the first call, and kept until the process ends. It is indexed by
// the kernel's place in the registry, so the list of plug-ins and the registry must keep the same
// order, or a kernel would be tested through another one's plug-in.
mex_entry plugin(const pooling_kernel& k) {
    static const std::vector<mex_entry> entries = POOLING_DELIVERED_PLUGINS();
    return entries[kernel_index(k)];
}

const char* name_of(const pooling_kernel& k) { return k.command; }

// One successful call: the two outputs with their shapes.
template <typename T>
struct call_outputs {
    // The shapes are kept beside the result because pooled<T> holds the values and indices only as
    // flat vectors.
    std::vector<mwSize> value_dims, idx_dims;
    pooled<T> result;
};

template <typename T>
call_outputs<T> pool_ok(const pooling_kernel& kernel, const mxArray* x, const mxArray* pool) {
    // The poison must be chosen before the call, since the plug-in creates its outputs during it.
    // An element the kernel leaves unwritten then fails the comparison with the expected values.
    standin_set_fill(standin_fill_poison);
    // The count of stray writes is compared with its own earlier value, not with zero, so a stray
    // write counted in one call is not blamed on the next.
    const int outside_before = standin_writes_outside_arrays();
    standin_result r = call_plugin(plugin(kernel), 2, {x, pool});
    call_outputs<T> out;
    EXPECT_FALSE(r.failed) << name_of(kernel) << ": " << r.message;
    // With a failed call or a wrong number of outputs there is nothing to index, so the caller
    // gets empty vectors, which then fail its own comparison of shapes or values.
    if (r.failed || r.outputs.size() != 2) return out;
    EXPECT_EQ(mxGetClassID(r.outputs[0]), class_of<T>());
    EXPECT_EQ(mxGetClassID(r.outputs[1]), class_of<T>());
    out.value_dims = standin_dims(r.outputs[0]);
    out.idx_dims = standin_dims(r.outputs[1]);
    // The values are copied into vectors here, because standin_free_outputs gives up the arrays a
    // few lines on.
    out.result.values = read_values<T>(r.outputs[0]);
    out.result.idxs = read_values<T>(r.outputs[1]);
    standin_free_outputs(r);
    EXPECT_EQ(standin_writes_outside_arrays(), outside_before) << name_of(kernel);
    return out;
}

template <typename T>
call_outputs<T> pool_values(const pooling_kernel& kernel, const std::vector<mwSize>& dims,
                            const std::vector<T>& x, const std::vector<T>& pool) {
    mxArray* xa = make_input<T>(dims, x);
    // The pool becomes a 1 x n row of whatever length the caller gives, so a test can also pass
    // three elements.
    mxArray* pa = make_input<T>({1, static_cast<mwSize>(pool.size())}, pool);
    call_outputs<T> out = pool_ok<T>(kernel, xa, pa);
    standin_destroy(xa);
    standin_destroy(pa);
    return out;
}

// ---------------------------------------------------------------- checks

struct check_case {
    const char* what;
    // The number of outputs asked for, which the plug-in sees as its nlhs.
    int nlhs;
    // A function rather than ready arrays: the inputs are made just before each call and destroyed
    // after it, so no two calls share an array.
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

// The cases with two faults fix the order of the checks: input count, output count, class of x,
// class of the pool, sparse storage, dimensions of x and then of the pool, same type, number of
// pool elements, their values, size of x, and last a zero size beyond the fourth. Moving a check
// in the plug-ins changes which message such a call ends with.
std::vector<check_case> check_cases() {
    // The lambdas that use these two run after this function has returned, so they capture them by
    // value with [=]; a capture by reference would dangle.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using namespace expected_messages;
    using v = std::vector<mxArray*>;
    // Several numbers sit right at a limit. 46341 x 46341 is 2147488281, just past 2147483647,
    // while 46340 squared would still fit. 2147483647.0f is already 2147483648 when the plug-in
    // sees it, as singles are 128 apart just below 2^31. 1.0000001f is the next single above 1,
    // the smallest fraction a single pool can show there.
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
             // The product is 2^8 * 2^8 * 2^8 * 2^7 = 2^31, one more than an int32 holds, while
             // rows x cols is only 65536. A check of the tile size alone would let this through.
             return v{standin_describe(mxSINGLE_CLASS, {256, 256, 256, 128}), single_pool(2, 2)};
         },
         data_too_large},
        {"huge and zero-sized beyond the fourth: size first", 2,
         [] {
             // Both faults at once: 65536 x 65536 is 2^32, and the fifth size is zero. The total
             // number of elements is zero, so a check on the whole product would miss the size.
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
    for (const pooling_kernel& kernel : pooling_kernels()) {
        for (const check_case& c : check_cases()) {
            std::vector<mxArray*> inputs = c.make_inputs();
            // The call takes pointers to const, while standin_destroy needs the plain ones, so
            // both vectors hold the same arrays.
            std::vector<const mxArray*> args(inputs.begin(), inputs.end());
            standin_result r = call_plugin(plugin(kernel), c.nlhs, args);
            // These are EXPECT and not ASSERT so that a failed check still goes on to free the
            // outputs and inputs, and to run the remaining cases.
            EXPECT_TRUE(r.failed) << name_of(kernel) << ", " << c.what;
            EXPECT_EQ(r.message, c.message) << name_of(kernel) << ", " << c.what;
            // Frees what a call returned if it succeeded against expectation. That a failed call
            // leaves no arrays is checked inside call_plugin, which CallPluginSeesArraysLeftBehind
            // shows.
            standin_free_outputs(r);
            for (mxArray* a : inputs) standin_destroy(a);
        }
    }
}

// ---------------------------------------------------------------- support
// The tests' own checks see the faults they are there for: a -0 for a +0,
// an index one off past 2^24, an array a call leaves behind.

TEST(Support, ComparisonsSeeEveryBit) {
    // With == the two zeros are equal, so a kernel that lost the sign of a zero would pass.
    // same_bits tells them apart.
    EXPECT_FALSE(same_bits(-0.0, 0.0));
    EXPECT_FALSE(same_bits(-0.0f, 0.0f));
    // The macro passes only if the statement gives exactly one non-fatal failure whose text
    // contains the given string, so the message must also name the window and say whether the
    // value or the index is wrong.
    EXPECT_NONFATAL_FAILURE(
        expect_pooled(pooled<double>{{-0.0}, {1}}, pooled<double>{{0.0}, {1}}, "zeros"),
        "window 0 value");
    // 16777216 and 16777218 are neighbours in single, where the step above 2^24 is 2. This is the
    // smallest difference an index can have there, and a comparison within a few units in the last
    // place, as EXPECT_FLOAT_EQ makes, would accept it.
    EXPECT_NONFATAL_FAILURE(expect_pooled(pooled<float>{{1}, {16777216.0f}},
                                          pooled<float>{{1}, {16777218.0f}}, "index"),
                            "window 0 index");
}

// Holds the extra array of leaves_an_array_behind, which has no other way to hand it out, so that
// the test can destroy it afterwards.
mxArray* stray_array = nullptr;

// Has the signature of a mexFunction, so call_plugin takes it like a plug-in's entry. It fills
// both outputs properly and makes a third array that is in neither.
extern "C" void leaves_an_array_behind(int, mxArray* plhs[], int, const mxArray*[]) {
    const mwSize dims[1] = {1};
    plhs[0] = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
    plhs[1] = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
    stray_array = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
}

// The array is created before the error, the order a plug-in must avoid: checks come first,
// outputs after them.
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
    // The stray array is not among the outputs, so standin_free_outputs did not reach it and it
    // has to be destroyed by hand.
    standin_destroy(stray_array);
    EXPECT_NONFATAL_FAILURE(call_plugin(creates_then_fails, 2, {}),
                            "a failed call created arrays");
}

// For a kernel that chooses an element (chooses_element): each window's
// index names an element of its own tile, whose bits are its value, or,
// with nothing chosen, the element just before that tile. A property
// that holds whatever the kernel chooses, checked without its reference.
template <typename T>
void expect_values_at_indices(const std::vector<int64_t>& dims4, const std::vector<T>& x,
                              int64_t prows, int64_t pcols, const pooled<T>& out,
                              const std::string& what) {
    // For a 6 x 5 tile with a 2 x 2 pool this is 30 elements, and the next line gives 3 * 3 = 9
    // windows.
    const int64_t tile_size = dims4[0] * dims4[1];
    // Both divisions round up, so a cut-off window counts: (5 + 2 - 1) / 2 = 3. An empty tile has
    // zero windows, and the division in the loop then relies on idxs being empty too.
    const int64_t tile_windows =
        ((dims4[0] + prows - 1) / prows) * ((dims4[1] + pcols - 1) / pcols);
    for (size_t i = 0; i < out.idxs.size(); ++i) {
        // The integer division must come first, as it finds the tile. With 9 windows and 30
        // elements per tile, window 20 is in tile 20 / 9 = 2, and 60 elements lie before it, so
        // its index must be 61 to 90, or 60 for nothing chosen.
        const int64_t before_tile = static_cast<int64_t>(i) / tile_windows * tile_size;
        // Exact only while T holds the index exactly. In single, 16777217 is stored as 16777216
        // and would name the wrong element, so the tests past 2^24 do not use this function.
        const int64_t idx = static_cast<int64_t>(out.idxs[i]);
        // ASSERT leaves the function here, before an index outside the tile is used to read x.
        ASSERT_TRUE(idx >= before_tile && idx <= before_tile + tile_size)
            << what << ", window " << i << ": index " << idx << " outside its tile";
        // An index equal to before_tile means nothing was chosen, so there is no element to
        // compare; in the first tile it is 0, and idx - 1 would lie before the start of x. Other
        // indices count from 1, hence the - 1 in the subscripts.
        if (idx > before_tile) {
            EXPECT_TRUE(same_bits(x[static_cast<size_t>(idx - 1)], out.values[i]))
                << what << ", window " << i << ": value " << out.values[i] << ", x(" << idx
                << ") " << x[static_cast<size_t>(idx - 1)];
        }
    }
}

// ---------------------------------------------------------------- shapes

TEST(Shapes, OverviewExample) {
    std::vector<float> x(6 * 5 * 3 * 2);
    // A fixed seed, so a failure comes back on the next run with the same standard library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    for (float& v : x) v = uniform(rng);
    for (const pooling_kernel& kernel : pooling_kernels()) {
        call_outputs<float> out = pool_values<float>(kernel, {6, 5, 3, 2}, x, {2, 2});
        EXPECT_EQ(out.value_dims, (std::vector<mwSize>{3, 3, 3, 2}));
        // One index per window over all tiles: 3 * 3 * 3 * 2 = 54, as a column and not in the
        // shape of the values.
        EXPECT_EQ(out.idx_dims, (std::vector<mwSize>{54, 1}));
        for (size_t i = 0; i < out.result.idxs.size(); ++i) {
            // Each tile has 9 windows and 30 elements, so windows 9 to 17 belong to tile 1 and
            // must have indices 31 to 60. The index just before the tile, which stands for nothing
            // chosen, is not accepted here, since x holds no NaN.
            const size_t tile = i / 9;
            EXPECT_GE(out.result.idxs[i], 30.0f * static_cast<float>(tile) + 1) << i;
            EXPECT_LE(out.result.idxs[i], 30.0f * static_cast<float>(tile) + 30) << i;
        }
        expect_pooled(kernel.reference<float>({6, 5, 3, 2}, x, 2, 2), out.result,
                      name_of(kernel));
        // A choosing kernel's indices read its values back: x(idxs) is
        // its values(:).
        if (kernel.chooses_element) {
            // Left out for the other kernels, whose value need not be an element of x: a mean, for
            // example, has none to read back.
            expect_values_at_indices<float>({6, 5, 3, 2}, x, 2, 2, out.result, name_of(kernel));
        }
    }
}

// One input shape and pool with the shapes expected of both outputs. n_pooled is the number of
// windows over the first four dimensions: 5 x 7 x 1 x 2 with pool 2 x 3 gives 3 * 3 * 1 * 2 = 18.
struct shape_case {
    std::vector<mwSize> x_dims;
    std::vector<double> pool;
    std::vector<mwSize> value_dims;
    mwSize n_pooled;
};

// As a host stores them: trailing singleton sizes dropped, idxs a column.
TEST(Shapes, OutputSizesFollowTheInput) {
    // The empty inputs keep their other sizes: 0 x 4 with pool 2 x 2 gives 0 x 2, because only the
    // zero side has no windows. A pool larger than the tile gives one window, and a fifth size
    // does not appear in the output.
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
    for (const pooling_kernel& kernel : pooling_kernels()) {
        for (const shape_case& c : cases) {
            // Only shapes are compared, so x is created without giving it values.
            mxArray* xa = standin_create(mxDOUBLE_CLASS, c.x_dims);
            mxArray* pa = make_input<double>({1, static_cast<mwSize>(c.pool.size())}, c.pool);
            call_outputs<double> out = pool_ok<double>(kernel, xa, pa);
            EXPECT_EQ(out.value_dims, c.value_dims) << name_of(kernel);
            EXPECT_EQ(out.idx_dims, (std::vector<mwSize>{c.n_pooled, 1})) << name_of(kernel);
            standin_destroy(xa);
            standin_destroy(pa);
        }
    }
}

TEST(Shapes, PoolGivenAsRowColumnOrLongerVector) {
    std::vector<double> x(35);
    // 17 and 35 share no factor, so this is a reordering of 0 to 34 with no value twice. No window
    // has a tie, and its largest element is in one place only.
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>((i * 17) % 35);
    for (const pooling_kernel& kernel : pooling_kernels()) {
        // The two pool sizes differ, as do the sides of the tile, so a kernel that took rows for
        // columns would give other results.
        const pooled<double> expected = kernel.reference<double>({5, 7, 1, 1}, x, 2, 3);
        for (const std::vector<mwSize>& pool_dims : {std::vector<mwSize>{1, 2}, {2, 1}}) {
            mxArray* xa = make_input<double>({5, 7}, x);
            mxArray* pa = make_input<double>(pool_dims, {2, 3});
            expect_pooled(expected, pool_ok<double>(kernel, xa, pa).result, "row or column pool");
            standin_destroy(xa);
            standin_destroy(pa);
        }
        // The same expected result must come from a pool of three elements: the first two are
        // used, and the 9 neither counts nor causes an error.
        expect_pooled(expected, pool_values<double>(kernel, {5, 7}, x, {2, 3, 9}).result,
                      "third element ignored");
    }
}

// Only the first four dimensions are pooled; the rest of x is ignored.
TEST(Shapes, FiveDimensionalInputPoolsItsFirstFour) {
    // 4 * 4 * 2 * 3 = 96 elements belong to the first four dimensions, and the fifth doubles that
    // to 192.
    std::vector<float> x(4 * 4 * 2 * 3 * 2);
    // Elements past the first 96 are the largest, so reading one would show.
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i < 96 ? i : 1000 + i);
    for (const pooling_kernel& kernel : pooling_kernels()) {
        call_outputs<float> out = pool_values<float>(kernel, {4, 4, 2, 3, 2}, x, {2, 2});
        // The reference gets just these 96 elements with four sizes, so nothing past them can
        // reach the expected result.
        std::vector<float> first(x.begin(), x.begin() + 96);
        expect_pooled(kernel.reference<float>({4, 4, 2, 3}, first, 2, 2), out.result, "5-D");
    }
}

// ---------------------------------------------------------------- values

// The hand-worked cases (worked_cases()), which the Octave suite reads
// too, each of a command of plugins.list.

template <typename T>
void run_value_cases() {
    for (const worked_case& c : worked_cases()) {
        const pooling_kernel* kernel = find_kernel(c.command);
        if (kernel == nullptr) continue;  // NamedCasesCoverEveryKernel says so
        const std::vector<mwSize> dims(c.dims.begin(), c.dims.end());
        // x and the pool are converted for each type, because a marker such as highest stands for
        // the largest value of the type in use. The dimensions are passed as the case gives them,
        // not padded to four as for the direct kernel calls, so the plug-in itself has to handle
        // shorter lists.
        call_outputs<T> out = pool_values<T>(*kernel, dims, in_type<T>(c.x), in_type<T>(c.pool));
        expect_pooled(expected_of<T>(c), out.result,
                      c.command + ", " + c.what + (sizeof(T) == 4 ? " (single)" : " (double)"));
    }
}

TEST(Values, NamedCasesRead) { expect_worked_cases_read(); }
TEST(Values, NamedCasesSingle) { run_value_cases<float>(); }
TEST(Values, NamedCasesDouble) { run_value_cases<double>(); }

// Every kernel has hand-worked cases, and every case a kernel.
TEST(Values, NamedCasesCoverEveryKernel) {
    // A new kernel fails here until the file of worked cases has at least one line for its
    // command.
    for (const pooling_kernel& kernel : pooling_kernels()) {
        bool any = false;
        for (const worked_case& c : worked_cases()) any = any || c.command == kernel.command;
        EXPECT_TRUE(any) << kernel.command << " has no case in " << WORKED_CASES_FILE;
    }
    // The other direction: run_value_cases skips a case whose command it cannot find, so a
    // misspelt command would go unnoticed without this loop.
    for (const worked_case& c : worked_cases()) {
        EXPECT_NE(find_kernel(c.command), nullptr) << "line " << c.line << ": no plug-in " << c.command;
    }
}

// The area is a product in the element type: single cannot hold 16785409.
TEST(Values, MeanAreaIsRoundedInSingle) {
    // 4097 * 4097 is 16785409, which is odd and above 2^24, where singles are 2 apart. The tie
    // goes to 16785408, while double keeps the exact product. The single element is 1, so the
    // result is 1 / area: the mean divides by the whole window, not by the elements it covers.
    EXPECT_TRUE(same_bits(pool_values<float>(kernel_named("Lumbrin"), {1, 1}, {1}, {4097, 4097}).result.values[0],
                          1.0f / 16785408.0f));
    EXPECT_TRUE(same_bits(pool_values<double>(kernel_named("Lumbrin"), {1, 1}, {1}, {4097, 4097}).result.values[0],
                          1.0 / 16785409.0));
}

// Pool sizes up to the int32 limit walk without overflow.
TEST(Values, LargestPoolSizes) {
    // Stored column by column: the columns are 1 2 3, 4 9 6 and 7 8 5, so the 9 is element 5.
    const std::vector<double> x = {1, 2, 3, 4, 9, 6, 7, 8, 5};
    call_outputs<double> max = pool_values<double>(kernel_named("Krestal"), {3, 3}, x, {2147483647, 2147483647});
    expect_pooled(pooled<double>{{9}, {5}}, max.result, "max, pool 2^31-1");
    // Each column is one window, with sums 6, 19 and 20, divided by the full 2147483647 although
    // only three elements were added. Adding a pool size this large to a row position would
    // overflow an int32 if the window's end were not limited first.
    call_outputs<double> mean = pool_values<double>(kernel_named("Lumbrin"), {3, 3}, x, {2147483647, 1});
    expect_pooled(pooled<double>{{6 / 2147483647.0, 19 / 2147483647.0, 20 / 2147483647.0},
                                 {3, 6, 9}},
                  mean.result, "mean, pool 2^31-1");
    const std::vector<float> xf = in_type<float>(x);
    // 2147483520 is 2^31 - 128, the largest single the check on pool values lets through. Two
    // columns per window give the maxima 9 at element 5 and 8 at element 8.
    call_outputs<float> maxf = pool_values<float>(kernel_named("Krestal"), {3, 3}, xf, {2147483520.0f, 2});
    expect_pooled(pooled<float>{{9, 8}, {5, 8}}, maxf.result, "single, largest pool below 2^31");
}

// Random shapes, pool sizes and values with planted ties, NaN, infinities,
// the lowest and largest finite values, signed zeros and every kernel's
// edge values, against the oracle; and a choosing kernel's values read
// back through its indices.
template <typename T>
void sweep_against_oracle(uint32_t seed) {
    std::mt19937 rng(seed);
    // Both ends are included, which is why last_special below is the size less one.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<T> specials = {std::numeric_limits<T>::quiet_NaN(),
                               std::numeric_limits<T>::infinity(),
                               -std::numeric_limits<T>::infinity(),
                               std::numeric_limits<T>::lowest(),
                               std::numeric_limits<T>::max(),
                               T(-0.0), T(0.0), T(1), T(1)};
    for (const pooling_kernel& kernel : pooling_kernels()) {
        // The edge values of all kernels go into one list, so each kernel also meets those of the
        // others. Adding one changes last_special, and with it the arrays a given seed produces.
        for (T v : kernel.in_type<T>().edge_values()) specials.push_back(v);
    }
    const int last_special = static_cast<int>(specials.size()) - 1;
    for (int trial = 0; trial < 300; ++trial) {
        // Zero rows or columns are drawn too, and the number of dimensions runs from two to five.
        std::vector<mwSize> dims = {pick(0, 9), pick(0, 9)};
        const int extra = pick(0, 3);
        for (int d = 0; d < extra; ++d) dims.push_back(pick(1, 3));
        // The reference wants exactly four sizes, so absent ones become 1 and a fifth is left out.
        std::vector<int64_t> dims4 = {dims[0], dims[1], 1, 1};
        for (size_t d = 2; d < 4 && d < dims.size(); ++d) dims4[d] = dims[d];
        size_t count = 1;
        for (mwSize s : dims) count *= static_cast<size_t>(s);
        std::vector<T> x(count);
        for (T& v : x) {
            // About one element in six is special. The others are quarters from -5 to 5, which
            // both types hold exactly, and with only 41 of them ties within a window are common.
            v = pick(0, 5) == 0 ? specials[static_cast<size_t>(pick(0, last_special))]
                                : static_cast<T>(pick(-20, 20)) / T(4);
        }
        // From 1, since a pool of 0 is an error, up to two more than the side, so windows larger
        // than the tile occur.
        const int prows = pick(1, dims[0] + 2), pcols = pick(1, dims[1] + 2);
        for (const pooling_kernel& kernel : pooling_kernels()) {
            call_outputs<T> out =
                pool_values<T>(kernel, dims, x, {static_cast<T>(prows), static_cast<T>(pcols)});
            const size_t pooled_4d = static_cast<size_t>(dims4[0] * dims4[1] * dims4[2] * dims4[3]);
            // With five dimensions x is longer than what is pooled: 4 x 4 x 2 x 3 x 2 has 192
            // elements, of which the reference gets the first 96.
            std::vector<T> first(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(pooled_4d, x.size())));
            std::ostringstream what;
            what << name_of(kernel) << " trial " << trial << " pool " << prows << "x" << pcols;
            expect_pooled(kernel.reference<T>(dims4, first, static_cast<T>(prows),
                                              static_cast<T>(pcols)),
                          out.result, what.str());
            if (kernel.chooses_element) {
                expect_values_at_indices<T>(dims4, first, prows, pcols, out.result, what.str());
            }
            // Stops at the first failing kernel and trial, which the message names with its pool;
            // otherwise one fault could repeat its report through hundreds of trials.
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
    // 2^24 + 6, enough to see several indices past the last one before singles begin to skip whole
    // numbers.
    const mwSize rows = 16777222;
    std::vector<float> xf(static_cast<size_t>(rows), 1.0f);
    // With a 1 x 1 pool each element is its own window, so window i must have index i + 1 before
    // rounding to single.
    call_outputs<float> outf = pool_values<float>(kernel_named("Krestal"), {rows, 1}, xf, {1, 1});
    // ASSERT, because the subscripts below would read past the end of a shorter vector.
    ASSERT_EQ(outf.result.idxs.size(), static_cast<size_t>(rows));
    EXPECT_EQ(outf.value_dims, (std::vector<mwSize>{rows, 1}));
    EXPECT_EQ(outf.result.idxs[16777215], 16777216.0f);  // index 16777216: exact
    EXPECT_EQ(outf.result.idxs[16777216], 16777216.0f);  // 16777217
    EXPECT_EQ(outf.result.idxs[16777218], 16777220.0f);  // 16777219
    EXPECT_EQ(outf.result.idxs[16777220], 16777220.0f);  // 16777221

    std::vector<double> xd(static_cast<size_t>(rows), 1.0);
    call_outputs<double> outd = pool_values<double>(kernel_named("Lumbrin"), {rows, 1}, xd, {1, 1});
    ASSERT_EQ(outd.result.idxs.size(), static_cast<size_t>(rows));
    // Starts just below the limit and runs to the end, so indices 16777215 to 16777222 cover both
    // sides of it.
    for (size_t i = 16777214; i < static_cast<size_t>(rows); ++i) {
        EXPECT_EQ(outd.result.idxs[i], static_cast<double>(i + 1));
    }
}

// Eight tiles of 2049 x 1025, cut off at both edges, so the last tiles'
// indices pass 2^24; repeating values plant ties, and some NaN.
template <typename T>
void pool_many_tiles_past_two_to_the_twenty_four() {
    const std::vector<mwSize> dims = {2049, 1025, 4, 2};
    // size_t from the first factor on. The product is 16801800, so the final 24584 elements, all
    // in the eighth tile, lie past 2^24.
    const size_t count = size_t{2049} * 1025 * 4 * 2;
    ASSERT_GT(count, size_t{16777216});
    std::vector<T> x(count);
    for (size_t i = 0; i < count; ++i) {
        // The remainder is turned into an int before 500 is taken off, as an unsigned difference
        // would wrap instead of going negative. The values run from -500 to 499: i = 1 gives 761 -
        // 500 = 261, and i = 3 gives 283 - 500 = -217.
        x[i] = i % 997 == 0 ? std::numeric_limits<T>::quiet_NaN()
                            : static_cast<T>(static_cast<int>((i * 2654435761u) % 1000) - 500);
    }
    for (const pooling_kernel& kernel : pooling_kernels()) {
        call_outputs<T> out = pool_values<T>(kernel, dims, x, {2, 2});
        // Both sides are odd, so the last row and the last column of windows are cut off: (2049 +
        // 1) / 2 = 1025 and (1025 + 1) / 2 = 513.
        EXPECT_EQ(out.value_dims, (std::vector<mwSize>{1025, 513, 4, 2})) << name_of(kernel);
        EXPECT_EQ(out.idx_dims, (std::vector<mwSize>{1025 * 513 * 8, 1})) << name_of(kernel);
        expect_pooled(kernel.reference<T>({2049, 1025, 4, 2}, x, 2, 2), out.result,
                      name_of(kernel));
    }
}

TEST(Limits, ManyTilesPastTwoToTheTwentyFourSingle) {
    // The skip stands in the test body because GTEST_SKIP only returns from the function it is in;
    // it comes before the helper so that the large arrays are not made.
    if (too_large_to_trace) GTEST_SKIP() << "too large to trace";
    pool_many_tiles_past_two_to_the_twenty_four<float>();
}
TEST(Limits, ManyTilesPastTwoToTheTwentyFourDouble) {
    if (too_large_to_trace) GTEST_SKIP() << "too large to trace";
    pool_many_tiles_past_two_to_the_twenty_four<double>();
}

}  // namespace
