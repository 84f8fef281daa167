#pragma once
// UsdShadeMaterial: a shading network's public face: its outputs (surface,
// displacement) connect to the shaders inside it.

#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/usd/usdShade/input.h>
#include <pxr/usd/usdShade/output.h>
#include <pxr/usd/usdShade/shader.h>

namespace pxr
{
    class UsdShadeMaterial : public UsdTyped
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdShadeMaterial, UsdTyped)

        // "outputs:surface" (or "outputs:<context>:surface"), of type token.
        UsdShadeOutput CreateSurfaceOutput(const TfToken& renderContext = TfToken()) const;
        UsdShadeOutput GetSurfaceOutput(const TfToken& renderContext = TfToken()) const;
        UsdShadeOutput CreateDisplacementOutput(const TfToken& renderContext = TfToken()) const;
        UsdShadeOutput GetDisplacementOutput(const TfToken& renderContext = TfToken()) const;
        // The shader whose output the surface output is connected to.
        UsdShadeShader ComputeSurfaceSource(const TfToken& renderContext = TfToken(), TfToken* sourceName = nullptr) const;

        UsdShadeInput CreateInput(const TfToken& name, const SdfValueTypeName& type) const;
        UsdShadeInput GetInput(const TfToken& name) const;
        std::vector<UsdShadeInput> GetInputs() const;
        UsdShadeOutput CreateOutput(const TfToken& name, const SdfValueTypeName& type) const;
        UsdShadeOutput GetOutput(const TfToken& name) const;
    };
} // namespace pxr
