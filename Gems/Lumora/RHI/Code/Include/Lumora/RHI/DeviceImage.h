#pragma once
// An image on one device: its descriptor, the aspects of its format, and the
// most detailed mip level whose memory is resident (0: every mip; only the
// streaming image pool moves it). A pool gives it its descriptor while it
// initialises the image; the back end derives from it and reports the memory
// layout of subresources through GetSubresourceLayoutsInternal.

#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>

#include <cstdint>

namespace VQ::RHI
{
    class DeviceImageView;

    class DeviceImage : public DeviceResource
    {
    public:
        VQ_RTTI(DeviceImage, "{A4C7E1B9-3D52-4F08-8E6A-9B1D0C2F7E45}", DeviceResource);

        const ImageDescriptor& GetDescriptor() const { return m_descriptor; }
        uint32_t GetResidentMipLevel() const { return m_residentMipLevel; }
        ImageAspectFlags GetAspectFlags() const { return m_aspectFlags; }

        //! Clamps the range's maxima to the image (a maximum below its minimum
        //! becomes the minimum) and asks the back end for every aspect; either
        //! output may be null.
        void GetSubresourceLayouts(
            const ImageSubresourceRange& range, DeviceImageSubresourceLayout* subresourceLayouts, uint64_t* totalSizeInBytes) const;

        //! The cached view for the descriptor, created and initialised on first use; null when that fails.
        Ptr<DeviceImageView> GetImageView(const ImageViewDescriptor& descriptor) const;

        //! One image entry: the name, the bind flags and the bytes of the resident mips only.
        void ReportMemoryUsage(MemoryStatisticsBuilder& builder) const override;

        //! The descriptor's hash folded with the reserved value, the resident mip level and the aspects.
        HashValue64 GetHash() const;

        bool IsStreamable() const { return IsStreamableInternal(); }

    protected:
        DeviceImage() = default;

        // The pools and the objects that make images give them their descriptors.
        friend class AliasedHeap;
        friend class DeviceSwapChain;
        friend class DeviceImagePoolBase;
        friend class DeviceImagePool;
        friend class DeviceStreamingImagePool;

        //! Stores the descriptor and the aspects of its format.
        virtual void SetDescriptor(const ImageDescriptor& descriptor);

        //! Only the streaming image pool moves it.
        void SetResidentMipLevel(uint32_t mipLevel) { m_residentMipLevel = mipLevel; }

        //! Fills one layout per subresource of the range (array-major: every mip
        //! of slice 0, then of slice 1) when the array is given, and the bytes of
        //! the whole range when the total is given.
        virtual void GetSubresourceLayoutsInternal(
            const ImageSubresourceRange& range, DeviceImageSubresourceLayout* subresourceLayouts, uint64_t* totalSizeInBytes) const = 0;

        virtual bool IsStreamableInternal() const { return false; }

    private:
        ImageDescriptor m_descriptor;
        //! Reserved for back ends; nothing here writes it, it only enters the hash.
        uint32_t m_reserved = 0;
        uint32_t m_residentMipLevel = 0;
        ImageAspectFlags m_aspectFlags = ImageAspectFlags::None;
    };
} // namespace VQ::RHI
