#pragma once
// Images are addressed per subresource: one mip level of one array slice in
// one aspect. This header holds the subresource, ranges of subresources, and
// the memory layout of one subresource (rows, bytes per row, bytes per image)
// for every format, block-compressed and planar video formats included.

#include <Lumora/RHI.Reflect/ImageDescriptor.h>

#include <VqCore/std/containers.h>

namespace VQ::RHI
{
    struct ImageViewDescriptor;

    //! Stored as its unsigned 32-bit value; its flag in ImageAspectFlags is 1 << value.
    enum class ImageAspect : uint32_t
    {
        Color = 0,
        Depth,
        Stencil,
        Count
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(ImageAspect, "ImageAspect")

    struct ImageSubresource
    {
        VQ_TYPE_INFO(ImageSubresource, "{4B32F472-3B82-40AC-967A-BFE69B114C40}")
        static void Reflect(VQ::ReflectContext* context);

        ImageSubresource() = default;
        ImageSubresource(uint16_t mipSlice, uint16_t arraySlice, ImageAspect aspect = ImageAspect::Color);

        uint16_t m_mipSlice = 0;
        uint16_t m_arraySlice = 0;
        ImageAspect m_aspect = ImageAspect::Color;
    };

    //! Inclusive bounds; the default range is every subresource.
    struct ImageSubresourceRange
    {
        VQ_TYPE_INFO(ImageSubresourceRange, "{CD682C5C-1119-4291-84E1-253415F5D390}")
        static void Reflect(VQ::ReflectContext* context);

        ImageSubresourceRange() = default;
        ImageSubresourceRange(uint16_t mipSliceMin, uint16_t mipSliceMax, uint16_t arraySliceMin, uint16_t arraySliceMax);
        //! Every mip and array slice of the image, in the aspects of its format.
        explicit ImageSubresourceRange(const ImageDescriptor& descriptor);
        //! The view's mip and array bounds and its aspects.
        explicit ImageSubresourceRange(const ImageViewDescriptor& descriptor);

        bool operator==(const ImageSubresourceRange& other) const;
        bool operator!=(const ImageSubresourceRange& other) const { return !(*this == other); }
        HashValue64 GetHash(HashValue64 seed = 0) const;

        uint16_t m_mipSliceMin = 0;
        uint16_t m_mipSliceMax = 0xFFFF;
        uint16_t m_arraySliceMin = 0;
        uint16_t m_arraySliceMax = 0xFFFF;
        ImageAspectFlags m_aspectFlags = ImageAspectFlags::All;
    };
    static_assert(sizeof(ImageSubresourceRange) == 12, "the hash reads the range's bytes");

    //! The memory layout of one subresource on one device.
    struct DeviceImageSubresourceLayout
    {
        VQ_TYPE_INFO(DeviceImageSubresourceLayout, "{076A8345-B6E4-4287-A1B3-4079E1BA3CA9}")
        static void Reflect(VQ::ReflectContext* context);

        DeviceImageSubresourceLayout() = default;
        DeviceImageSubresourceLayout(Size size, uint32_t rowCount, uint32_t bytesPerRow, uint32_t bytesPerImage,
            uint32_t blockElementWidth, uint32_t blockElementHeight, uint32_t offset);

        Size m_size;                      //!< extent in texels
        uint32_t m_rowCount = 0;          //!< rows of texels or of blocks in one image
        uint32_t m_bytesPerRow = 0;
        uint32_t m_bytesPerImage = 0;     //!< one depth slice
        uint32_t m_blockElementWidth = 1;
        uint32_t m_blockElementHeight = 1;
        uint32_t m_offset = 0;            //!< in the resource
    };

    //! The layout of one subresource on each device of a multi-device image, by device index.
    struct ImageSubresourceLayout
    {
        //! The layout stored for the index; asserts, and returns null, when there is none.
        const DeviceImageSubresourceLayout* GetDeviceImageSubresource(int deviceIndex) const;

        VQStd::unordered_map<int, DeviceImageSubresourceLayout> m_deviceImageSubresourceLayout;
    };

    //! The layout of one image of the format; an unimplemented format is reported and yields zero bytes. A layout
    //! whose bytes per row or per image do not fit the record's 32 bits is refused with an error ("RHI"): its
    //! byte counts and row count are 0.
    DeviceImageSubresourceLayout GetImageSubresourceLayout(Size imageSize, Format format);
    //! The layout of the descriptor's image reduced to the subresource's mip slice.
    DeviceImageSubresourceLayout GetImageSubresourceLayout(const ImageDescriptor& descriptor, const ImageSubresource& subresource);

    //! mip slice + array slice × mip levels.
    uint32_t GetImageSubresourceIndex(uint32_t mipSlice, uint32_t arraySlice, uint32_t mipLevels);
    uint32_t GetImageSubresourceIndex(ImageSubresource subresource, uint32_t mipLevels);
} // namespace VQ::RHI
