#pragma once
// Yes-or-no overlap tests between solid primitives, decided in the box's
// local frame by the separating-axis theorem, and between round shapes by the
// distance of their centres or axes. No contact data is computed.

namespace VQ
{
    class Aabb;
    class Capsule;
    class Obb;
    class Sphere;

    namespace ShapeIntersection
    {
        bool Overlaps(const Capsule& capsule, const Obb& obb);
        bool Overlaps(const Obb& obb, const Capsule& capsule);
        bool Overlaps(const Obb& a, const Obb& b);
        //! A sphere that only touches the box does not overlap it.
        bool Overlaps(const Obb& obb, const Sphere& sphere);
        //! Walks clamped points between box and segment, at most 16 passes; a
        //! capsule whose end points lie within 0.001 of each other overlaps nothing.
        bool Overlaps(const Aabb& aabb, const Capsule& capsule);
        bool Overlaps(const Sphere& sphere, const Obb& obb);
        //! Round shapes that only touch do not overlap either.
        bool Overlaps(const Sphere& a, const Sphere& b);
        bool Overlaps(const Sphere& sphere, const Capsule& capsule);
        bool Overlaps(const Capsule& capsule, const Sphere& sphere);
        bool Overlaps(const Capsule& a, const Capsule& b);
    } // namespace ShapeIntersection
} // namespace VQ
