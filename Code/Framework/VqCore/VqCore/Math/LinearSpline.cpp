/*
 * Evaluates a spline of straight pieces. Nearest-point, distance, fraction and length queries hand
 * the vertex chain range to shared helpers, while position and tangent come straight from a
 * segment's two end vertices, and the normal from the tangent. The segment count is taken from
 * that same range, so both paths agree on where the chain ends. Without segments, position falls
 * back to zero, and tangent and normal to the X axis.
 */
#include <VqCore/Math/LinearSpline.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Internal/WideRangeLength.h>
#include <VqCore/Math/Transform.h>

#include <algorithm>

namespace VQ
{
    LinearSpline& LinearSpline::operator=(const Spline& spline)
    {
        Spline::operator=(spline);
        return *this;
    }

    RaySplineQueryResult LinearSpline::GetNearestAddressRay(const Vector3& localRaySrc, const Vector3& localRayDir) const
    {
        return NearestAddressRay(localRaySrc, localRayDir, GetVertexChainRange());
    }

    PositionSplineQueryResult LinearSpline::GetNearestAddressPosition(const Vector3& localPos) const
    {
        return NearestAddressPosition(localPos, GetVertexChainRange());
    }

    SplineAddress LinearSpline::GetAddressByDistance(float distance) const
    {
        return AddressByDistance(distance, GetVertexChainRange());
    }

    SplineAddress LinearSpline::GetAddressByFraction(float fraction) const
    {
        return AddressByFraction(fraction, GetVertexChainRange());
    }

    Vector3 LinearSpline::GetPosition(const SplineAddress& splineAddress) const
    {
        const u64 segmentCount = GetSegmentCount();
        if (segmentCount == 0)
        {
            return Vector3::CreateZero();
        }
        // Past the end, an open spline stays on its last vertex whatever the fraction: with 4
        // vertices and 3 segments, address (3, 0.5) gives vertex 3.
        if (!IsClosed() && splineAddress.m_segmentIndex >= segmentCount)
        {
            return GetVertex(GetVertexCount() - 1);
        }
        // Past the end of a closed spline, the last segment is used at fraction 1. With 4
        // vertices, address (4, 0.3) becomes segment 3 at 1, which wraps to vertex 0.
        const u64 index = std::min(splineAddress.m_segmentIndex, segmentCount - 1);
        const float fraction = splineAddress.m_segmentIndex < segmentCount ? splineAddress.m_segmentFraction : 1.0f;
        const Vector3& start = GetVertex(index);
        const Vector3& end = GetVertex((index + 1) % GetVertexCount());
        return start + (end - start) * fraction;
    }

    Vector3 LinearSpline::GetNormal(const SplineAddress& splineAddress) const
    {
        const u64 segmentCount = GetSegmentCount();
        if (segmentCount == 0)
        {
            return Vector3::CreateAxisX();
        }
        return HorizontalNormal(GetTangent(SplineAddress(std::min(splineAddress.m_segmentIndex, segmentCount - 1), 0.0f)));
    }

    Vector3 LinearSpline::GetTangent(const SplineAddress& splineAddress) const
    {
        const u64 segmentCount = GetSegmentCount();
        if (segmentCount == 0)
        {
            return Vector3::CreateAxisX();
        }
        const u64 index = std::min(splineAddress.m_segmentIndex, segmentCount - 1);
        return NormalizeSafe(GetVertex((index + 1) % GetVertexCount()) - GetVertex(index));
    }

    float LinearSpline::GetLength(const SplineAddress& splineAddress) const
    {
        return LengthToAddress(splineAddress, GetVertexChainRange());
    }

    float LinearSpline::GetSplineLength() const
    {
        return SplineLength(GetVertexChainRange());
    }

    float LinearSpline::GetSegmentLength(u64 index) const
    {
        // Besides rejecting a bad index, this keeps the modulo below from dividing by zero when
        // there are no vertices.
        if (index >= GetSegmentCount())
        {
            return 0.0f;
        }
        // A spline may span most of the float range, where the squared distance would be infinite.
        return Internal::WideRangeLength(GetVertex((index + 1) % GetVertexCount()) - GetVertex(index));
    }

    u64 LinearSpline::GetSegmentCount() const
    {
        const SegmentRange range = GetVertexChainRange();
        return range.m_end - range.m_first;
    }

    void LinearSpline::GetAabb(Aabb& aabb, const Transform& transform) const
    {
        // Transforming each vertex, not a finished box, keeps the result tight under rotation.
        // Straight segments cannot leave the box of their ends, so vertices suffice.
        aabb.SetNull();
        for (const Vector3& vertex : m_vertexContainer.GetVertices())
        {
            aabb.AddPoint(transform.TransformPoint(vertex));
        }
    }
} // namespace VQ
