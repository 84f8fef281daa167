#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/DeviceImagePoolBase.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImagePoolBase.h>

namespace VQ::RHI
{
    ResultCode DeviceImagePoolBase::InitImage(DeviceImage* image, const ImageDescriptor& descriptor, const PlatformMethod& platformInitMethod)
    {
        if (image == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        image->SetDescriptor(descriptor);
        return DeviceResourcePool::InitResource(image, platformInitMethod);
    }

    ResultCode ImagePoolBase::InitImage(Image* image, const ImageDescriptor& descriptor, const PlatformMethod& platformInitMethod)
    {
        if (image == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        image->SetDescriptor(descriptor);
        return ResourcePool::InitResource(image, platformInitMethod);
    }
} // namespace VQ::RHI
