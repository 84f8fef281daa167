/*
 * Tests rays and segments against triangles, boxes, planes, disks, quads, cylinders, cones,
 * capsules and convex polyhedra, and finds closest points on segments. Ray tests give distances in
 * multiples of the direction vector, while segment tests that locate a hit give fractions from 0
 * to 1. The return value tells a caller which of the reference outputs to read.
 * SegmentTriangleHitTester keeps state, set up once per segment and reused for each triangle; the
 * rest are free functions. Tests with fixed tolerances first call themselves with the solid scaled
 * to unit size, and the capsule, OBB and point-distance functions build on simpler ones here.
 */
#include <VqCore/Math/Intersect.h>

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Plane.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace VQ::Intersect
{
    namespace
    {
        float Lane(const Vector3& v, int index)
        {
            return Simd::GetLane(v.GetSimdValue(), index);
        }

        //! Whether a solid measured in units of this length should be measured in units of 1 instead.
        bool RescalesTo(float unit)
        {
            // A unit of exactly 1 answers false, which ends the recursion of the cylinder and cone
            // tests, as they pass 1 on the second call. Zero, negative, infinite and NaN sizes
            // also answer false, so nothing is divided by them.
            return unit != 1.0f && unit > 0.0f && std::isfinite(unit);
        }

        //! Runs a ray test on a solid measured in the given unit and converts the distances it writes back;
        //! a distance it leaves unwritten stays untouched.
        template<class Test>
        int InUnitsOf(float unit, float& t1, float& t2, Test test)
        {
            // NaN marks a distance the test has not written. Starting from 0 instead would make an
            // unwritten distance look like a hit at the origin and overwrite the caller's value.
            float s1 = std::numeric_limits<float>::quiet_NaN();
            float s2 = std::numeric_limits<float>::quiet_NaN();
            const int hits = test(s1, s2);
            if (!std::isnan(s1))
            {
                // The direction is not scaled, so distances shrink with the solid: with a unit of
                // 0.005, a hit at 2 in scaled space is 0.01 for the caller. The hit count needs no
                // conversion.
                t1 = s1 * unit;
            }
            if (!std::isnan(s2))
            {
                t2 = s2 * unit;
            }
            return hits;
        }
    } // namespace

    // Prepares a shear that lays the segment along one axis, so that Intersect only has to test a
    // triangle against the origin in two dimensions. For a direction of (1, -4, 2) the dominant
    // axis is Y (m_kz = 1), m_kx and m_ky are 0 and 2 after the swap, and m_sx, m_sy and m_sz are
    // -0.25, -0.5 and -0.25.
    SegmentTriangleHitTester::SegmentTriangleHitTester(const Vector3& start, const Vector3& end)
        : m_origin(start)
        , m_direction(end - start)
    {
        // The largest component is chosen as the depth axis because the constructor divides by it;
        // a small one would magnify rounding in the shear.
        const Vector3 absDir = m_direction.GetAbs();
        if (absDir.GetZ() >= absDir.GetY())
        {
            m_kz = absDir.GetZ() >= absDir.GetX() ? 2 : 0;
        }
        else
        {
            m_kz = absDir.GetY() >= absDir.GetX() ? 1 : 0;
        }
        // Taking the other two axes in cyclic order keeps the coordinate system's handedness, on
        // which the signs of the edge functions depend.
        m_kx = (m_kz + 1) % 3;
        m_ky = (m_kx + 1) % 3;
        // Swapping keeps the winding when the dominant axis points backwards.
        if (Lane(m_direction, m_kz) < 0.0f)
        {
            std::swap(m_kx, m_ky);
        }
        // Scaling depth by this makes the segment's start 0 and its end 1, so a hit comes out
        // directly as a fraction of the segment. It is infinite only when the dominant component
        // is 0 (or too small to invert), as for a segment of no length.
        m_sz = 1.0f / Lane(m_direction, m_kz);
        m_sx = Lane(m_direction, m_kx) * m_sz;
        m_sy = Lane(m_direction, m_ky) * m_sz;
    }

    // Shears the triangle into the segment's space, checks that the origin lies inside its 2D
    // outline, then checks the depth of the hit against the segment's ends. OneSided accepts only
    // triangles whose normal, (v1 - v0) x (v2 - v0), points against the segment; otherwise both
    // windings count. The outputs are written only on a hit.
    template<bool OneSided>
    bool SegmentTriangleHitTester::Intersect(const Vector3& v0, const Vector3& v1, const Vector3& v2, Vector3& normal, float& t) const
    {
        const Vector3 a = v0 - m_origin;
        const Vector3 b = v1 - m_origin;
        const Vector3 c = v2 - m_origin;
        const float az = Lane(a, m_kz);
        const float bz = Lane(b, m_kz);
        const float cz = Lane(c, m_kz);
        // Subtracting the shear moves each vertex sideways in proportion to its depth, which puts
        // the whole segment at x = y = 0. The segment's own end, as a vertex, would land on
        // exactly that point up to rounding.
        const float ax = Lane(a, m_kx) - m_sx * az;
        const float ay = Lane(a, m_ky) - m_sy * az;
        const float bx = Lane(b, m_kx) - m_sx * bz;
        const float by = Lane(b, m_ky) - m_sy * bz;
        const float cx = Lane(c, m_kx) - m_sx * cz;
        const float cy = Lane(c, m_ky) - m_sy * cz;

        // Each value is twice the signed area spanned by the origin and one edge, and is the
        // weight of the vertex opposite: u belongs to v0, v to v1 and w to v2. Equal signs mean
        // that the origin is inside.
        float u = cx * by - cy * bx;
        float v = ax * cy - ay * cx;
        float w = bx * ay - by * ax;
        // An edge function of exactly 0 may be a rounding artefact on a shared
        // edge; double precision decides which triangle owns the hit.
        if (u == 0.0f || v == 0.0f || w == 0.0f)
        {
            u = static_cast<float>(static_cast<double>(cx) * by - static_cast<double>(cy) * bx);
            v = static_cast<float>(static_cast<double>(ax) * cy - static_cast<double>(ay) * cx);
            w = static_cast<float>(static_cast<double>(bx) * ay - static_cast<double>(by) * ax);
        }

        if constexpr (OneSided)
        {
            if (u < 0.0f || v < 0.0f || w < 0.0f)
            {
                return false;
            }
        }
        else
        {
            // Only mixed signs are a miss here: all negative is the same triangle seen from
            // behind. A zero agrees with either sign, so hits on an edge count.
            if ((u < 0.0f || v < 0.0f || w < 0.0f) && (u > 0.0f || v > 0.0f || w > 0.0f))
            {
                return false;
            }
        }

        // A NaN edge function (a segment of no length shears by 1/0, or a vertex is NaN) passes
        // every sign test above; it reaches the sum, and no triangle is hit through it.
        const float det = u + v + w;
        // The weights sum to 0 when the triangle is seen edge-on or has no area, and the division
        // by det below would then be meaningless.
        if (det == 0.0f || std::isnan(det))
        {
            return false;
        }

        // The hit fraction still multiplied by det, so that misses are rejected before any
        // division. With det = 4, a value of 1 is a hit at a quarter of the segment, and anything
        // above 4 is past its end.
        const float tScaled = u * (m_sz * az) + v * (m_sz * bz) + w * (m_sz * cz);
        float sign = 1.0f;
        if constexpr (OneSided)
        {
            // Written as a negated range check so that a NaN is rejected too; testing for below 0
            // or above det would let it through.
            if (!(tScaled >= 0.0f && tScaled <= det))
            {
                return false;
            }
        }
        else
        {
            // A back-facing triangle has a negative det and a negative scaled distance.
            // Multiplying both by the sign lets one range check serve both windings, and the same
            // sign turns the normal towards the segment's start.
            sign = std::signbit(det) ? -1.0f : 1.0f;
            if (!(sign * tScaled >= 0.0f && sign * tScaled <= sign * det))
            {
                return false;
            }
        }

        normal = (v1 - v0).Cross(v2 - v0).GetNormalized() * sign;
        t = tScaled * (1.0f / det);
        return true;
    }

    // The template's body is in this .cpp file, so both variants are instantiated here for other
    // translation units to link against.
    template bool SegmentTriangleHitTester::Intersect<true>(const Vector3&, const Vector3&, const Vector3&, Vector3&, float&) const;
    template bool SegmentTriangleHitTester::Intersect<false>(const Vector3&, const Vector3&, const Vector3&, Vector3&, float&) const;

    // Separating axis test for a box centred on the origin and a segment given by its middle and
    // half its vector. The box's three axes are tried first, then their cross products with the
    // segment; if no axis separates the two, they overlap.
    bool TestSegmentAABBOrigin(const Vector3& midPoint, const Vector3& halfVector, const Vector3& halfExtents)
    {
        // The margin below is a fixed length, made for a box of unit size: for a box of a few millimetres it is as
        // large as the box and lets segments that pass well clear overlap. The box's largest half extent is made the unit.
        const float unit = std::max({ halfExtents.GetX(), halfExtents.GetY(), halfExtents.GetZ() });
        if (RescalesTo(unit))
        {
            // All three vectors are divided by the same length, which leaves the yes or no answer
            // as it was; only the margin's relative size changes.
            return TestSegmentAABBOrigin(midPoint / unit, halfVector / unit, halfExtents / unit);
        }
        const Vector3 absMid = midPoint.GetAbs();
        const Vector3 absHalf = halfVector.GetAbs();
        // On each box axis the segment reaches absHalf to either side of its middle, so a middle
        // further out than both reaches together is separated.
        if (!absMid.IsLessEqualThan(halfExtents + absHalf))
        {
            return false;
        }
        // The margin keeps a segment nearly parallel to an axis from slipping
        // through on rounding of the cross product.
        const Vector3 ad = absHalf + Vector3(0.001f);
        const Vector3 c = midPoint.Cross(halfVector).GetAbs();
        const Vector3& e = halfExtents;
        // The left side is the distance between the centres along the cross product of the segment
        // and X, the right side the box's reach along it. These axes catch segments that pass a
        // corner: for a box of half extents 1, a middle of (1.5, 1.5, 0) and a half vector of (1,
        // -1, 0) pass the first check, but in Z the distance is 3 against a reach of 2.002.
        if (c.GetX() > e.GetY() * ad.GetZ() + e.GetZ() * ad.GetY())
        {
            return false;
        }
        if (c.GetY() > e.GetX() * ad.GetZ() + e.GetZ() * ad.GetX())
        {
            return false;
        }
        if (c.GetZ() > e.GetX() * ad.GetY() + e.GetY() * ad.GetX())
        {
            return false;
        }
        return true;
    }

    // Narrows the interval from start to end by one pair of faces at a time and remembers the axis
    // of the last face entered. The outputs are written only when the box is met, and startNormal
    // only when the ray starts outside it.
    RayAabbResult IntersectRayAABB(const Vector3& rayStart, const Vector3& dir, const Vector3& dirReciprocal, const Aabb& aabb,
                                   float& tStart, float& tEnd, Vector3& startNormal)
    {
        // Beginning at 0 rather than minus infinity discards everything behind the ray's start; a
        // box wholly behind ends up with end below start.
        float start = 0.0f;
        float end = FLT_MAX;
        bool normalSet = false;
        Vector3 normal = Vector3::CreateZero();
        for (int i = 0; i < 3; ++i)
        {
            const float origin = Lane(rayStart, i);
            const float min = Lane(aabb.GetMin(), i);
            const float max = Lane(aabb.GetMax(), i);
            // A component this small counts as parallel to the faces, so its reciprocal, which may
            // be infinite, is never used. The ray then misses unless it already starts between the
            // two faces.
            if (std::fabs(Lane(dir, i)) < 1e-4f)
            {
                if (origin < min || origin > max)
                {
                    return RayAabbResult::None;
                }
                continue;
            }
            const float t1 = (min - origin) * Lane(dirReciprocal, i);
            const float t2 = (max - origin) * Lane(dirReciprocal, i);
            const float tNear = std::min(t1, t2);
            if (tNear > start)
            {
                start = tNear;
                normal = Vector3::CreateZero();
                // The ray enters through the max face when that one is nearer. For faces at 0 and
                // 1, a start at 3 and a direction of -1, t1 is 3 and t2 is 2, so start becomes 2
                // and the normal points along the positive axis.
                normal.SetElement(i, t1 > t2 ? 1.0f : -1.0f);
                normalSet = true;
            }
            end = std::min(end, std::max(t1, t2));
            if (start > end)
            {
                return RayAabbResult::None;
            }
        }
        tStart = start;
        tEnd = end;
        if (normalSet)
        {
            startNormal = normal;
        }
        // start leaves 0 only for an entry ahead of the origin, so 0 means the ray starts inside
        // the box or on its surface.
        return start == 0.0f ? RayAabbResult::StartInside : RayAabbResult::Hit;
    }

    // Slab test that needs only the reciprocal direction and returns 2 or 0. Unlike
    // IntersectRayAABB it does not clamp to 0: tStart is negative for a ray that starts inside,
    // and both distances are negative for a box behind it. A caller that wants only what lies
    // ahead must look at tEnd.
    int IntersectRayAABB2(const Vector3& rayStart, const Vector3& dirReciprocal, const Aabb& aabb, float& tStart, float& tEnd)
    {
        float nearT[3];
        float farT[3];
        for (int i = 0; i < 3; ++i)
        {
            const float rcp = Lane(dirReciprocal, i);
            // The sign of the reciprocal tells which face is met first, so near and far need no
            // sorting. A zero component gives an infinite reciprocal, and a start between the
            // faces then yields minus to plus infinity, which limits nothing.
            const float nearFace = rcp >= 0.0f ? Lane(aabb.GetMin(), i) : Lane(aabb.GetMax(), i);
            const float farFace = rcp >= 0.0f ? Lane(aabb.GetMax(), i) : Lane(aabb.GetMin(), i);
            nearT[i] = (nearFace - Lane(rayStart, i)) * rcp;
            farT[i] = (farFace - Lane(rayStart, i)) * rcp;
            // A ray that does not move along this axis and starts in a face plane gives 0 * inf here; it stays in
            // the closed slab for every distance, and a NaN would slip past the tests below into the result.
            if (std::isnan(nearT[i]))
            {
                nearT[i] = -std::numeric_limits<float>::infinity();
            }
            if (std::isnan(farT[i]))
            {
                farT[i] = std::numeric_limits<float>::infinity();
            }
        }
        // The intervals of the first two axes must overlap before they are merged into n and m,
        // and the merged interval must then overlap that of the third.
        if (nearT[1] > farT[0] || nearT[0] > farT[1])
        {
            return 0;
        }
        const float m = std::min(farT[0], farT[1]);
        if (nearT[2] > m)
        {
            return 0;
        }
        const float n = std::max(nearT[0], nearT[1]);
        if (n > farT[2])
        {
            return 0;
        }
        tStart = std::max(nearT[2], n);
        tEnd = std::min(farT[2], m);
        return 2;
    }

    // Finds where the ray meets the disk's plane and measures that point's distance from the
    // centre. The comparison is strict, so the rim itself is a miss and a disk of radius 0 is
    // never hit. t is written only on a hit.
    bool IntersectRayDisk(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& diskCenter, float diskRadius,
                          const Vector3& diskNormal, float& t)
    {
        const float dn = rayDir.Dot(diskNormal);
        if (std::fabs(dn) < 1e-5f)
        {
            return false;
        }
        // The normal appears above and below the division, so its length cancels out here; it
        // matters only for the parallel check above.
        const float hitT = diskNormal.Dot(diskCenter - rayOrigin) / dn;
        if (hitT < 0.0f)
        {
            return false;
        }
        if ((rayOrigin + rayDir * hitT - diskCenter).GetLength() < diskRadius)
        {
            t = hitT;
            return true;
        }
        return false;
    }

    int IntersectRayPlane(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& planePos, const Vector3& planeNormal, float& t)
    {
        const float dn = rayDir.Dot(planeNormal);
        if (std::fabs(dn) < 1e-5f)
        {
            return 0;
        }
        // t is written before its sign is checked: for a plane behind the origin it holds a
        // negative distance although the result is 0. Only a ray parallel to the plane leaves it
        // alone.
        t = planeNormal.Dot(planePos - rayOrigin) / dn;
        return t >= 0.0f ? 1 : 0;
    }

    // Intersects the ray with the endless cylinder around the axis, then replaces a root beyond an
    // end by the crossing of that end's cap. rayDir and axis must have unit length, since a below
    // relies on it. A result of 2 means entry in t1 and exit in t2; 1 means a single distance in
    // t1, such as the exit for a start inside.
    int IntersectRayCappedCylinder(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& end1, const Vector3& axis, float height,
                                   float radius, float& t1, float& t2)
    {
        // The tolerances below hold for a cylinder of unit radius: measured in metres, one of a few millimetres
        // would be hit by rays passing several radii away, so any other radius is made the unit first.
        if (RescalesTo(radius))
        {
            return InUnitsOf(radius, t1, t2,
                [&](float& s1, float& s2)
                {
                    return IntersectRayCappedCylinder(
                        (rayOrigin - end1) / radius, rayDir, Vector3::CreateZero(), axis, height / radius, 1.0f, s1, s2);
                });
        }
        const Vector3 w = rayOrigin - end1;
        // md is the origin's height above end1 along the axis and nd the height gained per unit of
        // distance. An origin beyond one end that does not move towards it can be dismissed at
        // once.
        const float md = axis.Dot(w);
        const float nd = axis.Dot(rayDir);
        if ((nd <= 0.0f && md < 0.0f) || (nd >= 0.0f && md > height))
        {
            return 0;
        }
        // a is the squared sine of the angle between ray and axis, and c the squared distance of
        // the origin from the axis less the squared radius, so c is negative inside the endless
        // cylinder.
        const float a = 1.0f - nd * nd;
        const float c = w.GetLengthSq() - md * md - radius * radius;

        if (std::fabs(a) < 1e-5f)
        {
            // Parallel to the axis: only the caps can be hit.
            if (c > 1e-5f)
            {
                return 0;
            }
            if (md < 0.0f)
            {
                // The early rejection leaves only rays that head for the cylinder, and nd is close
                // to 1 or -1, so height differences serve as distances. With md = -1 and a height
                // of 4 the caps are met at 1 and 5.
                t1 = -md;
                t2 = height - md;
                return 2;
            }
            if (md > height)
            {
                t1 = md - height;
                t2 = md;
                return 2;
            }
            if (nd > 0.0f)
            {
                t1 = height - md;
            }
            else
            {
                t1 = md;
            }
            return 1;
        }

        // Roots of a*t*t + 2*b*t + c = 0. For a radius of 1, a height of 4 along Z and a ray from
        // (-3, 0, 2) along X, a is 1, b is -3, c is 8 and disc is 1, giving an entry at 2 and an
        // exit at 4.
        const float b = rayDir.Dot(w) - md * nd;
        const float disc = b * b - a * c;
        if (disc < 0.0f)
        {
            return 0;
        }
        const float root = std::sqrt(disc);
        const float tFar = (root - b) / a;
        if (tFar < 0.0f)
        {
            return 0;
        }
        const float tNear = (-b - root) / a;
        const float zFar = md + tFar * nd;
        const float zNear = md + tNear * nd;
        // For a ray at right angles to the axis these divide by 0. They are read only when the two
        // roots lie on different sides of a cap, which cannot happen when nd is 0.
        const float tCap1 = -md / nd;
        const float tCap2 = (height - md) / nd;

        if (zFar >= 0.0f && zFar <= height && disc < 1e-5f)
        {
            t1 = tNear;
            return 1;
        }

        // The line enters the endless cylinder below the first cap, so the solid is entered
        // through that cap or not at all. A ray from (0, 0, -1) along (0.6, 0, 0.8), with radius 1
        // and height 4, has zNear at about -2.33 and zFar at 0.33: it enters at the cap, 1.25, and
        // leaves through the side at about 1.67.
        if (zNear < 0.0f)
        {
            if (zFar < 0.0f)
            {
                return 0;
            }
            if (zFar == 0.0f)
            {
                t1 = tFar;
                return 1;
            }
            const float exit = zFar > height ? tCap2 : tFar;
            t2 = exit;
            // An origin already above the cap has that entry behind it, so the exit is the one
            // hit.
            if (md > 0.0f)
            {
                t1 = exit;
                return 1;
            }
            t1 = tCap1;
            return 2;
        }

        // The same cases mirrored for the cap at the far end, which is entered from above.
        if (zNear > height)
        {
            if (zFar > height)
            {
                return 0;
            }
            if (zFar == height)
            {
                t1 = tFar;
                return 1;
            }
            const float exit = zFar < 0.0f ? tCap1 : tFar;
            t2 = exit;
            if (md < height)
            {
                t1 = exit;
                return 1;
            }
            t1 = tCap2;
            return 2;
        }

        // The entry is on the side; the exit is on the side as well unless the ray passes a cap's
        // height first.
        const float exit = zFar < 0.0f ? tCap1 : (zFar > height ? tCap2 : tFar);
        t2 = exit;
        if (tNear > 0.0f)
        {
            t1 = tNear;
            return 2;
        }
        t1 = exit;
        return 1;
    }

    // Intersects the ray with the endless double cone about the apex, then sorts out which roots
    // lie between apex and base and where the base disk takes the place of one. axis runs from the
    // apex to the base, and both it and rayDir must have unit length. The result is the number of
    // distances to read.
    int IntersectRayCone(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& apex, const Vector3& axis, float height, float radius,
                         float& t1, float& t2)
    {
        // The tolerances below hold for a cone of unit height; the terms they bound grow with up to the sixth
        // power of its size, so any other height is made the unit first.
        if (RescalesTo(height))
        {
            return InUnitsOf(height, t1, t2,
                [&](float& s1, float& s2)
                {
                    return IntersectRayCone((rayOrigin - apex) / height, rayDir, Vector3::CreateZero(), axis, 1.0f, radius / height, s1, s2);
                });
        }
        constexpr float tolerance = 1e-4f;
        const Vector3 w = rayOrigin - apex;
        const float md = axis.Dot(w);
        const float nd = axis.Dot(rayDir);
        const float h = height;
        if ((nd <= 0.0f && md < 0.0f) || (nd >= 0.0f && md > h))
        {
            return 0;
        }
        // h2 is the squared length of a side line, so hh / h2 is the squared cosine of the angle
        // between axis and side. A point is on the surface when its squared height times h2 equals
        // hh times its squared distance from the apex.
        const float h2 = radius * radius + h * h;
        const float hh = h * h;
        const float dw = rayDir.Dot(w);
        const float ww = w.GetLengthSq();
        // Coefficients of a*s*s + 2*b*s + c = 0. For height and radius 1 and a ray from 0.5 along
        // the axis, 2 to the side and heading straight in, a is -1, b is 2 and c is -3.75; the
        // sorted roots are 1.5 and 2.5, where the cone is 0.5 wide on either side.
        const float a = nd * nd * h2 - hh;
        const float b = h2 * md * nd - hh * dw;
        const float c = h2 * md * md - hh * ww;
        float disc = b * b - a * c;
        // A slightly negative value is let through as rounding of a ray that just touches the
        // surface; it is raised to 0 further down.
        if (disc < -tolerance)
        {
            return 0;
        }
        const float tBase = (h - md) / nd;
        // The equation also describes the mirrored cone beyond the apex and the part past the
        // base; this height check tells such roots from real ones.
        const auto onCone = [md, nd, h](float s)
        {
            const float z = md + s * nd;
            return z >= 0.0f && z <= h;
        };
        // The ray meets the surface at s and then leaves through the base, or,
        // when s lies behind the origin, only the base is ahead (origin not beyond it).
        const auto surfaceThenBase = [&](float s)
        {
            if (s >= 0.0f)
            {
                t1 = s;
                t2 = tBase;
                return 2;
            }
            if (md <= h)
            {
                t1 = tBase;
                return 1;
            }
            return 0;
        };
        // From beyond the base the ray enters through it and leaves at s;
        // otherwise only s can lie ahead.
        const auto baseThenSurface = [&](float s)
        {
            if (md >= h)
            {
                t1 = tBase;
                t2 = s;
                return 2;
            }
            if (s >= 0.0f)
            {
                t1 = s;
                return 1;
            }
            return 0;
        };

        if (std::fabs(a) < tolerance)
        {
            // Parallel to a side line: at most one surface root.
            const float s = (b < tolerance && std::fabs(c) < tolerance) ? rayDir.Dot(apex - rayOrigin) : -c / (2.0f * b);
            // With a near 0 the equation is linear, so there is a single root. Both distances are
            // stored before the rejections below, so they can change even when 0 is returned.
            t1 = s;
            t2 = tBase;
            if (tBase < 0.0f && s < 0.0f)
            {
                return 0;
            }
            // Surface and base are met at the same place, the rim, which counts once.
            if (std::fabs(s - tBase) < tolerance)
            {
                return 1;
            }
            if (!onCone(s))
            {
                return 0;
            }
            // Moving towards the apex, the ray can only come in through the base and go out
            // through the side; moving away from it, the order is reversed.
            if (nd < 0.0f)
            {
                return baseThenSurface(s);
            }
            if (md > h)
            {
                return 0;
            }
            return surfaceThenBase(s);
        }

        disc = std::max(disc, 0.0f);
        if (disc < tolerance)
        {
            const float s = -b / a;
            // For a unit direction these two are equal only when the vector from the apex to the
            // origin lies along the ray. A double root then stands for the apex rather than for a
            // tangent to the side.
            if (std::fabs(dw * dw - ww) < tolerance)
            {
                // The ray's line passes through the apex.
                if (md * md <= (hh / h2) * ww)
                {
                    t1 = s;
                    return s > 0.0f ? 1 : 0;
                }
                // The origin is behind the apex within the mirrored cone: the ray enters at the
                // apex and leaves through the base. From beyond the base the same two points come
                // in reverse order.
                if (md <= 0.0f)
                {
                    t1 = s;
                    t2 = tBase;
                    return 2;
                }
                if (md >= h)
                {
                    t1 = tBase;
                    t2 = s;
                    return 2;
                }
                t1 = nd > 0.0f ? tBase : s;
                return 1;
            }
            t1 = s;
            return (s > 0.0f && onCone(s)) ? 1 : 0;
        }

        const float root = std::sqrt(disc);
        // The cases below take s1 as the nearer root. For a ray flatter than the
        // side lines a is negative and the division swaps the roots, which would
        // report the exit first and a hit behind the origin as a second hit.
        float s1 = (-b - root) / a;
        float s2 = (root - b) / a;
        if (s1 > s2)
        {
            std::swap(s1, s2);
        }
        const float z1 = md + s1 * nd;
        const float z2 = md + s2 * nd;
        const bool z2OnCone = z2 >= 0.0f && z2 <= h;

        // The nearer root is on the mirrored cone, so the farther one is where the ray comes in
        // through the side, with the base still ahead.
        if (z1 < 0.0f)
        {
            return z2OnCone ? surfaceThenBase(s2) : 0;
        }
        if (z1 > h)
        {
            return (z2OnCone && s2 >= 0.0f) ? baseThenSurface(s2) : 0;
        }
        // The farther root is on the mirrored cone, so the nearer one is where the ray leaves,
        // having come in through the base.
        if (z2 < 0.0f)
        {
            return baseThenSurface(s1);
        }
        if (z2 <= h)
        {
            if (s1 >= 0.0f)
            {
                t1 = s1;
                t2 = s2;
                return 2;
            }
            if (s2 >= 0.0f)
            {
                t1 = s2;
                return 1;
            }
            return 0;
        }
        return surfaceThenBase(s1);
    }

    // Treats the quad as the triangles a, b, c and a, c, d, and tests only the one on the ray's
    // side of the diagonal. The corners must lie in one plane and be given in order around it.
    // Both faces can be hit, and t is written only on a hit.
    int IntersectRayQuad(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& a, const Vector3& b, const Vector3& c,
                         const Vector3& d, float& t)
    {
        const Vector3 ab = b - a;
        const Vector3 ac = c - a;
        const Vector3 n = ab.Cross(ac);
        const float dn = rayDir.Dot(n);
        const float dist = n.Dot(a - rayOrigin);
        // The plane lies ahead only when both values have the same sign; opposite signs put it
        // behind the origin.
        if (dn * dist < 0.0f)
        {
            return 0;
        }
        Vector3 v = rayDir.Cross(a - rayOrigin);
        float w;
        // dn grows with the quad's area, so the limit does too. A quad whose first three corners
        // span no area has dn and limit both at 0 and is rejected as parallel.
        const float parallelLimit = 1e-4f * n.GetLength();
        if (dn < -parallelLimit)
        {
            w = -dn;
        }
        else if (dn > parallelLimit)
        {
            w = dn;
            // Turning v together with the sign of dn makes the weights below come out alike for
            // either face.
            v = -v;
        }
        else
        {
            return 0;
        }
        // The sign of e picks the triangle, and e and -f are two of its weights, scaled by w. For
        // the unit square a (0, 0), b (1, 0), c (1, 1), d (0, 1) and a ray straight down at (0.75,
        // 0.25), w is 1, e is 0.5 and f is -0.25: half of b and a quarter each of c and a.
        const float e = ac.Dot(v);
        if (e >= 0.0f && w > e)
        {
            const float f = ab.Dot(v);
            if (f > 0.0f || w < e - f)
            {
                return 0;
            }
        }
        else if (e < 0.0f && e > -w)
        {
            const float g = (a - d).Dot(v);
            if (g > 0.0f || -w > e + g)
            {
                return 0;
            }
        }
        else
        {
            return 0;
        }
        t = dist / dn;
        return 1;
    }

    // Slab test along the box's own axes, which must have unit length for the extents to be true
    // distances. t is the entry distance, or the exit distance when the ray starts inside.
    int IntersectRayBox(const Vector3& rayOrigin, const Vector3& rayDir, const Vector3& center, const Vector3& axis0, const Vector3& axis1,
                        const Vector3& axis2, float halfExtent0, float halfExtent1, float halfExtent2, float& t)
    {
        const Vector3 m = center - rayOrigin;
        const Vector3 axes[3] = { axis0, axis1, axis2 };
        const float extents[3] = { halfExtent0, halfExtent1, halfExtent2 };
        float tMin = 0.0f;
        float tMax = FLT_MAX;
        bool inside = true;
        for (int i = 0; i < 3; ++i)
        {
            const Vector3& u = axes[i];
            const float k = u.Dot(rayDir);
            // p and q are the distances from the origin, along this axis, to the box's two faces.
            // The origin is between them when p is not negative and q is not positive.
            const float p = (m + u * extents[i]).Dot(u);
            const float q = (m - u * extents[i]).Dot(u);
            if (std::fabs(k) < 1e-5f)
            {
                if (p < 0.0f || q > 0.0f)
                {
                    return 0;
                }
                continue;
            }
            const float reciprocal = 1.0f / k;
            // With the centre 5 ahead, a half extent of 1 and a ray straight along the axis, p is
            // 6 and q is 4, so the slab spans 4 to 6. inside turns false because q is positive,
            // and 4 is reported.
            const float t1 = p * reciprocal;
            const float t2 = q * reciprocal;
            tMin = std::max(tMin, std::min(t1, t2));
            tMax = std::min(tMax, std::max(t1, t2));
            if (tMin > tMax)
            {
                return 0;
            }
            inside = inside && p >= 0.0f && q <= 0.0f;
        }
        t = inside ? tMax : tMin;
        return 1;
    }

    int IntersectRayObb(const Vector3& rayOrigin, const Vector3& rayDir, const Obb& obb, float& t)
    {
        return IntersectRayBox(rayOrigin, rayDir, obb.GetPosition(), obb.GetAxisX(), obb.GetAxisY(), obb.GetAxisZ(), obb.GetHalfLengthX(),
                               obb.GetHalfLengthY(), obb.GetHalfLengthZ(), t);
    }

    // Tests the segment against the side first and moves on to a cap when the side is met beyond
    // an end. p and q are the centres of the caps, and t is a fraction of segmentVector. t also
    // serves as working storage, so it means nothing when the result is None.
    SegmentCylinderResult IntersectSegmentCylinder(const Vector3& segmentStart, const Vector3& segmentVector, const Vector3& p,
                                                   const Vector3& q, float radius, float& t)
    {
        const Vector3 d = q - p;
        const Vector3 m = segmentStart - p;
        const Vector3& n = segmentVector;
        const float md = m.Dot(d);
        const float nd = n.Dot(d);
        const float dd = d.Dot(d);
        if (dd == 0.0f)
        {
            // Ends that coincide enclose nothing; every test below would read a start inside.
            return SegmentCylinderResult::None;
        }
        // Both ends of the segment are beyond the plane through p, so nothing in between can reach
        // the cylinder.
        if (md < 0.0f && md + nd < 0.0f)
        {
            return SegmentCylinderResult::None;
        }
        if (md > dd && md + nd > dd)
        {
            return SegmentCylinderResult::None;
        }
        const float nn = n.Dot(n);
        const float mn = m.Dot(n);
        // These terms are multiplied by dd, the squared axis length, which spares normalising the
        // axis. c is at most 0 exactly when the start is within the radius of the axis line.
        const float a = dd * nn - nd * nd;
        const float k = m.Dot(m) - radius * radius;
        const float c = dd * k - md * md;

        // a is dd * nn * sin^2 of the angle between segment and axis: the tolerance scales with both
        // lengths, or short segments and small cylinders would all count as parallel and miss the side.
        if (std::fabs(a) <= 0.001f * dd * nn)
        {
            // Parallel to the axis.
            if (c > 0.0f)
            {
                return SegmentCylinderResult::None;
            }
            // A segment of no length also arrives in this branch, but its start cannot be beyond
            // an end here, as the two checks above would have rejected it. The divisions by nn are
            // therefore not reached with 0.
            if (md < 0.0f)
            {
                t = -mn / nn;
                return SegmentCylinderResult::CapP;
            }
            if (md > dd)
            {
                t = (nd - mn) / nn;
                return SegmentCylinderResult::CapQ;
            }
            t = 0.0f;
            return SegmentCylinderResult::StartInside;
        }

        const float b = dd * mn - nd * md;
        const float disc = b * b - a * c;
        if (disc < 0.0f)
        {
            return SegmentCylinderResult::None;
        }
        // The smaller root is the entry. With p at the origin, q at (0, 0, 4), a radius of 1 and a
        // segment from (-3, 0, 2) along (6, 0, 0), a is 576, b is -288 and disc is 9216, so t is
        // 192 / 576, a third of the way, at x = -1.
        t = (-b - std::sqrt(disc)) / a;
        SegmentCylinderResult result = SegmentCylinderResult::Side;
        if (md + t * nd < 0.0f)
        {
            if (nd <= 0.0f)
            {
                return SegmentCylinderResult::None;
            }
            t = -md / nd;
            // The sum is the squared distance from p to the point in the cap's plane, less the
            // squared radius, so the cap's rim is included. The check for q further down does the
            // same around the other end.
            result = (k + 2.0f * mn * t + nn * t * t <= 0.0f) ? SegmentCylinderResult::CapP : SegmentCylinderResult::None;
        }
        else if (md + t * nd > dd)
        {
            if (nd >= 0.0f)
            {
                return SegmentCylinderResult::None;
            }
            t = (dd - md) / nd;
            result = (k + dd - 2.0f * md + t * (2.0f * (mn - nd) + nn * t) <= 0.0f) ? SegmentCylinderResult::CapQ
                                                                                   : SegmentCylinderResult::None;
        }
        if (t > 1.0f)
        {
            return SegmentCylinderResult::None;
        }
        if (t >= 0.0f)
        {
            return result;
        }
        if (c <= 0.0f)
        {
            t = 0.0f;
            return SegmentCylinderResult::StartInside;
        }
        return SegmentCylinderResult::None;
    }

    // Joins the cylinder between p and q with a sphere at each end. A hit on the side or a start
    // inside the cylinder is final, but a cap hit is not: the flat caps are inside the capsule,
    // and the spheres around them are met earlier.
    SegmentCylinderResult IntersectSegmentCapsule(const Vector3& segmentStart, const Vector3& segmentVector, const Vector3& p,
                                                  const Vector3& q, float radius, float& t)
    {
        const SegmentCylinderResult cylinder = IntersectSegmentCylinder(segmentStart, segmentVector, p, q, radius, t);
        if (cylinder == SegmentCylinderResult::StartInside || cylinder == SegmentCylinderResult::Side)
        {
            return cylinder;
        }

        const float length = segmentVector.GetLength();
        const float rr = radius * radius;
        if (length == 0.0f)
        {
            // A segment of no length has no direction to march the spheres along: it is a point, inside or not.
            const bool inside = (segmentStart - p).GetLengthSq() <= rr || (segmentStart - q).GetLengthSq() <= rr;
            return inside ? SegmentCylinderResult::StartInside : SegmentCylinderResult::None;
        }
        const Vector3 u = segmentVector / length;

        bool hitP = false;
        float sP = 0.0f;
        const Vector3 e = segmentStart - p;
        const float g = e.Dot(e) - rr;
        const float beta = e.Dot(u);
        // Skips the sphere when the start is outside and moving away from it, or when the line
        // passes it by.
        if (!(g > 0.0f && beta > 0.0f) && beta * beta - g >= 0.0f)
        {
            sP = -beta - std::sqrt(beta * beta - g);
            // From outside and moving closer, the nearer root cannot be negative, so a negative
            // one means that the start is within the sphere.
            if (sP < 0.0f)
            {
                return SegmentCylinderResult::StartInside;
            }
            // A sphere met only past the segment's end is no hit, as for the cylinder.
            hitP = sP <= length;
        }

        bool hitQ = false;
        float sQ = 0.0f;
        const Vector3 f = segmentStart - q;
        const float gamma = f.Dot(u);
        const float h = f.Dot(f) - rr;
        if (!((gamma > 0.0f && h > 0.0f) || gamma * gamma - h < 0.0f))
        {
            sQ = -gamma - std::sqrt(gamma * gamma - h);
            if (sQ < 0.0f)
            {
                return SegmentCylinderResult::StartInside;
            }
            hitQ = sQ <= length;
        }

        if (hitP && hitQ)
        {
            // The sphere met first is where the capsule is entered. Distances along the unit
            // direction are divided by the length to match the cylinder's fractions.
            if (sQ <= sP)
            {
                t = sQ / length;
                return SegmentCylinderResult::CapQ;
            }
            t = sP / length;
            return SegmentCylinderResult::CapP;
        }
        if (hitP)
        {
            t = sP / length;
            return SegmentCylinderResult::CapP;
        }
        if (hitQ)
        {
            t = sQ / length;
            return SegmentCylinderResult::CapQ;
        }
        return SegmentCylinderResult::None;
    }

    // Clips the segment against each plane in turn and keeps the part behind all of them; the
    // normals point out of the solid. firstPlane is -1 when the segment starts inside and
    // lastPlane is -1 when it ends inside. The outputs are written only on success.
    bool IntersectSegmentPolyhedron(const Vector3& segmentStart, const Vector3& segmentVector, const Plane planes[], int numPlanes,
                                    float& tFirst, float& tLast, int& firstPlane, int& lastPlane)
    {
        float first = 0.0f;
        float last = 1.0f;
        int firstIndex = -1;
        int lastIndex = -1;
        for (int i = 0; i < numPlanes; ++i)
        {
            const Vector3 normal = planes[i].GetNormal();
            const float denom = normal.Dot(segmentVector);
            // Not negative when the start is behind the plane. For the plane x = 1 (normal along
            // X, distance -1), a start at x = 3 and a vector of -4 along X, dist is -2 and denom
            // is -4, so the segment enters at t = 0.5.
            const float dist = -planes[i].GetDistance() - normal.Dot(segmentStart);
            if (denom == 0.0f)
            {
                if (dist < 0.0f)
                {
                    return false;
                }
                continue;
            }
            const float t = dist / denom;
            // Moving against the normal is going in, which can only raise the start of the kept
            // part; moving with it is going out, which can only lower the end.
            if (denom < 0.0f)
            {
                if (t > first)
                {
                    first = t;
                    firstIndex = i;
                }
            }
            else if (t < last)
            {
                last = t;
                lastIndex = i;
            }
            if (last < first)
            {
                return false;
            }
        }
        // No plane cut the segment, so it is wholly inside or there are no planes. As it crosses
        // no surface, this is reported as no hit.
        if (firstIndex < 0 && lastIndex < 0)
        {
            return false;
        }
        tFirst = first;
        tLast = last;
        firstPlane = firstIndex;
        lastPlane = lastIndex;
        return true;
    }

    // Finds the nearest points of the two endless lines and pulls them back onto the segments.
    // Segments whose squared length is within epsilon are treated as their start points, which
    // also keeps the divisions by a and e away from 0.
    void ClosestSegmentSegment(const Vector3& segment1Start, const Vector3& segment1End, const Vector3& segment2Start,
                               const Vector3& segment2End, float& segment1Proportion, float& segment2Proportion,
                               Vector3& closestPointSegment1, Vector3& closestPointSegment2, float epsilon)
    {
        const Vector3 d1 = segment1End - segment1Start;
        const Vector3 d2 = segment2End - segment2Start;
        const Vector3 r = segment1Start - segment2Start;
        const float a = d1.Dot(d1);
        const float e = d2.Dot(d2);
        const float f = d2.Dot(r);
        // The epsilon is a squared length made for segments of unit size. Below that size it shrinks with the
        // shorter segment, or every segment of a few millimetres would count as a point at its start.
        const float shortest = a > 0.0f && e > 0.0f ? std::min(a, e) : std::max(a, e);
        // A segment of no length is left out of the choice, since scaling by it would bring
        // epsilon to 0 for the other one too. With a shorter squared length of 0.0001, epsilon
        // shrinks ten thousand times.
        if (shortest > 0.0f && shortest < 1.0f)
        {
            epsilon *= shortest;
        }
        float s = 0.0f;
        float t = 0.0f;
        if (a <= epsilon && e <= epsilon)
        {
            s = 0.0f;
            t = 0.0f;
        }
        else if (a <= epsilon)
        {
            s = 0.0f;
            t = std::clamp(f / e, 0.0f, 1.0f);
        }
        else
        {
            const float c = d1.Dot(r);
            if (e <= epsilon)
            {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            }
            else
            {
                const float b = d1.Dot(d2);
                const float denom = a * e - b * b;
                // For parallel lines denom is 0 and many pairs of points are equally near, so the
                // first segment's start is taken and t is worked out from it.
                s = denom != 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
                t = (b * s + f) / e;
                // Moving t back to an end of the second segment makes the earlier s out of date,
                // so s is found again as the nearest point to that end. For (0, 0) to (4, 0) and
                // (1, 2) to (1, 1), t comes out as 2, is set to 1, and s is 0.25.
                if (t < 0.0f)
                {
                    t = 0.0f;
                    s = std::clamp(-c / a, 0.0f, 1.0f);
                }
                else if (t > 1.0f)
                {
                    t = 1.0f;
                    s = std::clamp((b - c) / a, 0.0f, 1.0f);
                }
            }
        }
        segment1Proportion = s;
        segment2Proportion = t;
        closestPointSegment1 = segment1Start + d1 * s;
        closestPointSegment2 = segment2Start + d2 * t;
    }

    void ClosestSegmentSegment(const Vector3& segment1Start, const Vector3& segment1End, const Vector3& segment2Start,
                               const Vector3& segment2End, Vector3& closestPointSegment1, Vector3& closestPointSegment2, float epsilon)
    {
        float s = 0.0f;
        float t = 0.0f;
        ClosestSegmentSegment(segment1Start, segment1End, segment2Start, segment2End, s, t, closestPointSegment1, closestPointSegment2, epsilon);
    }

    // Projects the point onto the segment and holds the result between the ends. The division
    // waits until the projection is known to be strictly inside, so a segment of no length, whose
    // t is 0, returns its start without dividing by 0.
    void ClosestPointSegment(const Vector3& point, const Vector3& segmentStart, const Vector3& segmentEnd, float& proportion,
                             Vector3& closestPointOnSegment)
    {
        const Vector3 segment = segmentEnd - segmentStart;
        const float t = (point - segmentStart).Dot(segment);
        if (t <= 0.0f)
        {
            proportion = 0.0f;
            closestPointOnSegment = segmentStart;
            return;
        }
        const float lengthSq = segment.GetLengthSq();
        if (t >= lengthSq)
        {
            proportion = 1.0f;
            closestPointOnSegment = segmentEnd;
            return;
        }
        // For a segment of length 4 and a point 3 along it, t is 12 and lengthSq is 16, which
        // gives 0.75.
        proportion = t / lengthSq;
        closestPointOnSegment = segmentStart + segment * proportion;
    }

    // Returns the square, so callers that only compare distances need no root; they must square
    // their limit as well.
    float PointSegmentDistanceSq(const Vector3& point, const Vector3& segmentStart, const Vector3& segmentEnd)
    {
        float proportion = 0.0f;
        Vector3 closest;
        ClosestPointSegment(point, segmentStart, segmentEnd, proportion, closest);
        return (point - closest).GetLengthSq();
    }
} // namespace VQ::Intersect
