// A call's windows against what is expected of them, for the GoogleTest
// suites. Host-free.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pooling_kernels.h"

// Every window against the expectation, by value_matches(): bit for bit,
// but where the expectation leaves a NaN's bits open.
template <typename T>
void expect_pooled(const pooled<T>& expected, const pooled<T>& actual, const std::string& what) {
    ASSERT_EQ(expected.values.size(), actual.values.size()) << what;
    ASSERT_EQ(expected.idxs.size(), actual.idxs.size()) << what;
    for (size_t i = 0; i < expected.values.size(); ++i) {
        EXPECT_TRUE(value_matches(expected, i, actual.values[i]))
            << what << ": window " << i << " value " << actual.values[i] << ", expected "
            << expected.values[i];
        EXPECT_TRUE(same_bits(expected.idxs[i], actual.idxs[i]))
            << what << ": window " << i << " index " << actual.idxs[i] << ", expected "
            << expected.idxs[i];
    }
}
