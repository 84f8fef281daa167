#include <Lumora/RPI.Public/Image/StreamingImageController.h>

#include <Lumora/RPI.Public/Image/StreamingImage.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <vector>

namespace VQ::RPI
{
    namespace
    {
        const StreamingImageContext& ContextOf(const StreamingImage* image)
        {
            return *image->GetStreamingContext();
        }

        //! A reference to a listed image, or none when another thread's last release of it has begun: that image is
        //! still listed until its shutdown reaches the lists, and a reference taken now would outlive it.
        Data::Instance<StreamingImage> Hold(StreamingImage* image)
        {
            return image && image->try_add_ref() ? Data::Instance<StreamingImage>(image, false) : nullptr;
        }
    } // namespace

    bool StreamingImageController::ExpandPriorityComparator::operator()(const StreamingImage* a, const StreamingImage* b) const
    {
        const StreamingImageContext& x = ContextOf(a);
        const StreamingImageContext& y = ContextOf(b);
        if (x.m_residentMipSize != y.m_residentMipSize)
        {
            return x.m_residentMipSize < y.m_residentMipSize;
        }
        if (x.m_missingMips != y.m_missingMips)
        {
            return x.m_missingMips > y.m_missingMips;
        }
        if (x.m_lastAccessTimestamp.load() != y.m_lastAccessTimestamp.load())
        {
            return x.m_lastAccessTimestamp.load() > y.m_lastAccessTimestamp.load();
        }
        return a < b;
    }

    bool StreamingImageController::EvictPriorityComparator::operator()(const StreamingImage* a, const StreamingImage* b) const
    {
        const StreamingImageContext& x = ContextOf(a);
        const StreamingImageContext& y = ContextOf(b);
        if (x.m_evictableMips != y.m_evictableMips)
        {
            return x.m_evictableMips > y.m_evictableMips;
        }
        if (x.m_lastAccessTimestamp.load() != y.m_lastAccessTimestamp.load())
        {
            return x.m_lastAccessTimestamp.load() < y.m_lastAccessTimestamp.load();
        }
        return a < b;
    }

    std::unique_ptr<StreamingImageController> StreamingImageController::Create(RHI::StreamingImagePool& pool)
    {
        std::unique_ptr<StreamingImageController> controller(new StreamingImageController(pool));
        StreamingImageController* raw = controller.get();
        pool.SetLowMemoryCallback([raw](uint64_t target) { return raw->ReleaseMemory(target); });
        return controller;
    }

    StreamingImageController::StreamingImageController(RHI::StreamingImagePool& pool)
        : m_rhiPool(&pool)
    {
    }

    StreamingImageController::~StreamingImageController()
    {
        // The hardware pool may outlive the controller; it must not call back into it.
        m_rhiPool->SetLowMemoryCallback({});
    }

    uint16_t StreamingImageController::GetImageTargetMip(const StreamingImage* image) const
    {
        const int mipCount = image->GetDescriptor().m_mipLevels;
        // Summed wide and then clamped: a 16-bit sum would wrap a large bias into a negative target, the most detail.
        int target = static_cast<int>(image->GetStreamingContext()->m_targetMip.load()) + static_cast<int>(m_mipBias);
        target = std::clamp(target, 0, std::max(mipCount - 1, 0));
        return static_cast<uint16_t>(target);
    }

    void StreamingImageController::UpdateMipStats(StreamingImage* image) const
    {
        StreamingImageContext& context = *image->m_streamingContext;
        const StreamingImageAsset& asset = *image->m_imageAsset.Get();
        context.m_biasedTargetMip = GetImageTargetMip(image);
        context.m_residentMip = static_cast<uint16_t>(std::min<uint32_t>(image->GetResidentMipLevel(), 0xFFFF));
        context.m_missingMips = context.m_residentMip >= context.m_biasedTargetMip ? context.m_residentMip - context.m_biasedTargetMip : 0;
        const uint16_t tailFirstMip = asset.GetMipLevel(asset.GetMipChainCount() - 1);
        context.m_evictableMips = context.m_residentMip < tailFirstMip ? tailFirstMip - context.m_residentMip : 0;
        const RHI::Size size = image->GetDescriptor().m_size.GetReducedMip(context.m_residentMip);
        context.m_residentMipSize = std::max(size.m_width, size.m_height);
    }

    bool StreamingImageController::NeedExpand(const StreamingImage* image) const
    {
        const std::size_t wanted = image->m_imageAsset->GetMipChainIndex(GetImageTargetMip(image));
        return wanted < image->m_requestedChain;
    }

    bool StreamingImageController::IsTrimmable(const StreamingImage* image) const
    {
        const StreamingImageAsset& asset = *image->m_imageAsset.Get();
        return (static_cast<uint32_t>(asset.GetFlags()) & static_cast<uint32_t>(StreamingImageFlags::NotStreamable)) == 0 &&
            image->GetRHIImage()->IsStreamable() && image->m_requestedChain + 1u < asset.GetMipChainCount();
    }

    bool StreamingImageController::EvictUnusedMips(StreamingImage* image)
    {
        const uint16_t wanted = static_cast<uint16_t>(image->m_imageAsset->GetMipChainIndex(GetImageTargetMip(image)));
        if (image->m_requestedChain >= wanted)
        {
            return true;
        }
        return image->TrimToMipChainLevel(wanted) == RHI::ResultCode::Success;
    }

    void StreamingImageController::ReinsertImageToLists(StreamingImage* image, std::optional<uint64_t> timestamp)
    {
        std::lock_guard<std::recursive_mutex> lock(m_imageListMutex);
        m_expandableImages.erase(image);
        m_evictableImages.erase(image);
        if (timestamp)
        {
            image->m_streamingContext->m_lastAccessTimestamp = *timestamp;
        }
        InsertByStats(image);
    }

    void StreamingImageController::InsertByStats(StreamingImage* image)
    {
        // An expanding image waits in neither list until its requested chain is uploaded.
        if (image->IsExpanding())
        {
            return;
        }
        // A trim that ended an expansion in flight (a new target or bias) ends its count as expanding too.
        m_expandingImages.erase(image);
        UpdateMipStats(image);
        if (NeedExpand(image))
        {
            m_expandableImages.insert(image);
        }
        if (IsTrimmable(image))
        {
            m_evictableImages.insert(image);
        }
    }

    void StreamingImageController::AttachImage(StreamingImage* image)
    {
        VQ_Assert(image, "Image must not be null");
        // Attached already (here or to another pool's controller): a second context would leave the first in the
        // lists, which order the image by that context's statistics, and keep it there after the image is gone.
        if (!image || image->m_streamingContext)
        {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_contextAccessMutex);
            VQStd::intrusive_ptr<StreamingImageContext> context(new StreamingImageContext());
            context->m_image = image;
            m_contexts.push_front(context);
            image->m_controller = this;
            image->m_streamingContext = context;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_imageListMutex);
            m_streamableImages.insert(image);
        }
        ReinsertImageToLists(image);
    }

    void StreamingImageController::DetachImage(StreamingImage* image)
    {
        VQ_Assert(image, "Image must not be null.");
        // An image this controller does not stream (never attached, or attached to another pool's) is not its to
        // let go of: clearing its context would leave it in the lists of the controller that holds it, which would
        // reach it after it is gone.
        if (!image || image->m_controller != this)
        {
            return;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_imageListMutex);
            m_streamableImages.erase(image);
            m_expandingImages.erase(image);
            // The ordered lists find an image by its statistics, which have not changed since it was inserted.
            m_expandableImages.erase(image);
            m_evictableImages.erase(image);
        }
        VQ_Assert(image->m_streamingContext, "Image streaming context must not be null.");
        if (const VQStd::intrusive_ptr<StreamingImageContext> context = image->m_streamingContext)
        {
            std::lock_guard<std::mutex> lock(m_contextAccessMutex);
            m_contexts.remove(context);
            context->m_queuedForMipExpand = false;
            context->m_image = nullptr;
        }
        image->m_controller = nullptr;
        image->m_streamingContext = nullptr;
    }

    void StreamingImageController::OnSetTargetMip(StreamingImage* image, uint16_t targetMip)
    {
        StreamingImageContext& context = *image->m_streamingContext;
        context.m_targetMip = targetMip;
        if (!context.m_queuedForMipExpand.load())
        {
            std::lock_guard<std::recursive_mutex> lock(m_imageListMutex);
            // Out of the lists while a trim changes its statistics.
            m_expandableImages.erase(image);
            m_evictableImages.erase(image);
            EvictUnusedMips(image);
        }
        ReinsertImageToLists(image, m_timestamp);
    }

    void StreamingImageController::OnMipChainAssetReady(StreamingImage* image)
    {
        StreamingImageContext* context = image->m_streamingContext.get();
        if (!context || context->m_queuedForMipExpand.exchange(true))
        {
            return;
        }
        std::lock_guard<std::mutex> lock(m_readyQueueMutex);
        m_readyQueue.emplace_back(context);
    }

    void StreamingImageController::EndExpandImage(StreamingImage* image)
    {
        EvictUnusedMips(image);
        image->m_streamingContext->m_queuedForMipExpand = false;
        ReinsertImageToLists(image);
    }

    bool StreamingImageController::ExpandOneMipChain()
    {
        std::lock_guard<std::recursive_mutex> lock(m_imageListMutex);
        if (m_expandableImages.empty())
        {
            return false;
        }
        StreamingImage* image = *m_expandableImages.begin();
        // Taken out before the request changes what orders it.
        m_expandableImages.erase(m_expandableImages.begin());
        m_evictableImages.erase(image);
        image->QueueExpandToNextMipChainLevel();
        if (image->IsExpanding())
        {
            m_expandingImages.insert(image);
        }
        ReinsertImageToLists(image);
        return true;
    }

    bool StreamingImageController::EvictOneMipChain()
    {
        std::lock_guard<std::recursive_mutex> lock(m_imageListMutex);
        for (auto it = m_evictableImages.begin(); it != m_evictableImages.end();)
        {
            StreamingImage* image = *it;
            it = m_evictableImages.erase(it);
            m_expandableImages.erase(image);
            // Held through the trim, which its uploads in flight may finish: let go by its owner, the image would go
            // inside it. Let go here, it leaves the lists through its own shutdown.
            const Data::Instance<StreamingImage> held = Hold(image);
            if (!held)
            {
                continue;
            }
            if (image->TrimToMipChainLevel(static_cast<uint16_t>(image->m_requestedChain + 1)) == RHI::ResultCode::Success)
            {
                ReinsertImageToLists(image);
                return true;
            }
            VQ_Assert(false, "failed to evict an evictable image!");
            ReinsertImageToLists(image);
        }
        return false;
    }

    uint64_t StreamingImageController::GetPoolMemoryUsage() const
    {
        return m_rhiPool->GetHeapMemoryUsage(RHI::HeapMemoryLevel::Device).m_usedResidentInBytes.load();
    }

    bool StreamingImageController::ReleaseMemory(uint64_t targetMemoryUsage)
    {
        uint64_t used = GetPoolMemoryUsage();
        bool ok = true;
        if (used > targetMemoryUsage)
        {
            ok = false;
            while (!ok && EvictOneMipChain())
            {
                used = GetPoolMemoryUsage();
                ok = used <= targetMemoryUsage;
            }
        }
        m_lastLowMemory = used;
        return ok;
    }

    void StreamingImageController::Update()
    {
        if (m_lastLowMemory.load() != 0)
        {
            {
                // A dropped context is no longer queued: its image may be out of the expanding set already (a bias
                // trimmed its expansion away), and with the flag left set its next ready chain could never queue it.
                std::lock_guard<std::mutex> lock(m_readyQueueMutex);
                for (const VQStd::intrusive_ptr<StreamingImageContext>& context : m_readyQueue)
                {
                    context->m_queuedForMipExpand = false;
                }
                m_readyQueue.clear();
            }
            std::lock_guard<std::recursive_mutex> lock(m_imageListMutex);
            for (StreamingImage* image : std::vector<StreamingImage*>(m_expandingImages.begin(), m_expandingImages.end()))
            {
                image->TrimToMipChainLevel(image->m_uploadedChain);
                EvictUnusedMips(image);
                image->m_streamingContext->m_queuedForMipExpand = false;
                ReinsertImageToLists(image);
            }
            m_expandingImages.clear();
        }

        // Each entry is taken off the queue before it is handled: handling takes the list lock, and whoever
        // holds the list lock may queue a ready chain (a request that finds its asset ready at once), so the
        // queue's lock is never held while the list lock is taken.
        for (int handled = 0; handled < MaxStepsPerUpdate && m_lastLowMemory.load() == 0; ++handled)
        {
            VQStd::intrusive_ptr<StreamingImageContext> context;
            {
                std::lock_guard<std::mutex> lock(m_readyQueueMutex);
                if (m_readyQueue.empty())
                {
                    break;
                }
                context = m_readyQueue.front();
                m_readyQueue.pop_front();
            }
            // Held while it is handled: an image its owner let go lives on only through its uploads in flight, and
            // one of them finishing meanwhile would destroy it in the middle of its expansion. Let go here, after the
            // lists' lock, it leaves the controller's lists through its own shutdown. Read under the lock its
            // shutdown clears the context's image with, since that may run on another thread.
            Data::Instance<StreamingImage> held;
            {
                std::lock_guard<std::mutex> lock(m_contextAccessMutex);
                held = Hold(context->TryGetImage());
            }
            StreamingImage* image = held.get();
            if (context->m_queuedForMipExpand.load() && image)
            {
                if (image->ExpandMipChain() != RHI::ResultCode::Success)
                {
                    VQ_Warning("StreamingImageController", false, "Failed to expand mip chain for streaming image.");
                    // Nothing queues the image again for this expansion: it is cancelled, and the image goes back to
                    // the lists to ask for the refused chain anew.
                    image->CancelExpanding();
                }
                if (image->m_uploadedChain <= image->m_requestedChain)
                {
                    std::lock_guard<std::recursive_mutex> lists(m_imageListMutex);
                    m_expandingImages.erase(image);
                    EndExpandImage(image);
                }
            }
        }

        const uint64_t lastLowMemory = m_lastLowMemory.load();
        const uint64_t used = GetPoolMemoryUsage();
        if (lastLowMemory > used)
        {
            // Memory was freed since the low-memory call.
            m_lastLowMemory = 0;
        }
        for (int step = 0; step < MaxStepsPerUpdate && m_lastLowMemory.load() == 0; ++step)
        {
            if (!ExpandOneMipChain())
            {
                break;
            }
        }
        ++m_timestamp;
    }

    void StreamingImageController::SetMipBias(int16_t mipBias)
    {
        if (mipBias == m_mipBias)
        {
            return;
        }
        m_mipBias = mipBias;
        std::lock_guard<std::recursive_mutex> lock(m_imageListMutex);
        m_expandableImages.clear();
        m_evictableImages.clear();
        // Walked over a copy, each image held through its trim: an image its owner let go lives on only through its
        // uploads in flight, and one of them finishing inside the trim would destroy it there and take it out of the
        // set being walked. Let go here, it has left the lists through its own shutdown.
        const std::vector<StreamingImage*> images(m_streamableImages.begin(), m_streamableImages.end());
        for (StreamingImage* image : images)
        {
            if (m_streamableImages.count(image) == 0)
            {
                continue;
            }
            const Data::Instance<StreamingImage> held = Hold(image);
            if (!held)
            {
                continue;
            }
            EvictUnusedMips(image);
            InsertByStats(image);
        }
    }

    uint32_t StreamingImageController::GetStreamableImageCount() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_imageListMutex);
        return static_cast<uint32_t>(m_streamableImages.size());
    }

    uint32_t StreamingImageController::GetExpandingImageCount() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_imageListMutex);
        return static_cast<uint32_t>(m_expandingImages.size());
    }
} // namespace VQ::RPI
