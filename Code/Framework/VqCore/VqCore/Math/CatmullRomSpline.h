#pragma once
// Interpolating spline of Catmull-Rom segments, evaluated by the pyramidal
// formulation with non-uniform knots: segment s joins vertex s to vertex
// s + 1 and is shaped by the vertices before and after them. The knot
// exponent picks the parameterisation: 0 uniform, 0.5 centripetal, 1 chordal.
// At least four vertices are needed; an open spline uses its first and last
// vertices only as shape controls, so its segments are 1 to n - 3.

#include <VqCore/Math/Spline.h>

namespace VQ
{
    class CatmullRomSpline : public Spline
    {
    public:
        VQ_RTTI(CatmullRomSpline, "{B4AD0E71-92D8-4888-AB89-5C3B4A30759A}", Spline)

        //! Empty and open, knot exponent 0, granularity 8.
        CatmullRomSpline() = default;
        //! The base copy; knot exponent 0 whatever the source; the source's
        //! granularity when it is above 1 (else 8).
        explicit CatmullRomSpline(const Spline& spline);
        CatmullRomSpline(const CatmullRomSpline& spline) : CatmullRomSpline(static_cast<const Spline&>(spline)) {}
        //! The base assignment; the source's granularity only when it is above 1; the knot exponent is kept.
        CatmullRomSpline& operator=(const Spline& spline);
        CatmullRomSpline& operator=(const CatmullRomSpline& spline) { return *this = static_cast<const Spline&>(spline); }

        //! Registers the kind on its base with "KnotParameterization" and "Granularity".
        static void Reflect(SerializeContext& context);

        RaySplineQueryResult GetNearestAddressRay(const Vector3& localRaySrc, const Vector3& localRayDir) const override;
        PositionSplineQueryResult GetNearestAddressPosition(const Vector3& localPos) const override;
        SplineAddress GetAddressByDistance(float distance) const override;
        SplineAddress GetAddressByFraction(float fraction) const override;
        Vector3 GetPosition(const SplineAddress& splineAddress) const override;
        //! The Z axis crossed with the tangent.
        Vector3 GetNormal(const SplineAddress& splineAddress) const override;
        Vector3 GetTangent(const SplineAddress& splineAddress) const override;
        float GetLength(const SplineAddress& splineAddress) const override;
        float GetSplineLength() const override;
        float GetSegmentLength(u64 index) const override;
        u64 GetSegmentCount() const override;
        u16 GetSegmentGranularity() const override { return m_granularity; }
        void GetAabb(Aabb& aabb, const Transform& transform) const override;

        // Serialized fields.
        float m_knotParameterization = 0.0f; //!< knot exponent alpha
        u16 m_granularity = 8;

    private:
        SegmentRange GetCatmullRomRange() const;
    };
} // namespace VQ
