/*
 * Serves as the registered PrefabPublicInterface: it splits a selection into loose entities and
 * nested instances, and makes or removes the links that tie nested instances to a template.
 * Registration fills the service pointers that the other methods share and unregistration clears
 * them, so the operations belong between the two. CreateLink leaves the new link's id on the
 * instance, and RemoveLink later finds the link through that id.
 */
#include <VqToolsFramework/Prefab/PrefabPublicHandler.h>

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceDomGeneratorInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>
#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/Prefab/Undo/PrefabUndoHelpers.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>

#include <cstdio>
#include <deque>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        // The arguments go through C varargs, so callers pass plain values such as c_str()
        // pointers and integers cast to the width the format names. The buffer holds 511
        // characters and the terminator; snprintf cuts a longer message, such as one with a very
        // long entity name, instead of overrunning.
        template<class... Args>
        PrefabOperationResult Failure(const char* format, Args... args)
        {
            char message[512];
            std::snprintf(message, sizeof(message), format, args...);
            return PrefabOperationResult::Failure(message);
        }
    } // namespace

    PrefabPublicHandler::PrefabPublicHandler()
    {
        VQ::ApplicationTypeQuery applicationType;
        VQ::ComponentApplicationBus::Broadcast(&VQ::ComponentApplicationRequests::QueryApplicationType, applicationType);
        // Deferral is the default: when nothing answers the query and the type stays invalid,
        // selection is deferred just as in the editor. Only a valid type other than the editor
        // turns it off.
        m_isSelectionDeferred = !applicationType.IsValid() || applicationType.IsEditor();
    }

    PrefabPublicHandler::~PrefabPublicHandler()
    {
        // Destroyed while still registered, the registry would hand the dead handler out and refuse the next one.
        if (VQ::Interface<PrefabPublicInterface>::Get() == this)
        {
            UnregisterPrefabPublicHandlerInterface();
        }
    }

    void PrefabPublicHandler::RegisterPrefabPublicHandlerInterface()
    {
        // Goes ahead of the lookups below, so that the focus interfaces it registers can be found
        // by them.
        m_prefabFocusHandler.RegisterPrefabFocusInterface();

        m_instanceEntityMapperInterface = VQ::Interface<InstanceEntityMapperInterface>::Get();
        VQ_Assert(m_instanceEntityMapperInterface, "PrefabPublicHandler - Could not get InstanceEntityMapperInterface.");
        m_instanceToTemplateInterface = VQ::Interface<InstanceToTemplateInterface>::Get();
        VQ_Assert(m_instanceToTemplateInterface, "PrefabPublicHandler - Could not get InstanceToTemplateInterface.");
        m_instanceDomGeneratorInterface = VQ::Interface<InstanceDomGeneratorInterface>::Get();
        VQ_Assert(m_instanceDomGeneratorInterface, "PrefabPublicHandler - Could not get InstanceDomGeneratorInterface.");
        m_prefabLoaderInterface = VQ::Interface<PrefabLoaderInterface>::Get();
        VQ_Assert(m_prefabLoaderInterface, "PrefabPublicHandler - Could not get PrefabLoaderInterface.");
        m_prefabFocusInterface = VQ::Interface<PrefabFocusInterface>::Get();
        VQ_Assert(m_prefabFocusInterface, "PrefabPublicHandler - Could not get PrefabFocusInterface.");
        m_prefabFocusPublicInterface = VQ::Interface<PrefabFocusPublicInterface>::Get();
        VQ_Assert(m_prefabFocusPublicInterface, "PrefabPublicHandler - Could not get PrefabFocusPublicInterface.");
        m_prefabSystemComponentInterface = VQ::Interface<PrefabSystemComponentInterface>::Get();
        VQ_Assert(m_prefabSystemComponentInterface, "PrefabPublicHandler - Could not get PrefabSystemComponentInterface.");

        m_prefabUndoCache.Initialize();

        // Comes last, so whoever finds this handler in the registry gets one with its pointers and
        // undo cache already set up.
        const auto registered = VQ::Interface<PrefabPublicInterface>::Register(this);
        // The condition is repeated in the argument because GetError may be read only when
        // registration failed.
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
    }

    void PrefabPublicHandler::UnregisterPrefabPublicHandlerInterface()
    {
        // Teardown mirrors registration: the handler leaves the registry first, so no new caller
        // can find it while its cache and pointers go away, and the focus handler, registered
        // first, goes last.
        const auto unregistered = VQ::Interface<PrefabPublicInterface>::Unregister(this);
        VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.IsSuccess() ? "" : unregistered.GetError().c_str());

        m_prefabUndoCache.Destroy();

        m_instanceEntityMapperInterface = nullptr;
        m_instanceToTemplateInterface = nullptr;
        m_instanceDomGeneratorInterface = nullptr;
        m_prefabFocusInterface = nullptr;
        m_prefabFocusPublicInterface = nullptr;
        m_prefabLoaderInterface = nullptr;
        m_prefabSystemComponentInterface = nullptr;

        m_prefabFocusHandler.UnregisterPrefabFocusInterface();
    }

    // An entity is a container when the instance that owns it names it as its own container. An
    // entity without an owning instance, or a call made while no mapper is held, gives false.
    bool PrefabPublicHandler::IsInstanceContainerEntity(VQ::EntityId entityId) const
    {
        InstanceOptionalReference owner =
            m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entityId) : std::nullopt;
        return owner && owner->get().GetContainerEntityId() == entityId;
    }

    // Walks breadth first from the input entities. One owned directly by the common root instance
    // is kept and its children are queued; one owned deeper down is replaced by the nested
    // instance directly below the common root. Both results come out of unordered sets, so they
    // hold no duplicates but have no dependable order. A failure inside the loop leaves the output
    // vectors as they were.
    PrefabOperationResult PrefabPublicHandler::RetrieveAndSortPrefabEntitiesAndInstances(const VQStd::vector<VQ::Entity*>& inputEntities,
        Instance& commonRootEntityOwningInstance, VQStd::vector<VQ::Entity*>& outEntities, VQStd::vector<Instance*>& outInstances) const
    {
        if (inputEntities.empty())
        {
            return PrefabOperationResult::Failure("An empty list of input entities is provided to retrieve the prefab entities and instances.");
        }
        VQ::EntityId focusedContainerEntityId;
        if (m_prefabFocusPublicInterface)
        {
            // Stays null if no editor entity context answers the broadcast.
            VqFramework::EntityContextId contextId = VQ::Uuid::CreateNull();
            EditorEntityContextRequestBus::BroadcastResult(contextId, &EditorEntityContextRequests::GetEditorEntityContextId);
            focusedContainerEntityId = m_prefabFocusPublicInterface->GetFocusedPrefabContainerEntityId(contextId);
        }

        std::deque<VQ::Entity*> queue;
        for (VQ::Entity* entity : inputEntities)
        {
            // Null entries and the container of the focused prefab are dropped without an error.
            // An input made up of nothing else leaves the queue empty and ends in the failure at
            // the bottom.
            if (entity && entity->GetId() != focusedContainerEntityId)
            {
                queue.push_back(entity);
            }
        }

        VQStd::unordered_set<VQ::Entity*> entities;
        VQStd::unordered_set<Instance*> instances;
        while (!queue.empty())
        {
            VQ::Entity* entity = queue.front();
            queue.pop_front();

            InstanceOptionalReference owner =
                m_instanceEntityMapperInterface ? m_instanceEntityMapperInterface->FindOwningInstance(entity->GetId()) : std::nullopt;
            if (!owner)
            {
                return Failure("An error occurred while retrieving entities and prefab instances : Owning instance of entity with name '%s' and id "
                               "'%llu' couldn't be found",
                    entity->GetName().c_str(), static_cast<unsigned long long>(VQ::u64(entity->GetId())));
            }

            if (&owner->get() == &commonRootEntityOwningInstance)
            {
                // Stops an entity from being expanded twice. With a parent P and its child C both
                // selected, C is queued once from the input and once as a child of P, but is
                // stored, and its children queued, only the first time.
                if (entities.insert(entity).second)
                {
                    EntityIdList children;
                    EditorEntityInfoRequestBus::EventResult(children, entity->GetId(), &EditorEntityInfoRequests::GetChildren);
                    for (const VQ::EntityId& childId : children)
                    {
                        if (VQ::Entity* child = childId.IsValid() ? GetEntityById(childId) : nullptr)
                        {
                            queue.push_back(child);
                        }
                    }
                }
                continue;
            }

            // Climbs to the ancestor whose parent is the common root. With B nested in A and A
            // nested in the root, an entity of B starts at B, whose parent A is not the root,
            // moves up to A, and A is stored. Children are not queued on this path, since the
            // stored instance stands for all it contains.
            Instance* current = &owner->get();
            while (true)
            {
                InstanceOptionalReference parent = current->GetParentInstance();
                // Running out of parents means the common root is not above the owner, for
                // instance when the entity belongs to an instance that encloses the common root or
                // to a separate hierarchy.
                if (!parent)
                {
                    return Failure("Entity with name '%s' and id '%llu' has an owning instance that doesn't belong to the instance hierarchy of the "
                                   "selected entities.",
                        entity->GetName().c_str(), static_cast<unsigned long long>(VQ::u64(entity->GetId())));
                }
                if (&parent->get() == &commonRootEntityOwningInstance)
                {
                    instances.insert(current);
                    break;
                }
                current = &parent->get();
            }
        }

        outEntities.assign(entities.begin(), entities.end());
        outInstances.assign(instances.begin(), instances.end());
        if (entities.empty() && instances.empty())
        {
            return PrefabOperationResult::Failure("An empty list of entities and prefab instances were retrieved from the selected entities");
        }
        return PrefabOperationResult::Success();
    }

    // With undo support the link is made through the undo helper and undoBatch; otherwise it is
    // made directly and undoBatch is ignored. The patch is taken by value, so the undo path can
    // move it on.
    void PrefabPublicHandler::CreateLink(
        Instance& sourceInstance, TemplateId targetTemplateId, UndoSystem::URSequencePoint* undoBatch, PrefabDom patch, bool isUndoRedoSupportNeeded)
    {
        LinkId linkId = InvalidLinkId;
        if (isUndoRedoSupportNeeded)
        {
            // The helper takes the source template before the target, while the system component
            // below takes the target first. Both ids have the same type, so a swapped pair would
            // still compile.
            linkId = PrefabUndoHelpers::CreateLink(
                sourceInstance.GetTemplateId(), targetTemplateId, std::move(patch), sourceInstance.GetInstanceAlias(), undoBatch);
        }
        else if (m_prefabSystemComponentInterface)
        {
            linkId = m_prefabSystemComponentInterface->CreateLink(
                targetTemplateId, sourceInstance.GetTemplateId(), sourceInstance.GetInstanceAlias(), patch, InvalidLinkId);
            // The direct path has to pass the change on to the target's users itself.
            m_prefabSystemComponentInterface->PropagateTemplateChanges(targetTemplateId);
        }
        // Without undo support and without a system component this stores InvalidLinkId, replacing
        // any id the instance had.
        sourceInstance.SetLinkId(linkId);
    }

    void PrefabPublicHandler::RemoveLink(
        const Instance& sourceInstance, TemplateId targetTemplateId, UndoSystem::URSequencePoint* undoBatch)
    {
        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(sourceInstance.GetLinkId())
                                                              : std::nullopt;
        if (!link)
        {
            VQ_Assert(false, "A valid link was not found for one of the instances provided as input for the CreatePrefab operation.");
            // Nothing has been added to the undo batch at this point.
            return;
        }
        PrefabDom linkDom;
        link->get().GetLinkDom(linkDom, linkDom.GetAllocator());
        // A separate document with its own allocator, because linkDom ends with this function
        // while the patches are moved into the undo helper. A link without patches hands over the
        // document as it was constructed.
        PrefabDom patches;
        if (PrefabDomValueConstReference linkPatches = PrefabDomUtils::FindPrefabDomValue(linkDom, PrefabDomUtils::PatchesName))
        {
            VQ::JsonDeepCopy(patches, linkPatches->get(), patches.GetAllocator());
        }
        PrefabUndoHelpers::RemoveLink(sourceInstance.GetTemplateId(), targetTemplateId, sourceInstance.GetInstanceAlias(),
            sourceInstance.GetLinkId(), std::move(patches), undoBatch);
    }
} // namespace VqToolsFramework::Prefab
