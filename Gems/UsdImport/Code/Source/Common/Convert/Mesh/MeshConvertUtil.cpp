/*
 * Reads the arrays of a UsdGeomMesh and turns its faces into triangles. The readers return an
 * empty array when an attribute holds nothing, so the functions above them work on sizes and need
 * no error path. The UV filter accepts a primvar only after checking its element count against
 * those same arrays. Triangulation walks the face counts twice, first to reserve memory and then
 * to emit, and both passes apply the same range test and advance by the same amount. Its outputs
 * are parallel: three corners and three point indices for each source-face entry.
 */
#include <Common/Convert/Mesh/MeshConvertUtil.h>

#include <Common/MeshProcess/PolygonTriangulator.h>

#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
#include <cmath>

namespace UsdImport
{
    using namespace pxr;

    namespace
    {
        // T must match the attribute's element type: a typed Get on another type fails and leaves
        // the array empty, which callers can't tell from an attribute without a value.
        template <class T>
        VtArray<T> ReadArray(const UsdAttribute& attribute)
        {
            VtArray<T> values;
            if (attribute && attribute.HasValue())
            {
                attribute.Get(&values);
            }
            return values;
        }

        // Scales by 1 / max(length, 1e-10): the reciprocal in double, stored as float.
        GfVec3f SafeNormalize(const GfVec3f& v)
        {
            const float length = std::sqrt(v * v);
            // The floor on the length prevents a division by zero: a zero vector stays (0, 0, 0),
            // while one of length 4 is scaled by 0.25.
            const double scale = 1.0 / static_cast<double>(std::max(length, 1e-10f));
            return GfVec3f(static_cast<float>(v[0] * scale), static_cast<float>(v[1] * scale), static_cast<float>(v[2] * scale));
        }
    } // namespace

    VtIntArray GetFaceVertexIndices(const UsdGeomMesh& mesh) { return ReadArray<int>(mesh.GetFaceVertexIndicesAttr()); }

    VtIntArray GetFaceVertexCounts(const UsdGeomMesh& mesh) { return ReadArray<int>(mesh.GetFaceVertexCountsAttr()); }

    VtVec3fArray GetPoints(const UsdGeomPointBased& pointBased) { return ReadArray<GfVec3f>(pointBased.GetPointsAttr()); }

    void CopyFaceVertexIndices(const UsdGeomMesh& mesh, VQStd::vector<uint32_t>& indices)
    {
        const VtIntArray source = GetFaceVertexIndices(mesh);
        indices.resize(source.size());
        // The cast keeps the bits, so a negative index wraps: -1 becomes 4294967295 and isn't
        // filtered out here.
        std::transform(source.begin(), source.end(), indices.begin(), [](int i) { return static_cast<uint32_t>(i); });
    }

    bool IsTriangleMesh(const UsdGeomMesh& mesh)
    {
        const VtIntArray counts = GetFaceVertexCounts(mesh);
        return std::none_of(counts.begin(), counts.end(), [](int count) { return count >= 4; });
    }

    // Compares the count with the array that the interpolation runs over. On a closed cube with 8
    // points, 6 quads and 24 face-vertex indices, uniform needs 6 elements, vertex and varying
    // need 8, and faceVarying needs 24. An unknown interpolation token fits nothing.
    bool PrimvarSizeMatchesInterpolation(const UsdGeomMesh& mesh, std::size_t elementCount, const TfToken& interpolation)
    {
        if (interpolation == UsdGeomTokens->constant)
        {
            return elementCount == 1;
        }
        if (interpolation == UsdGeomTokens->uniform)
        {
            return elementCount == GetFaceVertexCounts(mesh).size();
        }
        if (interpolation == UsdGeomTokens->vertex || interpolation == UsdGeomTokens->varying)
        {
            return elementCount == GetPoints(mesh).size();
        }
        if (interpolation == UsdGeomTokens->faceVarying)
        {
            return elementCount == GetFaceVertexIndices(mesh).size();
        }
        return false;
    }

    // Appends to the list in the order the primvars API returns them. That order matters, since
    // GetFirstUvSet later takes the set made from the first entry.
    void GetUvPrimvars(const UsdGeomMesh& mesh, std::vector<UsdGeomPrimvar>& primvars)
    {
        for (const UsdGeomPrimvar& primvar : UsdGeomPrimvarsAPI(mesh.GetPrim()).GetPrimvars())
        {
            if (!primvar.GetAttr().HasValue())
            {
                continue;
            }
            const SdfValueTypeName type = primvar.GetTypeName();
            if (type != SdfValueTypeNames->TexCoord2fArray && type != SdfValueTypeNames->Float2Array)
            {
                continue;
            }
            const TfToken interpolation = primvar.GetInterpolation();
            // One value per mesh or per face can't be spread over points or corners by GetUvs,
            // which would report it as an error, so such primvars are dropped here.
            if (interpolation == UsdGeomTokens->constant || interpolation == UsdGeomTokens->uniform)
            {
                continue;
            }
            std::size_t elementCount = 0;
            if (primvar.IsIndexed())
            {
                // With indices, their number is the element count, not the number of stored
                // values: 14 distinct UVs with 24 indices fit a faceVarying cube, though 14 alone
                // would not.
                VtIntArray indices;
                primvar.GetIndices(&indices);
                elementCount = indices.size();
            }
            else
            {
                elementCount = ReadArray<GfVec2f>(primvar.GetAttr()).size();
            }
            if (elementCount != 0 && PrimvarSizeMatchesInterpolation(mesh, elementCount, interpolation))
            {
                primvars.push_back(primvar);
            }
        }
    }

    void TriangulateMesh(const UsdGeomMesh& mesh, VQStd::vector<uint32_t>& indices, VQStd::vector<uint32_t>& triangleFaces,
                         VQStd::vector<uint32_t>& triangleCorners)
    {
        const VtVec3fArray points = GetPoints(mesh);
        const VtIntArray counts = GetFaceVertexCounts(mesh);
        const VtIntArray faceVertexIndices = GetFaceVertexIndices(mesh);

        // Only faces that lie within the index list give triangles, so only they
        // count: a malformed count (up to 2^31 corners) would otherwise reserve
        // far more than the mesh holds, and a failed reservation ends the process.
        std::size_t triangleCount = 0;
        // Plays the part of offset in the emitting loop below, so the range test and the advance
        // must stay the same in both.
        std::size_t counted = 0;
        for (int count : counts)
        {
            if (count >= 3 && counted + static_cast<std::size_t>(count) <= faceVertexIndices.size())
            {
                triangleCount += static_cast<std::size_t>(count - 2);
            }
            counted += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
        // A polygon of n corners splits into n - 2 triangles. Counts {4, 3} over 7 indices give 2
        // + 1 = 3 triangles, hence room for 9 indices, 9 corners and 3 faces on top of what the
        // vectors already hold.
        indices.reserve(indices.size() + 3 * triangleCount);
        triangleCorners.reserve(triangleCorners.size() + 3 * triangleCount);
        triangleFaces.reserve(triangleFaces.size() + triangleCount);

        // Corners a, b and c are relative to the face. Each is stored twice, as the point it names
        // and as its position in the whole index list, because face-varying data such as UVs is
        // looked up by position and not by point.
        auto addTriangle = [&](uint32_t face, std::size_t offset, uint32_t a, uint32_t b, uint32_t c) {
            for (uint32_t corner : { a, b, c })
            {
                indices.push_back(static_cast<uint32_t>(faceVertexIndices[offset + corner]));
                triangleCorners.push_back(static_cast<uint32_t>(offset + corner));
            }
            triangleFaces.push_back(face);
        };

        VQStd::vector<uint32_t> faceTriangles;
        // The first corner of the face. It only grows, by the corners a face
        // has (a negative count has none), so that no face of a malformed mesh
        // reads the corners of an earlier one, as a wrapped 32-bit offset would.
        std::size_t offset = 0;
        for (std::size_t f = 0; f < counts.size(); ++f)
        {
            const int count = counts[f];
            const uint32_t face = static_cast<uint32_t>(f);
            // A face running past the end of the index list, or one that names a
            // point that does not exist, is left out rather than read out of bounds.
            const bool inRange = count >= 3 && offset + static_cast<std::size_t>(count) <= faceVertexIndices.size();
            if (inRange && count == 3)
            {
                addTriangle(face, offset, 0, 1, 2);
            }
            else if (inRange && count == 4)
            {
                addTriangle(face, offset, 0, 1, 2);
                // The quad is cut along the diagonal from corner 0 to corner 2, and both halves
                // keep the face's winding. At offset 4, the corner positions are 4, 5, 6 and 6, 7,
                // 4.
                addTriangle(face, offset, 2, 3, 0);
            }
            else if (inRange)
            {
                const std::span<const int32_t> corners(faceVertexIndices.data() + offset, static_cast<std::size_t>(count));
                // Point coordinates are read from here on, so each index of the polygon must be
                // checked first; one bad index drops the whole face.
                const bool pointsExist = std::all_of(corners.begin(), corners.end(), [&](int32_t i) {
                    return i >= 0 && static_cast<std::size_t>(i) < points.size();
                });
                if (pointsExist)
                {
                    const GfVec3f p0 = points[corners[0]];
                    // The normal comes from the first three corners only. If corner 1 or 2
                    // coincides with corner 0, that edge is zero and so is the normal passed on.
                    const GfVec3f normal = SafeNormalize(
                        GfCross(SafeNormalize(points[corners[1]] - p0), SafeNormalize(points[corners[2]] - p0)));
                    TriangulateFace(points, corners, static_cast<uint32_t>(count), faceTriangles, normal);
                    // The bound k + 2 ignores an incomplete last triple and, being a sum, can't
                    // wrap around on an empty result as size() - 2 would.
                    for (std::size_t k = 0; k + 2 < faceTriangles.size(); k += 3)
                    {
                        addTriangle(face, offset, faceTriangles[k], faceTriangles[k + 1], faceTriangles[k + 2]);
                    }
                }
            }
            // Skipped faces advance the offset too; otherwise each later face would read the
            // corners of its predecessor.
            offset += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
    }
} // namespace UsdImport
