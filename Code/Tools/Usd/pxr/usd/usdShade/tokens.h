/*
 * Gives the shading code one shared set of tokens, reached through the UsdShadeTokens object. Its
 * arrow operator fetches the set from UsdShade_GetTokens, which creates it on the first call.
 */
#pragma once
// The tokens of the shading schemas, declared once: UsdShadeTokens->surface.

#include <pxr/base/tf/token.h>

namespace pxr
{
    struct UsdShadeTokensType
    {
        const TfToken surface{ "surface" }, displacement{ "displacement" }, volume{ "volume" };
        const TfToken outputsSurface{ "outputs:surface" }, outputsDisplacement{ "outputs:displacement" };
        const TfToken infoId{ "info:id" };
        const TfToken materialBinding{ "material:binding" };
        const TfToken allPurpose{ "" }, full{ "full" }, preview{ "preview" };
        const TfToken bindMaterialAs{ "bindMaterialAs" }, fallbackStrength{ "fallbackStrength" },
            strongerThanDescendants{ "strongerThanDescendants" }, weakerThanDescendants{ "weakerThanDescendants" };
        // Unlike the other names, these prefixes end in the colon that separates them from the
        // base name.
        const TfToken inputs{ "inputs:" }, outputs{ "outputs:" };
        const TfToken universalRenderContext{ "" };
    };

    const UsdShadeTokensType& UsdShade_GetTokens();

    struct UsdShadeTokensAccess
    {
        const UsdShadeTokensType* operator->() const { return &UsdShade_GetTokens(); }
    };
    // The object holds no data and is a compile-time constant, so static initialisers in other
    // files may use it.
    inline constexpr UsdShadeTokensAccess UsdShadeTokens{};
} // namespace pxr
