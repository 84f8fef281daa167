#pragma once
// The editor's hierarchy of the entities being edited, for the outliner,
// the inspector and the viewport tools. One entry per editor entity plus the
// root entry (the invalid id), whose children are the level's top-level
// entities. New editor entities are queued as the host registers them and
// added in one batch, parents before children and siblings in their child
// order, once all queued entities are active or at the next tick. Every
// structural change is announced on EditorEntityInfoNotifications.
//
// Contract: a child id is listed under at most one connected entry; a
// connected entry's parent id names the entry that lists it. An entity whose
// parent is not in the model sits under the root entry and is remembered as an
// orphan of its real parent until that parent arrives. Contradictory input
// (an entity as its own parent, an invalid child) is asserted and ignored.
// Main thread only; no locks.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityModelBus.h>
#include <VqToolsFramework/Entity/EditorEntitySortBus.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>
#include <VqToolsFramework/ToolsComponents/EditorTransformChangeBus.h>

#include <VqFramework/Entity/EntityContextBus.h>

#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VqToolsFramework
{
    namespace Internal
    {
        //! One entity of a batch add, as the sorting phase places it.
        struct BasicEntityData
        {
            VQ::EntityId m_entityId;
            VQ::EntityId m_parentId;
            VQ::u64 m_sortIndex = ~VQ::u64(0);
        };
    } // namespace Internal

    class EditorEntityModel
        : private VqFramework::EntityContextEventBus::Handler
        , private EditorEntityContextNotificationBus::Handler
        , private EditorEntitySortNotificationBus::MultiHandler
        , private ToolsApplicationEventBus::Handler
        , private EditorOnlyEntityComponentNotificationBus::Handler
        , private EditorEntityRuntimeActivationChangeNotificationBus::Handler
        , private EditorTransformChangeNotificationBus::Handler
        , private EntityCompositionNotificationBus::Handler
        , private EditorEntityModelRequestBus::Handler
        , private Prefab::PrefabPublicNotificationBus::Handler
        , private VQ::EntityBus::MultiHandler
        , private VQ::TickBus::Handler
    {
    public:
        class EditorEntityModelEntry;

        //! How the components of an entity changed, as the entries track it.
        enum class ComponentCompositionAction
        {
            Added = 0,
            Removed = 1,
            Enabled = 2,
            Disabled = 3,
        };

        //! Connects to every bus the model listens to and starts with only the root entry.
        EditorEntityModel();
        //! Disconnects everything and destroys the entries; sends nothing.
        ~EditorEntityModel() override;
        EditorEntityModel(const EditorEntityModel&) = delete;
        EditorEntityModel& operator=(const EditorEntityModel&) = delete;

        //! Ends the owner's model. A model released from a listener of one of its own announcements is retired:
        //! cut off from every bus and emptied at once, so it hears and answers nothing more, and destroyed once
        //! its call under way has returned (that call ends as after a reset).
        static void Release(std::unique_ptr<EditorEntityModel> model);

        //! The entry of the id; a missing one is created unconnected.
        EditorEntityModelEntry& GetInfo(const VQ::EntityId& entityId);

        //! Forgets every entry and the queue, keeping only a connected root entry.
        void Reset();
        void AddEntity(VQ::EntityId entityId);
        void RemoveEntity(VQ::EntityId entityId);
        //! A link that would put the child below itself (the parent's recorded parents lead back to
        //! it, as stored parent links can) is reported, and the child goes to the top level instead.
        void AddChildToParent(VQ::EntityId parentId, VQ::EntityId childId);
        void RemoveChildFromParent(VQ::EntityId parentId, VQ::EntityId childId);
        void ReparentChild(VQ::EntityId entityId, VQ::EntityId newParentId, VQ::EntityId oldParentId);
        //! Takes in every editor entity already registered, as if each had just been registered: the
        //! active ones are added in one batch at once, the others when they activate (or at the next tick).
        //! A model made while a level is open thereby holds the level as one that was there all along.
        void AddRegisteredEditorEntities();
        //! Adds every queued entity in one pass, parents first.
        void ProcessQueuedEntityAdds();
        void ClearQueuedEntityAdds();
        void UpdateSliceInfoHierarchy(VQ::EntityId entityId);
        void RemoveFromAncestorCyclicDependencyList(const VQ::EntityId& parentId, const VQ::EntityId& childId);

    private:
        class CallScope;

        void DisconnectFromBuses();
        void Retire();

        //! Whether the model's recorded parents lead from the entity (itself included) to the ancestor.
        bool IsBelow(VQ::EntityId entityId, VQ::EntityId ancestorId);

        // EntityContextEvents
        void OnEntityContextLoadedFromStream(const VqFramework::EntityList& entities) override;
        void OnEntityContextReset() override;
        // ToolsApplicationEvents
        void EntityRegistered(VQ::EntityId entityId) override;
        void EntityDeregistered(VQ::EntityId entityId) override;
        void EntityParentChanged(VQ::EntityId entityId, VQ::EntityId newParentId, VQ::EntityId oldParentId) override;
        void SetEntityInstantiationPosition(VQ::EntityId parentId, VQ::EntityId beforeEntityId) override;
        void ClearEntityInstantiationPosition() override;
        // EditorEntitySortNotifications
        void ChildEntityOrderArrayUpdated() override;
        // EditorEntityContextNotification
        void OnPrepareForContextReset() override;
        void OnEntityStreamLoadBegin() override;
        void OnEntityStreamLoadSuccess() override;
        void OnEntityStreamLoadFailed() override;
        void SetForceAddEntitiesToBackFlag(bool forceAddToBack) override;
        // EditorOnlyEntityComponentNotifications
        void OnEditorOnlyChanged(VQ::EntityId entityId, bool isEditorOnly) override;
        // EditorEntityRuntimeActivationChangeNotifications
        void OnEntityRuntimeActivationChanged(VQ::EntityId entityId, bool activeOnStart) override;
        // EditorTransformChangeNotifications
        void OnEntityTransformChanged(const EntityIdList& entityIds) override;
        // EntityCompositionNotifications
        void OnEntityComponentAdded(const VQ::EntityId& entityId, const VQ::ComponentId& componentId) override;
        void OnEntityComponentRemoved(const VQ::EntityId& entityId, const VQ::ComponentId& componentId) override;
        void OnEntityComponentEnabled(const VQ::EntityId& entityId, const VQ::ComponentId& componentId) override;
        void OnEntityComponentDisabled(const VQ::EntityId& entityId, const VQ::ComponentId& componentId) override;
        // EntityEvents
        void OnEntityExists(const VQ::EntityId& entityId) override;
        void OnEntityActivated(const VQ::EntityId& entityId) override;
        // TickEvents
        void OnTick(float deltaTime, VQ::ScriptTimePoint time) override;
        // PrefabPublicNotifications
        void OnPrefabInstancePropagationBegin() override;
        void OnPrefabInstancePropagationEnd() override;
        // EditorEntityModelRequests
        void AddToChildrenWithOverrides(const EntityIdList& parentEntityIds, const VQ::EntityId childId) override;
        void RemoveFromChildrenWithOverrides(const EntityIdList& parentEntityIds, const VQ::EntityId childId) override;

        //! The entity whose sort component orders the level's top-level entities.
        static VQ::EntityId GetRootSortEntityId();
        //! Tells the host that the entity moved between parents.
        static void NotifyChildChanged(VQ::EntityId entityId);

        using EntityIdSet = VQStd::unordered_set<VQ::EntityId>;

        VQStd::unordered_map<VQ::EntityId, EditorEntityModelEntry> m_entries;
        VQStd::unordered_map<VQ::EntityId, EntityIdSet> m_orphanedChildren;
        VQStd::unordered_map<VQ::EntityId, VQ::EntityId> m_removedEntityParents;
        EntityIdSet m_queuedAdds;
        EntityIdSet m_queuedAddsAwaitingActivation;
        //! Entities of the batch being added that were deregistered before their turn; a listener of an earlier addition may do it.
        EntityIdSet m_leftDuringBatch;
        int m_batchDepth = 0;
        //! Resets begun so far. Listeners told of a change may reset the model, which destroys every entry: an
        //! operation that sees the count move on has lost the entries it held and ends there.
        VQ::u64 m_resetCount = 0;
        //! Non-null while a call reaches the model from outside (see CallScope).
        bool* m_destroyedWhileCalling = nullptr;
        //! Released during a call: the outermost call destroys it on its way out.
        bool m_retired = false;
        VQ::EntityId m_instantiationParentId;
        VQ::EntityId m_instantiationBeforeId;
        bool m_instantiationPositionPending = false;
        bool m_addEntitiesToBack = false;
        bool m_childReorderHandlingEnabled = true;
        bool m_prefabPropagationInProgress = false;
    };
} // namespace VqToolsFramework

#include <VqToolsFramework/Entity/EditorEntityModelEntry.h>
