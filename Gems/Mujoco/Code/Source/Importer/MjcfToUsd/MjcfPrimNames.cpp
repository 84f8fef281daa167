/*
 * Builds USD prim paths from MJCF names and keeps the MJCF name as display metadata where the
 * prim's name differs from it.
 */
#include <Importer/MjcfToUsd/MjcfPrimNames.h>

#include <Importer/MjcfToUsd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/MjcfUtf8.h>
#include <Importer/MjcfToUsd/MjcfUtils.h>

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <cstdio>

namespace mujoco
{
    std::string encodeNonAsciiCharacter(const std::string& text, std::size_t at, std::size_t& length)
    {
        char32_t code = 0;
        const std::size_t count = utf8SequenceLength(text, at, code);
        // Callers advance by length, so it is 1 even for a byte that starts no valid sequence;
        // such a byte, like an ASCII one, gives "_".
        length = 1;
        if (count < 2)
        {
            return "_";
        }
        length = count;
        char digits[16];
        // At least four hexadecimal digits: U+00E9, two bytes long, gives "_u00E9" with length 2.
        std::snprintf(digits, sizeof(digits), "_u%04X", static_cast<unsigned>(code));
        return digits;
    }

    pxr::SdfPath elementPrimPath(const pxr::UsdStageRefPtr& stage, const std::string& parentPath, const std::string& mjcfName,
                                 const std::string& suffix)
    {
        return getUniquePrimPath(stage, pxr::SdfPath(parentPath + "/" + makeValidUsdName(mjcfName) + suffix));
    }

    void keepMjcfName(const pxr::UsdPrim& prim, const std::string& mjcfName)
    {
        // Nothing is written for an invalid prim or when the names already match.
        if (prim.IsValid() && prim.GetName().GetString() != mjcfName)
        {
            prim.SetMetadata(pxr::TfToken("displayName"), pxr::VtValue(mjcfName));
        }
    }
} // namespace mujoco
