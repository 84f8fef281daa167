#include <SceneCore/Utilities/DataTypeUtilities.h>

#include <SceneCore/Containers/Scene.h>
#include <SceneCore/Containers/SceneManifest.h>
#include <SceneCore/DataTypes/SceneDataInterfaces.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VQ::SceneAPI::DataTypes::Utilities
{
    namespace
    {
        bool SameIgnoringCase(std::string_view left, std::string_view right)
        {
            if (left.size() != right.size())
            {
                return false;
            }
            for (std::size_t index = 0; index < left.size(); ++index)
            {
                if (std::tolower(static_cast<unsigned char>(left[index])) != std::tolower(static_cast<unsigned char>(right[index])))
                {
                    return false;
                }
            }
            return true;
        }

        template<class Visitor>
        void ForEachGroup(const Containers::SceneManifest& manifest, const VQ::Uuid& type, Visitor&& visit)
        {
            for (std::size_t index = 0; index < manifest.GetEntryCount(); ++index)
            {
                const IManifestObject* entry = manifest.GetValue(index).get();
                if (!entry || !entry->RTTI_IsTypeOf(IGroup::RTTI_Type()) || !entry->RTTI_IsTypeOf(type))
                {
                    continue;
                }
                visit(*static_cast<const IGroup*>(entry->RTTI_AddressOf(IGroup::RTTI_Type())));
            }
        }

        // Digits with at most one "-", as the suffix of a numbered name reads.
        bool ReadsAsInteger(std::string_view text)
        {
            if (text.empty())
            {
                return false;
            }
            int dashes = 0;
            for (char c : text)
            {
                if (c == '-')
                {
                    ++dashes;
                }
                else if (!std::isdigit(static_cast<unsigned char>(c)))
                {
                    return false;
                }
            }
            return dashes <= 1;
        }

        bool IsReplaced(char c)
        {
            return c == '\0' || c == '\n' || c == '\r' || std::strchr(":*/\\\"<>?|", c) != nullptr;
        }
    } // namespace

    bool IsNameAvailable(const VQStd::string& name, const Containers::SceneManifest& manifest, const VQ::Uuid& type)
    {
        bool available = true;
        ForEachGroup(manifest, type,
            [&](const IGroup& group)
            {
                if (SameIgnoringCase(std::string_view(group.GetName().data(), group.GetName().size()), std::string_view(name.data(), name.size())))
                {
                    available = false;
                }
            });
        return available;
    }

    VQStd::string CreateUniqueName(const VQStd::string& baseName, const Containers::SceneManifest& manifest, const VQ::Uuid& type)
    {
        const std::string_view base(baseName.data(), baseName.size());
        long long highest = -1;
        ForEachGroup(manifest, type,
            [&](const IGroup& group)
            {
                const std::string_view name(group.GetName().data(), group.GetName().size());
                if (name.size() < base.size())
                {
                    return;
                }
                // An empty base compares with the whole name, so only an empty name matches it.
                const std::string_view head = base.empty() ? name : name.substr(0, base.size());
                if (!SameIgnoringCase(head, base))
                {
                    return;
                }
                if (name.size() == base.size())
                {
                    highest = std::max(highest, 0ll);
                    return;
                }
                const std::string_view rest = name.substr(base.size() + 1);
                if (name[base.size()] == '-' && ReadsAsInteger(rest))
                {
                    const long long value = std::strtoll(std::string(rest).c_str(), nullptr, 10);
                    highest = std::max(highest, value);
                }
            });

        VQStd::string result = baseName;
        if (highest >= 0)
        {
            char suffix[32];
            std::snprintf(suffix, sizeof(suffix), "-%lld", highest + 1);
            result += suffix;
        }
        for (char& c : result)
        {
            if (IsReplaced(c))
            {
                c = '_';
            }
        }
        return result;
    }

    VQStd::string CreateUniqueName(
        const VQStd::string& baseName, const VQStd::string& subName, const Containers::SceneManifest& manifest, const VQ::Uuid& type)
    {
        return CreateUniqueName(baseName + "_" + subName, manifest, type);
    }

    VQ::Uuid CreateStableUuid(const Containers::Scene& scene, const VQ::Uuid& typeId)
    {
        unsigned char bytes[32];
        std::memcpy(bytes, scene.GetSourceGuid().m_data, 16);
        std::memcpy(bytes + 16, typeId.m_data, 16);
        return VQ::Uuid::CreateData(bytes, sizeof(bytes));
    }

    VQ::Uuid CreateStableUuid(const Containers::Scene& scene, const VQ::Uuid& typeId, const VQStd::string& subId)
    {
        const VQStd::string text = scene.GetSourceGuid().ToString<VQStd::string>() + typeId.ToString<VQStd::string>() + subId;
        return VQ::Uuid::CreateData(text.data(), text.size());
    }

    VQ::Uuid CreateStableUuid(const Containers::Scene& scene, const VQ::Uuid& typeId, const char* subId)
    {
        return CreateStableUuid(scene, typeId, VQStd::string(subId ? subId : ""));
    }
} // namespace VQ::SceneAPI::DataTypes::Utilities
