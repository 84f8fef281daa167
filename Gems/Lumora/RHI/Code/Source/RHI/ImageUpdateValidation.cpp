#include "ImageUpdateValidation.h"

#include <VqCore/Debug/Report.h>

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
} // namespace VQ::RHI
