#pragma once
// Requests to build asset bundles: the products an asset list names, packed
// into size-limited ".pak" archives with a delta catalog and a manifest each,
// and a fresh delta catalog for an existing archive. One handler; the bus
// holds its mutex around every call, so builds run one at a time.

#include <VqToolsFramework/Asset/AssetBundler.h>
#include <VqToolsFramework/Asset/AssetFileInfoList.h>

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VqToolsFramework
{
    class AssetBundleCommands : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;

        virtual ~AssetBundleCommands() = default;

        //! Gives an existing archive a delta catalog of its products and, when it has none, a manifest;
        //! an archive with a manifest is left alone unless regenerate is set.
        virtual bool CreateDeltaCatalog(const VQStd::string& sourceBundlePath, bool regenerate) = 0;
        //! Loads the settings' asset list and builds its bundles.
        virtual bool CreateAssetBundle(const AssetBundleSettings& settings) = 0;
        virtual bool CreateAssetBundleFromList(const AssetBundleSettings& settings, const AssetFileInfoList& assetFileInfoList) = 0;
    };
    using AssetBundleCommandsBus = VQ::EBus<AssetBundleCommands>;
} // namespace VqToolsFramework
