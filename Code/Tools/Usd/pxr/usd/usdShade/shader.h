#pragma once
// UsdShadeShader: one node of a shading network, identified by "info:id"
// (UsdPreviewSurface, UsdUVTexture, UsdPrimvarReader_float2, ...).

#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/usd/usdShade/input.h>
#include <pxr/usd/usdShade/output.h>

namespace pxr
{
    class UsdShadeShader : public UsdTyped
    {
        PXR_CONCRETE_SCHEMA_MEMBERS(UsdShadeShader, UsdTyped)

        PXR_SCHEMA_ATTR(Id)

        bool SetShaderId(const TfToken& id) const;
        // False when no id is authored.
        bool GetShaderId(TfToken* id) const;

        UsdShadeInput CreateInput(const TfToken& name, const SdfValueTypeName& type) const;
        UsdShadeInput GetInput(const TfToken& name) const;
        std::vector<UsdShadeInput> GetInputs() const;
        UsdShadeOutput CreateOutput(const TfToken& name, const SdfValueTypeName& type) const;
        UsdShadeOutput GetOutput(const TfToken& name) const;
        std::vector<UsdShadeOutput> GetOutputs() const;
    };
} // namespace pxr
