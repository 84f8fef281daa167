#pragma once
// The editor entity model's record of one editor entity. While connected it
// answers EditorEntityInfoRequests and EditorEntityAPIRequests at its id,
// caches the entity's parent, children (in ascending id order), place among
// its siblings, name, selection, and its own lock and visibility flags, and
// turns changes of them into EditorEntityInfoNotifications. For an entity of
// a slice instance it also tracks which slice instance holds it and which
// slice roots below it would make a slice contain itself. The model owns the
// entries and decides when they connect; an unconnected entry keeps its last
// values and answers nothing (unless the model asked it to answer info
// requests early). Main thread only; no locks.

#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponentBus.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/std/containers.h>

#include <memory>
#include <set>

namespace VQ
{
    class Entity;
    class SerializeContext;
}

namespace VqToolsFramework
{
    class EditorEntityModel::EditorEntityModelEntry
        : public VQ::EntityBus::Handler
        , public EditorEntityLockComponentNotificationBus::Handler
        , public EditorEntityVisibilityNotificationBus::Handler
        , public EntitySelectionEventsBus::Handler
        , public EditorEntityAPIBus::Handler
        , public EditorEntityInfoRequestBus::Handler
        , public EditorInspectorComponentNotificationBus::Handler
        , public PropertyEditorEntityChangeNotificationBus::Handler
    {
    public:
        //! m_sliceFlags bits.
        enum SliceFlag : VQ::u8
        {
            SliceFlagEntity = 0x01,
            SliceFlagRoot = 0x02,
            SliceFlagSubslice = 0x04,
            SliceFlagNameOverridden = 0x08,
            SliceFlagStartStateOverridden = 0x10,
            SliceFlagComponentsOverridden = 0x20,
            SliceFlagChildrenAddedOrDeleted = 0x40,
            //! The entity's own overrides.
            SliceFlagOverridesMask = 0x78,
            //! Its property overrides at the top level.
            SliceFlagPropertyOverridesMask = 0x38,
        };

        EditorEntityModelEntry() = default;
        ~EditorEntityModelEntry() override;
        EditorEntityModelEntry(const EditorEntityModelEntry&) = delete;
        EditorEntityModelEntry& operator=(const EditorEntityModelEntry&) = delete;

        // Used by the model.

        //! Re-reads everything about the entity and connects to all its buses.
        void Connect();
        //! Listens to nothing afterwards; the fields keep their values.
        void Disconnect();
        bool IsConnected() const { return m_isConnected; }
        VQ::EntityId GetId() const { return m_id; }
        void SetId(const VQ::EntityId& entityId) { m_id = entityId; }
        void SetParentId(VQ::EntityId parentId) { m_parentId = parentId; }
        bool HasChild(VQ::EntityId childId) const;
        void AddChild(VQ::EntityId childId);
        //! Asserts "Attempted to remove an unknown child" and changes nothing for an unlisted child.
        void RemoveChild(VQ::EntityId childId);
        //! Re-reads the entity's place among its siblings; with notify, announces a change.
        void UpdateOrderInfo(bool notify);
        //! Makes sure the entity's sort component holds every child.
        void UpdateChildOrderInfo(bool forceAddToBack);
        void UpdateSliceInfo();
        //! Answers info requests from the flags read now, before the entry is connected.
        void EntityInfoRequestConnect();
        void OnChildSortOrderChanged();
        void OnEditorOnlyChanged(bool isEditorOnly);
        void OnEntityRuntimeActivationChanged(bool activeOnStart);
        void OnTransformChanged();
        void OnComponentCompositionChanged(const VQ::ComponentId componentId, ComponentCompositionAction action);
        //! A slice entity with the means to compare itself against its slice ancestor.
        bool CanProcessOverrides() const;
        void AddChildWithOverrides(VQ::EntityId childId) { m_childrenWithOverrides.insert(childId); }
        void RemoveChildWithOverrides(VQ::EntityId childId) { m_childrenWithOverrides.erase(childId); }

        // EntityEvents
        void OnEntityNameChanged(const VQStd::string& name) override;

        // EditorEntityAPIRequests
        void SetName(VQStd::string name) override;
        void SetParent(VQ::EntityId parentId) override;
        void SetLockState(bool locked) override;
        void SetVisibilityState(bool visible) override;
        void SetStartStatus(EditorEntityStartStatus status) override;

        // EditorEntityInfoRequests
        VQ::EntityId GetParent() override { return m_parentId; }
        EntityIdList GetChildren() override { return m_children; }
        VQ::EntityId GetChild(VQ::u64 index) const override;
        VQ::u64 GetChildCount() const override { return m_children.size(); }
        VQ::u64 GetChildIndex(VQ::EntityId childId) const override;
        VQStd::string GetName() const override { return m_name; }
        VQStd::string GetSliceAssetName() const override { return m_sliceAssetName; }
        bool IsSliceEntity() const override { return (m_sliceFlags & SliceFlagEntity) != 0; }
        bool IsSubsliceEntity() const override { return (m_sliceFlags & SliceFlagSubslice) != 0; }
        bool IsSliceRoot() const override;
        bool IsSubsliceRoot() const override;
        bool HasSliceEntityAnyChildrenAddedOrDeleted() const override { return (m_sliceFlags & SliceFlagChildrenAddedOrDeleted) != 0; }
        bool HasSliceEntityPropertyOverridesInTopLevel() const override { return (m_sliceFlags & SliceFlagPropertyOverridesMask) != 0; }
        bool HasSliceEntityOverrides() const override { return (m_sliceFlags & SliceFlagOverridesMask) != 0; }
        bool HasSliceChildrenOverrides() const override;
        bool HasSliceAnyOverrides() const override;
        bool HasCyclicDependency() const override;
        VQ::u64 GetIndexForSorting() const override;
        bool IsSelected() const override { return m_isSelected; }
        bool IsVisible() override { return m_isVisible; }
        bool IsHidden() override { return !IsVisible(); }
        bool IsLocked() override { return m_isLocked; }
        EditorEntityStartStatus GetStartStatus() const override;
        bool IsJustThisEntityLocked() const override { return m_isLocked; }
        void AddToCyclicDependencyList(const VQ::EntityId entityId) override;
        void RemoveFromCyclicDependencyList(const VQ::EntityId entityId) override;
        EntityIdList GetCyclicDependencyList() const override { return m_cyclicDependencies; }
        bool IsComponentExpanded(VQ::ComponentId componentId) const override;
        void SetComponentExpanded(VQ::ComponentId componentId, bool expanded) override;

        // EditorEntityLockComponentNotifications
        void OnEntityLockFlagChanged(bool locked) override;
        // EditorEntityVisibilityNotifications
        void OnEntityVisibilityFlagChanged(bool visible) override;
        // EntitySelectionEvents
        void OnSelected() override;
        void OnDeselected() override;
        // EditorInspectorComponentNotifications
        void OnComponentOrderChanged() override;
        // PropertyEditorEntityChangeNotifications
        void OnEntityComponentPropertyChanged(VQ::ComponentId componentId) override;

    private:
        void SetStartActiveStatus(bool active);
        //! Tells the slice ancestors when the entity's own override state flipped.
        void ModifyParentsOverriddenChildren(VQ::EntityId entityId, VQ::u8 previousFlags, bool hasOverrides);
        void RemoveOverriddenComponent(VQ::ComponentId componentId);
        void AddOverriddenComponent(VQ::ComponentId componentId);
        void RemoveChildAddedDeleted(VQ::ComponentId componentId);
        void UpdateCyclicDependencyInfo();
        //! Compares the entity with a fresh ancestor clone from scratch.
        void DetectInitialOverrides();
        void RefreshPositionsFrom(VQ::u64 index);

        VQ::EntityId m_id;
        VQ::EntityId m_parentId;
        EntityIdList m_children;
        VQStd::unordered_set<VQ::EntityId> m_childrenWithOverrides;
        VQ::u64 m_sortIndex = 0;
        VQ::u8 m_sliceFlags = 0;
        bool m_isSelected = false;
        bool m_isVisible = true;
        bool m_isLocked = false;
        bool m_isConnected = false;
        VQStd::string m_name;
        VQStd::string m_sliceAssetName;
        VQStd::unordered_map<VQ::EntityId, VQ::u64> m_childPositions;
        EntityIdList m_cyclicDependencies;
        VQ::Entity* m_entity = nullptr;
        VQ::EntityId m_ancestorCloneSourceId;
        VQStd::shared_ptr<VQ::Entity> m_ancestorClone;
        VQ::SerializeContext* m_serializeContext = nullptr;
        std::set<VQ::ComponentId> m_overriddenComponents;
        VQStd::unordered_map<VQ::ComponentId, bool> m_componentExpanded;
        std::set<VQ::ComponentId> m_childAddedDeletedComponents;
        //! Set while this entry announces a change: a listener resetting the model destroys the entry meanwhile.
        bool* m_destroyedWhileCalling = nullptr;
    };
} // namespace VqToolsFramework
