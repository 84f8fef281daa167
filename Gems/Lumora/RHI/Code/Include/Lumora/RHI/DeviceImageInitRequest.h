#pragma once
// What a back end needs to make the native object of a device image: the
// image, its descriptor and the optimised clear value (may be null).

#include <Lumora/RHI.Reflect/ClearValue.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

namespace VQ::RHI
{
    class DeviceImage;

    struct DeviceImageInitRequest
    {
        DeviceImage* m_image = nullptr;
        ImageDescriptor m_descriptor;
        const ClearValue* m_optimizedClearValue = nullptr;
    };
} // namespace VQ::RHI
