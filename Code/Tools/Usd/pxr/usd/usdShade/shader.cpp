/*
 * Implements the shader node's schema: its id attribute and its inputs and outputs. The id
 * accessors go through the attribute methods that the schema macros generate. Input and output
 * calls forward to the shared UsdShade_ helpers with this prim.
 */
#include <pxr/usd/usdShade/shader.h>

#include <pxr/usd/usdShade/connectable.h>
#include <pxr/usd/usdShade/schemaTypes.h>

namespace pxr
{
    // Names the schema type and passes the function that registers the shading types' derivation.
    PXR_SCHEMA_TYPE_NAME(UsdShadeShader, "Shader", UsdShade_RegisterSchemaTypes)
    PXR_SCHEMA_ATTR_IMPL(UsdShadeShader, Id, "info:id", Token, SdfVariabilityUniform)

    bool UsdShadeShader::SetShaderId(const TfToken& id) const
    {
        // Setting creates the attribute when needed, while GetShaderId only looks it up.
        UsdAttribute attr = CreateIdAttr();
        return attr && attr.Set(id);
    }

    bool UsdShadeShader::GetShaderId(TfToken* id) const
    {
        // An invalid attribute gives false before the read is tried.
        UsdAttribute attr = GetIdAttr();
        return attr && attr.Get(id);
    }

    UsdShadeInput UsdShadeShader::CreateInput(const TfToken& name, const SdfValueTypeName& type) const
    {
        return UsdShade_CreateInput(_prim, name, type);
    }

    UsdShadeInput UsdShadeShader::GetInput(const TfToken& name) const { return UsdShade_GetInput(_prim, name); }

    std::vector<UsdShadeInput> UsdShadeShader::GetInputs() const { return UsdShade_GetInputs(_prim); }

    UsdShadeOutput UsdShadeShader::CreateOutput(const TfToken& name, const SdfValueTypeName& type) const
    {
        return UsdShade_CreateOutput(_prim, name, type);
    }

    UsdShadeOutput UsdShadeShader::GetOutput(const TfToken& name) const { return UsdShade_GetOutput(_prim, name); }

    std::vector<UsdShadeOutput> UsdShadeShader::GetOutputs() const { return UsdShade_GetOutputs(_prim); }
} // namespace pxr
