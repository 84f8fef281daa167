#pragma once
// Lookups, patching and text forms of the prefab document format. Every
// patch made here reports its halting failures as warnings in the
// "Prefab Serialization" window and goes on with the value skipped, so one
// bad value never throws away the rest of a prefab.

#include <VqToolsFramework/Prefab/PrefabDomMetadata.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/Serialization/Json/JsonSerializationResult.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>

namespace VQ::Data
{
    template<class T>
    class Asset;
    class AssetData;
}

namespace VQ
{
    class Entity;
}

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

    //! Appends "/" and the token to a JSON pointer, with '~' written as "~0" and
    //! '/' as "~1", so that an alias holding either still names one member.
    void AppendPointerToken(VQStd::string& pointer, VQStd::string_view token);

    //! Indented JSON text, one member or element per line.
    VQStd::string PrefabDomValueToString(const PrefabDomValue& prefabDomValue);
    //! Writes the message and the indented text to the debug log.
    void PrintPrefabDomValue(VQStd::string_view message, const PrefabDomValue& prefabDomValue);
} // namespace VqToolsFramework::Prefab::PrefabDomUtils

namespace VqToolsFramework::Prefab
{
    class Instance;
}

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    enum class StoreFlags : std::uint8_t
    {
        //! Default values and link ids are written.
        None = 0,
        OmitDefaults = 1 << 0,
        OmitLinkIds = 1 << 1,
    };

    enum class LoadFlags : std::uint8_t
    {
        //! Entity ids are hashed from alias paths with the fixed seed.
        None = 0,
        RandomEntityIds = 1 << 0,
        //! Instances that hold a cached document reload only what changed.
        SelectiveLoading = 1 << 1,
        //! Deprecated components dropped from the top instance's own entities are reported.
        ReportRemovedComponents = 1 << 2,
    };

    constexpr StoreFlags operator|(StoreFlags lhs, StoreFlags rhs)
    {
        return static_cast<StoreFlags>(static_cast<std::uint8_t>(lhs) | static_cast<std::uint8_t>(rhs));
    }
    constexpr LoadFlags operator|(LoadFlags lhs, LoadFlags rhs)
    {
        return static_cast<LoadFlags>(static_cast<std::uint8_t>(lhs) | static_cast<std::uint8_t>(rhs));
    }
    constexpr bool HasFlag(StoreFlags flags, StoreFlags flag)
    {
        return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(flag)) != 0;
    }
    constexpr bool HasFlag(LoadFlags flags, LoadFlags flag)
    {
        return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(flag)) != 0;
    }

    using AssetList = VQStd::vector<VQ::Data::Asset<VQ::Data::AssetData>>;

    //! Writes the instance, its entities and nested instances into the document.
    bool StoreInstanceInPrefabDom(const Instance& instance, PrefabDom& prefabDom, StoreFlags flags = StoreFlags::None);
    //! The same, appending every asset referenced on the way to the list.
    bool StoreInstanceInPrefabDom(const Instance& instance, PrefabDom& prefabDom, AssetList& referencedAssets, StoreFlags flags = StoreFlags::None);
    //! Writes one entity of the owning instance; true only when every value was written exactly.
    bool StoreEntityInPrefabDomFormat(const VQ::Entity& entity, const Instance& owningInstance, PrefabDom& prefabDom, StoreFlags flags = StoreFlags::None);

    //! Reads the instance from the document; single bad fields are warned about and defaulted.
    bool LoadInstanceFromPrefabDom(Instance& instance, const PrefabDomValue& prefabDom, LoadFlags flags = LoadFlags::None);
    //! The same with the framework's default reporting, appending every asset read to the list.
    bool LoadInstanceFromPrefabDom(Instance& instance, const PrefabDomValue& prefabDom, AssetList& referencedAssets, LoadFlags flags = LoadFlags::None);
    //! The same, appending every entity the load created to the list. Reads the
    //! document and shared state only, so loads into different instances may run at once.
    bool LoadInstanceFromPrefabDom(Instance& instance, VQStd::vector<VQ::Entity*>& newlyAddedEntities, const PrefabDomValue& prefabDom,
        LoadFlags flags = LoadFlags::None);
} // namespace VqToolsFramework::Prefab::PrefabDomUtils

namespace VqToolsFramework::Prefab::PrefabDomUtils::Internal
{
    //! The reporting callback of every prefab load, store and patch: a halting
    //! result is reported once, as a warning in "Prefab Serialization" with its
    //! reason, and turned into a skipped value, so one bad field never stops a
    //! prefab; any other code passes through unreported.
    VQ::JsonSerializationResult::ResultCode JsonIssueReporter(
        VQStd::string& scratchBuffer, VQStd::string_view message, VQ::JsonSerializationResult::ResultCode result, VQStd::string_view path);
} // namespace VqToolsFramework::Prefab::PrefabDomUtils::Internal
