#pragma once
// Infinite plane held as its equation n . p + d = 0 in one four-lane value
// (normal in x, y, z, distance term in w). The normal is never normalised
// here, so n . p + d is a true signed distance only for a unit normal.

#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    class Transform;

    class alignas(16) Plane
    {
    public:
        VQ_TYPE_INFO(Plane, "{847DD984-9DBF-4789-8E25-E0334402E8AD}")
        //! Registers the type with the serialize context with its fields.
        static void Reflect(ReflectContext* context);

        //! Leaves the equation unset.
        Plane() = default;

        static Plane CreateFromCoefficients(float a, float b, float c, float d);
        //! The plane through the point: (n, -n . p).
        static Plane CreateFromNormalAndPoint(const Vector3& normal, const Vector3& point);
        static Plane CreateFromNormalAndDistance(const Vector3& normal, float distance);

        void Set(const Vector4& plane) { m_plane = plane; }
        void Set(const Vector3& normal, float distance) { m_plane = Vector4::CreateFromVector3AndFloat(normal, distance); }
        void Set(float a, float b, float c, float d) { m_plane = Vector4(a, b, c, d); }
        void SetNormal(const Vector3& normal);
        void SetDistance(float distance) { m_plane.SetW(distance); }
        Vector3 GetNormal() const { return Vector3(m_plane.GetSimdValue()); }
        float GetDistance() const { return m_plane.GetW(); }
        const Vector4& GetPlaneEquationCoefficients() const { return m_plane; }

        //! n . p + d.
        float GetPointDist(const Vector3& point) const { return m_plane.Dot3(point) + m_plane.GetW(); }
        //! v with its component along the normal removed; the distance term plays no part.
        Vector3 GetProjected(const Vector3& v) const;

        //! The plane through the transformed points: the normal moved as a direction (so scaled
        //! with the transform), the distance term corrected for the scale and the translation.
        void ApplyTransform(const Transform& transform) { *this = GetTransform(transform); }
        Plane GetTransform(const Transform& transform) const;

        //! False for a ray parallel to the plane (hitDistance untouched); a hit behind the start is still a hit.
        bool CastRay(const Vector3& start, const Vector3& direction, float& hitDistance) const;
        //! hitFraction is written unless the segment is parallel; true only for 0 <= hitFraction <= 1.
        bool IntersectSegment(const Vector3& start, const Vector3& end, float& hitFraction) const;

        bool IsFinite() const { return m_plane.IsFinite(); }

    private:
        Vector4 m_plane;
    };
} // namespace VQ
