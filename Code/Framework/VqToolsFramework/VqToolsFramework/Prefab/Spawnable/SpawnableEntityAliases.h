#pragma once
// Entity aliases made while prefabs are converted: an entity of one prefab
// document stands in for, adds to or merges into an entity of another
// document at run time. Creating one makes the alias entity (a clone, the
// source entity itself with a placeholder left behind, or a new empty entity),
// adds it to the target instance under the source entity's alias and records
// the alias with the processor context, which ties the two spawnables together
// once both exist. Failures are asserted and give no alias; nothing throws.

#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>

#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/std/string/string.h>

#include <memory>
#include <utility>

namespace VQ
{
    class Entity;
    class SerializeContext;
} // namespace VQ

namespace VqToolsFramework::Prefab
{
    class Instance;
}

namespace VqToolsFramework::Prefab::SpawnableUtils
{
    inline constexpr VQ::u32 InvalidEntityIndex = 0xFFFFFFFFu;

    //! The alias entity, now owned by the instance it was added to, or null
    //! when no alias could be made (nothing is registered then).
    VQ::Entity* CreateEntityAlias(VQStd::string sourcePrefabName, Instance& source, VQStd::string targetPrefabName, Instance& target,
        Instance& addTo, VQ::EntityId entityId, PrefabConversionUtils::EntityAliasType aliasType,
        PrefabConversionUtils::EntityAliasSpawnableLoadBehavior loadBehavior, const VQ::Crc32& tag,
        PrefabConversionUtils::PrefabProcessorContext& context);

    //! The position of the first entity with the id, or InvalidEntityIndex.
    VQ::u32 FindEntityIndex(VQ::EntityId entity, const VqFramework::Spawnable& spawnable);

    namespace Internal
    {
        //! The alias entity of the kind and the run-time alias type it records;
        //! no entity for Suppress and for values outside the kinds.
        std::pair<std::unique_ptr<VQ::Entity>, VqFramework::Spawnable::EntityAliasType> ApplyAlias(
            VQStd::string_view sourcePrefabName, Instance& source, VQ::EntityId entityId, PrefabConversionUtils::EntityAliasType aliasType);
        //! A copy, under a new id, of the entity of the instance hierarchy; null when the hierarchy holds none with the id.
        std::unique_ptr<VQ::Entity> CloneEntity(VQ::EntityId entityId, Instance& source);
        //! Takes the entity out of the instance hierarchy, leaving under its alias
        //! a placeholder with its name, its transform parent and no other
        //! component. The instance swaps the two ids, so the placeholder keeps
        //! the id that the rest of the source refers to, and the entity taken
        //! out carries the fresh one until the links are resolved.
        std::unique_ptr<VQ::Entity> ReplaceEntityWithPlaceholder(VQ::EntityId entityId, VQStd::string_view sourcePrefabName, Instance& source);
        //! The component application's, asked on every call: the application may change between conversions.
        VQ::SerializeContext* GetSerializeContext();
    } // namespace Internal
} // namespace VqToolsFramework::Prefab::SpawnableUtils
