#pragma once
// Algorithms the vector types share. Included only by their .cpp files; V
// provides Dot, GetLength, GetLengthSq, IsZero, Normalize, CreateZero and the
// arithmetic operators.

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Internal/Simd.h>
#include <VqCore/Math/MathApprox.h>
#include <VqCore/Math/MathUtils.h>

#include <algorithm>
#include <cmath>

namespace VQ::Internal
{
    //! The lane at the index, or 0 with a report when the index is not below count.
    inline float CheckedGetElement(Simd::Vec4 value, int index, int count, const char* typeName)
    {
        const bool valid = index >= 0 && index < count;
        VQ_Assert(valid, "%s index %d out of range", typeName, index);
        return valid ? Simd::GetLane(value, index) : 0.0f;
    }

    //! Sets the lane at the index; an index not below count is reported and changes nothing.
    inline void CheckedSetElement(Simd::Vec4& value, int index, float lane, int count, const char* typeName)
    {
        const bool valid = index >= 0 && index < count;
        VQ_Assert(valid, "%s index %d out of range", typeName, index);
        if (valid)
        {
            value = Simd::SetLane(value, index, lane);
        }
    }

    //! Zero when the squared length is below tolerance squared, else v / length. A squared length of 0 is
    //! zero whatever the tolerance: with none (or a negative one) the division would be 0/0.
    template<class V>
    V VectorNormalizedSafe(const V& v, float tolerance)
    {
        const float lengthSq = v.GetLengthSq();
        return lengthSq < tolerance * tolerance || lengthSq == 0.0f ? V::CreateZero() : v / std::sqrt(lengthSq);
    }

    //! Multiplies by 1 / length and returns the length.
    template<class V>
    float VectorNormalizeWithLength(V& v)
    {
        const float length = v.GetLength();
        v *= 1.0f / length;
        return length;
    }

    //! Zero when the tolerance exceeds the length (or the length is 0, whatever the tolerance), else divided
    //! by it; returns the length.
    template<class V>
    float VectorNormalizeSafeWithLength(V& v, float tolerance)
    {
        const float length = v.GetLength();
        v = tolerance > length || length == 0.0f ? V::CreateZero() : v / length;
        return length;
    }

    template<class V>
    bool VectorIsNormalized(const V& v, float tolerance)
    {
        return std::fabs(v.GetLengthSq() - 1.0f) <= tolerance;
    }

    template<class V>
    float VectorAngle(const V& a, const V& b)
    {
        const float cosine = a.Dot(b) * (1.0f / std::sqrt(a.GetLengthSq() * b.GetLengthSq()));
        return MathApprox::Acos(std::clamp(cosine, -1.0f, 1.0f));
    }

    template<class V>
    float VectorAngleDeg(const V& a, const V& b)
    {
        return VectorAngle(a, b) * 180.0f / Constants::Pi;
    }

    template<class V>
    float VectorAngleSafe(const V& a, const V& b)
    {
        return (a.IsZero(Constants::FloatEpsilon) || b.IsZero(Constants::FloatEpsilon)) ? 0.0f : VectorAngle(a, b);
    }

    template<class V>
    float VectorAngleSafeDeg(const V& a, const V& b)
    {
        return (a.IsZero(Constants::FloatEpsilon) || b.IsZero(Constants::FloatEpsilon)) ? 0.0f : VectorAngleDeg(a, b);
    }

    template<class V>
    V VectorSlerp(const V& from, const V& dest, float t)
    {
        const float d = std::clamp(from.Dot(dest), -1.0f, 1.0f);
        V relative = dest - from * d;
        if (relative.GetLengthSq() < Constants::Tolerance * Constants::Tolerance)
        {
            if (d < 0.0f)
            {
                // Opposite vectors: no one arc joins them, and without a direction to turn in the result
                // would shrink through the zero vector halfway. Any direction at right angles to from
                // gives an arc; the part of the X or the Y axis across from is one, and for any direction
                // at least one of the two is long enough to normalise.
                const V direction = from / std::sqrt(from.GetLengthSq());
                const V acrossX = V::CreateAxisX() - direction * direction.Dot(V::CreateAxisX());
                const V acrossY = V::CreateAxisY() - direction * direction.Dot(V::CreateAxisY());
                relative = acrossX.GetLengthSq() >= acrossY.GetLengthSq() ? acrossX : acrossY;
                relative.Normalize();
            }
            else
            {
                relative = V::CreateZero();
            }
        }
        else
        {
            relative.Normalize();
        }
        float sine = 0.0f;
        float cosine = 0.0f;
        MathApprox::SinCos(MathApprox::Acos(d) * t, sine, cosine);
        return from * cosine + relative * sine;
    }
} // namespace VQ::Internal
