#include <VqCore/Math/Vector4.h>

#include <VqCore/Debug/Report.h>

#include <cmath>

namespace VQ
{
    float Vector4::GetElement(int index) const
    {
        VQ_Assert(index >= 0 && index < 4, "Vector4 index %d out of range", index);
        return (index >= 0 && index < 4) ? Simd::GetLane(m_value, index) : 0.0f;
    }

    void Vector4::SetElement(int index, float value)
    {
        VQ_Assert(index >= 0 && index < 4, "Vector4 index %d out of range", index);
        if (index >= 0 && index < 4)
        {
            m_value = Simd::SetLane(m_value, index, value);
        }
    }

    float Vector4::GetLength() const
    {
        return std::sqrt(GetLengthSq());
    }

    float Vector4::GetLengthReciprocal() const
    {
        return 1.0f / GetLength();
    }

    Vector4 Vector4::GetNormalized() const
    {
        return *this / GetLength();
    }

    Vector4 Vector4::GetNormalizedSafe(float tolerance) const
    {
        const float lengthSq = GetLengthSq();
        return lengthSq < tolerance * tolerance ? CreateZero() : *this / std::sqrt(lengthSq);
    }

    void Vector4::Normalize()
    {
        *this = GetNormalized();
    }

    float Vector4::NormalizeWithLength()
    {
        const float length = GetLength();
        *this *= 1.0f / length;
        return length;
    }

    void Vector4::NormalizeSafe(float tolerance)
    {
        *this = GetNormalizedSafe(tolerance);
    }

    float Vector4::NormalizeSafeWithLength(float tolerance)
    {
        const float length = GetLength();
        *this = tolerance > length ? CreateZero() : *this / length;
        return length;
    }

    bool Vector4::IsNormalized(float tolerance) const
    {
        return std::fabs(GetLengthSq() - 1.0f) <= tolerance;
    }

    void Vector4::Homogenize()
    {
        *this /= GetW();
    }

    Vector3 Vector4::GetHomogenized() const
    {
        return Vector3(_mm_div_ps(m_value, Simd::Splat(GetW())));
    }

    bool Vector4::IsClose(const Vector4& v, float tolerance) const
    {
        const Simd::Vec4 diff = Simd::Abs(_mm_sub_ps(v.m_value, m_value));
        return Simd::Mask(_mm_cmple_ps(diff, Simd::Splat(tolerance))) == 15;
    }

    bool Vector4::IsZero(float tolerance) const
    {
        return Simd::Mask(_mm_cmple_ps(Simd::Abs(m_value), Simd::Splat(tolerance))) == 15;
    }

    bool Vector4::IsFinite() const
    {
        return std::isfinite(GetX()) && std::isfinite(GetY()) && std::isfinite(GetZ()) && std::isfinite(GetW());
    }
} // namespace VQ
