#pragma once
// UsdShadeMaterialBindingAPI: binds materials to prims through the
// relationship "material:binding" (or "material:binding:<purpose>").

#include <pxr/usd/usd/schemaMacros.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usd/usdShade/tokens.h>

namespace pxr
{
    class UsdShadeMaterialBindingAPI : public UsdAPISchemaBase
    {
        PXR_API_SCHEMA_MEMBERS(UsdShadeMaterialBindingAPI)

        // Binds the material for the purpose; the strength "strongerThanDescendants"
        // makes this binding win over bindings below the prim.
        bool Bind(const UsdShadeMaterial& material, const TfToken& bindingStrength = UsdShadeTokens->fallbackStrength,
                  const TfToken& materialPurpose = UsdShadeTokens->allPurpose) const;
        bool UnbindDirectBinding(const TfToken& materialPurpose = UsdShadeTokens->allPurpose) const;
        UsdRelationship GetDirectBindingRel(const TfToken& materialPurpose = UsdShadeTokens->allPurpose) const;

        // The material bound to the prim: the nearest direct binding on the prim
        // or its ancestors, unless an ancestor's binding is stronger than its
        // descendants; a purpose-specific binding before the all-purpose one.
        UsdShadeMaterial ComputeBoundMaterial(const TfToken& materialPurpose = UsdShadeTokens->allPurpose,
                                              UsdRelationship* bindingRel = nullptr) const;
    };
} // namespace pxr
