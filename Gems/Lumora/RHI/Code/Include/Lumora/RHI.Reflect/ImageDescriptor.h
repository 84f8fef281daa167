#pragma once
// What a GPU image is: its extent, array size, mip levels, format, the ways it
// may be bound, the queue classes that share it, its multisampling and
// whether it is a cubemap. The hash reads the descriptor's 76 bytes raw, so
// the fields are laid out without gaps.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/MultisampleState.h>
#include <Lumora/RHI.Reflect/Size.h>

namespace VQ::RHI
{
    namespace ImageBindFlagsNamespace
    {
        enum class ImageBindFlags : uint32_t
        {
            None = 0,
            ShaderRead = 1 << 0,
            ShaderWrite = 1 << 1,
            ShaderReadWrite = ShaderRead | ShaderWrite,
            Color = 1 << 2,
            Depth = 1 << 3,
            Stencil = 1 << 4,
            DepthStencil = Depth | Stencil,
            CopyRead = 1 << 5,
            CopyWrite = 1 << 6,
            ShadingRate = 1 << 7,
        };
        VQ_RHI_BITWISE_OPERATORS(ImageBindFlags)
        VQ_RHI_ENUM_TYPE_INFO(ImageBindFlags, "ImageBindFlags", "{4D596B3F-92E5-4210-A04B-584E38E87822}")
    } // namespace ImageBindFlagsNamespace
    using ImageBindFlagsNamespace::ImageBindFlags;

    //! Stored as its unsigned 32-bit value.
    enum class ImageDimension : uint32_t
    {
        Unknown = 0,
        Image1D,
        Image2D,
        Image3D
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(ImageDimension, "ImageDimension")

    struct ImageDescriptor
    {
        VQ_TYPE_INFO(ImageDescriptor, "{D1FDAC7B-E9CF-4B2D-B1FB-646D3EE3159C}")
        //! Registers ImageBindFlags too; MultisampleState, Size and the format enums are reflected by their own owners.
        static void Reflect(VQ::ReflectContext* context);

        static ImageDescriptor Create1D(ImageBindFlags bindFlags, uint32_t width, Format format);
        static ImageDescriptor Create1DArray(ImageBindFlags bindFlags, uint32_t width, uint16_t arraySize, Format format);
        static ImageDescriptor Create2D(ImageBindFlags bindFlags, uint32_t width, uint32_t height, Format format);
        static ImageDescriptor Create2DArray(ImageBindFlags bindFlags, uint32_t width, uint32_t height, uint16_t arraySize, Format format);
        static ImageDescriptor CreateCubemap(ImageBindFlags bindFlags, uint32_t width, Format format);
        //! arraySize cubes: six times as many array slices.
        static ImageDescriptor CreateCubemapArray(ImageBindFlags bindFlags, uint32_t width, uint16_t arraySize, Format format);
        static ImageDescriptor Create3D(ImageBindFlags bindFlags, uint32_t width, uint32_t height, uint32_t depth, Format format);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        ImageBindFlags m_bindFlags = ImageBindFlags::ShaderRead;
        ImageDimension m_dimension = ImageDimension::Image2D;
        Size m_size;
        uint16_t m_arraySize = 1;
        uint16_t m_mipLevels = 1;
        Format m_format = Format::Unknown;
        HardwareQueueClassMask m_sharedQueueMask = HardwareQueueClassMask::All;
        MultisampleState m_multisampleState;
        uint32_t m_isCubemap = 0;
    };
    static_assert(sizeof(ImageDescriptor) == 76, "the hash reads the descriptor's bytes");

    //! The bind flags an image needs for a scope's use of it.
    ImageBindFlags GetImageBindFlags(ScopeAttachmentUsage usage, ScopeAttachmentAccess access);
} // namespace VQ::RHI
