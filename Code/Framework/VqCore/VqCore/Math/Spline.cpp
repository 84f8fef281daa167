/*
 * Searches, measures and bounds a curve by walking its segments as short straight pieces, and
 * routes vertex changes to the derived kind's handlers. The queries take the kind's segment range,
 * give a fixed answer when there are fewer vertices than it demands, and otherwise read the curve
 * through the virtual GetPosition and GetSegmentLength. Container callbacks capture the spline's
 * address, so they are bound per object and not copied. Open/close callbacks may destroy the
 * spline, which the code after them has to allow for.
 */
#include <VqCore/Math/Spline.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Internal/WideRangeLength.h>
#include <VqCore/Math/Intersect.h>
#include <VqCore/Math/Transform.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VQ
{
    namespace
    {
        // Starting best of the searches, and the distance they report when there are too few
        // vertices.
        constexpr float LargestFloat = std::numeric_limits<float>::max();
        //! The ray of a ray query is searched as a segment this many directions long.
        constexpr float RayLength = 1000.0f;
        // Serves both as the tolerance of the segment test and as the margin within which two
        // squared distances count as equal.
        constexpr float RayEpsilon = 0.0001f;

        // The sample may lie between two whole ones: 2.5 at granularity 4 gives 0.625. Callers
        // first raise the granularity to at least 1, so the divisor is not zero.
        float SampleFraction(float sample, u16 granularity)
        {
            return sample / static_cast<float>(granularity);
        }

        //! Stored data may carry a granularity of 0: a segment is still one straight piece at least.
        u16 SamplesPerSegment(u16 granularity)
        {
            return std::max<u16>(granularity, 1);
        }
    } // namespace

    Spline::Spline()
    {
        BindContainerCallbacks();
    }

    Spline::Spline(const Spline& spline)
        : m_closed(spline.m_closed)
    {
        BindContainerCallbacks();
        // Writing the vector directly runs no container callback, hence the explicit notification
        // that follows. A derived kind must still bring its own data over in its own copy
        // constructor.
        m_vertexContainer.m_vertices = spline.m_vertexContainer.m_vertices;
        // The container's set callback, bound above to this spline; during the
        // base construction it reaches only the base's handler.
        OnVerticesSet();
    }

    Spline& Spline::operator=(const Spline& spline)
    {
        if (this != &spline)
        {
            // This goes past the container's callbacks, so neither the handlers nor the user's
            // functions run; a derived kind has to assign or rebuild its own data itself.
            m_vertexContainer.m_vertices = spline.m_vertexContainer.m_vertices;
            m_closed = spline.m_closed;
            m_onOpenCloseCallback = spline.m_onOpenCloseCallback;
        }
        return *this;
    }

    // The lambdas hold this object's address, which is why both constructors bind afresh and
    // assignment leaves the callbacks alone. They call virtual handlers, so once construction is
    // over a change reaches the derived kind.
    void Spline::BindContainerCallbacks()
    {
        m_vertexContainer.SetCallbacks(
            [this](std::size_t index) { OnVertexAdded(index); },
            [this](std::size_t index) { OnVertexRemoved(index); },
            [this](std::size_t) { OnSplineChanged(); },
            [this]() { OnVerticesSet(); },
            [this]() { OnVerticesCleared(); });
    }

    void Spline::SetCallbacks(const VoidFunction& onChangeElement, const VoidFunction& onChangeContainer, const BoolFunction& onOpenClose)
    {
        // An empty function stays empty. Wrapped, it would test as set and the call inside the
        // wrapper would reach an empty function.
        const auto ignoreIndex = [](const VoidFunction& function)
        { return function ? IndexFunction([function](std::size_t) { function(); }) : IndexFunction(); };
        const IndexFunction containerChanged = ignoreIndex(onChangeContainer);
        SetCallbacks(containerChanged, containerChanged, ignoreIndex(onChangeElement), onChangeContainer, onChangeContainer, onOpenClose);
    }

    void Spline::SetCallbacks(const IndexFunction& onAddVertex, const IndexFunction& onRemoveVertex, const IndexFunction& onUpdateVertex,
        const VoidFunction& onSetVertices, const VoidFunction& onClearVertices, const BoolFunction& onOpenClose)
    {
        // This replaces the callbacks bound at construction, so each lambda must call the spline's
        // own handler itself. Running it first lets the user's function read derived data that
        // already matches the vertices.
        m_vertexContainer.SetCallbacks(
            [this, onAddVertex](std::size_t index)
            {
                OnVertexAdded(index);
                if (onAddVertex)
                {
                    onAddVertex(index);
                }
            },
            [this, onRemoveVertex](std::size_t index)
            {
                OnVertexRemoved(index);
                if (onRemoveVertex)
                {
                    onRemoveVertex(index);
                }
            },
            [this, onUpdateVertex](std::size_t index)
            {
                OnSplineChanged();
                if (onUpdateVertex)
                {
                    onUpdateVertex(index);
                }
            },
            [this, onSetVertices]()
            {
                OnVerticesSet();
                if (onSetVertices)
                {
                    onSetVertices();
                }
            },
            [this, onClearVertices]()
            {
                OnVerticesCleared();
                if (onClearVertices)
                {
                    onClearVertices();
                }
            });
        // Kept on the spline because the container has no part in the closed flag. Passing an
        // empty function removes the earlier callback.
        m_onOpenCloseCallback = onOpenClose;
    }

    void Spline::SetClosed(bool closed)
    {
        // Repeating the current value is silent, so a callback that sets the same flag again does
        // not recurse.
        if (closed == m_closed)
        {
            return;
        }
        m_closed = closed;
        // Kinds with derived data (the Bezier control points) shape their ends by whether the loop
        // is closed; they rebuild now, before the owner hears of the change and reads the curve.
        OnSplineChanged();
        // A copy runs: the callback may rewire the spline's callbacks or destroy the spline.
        if (const BoolFunction onOpenClose = m_onOpenCloseCallback)
        {
            // Nothing of the spline is touched after this call, since it may no longer exist.
            onOpenClose(closed);
        }
    }

    namespace
    {
        //! An open/close notification in progress on this thread; the spline's destructor marks it.
        struct Notification
        {
            // Only compared by address, never followed.
            const Spline* m_spline;
            bool m_destroyed;
            // The notification that was already running when this one began; null for the
            // outermost.
            Notification* m_outer;
        };
        // Head of a list of stack-held entries, innermost first. It is per thread, so the
        // destructor marks only notifications running on the thread that destroys the spline.
        thread_local Notification* t_notifications = nullptr;
    } // namespace

    Spline::~Spline()
    {
        // The walk does not stop at the first match: a callback may call OnOpenCloseChanged again
        // on the same spline, and each nested call has to learn that the spline is gone.
        for (Notification* notification = t_notifications; notification != nullptr; notification = notification->m_outer)
        {
            if (notification->m_spline == this)
            {
                notification->m_destroyed = true;
            }
        }
    }

    // The flag has already changed, so there is no comparison here as in SetClosed, and the order
    // is reversed: the callback comes before the rebuild.
    void Spline::OnOpenCloseChanged()
    {
        // A copy runs, so that a callback rewiring the spline's callbacks keeps its captures. The
        // callback runs before the spline's own change handling, which it may have destroyed.
        if (const BoolFunction onOpenClose = m_onOpenCloseCallback)
        {
            Notification notification{ this, false, t_notifications };
            t_notifications = &notification;
            onOpenClose(m_closed);
            // Unlinks the entry before either way out, as it dies with this call. Only local and
            // thread data are used, so this works even if the spline was destroyed.
            t_notifications = notification.m_outer;
            if (notification.m_destroyed)
            {
                return;
            }
        }
        OnSplineChanged();
    }

    Spline::SegmentRange Spline::GetVertexChainRange() const
    {
        SegmentRange range;
        range.m_minVertices = 2;
        const std::size_t count = GetVertexCount();
        if (count >= range.m_minVertices)
        {
            // Four vertices give segments 0 to 2 when open, so the end is 3. Closed, the end is 4
            // and segment 3 joins vertex 3 back to vertex 0. With fewer than two vertices the end
            // stays 0 and the range is empty.
            range.m_end = count - 1 + (m_closed ? 1 : 0);
        }
        return range;
    }

    RaySplineQueryResult Spline::NearestAddressRay(const Vector3& localRaySrc, const Vector3& localRayDir, const SegmentRange& range) const
    {
        if (GetVertexCount() < range.m_minVertices)
        {
            return RaySplineQueryResult(SplineAddress(), LargestFloat, LargestFloat);
        }

        // The direction is not normalised: with a length of 2 the search reaches 2000 units, and
        // the reported ray distance still counts in directions.
        const Vector3 rayEnd = localRaySrc + localRayDir * RayLength;
        const u16 granularity = SamplesPerSegment(GetSegmentGranularity());
        float bestDistanceSq = LargestFloat;
        float bestRayDistance = LargestFloat;
        RaySplineQueryResult result;
        for (u64 segment = range.m_first; segment < range.m_end; ++segment)
        {
            Vector3 previous = GetPosition(SplineAddress(segment, 0.0f));
            for (u32 piece = 0; piece < granularity; ++piece)
            {
                const Vector3 current = GetPosition(SplineAddress(segment, SampleFraction(static_cast<float>(piece + 1), granularity)));
                float rayProportion = 0.0f;
                float pieceProportion = 0.0f;
                Vector3 closestOnRay;
                Vector3 closestOnPiece;
                Intersect::ClosestSegmentSegment(localRaySrc, rayEnd, previous, current, rayProportion, pieceProportion, closestOnRay,
                    closestOnPiece, RayEpsilon);
                const float distanceSq = (closestOnRay - closestOnPiece).GetLengthSq();
                const float rayDistance = rayProportion * RayLength;
                // From a difference of 1 upward the test below fails, so the margin is in effect
                // 0.0001 of squared distance. With a best of 4.0, a piece at 4.00005 counts as
                // near and wins if its ray distance is smaller.
                const float difference = std::fabs(distanceSq - bestDistanceSq);
                // Pieces about as near as the best one are decided by the nearer ray point.
                const bool asNear = difference <= RayEpsilon * std::max(1.0f, difference);
                if (distanceSq < bestDistanceSq || (asNear && rayDistance < bestRayDistance))
                {
                    // The piece number plus the proportion within it gives the place on the
                    // segment: piece 3 of 8 at proportion 0.5 becomes fraction 0.4375.
                    result = RaySplineQueryResult(SplineAddress(segment, SampleFraction(static_cast<float>(piece) + pieceProportion, granularity)), distanceSq,
                        rayDistance);
                    bestDistanceSq = distanceSq;
                    bestRayDistance = rayDistance;
                }
                // The end of one piece starts the next, so neighbouring pieces share a point and
                // leave no gap.
                previous = current;
            }
        }
        return result;
    }

    PositionSplineQueryResult Spline::NearestAddressPosition(const Vector3& localPos, const SegmentRange& range) const
    {
        if (GetVertexCount() < range.m_minVertices)
        {
            return PositionSplineQueryResult(SplineAddress(), LargestFloat);
        }

        const u16 granularity = SamplesPerSegment(GetSegmentGranularity());
        float bestDistanceSq = LargestFloat;
        PositionSplineQueryResult result;
        for (u64 segment = range.m_first; segment < range.m_end; ++segment)
        {
            Vector3 previous = GetPosition(SplineAddress(segment, 0.0f));
            for (u32 piece = 0; piece < granularity; ++piece)
            {
                const Vector3 current = GetPosition(SplineAddress(segment, SampleFraction(static_cast<float>(piece + 1), granularity)));
                float proportion = 0.0f;
                Vector3 closest;
                Intersect::ClosestPointSegment(localPos, previous, current, proportion, closest);
                const float distanceSq = (localPos - closest).GetLengthSq();
                // On an exact tie the earlier place stays. When a shared vertex gives both its
                // segments the same distance, the answer is fraction 1 of the earlier one, not
                // fraction 0 of the next.
                if (distanceSq < bestDistanceSq)
                {
                    bestDistanceSq = distanceSq;
                    result = PositionSplineQueryResult(SplineAddress(segment, SampleFraction(static_cast<float>(piece) + proportion, granularity)), distanceSq);
                }
                previous = current;
            }
        }
        return result;
    }

    SplineAddress Spline::AddressByDistance(float distance, const SegmentRange& range) const
    {
        if (GetVertexCount() < range.m_minVertices)
        {
            return SplineAddress();
        }
        if (distance < 0.0f)
        {
            return SplineAddress(range.m_first, 0.0f);
        }

        float accumulated = 0.0f;
        // On entry to each pass the distance is at least the accumulated length, so the fraction
        // is not negative. With lengths 2 and 3, distance 3.5 passes segment 0 and gives segment 1
        // at 1.5 / 3 = 0.5.
        for (u64 segment = range.m_first; segment < range.m_end; ++segment)
        {
            const float length = GetSegmentLength(segment);
            // The strict comparison puts a distance that falls exactly on a joint at the start of
            // the next segment, and steps over segments of no length.
            if (distance < accumulated + length)
            {
                return SplineAddress(segment, length > 0.0f ? (distance - accumulated) / length : 0.0f);
            }
            accumulated += length;
        }
        // Distances at or past the total length end here. The vertex check at the top matters for
        // this line: a chain range with too few vertices has an end of 0, and subtracting 1 would
        // wrap.
        return SplineAddress(range.m_end - 1, 1.0f);
    }

    SplineAddress Spline::AddressByFraction(float fraction, const SegmentRange& range) const
    {
        if (GetVertexCount() < range.m_minVertices)
        {
            return SplineAddress();
        }
        if (fraction <= 0.0f || GetSegmentCount() == 0)
        {
            return SplineAddress(range.m_first, 0.0f);
        }
        // Both ends are answered without measuring, so rounding in the summed length cannot shift
        // them.
        if (fraction >= 1.0f)
        {
            return SplineAddress(range.m_end - 1, 1.0f);
        }
        // The fraction is one of length, not of segment count: half of a spline with segment
        // lengths 2 and 6 is distance 4, a third of the way along the second segment.
        return AddressByDistance(GetSplineLength() * fraction, range);
    }

    float Spline::SplineLength(const SegmentRange& range) const
    {
        if (GetVertexCount() < range.m_minVertices)
        {
            return 0.0f;
        }
        float length = 0.0f;
        for (u64 segment = range.m_first; segment < range.m_end; ++segment)
        {
            length += GetSegmentLength(segment);
        }
        return length;
    }

    float Spline::LengthToAddress(const SplineAddress& address, const SegmentRange& range) const
    {
        if (GetVertexCount() < range.m_minVertices)
        {
            return 0.0f;
        }
        // Segments at or beyond the end have no length, so the walk stops there
        // however large the address's index is.
        const u64 last = std::min(address.m_segmentIndex, range.m_end);
        float length = 0.0f;
        for (u64 segment = range.m_first; segment < last; ++segment)
        {
            length += GetSegmentLength(segment);
        }
        // The inverse of AddressByDistance: with lengths 2 and 3, segment 1 at fraction 0.5 gives
        // 2 + 1.5 = 3.5. The fraction is used as given, without clamping.
        return length + GetSegmentLength(address.m_segmentIndex) * address.m_segmentFraction;
    }

    float Spline::SampledSegmentLength(u64 index, const SegmentRange& range) const
    {
        if (GetVertexCount() < range.m_minVertices || index < range.m_first || index >= range.m_end)
        {
            return 0.0f;
        }
        const u16 granularity = SamplesPerSegment(GetSegmentGranularity());
        float length = 0.0f;
        Vector3 previous = GetPosition(SplineAddress(index, 0.0f));
        // The counter is wider than the granularity on purpose: a u16 could never exceed 65535,
        // and the loop would not end at that value. The last sample is at fraction 1 exactly.
        for (u32 sample = 1; sample <= granularity; ++sample)
        {
            const Vector3 current = GetPosition(SplineAddress(index, SampleFraction(static_cast<float>(sample), granularity)));
            // Measured without its square: a spline may span most of the float range.
            length += Internal::WideRangeLength(current - previous);
            previous = current;
        }
        return length;
    }

    void Spline::SampledAabb(Aabb& aabb, const Transform& transform, const SegmentRange& range) const
    {
        // The box is reset first, so a spline with too few vertices leaves it null rather than
        // holding the caller's old contents.
        aabb.SetNull();
        if (GetVertexCount() < range.m_minVertices)
        {
            return;
        }
        const u16 granularity = SamplesPerSegment(GetSegmentGranularity());
        for (u64 segment = range.m_first; segment < range.m_end; ++segment)
        {
            for (u32 sample = 0; sample <= granularity; ++sample)
            {
                const float fraction = SampleFraction(static_cast<float>(sample), granularity);
                // Each point is transformed before it is added; under a rotation this fits more
                // closely than transforming a finished local box.
                aabb.AddPoint(transform.TransformPoint(GetPosition(SplineAddress(segment, fraction))));
            }
        }
    }

    Vector3 Spline::NormalizeSafe(const Vector3& v)
    {
        const float lengthSq = v.GetLengthSq();
        // The limit on the square corresponds to a length of 0.00001. Shorter vectors, zero
        // included, return zero instead of being divided by almost nothing.
        return lengthSq < 1e-10f ? Vector3::CreateZero() : v / std::sqrt(lengthSq);
    }

    Vector3 Spline::HorizontalNormal(const Vector3& tangent)
    {
        // Tangent (0.6, 0, 0.8) gives (0, 0.6, 0) and so (0, 1, 0): slope does not tilt the
        // normal. A vertical tangent has no horizontal part and yields zero, which callers must
        // expect.
        return NormalizeSafe(Vector3(-tangent.GetY(), tangent.GetX(), 0.0f));
    }
} // namespace VQ
