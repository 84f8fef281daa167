/*
 * Builds descriptors for 1D, 2D, cubemap and 3D images, registers them for serialization, hashes
 * them, and turns an attachment's usage and access into bind flags. The Create functions all go
 * through one helper and differ in the dimension, size and slice count they hand to it. A cubemap
 * has no dimension of its own: it is a 2D image with six array slices per cube and a flag set. The
 * result is a plain value whose public fields the caller may still change.
 */
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <limits>

namespace VQ::RHI
{
    void ImageDescriptor::Reflect(VQ::ReflectContext* context)
    {
        // Reflection may be run with other kinds of context; the cast gives null for those and
        // nothing is registered.
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Enum<ImageBindFlags>()
                ->Value("None", ImageBindFlags::None)
                ->Value("ShaderRead", ImageBindFlags::ShaderRead)
                ->Value("ShaderWrite", ImageBindFlags::ShaderWrite)
                ->Value("ShaderReadWrite", ImageBindFlags::ShaderReadWrite)
                ->Value("Color", ImageBindFlags::Color)
                ->Value("Depth", ImageBindFlags::Depth)
                ->Value("Stencil", ImageBindFlags::Stencil)
                ->Value("DepthStencil", ImageBindFlags::DepthStencil)
                ->Value("CopyRead", ImageBindFlags::CopyRead)
                ->Value("CopyWrite", ImageBindFlags::CopyWrite)
                ->Value("ShadingRate", ImageBindFlags::ShadingRate);

            serializeContext->Class<ImageDescriptor>()
                ->Version(2)
                ->Field("BindFlags", &ImageDescriptor::m_bindFlags)
                ->Field("Dimension", &ImageDescriptor::m_dimension)
                ->Field("Size", &ImageDescriptor::m_size)
                ->Field("ArraySize", &ImageDescriptor::m_arraySize)
                ->Field("MipLevels", &ImageDescriptor::m_mipLevels)
                ->Field("Format", &ImageDescriptor::m_format)
                ->Field("MultisampleState", &ImageDescriptor::m_multisampleState)
                ->Field("SharedQueueMask", &ImageDescriptor::m_sharedQueueMask)
                ->Field("IsCubemap", &ImageDescriptor::m_isCubemap);
        }
    }

    namespace
    {
        // Mip levels, multisample state and shared queue mask are not parameters, so they keep the
        // descriptor's defaults. A caller that wants a mip chain or multisampling sets those
        // fields on the returned value.
        ImageDescriptor Make(ImageBindFlags bindFlags, ImageDimension dimension, Size size, uint16_t arraySize, Format format,
            uint32_t isCubemap)
        {
            ImageDescriptor descriptor;
            descriptor.m_bindFlags = bindFlags;
            descriptor.m_dimension = dimension;
            descriptor.m_size = size;
            descriptor.m_arraySize = arraySize;
            descriptor.m_format = format;
            descriptor.m_isCubemap = isCubemap;
            return descriptor;
        }

        constexpr uint16_t CubeFaceCount = 6;
    } // namespace

    // Unused dimensions are 1 rather than 0, so that products over the size still count the
    // texels.
    ImageDescriptor ImageDescriptor::Create1D(ImageBindFlags bindFlags, uint32_t width, Format format)
    {
        return Make(bindFlags, ImageDimension::Image1D, Size(width, 1, 1), 1, format, 0);
    }

    ImageDescriptor ImageDescriptor::Create1DArray(ImageBindFlags bindFlags, uint32_t width, uint16_t arraySize, Format format)
    {
        return Make(bindFlags, ImageDimension::Image1D, Size(width, 1, 1), arraySize, format, 0);
    }

    ImageDescriptor ImageDescriptor::Create2D(ImageBindFlags bindFlags, uint32_t width, uint32_t height, Format format)
    {
        return Make(bindFlags, ImageDimension::Image2D, Size(width, height, 1), 1, format, 0);
    }

    ImageDescriptor ImageDescriptor::Create2DArray(
        ImageBindFlags bindFlags, uint32_t width, uint32_t height, uint16_t arraySize, Format format)
    {
        return Make(bindFlags, ImageDimension::Image2D, Size(width, height, 1), arraySize, format, 0);
    }

    // Faces are square, so the width serves as the height too.
    ImageDescriptor ImageDescriptor::CreateCubemap(ImageBindFlags bindFlags, uint32_t width, Format format)
    {
        return Make(bindFlags, ImageDimension::Image2D, Size(width, width, 1), CubeFaceCount, format, 1);
    }

    // Here arraySize counts whole cubes, not slices: 2 cubes give an image of 12 array slices.
    ImageDescriptor ImageDescriptor::CreateCubemapArray(ImageBindFlags bindFlags, uint32_t width, uint16_t arraySize, Format format)
    {
        // The faces are counted in 16 bits: past the last whole cube that fits, the count wrapped round to a few
        // slices, not even whole cubes, and the image was made that small without a word.
        constexpr uint16_t MostCubes = std::numeric_limits<uint16_t>::max() / CubeFaceCount;
        // The limit is 65535 / 6 = 10922 cubes, which take 65532 slices. One cube more would need
        // 65538, which is 2 in 16 bits.
        if (arraySize > MostCubes)
        {
            VQ_Error("RHI", false, "A cubemap array of %u cubes needs more array slices than an image has (%u); it is cut to %u cubes",
                static_cast<unsigned>(arraySize), static_cast<unsigned>(std::numeric_limits<uint16_t>::max()), static_cast<unsigned>(MostCubes));
            arraySize = MostCubes;
        }
        // The product is computed as an int, and after the cut above it fits 16 bits, so the cast
        // loses nothing.
        return Make(bindFlags, ImageDimension::Image2D, Size(width, width, 1), static_cast<uint16_t>(arraySize * CubeFaceCount), format, 1);
    }

    // The depth goes into the size and the array size stays 1: slices of a volume are not array
    // slices.
    ImageDescriptor ImageDescriptor::Create3D(ImageBindFlags bindFlags, uint32_t width, uint32_t height, uint32_t depth, Format format)
    {
        return Make(bindFlags, ImageDimension::Image3D, Size(width, height, depth), 1, format, 0);
    }

    // Hashes the object's raw bytes, so any padding would count as well. A new member must leave
    // no unset bytes between members, or equal descriptors could hash differently, and a pointer
    // member would be hashed by its address.
    HashValue64 ImageDescriptor::GetHash(HashValue64 seed) const
    {
        return TypeHash64(reinterpret_cast<const u8*>(this), sizeof(ImageDescriptor), seed);
    }

    // The access matters only for the Shader and Copy usages; the others give the same flags
    // whatever the access is. None is the answer for any pair without a mapping, so callers must
    // be ready for it.
    ImageBindFlags GetImageBindFlags(ScopeAttachmentUsage usage, ScopeAttachmentAccess access)
    {
        switch (usage)
        {
        case ScopeAttachmentUsage::RenderTarget:
            return ImageBindFlags::Color;
        case ScopeAttachmentUsage::DepthStencil:
            return ImageBindFlags::DepthStencil;
        case ScopeAttachmentUsage::Shader:
            switch (access)
            {
            case ScopeAttachmentAccess::Read:
                return ImageBindFlags::ShaderRead;
            case ScopeAttachmentAccess::Write:
                return ImageBindFlags::ShaderWrite;
            case ScopeAttachmentAccess::ReadWrite:
                return ImageBindFlags::ShaderReadWrite;
            default:
                return ImageBindFlags::None;
            }
        // A single copy attachment is either source or destination: ReadWrite falls to the default
        // and gives None.
        case ScopeAttachmentUsage::Copy:
            switch (access)
            {
            case ScopeAttachmentAccess::Read:
                return ImageBindFlags::CopyRead;
            case ScopeAttachmentAccess::Write:
                return ImageBindFlags::CopyWrite;
            default:
                return ImageBindFlags::None;
            }
        case ScopeAttachmentUsage::Resolve:
            // A resolve target is written by a copy and may also be a colour target.
            return ImageBindFlags::CopyWrite | ImageBindFlags::Color;
        case ScopeAttachmentUsage::ShadingRate:
            return ImageBindFlags::ShadingRate;
        default:
            return ImageBindFlags::None;
        }
    }
} // namespace VQ::RHI
