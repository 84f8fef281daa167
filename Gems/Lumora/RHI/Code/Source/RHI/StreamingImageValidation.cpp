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
        constexpr ImageBindFlags writeFlags = ImageBindFlags::ShaderWrite | ImageBindFlags::Color | ImageBindFlags::Depth | ImageBindFlags::Stencil;
        if (Validation::s_isEnabled && (descriptor.m_bindFlags & writeFlags) != ImageBindFlags::None)
        {
            VQ_Error(window, false, "Streaming images may only contain read-only bind flags.");
            return false;
        }
        return true;
    }
} // namespace VQ::RHI
