#include "StreamingImageValidation.h"

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    bool ValidateStreamingImageInitRequest(const ImageDescriptor& descriptor, std::span<const StreamingImageMipSlice> tailMipSlices, const char* window)
    {
        // The tail counts are checked with validation on or off: the back end uploads each tail slice into a mip of
        // the image, past its last mip for a tail longer than the image, and a tail of none leaves the resident level
        // past the last mip. The bind flags are a rule of use and stay with validation.
        if (tailMipSlices.empty())
        {
            VQ_Error(window, false, "No tail mip slices were provided. You must provide at least one tail mip slice.");
            return false;
        }
        if (tailMipSlices.size() > descriptor.m_mipLevels)
        {
            VQ_Error(window, false, "Tail mip array exceeds the number of mip levels in the image.");
            return false;
        }
        const uint32_t firstTailMip = static_cast<uint32_t>(descriptor.m_mipLevels - tailMipSlices.size());
        if (!ValidateStreamingMipSliceSizes(descriptor, firstTailMip, tailMipSlices, window))
        {
            return false;
        }
        constexpr ImageBindFlags writeFlags = ImageBindFlags::ShaderWrite | ImageBindFlags::Color | ImageBindFlags::Depth | ImageBindFlags::Stencil;
        if (Validation::s_isEnabled && (descriptor.m_bindFlags & writeFlags) != ImageBindFlags::None)
        {
            VQ_Error(window, false, "Streaming images may only contain read-only bind flags.");
            return false;
        }
        return true;
    }

    bool ValidateStreamingMipSliceSizes(
        const ImageDescriptor& descriptor, uint32_t firstMip, std::span<const StreamingImageMipSlice> slices, const char* window)
    {
        // The back end copies each slice into its mip by the slice's own extent: a larger one writes past the mip, and
        // one of no texels leaves the mip as it was while the image counts it resident. A smaller one, as the chains of
        // block formats may have, stays inside.
        for (size_t i = 0; i < slices.size(); ++i)
        {
            const uint32_t mip = firstMip + static_cast<uint32_t>(i);
            const Size mipSize = GetImageSubresourceLayout(descriptor, ImageSubresource(static_cast<uint16_t>(mip), 0)).m_size;
            const Size& size = slices[i].m_subresourceLayout.m_size;
            if (size.m_width == 0 || size.m_height == 0 || size.m_depth == 0 || size.m_width > mipSize.m_width ||
                size.m_height > mipSize.m_height || size.m_depth > mipSize.m_depth)
            {
                VQ_Error(window, false, "The slice of mip %u is %u x %u x %u texels, but the mip is %u x %u x %u.", mip, size.m_width, size.m_height,
                    size.m_depth, mipSize.m_width, mipSize.m_height, mipSize.m_depth);
                return false;
            }
        }
        return true;
    }
} // namespace VQ::RHI
