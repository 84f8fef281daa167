/*
 * Implements the material: its terminal outputs for surface and displacement, and the search for
 * the shader that drives the surface. Each terminal is an ordinary output whose name may carry a
 * render context. Access to inputs and outputs is forwarded to the shared functions, applied to
 * the material's own prim.
 */
#include <pxr/usd/usdShade/material.h>

#include <pxr/usd/usdShade/connectable.h>
#include <pxr/usd/usdShade/schemaTypes.h>

namespace pxr
{
    PXR_SCHEMA_TYPE_NAME(UsdShadeMaterial, "Material", UsdShade_RegisterSchemaTypes)

    namespace
    {
        // An empty context gives the plain name "surface"; context "ri" gives "ri:surface", stored
        // as attribute "outputs:ri:surface".
        TfToken ContextName(const TfToken& context, const char* name)
        {
            return TfToken(context.IsEmpty() ? std::string(name) : context.GetString() + ":" + name);
        }
    } // namespace

    UsdShadeOutput UsdShadeMaterial::CreateSurfaceOutput(const TfToken& renderContext) const
    {
        // The type is Token because a terminal serves as a connection point and carries no shading
        // value of its own.
        return CreateOutput(ContextName(renderContext, "surface"), SdfValueTypeNames->Token);
    }

    UsdShadeOutput UsdShadeMaterial::GetSurfaceOutput(const TfToken& renderContext) const
    {
        return GetOutput(ContextName(renderContext, "surface"));
    }

    UsdShadeOutput UsdShadeMaterial::CreateDisplacementOutput(const TfToken& renderContext) const
    {
        return CreateOutput(ContextName(renderContext, "displacement"), SdfValueTypeNames->Token);
    }

    UsdShadeOutput UsdShadeMaterial::GetDisplacementOutput(const TfToken& renderContext) const
    {
        return GetOutput(ContextName(renderContext, "displacement"));
    }

    UsdShadeShader UsdShadeMaterial::ComputeSurfaceSource(const TfToken& renderContext, TfToken* sourceName) const
    {
        // Only the requested context is looked up; there is no fallback to the output without a
        // context, so a caller who wants one must call again with an empty token.
        UsdShadeOutput surface = GetSurfaceOutput(renderContext);
        if (!surface)
        {
            return UsdShadeShader();
        }
        for (const SdfPath& source : surface.GetRawConnectedSourcePaths())
        {
            // The connection points to a property, so the prim path is taken first:
            // </Mat/Surf.outputs:surface> leads to </Mat/Surf>. Sources that don't give a valid
            // shader are skipped, and the first valid one wins.
            UsdShadeShader shader(_prim.GetStage()->GetPrimAtPath(source.GetPrimPath()));
            if (shader)
            {
                if (sourceName)
                {
                    // The name is returned without its namespace, so "outputs:surface" becomes
                    // "surface"; a name without that prefix is passed on whole. On failure
                    // sourceName stays untouched.
                    const std::string name = source.GetName();
                    *sourceName = TfToken(name.rfind("outputs:", 0) == 0 ? name.substr(8) : name);
                }
                return shader;
            }
        }
        return UsdShadeShader();
    }

    UsdShadeInput UsdShadeMaterial::CreateInput(const TfToken& name, const SdfValueTypeName& type) const
    {
        return UsdShade_CreateInput(_prim, name, type);
    }

    UsdShadeInput UsdShadeMaterial::GetInput(const TfToken& name) const { return UsdShade_GetInput(_prim, name); }

    std::vector<UsdShadeInput> UsdShadeMaterial::GetInputs() const { return UsdShade_GetInputs(_prim); }

    UsdShadeOutput UsdShadeMaterial::CreateOutput(const TfToken& name, const SdfValueTypeName& type) const
    {
        return UsdShade_CreateOutput(_prim, name, type);
    }

    UsdShadeOutput UsdShadeMaterial::GetOutput(const TfToken& name) const { return UsdShade_GetOutput(_prim, name); }
} // namespace pxr
