/*
 * Keeps an image's descriptor with the aspect flags taken from its format, and answers questions
 * about layout, memory and identity from them. Layout and size queries end in the back end's
 * GetSubresourceLayoutsInternal, which gets a range of mips and slices built here. Views come from
 * GetResourceView, keyed by their descriptor.
 */
#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/DeviceImageView.h>
#include <Lumora/RHI/MemoryStatisticsBuilder.h>

#include <VqCore/Utils/TypeHash.h>

#include <algorithm>

namespace VQ::RHI
{
    namespace
    {
        // Hashes the four bytes of the value on top of the seed, so calls can be chained and their
        // order changes the result.
        HashValue64 Fold(uint32_t value, HashValue64 seed)
        {
            return TypeHash64(reinterpret_cast<const u8*>(&value), sizeof(value), seed);
        }
    } // namespace

    void DeviceImage::SetDescriptor(const ImageDescriptor& descriptor)
    {
        m_descriptor = descriptor;
        // Derived here so that the flags follow each change of format; GetHash folds them in as
        // well.
        m_aspectFlags = GetImageAspectFlags(descriptor.m_format);
    }

    void DeviceImage::GetSubresourceLayouts(
        const ImageSubresourceRange& range, DeviceImageSubresourceLayout* subresourceLayouts, uint64_t* totalSizeInBytes) const
    {
        // A count of 0 is treated as 1, which keeps the subtraction from going below index 0.
        const uint16_t lastMip = static_cast<uint16_t>(std::max<int>(m_descriptor.m_mipLevels, 1) - 1);
        const uint16_t lastSlice = static_cast<uint16_t>(std::max<int>(m_descriptor.m_arraySize, 1) - 1);
        ImageSubresourceRange clamped;
        clamped.m_mipSliceMin = range.m_mipSliceMin;
        // With 5 mips, a range of 1 to 65535 becomes 1 to 4; a range of 3 to 1 is raised to mip 3
        // alone.
        clamped.m_mipSliceMax = std::min(std::max(range.m_mipSliceMin, range.m_mipSliceMax), lastMip);
        clamped.m_arraySliceMin = range.m_arraySliceMin;
        clamped.m_arraySliceMax = std::min(std::max(range.m_arraySliceMin, range.m_arraySliceMax), lastSlice);
        clamped.m_aspectFlags = ImageAspectFlags::All;
        GetSubresourceLayoutsInternal(clamped, subresourceLayouts, totalSizeInBytes);
    }

    Ptr<DeviceImageView> DeviceImage::GetImageView(const ImageViewDescriptor& descriptor) const
    {
        // The downcast holds because the view created for an ImageViewDescriptor is a
        // DeviceImageView.
        Ptr<DeviceResourceView> view = GetResourceView(descriptor);
        return Ptr<DeviceImageView>(static_cast<DeviceImageView*>(view.get()));
    }

    void DeviceImage::ReportMemoryUsage(MemoryStatisticsBuilder& builder) const
    {
        MemoryStatistics::Image* entry = builder.AddImage();
        if (entry == nullptr)
        {
            return;
        }
        entry->m_name = GetName();
        entry->m_bindFlags = static_cast<uint32_t>(m_descriptor.m_bindFlags);

        ImageSubresourceRange resident;
        // Counts only from the resident mip down to the smallest: with 10 mips and resident level
        // 3, mips 3 to 9 are reported.
        resident.m_mipSliceMin = static_cast<uint16_t>(m_residentMipLevel);
        resident.m_mipSliceMax = static_cast<uint16_t>(std::max<int>(m_descriptor.m_mipLevels, 1) - 1);
        resident.m_arraySliceMin = 0;
        resident.m_arraySliceMax = static_cast<uint16_t>(std::max<int>(m_descriptor.m_arraySize, 1) - 1);
        resident.m_aspectFlags = ImageAspectFlags::All;
        // No layouts are wanted here, only the total, hence the null array.
        GetSubresourceLayoutsInternal(resident, nullptr, &entry->m_sizeInBytes);
    }

    HashValue64 DeviceImage::GetHash() const
    {
        HashValue64 hash = m_descriptor.GetHash(HashValue64{ 0 });
        hash = Fold(m_reserved, hash);
        // Makes the hash change with residency even while the descriptor stays the same.
        hash = Fold(m_residentMipLevel, hash);
        return Fold(static_cast<uint32_t>(m_aspectFlags), hash);
    }
} // namespace VQ::RHI
