#pragma once
// The game's side of the slice ownership service: requests to spawn and
// destroy dynamic slices (one handler, the game service), and the outcome of
// every spawn broadcast to game code. Main thread only.

#include <VqFramework/Entity/SliceInstantiationTicket.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Slice/SliceComponent.h>

namespace VqFramework
{
    class SliceGameEntityOwnershipServiceRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        //! A ticket at once (the invalid one for a null asset id); the slice's root entities are placed at the
        //! transform when the instance is made, and the outcome is broadcast on the notification bus.
        virtual SliceInstantiationTicket InstantiateDynamicSlice(const VQ::Data::Asset<VQ::Data::AssetData>& sliceAsset,
            const VQ::Transform& worldTransform, const VQ::IdUtils::Remapper<VQ::EntityId>::IdMapper& customIdMapper) = 0;
        //! The pending slice is reported as failed.
        virtual void CancelDynamicSliceInstantiation(const SliceInstantiationTicket& ticket) = 0;
        //! Deactivates the instance holding the entity at once and removes it on the next tick; false when the
        //! entity is not part of an instance.
        virtual bool DestroyDynamicSliceByEntity(const VQ::EntityId& id) = 0;

        virtual ~SliceGameEntityOwnershipServiceRequests() = default;
    };
    using SliceGameEntityOwnershipServiceRequestBus = VQ::EBus<SliceGameEntityOwnershipServiceRequests>;

    class SliceGameEntityOwnershipServiceNotifications : public VQ::EBusTraits
    {
    public:
        virtual void OnSliceInstantiated(
            const VQ::Data::AssetId& sliceAssetId, const VQ::SliceComponent::SliceInstanceAddress& instance, const SliceInstantiationTicket& ticket)
        {
            VQ_UNUSED(sliceAssetId);
            VQ_UNUSED(instance);
            VQ_UNUSED(ticket);
        }
        //! A failure and a cancellation look the same here.
        virtual void OnSliceInstantiationFailed(const VQ::Data::AssetId& sliceAssetId, const SliceInstantiationTicket& ticket)
        {
            VQ_UNUSED(sliceAssetId);
            VQ_UNUSED(ticket);
        }

        virtual ~SliceGameEntityOwnershipServiceNotifications() = default;
    };
    using SliceGameEntityOwnershipServiceNotificationBus = VQ::EBus<SliceGameEntityOwnershipServiceNotifications>;
} // namespace VqFramework
