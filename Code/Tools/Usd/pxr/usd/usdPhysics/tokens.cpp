/*
 * Holds the single shared instance of the physics tokens.
 */
#include <pxr/usd/usdPhysics/tokens.h>

namespace pxr
{
    const UsdPhysicsTokensType& UsdPhysics_GetTokens()
    {
        // Created on first use and never deleted, so it outlives other statics at exit.
        static const UsdPhysicsTokensType* tokens = new UsdPhysicsTokensType;
        return *tokens;
    }
} // namespace pxr
