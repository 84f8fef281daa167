#pragma once
// The length of a vector whose squared length leaves the float range: components
// beyond about 1e19 square to infinity, and ones below about 1e-19 to zero or to
// a denormal that has lost its digits, although the length itself is a float like
// any other. Such a vector is brought near 1 first; any other is measured by
// GetLength itself, so ordinary values keep their last bit.

#include <VqCore/Math/Vector3.h>

#include <algorithm>
#include <cmath>

namespace VQ::Internal
{
    //! The largest magnitude among the components of v.
    inline float LargestComponentMagnitude(const Vector3& v)
    {
        return std::max({ std::fabs(v.GetX()), std::fabs(v.GetY()), std::fabs(v.GetZ()) });
    }

    //! Whether a vector whose largest component magnitude is this one squares out of the float range.
    inline bool SquaresLeaveTheFloatRange(float largest)
    {
        constexpr float Limit = 1e18f;
        return largest > 0.0f && !std::isinf(largest) && (largest >= Limit || largest <= 1.0f / Limit);
    }

    //! The length of v, also where its square is out of the float range.
    inline float WideRangeLength(const Vector3& v)
    {
        const float largest = LargestComponentMagnitude(v);
        return SquaresLeaveTheFloatRange(largest) ? (v / largest).GetLength() * largest : v.GetLength();
    }

    //! v divided by its length, also where its square is out of the float range.
    inline Vector3 WideRangeNormalized(const Vector3& v)
    {
        const float largest = LargestComponentMagnitude(v);
        return SquaresLeaveTheFloatRange(largest) ? (v / largest).GetNormalized() : v.GetNormalized();
    }
} // namespace VQ::Internal
