/*
 * Defines the subset attributes, and creates and lists the subsets of a geometry prim. A subset
 * belongs to its geometry by being its direct child, so the parent keeps no list. Both directions
 * rely on this: creation appends the name to the parent's path, and listing walks the parent's
 * children.
 */
#include <pxr/usd/usdGeom/subset.h>

#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usdGeom/schemaTypes.h>
#include <pxr/usd/usdGeom/tokens.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomSubset, "GeomSubset", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomSubset, ElementType, "elementType", Token, SdfVariabilityUniform, pxr::TfToken("face"))
    PXR_SCHEMA_ATTR_IMPL(UsdGeomSubset, Indices, "indices", IntArray, SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_FALLBACK_IMPL(UsdGeomSubset, FamilyName, "familyName", Token, SdfVariabilityUniform, pxr::TfToken())

    UsdGeomSubset UsdGeomSubset::CreateGeomSubset(const UsdGeomImageable& geom, const TfToken& subsetName,
                                                  const TfToken& elementType, const VtIntArray& indices,
                                                  const TfToken& familyName)
    {
        UsdStageRefPtr stage = geom.GetPrim().GetStage();
        UsdGeomSubset subset = Define(stage, geom.GetPath().AppendChild(subsetName));
        // When the prim cannot be defined, the invalid subset goes back to the caller before any
        // attribute is created on it.
        if (!subset)
        {
            return subset;
        }
        subset.CreateElementTypeAttr().Set(elementType);
        subset.CreateIndicesAttr().Set(indices);
        // The family name is optional, so no opinion is authored for an empty one.
        if (!familyName.IsEmpty())
        {
            subset.CreateFamilyNameAttr().Set(familyName);
        }
        return subset;
    }

    std::vector<UsdGeomSubset> UsdGeomSubset::GetAllGeomSubsets(const UsdGeomImageable& geom)
    {
        std::vector<UsdGeomSubset> out;
        // Only direct children are visited; a subset nested deeper is not found.
        for (const UsdPrim& child : geom.GetPrim().GetChildren())
        {
            // IsA tests the schema type, so children of other types under the geometry are
            // skipped.
            if (child.IsA<UsdGeomSubset>())
            {
                out.emplace_back(child);
            }
        }
        return out;
    }
} // namespace pxr
