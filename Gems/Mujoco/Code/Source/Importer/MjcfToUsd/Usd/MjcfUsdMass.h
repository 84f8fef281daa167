#pragma once
// The rigid-body and mass schemas of a body prim: MJCF's inertial values when
// the import uses them, otherwise a density for the physics to compute from.

#include <Importer/MjcfToUsd/Model/MjcfBody.h>
#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>

#include <pxr/usd/usdGeom/xformable.h>

namespace mujoco
{
    void addMassProperties(const pxr::UsdGeomXformable& bodyXform, const MJCFBody& body, const ImportConfig& config);
} // namespace mujoco
