#pragma once
// Questions about editor entities and their components that several editor
// features ask the same way.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class Component;
    class Entity;
}

namespace VqToolsFramework
{
    //! The serialize-context class name of the component's underlying type, or
    //! its run-time type name when that type is not reflected; empty for null.
    VQStd::string GetNameFromComponentClassData(const VQ::Component* component);

    //! Whether the entity is in the editor's selection; false without an editor host.
    bool IsSelected(VQ::EntityId entityId);

    //! The live entity, or null; the invalid id is asserted.
    VQ::Entity* GetEntityById(const VQ::EntityId& entityId);
    //! The live entities in the list's order; invalid ids and ids without an entity are left out.
    VQStd::vector<VQ::Entity*> EntityIdListToEntityList(const EntityIdList& entityIds);
    VQStd::vector<VQ::Entity*> EntityIdSetToEntityList(const VQStd::unordered_set<VQ::EntityId>& entityIds);
    //! The entity's children in their sort order; empty without a sort component.
    EntityIdList GetEntityChildOrder(const VQ::EntityId& parentId);
    void SetEntityChildOrder(const VQ::EntityId& parentId, const EntityIdList& childOrder);
    //! The ids of the list that have no transform ancestor in the list.
    VQStd::unordered_set<VQ::EntityId> GetCulledEntityHierarchy(const EntityIdList& entityIds);

    //! The name users know the component by: its class's edit-data name, else its class name.
    VQStd::string GetFriendlyComponentName(const VQ::Component* component);
} // namespace VqToolsFramework
