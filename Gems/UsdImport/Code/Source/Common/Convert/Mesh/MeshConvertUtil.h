#pragma once
// Reading a UsdGeomMesh for the level-of-detail pass: its topology arrays, its
// UV sets, its materials per face and its triangulation. Everything is read at
// the default time code; an attribute without a value reads as empty.

#include <VqCore/Math/Vector2.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/primvar.h>

#include <cstdint>
#include <vector>

namespace UsdImport
{
    // Topology readers.
    pxr::VtIntArray GetFaceVertexIndices(const pxr::UsdGeomMesh& mesh);
    pxr::VtIntArray GetFaceVertexCounts(const pxr::UsdGeomMesh& mesh);
    pxr::VtVec3fArray GetPoints(const pxr::UsdGeomPointBased& pointBased);
    //! The face-vertex indices, one for one, as unsigned values; the vector gets exactly that length.
    void CopyFaceVertexIndices(const pxr::UsdGeomMesh& mesh, VQStd::vector<uint32_t>& indices);
    //! True when no face has 4 or more corners (also for a mesh without counts).
    bool IsTriangleMesh(const pxr::UsdGeomMesh& mesh);
    //! Whether a primvar of that many elements fits the interpolation on this mesh.
    bool PrimvarSizeMatchesInterpolation(const pxr::UsdGeomMesh& mesh, std::size_t elementCount,
                                         const pxr::TfToken& interpolation);
    //! The primvars that can serve as UV sets (texCoord2f[] or float2[], with a
    //! value, vertex, varying or faceVarying, a fitting non-zero element count).
    void GetUvPrimvars(const pxr::UsdGeomMesh& mesh, std::vector<pxr::UsdGeomPrimvar>& primvars);

    //! One UV set: one UV per face-vertex index (face-varying output) or per point.
    struct UvSet
    {
        VQStd::string name;
        VQStd::vector<VQ::Vector2> uvs;
    };

    struct UvPrimvarData
    {
        pxr::VtVec2fArray values; //!< flattened through the indices of an indexed primvar
        pxr::TfToken interpolation;
        pxr::TfToken name;
    };

    //! Appends one set per UV primvar candidate. An interpolation the output
    //! cannot use is reported as an error (window "Error"); the set is still appended.
    void GetUvs(VQStd::vector<UvSet>& sets, const pxr::UsdGeomMesh& mesh, const bool faceVarying, bool flipV);
    //! GetUvs, then a set "st" of zeros when no set resulted.
    void GetUvSets(VQStd::vector<UvSet>& sets, const pxr::UsdGeomMesh& mesh, const bool faceVarying, bool flipV);
    //! The UVs of the first set, replacing what the result held.
    void GetFirstUvSet(const pxr::UsdGeomMesh& mesh, bool faceVarying, bool flipV, VQStd::vector<VQ::Vector2>& result);

    //! A material of a mesh: the prim whose binding was resolved, the subset
    //! (invalid for the whole mesh) and the bound material (invalid when none).
    struct MeshMaterial
    {
        pxr::UsdPrim prim;
        pxr::UsdPrim subset;
        pxr::UsdPrim material;
    };
    //! Entry 0 is the whole mesh, then one entry per face subset with a material.
    using MeshMaterialList = std::vector<MeshMaterial>;

    //! Appends the prim's material entries and, for a mesh, gives every face the
    //! position of its entry (0 for faces no subset claims). Non-face subsets
    //! and faces claimed twice are reported as warnings (window "Warning").
    void GetUsdPrimMaterials(pxr::UsdPrim prim, MeshMaterialList& materials, VQStd::vector<uint32_t>& faceMaterialIndices);

    //! Appends the triangles of every face: point indices in the face's winding,
    //! the source face of each triangle and the face-vertex position of each corner.
    void TriangulateMesh(const pxr::UsdGeomMesh& mesh, VQStd::vector<uint32_t>& indices,
                         VQStd::vector<uint32_t>& triangleFaces, VQStd::vector<uint32_t>& triangleCorners);
} // namespace UsdImport
