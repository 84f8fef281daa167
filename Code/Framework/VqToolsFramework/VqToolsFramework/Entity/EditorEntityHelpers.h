#pragma once
// Questions about editor entities and their components that several editor
// features ask the same way.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <span>

namespace VQ
{
    class ComponentDescriptor;
    class SliceComponent;
    namespace Serialize
    {
        class ClassData;
    }
} // namespace VQ

namespace VqToolsFramework
{
    //! The value of the type the attribute stores for every instance; null for anything else, a function returning
    //! one or a data member: that one is read from an instance, and rules asked of a class have none.
    template<class T>
    const T* StoredAttributeValue(VQ::Attribute* attribute)
    {
        auto* data = attribute ? static_cast<VQ::AttributeData<T>*>(attribute->RTTI_AddressOf(VQ::AttributeData<T>::TYPEINFO_Uuid())) : nullptr;
        return data && data->GetDataInstanceType().IsNull() ? &data->Get(nullptr) : nullptr;
    }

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
    //! The entity that holds the parent's child order: the parent itself, or
    //! for the root level the root slice's metadata entity (invalid without one).
    VQ::EntityId GetEntityIdForSortInfo(VQ::EntityId parentId);
    //! Appends, or inserts after the earliest selected sibling.
    void AddEntityIdToSortInfo(VQ::EntityId parentId, VQ::EntityId childId, bool forceAddToBack = false);
    //! Inserts before the sibling, or at the front when it is not in the order.
    void AddEntityIdToSortInfo(VQ::EntityId parentId, VQ::EntityId childId, VQ::EntityId beforeEntity);
    void RemoveEntityIdFromSortInfo(VQ::EntityId parentId, VQ::EntityId childId);
    //! False when nobody holds the order or it is already the given one.
    bool SetEntityChildOrder(VQ::EntityId parentId, const EntityIdList& children);
    //! Puts the child at the index (clamped to the end), once.
    bool RecoverEntitySortInfo(VQ::EntityId parentId, VQ::EntityId childId, VQ::u64 sortIndex);
    //! The parent's order, without ids that are no longer its children; for the
    //! root level, the children as the entity model lists them.
    EntityIdList GetEntityChildOrder(VQ::EntityId parentId);
    //! Sibling indices from the topmost ancestor down to the entity, appended to the list.
    void GetEntityLocationInHierarchy(const VQ::EntityId& entityId, VQStd::list<VQ::u64>& location);
    //! Parents before descendants, siblings by their order; not stable.
    void SortEntitiesByLocationInHierarchy(EntityIdList& entityIds);
    //! Writes the flag on the entity and, depth first, on every descendant the entity model lists.
    void SetEntityLockState(const VQ::EntityId& entityId, bool locked);
    void SetEntityVisibility(const VQ::EntityId& entityId, bool visible);
    //! One undo step; a selected entity toggles the whole selection to the negation of its own flag.
    void ToggleEntityLockState(const VQ::EntityId& entityId);
    void ToggleEntityVisibility(const VQ::EntityId& entityId);
    //! The entity's own flags: unlocked and visible without a lock or visibility component.
    bool IsEntitySetToBeLocked(const VQ::EntityId& entityId);
    bool IsEntitySetToBeVisible(const VQ::EntityId& entityId);
    //! The state the entity model reports; false without a model.
    bool IsEntityLocked(const VQ::EntityId& entityId);
    bool IsEntityVisible(const VQ::EntityId& entityId);
    //! Visible, unlocked, in the focus sub-tree and not inside a closed container, as
    //! the entity model, focus mode and containers report; a missing focus-mode or
    //! container interface imposes no limit of its own.
    bool IsSelectableInViewport(const VQ::EntityId& entityId);

    //! Zero, zero and the identity for an entity without a transform.
    VQ::Vector3 GetWorldTranslation(const VQ::EntityId& entityId);
    VQ::Vector3 GetLocalTranslation(const VQ::EntityId& entityId);
    VQ::Transform GetWorldTransform(const VQ::EntityId& entityId);
    void SetWorldTransform(const VQ::EntityId& entityId, const VQ::Transform& transform);

    //! Replaces the host's selection.
    void SelectEntity(const VQ::EntityId& entityId);
    void SelectEntities(const EntityIdList& entityIds);

    //! By the entity's inspector order; ids missing from it go after the end; an empty order changes nothing.
    void SortComponentsByOrder(const VQ::EntityId& entityId, VQ::Entity::ComponentArrayType& componentsOnEntity);
    //! Fixed-index components by index, then those that cannot be removed, then the rest, each in input order.
    void SortComponentsByPriority(VQ::Entity::ComponentArrayType& componentsOnEntity);

    //! The last composition handler's answer; a failure with an empty text without one.
    EntityCompositionRequests::RemoveComponentsOutcome RemoveComponents(
        std::span<VQ::Component* const> components);
    EntityCompositionRequests::RemoveComponentsOutcome RemoveComponents(
        std::initializer_list<VQ::Component*> components);
    void EnableComponents(std::span<VQ::Component* const> components);
    void EnableComponents(std::initializer_list<VQ::Component*> components);
    void DisableComponents(std::span<VQ::Component* const> components);
    void DisableComponents(std::initializer_list<VQ::Component*> components);

    //! The root slice of the entity's context; null with the prefab-based ownership service.
    VQ::SliceComponent* GetEntityRootSlice(VQ::EntityId entityId);
    //! The ids of the list that have no transform ancestor in the list.
    VQStd::unordered_set<VQ::EntityId> GetCulledEntityHierarchy(const EntityIdList& entityIds);

    using VQ::EntityUtils::GetTransformParentId;
    using VQ::EntityUtils::VisitParentChain;
    //! The parent the entity model records for the entity; the invalid id without one.
    VQ::EntityId GetModelParentId(const VQ::EntityId& entityId);

    namespace Components
    {
        class EditorComponentBase;
        class EditorComponentDescriptor;
    } // namespace Components

    using EntityIdSet = VQStd::unordered_set<VQ::EntityId>;

    //! The empty string for the invalid id, even with an override; else a
    //! non-empty override as given, else the live entity's name (empty when gone).
    VQStd::string GetEntityName(const VQ::EntityId& entityId, VQStd::string_view nameOverride = {});

    //! Appends (without clearing) the entity's own components, then its
    //! pending ones, then its disabled ones; nothing for null.
    void GetAllComponentsForEntity(const VQ::Entity* entity, VQ::Entity::ComponentArrayType& componentsOnEntity);
    //! As above for the live entity of the id; the invalid id is asserted.
    void GetAllComponentsForEntity(const VQ::EntityId& entityId, VQ::Entity::ComponentArrayType& componentsOnEntity);
    //! Whether a component of the entity (optionally a pending or disabled one) has the underlying type.
    bool EntityHasComponentOfType(const VQ::EntityId& entityId, const VQ::Uuid& componentType, bool checkPendingComponents = false,
        bool checkDisabledComponents = false);

    //! Reflection data of the component's underlying type; null when it is not reflected.
    const VQ::Serialize::ClassData* GetComponentClassData(const VQ::Component* component);
    const VQ::Serialize::ClassData* GetComponentClassDataForType(const VQ::Uuid& componentTypeId);
    VQ::Uuid GetComponentTypeId(const VQ::Component* component);
    VQ::ComponentDescriptor* GetComponentDescriptor(const VQ::Component* component);
    //! Addressed by the component's own type, not the type it wraps.
    Components::EditorComponentDescriptor* GetEditorComponentDescriptor(const VQ::Component* component);
    //! Null, asserted, for a component that is no editor component.
    Components::EditorComponentBase* GetEditorComponent(VQ::Component* component);

    //! The name users know the component by: its name label override, else its
    //! edit-data name, else its class name, else its run-time type name.
    VQStd::string GetFriendlyComponentName(const VQ::Component* component);
    //! The edit-data description; empty without one. Points into reflection data.
    const char* GetFriendlyComponentDescription(const VQ::Component* component);

    //! False for null and for classes without edit data; else true unless the
    //! editor data hides it.
    bool ShouldInspectorShowComponent(const VQ::Component* component);
    //! Removes in place, keeping the order, the components the inspector does not show.
    void RemoveHiddenComponents(VQ::Entity::ComponentArrayType& componentsOnEntity);
    //! Only a stored int in the editor data counts.
    VQStd::optional<int> GetFixedComponentListIndex(const VQ::Component* component);
    bool IsComponentDraggable(const VQ::Component* component);
    bool IsComponentRemovable(const VQ::Component* component);
    //! Offered in the game-entity menu; a legacy bool answers for itself, with
    //! a warning the first time the process meets one.
    bool AppearsInGameComponentMenu(const VQ::Serialize::ClassData& classData);
    bool AppearsInComponentMenu(const VQ::Serialize::ClassData& classData, VQ::Crc32 menu);

    //! Whether the class provides one of the wanted services and none of the
    //! excluded ones; true for no wanted services when it has a descriptor.
    bool OffersRequiredServices(const VQ::Serialize::ClassData* componentClass, std::span<const VQ::ComponentServiceType> serviceFilter,
        std::span<const VQ::ComponentServiceType> incompatibleServiceFilter);
    bool OffersRequiredServices(const VQ::Serialize::ClassData* componentClass, std::span<const VQ::ComponentServiceType> serviceFilter);
    //! Whether a reflected component class with a descriptor provides the service.
    bool IsComponentWithServiceRegistered(const VQ::Crc32& serviceId);

    //! Whether the entities share one prefab instance, and it is the root entity's
    //! one; a nested instance's container counts as part of the instance holding it.
    bool EntitiesBelongToSamePrefab(const EntityIdList& entityIds, VQ::EntityId rootEntityId);
} // namespace VqToolsFramework
