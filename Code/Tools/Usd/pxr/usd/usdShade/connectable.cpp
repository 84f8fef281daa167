/*
 * Implements the input and output access that shading prims share, as free functions on a UsdPrim.
 * Callers pass names without a namespace; the functions add "inputs:" or "outputs:" and wrap the
 * attribute, so name "roughness" becomes attribute "inputs:roughness".
 */
#include <pxr/usd/usdShade/connectable.h>

namespace pxr
{
    UsdShadeInput UsdShade_CreateInput(const UsdPrim& prim, const TfToken& name, const SdfValueTypeName& type)
    {
        // The false marks the attribute as not custom.
        return UsdShadeInput(prim.CreateAttribute(TfToken("inputs:" + name.GetString()), type, false));
    }

    UsdShadeInput UsdShade_GetInput(const UsdPrim& prim, const TfToken& name)
    {
        // If the prim has no such attribute, the result is an input that tests false.
        return UsdShadeInput(prim.GetAttribute(TfToken("inputs:" + name.GetString())));
    }

    std::vector<UsdShadeInput> UsdShade_GetInputs(const UsdPrim& prim)
    {
        std::vector<UsdShadeInput> out;
        for (const UsdAttribute& a : prim.GetAttributes())
        {
            // GetAttributes also returns attributes outside the namespace, so each is tested; the
            // result keeps the prim's attribute order.
            if (UsdShadeInput::IsInput(a))
            {
                out.emplace_back(a);
            }
        }
        return out;
    }

    UsdShadeOutput UsdShade_CreateOutput(const UsdPrim& prim, const TfToken& name, const SdfValueTypeName& type)
    {
        return UsdShadeOutput(prim.CreateAttribute(TfToken("outputs:" + name.GetString()), type, false));
    }

    UsdShadeOutput UsdShade_GetOutput(const UsdPrim& prim, const TfToken& name)
    {
        // Inputs and outputs may share a base name, as their prefixes keep the attributes apart.
        return UsdShadeOutput(prim.GetAttribute(TfToken("outputs:" + name.GetString())));
    }

    std::vector<UsdShadeOutput> UsdShade_GetOutputs(const UsdPrim& prim)
    {
        std::vector<UsdShadeOutput> out;
        for (const UsdAttribute& a : prim.GetAttributes())
        {
            // Skips inputs and plain attributes; a prim without outputs gives an empty vector.
            if (UsdShadeOutput::IsOutput(a))
            {
                out.emplace_back(a);
            }
        }
        return out;
    }
} // namespace pxr
