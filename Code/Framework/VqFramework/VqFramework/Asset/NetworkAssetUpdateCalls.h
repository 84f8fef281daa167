#pragma once
// How the receive thread reaches the registered NetworkAssetUpdateInterface
// without outliving it. The registry hands out a raw pointer; a catalog that
// stops monitoring (or is destroyed) on the main thread while a notification
// is being applied would leave the receive thread inside a freed object. So
// the call and the withdrawal share one guard: a call holds it from the
// look-up to its return, and WithdrawNetworkAssetUpdates waits for it.

#include <VqFramework/Asset/NetworkAssetUpdateInterface.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/std/containers.h>

namespace VqFramework::AssetSystem
{
    //! Calls `call` with the registered update interface, if one is registered; does nothing otherwise. The
    //! interface cannot be withdrawn until `call` returns. Calls are serialised; a call made from inside
    //! another on the same thread goes through at once.
    void CallNetworkAssetUpdates(const VQStd::function<void(NetworkAssetUpdateInterface&)>& call);

    //! Unregisters `updates` from the process-wide slot once no call of another thread is inside the
    //! interface, so that none is in flight when this returns and none starts after it. From inside a call on
    //! this thread (a listener that stops the catalog it is told about) it unregisters without waiting, which
    //! is all that thread can do: the call under way is its own caller.
    //! Fails, as the registry's Unregister does, when `updates` is not the registered interface.
    VQ::Interface<NetworkAssetUpdateInterface>::RegisterOutcome WithdrawNetworkAssetUpdates(NetworkAssetUpdateInterface* updates);
} // namespace VqFramework::AssetSystem
