#pragma once
// The editor host's tools application: the edited entities' selection,
// highlighting, changed entities and undo batches. The host answers these
// requests; editor components only ask. Without a host every request does
// nothing and every result keeps the value its caller started with, so the
// components keep working in a tool or a test that has no editor around them.

#include <VqCore/Component/Component.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqToolsFramework/API/PropertyModificationRefreshLevel.h>

#include <atomic>
#include <functional>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework
{
    namespace UndoSystem
    {
        class URSequencePoint;
        class UndoStack;
    }

    struct SourceControlFileInfo;

    using EntityIdList = VQStd::vector<VQ::EntityId>;
    //! Not owning.
    using EntityList = VQStd::vector<VQ::Entity*>;

    //! Progress of a blocking checkout: how far it is (current, maximum).
    using RequestEditProgressCallback = std::function<void(int, int)>;
    //! End of an asynchronous checkout: whether the file may now be written.
    using RequestEditResultCallback = std::function<void(bool)>;

    //! A number no earlier host of this run was given, starting from 1. Inline: the library these
    //! headers belong to holds no code of its own.
    inline VQ::u64 NextToolsApplicationHostSerial()
    {
        static std::atomic<VQ::u64> last{ 0 };
        return ++last;
    }

    class ToolsApplicationRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        //! Records the entity as changed, so that the undo batch open now captures its new state.
        virtual void AddDirtyEntity(VQ::EntityId entityId) = 0;
        //! True while an undo or redo is being applied.
        virtual bool IsDuringUndoRedo() = 0;
        //! Opens a batch, nested in the open one if there is one.
        virtual UndoSystem::URSequencePoint* BeginUndoBatch(const char* label) = 0;
        //! The batch to record into: the given one, reopened.
        virtual UndoSystem::URSequencePoint* ResumeUndoBatch(UndoSystem::URSequencePoint* batch, const char* label) = 0;
        //! Closes the innermost open batch; false when there was none to close.
        virtual bool EndUndoBatch() = 0;
        virtual EntityIdList GetSelectedEntities() = 0;
        virtual EntityIdList GetHighlightedEntities() = 0;
        //! The innermost open batch; null when none is open.
        virtual UndoSystem::URSequencePoint* GetCurrentUndoBatch() { return nullptr; }

        // Hosts that keep an undo history and a selection of their own
        // answer these; the defaults answer as if there were no host.

        //! Forgets the entities recorded as changed, so that ending the open
        //! batch records nothing more for them.
        virtual void ClearDirtyEntities() {}
        virtual void SetSelectedEntities(const EntityIdList& /*selectedEntities*/) {}
        //! Null when the host keeps no undo history.
        virtual UndoSystem::UndoStack* GetUndoStack() { return nullptr; }
        //! Whether the entities share one transform root; that root (the
        //! invalid id for the level) and, when asked for, the entities without
        //! a listed ancestor.
        virtual bool FindCommonRoot(const EntityList& /*entitiesToBeChecked*/, VQ::EntityId& /*commonRootEntityId*/,
            EntityList* /*topLevelEntities*/ = nullptr)
        {
            return false;
        }
        //! The entity that every one of the entities lies under, when there is one, and the
        //! entities without a listed ancestor; false when the host found no shared root.
        virtual bool FindSharedRootEntity(const VQStd::unordered_set<VQ::EntityId>& /*entities*/, VQ::EntityId& /*sharedRoot*/,
            EntityIdList& /*topLevelEntities*/)
        {
            return false;
        }
        //! Takes the ids out of the selection.
        virtual void MarkEntitiesDeselected(const EntityIdList& /*entityIds*/) {}
        virtual bool IsSelected(VQ::EntityId /*entityId*/) { return false; }
        //! Shows (true) or removes (false) the viewport highlight of one entity.
        virtual void SetEntityHighlightState(VQ::EntityId /*entityId*/, bool /*highlighted*/) {}
        //! Adds the entity to the selection.
        virtual void MarkEntitySelected(VQ::EntityId /*entityId*/) {}
        //! Adds the entities to the selection in one request, so that a host can announce the change
        //! once; a host without an answer of its own adds them one by one.
        virtual void MarkEntitiesSelected(const EntityIdList& entityIds)
        {
            for (const VQ::EntityId& entityId : entityIds)
            {
                MarkEntitySelected(entityId);
            }
        }
        //! Whether the user may drag the entity to another place in the hierarchy.
        virtual bool CanDragEntity(VQ::EntityId /*entityId*/) { return true; }
        //! The entities a move of the given ones moves; a host without its own rule moves them as they are.
        virtual void GatherEntitiesForMove(const EntityIdList& entityIds, EntityIdList& gathered)
        {
            gathered.insert(gathered.end(), entityIds.begin(), entityIds.end());
        }
        virtual bool AreAnyEntitiesSelected() { return false; }
        //! Records the entity as changed in the open undo batch.
        virtual void MarkEntityDirty(VQ::EntityId entityId) { AddDirtyEntity(entityId); }
        //! The entity's children changed; hosts that track the hierarchy refresh it.
        virtual void EntityChildrenChanged(VQ::EntityId /*entityId*/) {}
        virtual bool CanEditEntity(VQ::EntityId /*entityId*/) { return false; }
        //! Whether the user may change these entities now (source control, locks).
        virtual bool CanEditEntities(const EntityIdList& /*entityIds*/) { return true; }
        //! The loaded level's entity; the invalid id without a level.
        virtual VQ::EntityId GetLevelEntityId() { return VQ::EntityId(); }
        //! Makes the file writable through source control and waits until it is;
        //! true when the file may be written. Without a host nothing may be written.
        virtual bool RequestEditForFileBlocking(
            const char* /*fullPath*/, const char* /*progressMessage*/, const RequestEditProgressCallback& /*progressCallback*/)
        {
            return false;
        }
        //! Makes the file writable and calls the callback once, on the main thread,
        //! with whether it now is. Without a host the callback is never called.
        virtual void RequestEditForFile(const char* /*fullPath*/, RequestEditResultCallback /*resultCallback*/) {}

        virtual ~ToolsApplicationRequests() = default;

        //! Tells this host apart from any other of the run, one made later at the same address included: a caller
        //! that may outlive its host compares this, never the address.
        VQ::u64 GetHostSerial() const { return m_hostSerial; }

    private:
        VQ::u64 m_hostSerial = NextToolsApplicationHostSerial();
    };
    using ToolsApplicationRequestBus = VQ::EBus<ToolsApplicationRequests>;

    //! Sent by the host and by editor components; the default of every slot ignores it.
    class ToolsApplicationEvents : public VQ::EBusTraits
    {
    public:
        virtual void BeforeEntitySelectionChanged() {}
        virtual void AfterEntitySelectionChanged(
            const EntityIdList& /*newlySelected*/, const EntityIdList& /*newlyDeselected*/) {}
        virtual void BeforeEntityHighlightingChanged() {}
        virtual void AfterEntityHighlightingChanged() {}
        virtual void EntityParentChanged(VQ::EntityId /*entityId*/, VQ::EntityId /*newParentId*/, VQ::EntityId /*oldParentId*/) {}
        virtual void InvalidatePropertyDisplay(PropertyModificationRefreshLevel /*level*/) {}
        virtual void InvalidatePropertyDisplayForComponent(
            VQ::EntityComponentIdPair /*entityComponentIdPair*/, PropertyModificationRefreshLevel /*level*/) {}
        virtual void EntityRegistered(VQ::EntityId /*entityId*/) {}
        virtual void EntityDeregistered(VQ::EntityId /*entityId*/) {}
        //! New entities go under the parent, before the given sibling, until cleared.
        virtual void SetEntityInstantiationPosition(VQ::EntityId /*parentId*/, VQ::EntityId /*beforeEntityId*/) {}
        virtual void ClearEntityInstantiationPosition() {}
        //! Around every undo and redo the undo system applies.
        virtual void BeforeUndoRedo() {}
        virtual void AfterUndoRedo() {}
        //! The source-control state of the open scene's file, when the host has learned it.
        virtual void GotSceneSourceControlStatus(const SourceControlFileInfo& /*fileInfo*/) {}
        //! What the host decided about the open scene: whether it is new, and whether it is read-only.
        virtual void PerformActionsBasedOnSceneStatus(bool /*isNewScene*/, bool /*isReadOnly*/) {}

        virtual ~ToolsApplicationEvents() = default;
    };
    using ToolsApplicationEventBus = VQ::EBus<ToolsApplicationEvents>;

    //! Addressed by entity id: a property of one of the entity's components changed.
    class PropertyEditorEntityChangeNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~PropertyEditorEntityChangeNotifications() = default;

        virtual void OnEntityComponentPropertyChanged(VQ::ComponentId /*componentId*/) {}
    };
    using PropertyEditorEntityChangeNotificationBus = VQ::EBus<PropertyEditorEntityChangeNotifications>;

    //! Addressed by entity id: the host tells an entity that it joined or left the selection.
    class EntitySelectionEvents : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;
        virtual ~EntitySelectionEvents() = default;

        virtual void OnSelected() {}
        virtual void OnDeselected() {}
    };
    using EntitySelectionEventsBus = VQ::EBus<EntitySelectionEvents>;

    //! The host asks for play-in-editor to start or stop.
    class EditorLegacyGameModeNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~EditorLegacyGameModeNotifications() = default;

        virtual void OnStartGameModeRequest() {}
        virtual void OnStopGameModeRequest() {}
    };
    using EditorLegacyGameModeNotificationBus = VQ::EBus<EditorLegacyGameModeNotifications>;

    //! Changes of what the editor knows about an entity, sent to every listener.
    class EditorEntityInfoNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~EditorEntityInfoNotifications() = default;

        //! Around a rebuild from scratch: listeners drop what they know and read the hierarchy anew at the end.
        virtual void OnEntityInfoResetBegin() {}
        virtual void OnEntityInfoResetEnd() {}
        //! Around the child joining or leaving the parent's children (the invalid parent is the level's top).
        virtual void OnEntityInfoUpdatedAddChildBegin(VQ::EntityId /*parentId*/, VQ::EntityId /*childId*/) {}
        virtual void OnEntityInfoUpdatedAddChildEnd(VQ::EntityId /*parentId*/, VQ::EntityId /*childId*/) {}
        virtual void OnEntityInfoUpdatedRemoveChildBegin(VQ::EntityId /*parentId*/, VQ::EntityId /*childId*/) {}
        virtual void OnEntityInfoUpdatedRemoveChildEnd(VQ::EntityId /*parentId*/, VQ::EntityId /*childId*/) {}
        //! Around a change of the child's place among its siblings: the old index, then the new one.
        virtual void OnEntityInfoUpdatedOrderBegin(VQ::EntityId /*parentId*/, VQ::EntityId /*childId*/, VQ::u64 /*index*/) {}
        virtual void OnEntityInfoUpdatedOrderEnd(VQ::EntityId /*parentId*/, VQ::EntityId /*childId*/, VQ::u64 /*index*/) {}
        virtual void OnEntityInfoUpdatedSelection(VQ::EntityId /*entityId*/, bool /*selected*/) {}
        virtual void OnEntityInfoUpdatedLocked(VQ::EntityId /*entityId*/, bool /*locked*/) {}
        virtual void OnEntityInfoUpdatedVisibility(VQ::EntityId /*entityId*/, bool /*visible*/) {}
        virtual void OnEntityInfoUpdatedName(VQ::EntityId /*entityId*/, const VQStd::string& /*name*/) {}
        //! Sent by the host when the entity's unsaved state changed.
        virtual void OnEntityInfoUpdatedUnsavedChanges(VQ::EntityId /*entityId*/) {}
    };
    using EditorEntityInfoNotificationBus = VQ::EBus<EditorEntityInfoNotifications>;

    //! Whether the host is applying an undo or redo now; false without a host.
    inline bool UndoRedoOperationInProgress()
    {
        bool inProgress = false;
        ToolsApplicationRequestBus::BroadcastResult(inProgress, &ToolsApplicationRequests::IsDuringUndoRedo);
        return inProgress;
    }
} // namespace VqToolsFramework
