#pragma once
// The editor's implementation of the public prefab interface. It owns the
// prefab undo cache and the prefab focus handler and registers them before
// itself; the prefab system component constructs it and registers it while
// it is active. Services are looked up at registration and used from then
// on; a missing one is asserted then. Main thread only.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabFocusHandler.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabUndoCache.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>


#include <memory>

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
    class Instance;
    class InstanceDomGeneratorInterface;
    class InstanceEntityMapperInterface;
    class InstanceToTemplateInterface;
    class PrefabLoaderInterface;
    class PrefabSystemComponentInterface;

    class PrefabPublicHandler final : public PrefabPublicInterface
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabPublicHandler, VQ::SystemAllocator);
        VQ_RTTI(PrefabPublicHandler, "{35802943-6B60-430F-9DED-075E3A576A25}", PrefabPublicInterface);

        PrefabPublicHandler();
        virtual ~PrefabPublicHandler();
        PrefabPublicHandler(const PrefabPublicHandler&) = delete;
        PrefabPublicHandler& operator=(const PrefabPublicHandler&) = delete;

        void RegisterPrefabPublicHandlerInterface();
        void UnregisterPrefabPublicHandlerInterface();

        CreatePrefabResult CreatePrefabInMemory(const EntityIdList& entityIds, VQ::IO::PathView filePath) override;
        CreatePrefabResult CreatePrefabAndSaveToDisk(const EntityIdList& entityIds, VQ::IO::PathView filePath) override;
        CreatePrefabResult CreatePrefabInDisk(const EntityIdList& entityIds, VQ::IO::PathView filePath) override;
        //! The container sits at the mean local X and Y and the lowest local Z of
        //! the top-level entities (one entity: its own place and rotation).
        static void GenerateContainerEntityTransform(const VQStd::vector<VQ::Entity*>& topLevelEntities, VQ::Vector3& translation, VQ::Quaternion& rotation);

        InstantiatePrefabResult InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parentId, const VQ::Transform& transform) override;
        InstantiatePrefabResult InstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parentId, const VQ::Vector3& position) override;
        BatchInstantiatePrefabResult BatchInstantiatePrefab(VQStd::string_view filePath, VQ::EntityId parentId,
            const VQStd::vector<VQ::Vector3>& positions, const VQStd::string& baseName, int firstIndex) override;
        //! Whether the instance or one above it comes from one of the templates.
        static bool IsCyclicalDependencyFound(InstanceOptionalConstReference instance, const VQStd::unordered_set<VQ::IO::Path>& templateSourcePaths);

        PrefabEntityResult CreateEntity(VQ::EntityId parentId, const VQ::Vector3& position) override;
        PrefabEntityResult CreateEntityWithComponent(
            VQ::EntityId parentId, const VQ::Vector3& position, const VQStd::function<void(VQ::Entity*)>& componentAdder) override;

        PrefabOperationResult GenerateUndoNodesForEntityChangeAndUpdateCache(
            VQ::EntityId entityId, UndoSystem::URSequencePoint* parentUndoBatch) override;

        // Ownership and saving.
        PrefabOperationResult SavePrefab(VQ::IO::Path filePath) override;
        bool IsOwnedByPrefabInstance(VQ::EntityId entityId) const override;
        bool IsOwnedByProceduralPrefabInstance(VQ::EntityId entityId) const override;
        bool IsInstanceContainerEntity(VQ::EntityId entityId) const override;
        bool IsLevelInstanceContainerEntity(VQ::EntityId entityId) const override;
        VQ::EntityId GetInstanceContainerEntityId(VQ::EntityId entityId) const override;
        VQ::EntityId GetLevelInstanceContainerEntityId() const override;
        VQ::IO::Path GetOwningInstancePrefabPath(VQ::EntityId entityId) const override;
        PrefabRequestResult HasUnsavedChanges(VQ::IO::Path prefabFilePath) const override;
        bool EntitiesBelongToSameInstance(const EntityIdList& entityIds) const override;
        PrefabOperationResult DeleteEntitiesAndAllDescendantsInInstance(const EntityIdList& entityIds) override;
        PrefabOperationResult DeleteFromInstance(const EntityIdList& entityIds);
        DuplicatePrefabResult DuplicateEntitiesInInstance(const EntityIdList& entityIds) override;
        PrefabOperationResult DetachPrefab(const VQ::EntityId& containerEntityId) override;
        PrefabOperationResult DetachPrefabAndRemoveContainerEntity(const VQ::EntityId& containerEntityId) override;
        PrefabOperationResult DetachPrefabImpl(const VQ::EntityId& containerEntityId, bool keepContainerEntity);
        //! Without read-only entities and the first occurrence of the focused prefab's container.
        EntityIdList SanitizeEntityIdList(const EntityIdList& entityIds) const;

        //! The level's root instance for the invalid id, else the owning instance.
        InstanceOptionalReference GetOwnerInstanceByEntityId(VQ::EntityId entityId) const;

        //! From the entities and everything below them in the entity hierarchy:
        //! the entities the common owning instance owns itself, and the nested
        //! instances right below it that hold the rest. The focused prefab's
        //! container entity is never collected. The outputs come in no
        //! particular order and are untouched on the early failures.
        PrefabOperationResult RetrieveAndSortPrefabEntitiesAndInstances(const VQStd::vector<VQ::Entity*>& inputEntities,
            Instance& commonRootEntityOwningInstance, VQStd::vector<VQ::Entity*>& outEntities, VQStd::vector<Instance*>& outInstances) const;

        //! Makes the source instance a nested instance of the target template,
        //! through an undo record when asked, and gives it the new link id.
        void CreateLink(Instance& sourceInstance, TemplateId targetTemplateId, UndoSystem::URSequencePoint* undoBatch, PrefabDom patch,
            bool isUndoRedoSupportNeeded = false);
        //! Through an undo record that keeps the link's patches for the way back;
        //! the instance keeps its link id.
        void RemoveLink(const Instance& sourceInstance, TemplateId targetTemplateId, UndoSystem::URSequencePoint* undoBatch);

        // Aliases in serialized data.
        //! Rewrites the alias where it stands quoted whole or after a slash.
        static void ReplaceOldAliases(VQStd::string& stringToReplace, VQStd::string_view oldAlias, VQStd::string_view newAlias);
        //! Rewrites the patches to the aliases the entities have in the instance.
        static void UpdateLinkPatchesWithNewEntityAliases(
            PrefabDom& linkPatch, const VQStd::unordered_map<VQ::EntityId, VQStd::string>& oldEntityAliases, Instance& newParent);
        //! Enters the new alias into the parent's child order in the document,
        //! after the last selected sibling, or at the end.
        static void AddNewEntityToSortOrder(
            Instance& owningInstance, PrefabDom& domToAddEntityUnder, const EntityAlias& parentEntityAlias, const EntityAlias& entityToAddAlias);
        static Instance* GetParentInstance(Instance* instance);
        //! The instance itself or its ancestor whose parent is the root; null
        //! when the root is not above it.
        static Instance* GetAncestorOfInstanceThatIsChildOfRoot(const Instance* ancestor, Instance* descendant);

        PrefabFocusHandler& GetPrefabFocusHandler() { return m_prefabFocusHandler; }

    private:
        PrefabOperationResult FindCommonRootOwningInstance(const EntityIdList& entityIds, VQStd::vector<VQ::Entity*>& inputEntities,
            VQStd::vector<VQ::Entity*>& topLevelEntities, VQ::EntityId& commonRootEntityId, InstanceOptionalReference& commonRootEntityOwningInstance);
        //! Places the container under the parent; the patch of that, rooted at the container's alias path.
        PrefabDom ApplyContainerTransformAndGeneratePatch(
            VQ::EntityId containerEntityId, VQ::EntityId parentEntityId, const VQ::Vector3& translation, const VQ::Quaternion& rotation);

        struct InstantiationTarget
        {
            Instance* m_instance = nullptr;
            VQ::EntityId m_parentId;
            VQ::IO::Path m_relativePath;
        };
        //! The checks both instantiations share; the target, or the refusal.
        VQ::Outcome<InstantiationTarget, VQStd::string> PrepareInstantiation(VQStd::string_view filePath, VQ::EntityId parentId);
        //! Places the new instance's container under the parent and links the instance into the target's template.
        void PlaceAndLinkInstance(Instance& newInstance, Instance& target, VQ::EntityId parentId, const VQ::Transform& transform,
            UndoSystem::URSequencePoint* undoBatch, const VQStd::function<void(VQ::Entity&)>& rename);

        //! Adds the copies of the entities to the document under new aliases,
        //! with every reference among them pointed at the copies.
        void DuplicateNestedEntitiesInInstance(Instance& commonOwningInstance, const VQStd::vector<VQ::Entity*>& entities,
            PrefabDom& domToAddDuplicatedEntitiesUnder, EntityIdList& duplicatedEntityIds,
            VQStd::unordered_map<EntityAlias, EntityAlias>& oldAliasToNewAliasMap);
        void DuplicateNestedInstancesInInstance(Instance& commonOwningInstance, const VQStd::vector<Instance*>& instances,
            PrefabDom& domToAddDuplicatedInstancesUnder, EntityIdList& duplicatedEntityIds,
            VQStd::unordered_map<InstanceAlias, Instance*>& newInstanceAliasToOldInstanceMap);

        //! Moves the entity and the nested instances it carries from the
        //! instance of the old parent to the instance of the new one.
        void Internal_HandleInstanceChange(
            UndoSystem::URSequencePoint* parentUndoBatch, VQ::Entity* entity, VQ::EntityId beforeParentId, VQ::EntityId afterParentId);
        //! One template edit of the entity from the before to the after state;
        //! the redo leaves out the given instance, which already shows it.
        static void Internal_HandleEntityChange(UndoSystem::URSequencePoint* parentUndoBatch, VQ::EntityId entityId, const PrefabDom& beforeState,
            const PrefabDom& afterState, InstanceOptionalConstReference instanceToExclude = std::nullopt);
        static void Internal_HandleContainerOverride(
            UndoSystem::URSequencePoint* parentUndoBatch, VQ::EntityId entityId, const PrefabDom& patch, LinkId linkId);
        //! The entity's patch from one state to the other, rooted at its alias path.
        PrefabDom MakeEntityPatch(VQ::EntityId entityId, const PrefabDomValue& before, const PrefabDomValue& after) const;

        InstanceEntityMapperInterface* m_instanceEntityMapperInterface = nullptr;
        InstanceToTemplateInterface* m_instanceToTemplateInterface = nullptr;
        InstanceDomGeneratorInterface* m_instanceDomGeneratorInterface = nullptr;
        PrefabFocusInterface* m_prefabFocusInterface = nullptr;
        PrefabFocusPublicInterface* m_prefabFocusPublicInterface = nullptr;
        PrefabLoaderInterface* m_prefabLoaderInterface = nullptr;
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;

        PrefabUndoCache m_prefabUndoCache;
        PrefabFocusHandler m_prefabFocusHandler;

        //! Names entities made by the handler.
        VQ::u64 m_newEntityCounter = 1;
        //! Whether the selection of duplicated entities waits for the event loop.
        bool m_isSelectionDeferred = true;
    };
} // namespace VqToolsFramework::Prefab
