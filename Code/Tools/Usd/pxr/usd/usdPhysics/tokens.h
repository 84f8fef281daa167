/*
 * Gives the physics schemas one shared set of tokens, reached through a pointer-like object that
 * fetches the instance on each access.
 */
#pragma once
// The tokens of the physics schemas, declared once: UsdPhysicsTokens->boundingCube.

#include <pxr/base/tf/token.h>

namespace pxr
{
    struct UsdPhysicsTokensType
    {
        // The axis tokens are upper case, unlike their members; the other tokens spell their text
        // exactly like the member name.
        const TfToken x{ "X" }, y{ "Y" }, z{ "Z" };
        const TfToken force{ "force" }, acceleration{ "acceleration" };
        const TfToken angular{ "angular" }, linear{ "linear" }, transX{ "transX" }, transY{ "transY" },
            transZ{ "transZ" }, rotX{ "rotX" }, rotY{ "rotY" }, rotZ{ "rotZ" }, distance{ "distance" };
        const TfToken none{ "none" }, convexHull{ "convexHull" }, convexDecomposition{ "convexDecomposition" },
            boundingSphere{ "boundingSphere" }, boundingCube{ "boundingCube" }, meshSimplification{ "meshSimplification" };
        const TfToken kilogramsPerUnit{ "kilogramsPerUnit" };
    };

    const UsdPhysicsTokensType& UsdPhysics_GetTokens();

    struct UsdPhysicsTokensAccess
    {
        // Lets UsdPhysicsTokens->force read like a pointer access while the instance is created on
        // demand.
        const UsdPhysicsTokensType* operator->() const { return &UsdPhysics_GetTokens(); }
    };
    // Being constexpr and empty, it needs no startup code and can be used from other files' static
    // initializers.
    inline constexpr UsdPhysicsTokensAccess UsdPhysicsTokens{};
} // namespace pxr
