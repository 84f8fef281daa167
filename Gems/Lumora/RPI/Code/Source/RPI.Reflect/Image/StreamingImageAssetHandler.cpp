#include <Lumora/RPI.Reflect/Image/StreamingImageAssetHandler.h>

#include <Lumora/RPI.Reflect/Asset/AssetTagBus.h>

#include <VqFramework/Asset/AssetSystemBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/ITrace.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <algorithm>
#include <mutex>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* DefaultFallbackImagePath = "textures/defaults/defaultfallback.png.streamingimage";
        constexpr const char* MissingImagePath = "textures/defaults/missing.png.streamingimage";
        constexpr const char* ProcessingImagePath = "textures/defaults/processing.png.streamingimage";
        constexpr const char* ProcessingFailedImagePath = "textures/defaults/processingfailed.png.streamingimage";
        constexpr const char* UseDebugFallbackImagesKey = "/ZENO/Lumora/RPI/UseDebugFallbackImages";

        //! The asset bus's own lock, which its dispatch holds. The handler's table of chain ids is unguarded, while
        //! reloads on loader threads connect it and chain answers on other threads disconnect it; every change of
        //! the table is made under this lock. Taking the bus's lock rather than one of the handler's keeps one order
        //! with a dispatch that disconnects from within an answer.
        std::unique_lock<std::recursive_mutex> LockAssetBus()
        {
            return std::unique_lock<std::recursive_mutex>(Data::AssetBus::GetOrCreateContext().m_mutex);
        }
    } // namespace

    StreamingImageAssetHandler::~StreamingImageAssetHandler()
    {
        // Every chain connection goes with the handler, those of the pending reloads among them.
        {
            const auto busLock = LockAssetBus();
            Data::AssetBus::MultiHandler::BusDisconnect();
        }
        m_pendingImageAssets.clear();
    }

    Data::AssetHandler::LoadResult StreamingImageAssetHandler::LoadAssetData(const Data::Asset<Data::AssetData>& asset,
        std::shared_ptr<Data::AssetDataStream> stream, const Data::AssetFilterCB&)
    {
        auto* image = VQ::RttiCast<StreamingImageAsset>(asset.GetData());
        if (!image)
        {
            VQ_Assert(false, "Asset is of the wrong type.");
            return LoadResult::Error;
        }
        if (!stream || stream->GetLength() == 0)
        {
            return LoadResult::Error;
        }
        if (AssetHandler<StreamingImageAsset>::LoadAssetData(asset, stream, {}) != LoadResult::LoadComplete)
        {
            return LoadResult::Error;
        }
        const VQStd::string tailFault = image->m_tailMipChain.FindStoredLayoutFault();
        if (!tailFault.empty())
        {
            VQ_Error("Streaming Image", false, "Streaming image %s is refused: its tail mip chain is inconsistent: %s", asset.GetId().ToString().c_str(),
                tailFault.c_str());
            return LoadResult::Error;
        }
        image->m_tailMipChain.Init();
        // Everything after this point trusts the chain tables, so a product that breaks them is refused here.
        if (!image->IsConsistent())
        {
            VQ_Error("Streaming Image", false, "Streaming image %s has mip chains that do not match its mip levels.", asset.GetId().ToString().c_str());
            return LoadResult::Error;
        }
        ApplyTags(*image);
        TrackReload(asset, *image);
        return LoadResult::LoadComplete;
    }

    void StreamingImageAssetHandler::ApplyTags(StreamingImageAsset& image)
    {
        if (image.m_tags.empty())
        {
            return;
        }
        AssetQuality quality = AssetQualityLowest;
        for (const VQ::Name& tag : image.m_tags)
        {
            AssetQuality tagQuality = AssetQualityHighest;
            AssetTagBus<ImageAsset>::BroadcastResult(tagQuality, &AssetTagInterface<ImageAsset>::GetQuality, tag);
            quality = std::min(quality, tagQuality);
        }
        image.RemoveFrontMipchains(quality);
        for (const VQ::Name& tag : image.m_tags)
        {
            AssetTagBus<ImageAsset>::Broadcast(&AssetTagInterface<ImageAsset>::RegisterAsset, tag, image.GetId());
        }
    }

    void StreamingImageAssetHandler::TrackReload(const Data::Asset<Data::AssetData>& asset, StreamingImageAsset& image)
    {
        if (!Data::AssetManager::IsReady())
        {
            return;
        }
        const Data::Asset<Data::AssetData> previous = Data::AssetManager::Instance().FindAsset(asset.GetId(), Data::AssetLoadBehavior::QueueLoad);
        const auto* previousImage = VQ::RttiCast<StreamingImageAsset>(previous.GetData());
        if (!previousImage || previousImage == &image)
        {
            return;
        }
        for (const StreamingImageAsset::MipChain& chain : previousImage->m_mipChains)
        {
            if (chain.m_asset.GetId().IsValid() && !chain.m_asset.GetData())
            {
                return;
            }
        }

        PendingImageAssetInfo pending;
        pending.m_reloadedImageAsset = Data::Asset<Data::AssetData>(&image, Data::AssetLoadBehavior::QueueLoad);
        VQStd::vector<std::size_t> chainIndices;
        VQStd::vector<Data::AssetId> chainIds;
        for (std::size_t index = 0; index < image.m_mipChains.size(); ++index)
        {
            const Data::AssetId chainId = image.m_mipChains[index].m_asset.GetId();
            if (chainId.IsValid())
            {
                chainIndices.push_back(index);
                chainIds.push_back(chainId);
                pending.m_pendingMipChainSubIds.push_back(chainId.m_subId);
                pending.m_chainAnswered.push_back(false);
            }
        }
        if (chainIds.empty())
        {
            return;
        }
        {
            // Entered before any chain is listened to or asked for: the thread that dispatches the
            // asset events may deliver a chain's answer while this one is still in the loop below.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pendingImageAssets[asset.GetId()] = std::move(pending);
        }
        for (std::size_t i = 0; i < chainIds.size(); ++i)
        {
            const Data::AssetId& chainId = chainIds[i];
            {
                const auto busLock = LockAssetBus();
                Data::AssetBus::MultiHandler::BusConnect(chainId);
            }
            Data::Asset<Data::AssetData> found = Data::AssetManager::Instance().FindAsset(chainId, Data::AssetLoadBehavior::PreLoad);
            if (found.GetData() ? !VQ::RttiCast<ImageMipChainAsset>(found.GetData()) : IsListedAsAnotherKind(chainId))
            {
                // The id is that of an asset of another kind, loaded or listed: reloading it would reload something
                // this image does not own, asking for it as a chain would load a chain that never answers, and it can
                // never be this chain. The chain has failed, and so does the reload.
                VQ_Error("Streaming Image", false, "Mip chain %s of streaming image %s names an asset that is no mip chain.",
                    chainId.ToString().c_str(), asset.GetId().ToString().c_str());
                FailChain(chainId);
                continue;
            }
            if (found.GetData())
            {
                if (!found.GetData()->GetId().m_guid.IsNull())
                {
                    Data::AssetInternal::ReloadAsset(found.GetData(), found.GetAutoLoadBehavior());
                }
            }
            else
            {
                Data::AssetLoadBehavior behavior = Data::AssetLoadBehavior::Default;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    behavior = image.m_mipChains[chainIndices[i]].m_asset.GetAutoLoadBehavior();
                }
                found = Data::AssetManager::Instance().GetAsset<ImageMipChainAsset>(chainId, behavior);
                if (!found.GetData())
                {
                    // The asset manager made no asset for the chain (no handler takes the kind its product is listed
                    // as), and nothing will ever answer for it: waited for, it held the reload back for good.
                    VQ_Error("Streaming Image", false, "Mip chain %s of streaming image %s cannot be loaded.", chainId.ToString().c_str(),
                        asset.GetId().ToString().c_str());
                    FailChain(chainId);
                    continue;
                }
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            // A chain whose answer came first already holds the answered asset.
            const auto entry = m_pendingImageAssets.find(asset.GetId());
            if (entry != m_pendingImageAssets.end() && entry->second.m_reloadedImageAsset.GetData() == &image &&
                !entry->second.m_chainAnswered[i])
            {
                image.m_mipChains[chainIndices[i]].m_asset = found;
            }
        }
    }

    bool StreamingImageAssetHandler::IsListedAsAnotherKind(const Data::AssetId& chainId)
    {
        Data::AssetInfo info;
        Data::AssetCatalogRequestBus::BroadcastResult(info, &Data::AssetCatalogRequests::GetAssetInfoById, chainId);
        return info.m_assetId.IsValid() && info.m_assetType != VQ::VqTypeInfo<ImageMipChainAsset>::Uuid();
    }

    void StreamingImageAssetHandler::FailChain(const Data::AssetId& chainId)
    {
        {
            const auto busLock = LockAssetBus();
            Data::AssetBus::MultiHandler::BusDisconnect(chainId);
        }
        HandleMipChainAssetLoad(Data::Asset<Data::AssetData>(chainId, VQ::VqTypeInfo<ImageMipChainAsset>::Uuid()), false);
    }

    void StreamingImageAssetHandler::InitAsset(const Data::Asset<Data::AssetData>& asset, bool loadStageSucceeded, bool isReload)
    {
        bool pending = false;
        bool settled = false;
        bool failed = false;
        Data::Asset<Data::AssetData> reloaded;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_pendingImageAssets.find(asset.GetId());
            if (found != m_pendingImageAssets.end())
            {
                pending = true;
                settled = found->second.m_settled;
                failed = found->second.m_failed;
                if (loadStageSucceeded && isReload && !settled)
                {
                    found->second.m_initReached = true;
                    return;
                }
                // Every other InitAsset ends the record. Left behind, a record whose reload failed was taken by a
                // later load of the image for that reload's end, and announced that load with its failure.
                reloaded = found->second.m_reloadedImageAsset;
                m_pendingImageAssets.erase(found);
            }
        }
        if (const auto* image = VQ::RttiCast<StreamingImageAsset>(reloaded.GetData()))
        {
            DisconnectChains(*image);
        }
        if (settled && isReload)
        {
            // The chains answered before the reload's own InitAsset; it ends the reload here, as a plain reload ends.
            AssetHandler<StreamingImageAsset>::InitAsset(asset, loadStageSucceeded && !failed, isReload);
            return;
        }
        VQ_Assert(!pending, "The asset shouldn't be added to pending reload asset list");
        AssetHandler<StreamingImageAsset>::InitAsset(asset, loadStageSucceeded, isReload);
    }

    void StreamingImageAssetHandler::HandleMipChainAssetLoad(Data::Asset<Data::AssetData> asset, bool isSuccess)
    {
        struct Finished
        {
            Data::Asset<Data::AssetData> m_reloaded;
            bool m_allAnswered = false;
        };
        // One chain product may be named by the new versions of several images reloading at once: its answer is
        // every one's, or all but one would wait for it for good.
        VQStd::vector<Finished> finished;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (auto found = m_pendingImageAssets.begin(); found != m_pendingImageAssets.end();)
            {
                if (!WaitsForChain(found->second, asset.GetId()))
                {
                    ++found;
                    continue;
                }
                PendingImageAssetInfo& pending = found->second;
                auto* image = VQ::RttiCast<StreamingImageAsset>(pending.m_reloadedImageAsset.GetData());
                for (std::size_t index = 0; index < pending.m_pendingMipChainSubIds.size(); ++index)
                {
                    if (pending.m_pendingMipChainSubIds[index] != asset.GetId().m_subId || pending.m_chainAnswered[index] || !image)
                    {
                        continue;
                    }
                    for (StreamingImageAsset::MipChain& chain : image->m_mipChains)
                    {
                        if (chain.m_asset.GetId() == asset.GetId())
                        {
                            chain.m_asset = asset;
                            pending.m_chainAnswered[index] = true;
                            break;
                        }
                    }
                }
                const bool allAnswered =
                    std::all_of(pending.m_chainAnswered.begin(), pending.m_chainAnswered.end(), [](bool answered) { return answered; });
                // A chain that failed fails the reload, the last to answer as much as any other: announced as
                // reloaded, the new image would take the place of the old one without that chain's mips.
                pending.m_failed = pending.m_failed || !isSuccess;
                if (!allAnswered && isSuccess)
                {
                    ++found;
                    continue;
                }
                if (!pending.m_initReached)
                {
                    // The reload's InitAsset has not come yet; it ends the reload when it does.
                    pending.m_settled = true;
                    ++found;
                    continue;
                }
                finished.push_back({ pending.m_reloadedImageAsset, allAnswered && !pending.m_failed });
                found = m_pendingImageAssets.erase(found);
            }
        }
        for (const Finished& done : finished)
        {
            if (const auto* image = VQ::RttiCast<StreamingImageAsset>(done.m_reloaded.GetData()))
            {
                DisconnectChains(*image);
            }
            if (done.m_allAnswered)
            {
                Data::AssetManagerBus::Broadcast(&Data::AssetManagerEvents::OnAssetReloaded, done.m_reloaded);
            }
            else
            {
                Data::AssetManagerBus::Broadcast(&Data::AssetManagerEvents::OnAssetReloadError, done.m_reloaded);
            }
        }
    }

    bool StreamingImageAssetHandler::WaitsForChain(const PendingImageAssetInfo& pending, const Data::AssetId& chainId)
    {
        // Found by the chains the reload waits for, not by the image's guid: a product's chains are products of their
        // own, and one whose guid is not the image's would have left its reload waiting for good.
        bool outstanding = false;
        for (std::size_t index = 0; index < pending.m_pendingMipChainSubIds.size() && !outstanding; ++index)
        {
            outstanding = pending.m_pendingMipChainSubIds[index] == chainId.m_subId && !pending.m_chainAnswered[index];
        }
        return outstanding && HoldsChain(pending, chainId);
    }

    bool StreamingImageAssetHandler::HoldsChain(const PendingImageAssetInfo& pending, const Data::AssetId& chainId)
    {
        const auto* image = VQ::RttiCast<StreamingImageAsset>(pending.m_reloadedImageAsset.GetData());
        return image &&
            std::any_of(image->m_mipChains.begin(), image->m_mipChains.end(),
                [&chainId](const StreamingImageAsset::MipChain& chain) { return chain.m_asset.GetId() == chainId; });
    }

    void StreamingImageAssetHandler::HandleMipChainAssetBuses(const Data::Asset<Data::AssetData>& asset, bool connect)
    {
        const auto* image = VQ::RttiCast<StreamingImageAsset>(asset.GetData());
        if (!image)
        {
            return;
        }
        const auto busLock = LockAssetBus();
        for (const StreamingImageAsset::MipChain& chain : image->m_mipChains)
        {
            if (!chain.m_asset.GetId().IsValid())
            {
                continue;
            }
            if (connect)
            {
                Data::AssetBus::MultiHandler::BusConnect(chain.m_asset.GetId());
            }
            else
            {
                Data::AssetBus::MultiHandler::BusDisconnect(chain.m_asset.GetId());
            }
        }
    }

    void StreamingImageAssetHandler::DisconnectChains(const StreamingImageAsset& image)
    {
        // The handler has one connection per chain id: a chain that another pending reload still holds stays
        // listened to, for that reload's answer.
        const auto busLock = LockAssetBus();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const StreamingImageAsset::MipChain& chain : image.m_mipChains)
        {
            const Data::AssetId chainId = chain.m_asset.GetId();
            if (!chainId.IsValid() ||
                std::any_of(m_pendingImageAssets.begin(), m_pendingImageAssets.end(),
                    [&chainId](const auto& entry) { return HoldsChain(entry.second, chainId); }))
            {
                continue;
            }
            Data::AssetBus::MultiHandler::BusDisconnect(chainId);
        }
    }

    Data::AssetId StreamingImageAssetHandler::AssetMissingInCatalog(const Data::Asset<Data::AssetData>& asset)
    {
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= 3)
        {
            const auto text = asset.GetId().ToFixedString();
            VQ_Printf("Streaming Image", "Streaming Image id %.*s not found in asset catalog, using fallback image.\n",
                static_cast<int>(text.size()), text.c_str());
        }

        using namespace VqFramework::AssetSystem;
        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::GetAssetStatusById, Data::AssetId(asset.GetId().m_guid, 0));

        const char* path = DefaultFallbackImagePath;
        bool useDebugImages = true;
        VQ::SettingsRegistryInterface* settings = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        if (settings)
        {
            settings->Get(useDebugImages, UseDebugFallbackImagesKey);
        }
        if ((!settings || useDebugImages) && status <= AssetStatus_Failed)
        {
            switch (status)
            {
            case AssetStatus_Unknown:
            case AssetStatus_Missing:
            case AssetStatus_Compiled:
                path = MissingImagePath;
                break;
            case AssetStatus_Queued:
            case AssetStatus_Compiling:
                path = ProcessingImagePath;
                break;
            case AssetStatus_Failed:
                path = ProcessingFailedImagePath;
                break;
            default:
                break;
            }
        }

        AssetStatus compiled = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(compiled, &AssetSystemRequests::CompileAssetSync, VQStd::string(path));

        Data::AssetId fallback;
        Data::AssetCatalogRequestBus::BroadcastResult(
            fallback, &Data::AssetCatalogRequests::GetAssetIdByPath, path, StreamingImageAsset::RTTI_Type(), false);
        return fallback;
    }
} // namespace VQ::RPI
