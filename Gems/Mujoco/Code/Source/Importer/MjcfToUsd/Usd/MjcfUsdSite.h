#pragma once
// The prim of one MJCF site: a shape of the site's type placed by one
// transform, carrying the site's MJCF values as custom attributes.

#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/MjcfToUsd/Model/MjcfSite.h>

#include <pxr/usd/usd/common.h>
#include <pxr/usd/usd/prim.h>

#include <string>

namespace mujoco
{
    //! Defines the shape at the path and places it; returns the prim found there
    //! (invalid for a type outside capsule to box). Lengths are scaled by units_per_meter.
    pxr::UsdPrim createSiteShape(const pxr::UsdStageRefPtr& stage, const std::string& path, const MJCFSite& site, const ImportConfig& config);

    //! The site's MJCF values, as read, in the stage's site attributes.
    pxr::UsdPrim addSiteAttributes(const pxr::UsdPrim& prim, const MJCFSite& site);

    //! "capsule", "sphere", "ellipsoid", "cylinder", "box"; empty for any other type.
    const std::string& siteTypeName(std::int32_t type);
} // namespace mujoco
