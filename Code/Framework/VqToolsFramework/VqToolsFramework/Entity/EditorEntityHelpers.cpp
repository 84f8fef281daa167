#include <VqToolsFramework/Entity/EditorEntityHelpers.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntitySortBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqToolsFramework
{
    VQStd::string GetNameFromComponentClassData(const VQ::Component* component)
    {
        if (!component)
        {
            return {};
        }
        VQ::SerializeContext* serialize = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serialize, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (serialize)
        {
            if (const VQ::SerializeContext::ClassData* classData = serialize->FindClassData(component->GetUnderlyingComponentType()))
            {
                if (classData->m_name)
                {
                    return classData->m_name;
                }
            }
        }
        return component->RTTI_GetTypeName();
    }

    bool IsSelected(VQ::EntityId entityId)
    {
        EntityIdList selected;
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
        return std::find(selected.begin(), selected.end(), entityId) != selected.end();
    }

    VQ::Entity* GetEntityById(const VQ::EntityId& entityId)
    {
        VQ_Assert(entityId.IsValid(), "Invalid EntityId provided.");
        if (!entityId.IsValid())
        {
            return nullptr;
        }
        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        return entity;
    }

    VQStd::vector<VQ::Entity*> EntityIdListToEntityList(const EntityIdList& entityIds)
    {
        VQStd::vector<VQ::Entity*> entities;
        entities.reserve(entityIds.size());
        for (const VQ::EntityId& entityId : entityIds)
        {
            if (VQ::Entity* entity = entityId.IsValid() ? GetEntityById(entityId) : nullptr)
            {
                entities.push_back(entity);
            }
        }
        return entities;
    }

    VQStd::vector<VQ::Entity*> EntityIdSetToEntityList(const VQStd::unordered_set<VQ::EntityId>& entityIds)
    {
        return EntityIdListToEntityList(EntityIdList(entityIds.begin(), entityIds.end()));
    }

    VQStd::unordered_set<VQ::EntityId> GetCulledEntityHierarchy(const EntityIdList& entityIds)
    {
        const VQStd::unordered_set<VQ::EntityId> listed(entityIds.begin(), entityIds.end());
        VQStd::unordered_set<VQ::EntityId> culled;
        for (const VQ::EntityId& entityId : entityIds)
        {
            bool hasListedAncestor = false;
            VQStd::unordered_set<VQ::EntityId> visited{ entityId };
            VQ::EntityId current = entityId;
            while (!hasListedAncestor)
            {
                VQ::EntityId parent;
                VQ::TransformBus::EventResult(parent, current, &VQ::TransformInterface::GetParentId);
                // A broken hierarchy that loops back ends the climb.
                if (!parent.IsValid() || !visited.insert(parent).second)
                {
                    break;
                }
                hasListedAncestor = listed.count(parent) != 0;
                current = parent;
            }
            if (!hasListedAncestor)
            {
                culled.insert(entityId);
            }
        }
        return culled;
    }

    EntityIdList GetEntityChildOrder(const VQ::EntityId& parentId)
    {
        EntityIdList order;
        EditorEntitySortRequestBus::EventResult(order, parentId, &EditorEntitySortRequests::GetChildEntityOrderArray);
        return order;
    }

    void SetEntityChildOrder(const VQ::EntityId& parentId, const EntityIdList& childOrder)
    {
        EditorEntitySortRequestBus::Event(parentId, &EditorEntitySortRequests::SetChildEntityOrderArray, childOrder);
    }

    VQStd::string GetFriendlyComponentName(const VQ::Component* component)
    {
        if (!component)
        {
            return {};
        }
        VQ::SerializeContext* serialize = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serialize, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (const VQ::SerializeContext::ClassData* classData = serialize ? serialize->FindClassData(component->GetUnderlyingComponentType()) : nullptr;
            classData && classData->m_editData && classData->m_editData->m_name)
        {
            return classData->m_editData->m_name;
        }
        return GetNameFromComponentClassData(component);
    }
} // namespace VqToolsFramework
