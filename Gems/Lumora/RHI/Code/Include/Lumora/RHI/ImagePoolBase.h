#pragma once
// The multi-device base of the image and streaming image pools: InitImage
// gives an image its descriptor, then registers it through the back-end step.

#include <Lumora/RHI/ResourcePool.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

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
    };
} // namespace VQ::RHI
