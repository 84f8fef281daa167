/*
 * Declares free functions that work on a bare prim, so schema classes such as the material can
 * forward to them without a common base class.
 */
#pragma once
// UsdShade_Connectable: the inputs and outputs that shaders, node graphs and
// materials share.

#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdShade/input.h>
#include <pxr/usd/usdShade/output.h>

#include <vector>

namespace pxr
{
    // The name comes without "inputs:"; passing a full name would double the prefix.
    UsdShadeInput UsdShade_CreateInput(const UsdPrim& prim, const TfToken& name, const SdfValueTypeName& type);
    UsdShadeInput UsdShade_GetInput(const UsdPrim& prim, const TfToken& name);
    std::vector<UsdShadeInput> UsdShade_GetInputs(const UsdPrim& prim);
    UsdShadeOutput UsdShade_CreateOutput(const UsdPrim& prim, const TfToken& name, const SdfValueTypeName& type);
    // Check the result before use: it tests false when the output doesn't exist.
    UsdShadeOutput UsdShade_GetOutput(const UsdPrim& prim, const TfToken& name);
    std::vector<UsdShadeOutput> UsdShade_GetOutputs(const UsdPrim& prim);
} // namespace pxr
