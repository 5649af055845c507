#pragma once

// A Result in a test's check: EXPECT_TRUE(Succeeded(result)) says, when it fails, why.

#include "platform/Result.h"

#include <gtest/gtest.h>

template <typename T>
::testing::AssertionResult Succeeded(const Result<T>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "failed: \"" << result.Error().text << "\" (" << result.Error().detail << ")";
}
