#pragma once
// A streaming image pool over the devices of its mask: one
// DeviceStreamingImagePool per device, made through the factory. A device
// pool that fails to initialise leaves the whole pool uninitialised (no
// device pools, mask 0).
//
// ExpandImage expands every device image by the mips it lacks: the slices,
// most detailed first, end just above the least detailed device image's
// resident level, and a device image already more detailed takes only the
// slices above its own level (none when it has them all). The caller's
// completion callback runs exactly once, on the thread that completes the
// last device upload, and never when a device fails to start its expansion. TrimImage trims every
// device image and invalidates the image's views.

#include <Lumora/RHI/DeviceStreamingImagePool.h>
#include <Lumora/RHI/Image.h>
#include <Lumora/RHI/ImagePoolBase.h>
#include <Lumora/RHI/StreamingImageRequests.h>

namespace VQ::RHI
{
    class StreamingImagePool : public ImagePoolBase
    {
    public:
        VQ_RTTI(StreamingImagePool, "{9A3F6D28-E1C4-4B57-8F02-5C9E7A1D3B46}", ImagePoolBase);

        StreamingImagePool() = default;

        ResultCode Init(const StreamingImagePoolDescriptor& descriptor);
        ResultCode InitImage(const StreamingImageInitRequest& request);
        //! Adds the image (tail mips only) to the pool's devices of the mask and drops it from the others.
        ResultCode UpdateImageDeviceMask(const StreamingImageDeviceMaskRequest& request);
        ResultCode ExpandImage(const StreamingImageExpandRequest& request);
        ResultCode TrimImage(Image& image, uint32_t targetMipLevel);

        //! True when every device pool took the budget; every device pool is asked.
        bool SetMemoryBudget(uint64_t budgetInBytes);
        //! The usage of the device pool with the largest budget at the level (the earliest on ties).
        const HeapMemoryUsage& GetHeapMemoryUsage(HeapMemoryLevel level) const;
        void SetLowMemoryCallback(DeviceStreamingImagePool::LowMemoryCallback callback);
        bool SupportTiledImage() const;

        const StreamingImagePoolDescriptor& GetDescriptor() const override { return m_descriptor; }
        Ptr<DeviceStreamingImagePool> GetDeviceStreamingImagePool(int deviceIndex) const
        {
            return GetDeviceObject<DeviceStreamingImagePool>(deviceIndex);
        }

        void Shutdown() override { ResourcePool::Shutdown(); }

    private:
        ResultCode InitDeviceImage(
            Image& image, int deviceIndex, DeviceStreamingImagePool& devicePool, const ImageDescriptor& descriptor,
            std::span<const StreamingImageMipSlice> tailMipSlices);

        StreamingImagePoolDescriptor m_descriptor;
    };
} // namespace VQ::RHI
