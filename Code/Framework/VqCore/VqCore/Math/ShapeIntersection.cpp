/*
 * Tests pairs of shapes for overlap. Pairs of spheres and capsules compare a squared distance with
 * the squared sum of radii; oriented boxes are tested by looking for a separating axis, in the
 * box's own frame when the other shape is a sphere or capsule. The axis-aligned box against a
 * capsule is solved by iteration instead. Touching counts as overlap between two oriented boxes,
 * but not between spheres and capsules. Overloads with swapped arguments forward to one
 * implementation, so the order does not change the answer.
 */
#include <VqCore/Math/ShapeIntersection.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Capsule.h>
#include <VqCore/Math/Intersect.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Sphere.h>

#include <algorithm>
#include <cmath>

namespace VQ::ShapeIntersection
{
    namespace
    {
        // The conjugate undoes the rotation only for a unit quaternion, so the box's rotation must
        // be normalized.
        Vector3 ToLocal(const Obb& obb, const Vector3& point)
        {
            return obb.GetRotation().GetConjugate().TransformVector(point - obb.GetPosition());
        }

        //! How far a local point lies outside the box on each axis.
        Vector3 Excess(const Vector3& local, const Vector3& halfLengths)
        {
            // Zero on each axis where the point is within the box: (3, 0, -2) against half lengths
            // (1, 1, 1) gives (2, 0, -1).
            return local - local.GetClamp(-halfLengths, halfLengths);
        }

        // Half the width of the box's shadow on the axis. Axis (0.6, -0.8, 0) with half lengths
        // (1, 2, 3) gives 0.6 + 1.6 = 2.2.
        float ProjectedRadius(const Vector3& localAxis, const Vector3& halfLengths)
        {
            return localAxis.GetAbs().Dot(halfLengths);
        }

        bool SphereOverlapsLocalBox(const Vector3& localCenter, float radius, const Vector3& halfLengths)
        {
            // Strict, so a sphere that just touches the box misses, and one of radius 0 never
            // overlaps.
            return radius * radius > Excess(localCenter, halfLengths).GetLengthSq();
        }

        // The capsule's interval on the axis against the box's [-R, R], both ends strict.
        // A zero direction (a corner on the capsule's axis line, an end point on the
        // box's surface) separates nothing: such an axis passes instead of turning
        // into NaN, which would fail every comparison and report a miss.
        bool CapsuleOverlapsOnAxis(const Vector3& axis, const Vector3& t, const Vector3& u, float radius, const Vector3& halfLengths)
        {
            if (!axis.IsFinite())
            {
                return true;
            }
            const float pt = t.Dot(axis);
            const float pu = u.Dot(axis);
            const float r = ProjectedRadius(axis, halfLengths);
            return std::max(pt, pu) + radius > -r && r > std::min(pt, pu) - radius;
        }
    } // namespace

    bool Overlaps(const Obb& obb, const Sphere& sphere)
    {
        return SphereOverlapsLocalBox(ToLocal(obb, sphere.GetCenter()), sphere.GetRadius(), obb.GetHalfLengths());
    }

    bool Overlaps(const Capsule& capsule, const Obb& obb)
    {
        const Vector3& p1 = capsule.GetFirstEndPoint();
        const Vector3& p2 = capsule.GetSecondEndPoint();
        const float radius = capsule.GetRadius();
        const Vector3& h = obb.GetHalfLengths();

        // End points this close together give no dependable direction for the axes below, so the
        // capsule is treated as a sphere at their midpoint.
        if (std::sqrt((p1 - p2).GetLengthSq()) < 1.1920929e-07f * radius)
        {
            return SphereOverlapsLocalBox(ToLocal(obb, (p1 + p2) * 0.5f), radius, h);
        }

        const Vector3 t = ToLocal(obb, p1);
        const Vector3 u = ToLocal(obb, p2);
        const Vector3 excessT = Excess(t, h);
        const Vector3 excessU = Excess(u, h);
        const float radiusSq = radius * radius;
        // Either end sphere reaching the box settles it. Past this point only the stretch between
        // the ends can still make contact.
        if (radiusSq > excessT.GetLengthSq() || radiusSq > excessU.GetLengthSq())
        {
            return true;
        }

        // The box's face normals are the local coordinate axes, so comparing the capsule's bounds
        // with the half lengths covers all three.
        const Vector3 reach(radius);
        const Vector3 upper = t.GetMax(u) + reach;
        const Vector3 lower = t.GetMin(u) - reach;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float half = h.GetElement(axis);
            if (-half > upper.GetElement(axis) || lower.GetElement(axis) > half)
            {
                return false;
            }
        }

        const Vector3 direction = (u - t).GetNormalized();
        // The capsule's radius is a length: on an axis shorter than one it would count for more than
        // it reaches, and a capsule passing an edge out of reach would be taken as touching it.
        const Vector3 axes[] = {
            direction.CrossXAxis().GetNormalized(),
            direction.CrossYAxis().GetNormalized(),
            direction.CrossZAxis().GetNormalized(),
            excessT.GetNormalized(),
            excessU.GetNormalized(),
        };
        // These axes are perpendicular to the capsule and a box edge, or point from the box's
        // nearest point to an end point. One that separates the shapes proves a miss.
        for (const Vector3& axis : axes)
        {
            if (!CapsuleOverlapsOnAxis(axis, t, u, radius, h))
            {
                return false;
            }
        }
        for (int i = 0; i < 8; ++i)
        {
            // The bits of i choose the signs: i = 5 gives (+x, -y, +z).
            const Vector3 corner(i < 4 ? -h.GetX() : h.GetX(), (i & 2) == 0 ? -h.GetY() : h.GetY(), (i & 1) == 0 ? -h.GetZ() : h.GetZ());
            const Vector3 toCorner = corner - t;
            // Removing the part along the capsule leaves the perpendicular from its line to the
            // corner, the direction in which a corner would be clear of the side.
            const Vector3 axis = (toCorner - direction * toCorner.Dot(direction)).GetNormalized();
            if (!CapsuleOverlapsOnAxis(axis, t, u, radius, h))
            {
                return false;
            }
        }
        return true;
    }

    bool Overlaps(const Obb& obb, const Capsule& capsule)
    {
        return Overlaps(capsule, obb);
    }

    bool Overlaps(const Obb& a, const Obb& b)
    {
        const Quaternion& ra = a.GetRotation();
        const Quaternion& rb = b.GetRotation();
        const Vector3 axesA[3] = { ra.TransformVector(Vector3::CreateAxisX()), ra.TransformVector(Vector3::CreateAxisY()),
                                   ra.TransformVector(Vector3::CreateAxisZ()) };
        const Vector3 axesB[3] = { rb.TransformVector(Vector3::CreateAxisX()), rb.TransformVector(Vector3::CreateAxisY()),
                                   rb.TransformVector(Vector3::CreateAxisZ()) };
        const Quaternion inverseA = ra.GetConjugate();
        const Quaternion inverseB = rb.GetConjugate();

        // Inclusive: touching boxes overlap, and a zero axis from parallel edges never separates.
        const auto overlapOnAxis = [&](const Vector3& n)
        {
            // n need not be unit length: centres and radii scale with it alike, so the raw cross
            // products below can be passed in.
            const float c1 = a.GetPosition().Dot(n);
            const float c2 = b.GetPosition().Dot(n);
            const float r1 = ProjectedRadius(inverseA.TransformVector(n), a.GetHalfLengths());
            const float r2 = ProjectedRadius(inverseB.TransformVector(n), b.GetHalfLengths());
            // With centres 0 and 2 and both radii 1, the first test is 1 <= 1 and the boxes count
            // as touching.
            return c2 - r2 <= r1 + c1 && c1 - r1 <= r2 + c2;
        };

        for (const Vector3& axis : axesA)
        {
            if (!overlapOnAxis(axis))
            {
                return false;
            }
        }
        for (const Vector3& axis : axesB)
        {
            if (!overlapOnAxis(axis))
            {
                return false;
            }
        }
        // Face normals alone miss boxes that pass edge to edge, so the nine edge pairs are tested
        // as well.
        for (const Vector3& edgeA : axesA)
        {
            for (const Vector3& edgeB : axesB)
            {
                if (!overlapOnAxis(edgeA.Cross(edgeB)))
                {
                    return false;
                }
            }
        }
        return true;
    }

    bool Overlaps(const Aabb& aabb, const Capsule& capsule)
    {
        constexpr float closeness = 0.001f;
        constexpr int maxPasses = 16;
        const Vector3& start = capsule.GetFirstEndPoint();
        const Vector3& end = capsule.GetSecondEndPoint();
        const float radius = capsule.GetRadius();

        const float boundingRadius = std::sqrt((aabb.GetExtents() * 0.5f).GetLengthSq());
        const float reach = boundingRadius + radius;
        // Cheap rejection using the sphere around the box: extents (2, 2, 2) give a bounding
        // radius of about 1.73.
        if (Intersect::PointSegmentDistanceSq(aabb.GetCenter(), start, end) > reach * reach)
        {
            return false;
        }
        if (start.IsClose(end, closeness))
        {
            return false;
        }

        const auto nearestOnSegment = [&](const Vector3& point)
        {
            float proportion = 0.0f;
            Vector3 nearest;
            Intersect::ClosestPointSegment(point, start, end, proportion, nearest);
            return nearest;
        };
        // Two searches start from the box points nearest to each end of the segment. Each pass
        // projects them onto the segment and back into the box, which never increases the
        // distance.
        Vector3 first = start.GetClamp(aabb.GetMin(), aabb.GetMax());
        Vector3 second = end.GetClamp(aabb.GetMin(), aabb.GetMax());
        const float radiusSq = radius * radius;
        for (int pass = 0; pass < maxPasses; ++pass)
        {
            const Vector3 nearestToFirst = nearestOnSegment(first);
            const Vector3 nearestToSecond = nearestOnSegment(second);
            // For a box from -1 to 1, a segment from (3, 0, 0) to (0, 3, 0) and radius 1, the
            // first pass finds a squared distance of 2; the second reaches corner (1, 1, 0) with
            // 0.5 and reports overlap.
            if ((nearestToFirst - first).GetLengthSq() < radiusSq || (nearestToSecond - second).GetLengthSq() < radiusSq)
            {
                return true;
            }
            // Both searches have met at one box point that is still out of reach.
            if (first.IsClose(second, closeness))
            {
                return false;
            }
            const Vector3 nextFirst = nearestToFirst.GetClamp(aabb.GetMin(), aabb.GetMax());
            const Vector3 nextSecond = nearestToSecond.GetClamp(aabb.GetMin(), aabb.GetMax());
            // A point that has stopped moving has settled at its nearest distance, which was just
            // found to be too large.
            if (nextFirst.IsClose(first, closeness) || nextSecond.IsClose(second, closeness))
            {
                return false;
            }
            first = nextFirst;
            second = nextSecond;
        }
        // Still undecided after maxPasses, the pair is reported as overlapping.
        return true;
    }

    bool Overlaps(const Sphere& sphere, const Obb& obb)
    {
        return Overlaps(obb, sphere);
    }

    bool Overlaps(const Sphere& a, const Sphere& b)
    {
        const float reach = a.GetRadius() + b.GetRadius();
        // Comparing squares avoids a root. Radii 1 and 2 with centres 3 apart give 9 < 9, so
        // touching spheres do not overlap.
        return (a.GetCenter() - b.GetCenter()).GetLengthSq() < reach * reach;
    }

    bool Overlaps(const Sphere& sphere, const Capsule& capsule)
    {
        const float reach = sphere.GetRadius() + capsule.GetRadius();
        // A capsule is every point within its radius of the segment, so adding the sphere's radius
        // reduces the test to point against segment.
        return Intersect::PointSegmentDistanceSq(sphere.GetCenter(), capsule.GetFirstEndPoint(), capsule.GetSecondEndPoint()) < reach * reach;
    }

    bool Overlaps(const Capsule& capsule, const Sphere& sphere)
    {
        return Overlaps(sphere, capsule);
    }

    bool Overlaps(const Capsule& a, const Capsule& b)
    {
        Vector3 onA;
        Vector3 onB;
        // Fills onA and onB with the closest points of the two segments; only their distance
        // matters afterwards.
        Intersect::ClosestSegmentSegment(a.GetFirstEndPoint(), a.GetSecondEndPoint(), b.GetFirstEndPoint(), b.GetSecondEndPoint(), onA, onB);
        const float reach = a.GetRadius() + b.GetRadius();
        return (onA - onB).GetLengthSq() < reach * reach;
    }
} // namespace VQ::ShapeIntersection
