#pragma once
// Yes-or-no overlap tests between solid primitives, decided in the box's
// local frame by the separating-axis theorem. No contact data is computed.

namespace VQ
{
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
    } // namespace ShapeIntersection
} // namespace VQ
