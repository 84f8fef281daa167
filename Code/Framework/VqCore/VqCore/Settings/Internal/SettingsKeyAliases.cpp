#include <VqCore/Settings/Internal/SettingsKeyAliases.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <span>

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

    bool IsKeyPathWithinArrayPadding(const rapidjson::Value& root, const rapidjson::Pointer& pointer)
    {
        // Walks the key as the create does; past the values that exist (null) every level is made fresh.
        const rapidjson::Value* value = &root;
        for (const rapidjson::Pointer::Token& token : std::span(pointer.GetTokens(), pointer.GetTokenCount()))
        {
            if (value != nullptr && value->IsArray() && token.length == 1 && token.name[0] == '-')
            {
                value = nullptr; // an appended null
                continue;
            }
            if (value != nullptr && value->IsObject())
            {
                const auto member = value->FindMember(rapidjson::Value(rapidjson::StringRef(token.name, token.length)));
                value = member != value->MemberEnd() ? &member->value : nullptr;
                continue;
            }
            if (token.index == rapidjson::kPointerInvalidIndex)
            {
                value = nullptr; // a name makes the value an object
                continue;
            }
            // An index makes anything but an array an empty one.
            const rapidjson::SizeType size = value != nullptr && value->IsArray() ? value->Size() : 0;
            if (token.index >= size && token.index - size > MaxPaddedNulls)
            {
                VQ_Error("SettingsRegistry", false,
                    "Index %u of the key path lies %u past the end of its array, more than the %zu nulls an array is padded with; nothing "
                    "is written",
                    static_cast<unsigned int>(token.index), static_cast<unsigned int>(token.index - size), MaxPaddedNulls);
                return false;
            }
            value = token.index < size ? &(*value)[token.index] : nullptr;
        }
        return true;
    }
} // namespace VQ::SettingsInternal
