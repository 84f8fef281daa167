/*
 * Puts checks in front of the back end's pool work: set-up of the pool and its images runs as
 * callbacks handed to the base classes, while a content update is checked here and then passed on.
 */
#include "ImageUpdateValidation.h"

#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/DeviceImagePool.h>

namespace VQ::RHI
{
    ResultCode DeviceImagePool::Init(Device& device, const ImagePoolDescriptor& descriptor)
    {
        return DeviceResourcePool::Init(device, descriptor,
            [this, &device, &descriptor]()
            {
                // Stored ahead of InitInternal, so the back end's set-up already finds the
                // descriptor in the pool.
                m_descriptor = descriptor;
                return InitInternal(device, descriptor);
            });
    }

    ResultCode DeviceImagePool::InitImage(const DeviceImageInitRequest& request)
    {
        return DeviceImagePoolBase::InitImage(request.m_image, request.m_descriptor, [this, &request]() { return InitImageInternal(request); });
    }

    ResultCode DeviceImagePool::UpdateImageContents(const DeviceImageUpdateRequest& request)
    {
        if (!ValidateIsInitialized() || !ValidateNotProcessingFrame())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(request.m_image))
        {
            return ResultCode::InvalidArgument;
        }
        // The descriptor is read through this pointer in the next check, so null stops here
        // whatever ValidateIsRegistered answered.
        if (request.m_image == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        if (!ValidateImageUpdateSubresource(request.m_image->GetDescriptor(), request.m_imageSubresource, "DeviceImagePool"))
        {
            return ResultCode::InvalidArgument;
        }
        return UpdateImageContentsInternal(request);
    }
} // namespace VQ::RHI
