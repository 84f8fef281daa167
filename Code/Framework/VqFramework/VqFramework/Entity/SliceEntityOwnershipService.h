#pragma once
// The ownership service that keeps an entity context's entities in one slice:
// a root slice component on a root entity held by an in-memory slice asset
// with a random id. Entities added to the context become the root slice's own
// entities; slices instantiated into the context become instances held by the
// root slice. A whole level can be loaded from a slice stream.
//
// Instantiation is asynchronous: a request answers with a ticket at once, the
// asset manager loads the slice, and the instance is made from a function
// queued on the tick bus, so that the outcome is reported on the results bus
// at that ticket during a later tick. A process that never ticks never
// completes a request.
//
// Main thread only; the root asset and everything in it is owned here.

#include <VqFramework/Entity/EntityOwnershipService.h>
#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Slice/SliceAsset.h>

#include <memory>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;
} // namespace VQ

namespace VqFramework
{
    class alignas(16) SliceEntityOwnershipService
        : public EntityOwnershipService
        , public SliceEntityOwnershipServiceRequestBus::Handler
        , public SliceEntityRequestBus::MultiHandler
    {
    public:
        VQ_CLASS_ALLOCATOR(SliceEntityOwnershipService, VQ::SystemAllocator)

        //! Without a serialize context the application's is taken (asserted when there is none).
        SliceEntityOwnershipService(const EntityContextId& entityContextId, VQ::SerializeContext* serializeContext);
        ~SliceEntityOwnershipService() override;

        static void Reflect(VQ::ReflectContext* context);

        // EntityOwnershipService
        void Initialize() override;
        bool IsInitialized() override;
        void Destroy() override;
        void Reset() override;
        void AddEntity(VQ::Entity* entity) override;
        void AddEntities(const EntityList& entities) override;
        bool DestroyEntity(VQ::Entity* entity) override;
        bool DestroyEntityById(VQ::EntityId entityId) override;
        void GetNonPrefabEntities(EntityList& entities) override;
        bool GetAllEntities(EntityList& entities) override;
        void InstantiateAllPrefabs() override;
        void HandleEntitiesAdded(const EntityList& entities) override;
        bool LoadFromStream(VQ::IO::GenericStream& stream, bool remapIds, EntityIdToEntityIdMap* idRemapTable = nullptr,
            const VQ::ObjectStream::FilterDescriptor& filterDesc = VQ::ObjectStream::FilterDescriptor()) override;
        void SetEntitiesAddedCallback(OnEntitiesAddedCallback onEntitiesAddedCallback) override;
        void SetEntitiesRemovedCallback(OnEntitiesRemovedCallback onEntitiesRemovedCallback) override;
        void SetValidateEntitiesCallback(ValidateEntitiesCallback validateEntitiesCallback) override;
        void HandleEntityBeingDestroyed(const VQ::EntityId& entityId) override;

        // SliceEntityRequests, at each entity taken in
        VQ::SliceComponent::SliceInstanceAddress GetOwningSlice() override;
        //! The same for any id.
        VQ::SliceComponent::SliceInstanceAddress GetOwningSlice(VQ::EntityId entityId);

        // SliceEntityOwnershipServiceRequests, at the context id
        VQ::Data::AssetId CurrentlyInstantiatingSlice() override;
        bool HandleRootEntityReloadedFromStream(VQ::Entity* rootEntity, bool remapIds, EntityIdToEntityIdMap* idRemapTable = nullptr) override;
        VQ::SliceComponent* GetRootSlice() override;
        const EntityIdToEntityIdMap& GetLoadedEntityIdMap() override;
        VQ::EntityId FindLoadedEntityIdMapping(const VQ::EntityId& staticId) const override;
        SliceInstantiationTicket InstantiateSlice(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
            const VQ::IdUtils::Remapper<VQ::EntityId>::IdMapper& customIdMapper = nullptr,
            const VQ::Data::AssetFilterCB& assetLoadFilter = nullptr) override;
        VQ::SliceComponent::SliceInstanceAddress CloneSliceInstance(
            VQ::SliceComponent::SliceInstanceAddress sourceInstance, EntityIdToEntityIdMap& sourceToCloneEntityIdMap) override;
        void CancelSliceInstantiation(const SliceInstantiationTicket& ticket) override;
        SliceInstantiationTicket GenerateSliceInstantiationTicket() override;
        void SetIsDynamic(bool isDynamic) override;
        const VQ::Data::Asset<VQ::SliceAsset>& GetRootAsset() const override;

    protected:
        //! A fresh, empty root slice in the root asset.
        virtual void CreateRootSlice();
        void CreateRootSlice(VQ::SliceAsset* rootSliceAsset);
        VQ::SerializeContext* GetSerializeContext() const { return m_serializeContext; }
        //! After every root creation, reload and stream load; nothing here.
        virtual void OnRootSliceCreated(VQ::SliceComponent* rootSlice) { VQ_UNUSED(rootSlice); }

        // AssetBus
        void OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;

        struct InstantiatingSliceInfo
        {
            VQ::Data::Asset<VQ::Data::AssetData> m_asset;
            SliceInstantiationTicket m_ticket;
            VQ::IdUtils::Remapper<VQ::EntityId>::IdMapper m_customIdMapper;
        };

    private:
        //! The root slice, or null with the assertion that it is missing.
        VQ::SliceComponent* RootSliceForUse();
        //! Whether the root slice holds the entity (its own or an instance's); false without a root.
        bool Holds(const VQ::EntityId& entityId);
        //! Puts the entity into the root slice unless the root holds it already; whether it went in.
        bool AdmitToRoot(VQ::SliceComponent& rootSlice, VQ::Entity* entity);
        //! Makes the instances of every queued request for the asset.
        void InstantiateQueued(const VQ::Data::Asset<VQ::Data::AssetData>& asset);
        void SendFailure(const SliceInstantiationTicket& ticket, const VQ::Data::AssetId& assetId, bool canceled);
        //! The entities of the instance at the address while the root slice still holds that instance, else null.
        static const EntityList* InstantiatedEntities(const VQ::SliceComponent& rootSlice, const VQ::SliceComponent::SliceInstanceAddress& address);

        VQStd::list<InstantiatingSliceInfo> m_queuedSliceInstantiations;
        VQ::Data::Asset<VQ::SliceAsset> m_rootAsset;
        EntityContextId m_entityContextId;
        VQ::u64 m_nextSliceTicket = 0;
        VQ::Data::AssetId m_instantiatingAssetId;
        VQ::SerializeContext* m_serializeContext = nullptr;
        EntityIdToEntityIdMap m_loadedEntityIdMap;
        //! Read by the functions queued on the tick bus: a service destroyed before the tick is not touched.
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
        //! Set while Destroy fails the queued requests: a requester that retries on hearing of the failure is refused.
        bool m_ending = false;
        //! Counts the resets and destructions of the root: an instance made before a change is gone after it.
        VQ::u64 m_rootGeneration = 0;
    };
} // namespace VqFramework
