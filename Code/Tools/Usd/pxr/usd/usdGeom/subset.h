#pragma once
// UsdGeomSubset: a named set of a mesh's faces (or points), a child prim of
// the mesh; subsets of one family partition the elements, for example by material.

#include <pxr/base/vt/types.h>
#include <pxr/usd/usd/schemaMacros.h>

namespace pxr
{
    class UsdGeomImageable;

    class UsdGeomSubset : public UsdTyped
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdGeomSubset, UsdTyped)

        PXR_SCHEMA_ATTR(ElementType)
        PXR_SCHEMA_ATTR(Indices)
        PXR_SCHEMA_ATTR(FamilyName)

        // Defines the subset as a child of the geometry prim and authors its
        // element type, indices and family name.
        static UsdGeomSubset CreateGeomSubset(const UsdGeomImageable& geom, const TfToken& subsetName,
                                              const TfToken& elementType, const VtIntArray& indices,
                                              const TfToken& familyName = TfToken());
        // Every GeomSubset child of the geometry prim, in child order.
        static std::vector<UsdGeomSubset> GetAllGeomSubsets(const UsdGeomImageable& geom);
    };
} // namespace pxr
