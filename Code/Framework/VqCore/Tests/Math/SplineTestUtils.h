#pragma once
// Small helpers of the spline tests: a spline of any kind built from a vertex
// list, and a vector comparison that names the failing component.

#include <VqCore/Math/Spline.h>
#include <VqCore/Math/Vector3.h>

#include <gtest/gtest.h>

#include <initializer_list>

namespace VqTest
{
    template<class SplineType>
    SplineType MakeSpline(std::initializer_list<VQ::Vector3> vertices, bool closed = false)
    {
        SplineType spline;
        // Closed first, so kinds with derived data build it for the loop.
        spline.SetClosed(closed);
        for (const VQ::Vector3& vertex : vertices)
        {
            spline.m_vertexContainer.AddVertex(vertex);
        }
        return spline;
    }

    inline void ExpectVector3Near(const VQ::Vector3& actual, const VQ::Vector3& expected, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(actual.GetX(), expected.GetX(), tolerance) << "x";
        EXPECT_NEAR(actual.GetY(), expected.GetY(), tolerance) << "y";
        EXPECT_NEAR(actual.GetZ(), expected.GetZ(), tolerance) << "z";
    }

    inline void ExpectAddressNear(const VQ::SplineAddress& actual, VQ::u64 segment, float fraction, float tolerance = 1e-5f)
    {
        EXPECT_EQ(actual.m_segmentIndex, segment);
        EXPECT_NEAR(actual.m_segmentFraction, fraction, tolerance);
    }
} // namespace VqTest
