#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalogManager.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Asset/NetworkAssetUpdateCalls.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

namespace VqToolsFramework
{
    namespace
    {
        using UpdateInterface = VQ::Interface<VqFramework::AssetSystem::NetworkAssetUpdateInterface>;
        constexpr VQ::PlatformDefaults::PlatformId FirstPlatform = VQ::PlatformDefaults::PlatformId::PC;
        constexpr int PlatformCount = static_cast<int>(VQ::PlatformDefaults::PlatformId::NumPlatformIds);
    } // namespace

    PlatformAddressedAssetCatalogManager::PlatformAddressedAssetCatalogManager()
    {
        LoadCatalogs();
        RegisterAsUpdateInterface();
    }

    PlatformAddressedAssetCatalogManager::PlatformAddressedAssetCatalogManager(VQ::PlatformDefaults::PlatformId platformId)
    {
        LoadSingleCatalog(platformId);
        RegisterAsUpdateInterface();
    }

    PlatformAddressedAssetCatalogManager::~PlatformAddressedAssetCatalogManager()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileRouting);
        if (UpdateInterface::Get() == this)
        {
            // Waits for a notification the receive thread is applying to these catalogs: none may go on
            // in them once they are gone, and none may start.
            VqFramework::AssetSystem::WithdrawNetworkAssetUpdates(this);
        }
        {
            // In load order; the vector alone would destroy them in an unspecified order.
            const std::lock_guard lock(m_catalogsMutex);
            for (auto& catalog : m_catalogs)
            {
                catalog.reset();
            }
            m_catalogs.clear();
        }
        // Destroyed from inside a routing: only this thread can be routing then (a routing holds the lock
        // throughout), and its routings leave without touching the lock they hold, so it is let go here, once
        // for each of them: a mutex must not be destroyed while it is locked.
        for (; m_routingDepth > 0; --m_routingDepth)
        {
            m_catalogsMutex.unlock();
        }
    }

    void PlatformAddressedAssetCatalogManager::RegisterAsUpdateInterface()
    {
        // Only the first manager follows the asset processor's notifications.
        if (!UpdateInterface::Get())
        {
            UpdateInterface::Register(this);
        }
    }

    bool PlatformAddressedAssetCatalogManager::RefuseChangeWhileRouting() const
    {
        if (m_routingDepth == 0)
        {
            return false;
        }
        VQ_Error("PlatformAddressedAssetCatalog", false, "The catalogs cannot be changed while a notification is applied to them.");
        return true;
    }

    void PlatformAddressedAssetCatalogManager::LoadCatalogs()
    {
        const std::lock_guard lock(m_catalogsMutex);
        if (RefuseChangeWhileRouting())
        {
            return;
        }
        m_catalogs.clear();
        for (VQ::PlatformDefaults::PlatformId platformId : GetEnabledPlatforms())
        {
            m_catalogs.push_back(std::make_unique<PlatformAddressedAssetCatalog>(platformId, false));
        }
    }

    void PlatformAddressedAssetCatalogManager::LoadSingleCatalog(VQ::PlatformDefaults::PlatformId platformId)
    {
        const std::lock_guard lock(m_catalogsMutex);
        if (RefuseChangeWhileRouting())
        {
            return;
        }
        m_catalogs.clear();
        if (platformId != VQ::PlatformDefaults::PlatformId::Invalid)
        {
            m_catalogs.push_back(std::make_unique<PlatformAddressedAssetCatalog>(platformId, false));
        }
    }

    void PlatformAddressedAssetCatalogManager::TakeSingleCatalog(std::unique_ptr<PlatformAddressedAssetCatalog> catalog)
    {
        // Every notification is routed through each entry of the list: an empty one must never get in.
        if (!catalog)
        {
            VQ_Error("PlatformAddressedAssetCatalog", false, "No catalog was given to take.");
            return;
        }
        const std::lock_guard lock(m_catalogsMutex);
        if (RefuseChangeWhileRouting())
        {
            return;
        }
        m_catalogs.push_back(std::move(catalog));
    }

    VQStd::vector<VQ::PlatformDefaults::PlatformId> PlatformAddressedAssetCatalogManager::GetEnabledPlatforms()
    {
        VQStd::vector<VQ::PlatformDefaults::PlatformId> platforms;
        for (int id = FirstPlatform; id < PlatformCount; ++id)
        {
            if (PlatformAddressedAssetCatalog::CatalogExists(static_cast<VQ::PlatformDefaults::PlatformId>(id)))
            {
                platforms.push_back(static_cast<VQ::PlatformDefaults::PlatformId>(id));
            }
        }
        return platforms;
    }

    VQStd::string PlatformAddressedAssetCatalogManager::GetEnabledPlatformsString()
    {
        VQ::PlatformDefaults::PlatformFlags flags = VQ::PlatformDefaults::PlatformFlags::Platform_NONE;
        for (VQ::PlatformDefaults::PlatformId platformId : GetEnabledPlatforms())
        {
            flags = flags | VQ::PlatformDefaults::PlatformHelper::GetPlatformFlagFromPlatformIndex(platformId);
        }
        return VQStd::string(VQ::PlatformDefaults::PlatformHelper::GetCommaSeparatedPlatformList(flags).c_str());
    }

    template<class Apply>
    void PlatformAddressedAssetCatalogManager::RouteByPlatform(
        const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>& messages, const Apply& apply)
    {
        // One batch from the asset processor may carry products of several platforms: each message goes to the
        // catalogs of its own platform, in the order it came, and one that names no known platform to none.
        VQStd::vector<VQ::PlatformDefaults::PlatformId> platforms;
        platforms.reserve(messages.size());
        for (const auto& message : messages)
        {
            platforms.push_back(VQ::PlatformDefaults::PlatformHelper::GetPlatformIndexFromName(message.m_platform));
        }
        std::unique_lock lock(m_catalogsMutex);
        ++m_routingDepth;
        // A catalog's handling of its messages may destroy this manager on the same thread: its list, its count
        // and its lock are gone then (the destructor let go of the lock this routing holds), and the routing
        // leaves without touching any of them.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileRouting);
        struct EndRouting
        {
            int& depth;
            std::unique_lock<std::recursive_mutex>& lock;
            const VQ::DestroyedWhileCalling& watch;
            ~EndRouting()
            {
                if (watch.Destroyed())
                {
                    lock.release();
                    return;
                }
                --depth;
            }
        } endRouting{ m_routingDepth, lock, watch };
        for (std::size_t at = 0; at < m_catalogs.size(); ++at)
        {
            PlatformAddressedAssetCatalog& catalog = *m_catalogs[at];
            const VQ::PlatformDefaults::PlatformId catalogPlatform = catalog.GetPlatformId();
            if (catalogPlatform == VQ::PlatformDefaults::PlatformId::Invalid)
            {
                continue;
            }
            VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage> own;
            for (std::size_t index = 0; index < messages.size(); ++index)
            {
                if (platforms[index] == catalogPlatform)
                {
                    own.push_back(messages[index]);
                }
            }
            if (!own.empty())
            {
                apply(catalog, own);
                if (watch.Destroyed())
                {
                    return;
                }
            }
        }
    }

    void PlatformAddressedAssetCatalogManager::AssetChanged(
        const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>& messages, bool isCatalogInitialize)
    {
        RouteByPlatform(messages,
            [isCatalogInitialize](PlatformAddressedAssetCatalog& catalog, const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>& own)
            {
                catalog.AssetChanged(own, isCatalogInitialize);
            });
    }

    void PlatformAddressedAssetCatalogManager::AssetRemoved(const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>& messages)
    {
        RouteByPlatform(messages,
            [](PlatformAddressedAssetCatalog& catalog, const VQStd::vector<VqFramework::AssetSystem::AssetNotificationMessage>& own)
            {
                catalog.AssetRemoved(own);
            });
    }

    VQStd::string PlatformAddressedAssetCatalogManager::GetSupportedPlatforms()
    {
        return GetEnabledPlatformsString();
    }
} // namespace VqToolsFramework
