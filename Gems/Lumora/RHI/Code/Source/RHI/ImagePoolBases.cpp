/*
 * Holds the steps shared by image pools: checking and storing a descriptor before initialisation,
 * and keeping an image's device objects in line with its device mask. A device counts as joined
 * when the image holds an object for it and its mask bit is set. MoveImageToDevices builds on the
 * smaller helpers, creating objects first and changing bits only when all creations succeeded.
 */
#include "ImageUpdateValidation.h"

#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/DeviceImagePoolBase.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/ImagePoolBase.h>

namespace VQ::RHI
{
    ResultCode DeviceImagePoolBase::InitImage(DeviceImage* image, const ImageDescriptor& descriptor, const PlatformMethod& platformInitMethod)
    {
        if (image == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        // Refused before the descriptor changes: a registered image's memory keeps the mips and slices it was made with.
        if (!ValidateIsUnregistered(image) || !ValidateImageDescriptor(descriptor, "ImagePool"))
        {
            return ResultCode::InvalidArgument;
        }
        // Set before the platform method runs, so that method can already read the descriptor from
        // the image.
        image->SetDescriptor(descriptor);
        return DeviceResourcePool::InitResource(image, platformInitMethod);
    }

    ResultCode ImagePoolBase::InitImage(Image* image, const ImageDescriptor& descriptor, const PlatformMethod& platformInitMethod)
    {
        if (image == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        // Refused before the descriptor changes: a registered image's memory keeps the mips and slices it was made with.
        if (!ValidateIsUnregistered(image) || !ValidateImageDescriptor(descriptor, "ImagePool"))
        {
            return ResultCode::InvalidArgument;
        }
        image->SetDescriptor(descriptor);
        return ResourcePool::InitResource(image, platformInitMethod);
    }

    // Returns the device image already held, or creates one and stores it. It neither initialises
    // the new object nor sets the mask bit; both are left to the caller. Null means the factory
    // gave no image.
    DeviceImage* ImagePoolBase::FindOrCreateDeviceImage(Image& image, int deviceIndex)
    {
        auto held = image.m_deviceObjects.find(deviceIndex);
        if (held == image.m_deviceObjects.end())
        {
            Ptr<DeviceImage> deviceImage = Factory::Get().CreateImage();
            if (!deviceImage)
            {
                return nullptr;
            }
            held = image.m_deviceObjects.emplace(deviceIndex, deviceImage.get()).first;
        }
        return static_cast<DeviceImage*>(held->second.get());
    }

    bool ImagePoolBase::HasDevice(MultiDevice::DeviceMask mask, int deviceIndex)
    {
        // The range test guards the shift, which is undefined for a negative count or one as wide
        // as the type. For mask 0b101, device 2 is present and device 1 is not.
        return deviceIndex >= 0 && deviceIndex < 32 && (mask & (MultiDevice::DeviceMask(1) << deviceIndex)) != 0;
    }

    void ImagePoolBase::RemoveDeviceImage(Image& image, int deviceIndex)
    {
        if (deviceIndex >= 0 && deviceIndex < 32)
        {
            // Clears just this device's bit: 0b111 without device 1 becomes 0b101.
            image.MultiDeviceObject::Init(image.GetDeviceMask() & ~(MultiDevice::DeviceMask(1) << deviceIndex));
        }
        image.m_deviceObjects.erase(deviceIndex);
    }

    // Undoes the joins of a failed move. The mask needs no repair, because MoveImageToDevices sets
    // bits only after every join has succeeded.
    void ImagePoolBase::LeaveJoinedDevices(Image& image, const VQStd::vector<int>& joined)
    {
        for (const int deviceIndex : joined)
        {
            if (const auto held = image.m_deviceObjects.find(deviceIndex); held != image.m_deviceObjects.end())
            {
                held->second->Shutdown();
                image.m_deviceObjects.erase(held);
            }
        }
    }

    void ImagePoolBase::DropDeviceImages(Image& image)
    {
        for (auto& [deviceIndex, deviceImage] : image.m_deviceObjects)
        {
            // Each object is shut down while the table still holds it; clearing first could
            // destroy it before the call.
            deviceImage->Shutdown();
        }
        image.m_deviceObjects.clear();
    }

    // Moving an image from 0b011 to 0b110 in a pool with devices 0, 1 and 2 initialises device 2,
    // skips device 1, then sets bits 1 and 2 and removes device 0. If device 2 fails, the image
    // keeps mask 0b011 and its old objects. Requested devices the pool does not have are ignored.
    ResultCode ImagePoolBase::MoveImageToDevices(Image& image, MultiDevice::DeviceMask deviceMask,
        const std::function<ResultCode(int deviceIndex, DeviceObject& devicePool)>& initDeviceImage)
    {
        // Devices are joined before any is left.
        VQStd::vector<int> joined;
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            // A device image whose initialisation failed earlier is held without its bit: it is tried again.
            if (!HasDevice(deviceMask, deviceIndex) ||
                (HasDevice(image.GetDeviceMask(), deviceIndex) && image.m_deviceObjects.find(deviceIndex) != image.m_deviceObjects.end()))
            {
                continue;
            }
            const ResultCode result = initDeviceImage(deviceIndex, *deviceObject);
            if (result != ResultCode::Success)
            {
                LeaveJoinedDevices(image, joined);
                return result;
            }
            // Recorded only after success, so a rollback does not touch objects the image held
            // before the move.
            joined.push_back(deviceIndex);
        }
        // Nothing in this pass can fail, so the mask and the device objects change together.
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            if (HasDevice(deviceMask, deviceIndex))
            {
                image.MultiDeviceObject::Init(image.GetDeviceMask() | (MultiDevice::DeviceMask(1) << deviceIndex));
            }
            else
            {
                RemoveDeviceImage(image, deviceIndex);
            }
        }
        return ResultCode::Success;
    }
} // namespace VQ::RHI
