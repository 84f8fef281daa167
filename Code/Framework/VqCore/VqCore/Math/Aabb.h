#pragma once
// Axis-aligned box: a min and a max corner. The null box (min at the largest
// float, max at its negative) is the neutral start for growing a box point by
// point; it contains and overlaps nothing and is not valid. No operation
// reorders or checks the corners: inverted boxes are carried through as
// numbers. Only x, y and z take part; the fourth lane is never tested.

#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    class Matrix3x4;
    class Obb;
    class Transform;

    class alignas(16) Aabb
    {
    public:
        VQ_TYPE_INFO(Aabb, "{A54C2B36-D5B8-46A1-A529-4EBDBD2450E7}")
        //! Registers the type with the serialize context with its fields.
        static void Reflect(ReflectContext* context);

        //! Leaves the corners unset.
        Aabb() = default;

        static Aabb CreateNull();
        static Aabb CreateFromPoint(const Vector3& p) { return CreateFromMinMax(p, p); }
        //! The corners as given, not reordered.
        static Aabb CreateFromMinMax(const Vector3& min, const Vector3& max);
        static Aabb CreateFromMinMaxValues(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
        static Aabb CreateCenterHalfExtents(const Vector3& center, const Vector3& halfExtents);
        static Aabb CreateCenterRadius(const Vector3& center, float radius);
        //! The box bounding the eight corners of the oriented box.
        static Aabb CreateFromObb(const Obb& obb);

        const Vector3& GetMin() const { return m_min; }
        const Vector3& GetMax() const { return m_max; }
        void SetMin(const Vector3& min) { m_min = min; }
        void SetMax(const Vector3& max) { m_max = max; }
        void Set(const Vector3& min, const Vector3& max);
        void SetNull() { *this = CreateNull(); }

        Vector3 GetExtents() const { return m_max - m_min; }
        float GetXExtent() const { return m_max.GetX() - m_min.GetX(); }
        float GetYExtent() const { return m_max.GetY() - m_min.GetY(); }
        float GetZExtent() const { return m_max.GetZ() - m_min.GetZ(); }
        Vector3 GetCenter() const { return (m_min + m_max) * 0.5f; }
        void GetAsSphere(Vector3& center, float& radius) const;

        //! min <= max on every axis.
        bool IsValid() const;
        bool IsFinite() const;
        //! Bounds included.
        bool Contains(const Vector3& point) const;
        bool Contains(const Aabb& box) const;
        //! Boxes that only touch overlap.
        bool Overlaps(const Aabb& box) const;
        //! 0 inside and on the surface.
        float GetDistance(const Vector3& point) const;
        float GetSurfaceArea() const;

        void Expand(const Vector3& delta);
        Aabb GetExpanded(const Vector3& delta) const;
        void AddPoint(const Vector3& point);
        void AddAabb(const Aabb& box);
        //! Each corner clamped into the other box.
        void Clamp(const Aabb& clampBox);
        Aabb GetClamped(const Aabb& clampBox) const;
        void Translate(const Vector3& offset);
        Aabb GetTranslated(const Vector3& offset) const;

        //! The tight box of the eight transformed corners.
        void ApplyTransform(const Transform& transform);
        Aabb GetTransformedAabb(const Transform& transform) const;
        void ApplyMatrix3x4(const Matrix3x4& matrix);
        Obb GetTransformedObb(const Transform& transform) const;
        //! The matrix's column lengths become the half-length scales, negated when it mirrors.
        Obb GetTransformedObb(const Matrix3x4& matrix) const;

        bool operator==(const Aabb& rhs) const { return m_min == rhs.m_min && m_max == rhs.m_max; }
        bool operator!=(const Aabb& rhs) const { return !(*this == rhs); }

    private:
        Vector3 m_min;
        Vector3 m_max;
    };
} // namespace VQ
