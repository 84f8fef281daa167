#pragma once
// The slice ownership service of the game entity context. On top of the
// slice-based service it instantiates the root slice as soon as it is made,
// spawns dynamic slices at a world transform (the outcome is broadcast to game
// code once per request), and destroys a dynamic slice named by any of its
// entities: the instance is deactivated at once and removed on the next tick,
// so in a process that never ticks it stays in the root slice.
//
// Main thread only, like its base.

#include <VqFramework/Entity/SliceEntityOwnershipService.h>
#include <VqFramework/Entity/SliceGameEntityOwnershipServiceBus.h>

#include <VqCore/Math/Transform.h>

namespace VqFramework
{
    class alignas(16) SliceGameEntityOwnershipService
        : public SliceEntityOwnershipService
        , public SliceGameEntityOwnershipServiceRequestBus::Handler
        , public SliceInstantiationResultBus::MultiHandler
    {
    public:
        VQ_CLASS_ALLOCATOR(SliceGameEntityOwnershipService, VQ::SystemAllocator)

        SliceGameEntityOwnershipService(const EntityContextId& entityContextId, VQ::SerializeContext* serializeContext);
        ~SliceGameEntityOwnershipService() override;

        static void Reflect(VQ::ReflectContext* context);

        //! Cancels everything pending (each reported as failed to game code) and drops the pending spawns.
        void Reset() override;

        // SliceGameEntityOwnershipServiceRequests
        SliceInstantiationTicket InstantiateDynamicSlice(const VQ::Data::Asset<VQ::Data::AssetData>& sliceAsset, const VQ::Transform& worldTransform,
            const VQ::IdUtils::Remapper<VQ::EntityId>::IdMapper& customIdMapper) override;
        void CancelDynamicSliceInstantiation(const SliceInstantiationTicket& ticket) override;
        bool DestroyDynamicSliceByEntity(const VQ::EntityId& id) override;

        //! Keeps the entity from being activated later; reports an id nobody knows.
        void MarkEntityForNoActivation(VQ::EntityId entityId);
        //! Removes every instance marked for destruction from the root slice.
        void FlushDynamicSliceDeletionList();

    protected:
        //! A fresh root slice, instantiated at once; marks for destruction from an earlier root are dropped.
        void CreateRootSlice() override;

        // SliceInstantiationResults, at the ticket of every pending dynamic slice
        void OnSlicePreInstantiate(const VQ::Data::AssetId& sliceAssetId, const VQ::SliceComponent::SliceInstanceAddress& sliceAddress) override;
        void OnSliceInstantiated(const VQ::Data::AssetId& sliceAssetId, const VQ::SliceComponent::SliceInstanceAddress& sliceAddress) override;
        void OnSliceInstantiationFailed(const VQ::Data::AssetId& sliceAssetId) override;

    private:
        //! Ends the pending slice at the current ticket: game code hears of it once, and the ticket is let go.
        void FinishPendingSlice(const VQStd::function<void(const SliceInstantiationTicket&)>& notifyGame);

        struct InstantiatingDynamicSliceInfo
        {
            VQ::Data::Asset<VQ::Data::AssetData> m_asset;
            VQ::Transform m_transform = VQ::Transform::CreateIdentity();
        };

        VQStd::unordered_map<SliceInstantiationTicket, InstantiatingDynamicSliceInfo> m_instantiatingDynamicSlices;
        //! The instances marked for removal at the next flush, by id: an address would outlive an instance that goes earlier.
        VQStd::unordered_set<VQ::SliceComponent::SliceInstanceId> m_dynamicSlicesToDestroy;
        //! Read by the flushes queued on the tick bus: a service destroyed before the tick is not touched.
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };
} // namespace VqFramework
