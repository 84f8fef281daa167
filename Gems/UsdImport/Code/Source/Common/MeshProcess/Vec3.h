/*
 * Component-wise arithmetic on double triples: the functions return new values and leave their
 * arguments unchanged, and Length is the square root of a vector's Dot with itself.
 */
#pragma once
// Double-precision 3-vectors as plain arrays, the point type of the mesh processing.

#include <array>
#include <cmath>

namespace MeshProcess
{
    using Vec3 = std::array<double, 3>;

    inline Vec3 Add(const Vec3& a, const Vec3& b) { return { a[0] + b[0], a[1] + b[1], a[2] + b[2] }; }
    inline Vec3 Sub(const Vec3& a, const Vec3& b) { return { a[0] - b[0], a[1] - b[1], a[2] - b[2] }; }
    inline Vec3 Scale(const Vec3& v, double s) { return { v[0] * s, v[1] * s, v[2] * s }; }
    inline double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    inline double Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }
    inline Vec3 Cross(const Vec3& a, const Vec3& b)
    {
        // Right-handed: {1,0,0} with {0,1,0} gives {0,0,1}, and swapping the arguments flips the
        // sign.
        return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
    }
} // namespace MeshProcess
