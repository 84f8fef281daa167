#pragma once
// The checks of an image against its descriptor, shared by the device and
// multi-device image pools, with validation on or off: a descriptor must
// describe an image the back end can make, and an update's subresource must
// lie inside the image's mips and array slices.

#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageSubresource.h>

namespace VQ::RHI
{
    //! False, with the error in the window, for a subresource outside the image.
    bool ValidateImageUpdateSubresource(const ImageDescriptor& image, const ImageSubresource& subresource, const char* window);

    //! False, with the error in the window, for an empty extent, more mip levels than the largest extent halves
    //! into, or a format past the last one.
    bool ValidateImageDescriptor(const ImageDescriptor& image, const char* window);
} // namespace VQ::RHI
