#pragma once
// The small services every writer of the stage shares: free prim paths, the
// transform prim of a body and custom attributes for MJCF data that no schema
// holds.

#include <Importer/MjcfToUsd/Common/MjcfImportConfig.h>
#include <Importer/MjcfToUsd/Common/MjcfMath.h>

#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/common.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <string>

namespace mujoco
{
    //! A frame relative to its parent; lengths in model units.
    struct Pose
    {
        Vec3 pos{};
        Quat quat;
    };

    //! The path itself when no valid prim is there, otherwise the first free
    //! path whose last element is the given one followed by "_1", "_2", ...
    pxr::SdfPath getUniquePrimPath(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path);

    //! An Xform whose one transform operation holds the pose, its position
    //! scaled by units_per_meter.
    pxr::UsdGeomXformable createBodyXform(const pxr::UsdStageRefPtr& stage, const std::string& path, const Pose& pose,
                                          const ImportConfig& config);

    //! Creates a custom, varying attribute and sets the value at the default time.
    pxr::UsdAttribute setCustomAttribute(const pxr::UsdPrim& prim, const std::string& name, const pxr::SdfValueTypeName& type,
                                         const pxr::VtValue& value);
} // namespace mujoco
