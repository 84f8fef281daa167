/*
 * Passes editor requests to delete or duplicate entities on to the prefab system. Calls for one
 * id, a list or the selection all become an id list and end in one of two private methods, one for
 * deleting and one for duplicating. Only duplication checks the ids first. The object keeps no
 * state of its own, and other code can find it through the registry only after Start.
 */
#include <VqToolsFramework/Application/EditorEntityManager.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework
{
    namespace
    {
        EntityIdList SelectedEntities()
        {
            // Starts empty, so the callers get an empty list when nothing on the bus answers.
            EntityIdList selection;
            ToolsApplicationRequestBus::BroadcastResult(selection, &ToolsApplicationRequests::GetSelectedEntities);
            return selection;
        }
    } // namespace

    // Runs before any duplication starts, which makes a request all or nothing: with three ids of
    // which the second has no entity, the second is reported, the third is never looked up and
    // none is duplicated.
    bool AreEntitiesValidForDuplication(const EntityIdList& entityIds)
    {
        for (const VQ::EntityId& entityId : entityIds)
        {
            if (!GetEntityById(entityId))
            {
                // The cast makes the argument match %llu exactly, which a variadic call does not
                // do by itself.
                VQ_Error("Entity", false,
                    "Entity with id '%llu' is not found. This can happen when you try to duplicate the entity before it is created. Please "
                    "ensure entities are created before trying to duplicate them.",
                    static_cast<unsigned long long>(VQ::u64(entityId)));
                return false;
            }
        }
        return true;
    }

    EditorEntityManager::~EditorEntityManager()
    {
        // A manager that was never started, or whose registration was refused, must not withdraw
        // the one that is registered.
        if (VQ::Interface<EditorEntityAPI>::Get() == this)
        {
            VQ::Interface<EditorEntityAPI>::Unregister(this);
        }
    }

    void EditorEntityManager::Start()
    {
        // Nothing branches on this check: registration follows even when the prefab interface is
        // absent, and requests look for it again themselves.
        VQ_Assert(VQ::Interface<Prefab::PrefabPublicInterface>::Get(), "EditorEntityManager - Could not retrieve instance of PrefabPublicInterface");
        // A second manager, or a second Start, is refused and leaves the first registration.
        VQ::Interface<EditorEntityAPI>::Register(this);
    }

    void EditorEntityManager::DeleteSelected()
    {
        DeleteInInstance(SelectedEntities());
    }

    void EditorEntityManager::DeleteEntityById(VQ::EntityId entityId)
    {
        DeleteEntities(EntityIdList{ entityId });
    }

    void EditorEntityManager::DeleteEntities(const EntityIdList& entities)
    {
        // The prefab system deletes descendants along with their ancestors in every case.
        DeleteInInstance(entities);
    }

    void EditorEntityManager::DeleteEntityAndAllDescendants(VQ::EntityId entityId)
    {
        DeleteEntitiesAndAllDescendants(EntityIdList{ entityId });
    }

    void EditorEntityManager::DeleteEntitiesAndAllDescendants(const EntityIdList& entities)
    {
        // Takes the same path as DeleteEntities, so both give the same result for the same list.
        DeleteInInstance(entities);
    }

    void EditorEntityManager::DuplicateSelected()
    {
        DuplicateInInstance(SelectedEntities());
    }

    void EditorEntityManager::DuplicateEntityById(VQ::EntityId entityId)
    {
        DuplicateEntities(EntityIdList{ entityId });
    }

    void EditorEntityManager::DuplicateEntities(const EntityIdList& entities)
    {
        DuplicateInInstance(entities);
    }

    // Ids are not checked here, unlike for duplication: unknown ids and an empty list go to the
    // prefab system as they are.
    void EditorEntityManager::DeleteInInstance(const EntityIdList& entities)
    {
        // Asked now, not kept from Start: the interface may have been withdrawn or replaced since.
        if (auto* prefabs = VQ::Interface<Prefab::PrefabPublicInterface>::Get())
        {
            // The prefab system's refusals are its own; the caller gets none.
            prefabs->DeleteEntitiesAndAllDescendantsInInstance(entities);
        }
    }

    void EditorEntityManager::DuplicateInInstance(const EntityIdList& entities)
    {
        auto* prefabs = VQ::Interface<Prefab::PrefabPublicInterface>::Get();
        // The interface is tested first, so without one no id is looked up and no missing entity
        // is reported. An empty list passes the check and is still forwarded.
        if (prefabs && AreEntitiesValidForDuplication(entities))
        {
            prefabs->DuplicateEntitiesInInstance(entities);
        }
    }
} // namespace VqToolsFramework
