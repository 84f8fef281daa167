/*
 * Keeps one control record per vertex in step with the vertex list and evaluates the cubic
 * segments built from both. The change handlers insert, erase or rebuild records and then run
 * correction passes that place the control points; GetPosition, GetTangent and GetNormal only read
 * the outcome. Passes come in pairs because the ends of an open spline aim at a neighbour's
 * control point, which may not be placed yet in the first. Nearest-point, distance, length and
 * bounds queries go to base class helpers, with the same segment range that GetSegmentCount uses.
 */
#include <VqCore/Math/BezierSpline.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Internal/WideRangeLength.h>
#include <VqCore/Math/MathApprox.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>

#include <algorithm>
#include <cmath>

namespace VQ
{
    namespace
    {
        // Lengths at or below this count as zero in BezierAnglesCorrection, which would otherwise
        // divide by them; the control points concerned then collapse onto their vertex.
        constexpr float LengthEpsilon = 1.1920929e-7f;
        constexpr u16 DefaultGranularity = 8;

        //! Ease in and out over the segment: 4t^3 below one half, 1 - 4(1 - t)^3 above.
        float EaseInOut(float t)
        {
            // Maps t to s between -1 and 1 and measures d from the nearer end, so one formula
            // serves both halves. For t = 0.25, s and d are -0.5 and sign is -1, giving (-1 +
            // 0.125 + 1) * 0.5 = 0.0625; t = 0.75 gives 0.9375.
            const float s = 2.0f * t - 1.0f;
            const float sign = s < 0.0f ? -1.0f : 1.0f;
            const float d = sign - s;
            return (sign - d * d * d + 1.0f) * 0.5f;
        }
    } // namespace

    BezierSpline::BezierSpline(const Spline& spline)
        : Spline(spline)
        , m_granularity(spline.GetSegmentGranularity() > 1 ? spline.GetSegmentGranularity() : DefaultGranularity)
    {
        ResetBezierData();
    }

    BezierSpline& BezierSpline::operator=(const Spline& spline)
    {
        Spline::operator=(spline);
        // Without this test a self-assignment would rebuild the records and wipe the spline's own
        // twist angles.
        if (this != &spline)
        {
            if (spline.GetSegmentGranularity() > 1)
            {
                m_granularity = spline.GetSegmentGranularity();
            }
            ResetBezierData();
        }
        return *this;
    }

    BezierSpline& BezierSpline::operator=(const BezierSpline& spline)
    {
        Spline::operator=(spline);
        if (this != &spline)
        {
            // Twist angles survive only in this overload. The choice follows the static type, so a
            // Bezier spline passed as a const Spline& takes the overload above and has its angles
            // reset.
            m_bezierData = spline.m_bezierData;
            m_granularity = spline.GetSegmentGranularity();
        }
        return *this;
    }

    void BezierSpline::ResetBezierData()
    {
        m_bezierData.clear();
        m_bezierData.reserve(GetVertexCount());
        // Records must be added in ascending order, since AddBezierDataForIndex rejects an index
        // beyond the number of records already present.
        for (std::size_t index = 0; index < GetVertexCount(); ++index)
        {
            AddBezierDataForIndex(index);
        }
        // The second pass is for vertex 0 of an open spline: during the first, the back point of
        // vertex 1 still lies on vertex 1, so the direction taken from it is not final.
        CalculateBezierAngles(0, 0, 2);
    }

    const Vector3& BezierSpline::ForwardControl(std::size_t index) const
    {
        // The reference leads into the record list or the vertex list, so it must not be held
        // across a change to either. Even without a record, the index has to name an existing
        // vertex.
        return index < m_bezierData.size() ? m_bezierData[index].m_forward : GetVertex(index);
    }

    const Vector3& BezierSpline::BackControl(std::size_t index) const
    {
        return index < m_bezierData.size() ? m_bezierData[index].m_back : GetVertex(index);
    }

    float BezierSpline::Angle(std::size_t index) const
    {
        return index < m_bezierData.size() ? m_bezierData[index].m_angle : 0.0f;
    }

    void BezierSpline::MatchControlDataToVertices()
    {
        // Stored data may hold more control entries than vertices, or fewer; edited one vertex at a time they
        // would stay out of step for good, each vertex paired with another's twist. Entries are kept, with their
        // angles, as far as there are vertices; the rest are made, and every point is placed afresh.
        const std::size_t count = GetVertexCount();
        m_bezierData.resize(std::min(count, m_bezierData.size()));
        for (std::size_t index = m_bezierData.size(); index < count; ++index)
        {
            AddBezierDataForIndex(index);
        }
        CalculateBezierAngles(0, 0, 2);
    }

    void BezierSpline::OnVertexAdded(std::size_t index)
    {
        // The vertex is already in the container here, so records in step are exactly one fewer,
        // for example 3 records for 4 vertices. With any other difference, inserting one record
        // could pair angles with the wrong vertices.
        if (m_bezierData.size() + 1 != GetVertexCount())
        {
            MatchControlDataToVertices();
            return;
        }
        AddBezierDataForIndex(index);
        OnSplineChanged();
    }

    void BezierSpline::OnVerticesSet()
    {
        ResetBezierData();
    }

    void BezierSpline::OnVertexRemoved(std::size_t index)
    {
        // The vertex is already gone, so there must be one record more than vertices. The index
        // test keeps erase from being given the end iterator.
        if (m_bezierData.size() != GetVertexCount() + 1 || index >= m_bezierData.size())
        {
            MatchControlDataToVertices();
            return;
        }
        m_bezierData.erase(m_bezierData.begin() + static_cast<std::ptrdiff_t>(index));
        OnSplineChanged();
    }

    void BezierSpline::OnVerticesCleared()
    {
        m_bezierData.clear();
    }

    void BezierSpline::OnSplineChanged()
    {
        // Catches vertex edits that reached no add or remove handler. The matching runs its own
        // correction passes, hence the return.
        if (m_bezierData.size() != GetVertexCount())
        {
            MatchControlDataToVertices();
            return;
        }
        if (GetVertexCount() < 2)
        {
            return;
        }
        // Starting at 1 with range 1 still reaches vertex 0, as the neighbour of vertex 1. Inner
        // vertices are corrected repeatedly in a pass with the same result, because their
        // placement depends on vertex positions alone.
        CalculateBezierAngles(1, 1, 2);
    }

    void BezierSpline::AddBezierDataForIndex(std::size_t index)
    {
        // An index equal to the record count appends; a larger one would form an iterator past the
        // end. The flag is tested again after the assert so that a bad index inserts nothing even
        // where execution continues.
        const bool valid = index < GetVertexCount() && index <= m_bezierData.size();
        VQ_Assert(valid, "Bezier data index %zu out of range", index);
        if (!valid)
        {
            return;
        }
        BezierData data;
        data.m_back = GetVertex(index);
        data.m_forward = GetVertex(index);
        m_bezierData.insert(m_bezierData.begin() + static_cast<std::ptrdiff_t>(index), data);
    }

    void BezierSpline::CalculateBezierAngles(std::size_t startIndex, std::size_t range, std::size_t iterations)
    {
        const std::size_t count = GetVertexCount();
        for (std::size_t pass = 0; pass < iterations; ++pass)
        {
            // Ascending order lets the last vertex of an open spline read its predecessor's
            // forward point after that has been placed in the same pass.
            for (std::size_t index = startIndex; index < count; ++index)
            {
                BezierAnglesCorrectionRange(index, range);
            }
        }
    }

    void BezierSpline::BezierAnglesCorrectionRange(std::size_t index, std::size_t range)
    {
        const std::size_t count = GetVertexCount();
        if (count == 0)
        {
            return;
        }
        if (IsClosed())
        {
            // Signed arithmetic is needed because the first index can fall below 0.
            const s64 n = static_cast<s64>(count);
            const s64 first = static_cast<s64>(index) - static_cast<s64>(range);
            for (s64 k = 0; k <= 2 * static_cast<s64>(range); ++k)
            {
                // The remainder of a negative number is negative or 0 in C++, hence the added n
                // and second remainder. With 4 vertices, index 0 and range 1, the values -1, 0 and
                // 1 become 3, 0 and 1.
                const s64 wrapped = ((first + k) % n + n) % n;
                BezierAnglesCorrection(static_cast<std::size_t>(wrapped));
            }
        }
        else
        {
            // Compares before subtracting, since an unsigned difference below 0 would wrap to a
            // huge index.
            const std::size_t first = range > index ? 0 : index - range;
            const std::size_t last = std::min(index + range, count - 1);
            for (std::size_t corrected = first; corrected <= last; ++corrected)
            {
                BezierAnglesCorrection(corrected);
            }
        }
    }

    void BezierSpline::BezierAnglesCorrection(std::size_t index)
    {
        const std::size_t count = GetVertexCount();
        // The count is tested first because count - 1 would wrap for an empty spline. A vertex
        // without a record is skipped.
        if (count == 0 || index > count - 1 || index >= m_bezierData.size())
        {
            return;
        }
        const Vector3& vertex = GetVertex(index);
        BezierData& data = m_bezierData[index];

        if (!IsClosed() && index == 0)
        {
            data.m_back = vertex;
            if (count == 2)
            {
                // With only two vertices the curve is a straight line, so the point goes a third
                // of the way along it: 2 units for vertices 6 apart.
                data.m_forward = vertex + (GetVertex(1) - vertex) / 3.0f;
            }
            else if (count >= 3)
            {
                // A third of the way to the next vertex, towards that vertex's back point.
                const Vector3 towardsBack = BackControl(1) - vertex;
                const float towardsBackLength = Internal::WideRangeLength(towardsBack);
                const float neighbourDistance = Internal::WideRangeLength(GetVertex(1) - vertex);
                if (towardsBackLength <= LengthEpsilon || neighbourDistance <= LengthEpsilon)
                {
                    data.m_forward = vertex;
                }
                else
                {
                    // The divisor turns the direction into an arm of a third of the neighbour
                    // distance. With a direction of length 4 and a neighbour 6 away it is 3 * 4 /
                    // 6 = 2, leaving an arm of length 2.
                    data.m_forward = vertex + towardsBack / (3.0f * towardsBackLength / neighbourDistance);
                }
            }
            return;
        }

        // Mirrors the first vertex. Index 0 of an open spline has returned above, so index - 1
        // exists here.
        if (!IsClosed() && index == count - 1)
        {
            data.m_forward = vertex;
            const Vector3 towardsForward = ForwardControl(index - 1) - vertex;
            const float towardsForwardLength = Internal::WideRangeLength(towardsForward);
            const float neighbourDistance = Internal::WideRangeLength(GetVertex(index - 1) - vertex);
            if (towardsForwardLength <= LengthEpsilon || neighbourDistance <= LengthEpsilon)
            {
                data.m_back = vertex;
            }
            else
            {
                data.m_back = vertex + towardsForward / (3.0f * towardsForwardLength / neighbourDistance);
            }
            return;
        }

        // Adding count before subtracting 1 avoids unsigned wrap: vertex 0 of 5 gets 4 as its
        // previous vertex. For inner vertices of an open spline the remainder changes nothing.
        const Vector3& previous = GetVertex((index + count - 1) % count);
        const Vector3& next = GetVertex((index + 1) % count);
        const float chord = Internal::WideRangeLength(next - previous);
        // In a closed spline of two vertices, previous and next are the same vertex. The chord is
        // then 0, and with both arms collapsed the segments run straight.
        if (chord <= LengthEpsilon)
        {
            data.m_back = vertex;
            data.m_forward = vertex;
            return;
        }
        // On a line with previous at 0, vertex at 3 and next at 9, the chord is 9: back lands at 3
        // - 9 * (3 / 9 / 3) = 2 and forward at 3 + 9 * (6 / 9 / 3) = 5.
        data.m_back = vertex + (previous - next) * (Internal::WideRangeLength(previous - vertex) / chord / 3.0f);
        data.m_forward = vertex + (next - previous) * (Internal::WideRangeLength(next - vertex) / chord / 3.0f);
    }

    RaySplineQueryResult BezierSpline::GetNearestAddressRay(const Vector3& localRaySrc, const Vector3& localRayDir) const
    {
        return NearestAddressRay(localRaySrc, localRayDir, GetVertexChainRange());
    }

    PositionSplineQueryResult BezierSpline::GetNearestAddressPosition(const Vector3& localPos) const
    {
        return NearestAddressPosition(localPos, GetVertexChainRange());
    }

    SplineAddress BezierSpline::GetAddressByDistance(float distance) const
    {
        return AddressByDistance(distance, GetVertexChainRange());
    }

    SplineAddress BezierSpline::GetAddressByFraction(float fraction) const
    {
        return AddressByFraction(fraction, GetVertexChainRange());
    }

    Vector3 BezierSpline::GetPosition(const SplineAddress& splineAddress) const
    {
        const u64 segmentCount = GetSegmentCount();
        if (segmentCount == 0)
        {
            return Vector3::CreateZero();
        }
        // An open spline ends exactly on its stored last vertex. A closed one continues below,
        // clamped to the end of its closing segment, which is vertex 0.
        if (!IsClosed() && splineAddress.m_segmentIndex >= segmentCount)
        {
            return GetVertex(GetVertexCount() - 1);
        }
        const std::size_t i = static_cast<std::size_t>(std::min(splineAddress.m_segmentIndex, segmentCount - 1));
        const std::size_t j = (i + 1) % GetVertexCount();
        const float t = splineAddress.m_segmentIndex < segmentCount ? splineAddress.m_segmentFraction : 1.0f;
        const float u = 1.0f - t;
        // The four weights sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125. The
        // fraction is not clamped, so values outside 0 to 1 extrapolate the segment.
        return GetVertex(i) * (u * u * u) + ForwardControl(i) * (3.0f * t * u * u) + BackControl(j) * (3.0f * t * t * u) +
            GetVertex(j) * (t * t * t);
    }

    Vector3 BezierSpline::GetTangent(const SplineAddress& splineAddress) const
    {
        const u64 segmentCount = GetSegmentCount();
        if (segmentCount == 0)
        {
            return Vector3::CreateAxisX();
        }
        // Past the end, also of an open spline, the tangent is the one at the end of the last segment.
        const bool pastEnd = splineAddress.m_segmentIndex >= segmentCount;
        const std::size_t i = static_cast<std::size_t>(pastEnd ? segmentCount - 1 : splineAddress.m_segmentIndex);
        const std::size_t j = (i + 1) % GetVertexCount();
        const float t = pastEnd ? 1.0f : splineAddress.m_segmentFraction;
        const float u = 1.0f - t;
        const Vector3& p0 = GetVertex(i);
        const Vector3& p1 = ForwardControl(i);
        const Vector3& p2 = BackControl(j);
        const Vector3& p3 = GetVertex(j);
        // At t = 0 only 3 * (p1 - p0) remains and at t = 1 only 3 * (p3 - p2), so the direction at
        // a vertex is that of its control arm.
        const Vector3 derivative = (p1 - p0) * (3.0f * u * u) + (p2 - p1) * (6.0f * u * t) + (p3 - p2) * (3.0f * t * t);
        // The derivative of a spline of enormous extent squares to infinity, and divided by that it would vanish.
        const float largest = Internal::LargestComponentMagnitude(derivative);
        // The test against 1 keeps the wide-range path to large derivatives; a small one goes to
        // NormalizeSafe whatever the second test says.
        return largest >= 1.0f && Internal::SquaresLeaveTheFloatRange(largest) ? Internal::WideRangeNormalized(derivative) : NormalizeSafe(derivative);
    }

    Vector3 BezierSpline::GetNormal(const SplineAddress& splineAddress) const
    {
        const u64 segmentCount = GetSegmentCount();
        if (segmentCount == 0)
        {
            return Vector3::CreateAxisX();
        }
        const std::size_t i = static_cast<std::size_t>(std::min(splineAddress.m_segmentIndex, segmentCount - 1));
        const float t = splineAddress.m_segmentIndex < segmentCount ? splineAddress.m_segmentFraction : 1.0f;
        // Passes the clamped segment and fraction on, so that the tangent and the twist below
        // refer to the same point.
        const Vector3 tangent = GetTangent(SplineAddress(i, t));
        // A vanishing tangent leaves no axis to turn about and no direction to be perpendicular
        // to.
        if (tangent.GetAbs().IsLessEqualThan(Vector3(1e-5f)))
        {
            return Vector3::CreateAxisX();
        }

        const float startAngle = Angle(i);
        const float endAngle = Angle((i + 1) % GetVertexCount());
        if (std::fabs(startAngle) <= 1e-5f && std::fabs(endAngle) <= 1e-5f)
        {
            // Swapping x and y with one sign changed gives a horizontal vector at right angles to
            // the tangent: (1, 0, 0) yields (0, 1, 0).
            return NormalizeSafe(Vector3(-tangent.GetY(), tangent.GetX(), 0.0f));
        }

        const float ease = EaseInOut(t);
        // Blends in degrees, then converts to radians. From 0 to 90 degrees the twist at t = 0.25
        // is 0.0625 * 90 = 5.625 degrees, and at t = 0.5 it is 45.
        const float angle = ((1.0f - ease) * startAngle + ease * endAngle) * Constants::Pi / 180.0f;
        const Vector3 axis = tangent / tangent.GetLength();
        float sine = 0.0f;
        float cosine = 0.0f;
        // A rotation quaternion holds the sine and cosine of half the angle, and its axis must
        // have unit length, hence the division above.
        MathApprox::SinCos(angle * 0.5f, sine, cosine);
        const Quaternion twist = Quaternion::CreateFromVector3AndValue(axis * sine, cosine);
        return NormalizeSafe(twist.TransformVector(Vector3(-axis.GetY(), axis.GetX(), 0.0f)));
    }

    float BezierSpline::GetLength(const SplineAddress& splineAddress) const
    {
        return LengthToAddress(splineAddress, GetVertexChainRange());
    }

    float BezierSpline::GetSplineLength() const
    {
        return SplineLength(GetVertexChainRange());
    }

    float BezierSpline::GetSegmentLength(u64 index) const
    {
        return SampledSegmentLength(index, GetVertexChainRange());
    }

    u64 BezierSpline::GetSegmentCount() const
    {
        // The range is half open, so the difference is the count. It must be 0 when there is
        // nothing to evaluate: the evaluators test for that before they use segmentCount - 1.
        const SegmentRange range = GetVertexChainRange();
        return range.m_end - range.m_first;
    }

    void BezierSpline::GetAabb(Aabb& aabb, const Transform& transform) const
    {
        SampledAabb(aabb, transform, GetVertexChainRange());
    }
} // namespace VQ
