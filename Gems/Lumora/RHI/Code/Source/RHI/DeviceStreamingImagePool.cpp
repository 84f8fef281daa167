#include "StreamingImageValidation.h"

#include <Lumora/RHI/DeviceImage.h>
#include <Lumora/RHI/DeviceStreamingImagePool.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "DeviceStreamingImagePool";
    }

    ResultCode DeviceStreamingImagePool::Init(Device& device, const StreamingImagePoolDescriptor& descriptor)
    {
        VQ_PROFILE_SCOPE(RHI, "DeviceStreamingImagePool: Init");
        // A started pool refuses the call below: it keeps the name it has meanwhile.
        if (!IsInitialized())
        {
            SetName(VQ::Name("DeviceStreamingImagePool"));
        }
        return DeviceResourcePool::Init(device, descriptor,
            [this, &device, &descriptor]()
            {
                m_descriptor.m_budgetInBytes = descriptor.m_budgetInBytes;
                m_descriptor.m_deviceMask = descriptor.m_deviceMask;
                return InitInternal(device, descriptor);
            });
    }

    ResultCode DeviceStreamingImagePool::InitImage(const DeviceStreamingImageInitRequest& request)
    {
        VQ_PROFILE_SCOPE(RHI, "DeviceStreamingImagePool: InitImage");
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateStreamingImageInitRequest(request.m_descriptor, request.m_tailMipSlices, Window))
        {
            return ResultCode::InvalidArgument;
        }
        const ResultCode result =
            DeviceImagePoolBase::InitImage(request.m_image, request.m_descriptor, [this, &request]() { return InitImageInternal(request); });
        if (result != ResultCode::Success)
        {
            VQ_Warning(Window, false, "Failed to initialize image.");
            return result;
        }
        const uint32_t tailCount = static_cast<uint32_t>(request.m_tailMipSlices.size());
        const uint32_t mipLevels = request.m_descriptor.m_mipLevels;
        request.m_image->SetResidentMipLevel(mipLevels > tailCount ? mipLevels - tailCount : 0);
        return ResultCode::Success;
    }

    ResultCode DeviceStreamingImagePool::ExpandImage(const DeviceStreamingImageExpandRequest& request)
    {
        if (!IsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(request.m_image) || request.m_image == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        const uint32_t sliceCount = static_cast<uint32_t>(request.m_mipSlices.size());
        if (request.m_image->GetResidentMipLevel() < sliceCount)
        {
            // Under validation this is reported; without it the level must still not wrap below mip 0.
            VQ_Error(Window, !Validation::s_isEnabled, "Attempted to expand image more than the number of mips available.");
            return ResultCode::InvalidArgument;
        }
        if (!ValidateStreamingMipSliceSizes(
                request.m_image->GetDescriptor(), request.m_image->GetResidentMipLevel() - sliceCount, request.m_mipSlices, Window))
        {
            return ResultCode::InvalidArgument;
        }
        // The level drops before the back end may complete: one that waits for the upload runs the completion inside
        // the hook, and what the completion asks or starts (a further expansion, a trim) must see the new level.
        DeviceImage& image = *request.m_image;
        const uint32_t previousLevel = image.GetResidentMipLevel();
        image.SetResidentMipLevel(previousLevel - sliceCount);
        const ResultCode result = ExpandImageInternal(request);
        if (result != ResultCode::Success)
        {
            image.SetResidentMipLevel(previousLevel);
        }
        return result;
    }

    ResultCode DeviceStreamingImagePool::TrimImage(DeviceImage& image, uint32_t targetMipLevel)
    {
        if (!IsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(&image))
        {
            return ResultCode::InvalidArgument;
        }
        if (targetMipLevel >= image.GetDescriptor().m_mipLevels)
        {
            // Nothing would stay resident, and the resident level would name a mip the image lacks.
            VQ_Error(Window, false, "Attempted to trim image past its last mip level.");
            return ResultCode::InvalidArgument;
        }
        if (image.GetResidentMipLevel() >= targetMipLevel)
        {
            return ResultCode::Success;
        }
        // Asked again from inside the back end's trim, the image still has its old level: the back end would evict
        // the same mips a second time.
        if (!m_trimming.insert(&image).second)
        {
            VQ_Error(Window, false, "Attempted to trim an image while it is being trimmed.");
            return ResultCode::InvalidOperation;
        }
        ResultCode result = ResultCode::Success;
        {
            // Let go however the trim ends, a throw included.
            struct Trimming
            {
                VQStd::unordered_set<const DeviceImage*>& m_images;
                const DeviceImage* m_image;
                ~Trimming() { m_images.erase(m_image); }
            } trimming{ m_trimming, &image };
            result = TrimImageInternal(image, targetMipLevel);
        }
        if (result != ResultCode::Success)
        {
            return result;
        }
        image.SetResidentMipLevel(targetMipLevel);
        image.InvalidateViews();
        return ResultCode::Success;
    }

    bool DeviceStreamingImagePool::SetMemoryBudget(uint64_t budgetInBytes)
    {
        if (!IsStreamingBudgetAllowed(budgetInBytes))
        {
            return false;
        }
        return SetMemoryBudgetInternal(budgetInBytes) == ResultCode::Success;
    }

    ResultCode DeviceStreamingImagePool::InitInternal(Device&, const StreamingImagePoolDescriptor&)
    {
        return ResultCode::Success;
    }

    ResultCode DeviceStreamingImagePool::InitImageInternal(const DeviceStreamingImageInitRequest&)
    {
        return ResultCode::Unimplemented;
    }

    ResultCode DeviceStreamingImagePool::ExpandImageInternal(const DeviceStreamingImageExpandRequest&)
    {
        return ResultCode::Unimplemented;
    }

    ResultCode DeviceStreamingImagePool::TrimImageInternal(DeviceImage&, uint32_t)
    {
        return ResultCode::Unimplemented;
    }

    ResultCode DeviceStreamingImagePool::SetMemoryBudgetInternal(uint64_t)
    {
        return ResultCode::Unimplemented;
    }
} // namespace VQ::RHI
