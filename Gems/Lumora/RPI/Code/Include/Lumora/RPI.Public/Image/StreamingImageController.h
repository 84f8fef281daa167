#pragma once
// Decides once per frame which streaming images of one pool grow by a mip
// chain, and which give chains back when the pool's hardware budget runs out.
// Expansion is one chain per image per step, at most MaxStepsPerUpdate ready
// images and expansions per frame; eviction is driven only by the pool's
// low-memory callback, and while memory is low nothing expands.
//
// Locks, always taken in this order: the ready queue, then the image lists
// (recursive, since list steps reinsert images); the context list is taken
// alone. OnMipChainAssetReady may come from the asset thread and takes only
// the ready queue's lock.

#include <Lumora/RHI/StreamingImagePool.h>

#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_set>

namespace VQ::RPI
{
    class StreamingImage;

    //! What callers want of one attached image, and the statistics it is ordered by.
    class StreamingImageContext : public VQStd::intrusive_base
    {
        friend class StreamingImageController;

    public:
        virtual ~StreamingImageContext() = default;

        StreamingImage* TryGetImage() const { return m_image; }
        uint16_t GetTargetMip() const { return m_targetMip.load(); }
        uint64_t GetLastAccessTimestamp() const { return m_lastAccessTimestamp.load(); }

    private:
        StreamingImage* m_image = nullptr;
        std::atomic<bool> m_queuedForMipExpand{ false };
        std::atomic<uint16_t> m_targetMip{ 0 };
        std::atomic<uint64_t> m_lastAccessTimestamp{ 0 };
        uint16_t m_biasedTargetMip = 0;
        uint16_t m_residentMip = 0;
        uint16_t m_evictableMips = 0;
        uint16_t m_missingMips = 0;
        uint32_t m_residentMipSize = 1;
    };

    class StreamingImageController
    {
    public:
        static constexpr int MaxStepsPerUpdate = 30;

        //! Registers the new controller as the pool's low-memory callback.
        static std::unique_ptr<StreamingImageController> Create(RHI::StreamingImagePool& pool);
        ~StreamingImageController();

        void AttachImage(StreamingImage* image);
        void DetachImage(StreamingImage* image);
        void Update();

        void OnSetTargetMip(StreamingImage* image, uint16_t targetMip);
        void OnMipChainAssetReady(StreamingImage* image);

        void SetMipBias(int16_t mipBias);
        int16_t GetMipBias() const { return m_mipBias; }
        //! The image's target after the bias, clamped to its mips.
        uint16_t GetImageTargetMip(const StreamingImage* image) const;
        bool IsMemoryLow() const { return m_lastLowMemory.load() != 0; }
        void ResetLowMemoryState() { m_lastLowMemory = 0; }
        uint64_t GetPoolMemoryUsage() const;
        uint64_t GetTimestamp() const { return m_timestamp; }
        uint32_t GetStreamableImageCount() const;
        uint32_t GetExpandingImageCount() const;

        //! The low-memory callback: evicts chains until usage is at most the target; false when it could not get there.
        bool ReleaseMemory(uint64_t targetMemoryUsage);

    private:
        struct ExpandPriorityComparator
        {
            bool operator()(const StreamingImage* a, const StreamingImage* b) const;
        };
        struct EvictPriorityComparator
        {
            bool operator()(const StreamingImage* a, const StreamingImage* b) const;
        };

        explicit StreamingImageController(RHI::StreamingImagePool& pool);

        void UpdateMipStats(StreamingImage* image) const;
        void ReinsertImageToLists(StreamingImage* image, std::optional<uint64_t> timestamp = std::nullopt);
        //! Puts an image that is out of both lists into those its fresh statistics call for.
        void InsertByStats(StreamingImage* image);
        bool NeedExpand(const StreamingImage* image) const;
        bool IsTrimmable(const StreamingImage* image) const;
        bool EvictUnusedMips(StreamingImage* image);
        void EndExpandImage(StreamingImage* image);
        bool ExpandOneMipChain();
        bool EvictOneMipChain();

        RHI::StreamingImagePool* m_rhiPool = nullptr;

        std::mutex m_contextAccessMutex;
        std::list<VQStd::intrusive_ptr<StreamingImageContext>> m_contexts;

        std::mutex m_readyQueueMutex;
        std::deque<VQStd::intrusive_ptr<StreamingImageContext>> m_readyQueue;

        mutable std::recursive_mutex m_imageListMutex;
        std::set<StreamingImage*> m_streamableImages;
        std::set<StreamingImage*, ExpandPriorityComparator> m_expandableImages;
        std::set<StreamingImage*, EvictPriorityComparator> m_evictableImages;
        std::unordered_set<StreamingImage*> m_expandingImages;

        uint64_t m_timestamp = 0;
        std::atomic<uint64_t> m_lastLowMemory{ 0 };
        int16_t m_mipBias = 0;
    };
} // namespace VQ::RPI
