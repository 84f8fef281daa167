#pragma once
// Lookups, patching and text forms of the prefab document format. Every
// patch made here reports its halting failures as warnings in the
// "Prefab Serialization" window and goes on with the value skipped, so one
// bad value never throws away the rest of a prefab.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/Serialization/Json/JsonSerializationResult.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    inline constexpr const char* SourceName = "Source";
    inline constexpr const char* ContainerEntityName = "ContainerEntity";
    inline constexpr const char* EntitiesName = "Entities";
    inline constexpr const char* InstancesName = "Instances";
    inline constexpr const char* PatchesName = "Patches";
    inline constexpr const char* LinkIdName = "LinkId";

    //! How an instance is read from a prefab document.
    enum class LoadFlags : std::uint8_t
    {
        None = 0,
        //! The entities get fresh ids instead of the ones their alias paths hash to.
        RandomEntityIds = 1 << 0,
        //! An instance that caches the document it was last loaded from rebuilds only what changed.
        SelectiveLoading = 1 << 1,
        //! Components dropped because their type is deprecated are reported.
        ReportRemovedComponents = 1 << 2,
    };

    constexpr LoadFlags operator|(LoadFlags lhs, LoadFlags rhs)
    {
        return static_cast<LoadFlags>(static_cast<std::uint8_t>(lhs) | static_cast<std::uint8_t>(rhs));
    }

    constexpr bool HasLoadFlag(LoadFlags flags, LoadFlags flag)
    {
        return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(flag)) != 0;
    }

    //! The member of an object value; empty when the value is not an object or
    //! has no such member.
    PrefabDomValueReference FindPrefabDomValue(PrefabDomValue& parentValue, const char* valueName);
    PrefabDomValueConstReference FindPrefabDomValue(const PrefabDomValue& parentValue, const char* valueName);

    //! The "Instances" object; empty when it is missing or not an object.
    PrefabDomValueReference GetInstancesValue(PrefabDomValue& prefabDom);
    PrefabDomValueConstReference GetInstancesValue(const PrefabDomValue& prefabDom);

    //! Adds the "Source" of the prefab and of every prefab nested in it. A
    //! missing or empty "Source" is asserted, and the nested prefabs below it
    //! are then not visited.
    void GetTemplateSourcePaths(const PrefabDomValue& prefabDom, VQStd::unordered_set<VQ::IO::Path>& templateSourcePaths);

    //! Applies the array of JSON Patch operations to the target in place. The
    //! result is "completed" when every operation ran; operations applied
    //! before a failing one stay applied.
    VQ::JsonSerializationResult::ResultCode ApplyPatches(PrefabDomValue& target, PrefabDomAllocator& allocator, const PrefabDomValue& patches);

    //! Puts a copy of the nested instance's document (null when none is given)
    //! under "Instances" at the alias, making "Instances" an object first. An
    //! alias already present is asserted and its value kept.
    void AddNestedInstance(PrefabDom& prefabDom, const InstanceAlias& instanceAlias, PrefabDomValueConstReference instanceDom);

    //! Indented JSON text, one member or element per line.
    VQStd::string PrefabDomValueToString(const PrefabDomValue& prefabDomValue);
    //! Writes the message and the indented text to the debug log.
    void PrintPrefabDomValue(VQStd::string_view message, const PrefabDomValue& prefabDomValue);

    namespace Internal
    {
        //! The reporting callback of every prefab load, store and patch: a
        //! halting result is reported once, as a warning with its reason, and turned
        //! into a skipped value; any other code passes through unreported.
        VQ::JsonSerializationResult::ResultCode JsonIssueReporter(VQStd::string& scratchBuffer, VQStd::string_view message,
            VQ::JsonSerializationResult::ResultCode result, VQStd::string_view path);
    } // namespace Internal
} // namespace VqToolsFramework::Prefab::PrefabDomUtils
