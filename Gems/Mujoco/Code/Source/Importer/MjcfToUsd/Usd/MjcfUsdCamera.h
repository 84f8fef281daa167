#pragma once
// The optional image settings of a camera as custom attributes of its prim.

#include <Importer/MjcfToUsd/Model/MjcfCamera.h>

#include <pxr/usd/usd/prim.h>

namespace mujoco
{
    //! "width", "height" and "output", each only when the camera has it.
    void addCameraImageAttributes(const pxr::UsdPrim& prim, const MJCFCamera& camera);
} // namespace mujoco
