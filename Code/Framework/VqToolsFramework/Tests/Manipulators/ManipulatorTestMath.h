#pragma once
// Vector comparison for the manipulator tests, printing the actual value on failure.

#include <VqCore/Math/Vector3.h>

#include <gtest/gtest.h>

namespace UnitTest
{
    inline ::testing::AssertionResult Near(const VQ::Vector3& actual, const VQ::Vector3& expected, float tolerance = 1e-4f)
    {
        if (actual.IsClose(expected, tolerance))
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "(" << actual.GetX() << ", " << actual.GetY() << ", " << actual.GetZ() << ")";
    }
} // namespace UnitTest
