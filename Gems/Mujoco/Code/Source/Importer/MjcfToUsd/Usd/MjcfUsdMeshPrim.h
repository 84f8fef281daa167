#pragma once
// The one writer that turns a triangle Mesh into a USD mesh prim. Every mesh
// of a converted stage that does not come from a tessellated primitive goes
// through it: mesh geoms, height fields and flex components.

#include <Importer/MjcfToUsd/Model/MjcfMesh.h>

#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/common.h>
#include <pxr/usd/usdGeom/mesh.h>

namespace mujoco
{
    //! The mesh's lists in the form the mesh schema takes them.
    struct MeshArrays
    {
        pxr::VtVec3fArray points;
        pxr::VtVec3fArray normals;
        pxr::VtIntArray faceVertexIndices;
        pxr::VtIntArray faceVertexCounts;
        pxr::VtVec2fArray uvs;
    };

    //! Points are multiplied by scale; every complete triple of indices is one triangle.
    void FillMeshArrays(MeshArrays& arrays, const Mesh& mesh, float scale);
    //! A double-sided Mesh with the arrays; normals and "st" are face-varying and
    //! written only when there are any. No extent is authored.
    pxr::UsdGeomMesh DefineMeshPrim(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path, const MeshArrays& arrays);
    pxr::UsdGeomMesh CreateMeshPrim(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path, const Mesh& mesh, float scale);
} // namespace mujoco
