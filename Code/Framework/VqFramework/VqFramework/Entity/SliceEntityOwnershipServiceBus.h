#pragma once
// The buses of the slice-based ownership service: its requests at the context
// id, the owning-slice question at each entity it holds, and the outcome of
// each asynchronous instantiation at its ticket. Main thread only: no mutex.

#include <VqFramework/Entity/EntityContextTypes.h>
#include <VqFramework/Entity/SliceInstantiationTicket.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Slice/SliceComponent.h>

namespace VqFramework
{
    class SliceEntityOwnershipServiceRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = EntityContextId;

        //! The slice whose instantiation callbacks are running, the null id at all other times.
        virtual VQ::Data::AssetId CurrentlyInstantiatingSlice() = 0;
        //! Takes a loaded root entity over as the new root slice.
        virtual bool HandleRootEntityReloadedFromStream(VQ::Entity* rootEntity, bool remapIds, EntityIdToEntityIdMap* idRemapTable = nullptr) = 0;
        virtual VQ::SliceComponent* GetRootSlice() = 0;
        //! Old id to id in the context, of the last stream load.
        virtual const EntityIdToEntityIdMap& GetLoadedEntityIdMap() = 0;
        //! The invalid id when the id was not loaded.
        virtual VQ::EntityId FindLoadedEntityIdMapping(const VQ::EntityId& staticId) const = 0;
        //! A ticket at once; the outcome arrives on the results bus at that ticket from a later tick.
        virtual SliceInstantiationTicket InstantiateSlice(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
            const VQ::IdUtils::Remapper<VQ::EntityId>::IdMapper& customIdMapper = nullptr,
            const VQ::Data::AssetFilterCB& assetLoadFilter = nullptr) = 0;
        virtual VQ::SliceComponent::SliceInstanceAddress CloneSliceInstance(
            VQ::SliceComponent::SliceInstanceAddress sourceInstance, EntityIdToEntityIdMap& sourceToCloneEntityIdMap) = 0;
        virtual void CancelSliceInstantiation(const SliceInstantiationTicket& ticket) = 0;
        virtual SliceInstantiationTicket GenerateSliceInstantiationTicket() = 0;
        virtual void SetIsDynamic(bool isDynamic) = 0;
        virtual const VQ::Data::Asset<VQ::SliceAsset>& GetRootAsset() const = 0;

        virtual ~SliceEntityOwnershipServiceRequests() = default;
    };
    using SliceEntityOwnershipServiceRequestBus = VQ::EBus<SliceEntityOwnershipServiceRequests>;

    class SliceEntityRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::EntityId;

        //! The instance of the root slice that holds the entity; invalid for the root's own entities.
        virtual VQ::SliceComponent::SliceInstanceAddress GetOwningSlice() = 0;

        virtual ~SliceEntityRequests() = default;
    };
    using SliceEntityRequestBus = VQ::EBus<SliceEntityRequests>;

    class SliceInstantiationResults : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = SliceInstantiationTicket;

        //! The instance exists and its entities are about to be reported as added.
        virtual void OnSlicePreInstantiate(const VQ::Data::AssetId& sliceAssetId, const VQ::SliceComponent::SliceInstanceAddress& sliceAddress)
        {
            VQ_UNUSED(sliceAssetId);
            VQ_UNUSED(sliceAddress);
        }
        virtual void OnSliceInstantiated(const VQ::Data::AssetId& sliceAssetId, const VQ::SliceComponent::SliceInstanceAddress& sliceAddress)
        {
            VQ_UNUSED(sliceAssetId);
            VQ_UNUSED(sliceAddress);
        }
        virtual void OnSliceInstantiationFailed(const VQ::Data::AssetId& sliceAssetId) { VQ_UNUSED(sliceAssetId); }
        //! Follows every failure; `canceled` tells a cancellation or reset from a failure.
        virtual void OnSliceInstantiationFailedOrAborted(const VQ::Data::AssetId& sliceAssetId, bool canceled)
        {
            VQ_UNUSED(sliceAssetId);
            VQ_UNUSED(canceled);
        }

        virtual ~SliceInstantiationResults() = default;
    };
    using SliceInstantiationResultBus = VQ::EBus<SliceInstantiationResults>;
} // namespace VqFramework
