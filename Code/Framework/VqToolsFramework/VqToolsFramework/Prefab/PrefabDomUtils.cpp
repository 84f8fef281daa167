#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    PrefabDomValueReference FindPrefabDomValue(PrefabDomValue& parentValue, const char* valueName)
    {
        if (!parentValue.IsObject())
        {
            return std::nullopt;
        }
        auto member = parentValue.FindMember(valueName);
        if (member == parentValue.MemberEnd())
        {
            return std::nullopt;
        }
        return member->value;
    }

    PrefabDomValueConstReference FindPrefabDomValue(const PrefabDomValue& parentValue, const char* valueName)
    {
        if (!parentValue.IsObject())
        {
            return std::nullopt;
        }
        auto member = parentValue.FindMember(valueName);
        if (member == parentValue.MemberEnd())
        {
            return std::nullopt;
        }
        return member->value;
    }
} // namespace VqToolsFramework::Prefab::PrefabDomUtils
