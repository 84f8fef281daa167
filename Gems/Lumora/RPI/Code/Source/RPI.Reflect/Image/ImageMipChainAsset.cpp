/*
 * Holds the pixels of a run of mips in one byte array and gives out views of single sub-images and
 * whole mip slices. A table of offsets cuts the array, ordered by mip and then by array slice,
 * with one closing entry for the end of the last sub-image. The offsets are what gets stored; the
 * pointers are rebuilt by Init after a load, a copy or a build. FindStoredLayoutFault judges the
 * tables before Init in the load handler and in ImageMipChainAssetCreator::End.
 */
#include <Lumora/RPI.Reflect/Image/ImageMipChainAsset.h>

#include <Lumora/RHI.Reflect/ImageSubresource.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace VQ::RPI
{
    namespace
    {
        // Version 0 stored the same byte and offset vectors that version 1 does,
        // so its data reads unchanged.
        bool ConvertOldVersions(VQ::SerializeContext&, VQ::Serialize::DataElementNode&) { return true; }
    } // namespace

    void ImageMipChainAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ImageMipChainAsset, Data::AssetData>()
                ->Version(1, &ConvertOldVersions)
                ->Field("m_mipLevels", &ImageMipChainAsset::m_mipLevels)
                ->Field("m_arraySize", &ImageMipChainAsset::m_arraySize)
                ->Field("m_mipToSubImageOffset", &ImageMipChainAsset::m_mipToSubImageOffset)
                ->Field("m_subImageLayouts", &ImageMipChainAsset::m_subImageLayouts)
                ->Field("m_subImageDataOffsets", &ImageMipChainAsset::m_subImageDataOffsets)
                ->Field("m_imageData", &ImageMipChainAsset::m_imageData);
        }
    }

    std::span<const uint8_t> ImageMipChainAsset::GetSubImageData(uint32_t mipSlice, uint32_t arraySlice) const
    {
        // Folded into one index, a slice past the last one (or a mip whose product wraps) names another sub-image.
        if (mipSlice >= m_mipLevels || arraySlice >= m_arraySize)
        {
            VQ_Assert(false, "subImageIndex is out of range");
            return {};
        }
        // Array slices of a mip lie next to each other: with 6 slices, mip 2, slice 3 is sub-image
        // 3 + 2 * 6 = 15.
        return GetSubImageData(arraySlice + mipSlice * m_arraySize);
    }

    std::span<const uint8_t> ImageMipChainAsset::GetSubImageData(uint32_t subImageIndex) const
    {
        // The end of a sub-image is the next entry's offset, so index + 1 has to exist as well.
        // m_subImageDatas is tested apart because it stays empty when Init has refused the tables.
        if (subImageIndex >= m_subImageDataOffsets.size() || subImageIndex >= m_subImageDatas.size() ||
            subImageIndex + 1 >= m_subImageDataOffsets.size())
        {
            VQ_Assert(false, "subImageIndex is out of range");
            return {};
        }
        const uint64_t begin = m_subImageDataOffsets[subImageIndex];
        const uint64_t end = m_subImageDataOffsets[subImageIndex + 1];
        // Init bounds each offset but doesn't ask that they ascend; a descending pair would wrap
        // the subtraction below into a huge size.
        if (end < begin || end > m_imageData.size())
        {
            return {};
        }
        return { static_cast<const uint8_t*>(m_subImageDatas[subImageIndex].m_data), static_cast<std::size_t>(end - begin) };
    }

    void ImageMipChainAsset::CopyFrom(const ImageMipChainAsset& source)
    {
        m_mipLevels = source.m_mipLevels;
        m_arraySize = source.m_arraySize;
        m_mipToSubImageOffset = source.m_mipToSubImageOffset;
        m_subImageLayouts = source.m_subImageLayouts;
        m_subImageDataOffsets = source.m_subImageDataOffsets;
        m_imageData = source.m_imageData;
        // The source's pointers aim into its own byte array, so they aren't copied; Init makes new
        // ones into this asset's bytes, which have to be in place by then.
        Init();
    }

    void ImageMipChainAsset::Init()
    {
        VQ_Assert(GetStatus() != Data::AssetStatus::Ready, "ImageMipChainAsset has already been initialized!");
        // One factor is widened first so that the product is taken in std::size_t. With 3 mips of
        // 2 slices there are 6 sub-images and 7 offsets.
        const std::size_t subImageCount = static_cast<std::size_t>(m_mipLevels) * m_arraySize;
        VQ_Assert(m_subImageDataOffsets.size() == subImageCount + 1, "Expected image data offsets vector to be subImageCount + 1");
        VQ_Assert(m_subImageDatas.empty(), "Expected sub-image data to be empty");

        m_subImageDatas.clear();
        m_mipSlices.clear();
        // A loaded product may hold any numbers: only offsets that lie inside the data are ever pointed at,
        // and a chain whose tables disagree gets no views at all.
        if (m_subImageDataOffsets.size() != subImageCount + 1 || m_mipLevels > MaxMipLevels)
        {
            return;
        }
        for (const uint64_t offset : m_subImageDataOffsets)
        {
            if (offset > m_imageData.size())
            {
                return;
            }
        }
        m_subImageDatas.resize(subImageCount);
        for (std::size_t i = 0; i < subImageCount; ++i)
        {
            // These are raw pointers into m_imageData, so anything that reallocates that array
            // afterwards leaves them and their copies in m_mipSlices dangling.
            m_subImageDatas[i].m_data = m_imageData.data() + m_subImageDataOffsets[i];
        }
        // Each mip takes its own run of m_arraySize entries: with 2 slices, mip 1 gets entries 2
        // and 3.
        for (std::size_t mip = 0; mip < m_mipLevels; ++mip)
        {
            RHI::StreamingImageMipSlice slice;
            slice.m_subresources.assign(m_subImageDatas.begin() + static_cast<std::ptrdiff_t>(mip * m_arraySize),
                m_subImageDatas.begin() + static_cast<std::ptrdiff_t>((mip + 1) * m_arraySize));
            slice.m_subresourceLayout = m_subImageLayouts[mip];
            m_mipSlices.push_back(std::move(slice));
        }
    }

    // Returns an empty string when no fault is found, else the first fault as text for the
    // caller's error message. It reads only the stored tables and changes nothing, so it can run
    // before Init.
    VQStd::string ImageMipChainAsset::FindStoredLayoutFault() const
    {
        char text[256];
        const std::size_t subImageCount = static_cast<std::size_t>(m_mipLevels) * m_arraySize;
        // Tables that disagree in size would give a chain with no views at all, which streams nothing while the
        // load reports it complete: the product is refused instead.
        if (m_mipLevels > MaxMipLevels)
        {
            std::snprintf(text, sizeof(text), "the chain counts %u mips, more than an image has (%zu).", unsigned(m_mipLevels), MaxMipLevels);
            return text;
        }
        if (m_subImageDataOffsets.size() != subImageCount + 1)
        {
            std::snprintf(text, sizeof(text), "the chain counts %u mips of %u array slices, but stores %zu offsets.", unsigned(m_mipLevels),
                unsigned(m_arraySize), m_subImageDataOffsets.size());
            return text;
        }
        for (std::size_t mip = 0; mip < m_mipLevels; ++mip)
        {
            // The upload copies this many bytes from the start of each slice of the mip.
            const RHI::DeviceImageSubresourceLayout& layout = m_subImageLayouts[mip];
            // The larger of the two sizes counts: 1000 bytes per image against 4 rows of 256 gives
            // 1024. The row size is widened before multiplying, as a 32-bit product could wrap.
            const uint64_t perImage = std::max<uint64_t>(layout.m_bytesPerImage, uint64_t(layout.m_bytesPerRow) * layout.m_rowCount);
            // A depth of 0 counts as 1, else the claim would be zero and fit in any slice.
            const uint64_t depth = std::max<uint32_t>(layout.m_size.m_depth, 1);
            // Wrapped, a claim of 2^64 bytes or more would read as a few and pass the test below.
            if (perImage > std::numeric_limits<uint64_t>::max() / depth)
            {
                std::snprintf(text, sizeof(text), "the layout of mip %zu claims more bytes than 64 bits count.", mip);
                return text;
            }
            const uint64_t claimed = perImage * depth;
            for (std::size_t slice = 0; slice < m_arraySize; ++slice)
            {
                const std::size_t index = mip * m_arraySize + slice;
                const uint64_t begin = m_subImageDataOffsets[index];
                const uint64_t end = m_subImageDataOffsets[index + 1];
                // This comes before the size test because end - begin is unsigned and would wrap
                // for a descending pair.
                if (begin > end || end > m_imageData.size())
                {
                    std::snprintf(text, sizeof(text), "the slice of mip %zu, array slice %zu lies outside its %zu bytes of data.", mip, slice,
                        m_imageData.size());
                    return text;
                }
                // A slice may hold more than the layout claims, but not less: a claim of 1024
                // fails for offsets 0 and 1000.
                if (claimed > end - begin)
                {
                    std::snprintf(text, sizeof(text), "the layout of mip %zu claims %llu bytes, but the slice of array slice %zu holds %llu.", mip,
                        static_cast<unsigned long long>(claimed), slice, static_cast<unsigned long long>(end - begin));
                    return text;
                }
            }
        }
        return {};
    }

    Data::AssetHandler::LoadResult ImageMipChainAssetHandler::LoadAssetData(const Data::Asset<Data::AssetData>& asset,
        std::shared_ptr<Data::AssetDataStream> stream, const Data::AssetFilterCB& assetLoadFilterCB)
    {
        // The stock handler has to fill the tables first. The check and Init work on what it read,
        // and any result other than a completed load is passed on untouched.
        const LoadResult result = AssetHandler<ImageMipChainAsset>::LoadAssetData(asset, stream, assetLoadFilterCB);
        if (result == LoadResult::LoadComplete)
        {
            if (auto* chain = VQ::RttiCast<ImageMipChainAsset>(asset.GetData()))
            {
                // The streaming pools upload each slice by its mip's layout: a product that claims more is refused here.
                const VQStd::string fault = chain->FindStoredLayoutFault();
                if (!fault.empty())
                {
                    VQ_Error("ImageMipChainAsset", false, "Mip chain %s is refused: %s", asset.GetId().ToString().c_str(), fault.c_str());
                    return LoadResult::Error;
                }
                chain->Init();
            }
        }
        return result;
    }
} // namespace VQ::RPI
