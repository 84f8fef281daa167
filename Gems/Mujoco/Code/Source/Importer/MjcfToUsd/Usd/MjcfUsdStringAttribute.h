#pragma once
// A custom text attribute, written by the material and flex-component conversions.

#include <pxr/usd/usd/prim.h>

#include <string>

namespace mujoco
{
    //! A custom string attribute (reused when it exists) set to the text at the default time.
    void setStringAttribute(const pxr::UsdPrim& prim, const std::string& name, const std::string& text);
} // namespace mujoco
