/*
 * Runs a streaming image pool over several devices: the devices in the pool's mask have a device
 * pool each, and an image has device images on the devices of its own mask, which may be fewer.
 * InitImage starts an image with its tail, the least detailed mips, ExpandImage adds more detailed
 * ones, and TrimImage gives detail back. The devices of one image can sit at different mip levels,
 * so an expansion works out for each device which slices it lacks, and joins the device
 * completions into one call to the caller.
 */
#include "StreamingImageValidation.h"

#include <Lumora/RHI/Device.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/RHIBudget.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI/StreamingImagePool.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* Window = "StreamingImagePool";

        //! Shared by the device completion callbacks of one expansion; the last one to run calls the caller's.
        struct ExpandCompletion
        {
            std::atomic<int32_t> m_remaining{ 0 };
            ConstPtr<Image> m_image;
            // A span owns nothing: holding it here does not keep the caller's slices alive.
            std::span<const StreamingImageMipSlice> m_mipSlices;
            bool m_waitForUpload = false;
            VQStd::function<void()> m_completeCallback;
        };
    } // namespace

    ResultCode StreamingImagePool::Init(const StreamingImagePoolDescriptor& descriptor)
    {
        VQ_PROFILE_SCOPE(RHI, "StreamingImagePool: Init");
        return ResourcePool::Init(descriptor.m_deviceMask,
            [this, &descriptor]()
            {
                m_descriptor.m_budgetInBytes = descriptor.m_budgetInBytes;
                m_descriptor.m_deviceMask = descriptor.m_deviceMask;
                ResultCode result = ResultCode::Success;
                // Reads the mask from the base, which therefore has to be set by the time
                // ResourcePool::Init runs this callback.
                IterateDevices(GetDeviceMask(),
                    [this, &descriptor, &result](int deviceIndex)
                    {
                        Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                        Ptr<DeviceStreamingImagePool> devicePool = Factory::Get().CreateStreamingImagePool();
                        if (device == nullptr || !devicePool)
                        {
                            result = ResultCode::Fail;
                            return false;
                        }
                        m_deviceObjects[deviceIndex] = devicePool.get();
                        result = devicePool->Init(*device, descriptor);
                        return result == ResultCode::Success;
                    });
                return result;
            });
    }

    // Shared by InitImage and UpdateImageDeviceMask, so that a device gets its image in the same
    // way whether it is there from the start or added later. Either way it begins with the tail
    // slices only.
    ResultCode StreamingImagePool::InitDeviceImage(Image& image, int deviceIndex, DeviceStreamingImagePool& devicePool,
        const ImageDescriptor& descriptor, std::span<const StreamingImageMipSlice> tailMipSlices)
    {
        DeviceImage* deviceImage = FindOrCreateDeviceImage(image, deviceIndex);
        if (deviceImage == nullptr)
        {
            return ResultCode::Fail;
        }
        DeviceStreamingImageInitRequest deviceRequest;
        deviceRequest.m_image = deviceImage;
        deviceRequest.m_descriptor = descriptor;
        deviceRequest.m_tailMipSlices = tailMipSlices;
        return devicePool.InitImage(deviceRequest);
    }

    ResultCode StreamingImagePool::InitImage(const StreamingImageInitRequest& request)
    {
        VQ_PROFILE_SCOPE(RHI, "StreamingImagePool: InitImage");
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateStreamingImageInitRequest(request.m_descriptor, request.m_tailMipSlices, Window))
        {
            return ResultCode::InvalidArgument;
        }
        if (request.m_image == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        Image& image = *request.m_image;
        const ResultCode result = ImagePoolBase::InitImage(&image, request.m_descriptor,
            [this, &image, &request]()
            {
                // The image takes the devices that both the pool and the request name: masks 0b011
                // and 0b110 leave 0b010, device 1 alone. This comes first because the loop below
                // goes by the image's mask.
                image.MultiDeviceObject::Init(GetDeviceMask() & request.m_deviceMask);
                ResultCode stepResult = ResultCode::Success;
                for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
                {
                    if (HasDevice(image.GetDeviceMask(), deviceIndex))
                    {
                        stepResult = InitDeviceImage(image, deviceIndex, *static_cast<DeviceStreamingImagePool*>(deviceObject.get()),
                            request.m_descriptor, request.m_tailMipSlices);
                    }
                    else
                    {
                        // Drops a device image left from an earlier use of the same image object
                        // on a device that the new mask leaves out.
                        image.m_deviceObjects.erase(deviceIndex);
                    }
                    if (stepResult != ResultCode::Success)
                    {
                        // Devices handled before the failing one already have their device image,
                        // so a failure drops these too rather than leave the image set up on some
                        // devices.
                        DropDeviceImages(image);
                        break;
                    }
                }
                return stepResult;
            });
        if (result != ResultCode::Success)
        {
            VQ_Warning(Window, false, "Failed to initialize image.");
        }
        return result;
    }

    ResultCode StreamingImagePool::UpdateImageDeviceMask(const StreamingImageDeviceMaskRequest& request)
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
        return MoveImageToDevices(image, request.m_deviceMask,
            [&](int deviceIndex, DeviceObject& devicePool)
            {
                // The descriptor is the one the image already has; the request brings only the
                // tail slices for a device being added.
                return InitDeviceImage(image, deviceIndex, static_cast<DeviceStreamingImagePool&>(devicePool), image.GetDescriptor(), request.m_tailMipSlices);
            });
    }

    ResultCode StreamingImagePool::ExpandImage(const StreamingImageExpandRequest& request)
    {
        if (!IsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(request.m_image) || request.m_image == nullptr)
        {
            return ResultCode::InvalidArgument;
        }
        // An image made for fewer devices than the pool has expands where it lives. Its devices may sit at different
        // levels (a device added by a mask update holds only the tail): the slices end at the least detailed of
        // them, and each device takes only the ones it lacks, so no level is uploaded twice or over another.
        const MultiDevice::DeviceMask imageMask = request.m_image->GetDeviceMask();
        const auto sliceCount = static_cast<uint32_t>(request.m_mipSlices.size());
        // Mip levels count upwards as detail falls, so the largest resident level is the least
        // detailed. With devices at levels 5 and 3 it is 5, and a request of three slices then
        // means mips 2, 3 and 4.
        uint32_t leastDetailed = 0;
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            const Ptr<DeviceImage> deviceImage = HasDevice(imageMask, deviceIndex) ? request.m_image->GetDeviceImage(deviceIndex) : nullptr;
            leastDetailed = deviceImage ? std::max(leastDetailed, deviceImage->GetResidentMipLevel()) : leastDetailed;
        }
        // The number of the request's slices the device lacks, or -1 when it takes no part.
        const auto slicesFor = [&](int deviceIndex) -> int64_t
        {
            if (!HasDevice(imageMask, deviceIndex))
            {
                return -1;
            }
            const Ptr<DeviceImage> deviceImage = request.m_image->GetDeviceImage(deviceIndex);
            const uint32_t level = deviceImage ? deviceImage->GetResidentMipLevel() : leastDetailed;
            // In that example the device at level 5 lacks all three slices. The one at level 3
            // already has mips 3 and 4, and 3 - (5 - 3) = 1 leaves it mip 2. A device at level 2
            // comes to 0 and takes no part. The arithmetic is signed because a still more detailed
            // device goes below zero.
            const int64_t lacking = int64_t(sliceCount) - int64_t(leastDetailed - level);
            // With an empty request a device at the least detailed level gives 0, not -1, so it
            // still takes part and can complete.
            return level == leastDetailed ? int64_t(sliceCount) : (lacking > 0 ? lacking : -1);
        };
        int32_t deviceCount = 0;
        bool onAnyDevice = false;
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            onAnyDevice = onAnyDevice || HasDevice(imageMask, deviceIndex);
            deviceCount += slicesFor(deviceIndex) >= 0 ? 1 : 0;
        }
        if (!onAnyDevice)
        {
            // Nothing would upload, so no device would ever complete: a success would leave the caller waiting for
            // its callback for ever.
            VQ_Error(Window, false, "Attempted to expand an image that lives on none of the pool's devices.");
            return ResultCode::InvalidArgument;
        }
        auto completion = std::make_shared<ExpandCompletion>();
        // The full count is set before the first device request goes out: were it raised as the
        // loop goes, a device completing inside its own ExpandImage call could bring it to zero
        // with others still to come.
        completion->m_remaining = deviceCount;
        // Held through the uploads when a reference counts it; one that none counts is its owner's, and the last
        // completion letting go of a reference taken here would free it under that owner.
        if (request.m_image->try_add_ref())
        {
            completion->m_image = ConstPtr<Image>(request.m_image, false);
        }
        completion->m_mipSlices = request.m_mipSlices;
        completion->m_waitForUpload = request.m_waitForUpload;
        completion->m_completeCallback = request.m_completeCallback;

        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            const int64_t lacking = slicesFor(deviceIndex);
            if (lacking < 0)
            {
                continue;
            }
            DeviceStreamingImageExpandRequest deviceRequest;
            deviceRequest.m_image = request.m_image->GetDeviceImage(deviceIndex).get();
            // Most detailed first: the device lacks the first ones, down to just above its own level.
            deviceRequest.m_mipSlices = request.m_mipSlices.first(static_cast<size_t>(lacking));
            deviceRequest.m_waitForUpload = request.m_waitForUpload;
            // Each callback shares ownership of the completion, so the count and the image
            // reference outlive this function for as long as a callback is still held.
            deviceRequest.m_completeCallback = [completion]()
            {
                // fetch_sub returns the value before the subtraction, so the one call that sees 1
                // is the last. The acquire-release order makes what the earlier completions wrote
                // visible to it.
                if (completion->m_remaining.fetch_sub(1, std::memory_order_acq_rel) == 1 && completion->m_completeCallback)
                {
                    completion->m_completeCallback();
                }
            };
            const ResultCode result = static_cast<DeviceStreamingImagePool*>(deviceObject.get())->ExpandImage(deviceRequest);
            if (result != ResultCode::Success)
            {
                return result;
            }
        }
        return ResultCode::Success;
    }

    ResultCode StreamingImagePool::TrimImage(Image& image, uint32_t targetMipLevel)
    {
        if (!IsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!ValidateIsRegistered(&image))
        {
            return ResultCode::InvalidArgument;
        }
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            if (!HasDevice(image.GetDeviceMask(), deviceIndex))
            {
                continue;
            }
            const Ptr<DeviceImage> deviceImage = image.GetDeviceImage(deviceIndex);
            // The image's mask names this device, so a missing device image is an error here,
            // unlike the devices skipped above.
            if (!deviceImage)
            {
                return ResultCode::InvalidArgument;
            }
            const ResultCode result = static_cast<DeviceStreamingImagePool*>(deviceObject.get())->TrimImage(*deviceImage, targetMipLevel);
            if (result != ResultCode::Success)
            {
                return result;
            }
        }
        // Trimming changes which mips are resident, so the image's views are invalidated once the
        // devices are done.
        image.InvalidateViews();
        return ResultCode::Success;
    }

    bool StreamingImagePool::SetMemoryBudget(uint64_t budgetInBytes)
    {
        bool accepted = true;
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            // The call stands to the left of &&, so the remaining device pools still get the
            // budget after one has refused it.
            accepted = static_cast<DeviceStreamingImagePool*>(deviceObject.get())->SetMemoryBudget(budgetInBytes) && accepted;
        }
        return accepted;
    }

    const HeapMemoryUsage& StreamingImagePool::GetHeapMemoryUsage(HeapMemoryLevel level) const
    {
        // Without budgets the pool's first device answers, which need not be device 0.
        int chosen = -1;
        uint64_t largestBudget = 0;
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            const uint64_t budget = static_cast<const DeviceResourcePool*>(deviceObject.get())->GetHeapMemoryUsage(level).m_budgetInBytes;
            // Strictly greater, so the first of equal budgets stays chosen: budgets of 0, 64 and
            // 64 pick the second device. The test for chosen below 0 takes the first device even
            // when its budget is 0.
            if (chosen < 0 || budget > largestBudget)
            {
                largestBudget = budget;
                chosen = deviceIndex;
            }
        }
        if (const Ptr<DeviceStreamingImagePool> devicePool = chosen < 0 ? nullptr : GetDeviceStreamingImagePool(chosen))
        {
            return devicePool->GetHeapMemoryUsage(level);
        }
        // The result is a reference, so the answer for a pool without devices has to outlive the
        // call; hence the static.
        static const HeapMemoryUsage s_none;
        return s_none;
    }

    void StreamingImagePool::SetLowMemoryCallback(DeviceStreamingImagePool::LowMemoryCallback callback)
    {
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            static_cast<DeviceStreamingImagePool*>(deviceObject.get())->SetLowMemoryCallback(callback);
        }
    }

    bool StreamingImagePool::SupportTiledImage() const
    {
        // One device without tiled support decides for the whole pool; a pool with no devices
        // gives true.
        for (const auto& [deviceIndex, deviceObject] : DeviceObjectsInOrder())
        {
            if (!static_cast<const DeviceStreamingImagePool*>(deviceObject.get())->SupportTiledImage())
            {
                return false;
            }
        }
        return true;
    }
} // namespace VQ::RHI
