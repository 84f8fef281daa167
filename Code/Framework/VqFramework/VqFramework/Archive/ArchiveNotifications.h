#pragma once
// Announcements of the archive about bundle packs: a pack was opened with its
// bundle manifest and catalog (both empty when it was replayed without
// them), a pack was closed. Handlers run on the announcing thread while the
// archive holds its pack lock, so they must not call archive operations that
// take it (opening or closing packs, lookups of files in packs).

#include <VqCore/EBus/EBus.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VqFramework
{
    class AssetBundleManifest;
    class AssetRegistry;
} // namespace VqFramework

namespace VQ::IO
{
    class ArchiveNotifications : public EBusTraits
    {
    public:
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Multiple;
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~ArchiveNotifications() = default;

        //! nextBundle is the pack that stands next to this one in the pack list (empty when there was none).
        virtual void OnBundleOpened(const char* /*bundleName*/, VQStd::shared_ptr<VqFramework::AssetBundleManifest> /*bundleManifest*/,
            const FixedMaxPath& /*nextBundle*/, VQStd::shared_ptr<VqFramework::AssetRegistry> /*bundleCatalog*/)
        {
        }
        virtual void OnBundleClosed(const FixedMaxPath& /*bundleName*/) {}
        //! Nothing in the archive raises it.
        virtual void OnBundleDependencyMissing(const char* /*bundleName*/) {}
    };
    using ArchiveNotificationBus = EBus<ArchiveNotifications>;
} // namespace VQ::IO
