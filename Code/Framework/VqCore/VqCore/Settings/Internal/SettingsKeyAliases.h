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
} // namespace VQ::SettingsInternal
