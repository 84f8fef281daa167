#include "ImageUpdateValidation.h"

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <bit>

namespace VQ::RHI
{
    bool ValidateImageUpdateSubresource(const ImageDescriptor& image, const ImageSubresource& subresource, const char* window)
    {
        // With validation on or off: the back end writes the mip and slice it is given, and one the image lacks lies
        // past its memory.
        if (subresource.m_mipSlice >= image.m_mipLevels || subresource.m_arraySlice >= image.m_arraySize)
        {
            VQ_Error(window, false, "Updating subresource (array: %d, mip: %d), but the image dimensions are (arraySize: %d, mipLevels: %d)",
                subresource.m_arraySlice, subresource.m_mipSlice, image.m_arraySize, image.m_mipLevels);
            return false;
        }
        return true;
    }

    bool ValidateImageDescriptor(const ImageDescriptor& image, const char* window)
    {
        // Stored image assets and pass templates hold these numbers as their readers found them; the back end would
        // make its image from them as they are.
        const Size& size = image.m_size;
        if (size.m_width == 0 || size.m_height == 0 || size.m_depth == 0)
        {
            VQ_Error(window, false, "The image is %u x %u x %u texels; an image has at least one in each direction.", size.m_width, size.m_height,
                size.m_depth);
            return false;
        }
        const uint32_t largest = std::max({ size.m_width, size.m_height, size.m_depth });
        const uint32_t chainLength = static_cast<uint32_t>(std::bit_width(largest));
        if (image.m_mipLevels > chainLength)
        {
            VQ_Error(window, false, "The image has %u mip levels, but one of %u x %u x %u texels has at most %u.", static_cast<uint32_t>(image.m_mipLevels),
                size.m_width, size.m_height, size.m_depth, chainLength);
            return false;
        }
        if (static_cast<uint32_t>(image.m_format) >= static_cast<uint32_t>(Format::Count))
        {
            VQ_Error(window, false, "The image's format %u names no format.", static_cast<uint32_t>(image.m_format));
            return false;
        }
        return true;
    }
} // namespace VQ::RHI
