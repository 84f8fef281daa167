#include "StreamingImageValidation.h"

#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    bool ValidateStreamingImageInitRequest(const ImageDescriptor& descriptor, std::span<const StreamingImageMipSlice> tailMipSlices, const char* window)
    {
        if (!Validation::s_isEnabled)
        {
            return true;
        }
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
        if ((descriptor.m_bindFlags & writeFlags) != ImageBindFlags::None)
        {
            VQ_Error(window, false, "Streaming images may only contain read-only bind flags.");
            return false;
        }
        return true;
    }
} // namespace VQ::RHI
