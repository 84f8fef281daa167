#include <VqToolsFramework/Prefab/PrefabSystemScriptingHandler.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Prefab/EditorPrefabComponent.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorLockComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorVisibilityComponent.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

#include <algorithm>
#include <map>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        TemplateId GetInvalidTemplateId()
        {
            return InvalidTemplateId;
        }

        //! The entity of the id, or null after the warning scripts see.
        VQ::Entity* FindScriptedEntity(const VQ::EntityId& entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            if (!entity)
            {
                VQ_Warning("PrefabSystemScriptingHandler", false, "EntityId [%llu] was not found and will not be added to the prefab",
                    static_cast<unsigned long long>(static_cast<VQ::u64>(entityId)));
            }
            return entity;
        }

        Components::TransformComponent* EditorTransformOf(VQ::Entity* entity)
        {
            return entity ? VQ::RttiCast<Components::TransformComponent>(
                                entity->FindComponent(VQ::VqTypeInfo<Components::TransformComponent>::Uuid()))
                          : nullptr;
        }

        VQ::Entity* FindEntityById(const VQ::EntityId& entityId)
        {
            VQ::Entity* entity = nullptr;
            if (entityId.IsValid())
            {
                VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            }
            return entity;
        }

        //! Where an entity stood before the new prefab's container was made its parent.
        struct Placement
        {
            VQ::EntityId m_entityId;
            VQ::EntityId m_parentId;
            VQ::Transform m_local;
        };

        VQStd::vector<Placement> PlacementsOf(const VQStd::vector<VQ::Entity*>& entities)
        {
            VQStd::vector<Placement> placements;
            placements.reserve(entities.size());
            for (VQ::Entity* entity : entities)
            {
                if (Components::TransformComponent* transform = EditorTransformOf(entity))
                {
                    placements.push_back({ entity->GetId(), transform->GetParentId(), transform->GetLocalTM() });
                }
            }
            return placements;
        }

        //! Puts each entity that was parented under the container but that the prefab did not take (or every one,
        //! when the prefab was refused whole) back where it stood. The container goes with the instance, so a
        //! refused entity left under it would name a parent that is no entity: it would never get a world
        //! transform from a parent again, and the outliner could not place it.
        void RestoreRefused(const VQStd::vector<Placement>& placements, const VQ::EntityId& containerId, const Instance* instance)
        {
            for (const Placement& placement : placements)
            {
                // Putting one back runs the parenting's listeners too, which may destroy it or another: each is found again.
                Components::TransformComponent* transform = EditorTransformOf(FindEntityById(placement.m_entityId));
                if (!transform || transform->GetParentId() != containerId || (instance && instance->IsEntityIdTaken(placement.m_entityId)))
                {
                    continue;
                }
                // The local transform it had, not one carried through a container that no lookup finds.
                transform->SetParentRelative(placement.m_parentId);
                if ((transform = EditorTransformOf(FindEntityById(placement.m_entityId))) != nullptr)
                {
                    transform->SetLocalTM(placement.m_local);
                }
            }
        }

        void AddOrDestroy(VQ::Entity& entity, VQ::Component* component)
        {
            if (!entity.AddComponent(component))
            {
                delete component;
            }
        }

        //! Takes the new instance's template id and lets the instance go; its template stays.
        TemplateId TemplateOf(std::unique_ptr<Instance> instance, const VQStd::string& filePath, const char* window)
        {
            if (!instance)
            {
                VQ_Error(window, false, "Failed to create prefab %s", filePath.c_str());
                return InvalidTemplateId;
            }
            return instance->GetTemplateId();
        }
    } // namespace

    void PrefabSystemScriptingHandler::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        namespace Attributes = VQ::Script::Attributes;
        behavior->Property("InvalidTemplateId", &GetInvalidTemplateId, nullptr)
            ->Attribute(VQ::Crc32(Attributes::Scope), Attributes::ScopeFlags::Common)
            ->Attribute(VQ::Crc32(Attributes::Module), static_cast<const char*>("prefab"))
            ->Attribute(VQ::Crc32(Attributes::Category), static_cast<const char*>("Prefab"));
        behavior->EBus<PrefabSystemScriptingBus>("PrefabSystemScriptingBus")
            ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
            ->Attribute(Attributes::Module, static_cast<const char*>("prefab"))
            ->Attribute(Attributes::Category, static_cast<const char*>("Prefab"))
            ->Event("CreatePrefab", &PrefabSystemScriptingEbusTraits::CreatePrefabTemplate);
    }

    void PrefabSystemScriptingHandler::Connect(PrefabSystemComponentInterface* prefabSystemComponentInterface)
    {
        VQ_Assert(prefabSystemComponentInterface, "prefabSystemComponentInterface must not be null");
        // Connected without a prefab system, the handler would take every script's request and call through null;
        // one that is connected keeps the system it has.
        if (!prefabSystemComponentInterface)
        {
            return;
        }
        m_prefabSystemComponentInterface = prefabSystemComponentInterface;
        PrefabSystemScriptingBus::Handler::BusConnect();
    }

    void PrefabSystemScriptingHandler::Disconnect()
    {
        PrefabSystemScriptingBus::Handler::BusDisconnect();
    }

    std::unique_ptr<VQ::Entity> PrefabSystemScriptingHandler::CreateContainerEntity(const VQStd::vector<VQ::Entity*>& entities)
    {
        auto container = std::make_unique<VQ::Entity>("");
        AddOrDestroy(*container, new Components::EditorLockComponent());
        AddOrDestroy(*container, new Components::EditorVisibilityComponent());
        AddOrDestroy(*container, new EditorPrefabComponent());
        AddOrDestroy(*container, new Components::TransformComponent());

        VQ::EntityId commonRoot;
        EntityList topLevelEntities;
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::FindCommonRoot, EntityList(entities.begin(), entities.end()), commonRoot,
            &topLevelEntities);
        // Parenting runs listeners, which may destroy a later entity of the list: each is found again by its id.
        VQStd::vector<VQ::EntityId> topLevelIds;
        topLevelIds.reserve(topLevelEntities.size());
        for (VQ::Entity* entity : topLevelEntities)
        {
            topLevelIds.push_back(entity ? entity->GetId() : VQ::EntityId());
        }
        for (const VQ::EntityId& entityId : topLevelIds)
        {
            if (Components::TransformComponent* transform = EditorTransformOf(FindEntityById(entityId)))
            {
                transform->SetParent(container->GetId());
            }
        }
        return container;
    }

    TemplateId PrefabSystemScriptingHandler::CreatePrefabTemplate(const VQStd::vector<VQ::EntityId>& entityIds, const VQStd::string& filePath)
    {
        VQStd::vector<VQ::Entity*> entities;
        for (const VQ::EntityId& entityId : entityIds)
        {
            if (VQ::Entity* entity = FindScriptedEntity(entityId))
            {
                entities.push_back(entity);
            }
        }
        const VQStd::vector<Placement> placements = PlacementsOf(entities);
        std::unique_ptr<VQ::Entity> container = CreateContainerEntity(entities);
        const VQ::EntityId containerId = container->GetId();
        // What the parenting's listeners destroyed is left out.
        VQStd::vector<VQ::Entity*> remaining;
        for (const VQ::EntityId& entityId : entityIds)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            if (entity && std::find(entities.begin(), entities.end(), entity) != entities.end())
            {
                remaining.push_back(entity);
            }
        }
        std::unique_ptr<Instance> instance = m_prefabSystemComponentInterface->CreatePrefab(
            remaining, {}, VQ::IO::PathView(filePath, '/'), std::move(container), std::nullopt, true);
        RestoreRefused(placements, containerId, instance.get());
        return TemplateOf(std::move(instance), filePath, "PrefabSystemComponenent");
    }

    TemplateId PrefabSystemScriptingHandler::CreatePrefabTemplateWithCustomEntityAliases(
        const VQStd::unordered_map<VQ::EntityId, VQStd::string>& entityIdToAliasMap, const VQStd::string& filePath)
    {
        VQStd::vector<VQ::Entity*> entities;
        // The aliases are kept by id: parenting under the container runs listeners, which may destroy an entity.
        VQStd::vector<std::pair<VQ::EntityId, VQ::Entity*>> found;
        for (const auto& [entityId, alias] : entityIdToAliasMap)
        {
            if (VQ::Entity* entity = FindScriptedEntity(entityId))
            {
                entities.push_back(entity);
                found.emplace_back(entityId, entity);
            }
        }
        const VQStd::vector<Placement> placements = PlacementsOf(entities);
        std::unique_ptr<VQ::Entity> container = CreateContainerEntity(entities);
        const VQ::EntityId containerId = container->GetId();
        // What the parenting's listeners destroyed is left out, as for the plain form.
        std::map<EntityAlias, VQ::Entity*> aliasedEntities;
        for (const auto& [entityId, entity] : found)
        {
            VQ::Entity* still = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(still, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            if (still == entity)
            {
                aliasedEntities.emplace(entityIdToAliasMap.at(entityId), entity);
            }
        }
        // An entity whose alias another one kept is not offered at all; it is put back with those the prefab refused.
        std::unique_ptr<Instance> instance = m_prefabSystemComponentInterface->CreatePrefabWithCustomEntityAliases(
            aliasedEntities, {}, VQ::IO::PathView(filePath, '/'), std::move(container), std::nullopt, true);
        RestoreRefused(placements, containerId, instance.get());
        return TemplateOf(std::move(instance), filePath, "PrefabSystemScriptingHandler");
    }
} // namespace VqToolsFramework::Prefab
