#include <SceneCore/Utilities/DataTypeUtilities.h>

#include <SceneCore/Containers/Scene.h>
#include <SceneCore/Containers/SceneManifest.h>
#include <SceneCore/DataTypes/SceneDataInterfaces.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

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

        //! The value at the start of an integer suffix, as digits without leading zeros; a negative value reads as empty.
        std::string LeadingValue(std::string_view rest)
        {
            const bool negative = rest.front() == '-';
            std::size_t end = negative ? 1 : 0;
            while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end])))
            {
                ++end;
            }
            std::string_view digits = rest.substr(negative ? 1 : 0, end - (negative ? 1 : 0));
            while (!digits.empty() && digits.front() == '0')
            {
                digits.remove_prefix(1);
            }
            if (digits.empty())
            {
                return "0";
            }
            return negative ? std::string() : std::string(digits);
        }

        //! Raises 'highest' to 'value' (digits without leading zeros); an empty value is below every index.
        void RaiseTo(std::optional<std::string>& highest, const std::string& value)
        {
            if (value.empty())
            {
                return;
            }
            const bool larger = !highest || value.size() > highest->size() || (value.size() == highest->size() && value > *highest);
            if (larger)
            {
                highest = value;
            }
        }

        //! The decimal digits plus one, growing by a digit past the last nine.
        std::string Incremented(std::string digits)
        {
            for (std::size_t index = digits.size(); index-- > 0;)
            {
                if (digits[index] != '9')
                {
                    ++digits[index];
                    return digits;
                }
                digits[index] = '0';
            }
            return "1" + digits;
        }

        bool IsReplaced(char c)
        {
            return c == '\0' || c == '\n' || c == '\r' || std::strchr(":*/\\\"<>?|", c) != nullptr;
        }

        //! The name as a file name: every character a file name cannot hold becomes "_".
        std::string FileSafe(std::string_view name)
        {
            std::string safe(name);
            for (char& c : safe)
            {
                if (IsReplaced(c))
                {
                    c = '_';
                }
            }
            return safe;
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
        // The result is a file name, so names are compared as file names: "a:b" and a group
        // "a_b" (or a group "a:b" and the base "a_b") would otherwise both end as "a_b".
        const std::string safeBase = FileSafe(std::string_view(baseName.data(), baseName.size()));
        const std::string_view base(safeBase);
        // The highest index in use, as decimal digits without leading zeros, so that no
        // suffix is too long to count past; none while no group matches.
        std::optional<std::string> highest;
        ForEachGroup(manifest, type,
            [&](const IGroup& group)
            {
                const std::string safeName = FileSafe(std::string_view(group.GetName().data(), group.GetName().size()));
                const std::string_view name(safeName);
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
                    RaiseTo(highest, "0");
                    return;
                }
                const std::string_view rest = name.substr(base.size() + 1);
                if (name[base.size()] == '-' && ReadsAsInteger(rest))
                {
                    RaiseTo(highest, LeadingValue(rest));
                }
            });

        VQStd::string result(safeBase.c_str(), safeBase.size());
        if (highest)
        {
            result += '-';
            result += Incremented(*highest).c_str();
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
