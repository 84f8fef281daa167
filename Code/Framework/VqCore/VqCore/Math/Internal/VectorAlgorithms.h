#pragma once
// Algorithms the two- and three-component vectors share. Included only by
// their .cpp files; V provides Dot, GetLengthSq, IsZero, Normalize and the
// arithmetic operators.

#include <VqCore/Math/MathApprox.h>
#include <VqCore/Math/MathUtils.h>

#include <algorithm>
#include <cmath>

namespace VQ::Internal
{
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
            relative = V::CreateZero();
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
