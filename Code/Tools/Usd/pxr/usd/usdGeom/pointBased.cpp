/*
 * Defines the point attributes and handles the interpolation of the normals, which is metadata on
 * the normals attribute itself. The getter falls back to "vertex", whereas a UsdGeomPrimvar falls
 * back to "constant".
 */
#include <pxr/usd/usdGeom/pointBased.h>

#include <pxr/usd/usdGeom/schemaTypes.h>
#include <pxr/usd/usdGeom/tokens.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdGeomPointBased, "PointBased", UsdGeom_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomPointBased, Points, "points", Point3fArray, SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomPointBased, Normals, "normals", Normal3fArray, SdfVariabilityVarying)
    PXR_SCHEMA_ATTR_IMPL(UsdGeomPointBased, Velocities, "velocities", Vector3fArray, SdfVariabilityVarying)

    TfToken UsdGeomPointBased::GetNormalsInterpolation() const
    {
        VtValue v;
        UsdAttribute normals = GetNormalsAttr();
        if (normals && normals.GetMetadata(UsdGeomTokens->interpolation, &v) && v.IsHolding<TfToken>())
        {
            return v.Get<TfToken>();
        }
        return UsdGeomTokens->vertex;
    }

    // The metadata needs an attribute to sit on, so the normals attribute is created when the prim
    // has none, even before any normals are set. The token is authored as given, without a check
    // against the known interpolations.
    bool UsdGeomPointBased::SetNormalsInterpolation(const TfToken& interpolation) const
    {
        UsdAttribute normals = GetNormalsAttr();
        if (!normals)
        {
            normals = CreateNormalsAttr();
        }
        return normals && normals.SetMetadata(UsdGeomTokens->interpolation, VtValue(interpolation));
    }
} // namespace pxr
