#pragma once
// A curve through an ordered list of local-space vertices, open or closed into
// a loop. Spline is the abstract base of the linear, Bezier and Catmull-Rom
// kinds: each kind evaluates its segments and names its segment range, and
// the base supplies the searches and lengths that sample those segments.
//
// A place on a spline is a SplineAddress: a segment index in the kind's
// numbering and a fraction along that segment. Nothing is cached: every
// query recomputes from the vertices, so queries never allocate.

#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/VertexContainer.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

#include <cstddef>

namespace VQ
{
    class Aabb;
    class SerializeContext;
    class Transform;

    struct SplineAddress
    {
        VQ_TYPE_INFO(SplineAddress, "{865BA2EC-43C5-4E1F-9B6F-2D63F6DC2E70}")

        SplineAddress() = default;
        explicit SplineAddress(u64 segmentIndex, float segmentFraction = 0.0f)
            : m_segmentIndex(segmentIndex)
            , m_segmentFraction(segmentFraction)
        {
        }

        bool operator==(const SplineAddress& rhs) const
        {
            return m_segmentIndex == rhs.m_segmentIndex && m_segmentFraction == rhs.m_segmentFraction;
        }
        bool operator!=(const SplineAddress& rhs) const { return !(*this == rhs); }

        u64 m_segmentIndex = 0;
        float m_segmentFraction = 0.0f; //!< 0 at the segment's start, 1 at its end
    };

    struct PositionSplineQueryResult
    {
        VQ_TYPE_INFO(PositionSplineQueryResult, "{E35DCF28-1AC3-49E8-A0AB-2F6115348F45}")

        PositionSplineQueryResult() = default;
        PositionSplineQueryResult(const SplineAddress& address, float distanceSq)
            : m_splineAddress(address)
            , m_distanceSq(distanceSq)
        {
        }

        SplineAddress m_splineAddress;
        float m_distanceSq = 0.0f; //!< from the query point to the spline point
    };

    struct RaySplineQueryResult : PositionSplineQueryResult
    {
        VQ_TYPE_INFO(RaySplineQueryResult, "{FE862126-C838-4999-9B7B-4AEEA5507A49}")

        RaySplineQueryResult() = default;
        RaySplineQueryResult(const SplineAddress& address, float distanceSq, float rayDistance)
            : PositionSplineQueryResult(address, distanceSq)
            , m_rayDistance(rayDistance)
        {
        }

        float m_rayDistance = 0.0f; //!< along the ray, in units of the ray direction's length
    };

    class Spline
    {
    public:
        VQ_RTTI(Spline, "{6E2D31AF-5CB0-4A50-BD68-B00E2D2FD0A4}")

        using IndexFunction = VQStd::function<void(std::size_t)>;
        using VoidFunction = VQStd::function<void()>;
        using BoolFunction = VQStd::function<void(bool)>;

        //! Empty and open; the vertex container reports to this spline's handlers.
        Spline();
        //! Copies the vertices and the closed flag, not the open/close callback;
        //! the container's callbacks are bound to the new spline.
        Spline(const Spline& spline);
        //! Ends an open/close notification running on it, which its callback may destroy it from.
        virtual ~Spline();

        //! Registers the abstract base ("Vertices", "Closed") with the serialize context and its editor entries.
        static void Reflect(SerializeContext& context);

        virtual RaySplineQueryResult GetNearestAddressRay(const Vector3& localRaySrc, const Vector3& localRayDir) const = 0;
        virtual PositionSplineQueryResult GetNearestAddressPosition(const Vector3& localPos) const = 0;
        virtual SplineAddress GetAddressByDistance(float distance) const = 0;
        virtual SplineAddress GetAddressByFraction(float fraction) const = 0;
        virtual Vector3 GetPosition(const SplineAddress& splineAddress) const = 0;
        virtual Vector3 GetNormal(const SplineAddress& splineAddress) const = 0;
        virtual Vector3 GetTangent(const SplineAddress& splineAddress) const = 0;
        //! Length from the start of the spline to the address.
        virtual float GetLength(const SplineAddress& splineAddress) const = 0;
        virtual float GetSplineLength() const = 0;
        virtual float GetSegmentLength(u64 index) const = 0;
        virtual u64 GetSegmentCount() const = 0;
        //! Samples per segment taken by lengths, bounds and searches.
        virtual u16 GetSegmentGranularity() const = 0;
        //! The world box of the spline under the transform.
        virtual void GetAabb(Aabb& aabb, const Transform& transform) const = 0;

        // Change handlers the vertex container calls; derived kinds keep their own data in step.
        virtual void OnSplineChanged() {}
        virtual void OnVertexAdded(std::size_t /*index*/) {}
        virtual void OnVerticesSet() {}
        virtual void OnVertexRemoved(std::size_t /*index*/) {}
        virtual void OnVerticesCleared() {}

        //! Stores the flag; when it changes, rebuilds derived data, then tells the open/close callback.
        void SetClosed(bool closed);
        bool IsClosed() const { return m_closed; }

        //! The spline's own handler runs first, then the element-changed (update)
        //! or container-changed (add, remove, set, clear) function.
        void SetCallbacks(const VoidFunction& onChangeElement, const VoidFunction& onChangeContainer, const BoolFunction& onOpenClose);
        //! The spline's own handler runs first, then the user function of the same role.
        void SetCallbacks(const IndexFunction& onAddVertex, const IndexFunction& onRemoveVertex, const IndexFunction& onUpdateVertex,
            const VoidFunction& onSetVertices, const VoidFunction& onClearVertices, const BoolFunction& onOpenClose);

        //! The editor's notification that it changed the closed flag itself.
        void OnOpenCloseChanged();

        //! The vertices in local space; the serializer and the editor write them directly.
        VertexContainer<Vector3> m_vertexContainer;

    protected:
        //! Copies the vertices, the closed flag and the open/close callback;
        //! the container keeps its callbacks, bound to this spline. No notification.
        Spline& operator=(const Spline& spline);

        //! The segments [m_first, m_end) of a spline with at least m_minVertices vertices.
        struct SegmentRange
        {
            u64 m_first = 0;
            u64 m_end = 0;
            std::size_t m_minVertices = 0;
        };

        //! The range of the kinds whose segment s joins vertex s to vertex s + 1 (wrapping when closed).
        SegmentRange GetVertexChainRange() const;

        // The searches and lengths shared by every kind, over the kind's range.
        RaySplineQueryResult NearestAddressRay(const Vector3& localRaySrc, const Vector3& localRayDir, const SegmentRange& range) const;
        PositionSplineQueryResult NearestAddressPosition(const Vector3& localPos, const SegmentRange& range) const;
        SplineAddress AddressByDistance(float distance, const SegmentRange& range) const;
        SplineAddress AddressByFraction(float fraction, const SegmentRange& range) const;
        float SplineLength(const SegmentRange& range) const;
        float LengthToAddress(const SplineAddress& address, const SegmentRange& range) const;
        //! The polyline length through granularity + 1 samples; 0 outside the range.
        float SampledSegmentLength(u64 index, const SegmentRange& range) const;
        //! The box of granularity + 1 samples per segment, each mapped by the transform.
        void SampledAabb(Aabb& aabb, const Transform& transform, const SegmentRange& range) const;

        //! Zero when the squared length is below 1e-10, else the unit vector.
        static Vector3 NormalizeSafe(const Vector3& v);
        //! The Z axis crossed with the tangent, made unit by NormalizeSafe.
        static Vector3 HorizontalNormal(const Vector3& tangent);

        std::size_t GetVertexCount() const { return m_vertexContainer.Size(); }
        const Vector3& GetVertex(std::size_t index) const { return m_vertexContainer.m_vertices[index]; }

    private:
        void BindContainerCallbacks();

        bool m_closed = false;
        BoolFunction m_onOpenCloseCallback;
    };
} // namespace VQ
