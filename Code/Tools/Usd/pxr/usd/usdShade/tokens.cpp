/*
 * Builds the single token set on first use and never destroys it, so it stays usable during
 * shutdown.
 */
#include <pxr/usd/usdShade/tokens.h>

namespace pxr
{
    const UsdShadeTokensType& UsdShade_GetTokens()
    {
        static const UsdShadeTokensType* tokens = new UsdShadeTokensType;
        return *tokens;
    }
} // namespace pxr
