#pragma once
// The legacy key prefixes and the roots they are stored under, and the
// parsing of a registry key into a JSON pointer through that table.

#include <VqCore/std/string/string.h>

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>

namespace VQ::SettingsInternal
{
    struct KeyAlias
    {
        VQStd::string_view m_legacyPrefix;
        VQStd::string_view m_storedPrefix;
    };
    //! Tried in this order; the first match wins.
    inline constexpr KeyAlias KeyAliases[] = {
        {"/ZENO/Lumora/", "/XELT/Render/"},
        {"/ZENO/", "/XELT/"},
        {"/Vantor/DazazIredizire/", "/Morva/Quillon/"},
        {"/Vantor/", "/Morva/"},
    };

    //! Rewrites a legacy prefix and parses the key; false when it is no valid pointer.
    bool ParseKeyPath(VQStd::string_view path, rapidjson::Pointer& pointer);

    //! The most names a key written to may have: visits, dumps and patches walk the settings recursively, and
    //! a value written there is as deep as the deepest value a merged document may hold (512 levels, the root
    //! the first). Reports and returns false for a deeper key.
    inline constexpr std::size_t MaxKeyPathTokens = 511;
    bool IsKeyPathWithinNesting(const rapidjson::Pointer& pointer);

    //! The most nulls creating a key may pad an array with (16 MiB of values): an index far past an array's end
    //! would otherwise ask for as many nulls as it names, up to 2^32 of them, and no allocation can give that.
    inline constexpr std::size_t MaxPaddedNulls = std::size_t(1) << 20;
    //! Whether creating the key in root, as rapidjson's pointer create does, pads no array with more than
    //! MaxPaddedNulls nulls. Reports and returns false otherwise; reads root only.
    bool IsKeyPathWithinArrayPadding(const rapidjson::Value& root, const rapidjson::Pointer& pointer);
} // namespace VQ::SettingsInternal
