#pragma once
// Stage-wide geometry metrics: the up axis and the length of one unit in metres.

#include <pxr/usd/usd/common.h>
#include <pxr/base/tf/token.h>

namespace pxr
{
    // "Y" when not authored.
    TfToken UsdGeomGetStageUpAxis(const UsdStageRefPtr& stage);
    // Only "Y" and "Z" are valid up axes.
    bool UsdGeomSetStageUpAxis(const UsdStageRefPtr& stage, const TfToken& axis);
    // 0.01 (centimetres) when not authored.
    double UsdGeomGetStageMetersPerUnit(const UsdStageRefPtr& stage);
    bool UsdGeomSetStageMetersPerUnit(const UsdStageRefPtr& stage, double metersPerUnit);
} // namespace pxr
