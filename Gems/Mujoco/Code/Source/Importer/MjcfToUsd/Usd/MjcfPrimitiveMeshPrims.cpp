/*
 * Fills USD mesh prims from the tessellations built in memory by the Create...Mesh functions. The
 * box, plane, ellipsoid and cylinder writers share WritePrimitive, which sets points, topology,
 * extent, sidedness and texture coordinates but no normals. The height field takes another path:
 * its surface and skirt are joined into one mesh with a normal per corner, then passed to
 * CreateMeshPrim. In both paths the interpolation given for "st" has to match how many coordinates
 * the mesh holds, one per point or one per face corner.
 */
#include <Importer/MjcfToUsd/Usd/MjcfPrimitiveMeshPrims.h>

#include <Importer/MjcfToUsd/Usd/MjcfPrimitiveMeshes.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdMeshPrim.h>

#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace mujoco
{
    namespace
    {
        // The interpolation must fit the length of uvs: "vertex" needs one entry per point,
        // "faceVarying" one per face corner.
        void SetPrimvarSt(const pxr::UsdGeomMesh& target, const std::vector<std::array<float, 2>>& uvs, const pxr::TfToken& interpolation)
        {
            // Filled as a plain vector and handed over whole: a shared array
            // checks for other owners on every element written.
            std::vector<pxr::GfVec2f> values;
            values.reserve(uvs.size());
            for (const auto& uv : uvs)
            {
                values.emplace_back(uv[0], uv[1]);
            }
            pxr::UsdGeomPrimvarsAPI(target)
                .CreatePrimvar(pxr::TfToken("st"), pxr::SdfValueTypeNames->TexCoord2fArray, interpolation)
                .Set(pxr::VtVec2fArray(std::move(values)));
        }

        //! Points (each coordinate multiplied by its factor), indices, counts, extent, sidedness and "st".
        void WritePrimitive(const pxr::UsdGeomMesh& target, const Mesh& mesh, const std::array<float, 3>& factors,
                            const pxr::TfToken& stInterpolation)
        {
            std::vector<pxr::GfVec3f> pointValues;
            pointValues.reserve(mesh.vertices.size());
            for (const auto& v : mesh.vertices)
            {
                // Scaling happens before the extent is measured, so the extent below bounds the
                // points as written.
                pointValues.emplace_back(v[0] * factors[0], v[1] * factors[1], v[2] * factors[2]);
            }
            const pxr::VtVec3fArray points(std::move(pointValues));
            const pxr::VtIntArray indices(mesh.indices.begin(), mesh.indices.end());
            // Makes one entry of 3 per triangle: 36 indices give 12 faces. The index list must
            // therefore hold whole triangles.
            const pxr::VtIntArray counts(mesh.indices.size() / 3, 3);
            target.GetPointsAttr().Set(points);
            target.GetFaceVertexIndicesAttr().Set(indices);
            target.GetFaceVertexCountsAttr().Set(counts);

            // An empty mesh has no first point to start the bounds from, so its extent is left
            // unwritten.
            if (!points.empty())
            {
                pxr::GfVec3f low = points[0];
                pxr::GfVec3f high = points[0];
                for (const pxr::GfVec3f& p : points)
                {
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        low[axis] = std::min(low[axis], p[axis]);
                        high[axis] = std::max(high[axis], p[axis]);
                    }
                }
                pxr::VtVec3fArray extent;
                extent.push_back(low);
                extent.push_back(high);
                target.GetExtentAttr().Set(extent);
            }
            target.GetDoubleSidedAttr().Set(true);
            SetPrimvarSt(target, mesh.uvs, stInterpolation);
        }

        //! The geometric normal of each surface triangle for its three corners;
        //! the surface is wound to face up.
        void AddFaceNormals(Mesh& mesh)
        {
            mesh.normals.clear();
            // Reads the vertices in threes and ignores the indices, so it holds only for a mesh
            // whose triangles share no vertices and are indexed in order, as
            // CreateHfieldSurfaceMesh builds it.
            for (std::size_t t = 0; t + 2 < mesh.vertices.size(); t += 3)
            {
                const auto& a = mesh.vertices[t];
                const auto& b = mesh.vertices[t + 1];
                const auto& c = mesh.vertices[t + 2];
                const std::array<float, 3> ab{ b[0] - a[0], b[1] - a[1], b[2] - a[2] };
                const std::array<float, 3> ac{ c[0] - a[0], c[1] - a[1], c[2] - a[2] };
                // The cross product ab x ac; its direction follows the corner order, so reordering
                // a triangle's corners flips the normal.
                std::array<float, 3> n{ ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0] };
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // A triangle without area has a zero cross product; it gets straight up instead of
                // a division by zero.
                n = length > 0.0f ? std::array<float, 3>{ n[0] / length, n[1] / length, n[2] / length } : std::array<float, 3>{ 0.0f, 0.0f, 1.0f };
                mesh.normals.insert(mesh.normals.end(), 3, n);
            }
        }
    } // namespace

    void WriteBoxMesh(const pxr::UsdGeomMesh& mesh, float halfX, float halfY, float halfZ)
    {
        // CreateBoxMesh spans -0.5 to 0.5 on each axis, so the factor is the full edge: a half
        // size of 0.3 gives 0.6, and 0.5 * 0.6 is 0.3 again. Its 36 vertices are unshared, so one
        // coordinate per vertex is also one per face corner.
        WritePrimitive(mesh, *CreateBoxMesh(), { halfX + halfX, halfY + halfY, halfZ + halfZ }, pxr::UsdGeomTokens->faceVarying);
    }

    void WritePlaneMesh(const pxr::UsdGeomMesh& mesh, float width, float height)
    {
        // The size is already in the vertices, hence factors of 1. One segment each way gives four
        // shared points, each with a single coordinate, so "vertex" fits.
        WritePrimitive(mesh, *CreatePlaneMesh(1, 1, width, height), { 1.0f, 1.0f, 1.0f }, pxr::UsdGeomTokens->vertex);
    }

    void WriteEllipsoidMesh(const pxr::UsdGeomMesh& mesh, int stacks, int slices, float radiusX, float radiusY, float radiusZ)
    {
        // Neighbouring triangles share grid points, so there are fewer coordinates than face
        // corners and "st" has to be per vertex.
        WritePrimitive(mesh, *CreateEllipsoidMesh(stacks, slices, radiusX, radiusY, radiusZ), { 1.0f, 1.0f, 1.0f },
                       pxr::UsdGeomTokens->vertex);
    }

    void WriteCylinderMesh(const pxr::UsdGeomMesh& mesh, int radialSegments, int heightSegments, float radiusX, float radiusY,
                           float height)
    {
        WritePrimitive(mesh, *CreateCylinderMesh(radialSegments, heightSegments, true, radiusX, radiusY, height), { 1.0f, 1.0f, 1.0f },
                       pxr::UsdGeomTokens->vertex);
    }

    // Note the argument order: ncol comes last here, but directly after nrow in the two
    // tessellation functions.
    pxr::UsdGeomMesh CreateHfieldMeshPrim(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path, const ImportConfig& config,
                                          const std::vector<float>& elevation, int nrow, float sizeX, float sizeY, float sizeZ,
                                          float sizeBase, int ncol)
    {
        const std::shared_ptr<Mesh> merged = CreateHfieldSurfaceMesh(elevation, nrow, ncol, sizeX, sizeY, sizeZ);
        const std::shared_ptr<Mesh> skirt = CreateHfieldSkirtMesh(elevation, nrow, ncol, sizeX, sizeY, sizeZ, sizeBase);
        // Face-varying normals need one per face corner of the whole mesh, so the
        // surface's corners get their triangles' normals ahead of the skirt's.
        AddFaceNormals(*merged);
        // Taken before the skirt's vertices are appended, as it is the shift for the skirt's
        // indices. A field of 2 x 2 samples has 6 surface vertices and 30 skirt vertices, so skirt
        // index 0 becomes 6 and the last one 35.
        const auto base = static_cast<std::uint32_t>(merged->vertices.size());
        merged->vertices.insert(merged->vertices.end(), skirt->vertices.begin(), skirt->vertices.end());
        merged->normals.insert(merged->normals.end(), skirt->normals.begin(), skirt->normals.end());
        for (const std::uint32_t index : skirt->indices)
        {
            merged->indices.push_back(index + base);
        }
        merged->uvs.insert(merged->uvs.end(), skirt->uvs.begin(), skirt->uvs.end());

        const pxr::UsdGeomMesh mesh = CreateMeshPrim(stage, path, *merged, config.units_per_meter);
        // Both parts index their vertices in order, so the merged lists hold exactly one normal
        // and one coordinate per face corner.
        mesh.SetNormalsInterpolation(pxr::UsdGeomTokens->faceVarying);
        SetPrimvarSt(mesh, merged->uvs, pxr::UsdGeomTokens->faceVarying);
        return mesh;
    }
} // namespace mujoco
