#pragma once
// The one check of an update request against its image, shared by the device
// and multi-device image pools: the subresource must lie inside the image's
// mips and array slices, with validation on or off.

#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>

namespace VQ::RHI
{
    //! False, with the error in the window, for a subresource outside the image.
    bool ValidateImageUpdateSubresource(const ImageDescriptor& image, const ImageSubresource& subresource, const char* window);
} // namespace VQ::RHI
