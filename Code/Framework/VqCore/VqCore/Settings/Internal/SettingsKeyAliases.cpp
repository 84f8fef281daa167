#include <VqCore/Settings/Internal/SettingsKeyAliases.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Settings/SettingsRegistry.h>

namespace VQ::SettingsInternal
{
    bool ParseKeyPath(VQStd::string_view path, rapidjson::Pointer& pointer)
    {
        // A path the fixed string refuses (and reports) is used without aliasing.
        SettingsRegistryInterface::FixedValueString aliased;
        aliased.assign(path.data(), path.size());
        VQStd::string_view text = path;
        if (aliased.size() == path.size())
        {
            for (const KeyAlias& alias : KeyAliases)
            {
                if (path.starts_with(alias.m_legacyPrefix))
                {
                    aliased.replace(0, alias.m_legacyPrefix.size(), alias.m_storedPrefix.data(), alias.m_storedPrefix.size());
                    text = aliased;
                    break;
                }
            }
        }
        // A default-constructed view has no characters at all; rapidjson needs a text to parse.
        pointer = text.data() != nullptr ? rapidjson::Pointer(text.data(), text.size()) : rapidjson::Pointer("", std::size_t(0));
        return pointer.IsValid();
    }

    bool IsKeyPathWithinNesting(const rapidjson::Pointer& pointer)
    {
        if (pointer.GetTokenCount() <= MaxKeyPathTokens)
        {
            return true;
        }
        VQ_Error("SettingsRegistry", false, "The key path has %zu names, more than the %zu a key written to may have; nothing is written",
            static_cast<std::size_t>(pointer.GetTokenCount()), MaxKeyPathTokens);
        return false;
    }
} // namespace VQ::SettingsInternal
