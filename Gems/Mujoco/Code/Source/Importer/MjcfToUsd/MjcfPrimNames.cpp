#include <Importer/MjcfToUsd/MjcfPrimNames.h>

#include <Importer/MjcfToUsd/MjcfUsdPrim.h>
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
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const unsigned char lead = byte(at);
        std::size_t count = 0;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            count = 2;
            code = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            count = 3;
            code = lead & 0x0F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            count = 4;
            code = lead & 0x07;
        }
        length = 1;
        if (count == 0 || at + count > text.size())
        {
            return "_";
        }
        for (std::size_t i = 1; i < count; ++i)
        {
            if ((byte(at + i) & 0xC0) != 0x80)
            {
                return "_";
            }
            code = (code << 6) | (byte(at + i) & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not characters.
        const char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[count] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        {
            return "_";
        }
        length = count;
        char digits[16];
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
        if (prim.IsValid() && prim.GetName().GetString() != mjcfName)
        {
            prim.SetMetadata(pxr::TfToken("displayName"), pxr::VtValue(mjcfName));
        }
    }
} // namespace mujoco
