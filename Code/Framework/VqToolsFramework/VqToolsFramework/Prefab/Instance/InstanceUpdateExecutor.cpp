/*
 * Rebuilds live prefab instances after their templates changed, in batches taken from a queue.
 * Template changes put instances into the queue, where each appears at most once, and an update
 * call takes them from the front, generates a document for each from its template and loads it
 * into the existing instance. Listeners are told when a propagation begins and ends, and the
 * entity selection is saved and put back around it. Pauses and a flag against nested calls make an
 * update return early with the queue untouched. Registration must precede the updates, as it
 * fetches the services they depend on.
 */
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutor.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceDomGeneratorInterface.h>
#include <VqToolsFramework/Prefab/Instance/TemplateInstanceMapperInterface.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Template/Template.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Memory/AllocatorManager.h>

#include <rapidjson/allocators.h>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace VqToolsFramework::Prefab
{
    // The batch count caps how many queue entries one update takes: zero means everything queued
    // at that moment, a negative number means none. The handler captures this object but is not
    // connected to an event yet.
    InstanceUpdateExecutor::InstanceUpdateExecutor(int instanceCountToUpdateInBatch)
        // Play-in-editor holds its own pause: its end must not lift the pause of an edit still under way, nor the end
        // of an edit made meanwhile lift play-in-editor's.
        : m_gameModeHandler([this](GameModeState state) { m_pausedByGameMode = state == GameModeState::Started; })
        , m_batchCount(instanceCountToUpdateInBatch)
    {
    }

    InstanceUpdateExecutor::~InstanceUpdateExecutor()
    {
        // Destroyed while still registered, the registry would hand the dead executor out and refuse the next one.
        if (VQ::Interface<InstanceUpdateExecutorInterface>::Get() == this)
        {
            UnregisterInstanceUpdateExecutorInterface();
        }
    }

    void InstanceUpdateExecutor::RegisterInstanceUpdateExecutorInterface()
    {
        // Only the registered executor hears of instances that leave their templates: a refused one that went on
        // with the services would rebuild instances that may have been freed.
        if (!VQ::Interface<InstanceUpdateExecutorInterface>::Register(this).IsSuccess())
        {
            return;
        }

        // Looked up after registration succeeded. A service that is absent stays null, and the
        // queueing and update code checks for that where it first needs it.
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface,
            "Prefab - InstanceUpdateExecutor::RegisterInstanceUpdateExecutorInterface - Prefab System Component Interface could not be found. Check "
            "that it is being correctly initialized.");
        m_templateInstanceMapperInterface = VQ::Interface<TemplateInstanceMapperInterface>::Get();
        VQ_Assert(m_templateInstanceMapperInterface,
            "Prefab - InstanceUpdateExecutor::RegisterInstanceUpdateExecutorInterface - Template Instance Mapper Interface could not be found. Check "
            "that it is being correctly initialized.");
        m_instanceDomGeneratorInterface = VQ::Interface<InstanceDomGeneratorInterface>::Get();
        VQ_Assert(m_instanceDomGeneratorInterface,
            "Prefab - InstanceUpdateExecutor::RegisterInstanceUpdateExecutorInterface - Instance Dom Generator Interface could not be found. Check "
            "that it is being correctly initialized.");
    }

    void InstanceUpdateExecutor::UnregisterInstanceUpdateExecutorInterface()
    {
        if (VQ::Interface<InstanceUpdateExecutorInterface>::Get() != this)
        {
            return; // never registered, or refused: another executor's state is not this one's to clear
        }
        // The handler's callback writes to this object, so it is cut off before the state it
        // changes is reset.
        m_gameModeHandler.Disconnect();
        // Unregistered, the executor hears of no instance that leaves its template, so what it queued may be freed
        // before it is registered again; and with the game-mode handler gone, a pause play-in-editor set would never
        // be lifted.
        m_updateQueue.clear();
        m_queuedInstances.clear();
        m_pausedByGameMode = false;
        m_instanceDomGeneratorInterface = nullptr;
        m_templateInstanceMapperInterface = nullptr;
        m_prefabSystemComponentInterface = nullptr;
        VQ::Interface<InstanceUpdateExecutorInterface>::Unregister(this);
    }

    // Tried on each update, because the ownership service may not exist yet when the executor is
    // registered. Once connected, the call costs a single check.
    void InstanceUpdateExecutor::LazyConnectGameModeEventHandler()
    {
        if (m_gameModeHandler.IsConnected())
        {
            return;
        }
        if (auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get())
        {
            ownership->ConnectGameModeEventHandler(m_gameModeHandler);
        }
    }

    void InstanceUpdateExecutor::AddInstanceToQueue(InstanceOptionalReference instance)
    {
        if (!instance)
        {
            VQ_Warning("Prefab", false, "InstanceUpdateExecutor::AddInstanceToQueue - Caller tried to insert null instance into the queue.");
            return;
        }
        AddInstanceToQueue(&instance->get());
    }

    // The set and the queue hold the same instances: the set answers "already queued?" quickly,
    // the queue keeps the order. Queueing A, B and A again leaves A, B, so a repeated request does
    // not move an instance back.
    void InstanceUpdateExecutor::AddInstanceToQueue(Instance* instance)
    {
        if (m_queuedInstances.insert(instance).second)
        {
            m_updateQueue.push_back(instance);
        }
    }

    void InstanceUpdateExecutor::AddTemplateInstancesToQueue(TemplateId instanceTemplateId, InstanceOptionalConstReference instanceToExclude)
    {
        TemplateInstanceMapperInterface::InstanceSetConstReference instances =
            m_templateInstanceMapperInterface ? m_templateInstanceMapperInterface->FindInstancesOwnedByTemplate(instanceTemplateId) : std::nullopt;
        if (!instances)
        {
            VQ_Warning("Prefab", false,
                "InstanceUpdateExecutor::AddTemplateInstancesToQueue - Could not find Template with Id '%llu' in Template Instance Mapper.",
                IdForPrint(instanceTemplateId));
            return;
        }
        // Null when nothing is to be left out, which then matches none of the mapped instances.
        const Instance* excluded = instanceToExclude ? &instanceToExclude->get() : nullptr;
        for (Instance* instance : instances->get())
        {
            if (instance != excluded)
            {
                AddInstanceToQueue(instance);
            }
        }
    }

    // Must reach both containers, or a later request for the same address would be taken for a
    // duplicate and dropped. It may run in the middle of an update, because the update loop
    // rereads the front of the queue and keeps no iterator into it.
    void InstanceUpdateExecutor::RemoveTemplateInstanceFromQueue(Instance* instance)
    {
        if (m_queuedInstances.erase(instance) == 0)
        {
            return;
        }
        m_updateQueue.erase(std::remove(m_updateQueue.begin(), m_updateQueue.end(), instance), m_updateQueue.end());
    }

    // Remembers the root's source path so that the update can recognise the root instance by
    // comparing paths. Without a root the path stays as it was, and just the flag is reset.
    void InstanceUpdateExecutor::QueueRootPrefabLoadedNotificationForNextPropagation()
    {
        m_rootPrefabLoadedSent = false;
        if (auto* ownership = VQ::Interface<PrefabEditorEntityOwnershipInterface>::Get())
        {
            if (InstanceOptionalReference root = ownership->GetRootPrefabInstance())
            {
                m_rootPrefabSourcePath = root->get().GetTemplateSourcePath();
            }
        }
    }

    bool InstanceUpdateExecutor::UpdateTemplateInstancesInQueue()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "InstanceUpdateExecutor::UpdateTemplateInstancesInQueue");
        // Done ahead of the pause checks so that game-mode changes are heard even while
        // propagation is paused.
        LazyConnectGameModeEventHandler();

        // Being paused or already updating is no failure. The queue keeps its entries for a later
        // call, and a listener that calls back in here during an update cannot start a second one.
        if (m_isUpdating || m_pausePropagation || m_pausedByGameMode)
        {
            return true;
        }
        m_isUpdating = true;
        // Fixed before any listener runs. With a batch count of 0 and 7 queued, the limit is 7 and
        // instances queued meanwhile wait for the next call; with a count of 5, 2 of the 7 remain;
        // a count of -3 is clamped to 0 and leaves through the check below.
        const std::size_t limit = m_batchCount == 0 ? m_updateQueue.size() : static_cast<std::size_t>(std::max(m_batchCount, 0));
        if (limit < 1)
        {
            m_isUpdating = false;
            return true;
        }

        // A listener may destroy the executor (with the prefab system that owns it): nothing of it is touched then.
        const std::weak_ptr<const void> alive = m_alive.Watch();
        PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnPrefabInstancePropagationBegin);
        if (alive.expired())
        {
            return true;
        }
        // Copied up front, since rebuilding may remove and recreate selected entities and so
        // disturb the selection.
        EntityIdList selectedEntities;
        ToolsApplicationRequestBus::BroadcastResult(selectedEntities, &ToolsApplicationRequests::GetSelectedEntities);

        bool succeeded = true;
        const std::size_t startingLength = m_updateQueue.size();
        // Neighbouring entries often share a template, so the last one found is kept: instances of
        // templates 4, 4, 9 need two lookups instead of three.
        TemplateId currentTemplateId = InvalidTemplateId;
        Template* currentTemplate = nullptr;
        // Failed entries count towards the limit too, so a run of bad ones cannot stretch a batch.
        // The emptiness check is needed besides the limit because listeners may take instances out
        // of the queue.
        for (std::size_t updated = 0; updated < limit && !m_updateQueue.empty(); ++updated)
        {
            // Taken out of both containers before the rebuild, so that a request arriving during
            // it queues the instance again instead of being dropped as a duplicate.
            Instance* instance = m_updateQueue.front();
            m_updateQueue.pop_front();
            m_queuedInstances.erase(instance);
            if (!instance)
            {
                VQ_Assert(false, "Invalid instance on update queue.");
                succeeded = false;
                continue;
            }

            const TemplateId instanceTemplateId = instance->GetTemplateId();
            if (instanceTemplateId != currentTemplateId || !currentTemplate)
            {
                TemplateReference found =
                    m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindTemplate(instanceTemplateId) : std::nullopt;
                if (!found)
                {
                    VQ_Error("Prefab", false,
                        "InstanceUpdateExecutor::UpdateTemplateInstancesInQueue - Could not find Template using Id '%llu'. Unable to update Instance.",
                        IdForPrint(instanceTemplateId));
                    succeeded = false;
                    continue;
                }
                currentTemplateId = instanceTemplateId;
                currentTemplate = &found->get();
            }

            TemplateInstanceMapperInterface::InstanceSetConstReference instances =
                m_templateInstanceMapperInterface ? m_templateInstanceMapperInterface->FindInstancesOwnedByTemplate(currentTemplateId) : std::nullopt;
            if (!instances)
            {
                VQ_Assert(false, "Prefab Instances corresponding to template with id %llu couldn't be found.", IdForPrint(currentTemplateId));
                succeeded = false;
                continue;
            }
            // The mapper has the last word on which instances belong to the template. One that it
            // no longer lists is dropped without a rebuild.
            if (instances->get().find(instance) == instances->get().end())
            {
                succeeded = false;
                continue;
            }

            // Declared before the document that allocates from it, so it is destroyed after it.
            // The pool grows in chunks of 65536 bytes and is released whole at the end of the
            // iteration, which keeps one instance's document from piling onto the next.
            rapidjson::MemoryPoolAllocator<> pool(65536);
            PrefabDom instanceDom(&pool);
            if (m_instanceDomGeneratorInterface)
            {
                m_instanceDomGeneratorInterface->GetInstanceDomFromTemplate(instanceDom, *instance);
            }
            // Also catches a missing generator: a document nobody filled is a JSON null, not an
            // object.
            if (!instanceDom.IsObject())
            {
                VQ_Assert(false, "InstanceUpdateExecutor::UpdateTemplateInstancesInQueue - Could not load Instance DOM from the given Instance.");
                succeeded = false;
                continue;
            }

            // Gathers the entities that the load creates, so that the editor context can be told
            // about them in one call below.
            EntityList newEntities;
            if (!PrefabDomUtils::LoadInstanceFromPrefabDom(*instance, newEntities, instanceDom, PrefabDomUtils::LoadFlags::SelectiveLoading))
            {
                continue;
            }

            // The rebuilt nested instances come back without link ids; the template knows them by alias.
            instance->GetNestedInstances(
                [this, currentTemplate](std::unique_ptr<Instance>& nested)
                {
                    // Nested instances that still carry a link id are left alone; the search is
                    // for those without one.
                    if (!nested || nested->GetLinkId() != InvalidLinkId)
                    {
                        return;
                    }
                    for (const LinkId linkId : currentTemplate->GetLinks())
                    {
                        LinkReference link = m_prefabSystemComponentInterface->FindLink(linkId);
                        // The link's instance name and the nested instance's alias are the same
                        // key. A nested instance "B" takes the id of the template link named "B",
                        // and the search ends at the first match.
                        if (link && link->get().GetInstanceName() == nested->GetInstanceAlias())
                        {
                            nested->SetLinkId(linkId);
                            break;
                        }
                    }
                });

            // Listeners of the rebuilt entities may destroy the instance: it is not read after them.
            const bool isRootPrefab = instance->GetTemplateSourcePath() == m_rootPrefabSourcePath;
            EditorEntityContextRequestBus::Broadcast(&EditorEntityContextRequests::HandleEntitiesAdded, newEntities);
            // Leaves without clearing the updating flag, as the flag is gone together with the
            // executor. The result returned is a local variable and still valid.
            if (alive.expired())
            {
                return succeeded;
            }

            if (!m_rootPrefabLoadedSent && isRootPrefab)
            {
                // Set before the broadcast: a listener that asks for the notification again resets
                // the flag, and setting it afterwards would undo that request.
                m_rootPrefabLoadedSent = true;
                PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnRootPrefabInstanceLoaded);
                if (alive.expired())
                {
                    return succeeded;
                }
            }
        }

        // Entities that did not come back are taken out of the saved selection: with 1, 2 and 3
        // selected and 2 gone, 1 and 3 are selected again.
        selectedEntities.erase(std::remove_if(selectedEntities.begin(), selectedEntities.end(),
                                   [](const VQ::EntityId& id) { return !id.IsValid() || GetEntityById(id) == nullptr; }),
            selectedEntities.end());
        PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnPrefabInstancePropagationEnd);
        if (alive.expired())
        {
            return succeeded;
        }
        // Comes after the end notification, so listeners of that event run before the selection is
        // restored.
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::SetSelectedEntities, selectedEntities);
        if (alive.expired())
        {
            return succeeded;
        }
        // Cleared after the last broadcast, so calls made by listeners of the end or selection
        // events still return early.
        m_isUpdating = false;

        // Memory is handed back once a backlog is worked off, not after each batch. With 7 queued
        // and a batch count of 5, the first call leaves 2 and skips this; the second empties the
        // queue and does it. A call that found nothing queued skips it as well.
        if (startingLength != 0 && m_updateQueue.empty())
        {
            if (VQ::AllocatorManager::IsReady())
            {
                VQ::AllocatorManager::Instance().GarbageCollect();
            }
#if defined(__GLIBC__)
            // Asks glibc to return free heap memory to the system, with 0 bytes of slack kept at
            // the top of the heap.
            malloc_trim(0);
#endif
        }
        return succeeded;
    }
} // namespace VqToolsFramework::Prefab
