/*
 * Creates the shared token set on first use.
 */
#include <pxr/usd/usdGeom/tokens.h>

namespace pxr
{
    const UsdGeomTokensType& UsdGeom_GetTokens()
    {
        // Never deleted, so the tokens remain usable while other static objects are being
        // destroyed.
        static const UsdGeomTokensType* tokens = new UsdGeomTokensType;
        return *tokens;
    }
} // namespace pxr
