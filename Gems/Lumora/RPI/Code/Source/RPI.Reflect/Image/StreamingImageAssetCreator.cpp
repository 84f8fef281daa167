/*
 * Builds a StreamingImageAsset between Begin and End, with the setters writing to it only while
 * ValidateIsReady passes. Chains are added from the most detailed level down, and
 * m_mipLevelsPending counts the levels covered so far. End compares that count with the
 * descriptor, sums the data sizes, moves the last chain's content into the image and hands the
 * asset over only if IsConsistent accepts it.
 */
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetCreator.h>

#include <algorithm>

namespace VQ::RPI
{
    void StreamingImageAssetCreator::Begin(const Data::AssetId& assetId)
    {
        if (BeginCommon(assetId))
        {
            // Without this reset, a second image built with the same creator would start its first
            // chain at the previous image's last level.
            m_mipLevelsPending = 0;
        }
    }

    void StreamingImageAssetCreator::SetImageDescriptor(const RHI::ImageDescriptor& descriptor)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        // Only the upper limit is checked here. The match with the added chains waits for End, so
        // the descriptor may be set before or after them.
        if (descriptor.m_mipLevels > StreamingImageAsset::MaxMipChains)
        {
            ReportError("Exceeded the maximum number of mip levels supported by the RHI.");
            return;
        }
        m_asset->m_imageDescriptor = descriptor;
    }

    void StreamingImageAssetCreator::SetImageViewDescriptor(const RHI::ImageViewDescriptor& descriptor)
    {
        if (ValidateIsReady())
        {
            m_asset->m_imageViewDescriptor = descriptor;
        }
    }

    void StreamingImageAssetCreator::AddMipChainAsset(ImageMipChainAsset& mipChainAsset)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        // StreamingImageAsset later requests a chain by its id, so a chain without one could not
        // be found again.
        if (mipChainAsset.GetId().m_guid.IsNull())
        {
            ReportError("ImageMipChainAsset does not have a valid id. A valid id is required.");
            return;
        }
        const uint16_t levels = mipChainAsset.GetMipLevelCount();
        const uint32_t total = static_cast<uint32_t>(m_mipLevelsPending) + levels;
        if (total > StreamingImageAsset::MaxMipChains)
        {
            ReportError("Exceeded the maximum number of mip levels supported by the RHI.");
            return;
        }
        const auto chainIndex = static_cast<uint16_t>(m_asset->m_mipChains.size());
        // The index is the chain count before the push below. With 3 levels pending and a chain of
        // 3, levels 3 to 5 map to chain 1, its offset is 3 and 6 levels are then pending.
        for (uint32_t level = m_mipLevelsPending; level < total; ++level)
        {
            m_asset->m_mipLevelToChainIndex[level] = chainIndex;
        }
        StreamingImageAsset::MipChain chain;
        chain.m_mipOffset = m_mipLevelsPending;
        chain.m_mipCount = levels;
        // The reference keeps the chain's data reachable for End, while NoLoad leaves the chain to
        // be requested on demand.
        chain.m_asset = Data::Asset<ImageMipChainAsset>(&mipChainAsset, Data::AssetLoadBehavior::NoLoad);
        m_asset->m_mipChains.push_back(std::move(chain));
        m_mipLevelsPending = static_cast<uint16_t>(total);
    }

    void StreamingImageAssetCreator::SetPoolAssetId(const Data::AssetId& poolAssetId)
    {
        if (ValidateIsReady())
        {
            m_asset->m_poolAssetId = poolAssetId;
        }
    }

    void StreamingImageAssetCreator::SetFlags(StreamingImageFlags flags)
    {
        if (ValidateIsReady())
        {
            m_asset->m_flags = flags;
        }
    }

    void StreamingImageAssetCreator::SetAverageColor(const VQ::Color& color)
    {
        if (ValidateIsReady())
        {
            m_asset->m_averageColor = color;
        }
    }

    void StreamingImageAssetCreator::AddTag(const VQ::Name& tag)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        auto& tags = m_asset->m_tags;
        // A repeated tag is ignored without an error, and the first one keeps its place.
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
        {
            tags.push_back(tag);
        }
    }

    bool StreamingImageAssetCreator::End(Data::Asset<StreamingImageAsset>& result)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        StreamingImageAsset& asset = *m_asset.Get();
        if (asset.m_imageDescriptor.m_mipLevels != m_mipLevelsPending)
        {
            ReportError("Expected %u mip levels, but %u were added through mip chains.", static_cast<unsigned>(asset.m_imageDescriptor.m_mipLevels),
                static_cast<unsigned>(m_mipLevelsPending));
            return false;
        }
        uint32_t total = 0;
        for (const StreamingImageAsset::MipChain& chain : asset.m_mipChains)
        {
            if (chain.m_asset.Get())
            {
                // The tail still has its reference at this point, so its size is part of the
                // total.
                total += static_cast<uint32_t>(chain.m_asset->GetImageDataSize());
            }
        }
        asset.m_totalImageDataSize = total;
        if (!asset.m_mipChains.empty())
        {
            StreamingImageAsset::MipChain& tail = asset.m_mipChains.back();
            if (tail.m_asset.Get())
            {
                // The content must be copied before the reference is cleared below; IsConsistent
                // then requires the tail to have no id.
                asset.m_tailMipChain.CopyFrom(*tail.m_asset.Get());
            }
            tail.m_asset = Data::Asset<ImageMipChainAsset>(Data::AssetLoadBehavior::NoLoad);
        }
        // A single chain is also the tail, so a non-streamable image carries all its mips inside
        // itself.
        if ((static_cast<uint32_t>(asset.m_flags) & static_cast<uint32_t>(StreamingImageFlags::NotStreamable)) != 0 && asset.m_mipChains.size() != 1)
        {
            ReportError("Expected only one mip chain asset for non-streamable streaming image");
            return false;
        }
        // The loader refuses a product whose chains break the tables (a chain of no mips, an image of none): built
        // here, it would pass for an image while its tail holds nothing to show.
        if (!asset.IsConsistent())
        {
            ReportError("The mip chains do not tile the image's %u mip levels with at least one mip each.",
                static_cast<unsigned>(asset.m_imageDescriptor.m_mipLevels));
            return false;
        }
        asset.SetReady();
        return EndCommon(result);
    }
} // namespace VQ::RPI
