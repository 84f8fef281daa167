#include <VqCore/Math/CatmullRomSpline.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Internal/WideRangeLength.h>
#include <VqCore/Math/Transform.h>

#include <algorithm>
#include <cmath>

namespace VQ
{
    namespace
    {
        constexpr u16 DefaultGranularity = 8;

        //! The four control points of a segment and its knots, with u the knot value of the fraction.
        struct Pyramid
        {
            Vector3 m_p0, m_p1, m_p2, m_p3;
            float m_t1 = 0.0f;
            float m_t2 = 0.0f;
            float m_t3 = 0.0f;
            float m_u = 0.0f;
        };

        Pyramid BuildPyramid(const VQStd::vector<Vector3>& vertices, std::size_t index, float fraction, float alpha)
        {
            const std::size_t n = vertices.size();
            Pyramid p;
            p.m_p0 = vertices[(index + n - 1) % n];
            p.m_p1 = vertices[index % n];
            p.m_p2 = vertices[(index + 1) % n];
            p.m_p3 = vertices[(index + 2) % n];
            // The distances are taken without their squares, which overflow for a spline of enormous extent and
            // would send it to the uniform knots below.
            p.m_t1 = powf(Internal::WideRangeLength(p.m_p1 - p.m_p0), alpha);
            p.m_t2 = p.m_t1 + powf(Internal::WideRangeLength(p.m_p2 - p.m_p1), alpha);
            p.m_t3 = p.m_t2 + powf(Internal::WideRangeLength(p.m_p3 - p.m_p2), alpha);
            if (!std::isfinite(p.m_t3))
            {
                // The exponent comes from stored data: one that is not a number, a negative one over coincident
                // points or one that carries the knots past the float range would make the whole segment NaN.
                // The segment then takes the uniform knots, which always exist.
                p.m_t1 = 1.0f;
                p.m_t2 = 2.0f;
                p.m_t3 = 3.0f;
            }
            p.m_u = p.m_t1 + fraction * (p.m_t2 - p.m_t1);
            return p;
        }

        //! The first two levels of the pyramid at u.
        struct Levels
        {
            Vector3 m_a1, m_a2, m_a3, m_b1, m_b2;
        };

        Levels EvaluateLevels(const Pyramid& p)
        {
            const float u = p.m_u;
            const float t1 = p.m_t1;
            const float t2 = p.m_t2;
            const float t3 = p.m_t3;
            // A knot interval is 0 where two control points coincide (with an exponent above 0). The blend
            // over such an interval joins two equal points, so it is that point; dividing by the interval
            // would make the whole segment NaN.
            Levels l;
            l.m_a1 = t1 > 0.0f ? p.m_p0 * ((t1 - u) / t1) + p.m_p1 * (u / t1) : p.m_p1;
            l.m_a2 = t2 > t1 ? p.m_p1 * ((t2 - u) / (t2 - t1)) + p.m_p2 * ((u - t1) / (t2 - t1)) : p.m_p1;
            l.m_a3 = t3 > t2 ? p.m_p2 * ((t3 - u) / (t3 - t2)) + p.m_p3 * ((u - t2) / (t3 - t2)) : p.m_p2;
            l.m_b1 = t2 > 0.0f ? l.m_a1 * ((t2 - u) / t2) + l.m_a2 * (u / t2) : l.m_a1;
            l.m_b2 = t3 > t1 ? l.m_a2 * ((t3 - u) / (t3 - t1)) + l.m_a3 * ((u - t1) / (t3 - t1)) : l.m_a2;
            return l;
        }
    } // namespace

    CatmullRomSpline::CatmullRomSpline(const Spline& spline)
        : Spline(spline)
        , m_granularity(spline.GetSegmentGranularity() > 1 ? spline.GetSegmentGranularity() : DefaultGranularity)
    {
    }

    CatmullRomSpline& CatmullRomSpline::operator=(const Spline& spline)
    {
        Spline::operator=(spline);
        if (spline.GetSegmentGranularity() > 1)
        {
            m_granularity = spline.GetSegmentGranularity();
        }
        return *this;
    }

    Spline::SegmentRange CatmullRomSpline::GetCatmullRomRange() const
    {
        SegmentRange range;
        range.m_minVertices = 4;
        const std::size_t count = GetVertexCount();
        if (count >= range.m_minVertices)
        {
            const u64 closed = IsClosed() ? 1 : 0;
            range.m_first = 1 - closed;
            range.m_end = count - 2 + 2 * closed;
        }
        return range;
    }

    RaySplineQueryResult CatmullRomSpline::GetNearestAddressRay(const Vector3& localRaySrc, const Vector3& localRayDir) const
    {
        return NearestAddressRay(localRaySrc, localRayDir, GetCatmullRomRange());
    }

    PositionSplineQueryResult CatmullRomSpline::GetNearestAddressPosition(const Vector3& localPos) const
    {
        return NearestAddressPosition(localPos, GetCatmullRomRange());
    }

    SplineAddress CatmullRomSpline::GetAddressByDistance(float distance) const
    {
        return AddressByDistance(distance, GetCatmullRomRange());
    }

    SplineAddress CatmullRomSpline::GetAddressByFraction(float fraction) const
    {
        return AddressByFraction(fraction, GetCatmullRomRange());
    }

    Vector3 CatmullRomSpline::GetPosition(const SplineAddress& splineAddress) const
    {
        if (GetSegmentCount() == 0)
        {
            return Vector3::CreateZero();
        }
        const std::size_t n = GetVertexCount();
        if (!IsClosed())
        {
            if (splineAddress.m_segmentIndex == 0)
            {
                return GetVertex(1);
            }
            if (splineAddress.m_segmentIndex >= n - 2)
            {
                return GetVertex(n - 2);
            }
        }
        const std::size_t index = static_cast<std::size_t>(std::min<u64>(splineAddress.m_segmentIndex, n - 1));
        const float fraction = splineAddress.m_segmentIndex < n ? splineAddress.m_segmentFraction : 1.0f;
        const Pyramid p = BuildPyramid(m_vertexContainer.GetVertices(), index, fraction, m_knotParameterization);
        const Levels l = EvaluateLevels(p);
        const float u = p.m_u;
        if (!(p.m_t2 > p.m_t1))
        {
            // A segment between two coincident vertices is that one point.
            return p.m_p1;
        }
        return l.m_b1 * ((p.m_t2 - u) / (p.m_t2 - p.m_t1)) + l.m_b2 * ((u - p.m_t1) / (p.m_t2 - p.m_t1));
    }

    Vector3 CatmullRomSpline::GetTangent(const SplineAddress& splineAddress) const
    {
        if (GetSegmentCount() == 0)
        {
            return Vector3::CreateAxisX();
        }
        const std::size_t n = GetVertexCount();
        u64 segment = splineAddress.m_segmentIndex;
        float fraction = segment < n ? splineAddress.m_segmentFraction : 1.0f;
        if (!IsClosed())
        {
            if (segment == 0)
            {
                segment = 1;
                fraction = 0.0f;
            }
            else if (segment >= n - 2)
            {
                segment = n - 3;
                fraction = 1.0f;
            }
        }
        const std::size_t index = static_cast<std::size_t>(std::min<u64>(segment, n - 1));
        const Pyramid p = BuildPyramid(m_vertexContainer.GetVertices(), index, fraction, m_knotParameterization);
        const float u = p.m_u;
        const float t1 = p.m_t1;
        const float t2 = p.m_t2;
        const float t3 = p.m_t3;
        const Levels l = EvaluateLevels(p);

        // The derivative with respect to u, by the product rule on each level. A level over a knot
        // interval of 0 is constant (see EvaluateLevels): its derivative is 0.
        const Vector3 zero = Vector3::CreateZero();
        const Vector3 a1d = t1 > 0.0f ? (p.m_p1 - p.m_p0) / t1 : zero;
        const Vector3 a2d = t2 > t1 ? (p.m_p2 - p.m_p1) / (t2 - t1) : zero;
        const Vector3 a3d = t3 > t2 ? (p.m_p3 - p.m_p2) / (t3 - t2) : zero;
        const Vector3 b1d = t2 > 0.0f ? (l.m_a2 - l.m_a1) / t2 + a1d * ((t2 - u) / t2) + a2d * (u / t2) : zero;
        const Vector3 b2d =
            t3 > t1 ? (l.m_a3 - l.m_a2) / (t3 - t1) + a2d * ((t3 - u) / (t3 - t1)) + a3d * ((u - t1) / (t3 - t1)) : zero;
        const Vector3 cd = t2 > t1 ? (l.m_b2 - l.m_b1) / (t2 - t1) + b1d * ((t2 - u) / (t2 - t1)) + b2d * ((u - t1) / (t2 - t1)) : zero;
        return NormalizeSafe(cd);
    }

    Vector3 CatmullRomSpline::GetNormal(const SplineAddress& splineAddress) const
    {
        if (GetSegmentCount() == 0)
        {
            return Vector3::CreateAxisX();
        }
        return HorizontalNormal(GetTangent(splineAddress));
    }

    float CatmullRomSpline::GetLength(const SplineAddress& splineAddress) const
    {
        return LengthToAddress(splineAddress, GetCatmullRomRange());
    }

    float CatmullRomSpline::GetSplineLength() const
    {
        return SplineLength(GetCatmullRomRange());
    }

    float CatmullRomSpline::GetSegmentLength(u64 index) const
    {
        // Outside the range (segment 0 of an open spline among them) the length is 0.
        return SampledSegmentLength(index, GetCatmullRomRange());
    }

    u64 CatmullRomSpline::GetSegmentCount() const
    {
        const SegmentRange range = GetCatmullRomRange();
        return range.m_end - range.m_first;
    }

    void CatmullRomSpline::GetAabb(Aabb& aabb, const Transform& transform) const
    {
        SampledAabb(aabb, transform, GetCatmullRomRange());
    }
} // namespace VQ
