#pragma once
// One platform-addressed catalog per platform the asset processor has built
// for, and the routing of the asset processor's change notifications to the
// catalog of the platform they concern.

#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalog.h>

#include <VqFramework/Asset/NetworkAssetUpdateInterface.h>

#include <VqCore/std/containers.h>

#include <memory>
#include <mutex>

namespace VqToolsFramework
{
    class PlatformAddressedAssetCatalogManager : public VqFramework::AssetSystem::NetworkAssetUpdateInterface
    {
    public:
        //! Loads the catalog of every platform whose catalog file exists.
        PlatformAddressedAssetCatalogManager();
        //! Loads the catalog of one platform, whether or not its file exists.
        explicit PlatformAddressedAssetCatalogManager(VQ::PlatformDefaults::PlatformId platformId);
        ~PlatformAddressedAssetCatalogManager() override;
        PlatformAddressedAssetCatalogManager(const PlatformAddressedAssetCatalogManager&) = delete;
        PlatformAddressedAssetCatalogManager& operator=(const PlatformAddressedAssetCatalogManager&) = delete;

        void LoadCatalogs();
        void LoadSingleCatalog(VQ::PlatformDefaults::PlatformId platformId);
        void TakeSingleCatalog(std::unique_ptr<PlatformAddressedAssetCatalog> catalog);
        const VQStd::vector<std::unique_ptr<PlatformAddressedAssetCatalog>>& GetCatalogs() const { return m_catalogs; }

        //! The platforms whose catalog file exists on disk, in id order.
        static VQStd::vector<VQ::PlatformDefaults::PlatformId> GetEnabledPlatforms();
        static VQStd::string GetEnabledPlatformsString();

        // NetworkAssetUpdateInterface: each message of a batch goes to the catalogs of its own platform.
        void AssetChanged(const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>& messages, bool isCatalogInitialize) override;
        void AssetRemoved(const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>& messages) override;
        VQStd::string GetSupportedPlatforms() override;

    private:
        void RegisterAsUpdateInterface();
        //! True, with an error reported, when the caller is inside a notification; the lock must be held.
        bool RefuseChangeWhileRouting() const;
        template<class Apply>
        void RouteByPlatform(const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>& messages, const Apply& apply);

        //! The receive thread routes notifications through the list whenever they come; a load replaces the
        //! list only between two of them.
        std::recursive_mutex m_catalogsMutex;
        VQStd::vector<std::unique_ptr<PlatformAddressedAssetCatalog>> m_catalogs;
        //! Notifications being routed, under the lock: the lock admits the routing thread again, so a change of
        //! the list made from inside a notification is told apart by this count and refused.
        int m_routingDepth = 0;
        //! Set while a notification is routed: a catalog's own handling of it may destroy the manager.
        bool* m_destroyedWhileRouting = nullptr;
    };
} // namespace VqToolsFramework
