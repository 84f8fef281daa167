#include <VqFramework/Asset/AssetCatalog.h>

#include <VqFramework/Application/ApplicationAPI.h>
#include <VqFramework/Asset/AssetCatalogBus.h>
#include <VqFramework/Asset/LegacyAssetEventBus.h>
#include <VqFramework/Asset/NetworkAssetUpdateCalls.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <cstdio>

namespace VqFramework
{
    namespace
    {
        constexpr const char* s_window = "AssetCatalog";

        bool Verbose()
        {
            return VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3;
        }

        struct NormalizedProduct
        {
            VQStd::string m_path; //!< asset-root relative
            VQ::u32 m_extensionCrc = 0; //!< lower-cased CRC-32 of the extension without its dot; 0 when there is none
        };

        NormalizedProduct Normalize(const VQStd::string& productPath)
        {
            NormalizedProduct product{ productPath };
            ApplicationRequests::Bus::Broadcast(&ApplicationRequests::MakePathAssetRootRelative, product.m_path);
            VQStd::string extension;
            VQ::StringFunc::Path::GetExtension(product.m_path.c_str(), extension, false);
            if (!extension.empty())
            {
                product.m_extensionCrc = static_cast<VQ::u32>(VQ::Crc32(extension.data(), extension.size(), true));
            }
            return product;
        }

        VQStd::string IdText(const VQ::Data::AssetId& id)
        {
            char subId[16];
            std::snprintf(subId, sizeof(subId), ":%x", id.m_subId);
            return id.m_guid.ToString<VQStd::string>() + subId;
        }
    } // namespace

    void AssetCatalog::StartMonitoringAssets()
    {
        std::lock_guard<std::mutex> lock(m_monitorMutex);
        if (m_monitoring)
        {
            return;
        }
        if (m_directConnections)
        {
            // Another catalog holding the update slot keeps this one from monitoring: it stays off, so
            // that a later start, once the slot is free, registers it.
            const auto registered = VQ::Interface<AssetSystem::NetworkAssetUpdateInterface>::Register(this);
            if (!registered.IsSuccess())
            {
                VQ_Warning(s_window, false, "Asset changes are not monitored: %s", registered.GetError().c_str());
                return;
            }
        }
        m_monitoring = true;
    }

    void AssetCatalog::StopMonitoringAssets()
    {
        {
            std::lock_guard<std::mutex> lock(m_monitorMutex);
            if (!m_monitoring)
            {
                return;
            }
            m_monitoring = false;
        }
        if (m_directConnections)
        {
            // Waits for a notification the receive thread is applying: the destructor comes here before the
            // registry goes, and no notification may reach the catalog once this returns. The wait is outside
            // the monitor lock, which a listener inside that notification may need to start or stop the
            // catalog; a start meanwhile finds the slot still taken and leaves monitoring off.
            const auto withdrawn = AssetSystem::WithdrawNetworkAssetUpdates(this);
            if (!withdrawn.IsSuccess())
            {
                VQ_Warning(s_window, false, "Asset changes are still monitored: %s", withdrawn.GetError().c_str());
            }
        }
    }

    void AssetCatalog::AssetChanged(const VQStd::vector<AssetSystem::AssetNotificationMessage>& messages, bool isCatalogInitialize)
    {
        for (const AssetSystem::AssetNotificationMessage& message : messages)
        {
            const NormalizedProduct product = Normalize(message.m_data);
            const VQ::Data::AssetId id = message.m_assetId;
            if (!id.IsValid())
            {
                if (Verbose())
                {
                    VQ_Printf(s_window, "AssetNotificationMessage network message received with invalid asset id: %s.  Asset will not be registered.\n",
                        IdText(id).c_str());
                }
                continue;
            }

            bool isNewAsset = false;
            bool announce = false;
            {
                std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
                auto found = m_registry->m_assetIdToInfo.find(id);
                if (found != m_registry->m_assetIdToInfo.end() && isCatalogInitialize)
                {
                    continue;
                }
                isNewAsset = found == m_registry->m_assetIdToInfo.end();
                VQ::Data::AssetInfo info;
                info.m_assetId = id;
                info.m_assetType = isNewAsset ? message.m_assetType : found->second.m_assetType;
                info.m_sizeBytes = message.m_sizeBytes;
                info.m_relativePath = message.m_data;
                if (isNewAsset && info.m_assetType.IsNull() && Verbose())
                {
                    VQ_Printf(s_window,
                        "Received `AssetNotificationMessage` network message with no AssetType.  Asset \"%s\" will be registered without a type.\n",
                        product.m_path.c_str());
                }
                m_registry->RegisterAsset(id, info);
                m_registry->SetAssetDependencies(id, message.m_dependencies);
                // Before the first catalog file, a bulk notification fills the registry silently.
                announce = !isCatalogInitialize || m_initialized;
            }

            if (!isNewAsset)
            {
                VQ::SystemTickBus::QueueFunction([id]() { AssetCatalogEventBus::Broadcast(&AssetCatalogEvents::OnCatalogAssetChanged, id); });
            }
            else if (announce)
            {
                VQ::SystemTickBus::QueueFunction([id]() { AssetCatalogEventBus::Broadcast(&AssetCatalogEvents::OnCatalogAssetAdded, id); });
            }
            if (announce)
            {
                LegacyAssetEventBus::QueueEvent(product.m_extensionCrc, &LegacyAssetEvents::LegacyFileChanged, product.m_path);
                // The product's new bytes replace the data loaded from the old ones, on the main thread; the manager may be
                // gone by the time the queue runs.
                if (VQ::Data::AssetManager::IsReady())
                {
                    VQ::SystemTickBus::QueueFunction([id]() {
                        if (VQ::Data::AssetManager::IsReady())
                        {
                            VQ::Data::AssetManager::Instance().ReloadAsset(id, VQ::Data::AssetLoadBehavior::QueueLoad, true);
                        }
                    });
                }
            }
        }
    }

    void AssetCatalog::AssetRemoved(const VQStd::vector<AssetSystem::AssetNotificationMessage>& messages)
    {
        for (const AssetSystem::AssetNotificationMessage& message : messages)
        {
            const NormalizedProduct product = Normalize(message.m_data);
            if (!message.m_assetId.IsValid())
            {
                if (Verbose())
                {
                    VQ_Printf(s_window, "AssetRemoved: invalid asset id: %s\n", IdText(message.m_assetId).c_str());
                }
                continue;
            }
            UnregisterAsset(message.m_assetId);
            LegacyAssetEventBus::QueueEvent(product.m_extensionCrc, &LegacyAssetEvents::LegacyFileRemoved, product.m_path);
        }
    }
} // namespace VqFramework
