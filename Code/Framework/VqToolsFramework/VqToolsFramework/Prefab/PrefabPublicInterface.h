#pragma once
// How editor tools work with prefabs: which prefab owns an entity, where the
// level's root prefab is, whether a prefab file has unsaved changes, and
// saving it. The editor registers one implementation in the interface
// registry. Refusals come back as the failure text of the result.

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework::UndoSystem
{
    class URSequencePoint;
}

namespace VqToolsFramework::Prefab
{
    using PrefabOperationResult = VQ::Outcome<void, VQStd::string>;
    //! The container entity of the new prefab.
    using CreatePrefabResult = VQ::Outcome<VQ::EntityId, VQStd::string>;
    using PrefabRequestResult = VQ::Outcome<bool, VQStd::string>;
    //! The ids of the copies.
    using DuplicatePrefabResult = VQ::Outcome<EntityIdList, VQStd::string>;
    //! The container entity of the new instance.
    using InstantiatePrefabResult = VQ::Outcome<VQ::EntityId, VQStd::string>;
    //! The container entities of the new instances, in the order of the positions.
    using BatchInstantiatePrefabResult = VQ::Outcome<EntityIdList, VQStd::string>;
    //! The new entity.
    using PrefabEntityResult = VQ::Outcome<VQ::EntityId, VQStd::string>;

    class PrefabPublicInterface
    {
    public:
        VQ_RTTI(PrefabPublicInterface, "{931AAE9D-C775-4818-9070-A2DA69489CBE}");

        virtual PrefabOperationResult SavePrefab(VQ::IO::Path filePath) = 0;

        //! The entities and everything below them become a new prefab whose
        //! container stands where they were, as one undoable "Create Prefab"
        //! step; the template stays unsaved.
        virtual CreatePrefabResult CreatePrefabInMemory(const EntityIdList& entityIds, VQ::IO::PathView filePath) = 0;
        //! The same, then the template is written to the absolute path.
        virtual CreatePrefabResult CreatePrefabAndSaveToDisk(const EntityIdList& entityIds, VQ::IO::PathView filePath) = 0;
        //! The former name of CreatePrefabAndSaveToDisk.
        virtual CreatePrefabResult CreatePrefabInDisk(const EntityIdList& entityIds, VQ::IO::PathView filePath) = 0;

        //! A new instance of the prefab file under the parent (the focused
        //! prefab's container when no prefab owns it) at the world transform,
        //! as one undoable "Instantiate Prefab" step that selects it.
        virtual InstantiatePrefabResult InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parentId, const VQ::Transform& transform) = 0;
        virtual InstantiatePrefabResult InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parentId, const VQ::Vector3& position) = 0;
        //! One instance per position, named "<baseName>_<nnn>" from the first index on.
        virtual BatchInstantiatePrefabResult BatchInstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parentId,
            const VQStd::vector<VQ::Vector3>& positions, const VQStd::string& baseName, int firstIndex) = 0;

        //! A new entity "Entity<n>" under the parent (the focused prefab's
        //! container for the invalid id) at the position relative to it, as one
        //! undoable "Add Entity" step; the new entity is selected.
        virtual PrefabEntityResult CreateEntity(VQ::EntityId parentId, const VQ::Vector3& position) = 0;
        //! The same; the callback adds components before the step is recorded.
        virtual PrefabEntityResult CreateEntityWithComponent(
            VQ::EntityId parentId, const VQ::Vector3& position, const VQStd::function<void(VQ::Entity*)>& componentAdder) = 0;

        //! Records the change of a live prefab entity since the undo cache last
        //! saw it, as a template edit or an override of the focused prefab,
        //! under the caller's batch; a reparenting that would nest a prefab in
        //! itself is undone and refused.
        virtual PrefabOperationResult GenerateUndoNodesForEntityChangeAndUpdateCache(
            VQ::EntityId entityId, UndoSystem::URSequencePoint* parentUndoBatch) = 0;

        virtual bool IsOwnedByPrefabInstance(VQ::EntityId entityId) const = 0;
        virtual bool IsOwnedByProceduralPrefabInstance(VQ::EntityId entityId) const = 0;
        //! True for the container entity of any instance, the level's included.
        virtual bool IsInstanceContainerEntity(VQ::EntityId entityId) const = 0;
        virtual bool IsLevelInstanceContainerEntity(VQ::EntityId entityId) const = 0;
        //! The invalid id for an entity that does not exist or no prefab owns.
        virtual VQ::EntityId GetInstanceContainerEntityId(VQ::EntityId entityId) const = 0;
        virtual VQ::EntityId GetLevelInstanceContainerEntityId() const = 0;
        //! The level's prefab for the invalid id; empty when there is none.
        virtual VQ::IO::Path GetOwningInstancePrefabPath(VQ::EntityId entityId) const = 0;
        //! Fails for a path of no prefab loaded in the level.
        virtual PrefabRequestResult HasUnsavedChanges(VQ::IO::Path prefabFilePath) const = 0;

        //! True when all ids belong to one instance; a container entity counts
        //! as a member of the instance around its own, but the level's does not.
        virtual bool EntitiesBelongToSameInstance(const EntityIdList& entityIds) const = 0;
        //! Deletes the entities, everything below them and the nested instances
        //! among them from the one instance that owns them all, as one undoable
        //! "Delete Selected" step. Read-only entities and the focused prefab's
        //! container are left out.
        virtual PrefabOperationResult DeleteEntitiesAndAllDescendantsInInstance(const EntityIdList& entityIds) = 0;
        //! Copies the entities, everything below them and the nested prefabs
        //! among them into their prefab under new aliases, as one undoable
        //! "Duplicate Entities" step, and selects the copies.
        virtual DuplicatePrefabResult DuplicateEntitiesInInstance(const EntityIdList& entityIds) = 0;
        //! Dissolves a nested prefab into the prefab around it as one undoable
        //! "Detach Prefab" step; the container stays as a plain entity.
        virtual PrefabOperationResult DetachPrefab(const VQ::EntityId& containerEntityId) = 0;
        //! The same, and the container is deleted with its children moved into its place.
        virtual PrefabOperationResult DetachPrefabAndRemoveContainerEntity(const VQ::EntityId& containerEntityId) = 0;

    protected:
        ~PrefabPublicInterface() = default;
    };
} // namespace VqToolsFramework::Prefab
