#pragma once
// Spline of straight segments between consecutive vertices: segment s runs
// from vertex s to vertex s + 1, and a closed spline's last segment returns
// to vertex 0. Each segment is one straight piece (granularity 1).

#include <VqCore/Math/Spline.h>

namespace VQ
{
    class LinearSpline : public Spline
    {
    public:
        VQ_RTTI(LinearSpline, "{DD80E118-12C9-4F69-848B-4EA5DAA2E0EC}", Spline)

        LinearSpline() = default;
        explicit LinearSpline(const Spline& spline) : Spline(spline) {}
        LinearSpline(const LinearSpline& spline) : Spline(spline) {}
        LinearSpline& operator=(const Spline& spline);
        LinearSpline& operator=(const LinearSpline& spline) { return *this = static_cast<const Spline&>(spline); }

        //! Registers the kind on its base, with no fields of its own.
        static void Reflect(SerializeContext& context);

        RaySplineQueryResult GetNearestAddressRay(const Vector3& localRaySrc, const Vector3& localRayDir) const override;
        PositionSplineQueryResult GetNearestAddressPosition(const Vector3& localPos) const override;
        SplineAddress GetAddressByDistance(float distance) const override;
        SplineAddress GetAddressByFraction(float fraction) const override;
        //! The fraction is not clamped: outside [0, 1] it extrapolates along the segment.
        Vector3 GetPosition(const SplineAddress& splineAddress) const override;
        //! The Z axis crossed with the tangent; zero on a vertical segment.
        Vector3 GetNormal(const SplineAddress& splineAddress) const override;
        //! The segment's direction; the fraction plays no part.
        Vector3 GetTangent(const SplineAddress& splineAddress) const override;
        float GetLength(const SplineAddress& splineAddress) const override;
        float GetSplineLength() const override;
        float GetSegmentLength(u64 index) const override;
        u64 GetSegmentCount() const override;
        u16 GetSegmentGranularity() const override { return 1; }
        //! The box of the transformed vertices.
        void GetAabb(Aabb& aabb, const Transform& transform) const override;
    };
} // namespace VQ
