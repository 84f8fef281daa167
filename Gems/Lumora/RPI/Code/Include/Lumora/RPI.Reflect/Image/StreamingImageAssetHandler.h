#pragma once
// Loads streaming image products. Beyond reading the product it drops the
// most detailed mip chains that the image's tag quality excludes and
// registers the image under its tags; holds back the announcement of a reload
// until every mip chain of the new version has arrived; and gives images the
// catalog does not know a fallback image chosen by their processing state.

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ::RPI
{
    class StreamingImageAssetHandler final
        : public AssetHandler<StreamingImageAsset>
        , private Data::AssetBus::MultiHandler
    {
    public:
        VQ_CLASS_ALLOCATOR(StreamingImageAssetHandler, VQ::SystemAllocator)

        struct PendingImageAssetInfo
        {
            Data::Asset<Data::AssetData> m_reloadedImageAsset;
            //! The new version's chain sub ids in chain order.
            VQStd::vector<uint32_t> m_pendingMipChainSubIds;
            //! Beside each sub id, whether its chain has answered: 0 is a sub id like any other, and marking an
            //! answer with it counted a chain of sub id 0 as answered before it was.
            VQStd::vector<bool> m_chainAnswered;
            //! The reload's InitAsset came and is held back until the chains have answered.
            bool m_initReached = false;
            //! Every chain answered, or one failed, before InitAsset came; InitAsset then ends the reload itself.
            bool m_settled = false;
            bool m_failed = false;
        };

        using AssetHandler<StreamingImageAsset>::AssetHandler;
        ~StreamingImageAssetHandler() override;

        Data::AssetHandler::LoadResult LoadAssetData(const Data::Asset<Data::AssetData>& asset, std::shared_ptr<Data::AssetDataStream> stream,
            const Data::AssetFilterCB& assetLoadFilterCB) override;
        void InitAsset(const Data::Asset<Data::AssetData>& asset, bool loadStageSucceeded, bool isReload) override;
        Data::AssetId AssetMissingInCatalog(const Data::Asset<Data::AssetData>& asset) override;

        void HandleMipChainAssetLoad(Data::Asset<Data::AssetData> asset, bool isSuccess);
        void HandleMipChainAssetBuses(const Data::Asset<Data::AssetData>& asset, bool connect);

    private:
        void OnAssetReloaded(Data::Asset<Data::AssetData> asset) override { HandleMipChainAssetLoad(asset, true); }
        void OnAssetReady(Data::Asset<Data::AssetData> asset) override { HandleMipChainAssetLoad(asset, true); }
        void OnAssetError(Data::Asset<Data::AssetData> asset) override { HandleMipChainAssetLoad(asset, false); }
        void OnAssetReloadError(Data::Asset<Data::AssetData> asset) override { HandleMipChainAssetLoad(asset, false); }

        void ApplyTags(StreamingImageAsset& image);
        void TrackReload(const Data::Asset<Data::AssetData>& asset, StreamingImageAsset& image);
        //! Whether the catalog lists the id as a product of a kind other than a mip chain.
        static bool IsListedAsAnotherKind(const Data::AssetId& chainId);
        //! Ends a chain of a pending reload as failed, where no answer can come for it.
        void FailChain(const Data::AssetId& chainId);
        void DisconnectChains(const StreamingImageAsset& image);

        //! Whether a mip chain answers for this pending image: its image holds a chain of that id and still lists its
        //! sub id (several images of one source share a guid, and a chain need not carry its image's).
        static bool WaitsForChain(const PendingImageAssetInfo& pending, const Data::AssetId& chainId);
        static bool HoldsChain(const PendingImageAssetInfo& pending, const Data::AssetId& chainId);

        std::mutex m_mutex;
        //! Keyed by the whole image id: images made from one source share its guid and may reload together.
        VQStd::unordered_map<Data::AssetId, PendingImageAssetInfo> m_pendingImageAssets;
    };
} // namespace VQ::RPI
