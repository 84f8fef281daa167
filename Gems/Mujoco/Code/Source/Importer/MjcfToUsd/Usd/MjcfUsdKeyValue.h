#pragma once
// Records that keep their MJCF attributes as raw text reach the stage as two
// parallel string arrays, "keys" and "values", in the map's order.

#include <Importer/MjcfToUsd/Model/MjcfActuator.h>

#include <pxr/usd/usd/prim.h>

namespace mujoco
{
    void addKeyValueAttributes(const pxr::UsdPrim& prim, const MJCFAttributeMap& attributes);
} // namespace mujoco
