// The stand-in host behaves as real hosts do wherever a plug-in could
// notice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "standin_host.h"

namespace {

TEST(StandinHost, CreatedArraysTakeHostShapes) {
    struct shape_case { std::vector<mwSize> asked, stored; };
    for (const shape_case& c : std::vector<shape_case>{{{5}, {5, 1}},
                                                       {{}, {1, 1}},
                                                       {{2, 3, 1, 1}, {2, 3}},
                                                       {{2, 1, 1, 4}, {2, 1, 1, 4}},
                                                       {{1, 1, 1}, {1, 1}},
                                                       {{0, 2, 0, 1}, {0, 2, 0}}}) {
        mxArray* a = mxCreateNumericArray(static_cast<mwSize>(c.asked.size()), c.asked.data(),
                                          mxDOUBLE_CLASS, mxREAL);
        EXPECT_EQ(standin_dims(a), c.stored);
        EXPECT_EQ(mxGetNumberOfDimensions(a), static_cast<mwSize>(c.stored.size()));
        EXPECT_EQ(mxGetClassID(a), mxDOUBLE_CLASS);
        EXPECT_TRUE(mxIsClass(a, "double"));
        EXPECT_FALSE(mxIsClass(a, "single"));
        EXPECT_FALSE(mxIsClass(a, "Double"));
        standin_destroy(a);
    }
}

// Only a test asks for fewer than two dimensions; every other way of
// making an array pads to two, as hosts do.
TEST(StandinHost, UnpaddedArraysKeepTheirSizes) {
    for (const std::vector<mwSize>& dims : {std::vector<mwSize>{}, {5}, {2, 3, 1}}) {
        mxArray* a = standin_create_unpadded(mxSINGLE_CLASS, dims);
        EXPECT_EQ(standin_dims(a), dims);
        EXPECT_EQ(mxGetNumberOfDimensions(a), static_cast<mwSize>(dims.size()));
        standin_destroy(a);
    }
    mxArray* padded = standin_create(mxSINGLE_CLASS, {5});
    EXPECT_EQ(standin_dims(padded), (std::vector<mwSize>{5, 1}));
    standin_destroy(padded);
}

TEST(StandinHost, FillIsZeroOrPoison) {
    const mwSize dims[2] = {3, 2};
    standin_set_fill(standin_fill_zero);
    mxArray* zeroed = mxCreateNumericArray(2, dims, mxSINGLE_CLASS, mxREAL);
    standin_set_fill(standin_fill_poison);
    mxArray* poisoned = mxCreateNumericArray(2, dims, mxSINGLE_CLASS, mxREAL);
    for (int i = 0; i < 6; ++i) {
        const float z = static_cast<const float*>(mxGetData(zeroed))[i];
        const float p = static_cast<const float*>(mxGetData(poisoned))[i];
        EXPECT_TRUE(z == 0.0f && !std::signbit(z));
        EXPECT_TRUE(std::isnan(p));
    }
    standin_destroy(zeroed);
    standin_destroy(poisoned);
    standin_set_fill(standin_fill_zero);
}

TEST(StandinHost, KindsOfArray) {
    mxArray* complex = standin_create(mxSINGLE_CLASS, {2, 2}, true);
    mxArray* sparse = standin_create_sparse(4, 4, 2);
    mxArray* huge = standin_describe(mxSINGLE_CLASS, {65536, 65536});
    mxArray* empty = standin_create(mxDOUBLE_CLASS, {0, 3});
    EXPECT_TRUE(mxIsComplex(complex));
    EXPECT_TRUE(mxIsSparse(sparse) && mxIsClass(sparse, "double"));
    EXPECT_EQ(standin_element_count(huge), size_t{65536} * 65536);
    EXPECT_EQ(mxGetData(huge), nullptr);
    EXPECT_EQ(mxGetData(empty), nullptr);  // hosts may give null for empty arrays
    for (mxArray* a : {complex, sparse, huge, empty}) standin_destroy(a);

    mxArray* logical_sparse = standin_create_sparse(65536, 65536, 3, mxLOGICAL_CLASS);
    mxArray* complex_sparse = standin_create_sparse(4, 4, 2, mxDOUBLE_CLASS, true);
    EXPECT_TRUE(mxIsSparse(logical_sparse) && mxGetClassID(logical_sparse) == mxLOGICAL_CLASS);
    EXPECT_TRUE(mxIsSparse(complex_sparse) && mxIsComplex(complex_sparse));
    standin_destroy(logical_sparse);
    standin_destroy(complex_sparse);
}

// A 5-D array far too large to hold, of which only the first elements exist.
TEST(StandinHost, PartlyStoredArrays) {
    mxArray* partial = standin_create_partial(mxDOUBLE_CLASS, {2, 2, 1, 1, 2147483647}, 4);
    EXPECT_EQ(standin_element_count(partial), size_t{4} * 2147483647);
    EXPECT_EQ(standin_stored_bytes(partial), 4 * sizeof(double));
    ASSERT_NE(mxGetData(partial), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<const double*>(mxGetData(partial))[i], 0.0);
    standin_destroy(partial);
}

#if defined(__SANITIZE_ADDRESS__)
#define STANDIN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STANDIN_UNDER_ASAN 1
#endif
#endif

// Without AddressSanitizer, which reports such a write itself, the guard
// regions are the only witness of a write just past an output.
TEST(StandinHost, WritesJustOutsideAnArrayAreCounted) {
#ifdef STANDIN_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer reports the write itself";
#else
    const mwSize dims[1] = {3};
    for (int offset : {-1, 3}) {
        const int before = standin_writes_outside_arrays();
        mxArray* a = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
        double* data = static_cast<double*>(mxGetData(a));
        volatile double* stray = data + offset;  // the stray write the guards must see
        *stray = 1.0;
        standin_destroy(a);
        EXPECT_EQ(standin_writes_outside_arrays(), before + 1) << offset;
    }
    mxArray* clean = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
    const int before = standin_writes_outside_arrays();
    static_cast<double*>(mxGetData(clean))[2] = 1.0;
    standin_destroy(clean);
    EXPECT_EQ(standin_writes_outside_arrays(), before);
#endif
}

// A plug-in that creates an output and then fails: the host frees what it
// made, reports the message, and hands back no outputs.
extern "C" void create_then_fail(int, mxArray* plhs[], int, const mxArray*[]) {
    const mwSize dims[1] = {3};
    plhs[0] = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
    mexErrMsgTxt("told to fail");
}
extern "C" void fill_two(int nlhs, mxArray* plhs[], int nrhs, const mxArray*[]) {
    const mwSize dims[1] = {static_cast<mwSize>(nrhs)};
    for (int i = 0; i < nlhs; ++i) plhs[i] = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
}
// Writes its first slot whatever nlhs is, as a plug-in may.
extern "C" void fill_first_slot(int, mxArray* plhs[], int, const mxArray*[]) {
    const mwSize dims[1] = {1};
    plhs[0] = mxCreateNumericArray(1, dims, mxDOUBLE_CLASS, mxREAL);
}

TEST(StandinHost, ErrorCallEndsTheCommand) {
    const int live_before = standin_live_arrays();
    standin_result failed = standin_call(create_then_fail, 1, {});
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.message, "told to fail");
    EXPECT_TRUE(failed.outputs.empty());
    EXPECT_EQ(failed.arrays_created_by_failed_call, 1);
    EXPECT_EQ(standin_live_arrays(), live_before);

    standin_result ok = standin_call(fill_two, 2, {});
    EXPECT_FALSE(ok.failed);
    EXPECT_EQ(ok.outputs.size(), 2u);
    standin_free_outputs(ok);
    EXPECT_EQ(standin_live_arrays(), live_before);

}

// A host offers one output slot even to a call that asks for none, and
// hands back what the plug-in put there.
TEST(StandinHost, OneOutputSlotEvenForNoOutputs) {
    for (int nlhs : {0, 1}) {
        standin_result r = standin_call(fill_first_slot, nlhs, {});
        EXPECT_FALSE(r.failed) << nlhs;
        EXPECT_EQ(r.outputs.size(), 1u) << nlhs;
        standin_free_outputs(r);
    }
}

}  // namespace
