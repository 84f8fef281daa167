/*
 * Maintains the editor's entity tree as a map of entries keyed by entity id, with the invalid id
 * as the root above all top-level entities. Registered entities first wait in a queue, which is
 * sorted parents first and taken in as one batch once they have activated or at the next tick.
 * Every placement, removal and move goes through AddChildToParent and RemoveChildFromParent, which
 * tell listeners before and after the change. Listeners can call back in, reset the model or
 * release it, so operations compare m_resetCount around such calls and stop when it has moved.
 * CallScope keeps a released model alive until the outermost call has returned.
 */
#include <VqToolsFramework/Entity/EditorEntityModel.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // Allows up to four elements per bucket, so 1000 entries need about 250 buckets. The maps
        // and sets of this model use it to trade slightly longer lookups for fewer buckets and
        // rehashes.
        constexpr float MaxHashLoadFactor = 4.0f;
        // The largest 64-bit value, so an entity without a known place in its parent's child order
        // sorts behind all siblings that have one.
        constexpr VQ::u64 NoSortIndex = ~VQ::u64(0);
        constexpr const char* Window = "EditorEntityModel";

        // The ids are printed with %llu, which expects exactly unsigned long long. VQ::u64 may be
        // a different type of the same width on some platforms, hence the second cast.
        unsigned long long AsUll(VQ::EntityId entityId)
        {
            return static_cast<unsigned long long>(static_cast<VQ::u64>(entityId));
        }
    } // namespace

    //! Held by each call that reaches the model from outside. Listeners it announces to may release it (the owner
    //! deactivates or is destroyed): the model then stays alive, retired, until the outermost call returns, which
    //! destroys it. The destructor marks the watch, so the watch's own unwinding leaves the freed model alone.
    // Not inlined: GCC would see the watch's address left in the model on the way out after the model was
    // destroyed, in every call that holds a scope; the model is gone then, and nothing reads it.
    class EditorEntityModel::CallScope
    {
    public:
        // The members are initialised in the order of their declaration, and m_outermost has to be
        // read before m_watch registers itself in m_destroyedWhileCalling. With the two swapped,
        // no scope would see a null pointer and a retired model would not be deleted.
        [[gnu::noinline]] explicit CallScope(EditorEntityModel& model)
            : m_model(model)
            , m_outermost(model.m_destroyedWhileCalling == nullptr)
            , m_watch(model.m_destroyedWhileCalling)
        {
        }
        // The order of the tests matters: m_model may be read only after the watch has said that
        // the model still exists. Nested scopes leave a retired model alone, because their callers
        // still use it.
        [[gnu::noinline]] ~CallScope()
        {
            // A model destroyed outright (not released) is gone already.
            if (!m_watch.Destroyed() && m_outermost && m_model.m_retired)
            {
                delete &m_model;
            }
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        EditorEntityModel& m_model;
        const bool m_outermost;
        const VQ::DestroyedWhileCalling m_watch;
    };

    // Takes over ownership. With no call under way the model is destroyed when the parameter goes
    // out of scope, and a null pointer is accepted and does nothing. With a call under way the
    // model is retired and the pointer let go, so that the outermost CallScope becomes the one
    // that deletes it.
    void EditorEntityModel::Release(std::unique_ptr<EditorEntityModel> model)
    {
        if (model && model->m_destroyedWhileCalling)
        {
            model->Retire();
            model.release(); // the outermost call under way destroys it
        }
    }

    // Turns the model into an empty shell that the calls still on the stack can return through.
    // Reset, EntityRegistered and AddEntity test m_retired on entry, so nothing fills it again in
    // the meantime.
    void EditorEntityModel::Retire()
    {
        m_retired = true;
        // The operation under way ends at its next check, as after a listener's reset: its entries are gone.
        ++m_resetCount;
        // The buses go first, so that no further notification reaches the containers while they
        // are emptied.
        DisconnectFromBuses();
        m_entries.clear();
        m_orphanedChildren.clear();
        m_removedEntityParents.clear();
        m_queuedAdds.clear();
        m_queuedAddsAwaitingActivation.clear();
    }

    // Connects to the buses and then runs Reset, so that the root entry exists before any entity
    // is placed. Listeners of EditorEntityInfoNotificationBus therefore already hear a reset begin
    // and end during construction.
    EditorEntityModel::EditorEntityModel()
    {
        m_entries.max_load_factor(MaxHashLoadFactor);
        m_orphanedChildren.max_load_factor(MaxHashLoadFactor);
        m_removedEntityParents.max_load_factor(MaxHashLoadFactor);
        m_queuedAdds.max_load_factor(MaxHashLoadFactor);
        m_queuedAddsAwaitingActivation.max_load_factor(MaxHashLoadFactor);
        m_leftDuringBatch.max_load_factor(MaxHashLoadFactor);

        EntityCompositionNotificationBus::Handler::BusConnect();
        EditorOnlyEntityComponentNotificationBus::Handler::BusConnect();
        EditorEntityRuntimeActivationChangeNotificationBus::Handler::BusConnect();
        EditorTransformChangeNotificationBus::Handler::BusConnect();
        ToolsApplicationEventBus::Handler::BusConnect();
        EditorEntityContextNotificationBus::Handler::BusConnect();
        EditorEntityModelRequestBus::Handler::BusConnect();

        VqFramework::EntityContextId contextId = VQ::Uuid::CreateNull();
        EditorEntityContextRequestBus::BroadcastResult(contextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        // The context bus is addressed by id, so it is joined only when an editor context answered
        // with one. With the null id left in place the model goes without the context's events.
        if (!contextId.IsNull())
        {
            VqFramework::EntityContextEventBus::Handler::BusConnect(contextId);
        }
        Prefab::PrefabPublicNotificationBus::Handler::BusConnect();

        Reset();
    }

    EditorEntityModel::~EditorEntityModel()
    {
        // Scopes still on the stack must learn of the destruction before anything else is taken
        // apart, since they look at the watch and not at the model when they unwind.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        DisconnectFromBuses();
        m_entries.clear();
    }

    // Serves both Retire and the destructor, so a retired model passes through here twice. The
    // second pass finds the handlers already disconnected.
    void EditorEntityModel::DisconnectFromBuses()
    {
        VQ::TickBus::Handler::BusDisconnect();
        VQ::EntityBus::MultiHandler::BusDisconnect();
        Prefab::PrefabPublicNotificationBus::Handler::BusDisconnect();
        EditorEntityModelRequestBus::Handler::BusDisconnect();
        EditorTransformChangeNotificationBus::Handler::BusDisconnect();
        EditorEntityRuntimeActivationChangeNotificationBus::Handler::BusDisconnect();
        EditorOnlyEntityComponentNotificationBus::Handler::BusDisconnect();
        EntityCompositionNotificationBus::Handler::BusDisconnect();
        ToolsApplicationEventBus::Handler::BusDisconnect();
        EditorEntitySortNotificationBus::MultiHandler::BusDisconnect();
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        VqFramework::EntityContextEventBus::Handler::BusDisconnect();
    }

    // Finds or creates the entry for an id, so the result alone does not show that the entity is
    // in the tree; callers test IsConnected for that. A new entry does not carry its key yet and
    // is given the id here. The reference is good only until m_entries is cleared by a reset.
    EditorEntityModel::EditorEntityModelEntry& EditorEntityModel::GetInfo(const VQ::EntityId& entityId)
    {
        EditorEntityModelEntry& entry = m_entries[entityId];
        if (entry.GetId() != entityId)
        {
            entry.Disconnect();
            entry.SetId(entityId);
        }
        return entry;
    }

    // The invalid id stands for the root in the model, but the order of the top-level entities is
    // kept under an actual entity. This returns that entity's id.
    VQ::EntityId EditorEntityModel::GetRootSortEntityId()
    {
        return GetEntityIdForSortInfo(VQ::EntityId());
    }

    void EditorEntityModel::NotifyChildChanged(VQ::EntityId entityId)
    {
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::EntityChildrenChanged, entityId);
    }

    // Empties the tree and the queue and leaves a model that holds just the connected root entry.
    // Operations further up the stack notice the raised m_resetCount and give up, because their
    // entry references are gone.
    void EditorEntityModel::Reset()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::Reset()");
        if (m_retired)
        {
            return;
        }
        const CallScope scope(*this);
        // Raised before the first broadcast, so that a listener that starts its own operation from
        // OnEntityInfoResetBegin already counts from the new value.
        ++m_resetCount;
        EditorEntitySortNotificationBus::MultiHandler::BusDisconnect();

        EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoResetBegin);
        if (m_retired)
        {
            return;
        }
        // While this is false ChildEntityOrderArrayUpdated returns at once, so changes of the
        // child order are not worked into a half-built tree.
        m_childReorderHandlingEnabled = false;

        for (auto& [entityId, entry] : m_entries)
        {
            entry.Disconnect();
        }
        // m_removedEntityParents is not cleared along with these, so an entity that was removed
        // before the reset is still recognised when it returns to the same parent.
        m_entries.clear();
        m_orphanedChildren.clear();

        ClearQueuedEntityAdds();

        // The root has to be present and connected at all times. AddChildToParent falls back to it
        // when a parent is not connected, and that fallback would otherwise call itself without
        // end.
        AddEntity(VQ::EntityId());

        m_childReorderHandlingEnabled = true;
        EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoResetEnd);
    }

    // Disconnecting without an id drops the activation notifications of all queued entities at
    // once. The tick is needed only while something is queued, so it goes too.
    void EditorEntityModel::ClearQueuedEntityAdds()
    {
        m_queuedAdds.clear();
        m_queuedAddsAwaitingActivation.clear();
        VQ::EntityBus::MultiHandler::BusDisconnect();
        VQ::TickBus::Handler::BusDisconnect();
    }

    // Queues the entity instead of adding it, since its parent may register later and its
    // transform may not be ready. Ids that do not belong to the editor context are ignored. The
    // batch runs when the last waiting entity activates, or at the next tick at the latest.
    void EditorEntityModel::EntityRegistered(VQ::EntityId entityId)
    {
        if (m_retired)
        {
            return;
        }
        const CallScope scope(*this);
        bool isEditorEntity = false;
        EditorEntityContextRequestBus::BroadcastResult(isEditorEntity, &EditorEntityContextRequests::IsEditorEntity, entityId);
        if (!isEditorEntity)
        {
            return;
        }
        // An id that left during a running batch and now registers again counts as present, so the
        // batch no longer skips it.
        m_leftDuringBatch.erase(entityId);
        m_queuedAdds.insert(entityId);
        m_queuedAddsAwaitingActivation.insert(entityId);
        VQ::EntityBus::MultiHandler::BusConnect(entityId);
        if (!VQ::TickBus::Handler::BusIsConnected())
        {
            VQ::TickBus::Handler::BusConnect();
        }
    }

    // Takes in entities that were registered before the model began to listen. The active ones are
    // queued and added at once, and the others then wait for their activation as usual.
    void EditorEntityModel::AddRegisteredEditorEntities()
    {
        const CallScope scope(*this);
        // The entities are listed first and taken in once the application's bus is let go, so its lock is
        // never held while the editor entity context is asked about them.
        VQStd::vector<std::pair<VQ::EntityId, bool>> registered;
        VQ::ComponentApplicationBus::Broadcast(&VQ::ComponentApplicationRequests::EnumerateEntities,
            [&registered](VQ::Entity* entity)
            {
                if (entity)
                {
                    registered.emplace_back(entity->GetId(), entity->GetState() == VQ::Entity::State::Active);
                }
            });
        // The active ones never announce their activation again: they form a batch of their own, so that
        // an entity still on its way to activation does not hold them back until the next tick.
        for (const auto& [entityId, active] : registered)
        {
            if (active)
            {
                // EntityRegistered is reused for its context check and queueing, and the wait for
                // activation it sets up is then undone. Afterwards the entity is in m_queuedAdds
                // but not in m_queuedAddsAwaitingActivation.
                EntityRegistered(entityId);
                VQ::EntityBus::MultiHandler::BusDisconnect(entityId);
                m_queuedAddsAwaitingActivation.erase(entityId);
            }
        }
        // If entities queued earlier are still waiting, the active ones stay in the queue with
        // them and go in together on the last activation or on the tick.
        if (!m_queuedAdds.empty() && m_queuedAddsAwaitingActivation.empty())
        {
            ProcessQueuedEntityAdds();
        }
        for (const auto& [entityId, active] : registered)
        {
            if (!active)
            {
                EntityRegistered(entityId);
            }
        }
    }

    void EditorEntityModel::OnEntityExists(const VQ::EntityId& entityId)
    {
        const CallScope scope(*this);
        EditorEntityModelEntry& entry = GetInfo(entityId);
        entry.EntityInfoRequestConnect();
    }

    // Each activation shortens the waiting set, and the one that empties it starts the batch. With
    // three entities queued, the first two activations only erase their ids and the third adds all
    // three.
    void EditorEntityModel::OnEntityActivated(const VQ::EntityId& entityId)
    {
        const CallScope scope(*this);
        VQ::EntityBus::MultiHandler::BusDisconnect(entityId);
        m_queuedAddsAwaitingActivation.erase(entityId);
        if (m_queuedAddsAwaitingActivation.empty())
        {
            ProcessQueuedEntityAdds();
        }
    }

    // Ends the wait after one tick: whatever is queued is added, activated or not, so one entity
    // that does not activate cannot hold back the rest.
    void EditorEntityModel::OnTick(float /*deltaTime*/, VQ::ScriptTimePoint /*time*/)
    {
        const CallScope scope(*this);
        if (!m_queuedAdds.empty())
        {
            ProcessQueuedEntityAdds();
        }
        VQ::TickBus::Handler::BusDisconnect();
    }

    // Handles an entity in whichever state it is: in the tree, in the queue, or in the list of a
    // batch that is running.
    void EditorEntityModel::EntityDeregistered(VQ::EntityId entityId)
    {
        const CallScope scope(*this);
        // A running batch works from its own list and the queue was cleared before it began, so
        // erasing the id from m_queuedAdds would not stop it. The batch checks this set instead.
        if (m_batchDepth > 0)
        {
            m_leftDuringBatch.insert(entityId);
        }
        if (m_entries.count(entityId))
        {
            RemoveEntity(entityId);
        }
        if (m_queuedAdds.count(entityId))
        {
            m_queuedAdds.erase(entityId);
            m_queuedAddsAwaitingActivation.erase(entityId);
            VQ::EntityBus::MultiHandler::BusDisconnect(entityId);
            // The entity that left may have been the last one the others were waiting for.
            if (m_queuedAddsAwaitingActivation.empty() && !m_queuedAdds.empty())
            {
                ProcessQueuedEntityAdds();
            }
        }
    }

    // Adds all queued entities, parents before their children and siblings in their stored order.
    // This way a child finds its parent connected and does not have to pass through the root as an
    // orphan.
    void EditorEntityModel::ProcessQueuedEntityAdds()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::ProcessQueuedEntityAdds()");
        const CallScope scope(*this);
        // The queue is copied and cleared before any entity is added, so entities registered by
        // listeners meanwhile form a new queue and do not mix with this batch.
        const EntityIdSet queued = m_queuedAdds;
        ClearQueuedEntityAdds();

        EntityIdList addList;
        addList.reserve(queued.size());

        VQStd::unordered_map<VQ::EntityId, VQStd::vector<Internal::BasicEntityData>> byParent;
        byParent.max_load_factor(MaxHashLoadFactor);
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EditorEntityModel::AddEntityBatch:Sort");
            for (const VQ::EntityId& entityId : queued)
            {
                Internal::BasicEntityData data{ entityId, VQ::EntityId(), NoSortIndex };
                data.m_parentId = GetTransformParentId(entityId);
                // A parent counts when it is in the tree already or comes with this batch.
                // Otherwise the entity is sorted in with the top-level ones; this affects only the
                // order of adding, as AddEntity asks the entry for its parent again.
                if (GetInfo(data.m_parentId).IsConnected() || queued.count(data.m_parentId))
                {
                    const VQ::EntityId sortEntityId = data.m_parentId.IsValid() ? data.m_parentId : GetRootSortEntityId();
                    EditorEntitySortRequestBus::EventResult(
                        data.m_sortIndex, sortEntityId, &EditorEntitySortRequests::GetChildEntityIndex, entityId);
                }
                else
                {
                    data.m_parentId = VQ::EntityId();
                }
                byParent[data.m_parentId].push_back(data);
            }

            for (auto& [parentId, siblings] : byParent)
            {
                // Siblings go by sort index, and equal indexes go by id so that the result does
                // not depend on the hash order. Indexes 2, 0 and NoSortIndex come out as 0, 2,
                // NoSortIndex.
                std::sort(siblings.begin(), siblings.end(),
                    [](const Internal::BasicEntityData& lhs, const Internal::BasicEntityData& rhs)
                    {
                        if (lhs.m_sortIndex != rhs.m_sortIndex)
                        {
                            return lhs.m_sortIndex < rhs.m_sortIndex;
                        }
                        return VQ::u64(lhs.m_entityId) < VQ::u64(rhs.m_entityId);
                    });
            }

            EntityIdList work;
            // Parents that are not part of the batch are the starting points, since they need not
            // be added first.
            for (const auto& [parentId, siblings] : byParent)
            {
                if (!queued.count(parentId))
                {
                    work.push_back(parentId);
                }
            }
            std::sort(work.begin(), work.end(),
                [](const VQ::EntityId& lhs, const VQ::EntityId& rhs) { return VQ::u64(lhs) < VQ::u64(rhs); });

            // Walks the groups breadth first, with work growing as it is read, hence the index
            // instead of iterators. With A under the root, B under A and C under B, work starts as
            // the root alone, and the groups are reached in the order root, A, B, which gives the
            // list A, B, C.
            for (std::size_t i = 0; i < work.size(); ++i)
            {
                auto found = byParent.find(work[i]);
                if (found == byParent.end())
                {
                    continue;
                }
                for (const Internal::BasicEntityData& data : found->second)
                {
                    work.push_back(data.m_entityId);
                    addList.push_back(data.m_entityId);
                }
                byParent.erase(found);
            }

            // Groups are left over when their parent links form a loop, as with A under B and B
            // under A, because no starting point leads to them. They are still added, in no
            // particular order, and AddChildToParent deals with the loop.
            if (!byParent.empty())
            {
                VQ_Assert(false, "Couldn't pre-sort all new entities.");
                for (const auto& [parentId, siblings] : byParent)
                {
                    for (const Internal::BasicEntityData& data : siblings)
                    {
                        addList.push_back(data.m_entityId);
                    }
                }
            }
        }

        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EditorEntityModel::AddEntityBatch:Add");
            // Batches can nest when a listener's action sets off another one. m_leftDuringBatch is
            // shared between them, so it is cleared only when the depth is back at zero.
            ++m_batchDepth;
            // A listener's reset clears the queue this batch came from: the rest of it is dropped with the queue.
            const VQ::u64 resets = m_resetCount;
            for (const VQ::EntityId& entityId : addList)
            {
                if (resets != m_resetCount)
                {
                    break;
                }
                if (!m_leftDuringBatch.count(entityId))
                {
                    AddEntity(entityId);
                }
            }
            if (--m_batchDepth == 0)
            {
                m_leftDuringBatch.clear();
            }
        }
    }

    // Connects the entity's entry, places it under its parent and takes back children that were
    // parked under the root while it was away. For the invalid id only the root entry is set up,
    // as the root has no parent.
    void EditorEntityModel::AddEntity(VQ::EntityId entityId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::AddEntity(VQ::EntityId)");
        if (m_retired)
        {
            return;
        }
        const CallScope scope(*this);
        EditorEntityModelEntry& entry = GetInfo(entityId);
        entry.Connect();

        if (entityId.IsValid())
        {
            // A pending instantiation position overrides the parent the entry reports. It serves
            // one placement, because AddChildToParent clears the flag when it uses the position.
            VQ::EntityId parentId = m_instantiationPositionPending ? m_instantiationParentId : entry.GetParent();
            if (parentId == entityId)
            {
                VQ_Error(Window, false, "Entity [%llu] names itself as its parent; it is placed at the top level.", AsUll(entityId));
                parentId = VQ::EntityId();
            }
            const VQ::u64 resets = m_resetCount;
            AddChildToParent(parentId, entityId);
            // After a reset the entry reference is dead and the entity is no longer in the tree,
            // so there is nothing left to complete.
            if (resets != m_resetCount)
            {
                return;
            }
        }

        // The orphans that still wait under the root come back to their parent.
        EntityIdSet orphans;
        // The set is moved out because ReparentChild changes m_orphanedChildren while the loop
        // runs. A moved-from set has no guaranteed content, hence the clear.
        if (auto found = m_orphanedChildren.find(entityId); found != m_orphanedChildren.end())
        {
            orphans = std::move(found->second);
            found->second.clear();
        }
        for (const VQ::EntityId& childId : orphans)
        {
            // A child that was moved under another parent in the meantime stays there.
            if (GetInfo(VQ::EntityId()).HasChild(childId))
            {
                ReparentChild(childId, entityId, VQ::EntityId());
                NotifyChildChanged(childId);
            }
        }

        EditorEntitySortNotificationBus::MultiHandler::BusConnect(entityId);
    }

    // Takes an entity out but remembers enough to undo it. When P with children A and B is removed
    // from under G, A and B go to the root, m_orphanedChildren[P] holds both and
    // m_removedEntityParents[P] holds G. If P is added again, AddEntity brings A and B back to it.
    void EditorEntityModel::RemoveEntity(VQ::EntityId entityId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::RemoveEntity(VQ::EntityId)");
        const CallScope scope(*this);
        EditorEntityModelEntry& entry = GetInfo(entityId);
        if (!entry.IsConnected())
        {
            return;
        }

        // The entry stays valid while m_entries is not reset; a listener told of a move may reset it, and the
        // removal then ends, since the fresh model holds none of these entities.
        const VQ::u64 resets = m_resetCount;
        for (const VQ::EntityId& childId : entry.GetChildren())
        {
            ReparentChild(childId, VQ::EntityId(), entityId);
            if (resets != m_resetCount)
            {
                return;
            }
            NotifyChildChanged(childId);
            // This must follow ReparentChild, whose removal step erases the child from this very
            // set.
            m_orphanedChildren[entityId].insert(childId);
        }

        // Recorded before RemoveChildFromParent, which sets the entry's parent to the invalid id.
        m_removedEntityParents[entityId] = entry.GetParent();
        if (entityId.IsValid())
        {
            RemoveChildFromParent(entry.GetParent(), entityId);
            if (resets != m_resetCount)
            {
                return;
            }
        }

        entry.Disconnect();
        EditorEntitySortNotificationBus::MultiHandler::BusDisconnect(entityId);
    }

    // Places a child under a parent, tells listeners and updates the child order and slice data.
    // The root takes the child when the parent is not connected or when the link would close a
    // loop. The invalid id is refused as a child because it is the root itself.
    void EditorEntityModel::AddChildToParent(VQ::EntityId parentId, VQ::EntityId childId)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::AddChildToParent(VQ::EntityId, VQ::EntityId)");
        const CallScope scope(*this);
        VQ_Assert(parentId != childId, "AddChildToParent called with same child and parent");
        if (!childId.IsValid() || parentId == childId)
        {
            return;
        }

        EditorEntityModelEntry& childEntry = GetInfo(childId);
        EditorEntityModelEntry& parentEntry = GetInfo(parentId);

        // The parent may be added later, so the child is recorded as its orphan, and AddEntity
        // moves it over when the parent arrives.
        if (!parentEntry.IsConnected())
        {
            AddChildToParent(VQ::EntityId(), childId);
            m_orphanedChildren[parentId].insert(childId);
            return;
        }
        // If B already sits below A, placing A under B would make each the ancestor of the other.
        // UpdateSliceInfoHierarchy descends through the children and would then not come to an
        // end.
        if (IsBelow(parentId, childId))
        {
            VQ_Error(Window, false, "Entity [%llu] cannot be placed under entity [%llu], which is below it: their parent links loop. It is placed at the top level.",
                AsUll(childId), AsUll(parentId));
            AddChildToParent(VQ::EntityId(), childId);
            return;
        }

        childEntry.SetParentId(parentId);
        VQ::TransformBus::Event(childId, &VQ::TransformInterface::SetParentRelative, parentId);

        // A child that is already listed is not announced again, but its place in the order and
        // its slice data are still refreshed below.
        if (!parentEntry.HasChild(childId))
        {
            const VQ::u64 resets = m_resetCount;
            EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildBegin, parentId, childId);
            // Both entry references point into the map a reset clears, so they may be used after a
            // broadcast only when the count is unchanged.
            if (resets != m_resetCount)
            {
                return;
            }
            parentEntry.AddChild(childId);
            EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedAddChildEnd, parentId, childId);
            if (resets != m_resetCount)
            {
                return;
            }
        }

        const auto removed = m_removedEntityParents.find(childId);
        const bool returnsToSameParent = removed != m_removedEntityParents.end() && removed->second == parentId;
        if (returnsToSameParent)
        {
            // The return is what the record was kept for; afterwards the entity moves like any other, or a
            // later move back to this parent would leave it out of the child order.
            m_removedEntityParents.erase(removed);
            // Its place is kept when the order still holds it; an order that lost it takes it in again.
            AddEntityIdToSortInfo(parentId, childId, m_addEntitiesToBack);
        }
        else
        {
            // The requested position applies to one entity. Later ones go to the front or back as
            // m_addEntitiesToBack says.
            if (m_instantiationPositionPending)
            {
                AddEntityIdToSortInfo(parentId, childId, m_instantiationBeforeId);
                m_instantiationPositionPending = false;
            }
            else
            {
                AddEntityIdToSortInfo(parentId, childId, m_addEntitiesToBack);
            }
        }

        UpdateSliceInfoHierarchy(childId);
        // The entry is looked up by id again, which holds even if one of the calls above led to a
        // reset that freed childEntry.
        GetInfo(childId).UpdateOrderInfo(true);
    }

    // Takes a child from its parent and leaves it with the invalid id as parent. The caller's
    // parentId serves only to clear an orphan record; the rest uses the parent stored in the
    // child's entry.
    void EditorEntityModel::RemoveChildFromParent(VQ::EntityId parentId, VQ::EntityId childId)
    {
        const CallScope scope(*this);
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::RemoveChildFromParent(VQ::EntityId, VQ::EntityId)");
        if (parentId == childId)
        {
            VQ_Assert(false, "RemoveChildFromparent called with same child and parent");
            return;
        }
        if (!childId.IsValid())
        {
            VQ_Assert(false, "RemoveChildFromparent called with an invalid child entity id");
            return;
        }

        EditorEntityModelEntry& childEntry = GetInfo(childId);
        // The two parents differ for an orphan. If C waits for P under the root and is then moved
        // to Q, the caller names P while the entry names the root. Erasing C from P's set here
        // keeps a later return of P from pulling C away from Q.
        if (auto found = m_orphanedChildren.find(parentId); found != m_orphanedChildren.end())
        {
            found->second.erase(childId);
        }
        // The model's own record of the parent wins over the caller's.
        parentId = childEntry.GetParent();
        if (auto found = m_orphanedChildren.find(parentId); found != m_orphanedChildren.end())
        {
            found->second.erase(childId);
        }

        EditorEntityModelEntry& parentEntry = GetInfo(parentId);
        if (parentEntry.IsConnected() && parentEntry.HasChild(childId))
        {
            const VQ::u64 resets = m_resetCount;
            EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedRemoveChildBegin, parentId, childId);
            if (resets != m_resetCount)
            {
                return;
            }
            parentEntry.RemoveChild(childId);
            EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedRemoveChildEnd, parentId, childId);
            if (resets != m_resetCount)
            {
                return;
            }
        }

        // During prefab propagation the stored child order keeps the child, so that it finds its
        // old place when it is added again.
        if (!m_prefabPropagationInProgress)
        {
            RemoveEntityIdFromSortInfo(parentId, childId);
        }

        GetInfo(childId).SetParentId(VQ::EntityId());
        UpdateSliceInfoHierarchy(childId);
        // The child's own parent link is already cleared at this point, so the former parent is
        // handed over to start the walk upwards.
        RemoveFromAncestorCyclicDependencyList(parentId, childId);
    }

    // A move is a removal followed by an addition. If a listener resets the model in between, the
    // second half is dropped, as it would put an entity from before the reset into the new tree. A
    // request that names the entity as its own parent changes nothing.
    void EditorEntityModel::ReparentChild(VQ::EntityId entityId, VQ::EntityId newParentId, VQ::EntityId oldParentId)
    {
        const CallScope scope(*this);
        VQ_Assert(entityId != oldParentId,
            "ReparentChild gave us an oldParentId that is the same as the entityId. An entity cannot be a parent of itself, ignoring old parent");
        VQ_Assert(entityId != newParentId,
            "ReparentChild gave us an newParentId that is the same as the entityId. An entity cannot be a parent of itself, ignoring old parent");
        if (entityId != oldParentId && entityId != newParentId)
        {
            const VQ::u64 resets = m_resetCount;
            RemoveChildFromParent(oldParentId, entityId);
            if (resets == m_resetCount)
            {
                AddChildToParent(newParentId, entityId);
            }
        }
    }

    // Climbs the parent links from entityId until ancestorId is met or the chain ends. Entries are
    // looked up with find instead of GetInfo, so the question does not create entries for unknown
    // ids.
    bool EditorEntityModel::IsBelow(VQ::EntityId entityId, VQ::EntityId ancestorId)
    {
        bool below = false;
        VisitParentChain(entityId,
            [this](const VQ::EntityId& id)
            {
                const auto found = m_entries.find(id);
                return found == m_entries.end() ? VQ::EntityId() : found->second.GetParent();
            },
            [&below, ancestorId](const VQ::EntityId& id)
            {
                below = id == ancestorId;
                return !below;
            });
        return below;
    }

    // Refreshes the entity first and then its whole subtree, one level of recursion per level of
    // the tree. It relies on AddChildToParent refusing loops.
    void EditorEntityModel::UpdateSliceInfoHierarchy(VQ::EntityId entityId)
    {
        const CallScope scope(*this);
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::UpdateSliceInfoHierarchy(VQ::EntityId)");
        EditorEntityModelEntry& entry = GetInfo(entityId);
        entry.UpdateOrderInfo(false);
        entry.UpdateSliceInfo();
        for (const VQ::EntityId& childId : entry.GetChildren())
        {
            UpdateSliceInfoHierarchy(childId);
        }
    }

    // Takes a removed child, along with the ids in its own cyclic dependency list, off the lists
    // of its former ancestors. If C lists X, each ancestor visited gets two events, one for X and
    // one for C. An empty list at the parent ends it early and saves the walk.
    void EditorEntityModel::RemoveFromAncestorCyclicDependencyList(const VQ::EntityId& parentId, const VQ::EntityId& childId)
    {
        if (GetInfo(parentId).GetCyclicDependencyList().empty())
        {
            return;
        }
        EntityIdList removed = GetInfo(childId).GetCyclicDependencyList();
        removed.push_back(childId);

        VisitParentChain(parentId, GetModelParentId,
            [&removed](const VQ::EntityId& ancestorId)
            {
                for (const VQ::EntityId& id : removed)
                {
                    EditorEntityInfoRequestBus::Event(ancestorId, &EditorEntityInfoRequests::RemoveFromCyclicDependencyList, id);
                }
                return true;
            });
    }

    void EditorEntityModel::EntityParentChanged(VQ::EntityId entityId, VQ::EntityId newParentId, VQ::EntityId oldParentId)
    {
        const CallScope scope(*this);
        // An entity that is still queued is skipped, because ProcessQueuedEntityAdds asks its
        // transform for the parent when it sorts the batch.
        if (GetInfo(entityId).IsConnected())
        {
            ReparentChild(entityId, newParentId, oldParentId);
        }
    }

    // Sets the parent and the sibling position for the next entity to be placed. A separate flag
    // marks the request as pending, since an invalid parent id is a valid choice that means the
    // top level.
    void EditorEntityModel::SetEntityInstantiationPosition(VQ::EntityId parentId, VQ::EntityId beforeEntityId)
    {
        m_instantiationBeforeId = beforeEntityId;
        m_instantiationParentId = parentId;
        m_instantiationPositionPending = true;
    }

    void EditorEntityModel::ClearEntityInstantiationPosition()
    {
        m_instantiationBeforeId = VQ::EntityId();
        m_instantiationParentId = VQ::EntityId();
        m_instantiationPositionPending = false;
    }

    // Passes a change of one parent's child order on to its children and then to the parent
    // itself. The parent is known only from the id the bus is currently dispatching to, so a call
    // from outside the bus does nothing.
    void EditorEntityModel::ChildEntityOrderArrayUpdated()
    {
        const CallScope scope(*this);
        if (!m_childReorderHandlingEnabled)
        {
            return;
        }
        const VQ::EntityId* busId = EditorEntitySortNotificationBus::GetCurrentBusId();
        if (!busId)
        {
            return;
        }
        VQ::EntityId parentId = *busId;
        // The top-level order is announced under the root's sort entity, while the model files
        // those children under the invalid id.
        if (parentId == GetRootSortEntityId())
        {
            parentId = VQ::EntityId();
        }
        // A listener told of a child's move may reset or release the model: the rest is not its own any more.
        const VQ::u64 resets = m_resetCount;
        for (const VQ::EntityId& childId : GetInfo(parentId).GetChildren())
        {
            GetInfo(childId).UpdateOrderInfo(true);
            if (resets != m_resetCount)
            {
                return;
            }
        }
        GetInfo(parentId).OnChildSortOrderChanged();
    }

    void EditorEntityModel::OnEntityContextLoadedFromStream(const VqFramework::EntityList& /*entities*/)
    {
        // AddEntity connects the root under the invalid id, but its order changes arrive under the
        // sort entity's id. That connection is made after each load, as Reset drops all sort
        // connections.
        EditorEntitySortNotificationBus::MultiHandler::BusConnect(GetRootSortEntityId());
    }

    void EditorEntityModel::OnEntityContextReset()
    {
        Reset();
    }

    void EditorEntityModel::OnPrepareForContextReset()
    {
        Reset();
    }

    void EditorEntityModel::OnEntityStreamLoadBegin()
    {
        Reset();
    }

    void EditorEntityModel::OnEntityStreamLoadFailed()
    {
        // Entities taken in before the load failed are dropped again, which leaves just the root.
        Reset();
    }

    // Listeners are told of a reset, but the entries stay and m_resetCount is not raised. They
    // hear one begin and end pair around the reordering of the loaded tree.
    void EditorEntityModel::OnEntityStreamLoadSuccess()
    {
        const CallScope scope(*this);
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::OnEntityStreamLoadSuccess()");
        m_childReorderHandlingEnabled = false;
        EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoResetBegin);
        if (m_retired)
        {
            return;
        }
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EditorEntityModel::OnEntityStreamLoadSuccess:UpdateChildOrderInfo");
            // The child orders of all connected entries are brought up to date before any entry
            // refreshes its own order info below. The map yields entries in no set order, so a
            // single pass could reach a child ahead of its parent.
            for (auto& [entityId, entry] : m_entries)
            {
                if (entry.IsConnected())
                {
                    entry.UpdateChildOrderInfo(m_addEntitiesToBack);
                }
            }
        }
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "EditorEntityModel::OnEntityStreamLoadSuccess:UpdateOrderInfo");
            for (auto& [entityId, entry] : m_entries)
            {
                if (entry.IsConnected())
                {
                    entry.UpdateOrderInfo(false);
                }
            }
        }
        EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoResetEnd);
        m_childReorderHandlingEnabled = true;
    }

    // Affects only later insertions into a child order and the next finished stream load. Entities
    // already placed are not moved.
    void EditorEntityModel::SetForceAddEntitiesToBackFlag(bool forceAddToBack)
    {
        m_addEntitiesToBack = forceAddToBack;
    }

    void EditorEntityModel::OnEditorOnlyChanged(VQ::EntityId entityId, bool isEditorOnly)
    {
        const CallScope scope(*this);
        // GetInfo creates an entry for an id it does not know, so a change that arrives before the
        // entity is added is kept on the entry that AddEntity later connects, unless a reset comes
        // first.
        GetInfo(entityId).OnEditorOnlyChanged(isEditorOnly);
    }

    void EditorEntityModel::OnEntityRuntimeActivationChanged(VQ::EntityId entityId, bool activeOnStart)
    {
        const CallScope scope(*this);
        GetInfo(entityId).OnEntityRuntimeActivationChanged(activeOnStart);
    }

    void EditorEntityModel::OnEntityTransformChanged(const EntityIdList& entityIds)
    {
        const CallScope scope(*this);
        for (const VQ::EntityId& entityId : entityIds)
        {
            GetInfo(entityId).OnTransformChanged();
        }
    }

    void EditorEntityModel::OnEntityComponentAdded(const VQ::EntityId& entityId, const VQ::ComponentId& componentId)
    {
        const CallScope scope(*this);
        GetInfo(entityId).OnComponentCompositionChanged(componentId, ComponentCompositionAction::Added);
    }

    void EditorEntityModel::OnEntityComponentRemoved(const VQ::EntityId& entityId, const VQ::ComponentId& componentId)
    {
        const CallScope scope(*this);
        GetInfo(entityId).OnComponentCompositionChanged(componentId, ComponentCompositionAction::Removed);
    }

    void EditorEntityModel::OnEntityComponentEnabled(const VQ::EntityId& entityId, const VQ::ComponentId& componentId)
    {
        const CallScope scope(*this);
        EditorEntityModelEntry& entry = GetInfo(entityId);
        // Enabling and disabling a component are both treated as a property change, and only for
        // entries that can process overrides at the moment.
        if (entry.CanProcessOverrides())
        {
            entry.OnEntityComponentPropertyChanged(componentId);
        }
    }

    void EditorEntityModel::OnEntityComponentDisabled(const VQ::EntityId& entityId, const VQ::ComponentId& componentId)
    {
        const CallScope scope(*this);
        EditorEntityModelEntry& entry = GetInfo(entityId);
        if (entry.CanProcessOverrides())
        {
            entry.OnEntityComponentPropertyChanged(componentId);
        }
    }

    void EditorEntityModel::OnPrefabInstancePropagationBegin()
    {
        // Read by RemoveChildFromParent, which leaves the stored child order untouched until
        // OnPrefabInstancePropagationEnd clears the flag.
        m_prefabPropagationInProgress = true;
    }

    void EditorEntityModel::OnPrefabInstancePropagationEnd()
    {
        m_prefabPropagationInProgress = false;
    }

    // Records the child on each of the listed entities. The tree itself does not change, and an
    // empty list does nothing.
    void EditorEntityModel::AddToChildrenWithOverrides(const EntityIdList& parentEntityIds, const VQ::EntityId childId)
    {
        const CallScope scope(*this);
        for (const VQ::EntityId& parentId : parentEntityIds)
        {
            GetInfo(parentId).AddChildWithOverrides(childId);
        }
    }

    void EditorEntityModel::RemoveFromChildrenWithOverrides(const EntityIdList& parentEntityIds, const VQ::EntityId childId)
    {
        const CallScope scope(*this);
        for (const VQ::EntityId& parentId : parentEntityIds)
        {
            GetInfo(parentId).RemoveChildWithOverrides(childId);
        }
    }
} // namespace VqToolsFramework
