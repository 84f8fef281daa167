/*
 * Spreads image operations over one device pool per device. Init builds the device pools, after
 * which InitImage creates an image on the devices that both pool and request name,
 * UpdateImageDeviceMask moves it to other devices, and UpdateImageContents writes to the devices
 * it lives on. Registration and descriptor checks come from the base classes, which receive the
 * device work as a callback. Device work stops at the first failure and returns its result.
 */
#include "ImageUpdateValidation.h"

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/ImagePool.h>
#include <Lumora/RHI/RHISystemInterface.h>

namespace VQ::RHI
{
    ResultCode ImagePool::Init(const ImagePoolDescriptor& descriptor)
    {
        return ResourcePool::Init(descriptor.m_deviceMask,
            [this, &descriptor]()
            {
                // Stored before the loop, because the device pools are initialised from the
                // member.
                m_descriptor = descriptor;
                // A device pool that failed would stay in the table uninitialised, and every image asked of the pool
                // on its device would fail after the pool had reported success: the failure is the pool's.
                ResultCode result = ResultCode::Success;
                IterateDevices(GetDeviceMask(),
                    [this, &result](int deviceIndex)
                    {
                        Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                        Ptr<DeviceImagePool> devicePool = Factory::Get().CreateImagePool();
                        if (device == nullptr || !devicePool)
                        {
                            result = ResultCode::Fail;
                            return false;
                        }
                        m_deviceObjects[deviceIndex] = devicePool.get();
                        result = devicePool->Init(*device, m_descriptor);
                        // The result is captured by reference, so the failure code of the device
                        // pool reaches the return below.
                        return result == ResultCode::Success;
                    });
                return result;
            });
    }

    // Shared by InitImage and UpdateImageDeviceMask. When the device pool refuses, the device
    // image stays in the image's table: InitImage then drops all of them, while a device mask
    // update keeps it for a later attempt.
    ResultCode ImagePool::InitDeviceImage(
        Image& image, int deviceIndex, DeviceImagePool& devicePool, const ImageDescriptor& descriptor, const ClearValue* optimizedClearValue)
    {
        DeviceImage* deviceImage = FindOrCreateDeviceImage(image, deviceIndex);
        if (deviceImage == nullptr)
        {
            return ResultCode::Fail;
        }
        DeviceImageInitRequest deviceRequest;
        deviceRequest.m_image = deviceImage;
        deviceRequest.m_descriptor = descriptor;
        deviceRequest.m_optimizedClearValue = optimizedClearValue;
        return devicePool.InitImage(deviceRequest);
    }

    ResultCode ImagePool::InitImage(const ImageInitRequest& request)
    {
        if (request.m_image == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        Image& image = *request.m_image;
        return ImagePoolBase::InitImage(&image, request.m_descriptor,
            [this, &image, &request]()
            {
                // Only devices known to both sides remain: a pool on 0b011 and a request for 0b110
                // give 0b010. This must precede the loop, which reads the mask back from the
                // image.
                image.MultiDeviceObject::Init(GetDeviceMask() & request.m_deviceMask);
                ResultCode result = ResultCode::Success;
                for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
                {
                    if (HasDevice(image.GetDeviceMask(), deviceIndex))
                    {
                        result = InitDeviceImage(image, deviceIndex, *static_cast<DeviceImagePool*>(deviceObject.get()), request.m_descriptor,
                            request.m_optimizedClearValue);
                    }
                    else
                    {
                        // An image that was used before may still hold an object for a device
                        // outside its new mask.
                        image.m_deviceObjects.erase(deviceIndex);
                    }
                    if (result != ResultCode::Success)
                    {
                        break;
                    }
                }
                if (result != ResultCode::Success)
                {
                    // Initialisation is all or nothing: if the second device fails, the image
                    // already made on the first is shut down too.
                    DropDeviceImages(image);
                }
                return result;
            });
    }

    ResultCode ImagePool::UpdateImageDeviceMask(const ImageDeviceMaskRequest& request)
    {
        // Only a resource this pool holds is moved: one shut down, or registered on another pool, would be given
        // device objects on this pool's device pools, or lose those of its own pool, and no pool would shut them down.
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(request.m_image))
        {
            return ResultCode::InvalidArgument;
        }
        Image& image = *request.m_image;
        // New device images are made from the image's current descriptor, so they match those on
        // the other devices; only the clear value comes from the request. The callback runs before
        // this call returns, so capturing by reference holds.
        return MoveImageToDevices(image, request.m_deviceMask,
            [&](int deviceIndex, DeviceObject& devicePool)
            {
                return InitDeviceImage(image, deviceIndex, static_cast<DeviceImagePool&>(devicePool), image.GetDescriptor(), request.m_optimizedClearValue);
            });
    }

    ResultCode ImagePool::UpdateImageContents(const ImageUpdateRequest& request)
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(request.m_image) || request.m_image == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        Image& image = *request.m_image;
        // Checked once against the shared descriptor, before any device is written.
        if (!ValidateImageUpdateSubresource(image.GetDescriptor(), request.m_imageSubresource, "ImagePool"))
        {
            return ResultCode::InvalidArgument;
        }
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            // An image made for fewer devices than the pool has is written where it lives.
            if (!HasDevice(image.GetDeviceMask(), deviceIndex))
            {
                continue;
            }
            // The layout is looked up for each device, while the source data pointer and pixel
            // offset are the same for all. A device the image lives on must therefore have a
            // layout in the request.
            const DeviceImageSubresourceLayout* layout = request.m_sourceSubresourceLayout.GetDeviceImageSubresource(deviceIndex);
            if (layout == nullptr)
            {
                return ResultCode::InvalidArgument;
            }
            DeviceImageUpdateRequest deviceRequest;
            deviceRequest.m_image = image.GetDeviceImage(deviceIndex).get();
            deviceRequest.m_imageSubresource = request.m_imageSubresource;
            deviceRequest.m_imageSubresourcePixelOffset = request.m_imageSubresourcePixelOffset;
            deviceRequest.m_sourceData = request.m_sourceData;
            deviceRequest.m_sourceSubresourceLayout = *layout;
            const ResultCode result = static_cast<DeviceImagePool*>(deviceObject.get())->UpdateImageContents(deviceRequest);
            if (result != ResultCode::Success)
            {
                // Devices are written one after another, so those handled before a failure already
                // have the new contents. With devices 0, 1 and 2, an error on 1 leaves 0 updated
                // and 2 untouched.
                return result;
            }
        }
        return ResultCode::Success;
    }
} // namespace VQ::RHI
