#include <VqCore/Settings/Internal/SettingsKeyAliases.h>

#include <VqCore/IO/Path/PathParser.h>
#include <VqCore/Settings/SettingsRegistry.h>

namespace VQ::SettingsInternal
{
    bool ParseKeyPath(VQStd::string_view path, rapidjson::Pointer& pointer)
    {
        constexpr std::size_t capacity = SettingsRegistryInterface::MaxKeyPathLength;
        VQStd::string aliased;
        VQStd::string_view text = path;
        if (path.size() > capacity)
        {
            IO::Internal::ReportFixedStringCapacity(path.size(), capacity);
        }
        else
        {
            for (const KeyAlias& alias : KeyAliases)
            {
                if (path.starts_with(alias.m_legacyPrefix))
                {
                    aliased.reserve(alias.m_storedPrefix.size() + path.size() - alias.m_legacyPrefix.size());
                    aliased.append(alias.m_storedPrefix);
                    aliased.append(path.substr(alias.m_legacyPrefix.size()));
                    text = aliased;
                    break;
                }
            }
        }
        pointer = rapidjson::Pointer(text.data(), text.size());
        return pointer.IsValid();
    }
} // namespace VQ::SettingsInternal
