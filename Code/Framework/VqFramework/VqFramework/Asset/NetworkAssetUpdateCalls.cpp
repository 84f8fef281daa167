#include <VqFramework/Asset/NetworkAssetUpdateCalls.h>

#include <mutex>

namespace VqFramework::AssetSystem
{
    namespace
    {
        // Recursive: a listener inside a call may stop the catalog it is told about, or a call may lead to
        // another on the same thread; neither must deadlock on its own caller.
        std::recursive_mutex& CallGuard()
        {
            static std::recursive_mutex s_guard;
            return s_guard;
        }
    } // namespace

    void CallNetworkAssetUpdates(const VQStd::function<void(NetworkAssetUpdateInterface&)>& call)
    {
        const std::lock_guard<std::recursive_mutex> lock(CallGuard());
        if (NetworkAssetUpdateInterface* updates = VQ::Interface<NetworkAssetUpdateInterface>::Get())
        {
            call(*updates);
        }
    }

    VQ::Interface<NetworkAssetUpdateInterface>::RegisterOutcome WithdrawNetworkAssetUpdates(NetworkAssetUpdateInterface* updates)
    {
        const std::lock_guard<std::recursive_mutex> lock(CallGuard());
        return VQ::Interface<NetworkAssetUpdateInterface>::Unregister(updates);
    }
} // namespace VqFramework::AssetSystem
