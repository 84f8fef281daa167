/*
 * Holds the Vector2 operations that are too long for the header, plus the type's registration. The
 * selects and closeness tests work on whole SIMD registers without branching, while normalising,
 * angle and slerp calls go to the shared VectorAlgorithms templates. The in-place forms assign the
 * result of their const counterpart or call a helper on the object itself, so both forms follow
 * the same arithmetic. Reflect connects the type to the serializer and to the script binding.
 */
#include <VqCore/Math/Vector2.h>

#include <VqCore/Math/FloatBasedContainerSerializer.h>
#include <VqCore/Math/Internal/VectorAlgorithms.h>
#include <VqCore/Math/Vector2Script.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <cmath>

namespace VQ
{
    // The sine goes into x, so the angle is measured from the y axis towards x: 0 gives about (0,
    // 1) and a quarter turn about (1, 0).
    Vector2 Vector2::CreateFromAngle(float angle)
    {
        float sine = 0.0f;
        float cosine = 0.0f;
        MathApprox::SinCos(angle, sine, cosine);
        return Vector2(sine, cosine);
    }

    Vector2 Vector2::CreateSelectCmpEqual(const Vector2& cmp1, const Vector2& cmp2, const Vector2& a, const Vector2& b)
    {
        // The compare yields all one bits or all zero bits per lane, so and/andnot picks whole
        // components. With cmp1 (1, 2), cmp2 (1, 3), a (10, 20) and b (30, 40) the result is (10,
        // 40). A NaN compares unequal and takes b.
        const Simd::Vec4 mask = _mm_cmpeq_ps(cmp1.m_value, cmp2.m_value);
        return Vector2(_mm_or_ps(_mm_and_ps(mask, a.m_value), _mm_andnot_ps(mask, b.m_value)));
    }

    Vector2 Vector2::CreateSelectCmpGreaterEqual(const Vector2& cmp1, const Vector2& cmp2, const Vector2& a, const Vector2& b)
    {
        const Simd::Vec4 mask = _mm_cmpge_ps(cmp1.m_value, cmp2.m_value);
        return Vector2(_mm_or_ps(_mm_and_ps(mask, a.m_value), _mm_andnot_ps(mask, b.m_value)));
    }

    Vector2 Vector2::CreateSelectCmpGreater(const Vector2& cmp1, const Vector2& cmp2, const Vector2& a, const Vector2& b)
    {
        // Equal components take b here, whereas the greater-equal variant takes a.
        const Simd::Vec4 mask = _mm_cmpgt_ps(cmp1.m_value, cmp2.m_value);
        return Vector2(_mm_or_ps(_mm_and_ps(mask, a.m_value), _mm_andnot_ps(mask, b.m_value)));
    }

    Vector2 Vector2::GetSelect(const Vector2& cmp, const Vector2& b) const
    {
        // Negative zero also counts as zero; a NaN in cmp selects b.
        const Simd::Vec4 isZero = _mm_cmpeq_ps(cmp.m_value, _mm_setzero_ps());
        return Vector2(_mm_or_ps(_mm_and_ps(isZero, m_value), _mm_andnot_ps(isZero, b.m_value)));
    }

    float Vector2::GetElement(int index) const
    {
        // The register has four lanes, so the limit of 2 is what keeps an index of 2 or 3 from
        // reaching the hidden ones.
        return Internal::CheckedGetElement(m_value, index, 2, "Vector2");
    }

    void Vector2::SetElement(int index, float value)
    {
        Internal::CheckedSetElement(m_value, index, value, 2, "Vector2");
    }

    float Vector2::GetLength() const
    {
        return std::sqrt(GetLengthSq());
    }

    // Needs a non-zero vector, since the factor divides by the current length. (3, 4) set to 10 is
    // scaled by 10 / 5 and becomes (6, 8); a negative length reverses the direction.
    void Vector2::SetLength(float length)
    {
        *this *= length / GetLength();
    }

    // Needs a non-zero length: (0, 0) gives 0 / 0, which is NaN in both components.
    Vector2 Vector2::GetNormalized() const
    {
        return *this / GetLength();
    }

    Vector2 Vector2::GetNormalizedSafe(float tolerance) const
    {
        return Internal::VectorNormalizedSafe(*this, tolerance);
    }

    void Vector2::Normalize()
    {
        *this = GetNormalized();
    }

    float Vector2::NormalizeWithLength()
    {
        return Internal::VectorNormalizeWithLength(*this);
    }

    void Vector2::NormalizeSafe(float tolerance)
    {
        *this = GetNormalizedSafe(tolerance);
    }

    float Vector2::NormalizeSafeWithLength(float tolerance)
    {
        return Internal::VectorNormalizeSafeWithLength(*this, tolerance);
    }

    bool Vector2::IsNormalized(float tolerance) const
    {
        return Internal::VectorIsNormalized(*this, tolerance);
    }

    float Vector2::GetDistance(const Vector2& v) const
    {
        return (*this - v).GetLength();
    }

    float Vector2::Angle(const Vector2& v) const
    {
        return Internal::VectorAngle(*this, v);
    }

    float Vector2::AngleDeg(const Vector2& v) const
    {
        return Internal::VectorAngleDeg(*this, v);
    }

    float Vector2::AngleSafe(const Vector2& v) const
    {
        return Internal::VectorAngleSafe(*this, v);
    }

    float Vector2::AngleSafeDeg(const Vector2& v) const
    {
        return Internal::VectorAngleSafeDeg(*this, v);
    }

    Vector2 Vector2::Slerp(const Vector2& dest, float t) const
    {
        return Internal::VectorSlerp(*this, dest, t);
    }

    bool Vector2::IsClose(const Vector2& v, float tolerance) const
    {
        // The tolerance applies per component and is inclusive, not to the distance: with 0.5, a
        // difference of (0.5, 0.5) is close although the distance is about 0.71. NaN fails the
        // compare, and so do two equal infinities, whose difference is NaN.
        const Simd::Vec4 diff = Simd::Abs(_mm_sub_ps(v.m_value, m_value));
        return (Simd::Mask(_mm_cmple_ps(diff, Simd::Splat(tolerance))) & 3) == 3;
    }

    bool Vector2::IsZero(float tolerance) const
    {
        return (Simd::Mask(_mm_cmple_ps(Simd::Abs(m_value), Simd::Splat(tolerance))) & 3) == 3;
    }

    bool Vector2::IsFinite() const
    {
        return std::isfinite(GetX()) && std::isfinite(GetY());
    }
} // namespace VQ

namespace VQ
{
    void Vector2::Reflect(ReflectContext* context)
    {
        ReflectFloatBasedType<Vector2, &Vector2::CreateFromFloat2, &Vector2::StoreToFloat2, 2>(context);
        // The cast is null for a context of another kind, and the script class is then skipped.
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            Internal::ReflectVector2Script(*behavior);
        }
    }
} // namespace VQ
