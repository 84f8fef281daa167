/*
 * Gives the geometry schemas one shared set of tokens, so that names are spelled once and a
 * mistyped member fails to compile. UsdGeomTokens is an empty object whose arrow operator calls
 * UsdGeom_GetTokens, which builds the set on first use. Static initialisers elsewhere can
 * therefore use the tokens whatever the order of initialisation.
 */
#pragma once
// The tokens of the geometry schemas, declared once: UsdGeomTokens->faceVarying.

#include <pxr/base/tf/token.h>

namespace pxr
{
    struct UsdGeomTokensType
    {
        const TfToken x{ "X" }, y{ "Y" }, z{ "Z" };
        const TfToken upAxis{ "upAxis" }, metersPerUnit{ "metersPerUnit" };
        const TfToken points{ "points" }, normals{ "normals" }, extent{ "extent" };
        const TfToken faceVertexCounts{ "faceVertexCounts" }, faceVertexIndices{ "faceVertexIndices" };
        const TfToken subdivisionScheme{ "subdivisionScheme" }, none{ "none" }, catmullClark{ "catmullClark" };
        const TfToken doubleSided{ "doubleSided" }, orientation{ "orientation" }, rightHanded{ "rightHanded" },
            leftHanded{ "leftHanded" };
        // The text holds a colon, which a member name cannot, so these two members differ from
        // their strings.
        const TfToken primvarsDisplayColor{ "primvars:displayColor" }, primvarsDisplayOpacity{ "primvars:displayOpacity" };
        const TfToken constant{ "constant" }, uniform{ "uniform" }, varying{ "varying" }, vertex{ "vertex" },
            faceVarying{ "faceVarying" };
        const TfToken interpolation{ "interpolation" }, elementSize{ "elementSize" };
        const TfToken xformOpOrder{ "xformOpOrder" };
        const TfToken radius{ "radius" }, height{ "height" }, axis{ "axis" }, size{ "size" };
        const TfToken elementType{ "elementType" }, face{ "face" }, point{ "point" }, indices{ "indices" },
            familyName{ "familyName" };
        const TfToken visibility{ "visibility" }, inherited{ "inherited" }, invisible{ "invisible" };
        // default_ has a trailing underscore because default is a C++ keyword; the token's text is
        // "default".
        const TfToken purpose{ "purpose" }, default_{ "default" }, render{ "render" }, proxy{ "proxy" }, guide{ "guide" };
    };

    const UsdGeomTokensType& UsdGeom_GetTokens();

    struct UsdGeomTokensAccess
    {
        const UsdGeomTokensType* operator->() const { return &UsdGeom_GetTokens(); }
    };
    // Holds no data, so the constexpr object needs no run-time initialisation, and inline lets
    // every including file share one definition.
    inline constexpr UsdGeomTokensAccess UsdGeomTokens{};
} // namespace pxr
