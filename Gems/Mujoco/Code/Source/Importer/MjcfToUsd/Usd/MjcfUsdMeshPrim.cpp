/*
 * Converts a triangle mesh into USD arrays and defines a mesh prim from them. The two steps are
 * separate so that arrays filled once by FillMeshArrays can be given to DefineMeshPrim for several
 * prims; CreateMeshPrim does both for a single one.
 */
#include <Importer/MjcfToUsd/Usd/MjcfUsdMeshPrim.h>

#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>

namespace mujoco
{
    // Overwrites whatever the arrays held before, so they can be reused. Only points take the
    // scale; normals are directions and keep their length.
    void FillMeshArrays(MeshArrays& arrays, const Mesh& mesh, float scale)
    {
        // Written through the arrays' storage: indexing a shared array checks
        // for other owners on every element.
        arrays.points.resize(mesh.vertices.size());
        // The pointer is taken after the resize, which may move the storage.
        pxr::GfVec3f* points = arrays.points.data();
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
        {
            const auto& v = mesh.vertices[i];
            points[i] = pxr::GfVec3f(v[0] * scale, v[1] * scale, v[2] * scale);
        }
        arrays.normals.resize(mesh.normals.size());
        pxr::GfVec3f* normals = arrays.normals.data();
        for (std::size_t i = 0; i < mesh.normals.size(); ++i)
        {
            const auto& n = mesh.normals[i];
            normals[i] = pxr::GfVec3f(n[0], n[1], n[2]);
        }
        arrays.uvs.resize(mesh.uvs.size());
        pxr::GfVec2f* uvs = arrays.uvs.data();
        for (std::size_t i = 0; i < mesh.uvs.size(); ++i)
        {
            uvs[i] = pxr::GfVec2f(mesh.uvs[i][0], mesh.uvs[i][1]);
        }
        arrays.faceVertexIndices.resize(mesh.indices.size());
        int* indices = arrays.faceVertexIndices.data();
        for (std::size_t i = 0; i < mesh.indices.size(); ++i)
        {
            indices[i] = static_cast<int>(mesh.indices[i]);
        }
        // A resize fills only the elements it adds, so the array is emptied first to make every
        // count 3. A box with 36 indices gives 12 counts.
        arrays.faceVertexCounts.resize(0);
        arrays.faceVertexCounts.resize(mesh.indices.size() / 3, 3);
    }

    pxr::UsdGeomMesh DefineMeshPrim(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path, const MeshArrays& arrays)
    {
        const pxr::UsdGeomMesh mesh = pxr::UsdGeomMesh::Define(stage, path);
        mesh.CreateFaceVertexCountsAttr(pxr::VtValue(arrays.faceVertexCounts));
        mesh.CreateFaceVertexIndicesAttr(pxr::VtValue(arrays.faceVertexIndices));
        mesh.CreatePointsAttr(pxr::VtValue(arrays.points));
        // Keeps faces visible from both sides, whichever way their triangles wind.
        mesh.CreateDoubleSidedAttr(pxr::VtValue(true));
        if (!arrays.normals.empty())
        {
            mesh.CreateNormalsAttr(pxr::VtValue(arrays.normals));
            // Face-varying values are read one per triangle corner, in the order of the indices.
            mesh.SetNormalsInterpolation(pxr::UsdGeomTokens->faceVarying);
        }
        // A mesh without texture coordinates gets no primvar at all, not an empty one.
        if (!arrays.uvs.empty())
        {
            pxr::UsdGeomPrimvarsAPI(mesh)
                .CreatePrimvar(pxr::TfToken("st"), pxr::SdfValueTypeNames->TexCoord2fArray, pxr::UsdGeomTokens->faceVarying)
                .Set(arrays.uvs);
        }
        return mesh;
    }

    pxr::UsdGeomMesh CreateMeshPrim(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path, const Mesh& mesh, float scale)
    {
        MeshArrays arrays;
        FillMeshArrays(arrays, mesh, scale);
        const pxr::UsdGeomMesh prim = DefineMeshPrim(stage, path, arrays);
        prim.CreateDoubleSidedAttr(pxr::VtValue(true));
        return prim;
    }
} // namespace mujoco
