#pragma once
// The runtime image of a streaming image product. Its hardware image starts
// with only the tail chain resident and grows chain by chain towards the most
// detailed (fetch the chain product, wait until it is ready, upload it) and
// shrinks again (trim, drop the chain product), as its pool's controller
// directs; an image that is never streamed requests every chain at once and
// reaches full detail as they arrive. Chain i is bit i of the masks; the
// chain data are dropped once their upload has completed, so a settled image
// keeps only its tail on the CPU.

#include <Lumora/RPI.Public/Image/Image.h>
#include <Lumora/RPI.Public/Image/StreamingImageController.h>
#include <Lumora/RPI.Public/Image/StreamingImagePool.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

#include <Lumora/RHI.Reflect/Format.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/Math/Color.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace VQ::RPI
{
    class StreamingImage final
        : public Image
        , public Data::AssetBus::MultiHandler
    {
        friend class StreamingImageController;

    public:
        VQ_RTTI(StreamingImage, "{B92FE70B-F6FE-4C4A-9CE6-51EE8DC1C82B}", Image);
        VQ_CLASS_ALLOCATOR(StreamingImage, VQ::SystemAllocator);

        static constexpr uint16_t NoChain = 0xFFFF;

        //! The shared image of the product; null when it is not ready or the image cannot be made.
        static Data::Instance<StreamingImage> FindOrCreate(const Data::Asset<StreamingImageAsset>& imageAsset);
        //! A one-mip image that is never streamed, from pixels in memory; null when the data size does not fit.
        static Data::Instance<StreamingImage> CreateFromCpuData(const StreamingImagePool& pool, RHI::ImageDimension dimension, RHI::Size size,
            RHI::Format format, const void* data, std::size_t dataSize, const VQ::Uuid& id);
        //! The instance database's create function.
        static Data::Instance<StreamingImage> CreateInternal(StreamingImageAsset& imageAsset);

        ~StreamingImage() override;

        //! InvalidOperation, changing nothing, on an image that is initialized already.
        RHI::ResultCode Init(StreamingImageAsset& imageAsset);
        void Shutdown();

        //! Asks the controller to stream towards the start of the chain that holds the mip.
        void SetTargetMip(uint16_t targetMipLevel);
        uint32_t GetResidentMipLevel() const;
        VQ::Color GetAverageColor() const;
        uint64_t GetStreamingPriority() const { return m_streamingPriority; }
        void SetStreamingPriority(uint64_t priority) { m_streamingPriority = priority; }
        const Data::Instance<StreamingImagePool>& GetPool() const { return m_pool; }
        //! Null while the image is not attached to a controller.
        StreamingImageContext* GetStreamingContext() const { return m_streamingContext.get(); }
        const Data::Asset<StreamingImageAsset>& GetStreamingImageAsset() const { return m_imageAsset; }

        bool IsStreamable() const;
        bool IsTrimmable() const;
        bool IsExpanding() const { return m_requestedChain < m_uploadedChain; }
        bool IsStreamed() const;

        uint16_t GetRequestedChain() const { return m_requestedChain; }
        uint16_t GetUploadedChain() const { return m_uploadedChain; }
        uint16_t GetMipChainCount() const { return static_cast<uint16_t>(m_mipChains.size()); }

        // Streaming steps, run by the controller (or by the image itself when it has none).
        void QueueExpandToMipChainLevel(uint16_t mipChainIndex);
        void QueueExpandToNextMipChainLevel();
        RHI::ResultCode ExpandMipChain();
        RHI::ResultCode TrimToMipChainLevel(uint16_t mipChainIndex);
        RHI::ResultCode TrimOneMipChain();
        RHI::ResultCode CancelExpanding();

        bool IsMipChainAssetReady(uint16_t mipChainIndex) const;

    private:
        StreamingImage() = default;

        void FetchMipChainAsset(uint16_t mipChainIndex);
        //! Marks the chain evicted and moves its reference into `evicted`; LetGoOfEvictedChains then leaves their
        //! buses and drops them. The asset bus delivers this image's reload, whose shutdown takes the chain lock,
        //! while holding its own lock, so the bus is never entered with the chain lock held.
        void EvictMipChainAsset(uint16_t mipChainIndex, VQStd::vector<Data::Asset<ImageMipChainAsset>>& evicted);
        //! Controller's thread only: the bus connections are not guarded, so they are changed by one thread alone. Also
        //! leaves the buses of the chains an upload's completion evicted since.
        void LetGoOfEvictedChains(VQStd::vector<Data::Asset<ImageMipChainAsset>>& evicted);
        //! Leaves the buses of chains whose upload completed on the back end's thread, taken from the queue under the
        //! chain lock.
        void LeaveChainBuses(const VQStd::vector<Data::AssetId>& chains);
        RHI::ResultCode UploadMipChain(uint16_t mipChainIndex);
        void OnMipChainAssetReady(uint16_t mipChainIndex);
        //! A chain being fetched whose product failed to load: reported, and the expansion that waits for it ends.
        void OnMipChainAssetFailed(uint16_t mipChainIndex);
        //! Ends the expansion when a chain it needs failed to load; run by the controller's update when it has one.
        void EndFailedExpansion();
        bool IsMarked(uint16_t mask, uint16_t mipChainIndex) const { return (mask >> mipChainIndex) & 1u; }
        static void Mark(std::atomic<uint16_t>& mask, uint16_t mipChainIndex) { mask.fetch_or(static_cast<uint16_t>(1u << mipChainIndex)); }
        static void Unmark(std::atomic<uint16_t>& mask, uint16_t mipChainIndex) { mask.fetch_and(static_cast<uint16_t>(~(1u << mipChainIndex))); }

        // Asset bus: readiness of the chain products and reloads of the image's own product.
        void OnAssetReady(Data::Asset<Data::AssetData> asset) override;
        void OnAssetReloaded(Data::Asset<Data::AssetData> asset) override;
        void OnAssetError(Data::Asset<Data::AssetData> asset) override;

        //! Held by every eviction and by the marking of a fetch: an upload's completion evicts from the back end's
        //! thread while the controller's thread trims and fetches.
        std::mutex m_mipChainMutex;
        //! Chains an upload's completion evicted on the back end's thread: their buses are left on the controller's
        //! thread, whose next fetch, trim or shutdown takes them. Guarded by the chain lock.
        VQStd::vector<Data::AssetId> m_chainsToLeave;
        uint16_t m_requestedChain = NoChain;
        uint16_t m_uploadedChain = NoChain;
        // Each mask is changed bit by bit from both threads: a plain word would lose one thread's change to the other's.
        std::atomic<uint16_t> m_activeChains{ 0 };
        std::atomic<uint16_t> m_readyChains{ 0 };
        //! Chains whose product failed to load since they were fetched.
        std::atomic<uint16_t> m_failedChains{ 0 };
        std::atomic<uint16_t> m_evictableChains{ 0xFFFF };
        VQStd::fixed_vector<Data::Asset<ImageMipChainAsset>, StreamingImageAsset::MaxMipChains> m_mipChains;
        //! How often each chain was fetched: an upload's completion drops the chain only if it was not trimmed and fetched again since.
        std::array<std::atomic<uint32_t>, StreamingImageAsset::MaxMipChains> m_chainFetches{};

        StreamingImageController* m_controller = nullptr;
        VQStd::intrusive_ptr<StreamingImageContext> m_streamingContext;
        Data::Instance<StreamingImagePool> m_pool;
        RHI::StreamingImagePool* m_rhiPool = nullptr;
        Data::Asset<StreamingImageAsset> m_imageAsset;
        uint64_t m_streamingPriority = 0;
    };
} // namespace VQ::RPI
