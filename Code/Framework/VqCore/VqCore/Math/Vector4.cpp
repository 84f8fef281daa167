/*
 * Computes lengths, normalisation, homogeneous division and tolerance tests over all four
 * components, so w counts as much as x, y and z. Comparison masks must equal 15, one bit for each
 * lane. The safe and length-returning normalisations use the same Internal helpers as Vector3, and
 * Reflect registers the type with the reflection contexts.
 */
#include <VqCore/Math/Vector4.h>

#include <VqCore/Math/FloatBasedContainerSerializer.h>
#include <VqCore/Math/Internal/VectorAlgorithms.h>
#include <VqCore/Math/Vector4Script.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <cmath>

namespace VQ
{
    float Vector4::GetElement(int index) const
    {
        return Internal::CheckedGetElement(m_value, index, 4, "Vector4");
    }

    void Vector4::SetElement(int index, float value)
    {
        Internal::CheckedSetElement(m_value, index, value, 4, "Vector4");
    }

    float Vector4::GetLength() const
    {
        return std::sqrt(GetLengthSq());
    }

    float Vector4::GetLengthReciprocal() const
    {
        return 1.0f / GetLength();
    }

    // w is part of the length and is scaled too. A zero vector gives NaN.
    Vector4 Vector4::GetNormalized() const
    {
        return *this / GetLength();
    }

    Vector4 Vector4::GetNormalizedSafe(float tolerance) const
    {
        return Internal::VectorNormalizedSafe(*this, tolerance);
    }

    void Vector4::Normalize()
    {
        *this = GetNormalized();
    }

    float Vector4::NormalizeWithLength()
    {
        return Internal::VectorNormalizeWithLength(*this);
    }

    void Vector4::NormalizeSafe(float tolerance)
    {
        *this = GetNormalizedSafe(tolerance);
    }

    float Vector4::NormalizeSafeWithLength(float tolerance)
    {
        return Internal::VectorNormalizeSafeWithLength(*this, tolerance);
    }

    bool Vector4::IsNormalized(float tolerance) const
    {
        return Internal::VectorIsNormalized(*this, tolerance);
    }

    // w is passed by value before anything changes: (2,4,6,2) becomes (1,2,3,1). With w = 0 the
    // result is infinite or NaN.
    void Vector4::Homogenize()
    {
        *this /= GetW();
    }

    Vector3 Vector4::GetHomogenized() const
    {
        // Lane 3 ends up as w / w, which Vector3 ignores.
        return Vector3(_mm_div_ps(m_value, Simd::Splat(GetW())));
    }

    bool Vector4::IsClose(const Vector4& v, float tolerance) const
    {
        const Simd::Vec4 diff = Simd::Abs(_mm_sub_ps(v.m_value, m_value));
        // The tolerance itself counts as close, and a NaN in any lane makes the test fail.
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

namespace VQ
{
    void Vector4::Reflect(ReflectContext* context)
    {
        ReflectFloatBasedType<Vector4, &Vector4::CreateFromFloat4, &Vector4::StoreToFloat4, 4>(context);
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectVector4Script(*behavior);
        }
    }
} // namespace VQ
