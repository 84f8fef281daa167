/*
 * Builds a unit sphere by splitting each icosahedron face into four triangles, again and again,
 * and pushing every new vertex out to the sphere. GenerateIcoSphere limits the depth, reserves
 * room for the whole result and hands each face to Subdivide. The recursion appends only at depth
 * 0, so the triangles of one face lie together in the output.
 */
#include <VqCore/Math/Geometry3DUtils.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace VQ::Geometry3dUtils
{
    namespace
    {
        Vector3 FromBits(u32 x, u32 y, u32 z)
        {
            return Vector3(std::bit_cast<float>(x), std::bit_cast<float>(y), std::bit_cast<float>(z));
        }

        // a = 0.525731146, b = 0.850650847, given by their bits so that every
        // build starts from the same vertices.
        constexpr u32 A = 0x3f069651u;
        constexpr u32 B = 0x3f59c441u;
        constexpr u32 Zero = 0u;
        // The sign bit of a float: or-ing it into A or B negates that value.
        constexpr u32 Negative = 0x80000000u;

        const Vector3 IcosahedronVertices[12] = {
            FromBits(B | Negative, A, Zero), FromBits(B, A, Zero), FromBits(B | Negative, A | Negative, Zero), FromBits(B, A | Negative, Zero),
            FromBits(Zero, B | Negative, A), FromBits(Zero, B, A), FromBits(Zero, B | Negative, A | Negative), FromBits(Zero, B, A | Negative),
            FromBits(A, Zero, B | Negative), FromBits(A, Zero, B), FromBits(A | Negative, Zero, B | Negative), FromBits(A | Negative, Zero, B),
        };

        constexpr int IcosahedronFaces[20][3] = {
            { 0, 11, 5 }, { 0, 5, 1 }, { 0, 1, 7 }, { 0, 7, 10 }, { 0, 10, 11 }, { 1, 5, 9 }, { 5, 11, 4 }, { 11, 10, 2 }, { 10, 7, 6 }, { 7, 1, 8 },
            { 3, 9, 4 }, { 3, 4, 2 }, { 3, 2, 6 }, { 3, 6, 8 }, { 3, 8, 9 }, { 4, 9, 5 }, { 2, 4, 11 }, { 6, 2, 10 }, { 8, 6, 7 }, { 9, 8, 1 },
        };

        void Subdivide(const Vector3& p, const Vector3& q, const Vector3& r, int depth, VQStd::vector<Vector3>& vertices)
        {
            if (depth == 0)
            {
                vertices.push_back(p);
                vertices.push_back(q);
                vertices.push_back(r);
                return;
            }
            // An edge's midpoint lies inside the sphere, so normalizing moves it out to radius 1.
            // Triangles sharing an edge add the same two ends, and the order of a float sum does
            // not matter, so their seams match.
            const Vector3 pq = (p + q).GetNormalized();
            const Vector3 qr = (q + r).GetNormalized();
            const Vector3 pr = (p + r).GetNormalized();
            // All four children keep the parent's winding; swapping two arguments would turn that
            // triangle inside out.
            Subdivide(p, pq, pr, depth - 1, vertices);
            Subdivide(q, qr, pq, depth - 1, vertices);
            Subdivide(pq, qr, pr, depth - 1, vertices);
            Subdivide(r, pr, qr, depth - 1, vertices);
        }
    } // namespace

    VQStd::vector<Vector3> GenerateIcoSphere(u8 subdivisionDepth)
    {
        // Depth 9 already gives 15.7 million vertices; deeper would exhaust memory.
        const int depth = std::min<int>(subdivisionDepth, 9);
        // Each level multiplies by four: depth 2 gives 16 triangles per face, so 60 * 16 = 960
        // vertices are reserved.
        const size_t trianglesPerFace = static_cast<size_t>(std::pow(2.0, 2.0 * depth));
        VQStd::vector<Vector3> vertices;
        vertices.reserve(60 * trianglesPerFace);
        for (const auto& face : IcosahedronFaces)
        {
            Subdivide(IcosahedronVertices[face[0]], IcosahedronVertices[face[1]], IcosahedronVertices[face[2]], depth, vertices);
        }
        return vertices;
    }
} // namespace VQ::Geometry3dUtils
