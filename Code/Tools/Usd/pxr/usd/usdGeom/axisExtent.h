#pragma once
// The extent of a shape with a half length along one axis and a radius across it.

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/types.h>

namespace pxr
{
    // False for an axis other than "X", "Y" or "Z".
    bool UsdGeom_ComputeAxisExtent(double halfLength, double radius, const TfToken& axis, VtVec3fArray* extent);
} // namespace pxr
