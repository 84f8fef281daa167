#pragma once
// Geometric queries of the math library: a watertight segment-triangle
// tester, ray tests against boxes, planes, disks, quads, capped cylinders and
// cones, segment tests against cylinders, capsules and convex polyhedra, and
// closest points between points and segments.
//
// Distances along a ray are in units of its direction; the ray tests that
// compare the direction against fixed tolerances expect a unit direction.
// t along a segment is the fraction of the segment vector. Out-parameters are
// written only when the result reports a hit, unless a function says
// otherwise.

#include <VqCore/Math/Vector3.h>

namespace VQ
{
    class Aabb;
    class Obb;
    class Plane;

    namespace Intersect
    {
        enum class RayAabbResult : int
        {
            None = 0,
            //! The ray starts inside or on the box.
            StartInside = 1,
            //! The ray enters the box.
            Hit = 2,
        };

        enum class SegmentCylinderResult : int
        {
            //! The segment starts inside the solid; t is 0.
            StartInside = -1,
            None = 0,
            //! Hit on the curved surface.
            Side = 1,
            //! Hit on the end at P (the sphere at P for a capsule).
            CapP = 2,
            //! Hit on the end at Q (the sphere at Q for a capsule).
            CapQ = 3,
        };

        //! One segment tested against many triangles. Shearing the triangle into
        //! the segment's frame makes the edge tests exact on shared edges, so a
        //! segment through a mesh is never lost between two triangles.
        class SegmentTriangleHitTester
        {
        public:
            SegmentTriangleHitTester(const Vector3& start, const Vector3& end);

            //! OneSided accepts only front faces, whose normal (v1 - v0) x (v2 - v0)
            //! points against the segment. The normal written always faces the
            //! segment start; t is the fraction of the segment.
            template<bool OneSided>
            bool Intersect(const Vector3& v0, const Vector3& v1, const Vector3& v2, Vector3& normal, float& t) const;

        private:
            Vector3 m_origin;
            Vector3 m_direction;
            int m_kx = 0;
            int m_ky = 1;
            int m_kz = 2;
            float m_sx = 0.0f;
            float m_sy = 0.0f;
            float m_sz = 0.0f;
        };

        //! Segment against a box centred at the origin, by separating axes.
        bool TestSegmentAABBOrigin(const Vector3& midPoint, const Vector3& halfVector, const Vector3& halfExtents);

        //! Slabs; startNormal is written only when the ray enters through a face.
        RayAabbResult IntersectRayAABB(const Vector3& rayStart, const Vector3& dir, const Vector3& dirReciprocal, const Aabb& aabb,
                                       float& tStart, float& tEnd, Vector3& startNormal);
        //! Branch-free slabs; returns 0 or 2 and reports boxes behind the origin with negative t.
        int IntersectRayAABB2(const Vector3& rayStart, const Vector3& dirReciprocal, const Aabb& aabb, float& tStart, float& tEnd);

        //! A hit exactly on the rim misses.
        bool IntersectRayDisk(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& diskCenter, float diskRadius,
                              const Vector3& diskNormal, float& t);
        //! 1 for a hit ahead; t is written for any non-parallel ray, also one that meets the plane behind it.
        int IntersectRayPlane(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& planePos, const Vector3& planeNormal, float& t);
        //! Number of hits, 0 to 2; end1 is the base centre and axis a unit vector towards the other end.
        int IntersectRayCappedCylinder(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& end1, const Vector3& axis, float height,
                                       float radius, float& t1, float& t2);
        //! Number of hits, 0 to 2; axis is a unit vector from the apex towards the base.
        int IntersectRayCone(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& apex, const Vector3& axis, float height, float radius,
                             float& t1, float& t2);
        //! The quad is split along the diagonal a-c; 0 or 1.
        int IntersectRayQuad(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& a, const Vector3& b, const Vector3& c,
                             const Vector3& d, float& t);
        //! Box of three unit axes; a ray that starts inside reports its exit. 0 or 1.
        int IntersectRayBox(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& center, const Vector3& axis0, const Vector3& axis1,
                            const Vector3& axis2, float halfExtent0, float halfExtent1, float halfExtent2, float& t);
        int IntersectRayObb(const Vector3& rayOrigin, const Vector3& rayDir, const Obb& obb, float& t);

        SegmentCylinderResult IntersectSegmentCylinder(const Vector3& segmentStart, const Vector3& segmentVector, const Vector3& p,
                                                       const Vector3& q, float radius, float& t);
        //! As the cylinder test, with the spheres at P and Q for the ends; nothing past t = 1 is hit.
        SegmentCylinderResult IntersectSegmentCapsule(const Vector3& segmentStart, const Vector3& segmentVector, const Vector3& p,
                                                      const Vector3& q, float radius, float& t);
        //! Convex polyhedron of planes with outward normals. A segment wholly inside gives false.
        bool IntersectSegmentPolyhedron(const Vector3& segmentStart, const Vector3& segmentVector, const Plane planes[], int numPlanes,
                                        float& tFirst, float& tLast, int& firstPlane, int& lastPlane);

        //! Proportions along each segment and the closest point on each.
        void ClosestSegmentSegment(const Vector3& segment1Start, const Vector3& segment1End, const Vector3& segment2Start,
                                   const Vector3& segment2End, float& segment1Proportion, float& segment2Proportion,
                                   Vector3& closestPointSegment1, Vector3& closestPointSegment2, float epsilon = 1e-4f);
        void ClosestSegmentSegment(const Vector3& segment1Start, const Vector3& segment1End, const Vector3& segment2Start,
                                   const Vector3& segment2End, Vector3& closestPointSegment1, Vector3& closestPointSegment2,
                                   float epsilon = 1e-4f);
        void ClosestPointSegment(const Vector3& point, const Vector3& segmentStart, const Vector3& segmentEnd, float& proportion,
                                 Vector3& closestPointOnSegment);
        float PointSegmentDistanceSq(const Vector3& point, const Vector3& segmentStart, const Vector3& segmentEnd);
    } // namespace Intersect
} // namespace VQ
