#pragma once
// Spline of cubic Bezier segments whose inner control points are placed
// automatically: the curve passes through every vertex with a tangent
// parallel to the chord between its neighbours, each control arm a third of
// the distance to its neighbour. Every vertex also carries a twist angle (in
// degrees) that turns the normal about the tangent, eased along a segment.
// The control data follows the vertices through the change handlers.

#include <VqCore/Math/Spline.h>

namespace VQ
{
    class BezierSpline : public Spline
    {
    public:
        VQ_RTTI(BezierSpline, "{C1A48956-5CBC-4124-AB49-61FFEEE9139A}", Spline)

        //! The control points of one vertex.
        struct BezierData
        {
            VQ_TYPE_INFO(BezierData, "{6C34069E-AEA2-44A2-877F-BED9CE07DA6B}")

            Vector3 m_back; //!< towards the previous vertex: the last inner control point of the segment ending here
            Vector3 m_forward; //!< towards the next vertex: the first inner control point of the segment starting here
            float m_angle = 0.0f; //!< twist of the normal in degrees; the placement never changes it

            //! Registers "Forward", "Back" and "Angle".
            static void Reflect(SerializeContext& context);
        };

        //! Empty and open, granularity 8.
        BezierSpline() = default;
        //! The base copy, control points placed afresh with all angles 0, and the
        //! source's granularity when it is above 1 (else 8).
        explicit BezierSpline(const Spline& spline);
        BezierSpline(const BezierSpline& spline) : BezierSpline(static_cast<const Spline&>(spline)) {}
        //! The base assignment; control points placed afresh (angles 0); the
        //! source's granularity only when it is above 1.
        BezierSpline& operator=(const Spline& spline);
        //! The base assignment; control data and granularity copied as they are.
        BezierSpline& operator=(const BezierSpline& spline);

        //! Registers the control record, then the kind on its base with "Bezier Data" and "Granularity".
        static void Reflect(SerializeContext& context);

        void OnVertexAdded(std::size_t index) override;
        void OnVerticesSet() override;
        void OnVertexRemoved(std::size_t index) override;
        void OnVerticesCleared() override;
        //! Corrects every vertex and its neighbours, two passes.
        void OnSplineChanged() override;

        RaySplineQueryResult GetNearestAddressRay(const Vector3& localRaySrc, const Vector3& localRayDir) const override;
        PositionSplineQueryResult GetNearestAddressPosition(const Vector3& localPos) const override;
        SplineAddress GetAddressByDistance(float distance) const override;
        SplineAddress GetAddressByFraction(float fraction) const override;
        Vector3 GetPosition(const SplineAddress& splineAddress) const override;
        Vector3 GetNormal(const SplineAddress& splineAddress) const override;
        Vector3 GetTangent(const SplineAddress& splineAddress) const override;
        float GetLength(const SplineAddress& splineAddress) const override;
        float GetSplineLength() const override;
        float GetSegmentLength(u64 index) const override;
        u64 GetSegmentCount() const override;
        u16 GetSegmentGranularity() const override { return m_granularity; }
        void GetAabb(Aabb& aabb, const Transform& transform) const override;

        //! iterations passes, each correcting every vertex from start on with range neighbours on either side.
        void CalculateBezierAngles(std::size_t startIndex, std::size_t range, std::size_t iterations);
        //! Corrects the vertices within range of the index: wrapped when closed, clipped when open.
        void BezierAnglesCorrectionRange(std::size_t index, std::size_t range);
        //! Places the two control points of one vertex.
        void BezierAnglesCorrection(std::size_t index);
        //! Inserts control data for the vertex at the index with both points at the vertex and angle 0.
        void AddBezierDataForIndex(std::size_t index);

        // Serialized fields; loading restores them as stored, without re-placing.
        VQStd::vector<BezierData> m_bezierData; //!< one entry per vertex
        u16 m_granularity = 8;

    private:
        void ResetBezierData();
        //! Brings stored control data that is out of step with the vertices to one entry per vertex.
        void MatchControlDataToVertices();

        // Control data of a vertex; a vertex whose data is missing (its list
        // written without a notification) reads as its own position and angle 0.
        const Vector3& ForwardControl(std::size_t index) const;
        const Vector3& BackControl(std::size_t index) const;
        float Angle(std::size_t index) const;
    };
} // namespace VQ
