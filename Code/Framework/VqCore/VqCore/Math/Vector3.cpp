/*
 * Computes the Vector3 operations that need more than an inline expression: lengths,
 * normalisation, angles, tolerance tests, trigonometry and the tangent basis. Comparison masks are
 * cut to their low three bits, so that lane 3 cannot decide a result. Several normalisation
 * variants and the angle functions hand the vector to Internal helpers, while GetNormalized and
 * SetLength divide directly and need a non-zero length. Reflect passes the type on to the
 * reflection contexts.
 */
#include <VqCore/Math/Vector3.h>

#include <VqCore/Math/FloatBasedContainerSerializer.h>
#include <VqCore/Math/Internal/VectorAlgorithms.h>
#include <VqCore/Math/Vector3Script.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <cmath>

namespace VQ
{
    // The count 3 puts lane 3 out of range, although the register has it.
    float Vector3::GetElement(int index) const
    {
        return Internal::CheckedGetElement(m_value, index, 3, "Vector3");
    }

    void Vector3::SetElement(int index, float value)
    {
        Internal::CheckedSetElement(m_value, index, value, 3, "Vector3");
    }

    // Multiplies rotated copies of both operands, so the three components come from two products
    // and one subtraction. For (1,0,0) x (0,1,0), lane 2 is 1 * 1 - 0 * 0, giving (0,0,1).
    // Swapping the operands flips the sign.
    Vector3 Vector3::Cross(const Vector3& v) const
    {
        const Simd::Vec4 a = m_value;
        const Simd::Vec4 b = v.m_value;
        const Simd::Vec4 aYzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
        const Simd::Vec4 bYzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
        const Simd::Vec4 aZxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
        const Simd::Vec4 bZxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
        return Vector3(_mm_sub_ps(_mm_mul_ps(aYzx, bZxy), _mm_mul_ps(aZxy, bYzx)));
    }

    float Vector3::GetLength() const
    {
        return std::sqrt(GetLengthSq());
    }

    float Vector3::GetLengthReciprocal() const
    {
        return 1.0f / GetLength();
    }

    // A zero vector becomes NaN here, because length / 0 is not finite and multiplying that by 0
    // gives NaN.
    void Vector3::SetLength(float length)
    {
        *this *= length / GetLength();
    }

    void Vector3::SetLengthEstimate(float length)
    {
        *this *= length * _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(GetLengthSq())));
    }

    Vector3 Vector3::GetNormalized() const
    {
        return *this / GetLength();
    }

    Vector3 Vector3::GetNormalizedSafe(float tolerance) const
    {
        return Internal::VectorNormalizedSafe(*this, tolerance);
    }

    void Vector3::Normalize()
    {
        *this = GetNormalized();
    }

    float Vector3::NormalizeWithLength()
    {
        return Internal::VectorNormalizeWithLength(*this);
    }

    void Vector3::NormalizeSafe(float tolerance)
    {
        *this = GetNormalizedSafe(tolerance);
    }

    float Vector3::NormalizeSafeWithLength(float tolerance)
    {
        return Internal::VectorNormalizeSafeWithLength(*this, tolerance);
    }

    bool Vector3::IsNormalized(float tolerance) const
    {
        return Internal::VectorIsNormalized(*this, tolerance);
    }

    float Vector3::GetDistance(const Vector3& v) const
    {
        return (*this - v).GetLength();
    }

    float Vector3::Angle(const Vector3& v) const
    {
        return Internal::VectorAngle(*this, v);
    }

    float Vector3::AngleDeg(const Vector3& v) const
    {
        return Internal::VectorAngleDeg(*this, v);
    }

    float Vector3::AngleSafe(const Vector3& v) const
    {
        return Internal::VectorAngleSafe(*this, v);
    }

    float Vector3::AngleSafeDeg(const Vector3& v) const
    {
        return Internal::VectorAngleSafeDeg(*this, v);
    }

    Vector3 Vector3::Slerp(const Vector3& dest, float t) const
    {
        return Internal::VectorSlerp(*this, dest, t);
    }

    bool Vector3::IsClose(const Vector3& v, float tolerance) const
    {
        const Simd::Vec4 diff = Simd::Abs(_mm_sub_ps(v.m_value, m_value));
        // The comparison includes the tolerance itself. A NaN component compares false, so such a
        // vector is close to nothing, not even to itself.
        return (Simd::Mask(_mm_cmple_ps(diff, Simd::Splat(tolerance))) & 7) == 7;
    }

    bool Vector3::IsZero(float tolerance) const
    {
        return (Simd::Mask(_mm_cmple_ps(Simd::Abs(m_value), Simd::Splat(tolerance))) & 7) == 7;
    }

    bool Vector3::IsPerpendicular(const Vector3& v, float tolerance) const
    {
        return std::fabs(Dot(v)) < tolerance;
    }

    bool Vector3::IsFinite() const
    {
        return std::isfinite(GetX()) && std::isfinite(GetY()) && std::isfinite(GetZ());
    }

    Vector3 Vector3::GetReciprocal() const
    {
        return Vector3(_mm_div_ps(_mm_set1_ps(1.0f), Simd::OnesAbove3(m_value)));
    }

    Vector3 Vector3::GetSin() const
    {
        return Vector3(MathApprox::Sin(m_value));
    }

    Vector3 Vector3::GetCos() const
    {
        return Vector3(MathApprox::Cos(m_value));
    }

    void Vector3::GetSinCos(Vector3& sin, Vector3& cos) const
    {
        Simd::Vec4 sines;
        Simd::Vec4 cosines;
        // Results go to locals first, so either output may be this same vector.
        MathApprox::SinCos(m_value, sines, cosines);
        sin = Vector3(sines);
        cos = Vector3(cosines);
    }

    Vector3 Vector3::GetAngleMod() const
    {
        // trunc rounds towards zero, so each sign needs its own shift by pi to leave a remainder
        // on the right side. For 4.0, shifted is 7.1416, one turn comes off to leave 0.8584, and
        // the result is -2.2832.
        const auto wrap = [](float a)
        {
            if (a >= 0.0f)
            {
                const float shifted = a + Constants::Pi;
                return shifted - std::trunc(shifted / Constants::TwoPi) * Constants::TwoPi - Constants::Pi;
            }
            const float shifted = a - Constants::Pi;
            return shifted - std::trunc(shifted / Constants::TwoPi) * Constants::TwoPi + Constants::Pi;
        };
        return Vector3(wrap(GetX()), wrap(GetY()), wrap(GetZ()));
    }

    void Vector3::BuildTangentBasis(Vector3& tangent, Vector3& bitangent) const
    {
        // Picks an axis that is not nearly parallel to the normal. For a unit normal with abs(x)
        // below 0.9 the first cross product is at least about 0.43 long, otherwise the second is
        // at least 0.9, so the division below stays well conditioned.
        tangent = std::fabs(GetX()) < 0.9f ? CrossXAxis() : CrossYAxis();
        tangent /= tangent.GetLength();
        // Reads this vector after tangent was written, so tangent must be a different object. The
        // normal (0,0,1) gives the tangent (0,1,0) and the bitangent (-1,0,0).
        bitangent = Cross(tangent);
        bitangent /= bitangent.GetLength();
    }
} // namespace VQ

namespace VQ
{
    void Vector3::Reflect(ReflectContext* context)
    {
        ReflectFloatBasedType<Vector3, &Vector3::CreateFromFloat3, &Vector3::StoreToFloat3, 3>(context);
        // The script class is registered only when the context is a behavior context.
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectVector3Script(*behavior);
        }
    }
} // namespace VQ
