#pragma once
// A pool of ordinary images over the devices of its mask: one DeviceImagePool
// per device, made through the factory. It initialises images on the devices
// it and the request share, moves images onto more or fewer devices, and
// writes CPU data into one subresource of every device image.
//
// Init visits every device of the mask and succeeds even where a device pool
// fails (that device pool stays uninitialised and refuses its work later).
// InitImage and UpdateImageContents stop at the first device that fails and
// return its result; after a failed InitImage the image is unregistered with
// mask 0, and the device images of the earlier devices are dropped.

#include <Lumora/RHI/DeviceImagePool.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImagePoolBase.h>
#include <Lumora/RHI.Reflect/ImageUpdateRequest.h>
#include <Lumora/RHI.Reflect/ClearValue.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>

namespace VQ::RHI
{
    struct ImageInitRequest
    {
        Image* m_image = nullptr;
        //! The devices wanted; the image lives on those the pool has too.
        MultiDevice::DeviceMask m_deviceMask = MultiDevice::AllDevices;
        const ClearValue* m_optimizedClearValue = nullptr;
        ImageDescriptor m_descriptor;
    };

    struct ImageDeviceMaskRequest
    {
        Image* m_image = nullptr;
        MultiDevice::DeviceMask m_deviceMask = MultiDevice::AllDevices;
        const ClearValue* m_optimizedClearValue = nullptr;
    };

    class ImagePool : public ImagePoolBase
    {
    public:
        VQ_RTTI(ImagePool, "{B1E5D7A3-6C28-4F90-9E4B-3D7A0C2F8E61}", ImagePoolBase);

        ImagePool() = default;

        ResultCode Init(const ImagePoolDescriptor& descriptor);

        ResultCode InitImage(const ImageInitRequest& request);

        //! Adds the image to the pool's devices of the request's mask and drops
        //! it from the others; bits of devices the pool lacks are ignored. A
        //! device image whose initialisation failed stays, with its bit clear.
        ResultCode UpdateImageDeviceMask(const ImageDeviceMaskRequest& request);

        //! Writes every device image of the image's mask; a device whose layout
        //! the request lacks fails with InvalidArgument.
        ResultCode UpdateImageContents(const ImageUpdateRequest& request);

        const ImagePoolDescriptor& GetDescriptor() const override { return m_descriptor; }

        //! The device pool of the index; null, with the error, when there is none.
        Ptr<DeviceImagePool> GetDeviceImagePool(int deviceIndex) const { return GetDeviceObject<DeviceImagePool>(deviceIndex); }

        void Shutdown() override { ResourcePool::Shutdown(); }

    private:
        //! Makes the device image of the index when the image has none, and initialises it on the device pool.
        ResultCode InitDeviceImage(Image& image, int deviceIndex, DeviceImagePool& devicePool, const ImageDescriptor& descriptor,
            const ClearValue* optimizedClearValue);

        ImagePoolDescriptor m_descriptor;
    };
} // namespace VQ::RHI
