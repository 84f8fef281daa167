/*
 * Resolves which material each face of a prim uses. The prim's own binding becomes the first entry
 * appended, then each usable face subset appends another and claims its faces in a map from face
 * to entry. A last pass turns that map into one index per face, so it has to run after all subsets
 * are read.
 */
#include <Common/Convert/Mesh/MeshConvertUtil.h>

#include <VqCore/Debug/Report.h>

#include <pxr/usd/usdGeom/subset.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>

#include <unordered_map>

namespace UsdImport
{
    using namespace pxr;

    void GetUsdPrimMaterials(UsdPrim prim, MeshMaterialList& materials, VQStd::vector<uint32_t>& faceMaterialIndices)
    {
        const UsdShadeMaterial bound = UsdShadeMaterialBindingAPI(prim).ComputeBoundMaterial();
        // Pushed even without a bound material, so that this entry exists for the faces no subset
        // claims. They get index 0, which means this entry only if the list was empty on the call.
        materials.push_back({ prim, UsdPrim(), bound ? bound.GetPrim() : UsdPrim() });
        if (!prim.IsA<UsdGeomMesh>())
        {
            // For a prim that isn't a mesh, faceMaterialIndices keeps whatever it held.
            return;
        }
        const UsdGeomMesh mesh(prim);
        const std::size_t faceCount = GetFaceVertexCounts(mesh).size();

        std::unordered_map<uint32_t, uint32_t> faceToEntry;
        faceToEntry.max_load_factor(1.0f);
        bool overlapReported = false;
        for (const UsdGeomSubset& subset : UsdGeomSubset::GetAllGeomSubsets(mesh))
        {
            TfToken elementType;
            subset.GetElementTypeAttr().Get(&elementType);
            if (elementType != UsdGeomTokens->face)
            {
                VQ_Warning("Warning", false, "Unsupported UsdGeomSubset ElementType (%s) in prim %s", elementType.GetText(),
                           subset.GetPath().GetString().c_str());
                continue;
            }
            // Binding resolution also looks at ancestors, so a subset without a binding of its own
            // can resolve to the mesh's material and still gets its own entry.
            const UsdShadeMaterial material = UsdShadeMaterialBindingAPI(subset.GetPrim()).ComputeBoundMaterial();
            if (!material)
            {
                continue;
            }
            faceToEntry.reserve(faceCount);
            VtIntArray faces;
            subset.GetIndicesAttr().Get(&faces);
            if (faces.empty())
            {
                continue;
            }
            // Taken before the push, so it is the position the new entry will have: with only the
            // whole-mesh entry present, the first subset gets 1.
            const uint32_t entry = static_cast<uint32_t>(materials.size());
            materials.push_back({ subset.GetPrim(), subset.GetPrim(), material.GetPrim() });
            for (int face : faces)
            {
                // emplace doesn't overwrite, so the earliest subset keeps a contested face. The
                // flag limits the warning to one per mesh.
                if (!faceToEntry.emplace(static_cast<uint32_t>(face), entry).second && !overlapReported)
                {
                    VQ_Warning("Warning", false,
                               "On prim %s, two subsets assign materials to the same face. Only the first assigned material "
                               "is available.",
                               prim.GetPath().GetString().c_str());
                    overlapReported = true;
                }
            }
        }

        faceMaterialIndices.resize(faceCount);
        for (std::size_t f = 0; f < faceCount; ++f)
        {
            const auto found = faceToEntry.find(static_cast<uint32_t>(f));
            faceMaterialIndices[f] = found == faceToEntry.end() ? 0 : found->second;
        }
    }
} // namespace UsdImport
