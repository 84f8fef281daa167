#include <Lumora/RPI.Public/Image/StreamingImage.h>

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/RHISystemInterface.h>

#include <Lumora/RPI.Public/Image/ImageSystemInterface.h>
#include <Lumora/RPI.Reflect/Image/ImageMipChainAssetCreator.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetCreator.h>

#include <Lumora/RHI.Reflect/ImageSubresource.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        bool IsNeverStreamed(const StreamingImageAsset& asset)
        {
            return (static_cast<uint32_t>(asset.GetFlags()) & static_cast<uint32_t>(StreamingImageFlags::NotStreamable)) != 0;
        }

        bool DatabaseIsReady()
        {
            if (!Data::InstanceDatabase<StreamingImage>::IsReady())
            {
                VQ_Error("StreamingImage", false, "The streaming image database does not exist before the image system is initialised.");
                return false;
            }
            return true;
        }

        std::span<const RHI::StreamingImageMipSlice> Slices(const ImageMipChainAsset& chain)
        {
            return { chain.GetMipSlices().data(), chain.GetMipSlices().size() };
        }
    } // namespace

    Data::Instance<StreamingImage> StreamingImage::FindOrCreate(const Data::Asset<StreamingImageAsset>& imageAsset)
    {
        if (!DatabaseIsReady())
        {
            return nullptr;
        }
        return Data::InstanceDatabase<StreamingImage>::Instance().FindOrCreate(Data::InstanceId::CreateFromAsset(imageAsset), imageAsset);
    }

    Data::Instance<StreamingImage> StreamingImage::CreateFromCpuData(const StreamingImagePool& pool, RHI::ImageDimension dimension, RHI::Size size,
        RHI::Format format, const void* data, std::size_t dataSize, const VQ::Uuid& id)
    {
        if (!DatabaseIsReady())
        {
            return nullptr;
        }
        const Data::AssetId assetId(id, 0);
        // The image is registered under the caller's id, and the check looks there: an id of the new asset would hold
        // that asset data's creation token, new with every call, so no call would find the image an earlier one made.
        const Data::InstanceId instanceId = Data::InstanceId::CreateUuid(id);
        // The caller's id is expected to be new; an instance under it is reported and left alone. Nothing is built:
        // a new asset under the id would replace the one the instance holds, and reload it with these pixels.
        if (Data::InstanceDatabase<StreamingImage>::Instance().Find(instanceId))
        {
            VQ_Error("StreamingImage", false, "StreamingImage::CreateFromCpuData found an existing entry in the instance database for the provided id.");
            return nullptr;
        }
        RHI::ImageDescriptor descriptor;
        descriptor.m_bindFlags = RHI::ImageBindFlags::ShaderRead;
        descriptor.m_dimension = dimension;
        descriptor.m_size = size;
        descriptor.m_format = format;
        descriptor.m_arraySize = 1;
        descriptor.m_mipLevels = 1;
        const RHI::DeviceImageSubresourceLayout layout = RHI::GetImageSubresourceLayout(size, format);
        const std::size_t expected = static_cast<std::size_t>(size.m_depth) * layout.m_bytesPerImage;
        if (expected != dataSize || !data)
        {
            VQ_Error("StreamingImage", false, "StreamingImage::CreateFromCpuData expected '%d' bytes of image data, but got '%d' instead.",
                static_cast<int>(expected), static_cast<int>(dataSize));
            return nullptr;
        }

        ImageMipChainAssetCreator chainCreator;
        chainCreator.Begin(Data::AssetId(VQ::Uuid::CreateRandom(), 0), 1, 1);
        chainCreator.BeginMip(layout);
        chainCreator.AddSubImage(data, dataSize);
        chainCreator.EndMip();
        Data::Asset<ImageMipChainAsset> chain;
        if (!chainCreator.End(chain))
        {
            VQ_Error("StreamingImage", false, "Failed to initialize mip chain asset");
            return nullptr;
        }

        StreamingImageAssetCreator imageCreator;
        imageCreator.Begin(assetId);
        imageCreator.SetImageDescriptor(descriptor);
        imageCreator.AddMipChainAsset(*chain.Get());
        imageCreator.SetFlags(StreamingImageFlags::NotStreamable);
        imageCreator.SetPoolAssetId(pool.GetAssetId());
        Data::Asset<StreamingImageAsset> imageAsset;
        if (!imageCreator.End(imageAsset))
        {
            VQ_Error("StreamingImage", false, "Failed to initialize streaming image asset");
            return nullptr;
        }
        return Data::InstanceDatabase<StreamingImage>::Instance().FindOrCreate(instanceId, imageAsset);
    }

    Data::Instance<StreamingImage> StreamingImage::CreateInternal(StreamingImageAsset& imageAsset)
    {
        Data::Instance<StreamingImage> image(new StreamingImage());
        if (image->Init(imageAsset) != RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return image;
    }

    StreamingImage::~StreamingImage()
    {
        Shutdown();
    }

    RHI::ResultCode StreamingImage::Init(StreamingImageAsset& imageAsset)
    {
        if (IsInitialized())
        {
            // Started over itself, the image would list its chains a second time (past the most a product has) and
            // take the tail of the new product as resident over chains still streaming.
            VQ_Error("StreamingImage", false, "The streaming image %s is initialized already: shut it down first.",
                m_imageAsset.GetId().ToString().c_str());
            return RHI::ResultCode::InvalidOperation;
        }
        Data::Instance<StreamingImagePool> pool;
        if (!imageAsset.GetPoolAssetId().IsValid())
        {
            if (ImageSystemInterface* imageSystem = ImageSystemInterface::Get())
            {
                pool = imageSystem->GetSystemStreamingPool();
            }
        }
        else
        {
            Data::Asset<StreamingImagePoolAsset> poolAsset(imageAsset.GetPoolAssetId(), VQ::VqTypeInfo<StreamingImagePoolAsset>::Uuid());
            poolAsset.SetAutoLoadBehavior(Data::AssetLoadBehavior::QueueLoad);
            pool = StreamingImagePool::FindOrCreate(poolAsset);
        }
        if (!pool || !pool->GetRHIPool())
        {
            VQ_Error("StreamingImage", false, "Failed to acquire the streaming image pool instance.");
            return RHI::ResultCode::Fail;
        }

        RHI::StreamingImageInitRequest request;
        request.m_image = m_image.get();
        request.m_descriptor = imageAsset.GetImageDescriptor();
        request.m_tailMipSlices = Slices(imageAsset.GetTailMipChain());
        const RHI::ResultCode result = pool->GetRHIPool()->InitImage(request);
        if (result != RHI::ResultCode::Success)
        {
            VQ_Warning("StreamingImagePool", false, "Failed to initialize RHI::Image on RHI::StreamingImagePool.");
            return result;
        }

        const uint16_t tail = static_cast<uint16_t>(imageAsset.GetMipChainCount() - 1);
        m_imageAsset = Data::Asset<StreamingImageAsset>(&imageAsset, Data::AssetLoadBehavior::PreLoad);
        m_image->SetName(VQ::Name(m_imageAsset.GetHint()));

        m_imageView = m_image->GetImageView(imageAsset.GetImageViewDescriptor());
        if (!m_imageView)
        {
            VQ_Error("Image", false, "Failed to initialize RHI image view. This is not a recoverable error and is likely a bug.");
            return RHI::ResultCode::Fail;
        }

        for (std::size_t chain = 0; chain < imageAsset.GetMipChainCount(); ++chain)
        {
            const Data::Asset<ImageMipChainAsset>& source = imageAsset.GetMipChainAsset(chain);
            Data::Asset<ImageMipChainAsset> reference(source.GetId(), VQ::VqTypeInfo<ImageMipChainAsset>::Uuid(), source.GetHint());
            reference.SetAutoLoadBehavior(Data::AssetLoadBehavior::QueueLoad);
            m_mipChains.push_back(reference);
        }

        m_requestedChain = tail;
        m_uploadedChain = tail;
        Unmark(m_evictableChains, tail);
        Mark(m_activeChains, tail);
        Mark(m_readyChains, tail);
        m_rhiPool = pool->GetRHIPool();
        m_pool = pool;

        if (!IsNeverStreamed(imageAsset) && m_image->IsStreamable())
        {
            m_pool->AttachImage(this);
        }
        if (!m_controller)
        {
            QueueExpandToMipChainLevel(0);
        }
        Data::AssetBus::MultiHandler::BusConnect(imageAsset.GetId());
        return RHI::ResultCode::Success;
    }

    void StreamingImage::Shutdown()
    {
        if (!IsInitialized())
        {
            return;
        }
        const RHI::RHISystemInterface* rhi = RHI::RHISystemInterface::Get();
        const RHI::Device* device = rhi ? rhi->GetDevice(0) : nullptr;
        if (device && device->WasDeviceRemoved())
        {
            VQ_Warning("StreamingImage", false, "Shutdown during GPU device removal: asset=%s, residentMip=%u, mipChainCount=%zu",
                m_imageAsset.GetId().ToString().c_str(), m_image ? m_image->GetResidentMipLevel() : 0u, m_mipChains.size());
        }
        Data::AssetBus::MultiHandler::BusDisconnect(m_imageAsset.GetId());
        if (m_pool)
        {
            m_pool->DetachImage(this);
            m_pool = nullptr;
        }
        m_rhiPool = nullptr;
        m_imageView = nullptr;
        m_image->Shutdown();

        VQStd::vector<Data::Asset<ImageMipChainAsset>> evicted;
        {
            std::lock_guard<std::mutex> lock(m_mipChainMutex);
            for (uint16_t chain = 0; chain < m_mipChains.size(); ++chain)
            {
                EvictMipChainAsset(chain, evicted);
            }
            m_mipChains.clear();
            m_requestedChain = NoChain;
            m_uploadedChain = NoChain;
            m_activeChains = 0;
            m_readyChains = 0;
            m_failedChains = 0;
            m_evictableChains = 0xFFFF;
        }
        LetGoOfEvictedChains(evicted);
        Data::AssetBus::MultiHandler::BusDisconnect();
    }

    void StreamingImage::SetTargetMip(uint16_t targetMipLevel)
    {
        if (!m_controller)
        {
            return;
        }
        const std::size_t chain = m_imageAsset->GetMipChainIndex(targetMipLevel);
        m_controller->OnSetTargetMip(this, m_imageAsset->GetMipLevel(chain));
    }

    uint32_t StreamingImage::GetResidentMipLevel() const
    {
        return m_image->GetResidentMipLevel();
    }

    VQ::Color StreamingImage::GetAverageColor() const
    {
        return m_imageAsset ? m_imageAsset->GetAverageColor() : VQ::Color::CreateZero();
    }

    bool StreamingImage::IsStreamable() const
    {
        return m_imageAsset && !IsNeverStreamed(*m_imageAsset.Get()) && m_image->IsStreamable();
    }

    bool StreamingImage::IsTrimmable() const
    {
        return IsStreamable() && m_requestedChain + 1u < m_mipChains.size();
    }

    bool StreamingImage::IsStreamed() const
    {
        if (m_controller)
        {
            return m_controller->GetImageTargetMip(this) >= GetResidentMipLevel();
        }
        return GetResidentMipLevel() == 0;
    }

    void StreamingImage::QueueExpandToMipChainLevel(uint16_t mipChainIndex)
    {
        VQ_Assert(mipChainIndex < m_mipChains.size(), "Exceeded number of mip chains.");
        if (mipChainIndex >= m_mipChains.size() || mipChainIndex >= m_requestedChain)
        {
            return;
        }
        const uint16_t previous = m_requestedChain;
        m_requestedChain = mipChainIndex;
        for (int chain = previous - 1; chain >= mipChainIndex; --chain)
        {
            FetchMipChainAsset(static_cast<uint16_t>(chain));
        }
        // A chain that failed during the fetches ends the expansion once all of them are asked for.
        if (!m_controller && m_failedChains != 0)
        {
            EndFailedExpansion();
        }
    }

    void StreamingImage::QueueExpandToNextMipChainLevel()
    {
        if (m_requestedChain > 0 && m_requestedChain != NoChain)
        {
            QueueExpandToMipChainLevel(static_cast<uint16_t>(m_requestedChain - 1));
        }
    }

    void StreamingImage::FetchMipChainAsset(uint16_t mipChainIndex)
    {
        VQ_Assert(mipChainIndex < m_mipChains.size(), "Exceeded total number of mip chains.");
        if (mipChainIndex >= m_mipChains.size())
        {
            return;
        }
        if (IsMarked(m_activeChains, mipChainIndex))
        {
            VQ_Assert(false, "FetchMipChainAsset called for a mip chain that was already active.");
            return;
        }
        VQStd::vector<Data::AssetId> left;
        {
            // One step for an upload's completion, which drops the chain only when it was not fetched since. The
            // chains queued until now are left before this one is connected: a queued leave of it would cut it off.
            std::lock_guard<std::mutex> lock(m_mipChainMutex);
            Mark(m_activeChains, mipChainIndex);
            Unmark(m_failedChains, mipChainIndex);
            m_chainFetches[mipChainIndex].fetch_add(1, std::memory_order_acq_rel);
            left.swap(m_chainsToLeave);
        }
        LeaveChainBuses(left);
        Data::Asset<ImageMipChainAsset>& chain = m_mipChains[mipChainIndex];
        VQ_Assert(!chain.GetData(), "Asset marked as inactive, but has a valid reference.");
        Data::AssetBus::MultiHandler::BusConnect(chain.GetId());
        if (Data::AssetManager::IsReady())
        {
            const VQStd::string hint = chain.GetHint();
            chain = Data::AssetManager::Instance().GetAsset<ImageMipChainAsset>(chain.GetId(), Data::AssetLoadBehavior::QueueLoad);
            chain.SetHint(hint);
        }
        // The asset bus tells only of loads still to finish; a chain that is already there is ready now.
        if (chain.IsReady())
        {
            OnMipChainAssetReady(mipChainIndex);
        }
        else if (chain.IsError())
        {
            // Its failure was told before this fetch (or is not told again): nothing else would end the wait.
            OnMipChainAssetFailed(mipChainIndex);
        }
    }

    void StreamingImage::OnAssetError(Data::Asset<Data::AssetData> asset)
    {
        // The bus holds no reference: an image its owner let go lives on only through its uploads in flight, and
        // one of them finishing during what this event starts would destroy it half way. Held, it goes at the end.
        const Data::Instance<StreamingImage> held(this);
        for (uint16_t chain = 0; chain < m_mipChains.size(); ++chain)
        {
            if (m_mipChains[chain].GetId() == asset.GetId())
            {
                // A chain evicted on the back end's thread hears its bus until the queued leave: it waits for nothing.
                if (!IsMarked(m_activeChains, chain))
                {
                    return;
                }
                OnMipChainAssetFailed(chain);
                if (!m_controller)
                {
                    EndFailedExpansion();
                }
                return;
            }
        }
    }

    void StreamingImage::OnMipChainAssetFailed(uint16_t mipChainIndex)
    {
        if (!IsMarked(m_activeChains, mipChainIndex) || IsMarked(m_readyChains, mipChainIndex) || IsMarked(m_failedChains, mipChainIndex))
        {
            return;
        }
        Mark(m_failedChains, mipChainIndex);
        VQ_Error("StreamingImage", false, "Failed to load mip chain %u of streaming image %s.", static_cast<unsigned>(mipChainIndex),
            m_imageAsset.GetId().ToString().c_str());
        if (m_controller)
        {
            // The controller's update runs the expansion, which now fails and is cancelled there.
            m_controller->OnMipChainAssetReady(this);
        }
    }

    void StreamingImage::EndFailedExpansion()
    {
        if (ExpandMipChain() != RHI::ResultCode::Success)
        {
            CancelExpanding();
        }
    }

    void StreamingImage::OnAssetReady(Data::Asset<Data::AssetData> asset)
    {
        // The bus holds no reference: an image its owner let go lives on only through its uploads in flight, and
        // one of them finishing during what this event starts would destroy it half way. Held, it goes at the end.
        const Data::Instance<StreamingImage> held(this);
        for (uint16_t chain = 0; chain < m_mipChains.size(); ++chain)
        {
            if (m_mipChains[chain].GetId() == asset.GetId())
            {
                // A chain evicted on the back end's thread hears its bus until the queued leave.
                if (IsMarked(m_activeChains, chain) && !IsMarked(m_readyChains, chain))
                {
                    OnMipChainAssetReady(chain);
                }
                return;
            }
        }
    }

    void StreamingImage::OnMipChainAssetReady(uint16_t mipChainIndex)
    {
        VQ_Assert(mipChainIndex < m_mipChains.size(), "Exceeded number of mip chains.");
        VQ_Assert(IsMarked(m_activeChains, mipChainIndex), "Mip chain should be marked as active.");
        Mark(m_readyChains, mipChainIndex);
        if (m_controller)
        {
            m_controller->OnMipChainAssetReady(this);
        }
        else
        {
            ExpandMipChain();
        }
    }

    bool StreamingImage::IsMipChainAssetReady(uint16_t mipChainIndex) const
    {
        VQ_Assert(mipChainIndex < m_mipChains.size(), "Exceeded number of mip chains.");
        return mipChainIndex < m_mipChains.size() && IsMarked(m_readyChains, mipChainIndex);
    }

    RHI::ResultCode StreamingImage::ExpandMipChain()
    {
        VQ_Assert(m_uploadedChain >= m_requestedChain, "The target mip chain cannot be less detailed than the resident mip chain.");
        if (m_requestedChain >= m_uploadedChain)
        {
            return RHI::ResultCode::Success;
        }
        uint16_t start = m_requestedChain;
        for (uint16_t chain = m_requestedChain; chain < m_uploadedChain; ++chain)
        {
            if (!IsMarked(m_readyChains, chain))
            {
                start = static_cast<uint16_t>(chain + 1);
            }
        }
        // A chain the expansion needs that failed to load never becomes ready: the expansion cannot finish.
        const auto blocked = [this]()
        {
            for (uint16_t chain = m_requestedChain; chain < m_uploadedChain; ++chain)
            {
                if (IsMarked(m_failedChains, chain))
                {
                    return true;
                }
            }
            return false;
        };
        if (start == m_uploadedChain)
        {
            return blocked() ? RHI::ResultCode::Fail : RHI::ResultCode::Success;
        }
        // Only the chains the pool took count as uploaded: a refused chain stays ready and is tried again by the next
        // expansion, and no more detailed chain may be uploaded over the gap it leaves.
        RHI::ResultCode result = RHI::ResultCode::Success;
        for (int chain = m_uploadedChain - 1; chain >= start; --chain)
        {
            result = UploadMipChain(static_cast<uint16_t>(chain));
            if (result != RHI::ResultCode::Success)
            {
                break;
            }
            m_uploadedChain = static_cast<uint16_t>(chain);
        }
        return result == RHI::ResultCode::Success && blocked() ? RHI::ResultCode::Fail : result;
    }

    RHI::ResultCode StreamingImage::UploadMipChain(uint16_t mipChainIndex)
    {
        const ImageMipChainAsset* chain = m_mipChains[mipChainIndex].Get();
        if (!chain || !m_rhiPool)
        {
            return RHI::ResultCode::InvalidOperation;
        }
        RHI::StreamingImageExpandRequest request;
        request.m_image = m_image.get();
        request.m_mipSlices = Slices(*chain);
        Data::Instance<StreamingImage> self(this);
        const uint32_t fetch = m_chainFetches[mipChainIndex].load(std::memory_order_acquire);
        request.m_completeCallback = [self, mipChainIndex, fetch]()
        {
            // The reference is dropped here, after the lock; the bus connections belong to the controller's thread,
            // which changes them unguarded, so the chain's leave is queued for it.
            VQStd::vector<Data::Asset<ImageMipChainAsset>> evicted;
            std::lock_guard<std::mutex> lock(self->m_mipChainMutex);
            // A chain trimmed while its upload was in flight and fetched again since holds data still to upload.
            if (self->m_chainFetches[mipChainIndex].load(std::memory_order_acquire) == fetch)
            {
                self->EvictMipChainAsset(mipChainIndex, evicted);
                for (const Data::Asset<ImageMipChainAsset>& chain : evicted)
                {
                    self->m_chainsToLeave.push_back(chain.GetId());
                }
            }
        };
        return m_rhiPool->ExpandImage(request);
    }

    void StreamingImage::EvictMipChainAsset(uint16_t mipChainIndex, VQStd::vector<Data::Asset<ImageMipChainAsset>>& evicted)
    {
        if (m_mipChains.empty())
        {
            return;
        }
        VQ_Assert(mipChainIndex < m_mipChains.size(), "Exceeded number of mip chains.");
        if (mipChainIndex >= m_mipChains.size() || !IsMarked(m_evictableChains, mipChainIndex) || !IsMarked(m_activeChains, mipChainIndex))
        {
            return;
        }
        Unmark(m_activeChains, mipChainIndex);
        Unmark(m_readyChains, mipChainIndex);
        Unmark(m_failedChains, mipChainIndex);
        Data::Asset<ImageMipChainAsset>& chain = m_mipChains[mipChainIndex];
        VQ_Assert(chain.GetData() && chain.GetStatus() != Data::AssetStatus::NotLoaded, "Asset marked as active, but mipChainAsset in 'NotLoaded' state.");
        // The chain keeps its id and hint for the next fetch; the reference goes with the evicted ones.
        evicted.push_back(chain);
        chain.Release();
    }

    void StreamingImage::LetGoOfEvictedChains(VQStd::vector<Data::Asset<ImageMipChainAsset>>& evicted)
    {
        VQStd::vector<Data::AssetId> left;
        {
            std::lock_guard<std::mutex> lock(m_mipChainMutex);
            left.swap(m_chainsToLeave);
        }
        for (const Data::Asset<ImageMipChainAsset>& chain : evicted)
        {
            left.push_back(chain.GetId());
        }
        LeaveChainBuses(left);
        evicted.clear();
    }

    void StreamingImage::LeaveChainBuses(const VQStd::vector<Data::AssetId>& chains)
    {
        for (const Data::AssetId& chain : chains)
        {
            Data::AssetBus::MultiHandler::BusDisconnect(chain);
        }
    }

    RHI::ResultCode StreamingImage::TrimToMipChainLevel(uint16_t mipChainIndex)
    {
        VQ_Assert(mipChainIndex < m_mipChains.size(), "Exceeded number of mip chains.");
        if (mipChainIndex >= m_mipChains.size() || m_requestedChain >= mipChainIndex)
        {
            return RHI::ResultCode::Success;
        }
        const RHI::ResultCode result = m_rhiPool->TrimImage(*m_image, m_imageAsset->GetMipLevel(mipChainIndex));
        VQStd::vector<Data::Asset<ImageMipChainAsset>> evicted;
        {
            // The uploads of these chains may be completing on the back end's thread, evicting them too.
            std::lock_guard<std::mutex> lock(m_mipChainMutex);
            for (uint16_t chain = m_requestedChain; chain < mipChainIndex; ++chain)
            {
                EvictMipChainAsset(chain, evicted);
            }
        }
        LetGoOfEvictedChains(evicted);
        m_requestedChain = mipChainIndex;
        // A trim inside an expansion keeps the chains between the new level and the uploaded one still to upload.
        m_uploadedChain = std::max(m_uploadedChain, mipChainIndex);
        return result;
    }

    RHI::ResultCode StreamingImage::TrimOneMipChain()
    {
        return TrimToMipChainLevel(static_cast<uint16_t>(m_requestedChain + 1));
    }

    RHI::ResultCode StreamingImage::CancelExpanding()
    {
        return TrimToMipChainLevel(m_uploadedChain);
    }

    void StreamingImage::OnAssetReloaded(Data::Asset<Data::AssetData> asset)
    {
        // The bus holds no reference: an image its owner let go lives on only through its uploads in flight, and
        // one of them finishing during what this event starts would destroy it half way. Held, it goes at the end.
        const Data::Instance<StreamingImage> held(this);
        if (asset.GetId() != m_imageAsset.GetId())
        {
            return;
        }
        auto* reloaded = VQ::RttiCast<StreamingImageAsset>(asset.GetData());
        // The reinitialisation below reconnects this image to the bus, behind the walk that delivered this
        // event, so the same event reaches it once more: data it already holds (or failed to be made from) changes
        // nothing.
        if (!reloaded || reloaded == m_imageAsset.Get())
        {
            return;
        }
        // Keep the new data alive across the shutdown, which drops the old reference.
        const Data::Asset<StreamingImageAsset> keep(reloaded, Data::AssetLoadBehavior::PreLoad);
        Shutdown();
        const RHI::ResultCode result = Init(*reloaded);
        VQ_Assert(result == RHI::ResultCode::Success, "Failed to re-initialize streaming image");
        if (result != RHI::ResultCode::Success)
        {
            // The shutdown left the asset's bus and a failed Init does not come back to it: without this the image
            // would never hear the reload that brings a product it can be made from. The data it failed on is
            // kept, so that this event, reaching it again, is not tried twice.
            m_imageAsset = keep;
            Data::AssetBus::MultiHandler::BusConnect(asset.GetId());
        }
    }
} // namespace VQ::RPI
