#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    PrefabDomValueReference FindPrefabDomValue(PrefabDomValue& parentValue, const char* valueName)
    {
        PrefabDomValueConstReference found = FindPrefabDomValue(static_cast<const PrefabDomValue&>(parentValue), valueName);
        if (!found)
        {
            return std::nullopt;
        }
        return const_cast<PrefabDomValue&>(found->get());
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

    VQ::JsonSerializationResult::ResultCode ApplyPatches(PrefabDomValue& target, PrefabDomAllocator& allocator, const PrefabDomValue& patches)
    {
        VQ::JsonApplyPatchSettings settings;
        return VQ::JsonSerialization::ApplyPatch(target, allocator, patches, VQ::JsonMergeApproach::JsonPatch, settings);
    }
} // namespace VqToolsFramework::Prefab::PrefabDomUtils
