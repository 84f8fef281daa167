#pragma once
// The multi-device base of the image and streaming image pools: InitImage
// gives an image its descriptor, then registers it through the back-end step.

#include <Lumora/RHI/ResourcePool.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

#include <functional>

namespace VQ::RHI
{
    class DeviceImage;
    class Image;

    class ImagePoolBase : public ResourcePool
    {
    public:
        VQ_RTTI(ImagePoolBase, "{5E0C7B3A-9D14-4F62-A8E7-2B6D1C9F4A35}", ResourcePool);

    protected:
        ImagePoolBase() = default;

        //! Gives the image the descriptor, then ResourcePool::InitResource with the step.
        ResultCode InitImage(Image* image, const ImageDescriptor& descriptor, const PlatformMethod& platformInitMethod);

        //! True when the index names a device and the mask holds it.
        static bool HasDevice(MultiDevice::DeviceMask mask, int deviceIndex);
        //! The image's device image of the index, made through the factory when it has none; null when the factory gives none.
        static DeviceImage* FindOrCreateDeviceImage(Image& image, int deviceIndex);
        //! Drops the image's device image of the index and clears its bit.
        static void RemoveDeviceImage(Image& image, int deviceIndex);
        //! Shuts down and drops every device image of an image whose initialisation failed,
        //! so that no device pool keeps one registered.
        static void DropDeviceImages(Image& image);
        //! Shuts down and drops the device images of the indices (ones a failed mask update had
        //! added), so that the image stays on the devices it had.
        static void LeaveJoinedDevices(Image& image, const VQStd::vector<int>& joined);
        //! Moves the image onto the devices of the mask: each device it lacks (or whose image failed earlier) gets
        //! a device image made by initDeviceImage from this pool's device pool of that index, then the devices
        //! outside the mask are left. When one device fails, the ones joined go again and the image stays whole on
        //! the devices it had, with what they held.
        ResultCode MoveImageToDevices(Image& image, MultiDevice::DeviceMask deviceMask,
            const std::function<ResultCode(int deviceIndex, DeviceObject& devicePool)>& initDeviceImage);
    };
} // namespace VQ::RHI
