/*
 * Decides for each kind of picking bound whether a ray hits it and how far along the ray. Every
 * bound works in two steps: SetShapeData takes the geometry from a request of the bound's own
 * class, and IntersectRay later reads only what was stored. ManipulatorBoundManager runs the first
 * step when it refreshes an id and the second for each valid bound, then orders the hits by the
 * distance written here. Sphere and cone are solved with their own equations, the torus is reduced
 * to a capped cylinder, and the other kinds pass their stored geometry to VqCore queries.
 */
#include <VqToolsFramework/Picking/Manipulators/BoundRequestShapes.h>

#include <VqCore/Math/Intersect.h>

#include <cmath>
#include <limits>

namespace VqToolsFramework::Picking
{
    namespace
    {
        // Rays are cut at this many units along their direction for the tests
        // that need a finite segment.
        constexpr float RayLength = 1000.0f;

        template<typename Request>
        const Request* AsRequest(const BoundRequestShapeBase& shapeData)
        {
            // A request of another class gives null, and the callers test for it before copying,
            // so a mismatch changes no field at all rather than some of them.
            return VQ::RttiCast<const Request>(&shapeData);
        }

        //! A shape spanned along a zero (or not finite) direction has no volume: the intersection tests would
        //! divide by its length and report hits anywhere, as far as 3.4e38 along the ray.
        bool Spans(const VQ::Vector3& axis)
        {
            // An infinite axis has an infinite squared length, which would pass the second
            // comparison alone. The threshold applies to the squared length, not to the length.
            return axis.IsFinite() && axis.GetLengthSq() > VQ::Constants::FloatEpsilon;
        }

        //! A frame of a degenerate transform gives shape data that is not finite: the tests would read it as a
        //! shape of any size and report hits for rays that pass nowhere near it.
        bool Finite(float value)
        {
            return std::isfinite(value);
        }

        //! A distance the tests may report: finite and short of the largest float they start from.
        bool Reportable(float distance)
        {
            // The largest float is itself finite, so only the second comparison turns down a
            // distance that was never written.
            return std::isfinite(distance) && distance < std::numeric_limits<float>::max();
        }
    } // namespace

    // Takes the nearer root of t*t + 2*b*t + c = 0, which is right only for a unit direction. For
    // a center at the origin, radius 1 and a ray from (0, 0, -5) along +Z, b is -5, c is 24, the
    // discriminant is 1 and the hit lies at 5 - 1 = 4.
    bool ManipulatorBoundSphere::IntersectRay(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance) const
    {
        if (!m_center.IsFinite() || !Finite(m_radius))
        {
            return false;
        }
        const VQ::Vector3 m = rayOrigin - m_center;
        const float b = rayDirection.Dot(m);
        const float c = m.Dot(m) - m_radius * m_radius;
        // Positive c means the origin is outside the sphere, positive b that the ray leads away
        // from the center; together they are a miss.
        if (b > 0.0f && c > 0.0f)
        {
            return false;
        }
        const float discriminant = b * b - c;
        if (discriminant < 0.0f)
        {
            return false;
        }
        const float t = -b - std::sqrt(discriminant);
        // What remains negative here starts inside the sphere, or on its surface heading outwards,
        // and counts as a miss. From the center of a unit sphere b is 0, c is -1 and t is -1.
        if (t < 0.0f)
        {
            return false;
        }
        rayIntersectionDistance = t;
        return true;
    }

    void ManipulatorBoundSphere::SetShapeData(const BoundRequestShapeBase& shapeData)
    {
        if (const auto* sphere = AsRequest<BoundShapeSphere>(shapeData))
        {
            m_center = sphere->m_center;
            m_radius = sphere->m_radius;
        }
    }

    bool ManipulatorBoundBox::IntersectRay(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance) const
    {
        if (!Spans(m_axis1) || !Spans(m_axis2) || !Spans(m_axis3) || !m_center.IsFinite() || !m_halfExtents.IsFinite())
        {
            return false;
        }
        float distance = std::numeric_limits<float>::max();
        if (VQ::Intersect::IntersectRayBox(rayOrigin, rayDirection, m_center, m_axis1, m_axis2, m_axis3, m_halfExtents.GetX(),
                                           m_halfExtents.GetY(), m_halfExtents.GetZ(), distance) > 0 &&
            Reportable(distance))
        {
            rayIntersectionDistance = distance;
            return true;
        }
        return false;
    }

    void ManipulatorBoundBox::SetShapeData(const BoundRequestShapeBase& shapeData)
    {
        if (const auto* box = AsRequest<BoundShapeBox>(shapeData))
        {
            m_center = box->m_center;
            // A degenerate orientation is stored as it comes; Spans then makes every ray miss
            // until better data arrives.
            m_axis1 = box->m_orientation.TransformVector(VQ::Vector3::CreateAxisX());
            m_axis2 = box->m_orientation.TransformVector(VQ::Vector3::CreateAxisY());
            m_axis3 = box->m_orientation.TransformVector(VQ::Vector3::CreateAxisZ());
            m_halfExtents = box->m_halfExtents;
        }
    }

    bool ManipulatorBoundCylinder::IntersectRay(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance) const
    {
        if (!Spans(m_axis) || !m_base.IsFinite() || !Finite(m_height) || !Finite(m_radius))
        {
            return false;
        }
        // Both start at the largest float, so a distance the query leaves unwritten cannot win the
        // std::min below: 6 and an untouched value give 6.
        float t1 = std::numeric_limits<float>::max();
        float t2 = std::numeric_limits<float>::max();
        if (VQ::Intersect::IntersectRayCappedCylinder(rayOrigin, rayDirection, m_base, m_axis, m_height, m_radius, t1, t2) > 0 &&
            Reportable(std::min(t1, t2)))
        {
            rayIntersectionDistance = std::min(t1, t2);
            return true;
        }
        return false;
    }

    void ManipulatorBoundCylinder::SetShapeData(const BoundRequestShapeBase& shapeData)
    {
        if (const auto* cylinder = AsRequest<BoundShapeCylinder>(shapeData))
        {
            m_base = cylinder->m_base;
            m_axis = cylinder->m_axis;
            m_height = cylinder->m_height;
            m_radius = cylinder->m_radius;
        }
    }

    bool ManipulatorBoundCone::IntersectRay(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance) const
    {
        // A local takes the result first, so the caller's distance stays as it was when Reportable
        // refuses the hit.
        float distance = 0.0f;
        if (Spans(m_direction) && IntersectRayCone(rayOrigin, rayDirection, m_apex, m_direction, m_height, m_radius, distance) &&
            Reportable(distance))
        {
            rayIntersectionDistance = distance;
            return true;
        }
        return false;
    }

    void ManipulatorBoundCone::SetShapeData(const BoundRequestShapeBase& shapeData)
    {
        if (const auto* cone = AsRequest<BoundShapeCone>(shapeData))
        {
            // The request describes the cone from its base, the test from its apex. Base (0, 0,
            // 0), axis (0, 0, 1) and height 2 become apex (0, 0, 2) and direction (0, 0, -1).
            m_apex = cone->m_base + cone->m_axis * cone->m_height;
            m_direction = -cone->m_axis;
            m_radius = cone->m_radius;
            m_height = cone->m_height;
        }
    }

    bool ManipulatorBoundQuad::IntersectRay(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance) const
    {
        return VQ::Intersect::IntersectRayQuad(rayOrigin, rayDirection, m_corner0, m_corner1, m_corner2, m_corner3, rayIntersectionDistance) > 0;
    }

    void ManipulatorBoundQuad::SetShapeData(const BoundRequestShapeBase& shapeData)
    {
        if (const auto* quad = AsRequest<BoundShapeQuad>(shapeData))
        {
            m_corner0 = quad->m_corner0;
            m_corner1 = quad->m_corner1;
            m_corner2 = quad->m_corner2;
            m_corner3 = quad->m_corner3;
        }
    }

    bool ManipulatorBoundTorus::IntersectRay(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance) const
    {
        float distance = 0.0f;
        // The minor radius goes before the major one. Both are floats, so swapping them would
        // still compile and test a different ring.
        if (Spans(m_axis) && IntersectHollowCylinder(rayOrigin, rayDirection, m_center, m_axis, m_minorRadius, m_majorRadius, distance) &&
            Reportable(distance))
        {
            rayIntersectionDistance = distance;
            return true;
        }
        return false;
    }

    void ManipulatorBoundTorus::SetShapeData(const BoundRequestShapeBase& shapeData)
    {
        if (const auto* torus = AsRequest<BoundShapeTorus>(shapeData))
        {
            m_center = torus->m_center;
            m_axis = torus->m_axis;
            m_majorRadius = torus->m_majorRadius;
            m_minorRadius = torus->m_minorRadius;
        }
    }

    bool ManipulatorBoundLineSegment::IntersectRay(
        const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance) const
    {
        // The query compares two finite segments. A segment beyond the ray's cut end is measured
        // from that end, and so is missed unless it lies within m_width of it.
        const VQ::Vector3 rayEnd = rayOrigin + rayDirection * RayLength;
        float rayProportion = 0.0f;
        float segmentProportion = 0.0f;
        VQ::Vector3 closestOnRay;
        VQ::Vector3 closestOnSegment;
        VQ::Intersect::ClosestSegmentSegment(rayOrigin, rayEnd, m_start, m_end, rayProportion, segmentProportion, closestOnRay, closestOnSegment,
                                             0.0001f);
        const float missDistance = (closestOnRay - closestOnSegment).GetLength();
        // m_width acts as a radius around the segment: 0.5 accepts a ray passing up to 0.5 away on
        // any side. With a ray proportion of 0.012 and a miss of 0.3 the distance becomes 12 + 0.3
        // = 12.3.
        if (m_width >= missDistance)
        {
            // The miss distance is added so that, of two segments equally far
            // along the ray, the one passing closer to it is picked.
            rayIntersectionDistance = rayProportion * RayLength + missDistance;
            return true;
        }
        return false;
    }

    void ManipulatorBoundLineSegment::SetShapeData(const BoundRequestShapeBase& shapeData)
    {
        if (const auto* segment = AsRequest<BoundShapeLineSegment>(shapeData))
        {
            m_start = segment->m_start;
            m_end = segment->m_end;
            m_width = segment->m_width;
        }
    }

    bool ManipulatorBoundSpline::IntersectRay(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, float& rayIntersectionDistance) const
    {
        // The locked pointer keeps the spline alive during the query; a spline that is already
        // gone is a miss.
        const VQStd::shared_ptr<const VQ::Spline> spline = m_spline.lock();
        if (!spline)
        {
            return false;
        }
        // The ray is brought into the spline's space by undoing translation, rotation and scale in
        // that order. With translation (10, 0, 0), no rotation and scale 2, an origin of (14, 0,
        // 0) becomes (2, 0, 0). The conjugate is the inverse only for a unit rotation.
        const VQ::Quaternion inverseRotation = m_transform.GetRotation().GetConjugate();
        const VQ::Vector3 localOrigin =
            inverseRotation.TransformVector(rayOrigin - m_transform.GetTranslation()) * (1.0f / m_transform.GetUniformScale());
        const VQ::Vector3 localDirection = inverseRotation.TransformVector(rayDirection);
        const VQ::RaySplineQueryResult result = spline->GetNearestAddressRay(localOrigin, localDirection);
        if (m_width * m_width >= result.m_distanceSq)
        {
            rayIntersectionDistance = result.m_rayDistance;
            return true;
        }
        return false;
    }

    void ManipulatorBoundSpline::SetShapeData(const BoundRequestShapeBase& shapeData)
    {
        if (const auto* spline = AsRequest<BoundShapeSpline>(shapeData))
        {
            m_spline = spline->m_spline;
            m_transform = spline->m_transform;
            m_width = spline->m_width;
        }
    }

    bool IntersectRayCone(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDir, const VQ::Vector3& coneApex, const VQ::Vector3& coneDir,
                          float coneHeight, float coneBaseRadius, float& t)
    {
        const VQ::Vector3 baseCenter = coneApex + coneDir * coneHeight;
        const VQ::Vector3 axis = baseCenter - coneApex;
        const float radiusSq = coneBaseRadius * coneBaseRadius;

        // The base disc, seen from beyond the base plane. Only a ray heading towards the plane meets it: one heading
        // away would be given the disc behind its origin, at a negative distance that sorts before every real hit.
        const float g = (rayOrigin - baseCenter).Dot(axis);
        const float l = rayDir.Dot(axis);
        // w / l is the offset of the plane hit from the base center, so the radius is tested
        // without dividing. From (0, 0, -3) along +Z, with the base center at the origin and the
        // apex at (0, 0, 2), g is 6, l is -2 and t is 3.
        const VQ::Vector3 w = (rayOrigin - baseCenter) * l - rayDir * g;
        if (g > 0.0f && l < 0.0f && radiusSq * l * l > w.Dot(w))
        {
            t = -g / l;
            return true;
        }

        // The mantle between the apex and the base plane, ahead of the origin only.
        const VQ::Vector3 c = rayOrigin - coneApex;
        // Equating the squared distance from the axis with the squared cone radius at that depth
        // gives v*t*t + 2*u*t + (s*s*c.Dot(c) - r*r*k) = 0 for a unit rayDir. With apex (0, 0, 2),
        // height 2, base radius 1 and a ray from (5, 0, 1) along -X, u is -80, v is 16, the
        // discriminant is 64 and the hit is at 4.5.
        const float s = axis.Dot(axis);
        const float r = axis.Dot(c);
        const float k = radiusSq + s;
        const float u = rayDir.Dot(c) * s * s - l * r * k;
        const float v = s * s - l * l * k;
        const float discriminant = u * u - (s * s * c.Dot(c) - r * r * k) * v;
        if (discriminant < 0.0f)
        {
            return false;
        }
        // For a ray steeper than the mantle v is negative and this is the larger root. On a ray
        // running from the apex side towards the base, that is the one on the cone, not on its
        // mirror image beyond the apex.
        const float hit = (-u - std::sqrt(discriminant)) / v;
        // Runs from 0 at the apex to s at the base plane, so the range below drops the mirror
        // image and whatever lies past the base. A height of 0 makes the hit NaN, which fails the
        // comparisons.
        const float alongAxis = hit * l + r;
        if (hit >= 0.0f && alongAxis >= 0.0f && alongAxis < s)
        {
            t = hit;
            return true;
        }
        return false;
    }

    // Major radius 2 and minor radius 0.25 give a cylinder of radius 2.25 and height 0.5 with a
    // core of 1.75. The axis must be unit length for the base to sit one minor radius below the
    // center.
    bool IntersectHollowCylinder(const VQ::Vector3& rayOrigin, const VQ::Vector3& rayDirection, const VQ::Vector3& center,
                                 const VQ::Vector3& axis, float minorRadius, float majorRadius, float& t)
    {
        float t1 = std::numeric_limits<float>::max();
        float t2 = std::numeric_limits<float>::max();
        const VQ::Vector3 base = center - axis * minorRadius;
        if (VQ::Intersect::IntersectRayCappedCylinder(rayOrigin, rayDirection, base, axis, 2.0f * minorRadius, majorRadius + minorRadius, t1, t2) < 1)
        {
            return false;
        }
        const float innerRadius = majorRadius - minorRadius;
        const float innerRadiusSq = innerRadius * innerRadius;
        // The distance is taken to the center, not to the axis. In the example a ray down the axis
        // meets both caps 0.25 from the center and passes through the hole.
        if ((rayOrigin + rayDirection * t1 - center).GetLengthSq() > innerRadiusSq)
        {
            t = t1;
            return true;
        }
        // A ray entering through the hole can still leave through the ring, and then the exit
        // point is reported. A t2 still at its start value would pass here and be refused by
        // Reportable in the torus bound.
        if ((rayOrigin + rayDirection * t2 - center).GetLengthSq() > innerRadiusSq)
        {
            t = t2;
            return true;
        }
        return false;
    }
} // namespace VqToolsFramework::Picking
