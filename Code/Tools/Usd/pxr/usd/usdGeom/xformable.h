#pragma once
// UsdGeomXformable: a prim with a local transform made of ordered transform
// operations; "xformOpOrder" lists them, first applied last.

#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usdGeom/xformOp.h>

namespace pxr
{
    class UsdGeomXformable : public UsdGeomImageable
    {
        PXR_TYPED_SCHEMA_MEMBERS(UsdGeomXformable, UsdGeomImageable)

        PXR_SCHEMA_ATTR(XformOpOrder)

        // Adds the operation's attribute and appends it to xformOpOrder; an
        // invalid op (with an error) when the prim has that op already.
        UsdGeomXformOp AddXformOp(UsdGeomXformOp::Type type,
                                  UsdGeomXformOp::Precision precision = UsdGeomXformOp::PrecisionDouble,
                                  const TfToken& suffix = TfToken()) const;
        UsdGeomXformOp AddTranslateOp(UsdGeomXformOp::Precision precision = UsdGeomXformOp::PrecisionDouble,
                                      const TfToken& suffix = TfToken()) const;
        UsdGeomXformOp AddScaleOp(UsdGeomXformOp::Precision precision = UsdGeomXformOp::PrecisionFloat,
                                  const TfToken& suffix = TfToken()) const;
        UsdGeomXformOp AddRotateXYZOp(UsdGeomXformOp::Precision precision = UsdGeomXformOp::PrecisionFloat,
                                      const TfToken& suffix = TfToken()) const;
        UsdGeomXformOp AddOrientOp(UsdGeomXformOp::Precision precision = UsdGeomXformOp::PrecisionFloat,
                                   const TfToken& suffix = TfToken()) const;
        UsdGeomXformOp AddTransformOp(UsdGeomXformOp::Precision precision = UsdGeomXformOp::PrecisionDouble,
                                      const TfToken& suffix = TfToken()) const;
        // Authors an empty xformOpOrder: the local transform becomes identity.
        bool ClearXformOpOrder() const;
        UsdGeomXformOpVector GetOrderedXformOps() const;
    };
} // namespace pxr
