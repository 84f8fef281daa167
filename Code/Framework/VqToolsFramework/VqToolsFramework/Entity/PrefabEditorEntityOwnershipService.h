#pragma once
// Owns every entity the editor edits: one root prefab instance (the level),
// whose template lives in the prefab system, and the instances nested in it.
// The editor entity context creates one, hands it the added and removed
// callbacks and forwards its entity, load, save and new-level requests here;
// the rest of the editor reaches it through PrefabEditorEntityOwnershipInterface,
// registered for the service's whole life.
//
// Calling order: construct; set the added and removed callbacks; Initialize
// before anything else; Destroy before destruction (destruction alone frees
// the root instance and its entities but does not stop play-in-editor).
// LoadFromStream resets the service itself.
//
// Failures never throw: they are reported through the trace (assertions for
// broken preconditions, errors in the window "Prefab" for level text that
// cannot be read or made) and the operation returns its failure value or goes
// on as the comment of each operation says. Main thread only; no locks.

#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicHandler.h>

#include <VqToolsFramework/Prefab/Spawnable/PrefabInMemorySpawnableConverter.h>

#include <VqFramework/Entity/PrefabEntityOwnershipService.h>
#include <VqFramework/Spawnable/SpawnableEntitiesContainer.h>

#include <memory>

namespace VQ
{
    class SerializeContext;
}

namespace VqToolsFramework
{
    namespace Prefab
    {
        class InstanceEntityMapperInterface;
        class PrefabFocusInterface;
        class PrefabLoaderInterface;
        class PrefabSystemComponentInterface;
    } // namespace Prefab

    class PrefabEditorEntityOwnershipService
        : public VqFramework::PrefabEntityOwnershipService
        , public PrefabEditorEntityOwnershipInterface
    {
    public:
        //! The serialize context is not used.
        PrefabEditorEntityOwnershipService(const VqFramework::EntityContextId& entityContextId, VQ::SerializeContext* serializeContext);
        ~PrefabEditorEntityOwnershipService() override;

        // EntityOwnershipService
        //! Caches the prefab interfaces (asserting for each missing one) and
        //! makes the empty root instance "newLevel.prefab"; without a prefab
        //! system the service stays uninitialised.
        void Initialize() override;
        bool IsInitialized() override { return m_rootInstance != nullptr; }
        //! Stops play-in-editor, then frees the root instance and every template.
        void Destroy() override;
        //! Back to an empty level named "Level" without a template; always
        //! tells the context's ownership notifications.
        void Reset() override;
        //! Into the focused instance inside the undo batch "Add entity",
        //! reported as added, then parented to that instance's container.
        void AddEntity(VQ::Entity* entity) override;
        void AddEntities(const VqFramework::EntityList& entities) override;
        bool DestroyEntity(VQ::Entity* entity) override;
        //! Reports the removal first, even for an id no instance owns (false).
        bool DestroyEntityById(VQ::EntityId entityId) override;
        //! The root instance's own entities, not those of nested instances.
        void GetNonPrefabEntities(VqFramework::EntityList& entities) override;
        bool GetAllEntities(VqFramework::EntityList& entities) override;
        //! Nothing to do: instances are live as soon as they are made.
        void InstantiateAllPrefabs() override {}
        void HandleEntitiesAdded(const VqFramework::EntityList& entities) override;
        //! Refused (false): levels load only from prefab text with a file name.
        bool LoadFromStream(VQ::IO::GenericStream& stream, bool remapIds, VqFramework::EntityIdToEntityIdMap* idRemapTable = nullptr,
            const VQ::ObjectStream::FilterDescriptor& filterDesc = VQ::ObjectStream::FilterDescriptor()) override;
        void SetEntitiesAddedCallback(VqFramework::OnEntitiesAddedCallback onEntitiesAddedCallback) override;
        void SetEntitiesRemovedCallback(VqFramework::OnEntitiesRemovedCallback onEntitiesRemovedCallback) override;
        //! Kept but never called: prefab instances need no validation here.
        void SetValidateEntitiesCallback(VqFramework::ValidateEntitiesCallback validateEntitiesCallback) override;
        //! Detaches the entity from its instance without deleting it.
        void HandleEntityBeingDestroyed(const VQ::EntityId& entityId) override;

        // PrefabEditorEntityOwnershipInterface
        bool LoadFromStream(VQ::IO::GenericStream& stream, VQStd::string_view fileName) override;
        //! A literal file name would otherwise convert to the refused overload's remap flag.
        bool LoadFromStream(VQ::IO::GenericStream& stream, const char* fileName) { return LoadFromStream(stream, VQStd::string_view(fileName)); }
        bool SaveToStream(VQ::IO::GenericStream& stream, VQStd::string_view fileName) override;
        //! Converts the root instance into the in-memory spawnable "Root",
        //! spawns it as game entities and deactivates the active editor
        //! entities. The pre-game notice and the Started signal go out even
        //! when there is nothing to play (no root, already playing, or a
        //! conversion error, which is reported in the window "Prefab").
        void StartPlayInEditor() override;
        //! Despawns the game entities; once that has run, the editor entities
        //! come back (last deactivated first), the in-memory assets are
        //! released and unregistered, and Stopped is signalled. Nothing is
        //! signalled when not playing.
        void StopPlayInEditor() override;
        void CreateNewLevelPrefab(VQStd::string_view fileName, const VQStd::string& templateFilename) override;
        bool IsRootPrefabAssigned() const override { return m_isRootPrefabAssigned; }
        Prefab::InstanceOptionalReference GetInstanceReferenceFromRootAliasPath(VQ::IO::Path rootAliasPath) const override;
        bool GetInstancesInRootAliasPath(
            VQ::IO::Path rootAliasPath, const VQStd::function<bool(const Prefab::InstanceOptionalReference)>& callback) const override;
        void ConnectGameModeEventHandler(GameModeEvent::Handler& handler) override { handler.Connect(m_gameModeEvent); }
        Prefab::InstanceOptionalReference CreatePrefab(const VQStd::vector<VQ::Entity*>& entities,
            VQStd::vector<std::unique_ptr<Prefab::Instance>>&& nestedInstances, VQ::IO::PathView filePath,
            Prefab::InstanceOptionalReference instanceToParentUnder) override;
        Prefab::InstanceOptionalReference InstantiatePrefab(
            VQ::IO::PathView filePath, Prefab::InstanceOptionalReference instanceToParentUnder) override;
        bool BatchInstantiatePrefab(VQ::IO::PathView filePath, Prefab::InstanceOptionalReference instanceToParentUnder, int count,
            VQStd::vector<Prefab::Instance*>& instances) override;
        Prefab::InstanceOptionalReference GetRootPrefabInstance() override;
        Prefab::TemplateId GetRootPrefabTemplateId() override;

        //! The "Root" spawnable and its assets while playing; empty otherwise.
        const VqFramework::InMemorySpawnableAssetContainer::SpawnableAssets& GetPlayInEditorAssetData() const;

        //! True exactly when the path names an instance under the root.
        bool IsValidRootAliasPath(VQ::IO::Path rootAliasPath) const;

    private:
        //! The removed callback with the one id, asserting when it is not set.
        void NotifyEntityRemoved(const VQ::EntityId& entityId);
        //! The executor queues the root-loaded notice and the template's live
        //! instances are updated; false when there is no executor.
        bool PropagateNewRootTemplate(Prefab::TemplateId templateId, const char* missingExecutorMessage);

        struct PlayInEditorData
        {
            //! Activated on the first start and kept for the service's life.
            Prefab::PrefabConversionUtils::PrefabInMemorySpawnableConverter m_converter;
            //! In deactivation order, each with its id to find it again by.
            VQStd::vector<std::pair<VQ::EntityId, VQ::Entity*>> m_deactivatedEntities;
            VqFramework::SpawnableEntitiesContainer m_entities;
            //! Counts the games that got to play; tells a start whether the game playing is still its own.
            VQ::u64 m_generation = 0;
            bool m_isEnabled = false;
        };

        //! What a stop hands to the despawn's callback. Without a root spawnable
        //! definition driving the spawn queue, that callback may run long after
        //! the stop, even after the service (and the editor entities it would
        //! reactivate) is gone; so it reaches this record only through a weak
        //! reference, and the service finishes every record still open itself
        //! when it is destroyed.
        struct PendingStop
        {
            VqFramework::InMemorySpawnableAssetContainer::SpawnableAssets m_assets;
            //! In deactivation order, each with its id to find it again by.
            VQStd::vector<std::pair<VQ::EntityId, VQ::Entity*>> m_deactivatedEntities;
            PrefabEditorEntityOwnershipService* m_service = nullptr;
            GameModeEvent* m_gameModeEvent = nullptr;
            //! Expires with the service, whose event the record signals: a listener of the stop may destroy it.
            std::weak_ptr<const bool> m_serviceAlive;
            bool m_finished = false;

            //! Reactivates, releases and unregisters, notifies; once.
            void Finish();
        };
        void FinishPendingStops();

        PlayInEditorData m_playInEditorData;
        VQStd::vector<std::shared_ptr<PendingStop>> m_pendingStops;
        std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
        //! Stops whose callback is running now; a start asked for meanwhile waits for the last to end.
        int m_finishingStops = 0;
        bool m_startAfterStops = false;
        //! Destroy or Reset is letting go of the level: no game of it may start meanwhile.
        bool m_releasingLevel = false;
        std::unique_ptr<Prefab::Instance> m_rootInstance;
        Prefab::PrefabOverridePublicHandler m_prefabOverridePublicHandler;
        Prefab::PrefabFocusInterface* m_prefabFocusInterface = nullptr;
        Prefab::InstanceEntityMapperInterface* m_instanceEntityMapperInterface = nullptr;
        Prefab::PrefabSystemComponentInterface* m_prefabSystemComponent = nullptr;
        Prefab::PrefabLoaderInterface* m_loaderInterface = nullptr;
        VqFramework::EntityContextId m_entityContextId;
        GameModeEvent m_gameModeEvent;
        bool m_isRootPrefabAssigned = false;
    };
} // namespace VqToolsFramework
