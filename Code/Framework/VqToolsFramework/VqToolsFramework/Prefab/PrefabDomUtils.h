#pragma once
// Lookups and names of the prefab document format.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>

#include <VqCore/Serialization/Json/JsonSerializationResult.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    inline constexpr const char* SourceName = "Source";
    inline constexpr const char* ContainerEntityName = "ContainerEntity";
    inline constexpr const char* EntitiesName = "Entities";
    inline constexpr const char* InstancesName = "Instances";
    inline constexpr const char* PatchesName = "Patches";
    inline constexpr const char* LinkIdName = "LinkId";

    //! The member of an object value; empty when the value is not an object or
    //! has no such member.
    PrefabDomValueReference FindPrefabDomValue(PrefabDomValue& parentValue, const char* valueName);
    PrefabDomValueConstReference FindPrefabDomValue(const PrefabDomValue& parentValue, const char* valueName);
} // namespace VqToolsFramework::Prefab::PrefabDomUtils

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    //! Applies the array of JSON Patch operations to the target in place. The
    //! result is "completed" when every operation ran; its outcome tells of
    //! skipped ones.
    VQ::JsonSerializationResult::ResultCode ApplyPatches(PrefabDomValue& target, PrefabDomAllocator& allocator, const PrefabDomValue& patches);
} // namespace VqToolsFramework::Prefab::PrefabDomUtils
