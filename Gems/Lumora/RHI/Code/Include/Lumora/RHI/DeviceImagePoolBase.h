#pragma once
// The base of the device pools whose resources are images (image and
// streaming-image pools, swap chains); the pool database lists them apart so
// the image pools of a device can be walked. InitImage is the one way these
// pools give an image its descriptor before the back end makes its memory.

#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

namespace VQ::RHI
{
    class DeviceImage;

    class DeviceImagePoolBase : public DeviceResourcePool
    {
    public:
        VQ_RTTI(DeviceImagePoolBase, "{2A6D0E93-5F1B-4C87-9D3E-6B8F2A4C0E51}", DeviceResourcePool);

    protected:
        DeviceImagePoolBase() = default;

        //! Gives the image the descriptor, then initialises and registers it
        //! through the back-end step; returns the registration's result.
        ResultCode InitImage(DeviceImage* image, const ImageDescriptor& descriptor, const PlatformMethod& platformInitMethod);
    };
} // namespace VQ::RHI
