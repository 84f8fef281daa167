#pragma once
// The fixed polynomial approximations of sine, cosine, arc cosine and arc
// tangent that every vector and quaternion operation uses. They are part of
// the results: the C library's functions would differ in the last bits.

#include <VqCore/Math/Internal/Simd.h>

namespace VQ::MathApprox
{
    //! Sine of each lane, every lane reduced in its own quadrant.
    Simd::Vec4 Sin(Simd::Vec4 angles);

    //! Sine and cosine of each lane from one reduction (the cosine selects by quadrant q + 1).
    void SinCos(Simd::Vec4 angles, Simd::Vec4& sines, Simd::Vec4& cosines);

    //! Sine and cosine of one angle as two lanes: the cosine is the sine of angle + pi/2.
    void SinCos(float angle, float& sine, float& cosine);

    //! Cosine of each lane as the sine of angle + pi/2.
    Simd::Vec4 Cos(Simd::Vec4 angles);

    //! Arc cosine by the degree-7 polynomial; the argument must lie in [-1, 1].
    float Acos(float value);

    float Atan(float value);
    float Atan2(float y, float x);
} // namespace VQ::MathApprox
