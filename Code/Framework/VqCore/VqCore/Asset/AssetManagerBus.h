/*
 * Each event class doubles as the traits of its bus, its static constants setting how many
 * listeners may connect and whether they connect under an asset id. Streaming and load code tells
 * the manager through `AssetManagerEvents`; for reloads the manager then queues a function on the
 * asset bus, which runs at the next dispatch and sends the load bus event followed by the asset
 * bus event. Every bus locks a recursive mutex, so a listener may send on the same bus again from
 * inside its own callback. Notifications with empty default bodies can be overridden singly, while
 * the manager and a blocking wait must implement all of theirs.
 */
#pragma once
// The event buses of the asset system. `AssetEvents` (the asset bus) reaches
// the listeners of one asset id and carries the queue that the manager's
// `DispatchEvents` runs; `AssetLoadEvents` is sent at once on the loading
// thread; `AssetManagerEvents` reaches the manager itself; blocking waits
// listen on `BlockingAssetLoadEvents`.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>

#include <mutex>

namespace VQ::Data
{
    class AssetContainer;

    class AssetEvents : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        using BusIdType = AssetId;
        using MutexType = std::recursive_mutex;
        // Makes `AssetBus::QueueFunction` available; queued functions capture their own asset
        // reference, which keeps the data alive until they run.
        static constexpr bool QueueingEnabled = true;

        virtual ~AssetEvents() = default;

        virtual void OnAssetReady(Asset<AssetData> asset) { VQ_UNUSED(asset); }
        virtual void OnAssetMoved(Asset<AssetData> asset, void* oldDataPointer)
        {
            VQ_UNUSED(asset);
            VQ_UNUSED(oldDataPointer);
        }
        // `ReloadAsset` sends this with the current data, `ReloadAssetFromData` with the new data,
        // so a listener must not assume which of the two it is given.
        virtual void OnAssetPreReload(Asset<AssetData> asset) { VQ_UNUSED(asset); }
        // Carries the data that is now current. Data not shared in the database is not read again
        // by a reload: its holder gets this event with the same data it already had.
        virtual void OnAssetReloaded(Asset<AssetData> asset) { VQ_UNUSED(asset); }
        // The asset is the one whose reload failed, not the current data, which stays in the
        // manager's table. Its pending entry has been erased by now, so a new reload can be asked
        // for from here.
        virtual void OnAssetReloadError(Asset<AssetData> asset) { VQ_UNUSED(asset); }
        virtual void OnAssetSaved(Asset<AssetData> asset, bool isSuccessful)
        {
            VQ_UNUSED(asset);
            VQ_UNUSED(isSuccessful);
        }
        virtual void OnAssetUnloaded(const AssetId assetId, const AssetType assetType)
        {
            VQ_UNUSED(assetId);
            VQ_UNUSED(assetType);
        }
        virtual void OnAssetError(Asset<AssetData> asset) { VQ_UNUSED(asset); }
        // Carries only the id, because a load can be canceled when no strong reference to the
        // asset is left to pass on.
        virtual void OnAssetCanceled(const AssetId assetId) { VQ_UNUSED(assetId); }
        virtual void OnAssetContainerReady(Asset<AssetData> asset) { VQ_UNUSED(asset); }
        //! Nothing sends this one.
        virtual void OnAssetDependencyReady(Asset<AssetData> asset) { VQ_UNUSED(asset); }
    };
    using AssetBus = EBus<AssetEvents>;

    class AssetLoadEvents : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        using BusIdType = AssetId;
        using MutexType = std::recursive_mutex;

        virtual ~AssetLoadEvents() = default;

        virtual void OnAssetDataLoaded(Asset<AssetData> asset) { VQ_UNUSED(asset); }
        virtual void OnAssetReady(Asset<AssetData> asset) { VQ_UNUSED(asset); }
        // Sent from `AssignAssetData` after the asset lock is given back and just before the asset
        // bus event of the same name.
        virtual void OnAssetReloaded(Asset<AssetData> asset) { VQ_UNUSED(asset); }
        virtual void OnAssetError(Asset<AssetData> asset) { VQ_UNUSED(asset); }
        virtual void OnAssetReloadError(Asset<AssetData> asset) { VQ_UNUSED(asset); }
    };
    using AssetLoadBus = EBus<AssetLoadEvents>;

    class AssetManagerEvents : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~AssetManagerEvents() = default;

        // The reference belongs to the sender and may end with the call, so a handler that defers
        // its work has to copy it first, as the manager's reload handlers do.
        virtual void OnAssetReady(const Asset<AssetData>& asset) = 0;
        virtual void OnAssetReloaded(const Asset<AssetData>& asset) = 0;
        virtual void OnAssetReloadError(const Asset<AssetData>& asset) = 0;
        virtual void OnAssetError(const Asset<AssetData>& asset) = 0;
        virtual void OnAssetCanceled(AssetId assetId) = 0;
        virtual void OnAssetContainerReady(AssetContainer* container) = 0;
        virtual void OnAssetContainerCanceled(AssetContainer* container) = 0;
    };
    using AssetManagerBus = EBus<AssetManagerEvents>;

    class AssetManagerNotifications : public EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual ~AssetManagerNotifications() = default;

        virtual void OnEventsDispatchStarting() {}
        virtual void OnEventsDispatchFinished() {}
    };
    using AssetManagerNotificationBus = EBus<AssetManagerNotifications>;

    class BlockingAssetLoadEvents : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        using BusIdType = AssetId;
        using MutexType = std::recursive_mutex;

        virtual ~BlockingAssetLoadEvents() = default;

        // Means that the load is over, not that it succeeded: `PostLoad` sends it for failed loads
        // too, so a waiter has to look at the asset's status.
        virtual void OnBlockingLoadCompleted() = 0;
        // Takes the place of the completed event when a read ends with nobody holding the asset; a
        // waiter that ignored it would wait for a completion that never comes.
        virtual void OnBlockingLoadCanceled() = 0;
    };
    using BlockingAssetLoadBus = EBus<BlockingAssetLoadEvents>;

    //! At most one listener, found through the interface registry, told of every status change.
    class IDebugAssetEvent
    {
    public:
        VQ_RTTI(IDebugAssetEvent, "{7BBBA0BA-1D4F-4A2D-8F0D-5C3A9B2D3E11}");
        virtual ~IDebugAssetEvent() = default;
        virtual void AssetStatusUpdate(AssetId id, AssetStatus status) = 0;
        virtual void AssetReleased(AssetId id) = 0;
    };
} // namespace VQ::Data
