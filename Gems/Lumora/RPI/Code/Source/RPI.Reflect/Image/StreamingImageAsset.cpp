/*
 * Serves a streaming image whose mip levels are split into consecutive chains; the last one, the
 * tail, is stored inside the image while the others are separate assets. A lookup goes from mip
 * level through m_mipLevelToChainIndex to a chain, then subtracts that chain's m_mipOffset to get
 * the level within it. IsConsistent holds the rules for these tables, and RemoveFrontMipchains
 * rewrites them together. With chains of 3, 3 and 4 mips the offsets are 0, 3 and 6, and level 7
 * is level 1 of chain 2.
 */
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cmath>

namespace VQ::RPI
{
    namespace
    {
        // Versions 2 and below stored the tags in a vector of the same type the
        // current version uses, so their data reads unchanged.
        bool ConvertOldVersions(VQ::SerializeContext&, VQ::Serialize::DataElementNode&) { return true; }

        bool IsReadyStatus(const Data::AssetData& data)
        {
            const Data::AssetStatus status = data.GetStatus();
            return status == Data::AssetStatus::ReadyNotifyPending || status == Data::AssetStatus::Ready;
        }
    } // namespace

    void StreamingImageAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MipChain>()
                ->Field("m_mipOffset", &MipChain::m_mipOffset)
                ->Field("m_mipCount", &MipChain::m_mipCount)
                ->Field("m_asset", &MipChain::m_asset);
            serialize->Class<StreamingImageAsset, ImageAsset>()
                ->Version(3, &ConvertOldVersions)
                ->Field("m_mipLevelToChainIndex", &StreamingImageAsset::m_mipLevelToChainIndex)
                ->Field("m_mipChains", &StreamingImageAsset::m_mipChains)
                ->Field("m_flags", &StreamingImageAsset::m_flags)
                ->Field("m_tailMipChain", &StreamingImageAsset::m_tailMipChain)
                ->Field("m_totalImageDataSize", &StreamingImageAsset::m_totalImageDataSize)
                ->Field("m_averageColor", &StreamingImageAsset::m_averageColor)
                ->Field("m_tags", &StreamingImageAsset::m_tags);
        }
    }

    // A reference into m_mipChains stops naming the same chain once RemoveFrontMipchains shifts
    // the elements.
    const StreamingImageAsset::MipChain& StreamingImageAsset::Chain(std::size_t chainIndex) const
    {
        if (chainIndex >= m_mipChains.size())
        {
            VQ_Assert(false, "Mip chain index %zu is out of range; the image has %zu mip chains", chainIndex, m_mipChains.size());
            static const MipChain s_none;
            return s_none;
        }
        return m_mipChains[chainIndex];
    }

    // Out-of-range levels are clamped where execution goes on after the assert: with 10 mip
    // levels, level 12 is looked up as level 9.
    std::size_t StreamingImageAsset::GetMipChainIndex(std::size_t mipLevel) const
    {
        if (mipLevel >= m_imageDescriptor.m_mipLevels)
        {
            VQ_Assert(false, "Input mipLevel doesn't exist");
            mipLevel = m_imageDescriptor.m_mipLevels > 0 ? m_imageDescriptor.m_mipLevels - 1u : 0u;
        }
        if (mipLevel >= m_mipLevelToChainIndex.size())
        {
            VQ_Assert(false, "Input mipLevel doesn't exist");
            mipLevel = m_mipLevelToChainIndex.size() - 1;
        }
        return m_mipLevelToChainIndex[mipLevel];
    }

    // Starts no load: null means either that the level lies beyond the tables or that its chain is
    // not ready yet. GetSubImageData builds on this by asking once before its blocking load and
    // once after it.
    const ImageMipChainAsset* StreamingImageAsset::FindChainContent(uint32_t mipLevel) const
    {
        if (mipLevel >= MaxMipChains || m_mipChains.empty())
        {
            return nullptr;
        }
        const std::size_t chain = m_mipLevelToChainIndex[mipLevel];
        // The tail is tested first because its own asset reference carries no id; its content is
        // m_tailMipChain, which needs no status check.
        if (chain == m_mipChains.size() - 1)
        {
            return &m_tailMipChain;
        }
        if (chain >= m_mipChains.size())
        {
            return nullptr;
        }
        const Data::AssetData* data = m_mipChains[chain].m_asset.GetData();
        return data && IsReadyStatus(*data) ? m_mipChains[chain].m_asset.Get() : nullptr;
    }

    const ImageMipChainAsset* StreamingImageAsset::GetImageMipChainAsset(uint32_t mipLevel) const { return FindChainContent(mipLevel); }

    // Copies the image's descriptor and replaces only m_size with that of the requested level, so
    // m_mipLevels still counts the whole image. A chain that is not loaded gives a default
    // descriptor.
    RHI::ImageDescriptor StreamingImageAsset::GetImageDescriptorForMipLevel(uint32_t mipLevel) const
    {
        const ImageMipChainAsset* content = FindChainContent(mipLevel);
        if (!content)
        {
            VQ_Warning("Streaming Image", false, "Mip level index (%u) out of bounds, only %u levels available for asset %s", mipLevel,
                static_cast<unsigned>(m_imageDescriptor.m_mipLevels), GetId().ToString().c_str());
            return RHI::ImageDescriptor();
        }
        const std::size_t chain = GetMipChainIndex(mipLevel);
        RHI::ImageDescriptor descriptor = m_imageDescriptor;
        // A level below the chain's offset would make the unsigned subtraction that follows wrap
        // to a huge slice number.
        if (chain >= m_mipChains.size() || mipLevel < m_mipChains[chain].m_mipOffset)
        {
            return descriptor;
        }
        const uint32_t slice = mipLevel - m_mipChains[chain].m_mipOffset;
        if (slice < ImageMipChainAsset::MaxMipLevels)
        {
            descriptor.m_size = content->GetSubImageLayout(slice).m_size;
        }
        return descriptor;
    }

    // Can block the calling thread: a chain that has no content ready is loaded on demand, and a
    // newly requested reference is kept in m_mipChains for later calls.
    std::span<const uint8_t> StreamingImageAsset::GetSubImageData(uint32_t mipLevel, uint32_t arraySlice)
    {
        if (m_mipChains.empty())
        {
            VQ_Warning("Streaming Image", false, "MipChain asset wasn't loaded for assetId %s", GetId().ToString().c_str());
            return {};
        }
        const std::size_t chain = GetMipChainIndex(mipLevel);
        const ImageMipChainAsset* content = FindChainContent(mipLevel);
        if (!content && chain < m_mipChains.size())
        {
            Data::Asset<ImageMipChainAsset>& reference = m_mipChains[chain].m_asset;
            if (reference.GetId().IsValid() && Data::AssetManager::IsReady())
            {
                if (!reference.GetData())
                {
                    reference = Data::AssetManager::Instance().GetAsset<ImageMipChainAsset>(reference.GetId(), reference.GetAutoLoadBehavior());
                }
                if (reference.GetData())
                {
                    const Data::Asset<Data::AssetData> copy = reference;
                    Data::AssetInternal::BlockUntilLoadComplete(copy);
                }
            }
            content = FindChainContent(mipLevel);
        }
        if (!content || chain >= m_mipChains.size() || mipLevel < m_mipChains[chain].m_mipOffset)
        {
            VQ_Warning("Streaming Image", false, "MipChain asset wasn't loaded for assetId %s", GetId().ToString().c_str());
            return {};
        }
        return content->GetSubImageData(mipLevel - m_mipChains[chain].m_mipOffset, arraySlice);
    }

    // Checks that the chains cover levels 0 to m_mipLevels - 1 in order, without gaps or overlap,
    // that the table agrees, and that the tail lives in m_tailMipChain alone. The creator's End
    // and the handler's LoadAssetData both refuse an image that fails.
    bool StreamingImageAsset::IsConsistent() const
    {
        const uint16_t mipLevels = m_imageDescriptor.m_mipLevels;
        if (mipLevels == 0 || mipLevels > MaxMipChains || m_mipChains.empty())
        {
            return false;
        }
        uint32_t next = 0;
        for (std::size_t chain = 0; chain < m_mipChains.size(); ++chain)
        {
            const MipChain& mipChain = m_mipChains[chain];
            // Keeping the running end within mipLevels, itself at most MaxMipChains, also bounds
            // the table index in the loop below.
            if (mipChain.m_mipOffset != next || mipChain.m_mipCount == 0 || next + mipChain.m_mipCount > mipLevels)
            {
                return false;
            }
            for (uint32_t level = next; level < next + mipChain.m_mipCount; ++level)
            {
                if (m_mipLevelToChainIndex[level] != chain)
                {
                    return false;
                }
            }
            next += mipChain.m_mipCount;
        }
        const MipChain& tail = m_mipChains[m_mipChains.size() - 1];
        return next == mipLevels && !tail.m_asset.GetId().IsValid() && m_tailMipChain.GetMipLevelCount() == tail.m_mipCount &&
            m_tailMipChain.GetSubImageCount() == static_cast<std::size_t>(tail.m_mipCount) * m_tailMipChain.GetArraySize();
    }

    // One NaN or infinite channel replaces the whole returned colour with zeros, alpha included;
    // m_averageColor itself keeps its value.
    VQ::Color StreamingImageAsset::GetAverageColor() const
    {
        const float channels[] = { m_averageColor.GetR(), m_averageColor.GetG(), m_averageColor.GetB(), m_averageColor.GetA() };
        for (const float channel : channels)
        {
            if (!std::isfinite(channel))
            {
                VQ_Warning("Streaming Image", false, "Non-finite average color, it probably was never initialized. Returning black.");
                return VQ::Color(0.0f, 0.0f, 0.0f, 0.0f);
            }
        }
        return m_averageColor;
    }

    // Chains without an id, such as the tail, are skipped. The test is for data, not for a ready
    // status, so true does not promise that FindChainContent will find content.
    bool StreamingImageAsset::HasFullMipChainAssets() const
    {
        for (const MipChain& chain : m_mipChains)
        {
            if (chain.m_asset.GetId().IsValid() && !chain.m_asset.GetData())
            {
                return false;
            }
        }
        return true;
    }

    // Drops the most detailed chains so that the next one starts at level 0. With chains of 3, 3
    // and 4 mips and a count of 1, the table 0,0,0,1,1,1,2,2,2,2 then begins 0,0,0,1,1,1,1, the
    // offsets become 0 and 3, and 7 levels remain.
    void StreamingImageAsset::RemoveFrontMipchains(std::size_t count)
    {
        if (m_mipChains.empty())
        {
            return;
        }
        // At least one chain stays, because the last one describes the content of m_tailMipChain.
        const std::size_t n = std::min(count, m_mipChains.size() - 1);
        if (n == 0)
        {
            return;
        }
        // The first kept chain's offset equals the number of levels dropped; it is read before the
        // chains move.
        const uint16_t dropped = m_mipChains[n].m_mipOffset;
        if (dropped < MaxMipChains)
        {
            for (std::size_t level = 0; level + dropped < MaxMipChains; ++level)
            {
                m_mipLevelToChainIndex[level] = m_mipLevelToChainIndex[level + dropped];
            }
        }
        VQ_Assert(m_mipLevelToChainIndex[0] == n, "unmatching mipchain index");
        for (uint16_t& entry : m_mipLevelToChainIndex)
        {
            entry = static_cast<uint16_t>(entry - n);
        }
        // Ascending order reads each element before a later step overwrites it.
        for (std::size_t i = n; i < m_mipChains.size(); ++i)
        {
            m_mipChains[i - n] = std::move(m_mipChains[i]);
        }
        m_mipChains.resize(m_mipChains.size() - n);
        for (MipChain& chain : m_mipChains)
        {
            VQ_Assert(chain.m_mipOffset >= dropped, "unexpected mipoffset");
            chain.m_mipOffset = static_cast<uint16_t>(chain.m_mipOffset - dropped);
        }
        m_imageDescriptor.m_mipLevels = static_cast<uint16_t>(m_imageDescriptor.m_mipLevels - dropped);
        m_imageDescriptor.m_size = m_imageDescriptor.m_size.GetReducedMip(std::min<uint32_t>(dropped, MaxMipChains));
    }
} // namespace VQ::RPI
