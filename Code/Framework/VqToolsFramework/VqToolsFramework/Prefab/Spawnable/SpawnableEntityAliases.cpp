/*
 * Makes the entity behind an alias, hands it to an instance and records by prefab name and alias
 * path which source and target entities belong together. CreateEntityAlias drives the work:
 * ApplyAlias chooses how the entity is made, the instance takes ownership, and the link reaches
 * the context last, so a failed step leaves no link behind. Cloning and empty entities leave the
 * source instance as it was, while moving changes it and is the one case that needs undoing.
 * FindEntityIndex stands apart and turns an entity id into a position within a spawnable.
 */
#include <VqToolsFramework/Prefab/Spawnable/SpawnableEntityAliases.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>

#include <VqFramework/Components/TransformComponent.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework::Prefab::SpawnableUtils
{
    namespace
    {
        using PrefabConversionUtils::EntityAliasPrefabLink;
        using PrefabConversionUtils::EntityAliasStore;
        using PrefabConversionUtils::EntityAliasType;
        using RuntimeAliasType = VqFramework::Spawnable::EntityAliasType;

        std::size_t IdValue(const VQ::EntityId& id)
        {
            return static_cast<std::size_t>(static_cast<VQ::u64>(id));
        }

        // Looks for whatever component implements the transform interface, not one concrete class.
        // Without one, the result is a default EntityId, meaning no parent.
        VQ::EntityId TransformParentOf(const VQ::Entity& entity)
        {
            VQ::Component* component = VQ::EntityUtils::FindFirstDerivedComponent(&entity, VQ::TransformInterface::RTTI_Type());
            auto* transform = VQ::RttiCast<VQ::TransformInterface>(component);
            return transform ? transform->GetParentId() : VQ::EntityId();
        }

        //! An alias entity to fill at run time: a new id, no name, no components.
        std::unique_ptr<VQ::Entity> MakeEmptyEntity()
        {
            auto entity = std::make_unique<VQ::Entity>(VQ::Entity::MakeId());
            // The constructor names an unnamed entity after its id.
            entity->SetName({});
            return entity;
        }
    } // namespace

    VQ::Entity* CreateEntityAlias(VQStd::string sourcePrefabName, Instance& source, VQStd::string targetPrefabName, Instance& target,
        Instance& addTo, VQ::EntityId entityId, PrefabConversionUtils::EntityAliasType aliasType,
        PrefabConversionUtils::EntityAliasSpawnableLoadBehavior loadBehavior, const VQ::Crc32& tag,
        PrefabConversionUtils::PrefabProcessorContext& context)
    {
        // Found before ApplyAlias runs, so an unknown id ends the call while the source is still
        // unchanged.
        VQ::IO::Path sourceAlias = source.GetAliasPathRelativeToInstance(entityId);
        if (sourceAlias.empty())
        {
            VQ_Assert(false, "Entity with id %zu was not found in the source prefab.", IdValue(entityId));
            return nullptr;
        }

        auto [aliasEntity, runtimeAliasType] = Internal::ApplyAlias(sourcePrefabName, source, entityId, aliasType);
        // Suppress also ends here, since ApplyAlias gives no entity for it.
        if (!aliasEntity)
        {
            VQ_Assert(false, "A replacement for entity with id %zu could not be created.", IdValue(entityId));
            return nullptr;
        }

        // Taken before the move below, after which aliasEntity no longer gives access to an entity
        // the instance accepted.
        VQ::Entity* added = aliasEntity.get();
        // Only the last element of the path becomes the alias: a source path of "Car/Wheel" adds
        // the entity to addTo as "Wheel". The nesting on the source side is not rebuilt.
        if (!addTo.AddEntity(std::move(aliasEntity), EntityAlias(sourceAlias.Filename().Native())))
        {
            VQ_Assert(false, "The alias entity for entity with id %zu could not be added to prefab '%s'.", IdValue(entityId),
                targetPrefabName.c_str());
            // Clones and empty entities can simply be destroyed with aliasEntity on return. The
            // restore relies on a refused AddEntity leaving the entity in that pointer.
            if (aliasType == EntityAliasType::MoveReplace)
            {
                // A moved entity goes back in place of its placeholder (which carries its id now) rather than being lost.
                auto [owner, alias] = source.FindInstanceAndAlias(entityId);
                if (owner)
                {
                    // Replacing swaps the ids a second time. If the original had id 10 and the
                    // placeholder was made with 77, the move left them as 77 and 10, and this
                    // gives 10 back to the original. The placeholder that comes back is discarded
                    // and so destroyed.
                    owner->ReplaceEntity(std::move(aliasEntity), alias);
                }
            }
            return nullptr;
        }

        EntityAliasStore store;
        store.m_source.emplace<EntityAliasPrefabLink>(EntityAliasPrefabLink{ std::move(sourcePrefabName), std::move(sourceAlias) });
        // The path can only be found once the entity has been added, and it is searched from
        // target, so addTo has to be target itself or an instance nested in it.
        store.m_target.emplace<EntityAliasPrefabLink>(
            EntityAliasPrefabLink{ std::move(targetPrefabName), target.GetAliasPathRelativeToInstance(added->GetId()) });
        store.m_tag = static_cast<VQ::u32>(tag);
        store.m_aliasType = runtimeAliasType;
        store.m_loadBehavior = loadBehavior;
        context.RegisterSpawnableEntityAlias(std::move(store));
        return added;
    }

    VQ::u32 FindEntityIndex(VQ::EntityId entity, const VqFramework::Spawnable& spawnable)
    {
        const auto& entities = spawnable.GetEntities();
        for (std::size_t index = 0; index < entities.size(); ++index)
        {
            // Empty slots are skipped but still counted, so the result indexes the spawnable's own
            // list: in {null, A, B}, B is at 2.
            if (entities[index] && entities[index]->GetId() == entity)
            {
                return static_cast<VQ::u32>(index);
            }
        }
        // Callers must compare with this value before indexing.
        return InvalidEntityIndex;
    }

    namespace Internal
    {
        std::pair<std::unique_ptr<VQ::Entity>, RuntimeAliasType> ApplyAlias(
            VQStd::string_view sourcePrefabName, Instance& source, VQ::EntityId entityId, EntityAliasType aliasType)
        {
            switch (aliasType)
            {
            case EntityAliasType::Suppress:
                return { nullptr, RuntimeAliasType::Disable };
            case EntityAliasType::CloneReplace:
                return { CloneEntity(entityId, source), RuntimeAliasType::Replace };
            case EntityAliasType::MoveReplace:
                // Records the same run-time type as CloneReplace; the two differ only in what
                // stays behind in the source.
                return { ReplaceEntityWithPlaceholder(entityId, sourcePrefabName, source), RuntimeAliasType::Replace };
            case EntityAliasType::AddEmpty:
                return { MakeEmptyEntity(), RuntimeAliasType::Additional };
            case EntityAliasType::MergeEmpty:
                return { MakeEmptyEntity(), RuntimeAliasType::Merge };
            }
            // Reached only by a value cast from outside the enumerators, as each of them returns
            // above.
            VQ_Assert(false, "Invalid PrefabProcessorContext::EntityAliasType type (%i) provided.", static_cast<int>(aliasType));
            return { nullptr, RuntimeAliasType::Disable };
        }

        std::unique_ptr<VQ::Entity> CloneEntity(VQ::EntityId entityId, Instance& source)
        {
            // Searched through the nested instances too: a document's aliases
            // address its entities from the document's own instance.
            auto [owner, alias] = source.FindInstanceAndAlias(entityId);
            const VQ::Entity* original = nullptr;
            if (owner)
            {
                if (auto found = owner->GetEntity(EntityAlias(alias)))
                {
                    original = &found->get();
                }
            }
            if (!original)
            {
                VQ_Assert(false, "SpawnbleUtils were unable to locate entity with id %zu in Instance or Spawnable for cloning.", IdValue(entityId));
                return nullptr;
            }
            VQ::SerializeContext* serializeContext = GetSerializeContext();
            if (!serializeContext)
            {
                return nullptr;
            }
            auto clone = MakeEmptyEntity();
            serializeContext->CloneObjectInplace(clone.get(), original, VQ::Entity::RTTI_Type());
            // Must follow the copy, which brings the original's id along; set earlier, the new id
            // would be overwritten and two entities would share one. Ids held inside the copied
            // components, such as a transform parent, are not remapped here.
            clone->SetId(VQ::Entity::MakeId());
            return clone;
        }

        std::unique_ptr<VQ::Entity> ReplaceEntityWithPlaceholder(VQ::EntityId entityId, VQStd::string_view sourcePrefabName, Instance& source)
        {
            auto [owner, alias] = source.FindInstanceAndAlias(entityId);
            if (!owner)
            {
                VQ_Assert(false, "SpawnbleUtils were unable to locate entity alias with id %zu in Instance '%.*s' for replacing.", IdValue(entityId),
                    static_cast<int>(sourcePrefabName.size()), sourcePrefabName.data());
                return nullptr;
            }
            const EntityAlias entityAlias(alias);
            auto original = owner->GetEntity(entityAlias);
            if (!original)
            {
                VQ_Assert(false, "SpawnbleUtils were unable to locate entity '%.*s' in Instance '%.*s' for replacing.",
                    static_cast<int>(entityAlias.size()), entityAlias.data(), static_cast<int>(sourcePrefabName.size()), sourcePrefabName.data());
                return nullptr;
            }

            // The fresh id is what the moved entity ends up with after the swap in ReplaceEntity.
            auto placeholder = std::make_unique<VQ::Entity>(VQ::Entity::MakeId(), original->get().GetName());
            auto* transform = new VqFramework::TransformComponent();
            placeholder->AddComponent(transform);
            // Without a transform on the original the placeholder is a root.
            transform->SetParentRelative(TransformParentOf(original->get()));
            // The returned pointer is the original entity, now owned by the caller.
            return owner->ReplaceEntity(std::move(placeholder), entityAlias);
        }

        VQ::SerializeContext* GetSerializeContext()
        {
            VQ::SerializeContext* serializeContext = VQ::EntityUtils::GetApplicationSerializeContext();
            VQ_Assert(serializeContext, "SpawnbleUtils was unable to locate the Serialize Context.");
            // Can be null even after the assert, so CloneEntity checks it before use.
            return serializeContext;
        }
    } // namespace Internal
} // namespace VqToolsFramework::Prefab::SpawnableUtils
