/*
 * Works out how the texels of one image subresource lie in memory, and holds the small value types
 * that name a subresource or a range of them. The layout calculation looks up the format's row in
 * the shared table, picks a rule from it, and derives bytes per row and row count, from which the
 * bytes per image follow. The overload taking a descriptor first reduces the image to the wanted
 * mip and then uses the same calculation. Range bounds are inclusive at both ends.
 */
#include <Lumora/RHI.Reflect/ImageSubresource.h>

#include "FormatTable.h"

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cinttypes>
#include <cstdint>
#include <limits>

namespace VQ::RHI
{
    void ImageSubresource::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ImageSubresource>()
                ->Version(0)
                ->Field("m_mipSlice", &ImageSubresource::m_mipSlice)
                ->Field("m_arraySlice", &ImageSubresource::m_arraySlice)
                ->Field("m_aspect", &ImageSubresource::m_aspect);
        }
    }

    void ImageSubresourceRange::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ImageSubresourceRange>()
                ->Version(0)
                ->Field("m_mipSliceMin", &ImageSubresourceRange::m_mipSliceMin)
                ->Field("m_mipSliceMax", &ImageSubresourceRange::m_mipSliceMax)
                ->Field("m_arraySliceMin", &ImageSubresourceRange::m_arraySliceMin)
                ->Field("m_arraySliceMax", &ImageSubresourceRange::m_arraySliceMax)
                ->Field("m_aspectFlags", &ImageSubresourceRange::m_aspectFlags);
        }
    }

    void DeviceImageSubresourceLayout::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<DeviceImageSubresourceLayout>()
                ->Version(2)
                ->Field("m_size", &DeviceImageSubresourceLayout::m_size)
                ->Field("m_rowCount", &DeviceImageSubresourceLayout::m_rowCount)
                ->Field("m_bytesPerRow", &DeviceImageSubresourceLayout::m_bytesPerRow)
                ->Field("m_bytesPerImage", &DeviceImageSubresourceLayout::m_bytesPerImage)
                ->Field("m_blockElementWidth", &DeviceImageSubresourceLayout::m_blockElementWidth)
                ->Field("m_blockElementHeight", &DeviceImageSubresourceLayout::m_blockElementHeight)
                ->Field("m_offset", &DeviceImageSubresourceLayout::m_offset);
        }
    }

    ImageSubresource::ImageSubresource(uint16_t mipSlice, uint16_t arraySlice, ImageAspect aspect)
        : m_mipSlice(mipSlice)
        , m_arraySlice(arraySlice)
        , m_aspect(aspect)
    {
    }

    // The aspect flags are not a parameter and keep their declared default; a caller who wants
    // particular aspects sets them afterwards.
    ImageSubresourceRange::ImageSubresourceRange(uint16_t mipSliceMin, uint16_t mipSliceMax, uint16_t arraySliceMin, uint16_t arraySliceMax)
        : m_mipSliceMin(mipSliceMin)
        , m_mipSliceMax(mipSliceMax)
        , m_arraySliceMin(arraySliceMin)
        , m_arraySliceMax(arraySliceMax)
    {
    }

    // Covers the whole image. The bounds are the last valid indices, so 10 mip levels give 0 to 9.
    // Both counts must be at least 1, since 0 - 1 cast to 16 bits is 65535.
    ImageSubresourceRange::ImageSubresourceRange(const ImageDescriptor& descriptor)
        : m_mipSliceMin(0)
        , m_mipSliceMax(static_cast<uint16_t>(descriptor.m_mipLevels - 1))
        , m_arraySliceMin(0)
        , m_arraySliceMax(static_cast<uint16_t>(descriptor.m_arraySize - 1))
        , m_aspectFlags(GetImageAspectFlags(descriptor.m_format))
    {
    }

    bool ImageSubresourceRange::operator==(const ImageSubresourceRange& other) const
    {
        return m_mipSliceMin == other.m_mipSliceMin && m_mipSliceMax == other.m_mipSliceMax && m_arraySliceMin == other.m_arraySliceMin &&
            m_arraySliceMax == other.m_arraySliceMax && m_aspectFlags == other.m_aspectFlags;
    }

    // The raw bytes are hashed, so members must stay free of padding and pointers for equal ranges
    // to give equal hashes.
    HashValue64 ImageSubresourceRange::GetHash(HashValue64 seed) const
    {
        return TypeHash64(reinterpret_cast<const u8*>(this), sizeof(ImageSubresourceRange), seed);
    }

    DeviceImageSubresourceLayout::DeviceImageSubresourceLayout(Size size, uint32_t rowCount, uint32_t bytesPerRow, uint32_t bytesPerImage,
        uint32_t blockElementWidth, uint32_t blockElementHeight, uint32_t offset)
        : m_size(size)
        , m_rowCount(rowCount)
        , m_bytesPerRow(bytesPerRow)
        , m_bytesPerImage(bytesPerImage)
        , m_blockElementWidth(blockElementWidth)
        , m_blockElementHeight(blockElementHeight)
        , m_offset(offset)
    {
    }

    // The switch fills only bytesPerRow and rowCount, plus the size or block sides where a rule
    // changes them; the range check and the narrowing to 32 bits are then shared by all rules.
    DeviceImageSubresourceLayout GetImageSubresourceLayout(Size imageSize, Format format)
    {
        using Internal::FormatLayoutRule;
        const uint32_t w = imageSize.m_width;
        const uint32_t h = imageSize.m_height;
        const uint32_t d = imageSize.m_depth;

        DeviceImageSubresourceLayout layout;
        layout.m_size = imageSize;
        // Counted in 64 bits, so that a layout too large for the record is seen rather than wrapped.
        uint64_t bytesPerRow = 0;
        uint64_t rowCount = 0;
        const Internal::FormatInfo* info = Internal::FindFormatInfo(format);
        // A format without a table row takes the reporting path, so info may be null there and
        // must not be dereferenced in that case.
        const FormatLayoutRule rule = info ? info->m_layout : FormatLayoutRule::Unimplemented;
        switch (rule)
        {
        case FormatLayoutRule::Plain:
            // One operand is widened before multiplying; otherwise the product would wrap in 32
            // bits before the range check could see it.
            bytesPerRow = uint64_t(GetFormatSize(format)) * w;
            rowCount = h;
            break;
        case FormatLayoutRule::Pair4:
            // An odd last texel still takes a whole pair: a width of 5 makes 3 pairs and 12 bytes.
            bytesPerRow = ((uint64_t(w) + 1) / 2) * 4;
            rowCount = h;
            break;
        case FormatLayoutRule::Pair8:
            bytesPerRow = ((uint64_t(w) + 1) / 2) * 8;
            rowCount = h;
            break;
        case FormatLayoutRule::TwoPlane:
            // Two bytes per luma texel, rounded up to a multiple of 4, which amounts to an even
            // width. Adding 2 is enough because 2 * w is already even: width 5 gives 12, width 4
            // gives 10 masked to 8.
            bytesPerRow = (2 * uint64_t(w) + 2) & ~uint64_t(3);
            // The chroma rows follow the luma rows and are rounded up: height 1080 gives 1080 +
            // 540 = 1620, height 5 gives 5 + 3 = 8.
            rowCount = uint64_t(h) + (uint64_t(h) + 1) / 2;
            // The reported size is rounded up to even, so 5 x 5 becomes 6 x 6, because chroma is
            // shared between neighbouring texels.
            layout.m_size = Size((w + 1) & ~1u, (h + 1) & ~1u, d);
            break;
        case FormatLayoutRule::Block:
            {
                const uint32_t side = info->m_blockSide;
                // Partly covered blocks are stored whole, so the counts round up: with side 4, a
                // width of 10 needs 3 blocks, and a 1 x 1 mip still needs one.
                const uint64_t blocksAcross = w == 0 ? 0 : (uint64_t(w) + side - 1) / side;
                const uint64_t blocksDown = h == 0 ? 0 : (uint64_t(h) + side - 1) / side;
                // For this rule the table's size is bytes per block and a row is a row of blocks.
                // With side 4 and 8-byte blocks, 10 x 10 texels give 24 bytes per row, 3 rows and
                // 72 bytes.
                bytesPerRow = blocksAcross * uint64_t(info->m_size);
                rowCount = blocksDown;
                layout.m_blockElementWidth = side;
                layout.m_blockElementHeight = side;
                break;
            }
        // The assert reports the format; where execution goes on after it, a layout is still
        // computed below.
        case FormatLayoutRule::Unimplemented:
            VQ_Assert(false, "Unimplemented esoteric format %i.", static_cast<int>(format));
            if (format == Format::NV11)
            {
                // The row is rounded up to 4 bytes, so width 5 gives 8, and there are twice as
                // many rows as the image is high.
                bytesPerRow = (uint64_t(w) + 3) & ~uint64_t(3);
                rowCount = 2 * uint64_t(h);
                layout.m_size = Size((w + 1) & ~1u, (h + 1) & ~1u, d);
            }
            else
            {
                bytesPerRow = uint64_t(GetFormatSize(format)) * w;
                rowCount = h;
            }
            break;
        }
        constexpr uint64_t Most = std::numeric_limits<uint32_t>::max();
        // The order matters: once both factors are known to fit 32 bits, their product cannot
        // overflow 64 bits, so the last test can be relied on.
        if (bytesPerRow > Most || rowCount > Most || bytesPerRow * rowCount > Most)
        {
            // The stored layout keeps 32 bits: a wrapped size (16384 x 16384 of 16-byte texels gives 0) would make
            // every copy and upload of the image wrong without a word, so the layout is refused with no bytes.
            VQ_Error("RHI", false,
                "An image of %u x %u texels in format %s needs %" PRIu64 " bytes per row and %" PRIu64
                " rows, more than an image subresource layout holds (%" PRIu64 " bytes per image at most)",
                w, h, ToString(format), bytesPerRow, rowCount, Most);
            // The size and any block sides set above stay in this layout; only the row and byte
            // counts are left at their defaults.
            return layout;
        }
        layout.m_bytesPerRow = static_cast<uint32_t>(bytesPerRow);
        layout.m_rowCount = static_cast<uint32_t>(rowCount);
        // This is the size of a single depth slice. The depth is kept only in m_size, so a whole
        // volume needs this value times the depth.
        layout.m_bytesPerImage = static_cast<uint32_t>(bytesPerRow * rowCount);
        return layout;
    }

    // Only the mip slice affects the result; the array slice and aspect of the subresource are not
    // used.
    DeviceImageSubresourceLayout GetImageSubresourceLayout(const ImageDescriptor& descriptor, const ImageSubresource& subresource)
    {
        return GetImageSubresourceLayout(descriptor.m_size.GetReducedMip(subresource.m_mipSlice), descriptor.m_format);
    }

    // Mips of one array slice are numbered together before the next slice starts: with 10 levels,
    // mip 3 of slice 2 is 3 + 2 * 10 = 23. mipSlice must be below mipLevels, or the index would
    // name a mip of a later slice.
    uint32_t GetImageSubresourceIndex(uint32_t mipSlice, uint32_t arraySlice, uint32_t mipLevels)
    {
        return mipSlice + arraySlice * mipLevels;
    }

    uint32_t GetImageSubresourceIndex(ImageSubresource subresource, uint32_t mipLevels)
    {
        return GetImageSubresourceIndex(subresource.m_mipSlice, subresource.m_arraySlice, mipLevels);
    }

    // The pointer leads into this object's own map, so it must not be kept beyond the entry or the
    // object. A device without an entry is reported and gives null, which callers have to check.
    const DeviceImageSubresourceLayout* ImageSubresourceLayout::GetDeviceImageSubresource(int deviceIndex) const
    {
        const auto found = m_deviceImageSubresourceLayout.find(deviceIndex);
        if (found == m_deviceImageSubresourceLayout.end())
        {
            VQ_Assert(false, "No DeviceImageSubresourceLayout found for device index %d\n", deviceIndex);
            return nullptr;
        }
        return &found->second;
    }
} // namespace VQ::RHI
