/*
 * Assembles a mip chain from sub-images that arrive in order. Begin fixes the number of mips and
 * array slices; then each mip is opened with BeginMip, given one AddSubImage per array slice and
 * closed with EndMip, and End checks the whole and hands it out. The bytes are appended to a
 * single array while running counters follow the progress, so the order of calls alone decides
 * which mip and slice a payload becomes.
 */
#include <Lumora/RPI.Reflect/Image/ImageMipChainAssetCreator.h>

#include <cstring>
#include <limits>

namespace VQ::RPI
{
    void ImageMipChainAssetCreator::Begin(const Data::AssetId& assetId, uint16_t mipLevels, uint16_t arraySize)
    {
        if (!BeginCommon(assetId))
        {
            return;
        }
        // Counts left from an earlier chain would make BeginMip and EndMip judge this one wrongly.
        m_mipLevelsPending = 0;
        m_mipLevelsCompleted = 0;
        m_arraySlicesCompleted = 0;
        m_subImageOffset = 0;
        if (!ValidateIsReady())
        {
            return;
        }
        // The asset's per-mip tables have room for the most mips an image can have.
        if (mipLevels > ImageMipChainAsset::MaxMipLevels)
        {
            ReportError("A mip chain holds at most %d mip levels, but %d were declared.", static_cast<int>(ImageMipChainAsset::MaxMipLevels),
                static_cast<int>(mipLevels));
            return;
        }
        // Sub-images are counted and the mips' first sub-images are recorded in 16 bits.
        const std::size_t subImageCount = static_cast<std::size_t>(mipLevels) * arraySize;
        if (subImageCount > std::numeric_limits<uint16_t>::max())
        {
            ReportError("A mip chain holds at most %d sub-images, but %zu were declared.", static_cast<int>(std::numeric_limits<uint16_t>::max()),
                subImageCount);
            return;
        }
        // The extra entry is for the end of the last sub-image, which End fills in: 4 mips of 6
        // slices need 25 offsets.
        m_asset->m_subImageDataOffsets.resize(static_cast<std::size_t>(mipLevels) * arraySize + 1, 0);
        m_asset->m_mipLevels = mipLevels;
        m_asset->m_arraySize = arraySize;
    }

    void ImageMipChainAssetCreator::BeginMip(const RHI::DeviceImageSubresourceLayout& layout)
    {
        if (!ValidateIsReady())
        {
            return;
        }
        if (IsBuildingMip())
        {
            VQ_Assert(false, "Already building a mip. You must call EndMip() first.");
            return;
        }
        if (m_mipLevelsPending == m_asset->m_mipLevels)
        {
            ReportError("Reached the maximum number of declared mip levels.");
            return;
        }
        // m_subImageOffset runs on across mips, so this is the index of the mip's first sub-image,
        // not a byte offset: with 6 slices, mip 2 records 12.
        m_asset->m_mipToSubImageOffset[m_mipLevelsPending] = m_subImageOffset;
        m_asset->m_subImageLayouts[m_mipLevelsPending] = layout;
        ++m_mipLevelsPending;
    }

    bool ImageMipChainAssetCreator::ValidateIsBuildingMip()
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        if (!IsBuildingMip())
        {
            VQ_Assert(false, "BeginMip() was not called");
            return false;
        }
        return true;
    }

    void ImageMipChainAssetCreator::AddSubImage(const void* data, std::size_t byteCount)
    {
        if (!ValidateIsBuildingMip())
        {
            return;
        }
        if (!data || byteCount == 0)
        {
            ReportError("You must supply a valid data payload.");
            return;
        }
        if (m_arraySlicesCompleted == m_asset->m_arraySize)
        {
            ReportError("Exceeded the %d array slices declared in Begin().", static_cast<int>(m_asset->m_arraySize));
            return;
        }
        auto& bytes = m_asset->m_imageData;
        const std::size_t offset = bytes.size();
        bytes.resize(offset + byteCount);
        std::memcpy(bytes.data() + offset, data, byteCount);
        // An offset is kept, not a pointer, because the resize for a later sub-image may move the
        // bytes. Payloads of 64 and 16 bytes get offsets 0 and 64, and the next would start at 80.
        m_asset->m_subImageDataOffsets[m_subImageOffset] = offset;
        ++m_arraySlicesCompleted;
        ++m_subImageOffset;
    }

    void ImageMipChainAssetCreator::EndMip()
    {
        if (!ValidateIsBuildingMip())
        {
            return;
        }
        if (m_arraySlicesCompleted == m_asset->m_arraySize)
        {
            ++m_mipLevelsCompleted;
            // The slice count starts over for the next mip, while m_subImageOffset keeps counting
            // through the chain.
            m_arraySlicesCompleted = 0;
        }
        else
        {
            ReportError("Expected %d sub-images in mip, but got %d.", static_cast<int>(m_asset->m_arraySize), static_cast<int>(m_arraySlicesCompleted));
        }
    }

    bool ImageMipChainAssetCreator::End(Data::Asset<ImageMipChainAsset>& result)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        if (IsBuildingMip())
        {
            ReportError("You must call EndMip() before calling End().");
            return false;
        }
        // Fewer mips than declared would leave zeros in the offset table for the sub-images never
        // added.
        if (m_mipLevelsCompleted != m_asset->m_mipLevels)
        {
            ReportError("The number of completed mip levels (%d) does not match the number of declared mip levels (%d).",
                static_cast<int>(m_mipLevelsCompleted), static_cast<int>(m_asset->m_mipLevels));
            return false;
        }
        // The last sub-image ends where the bytes end; the check below needs this closing entry to
        // measure it.
        m_asset->m_subImageDataOffsets.back() = m_asset->m_imageData.size();
        // The loader refuses a chain whose slice holds fewer bytes than its mip's layout claims, and the upload
        // would read past that slice: such a chain is not handed out, in memory or as a product.
        const VQStd::string fault = m_asset->FindStoredLayoutFault();
        if (!fault.empty())
        {
            ReportError("The mip chain cannot be streamed: %s", fault.c_str());
            return false;
        }
        // Init asserts that the asset isn't ready yet, and its pointers need the final bytes, so
        // it runs after the last append and before SetReady.
        m_asset->Init();
        m_asset->SetReady();
        return EndCommon(result);
    }
} // namespace VQ::RPI
