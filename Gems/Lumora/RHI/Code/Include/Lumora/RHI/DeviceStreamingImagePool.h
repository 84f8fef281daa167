#pragma once
// A device pool of streaming images: an image enters with its tail mips
// resident (resident mip level = mip levels - tail mips), ExpandImage makes
// more detailed mips resident and TrimImage evicts them. The pool keeps the
// resident mip level and runs the checks; uploads, evictions and the memory
// budget are the back end's, whose default hooks answer Unimplemented.
//
// Refusals: an uninitialised pool (InvalidOperation); under validation an
// image of another pool, no tail mips, more tail mips than mip levels, write
// or attachment bind flags, or an expansion past mip 0 (InvalidArgument).
// SetMemoryBudget refuses budgets from 1 byte to 16 MiB - 1 without asking
// the back end.

#include <Lumora/RHI/DeviceImagePoolBase.h>
#include <Lumora/RHI/StreamingImageRequests.h>
#include <Lumora/RHI.Reflect/PoolDescriptors.h>

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    class DeviceStreamingImagePool : public DeviceImagePoolBase
    {
    public:
        VQ_RTTI(DeviceStreamingImagePool, "{4B8E2C71-0D5A-4F39-9C6E-1A7D3B5F8E24}", DeviceImagePoolBase);

        //! Called by the back end when it runs short of memory; true when the user released some.
        using LowMemoryCallback = VQStd::function<bool(uint64_t)>;

        ResultCode Init(Device& device, const StreamingImagePoolDescriptor& descriptor);
        ResultCode InitImage(const DeviceStreamingImageInitRequest& request);
        ResultCode ExpandImage(const DeviceStreamingImageExpandRequest& request);
        //! Evicts the mips above the target level; an image already at or past it is left alone.
        ResultCode TrimImage(DeviceImage& image, uint32_t targetMipLevel);

        bool SetMemoryBudget(uint64_t budgetInBytes);
        void SetLowMemoryCallback(LowMemoryCallback callback) { m_lowMemoryCallback = std::move(callback); }
        bool SupportTiledImage() const { return SupportTiledImageInternal(); }

        const StreamingImagePoolDescriptor& GetDescriptor() const override { return m_descriptor; }

    protected:
        DeviceStreamingImagePool() = default;

        //! A copy, for the back end to call: the callback may replace or clear itself (or shut the pool down)
        //! while it runs, which would destroy the stored one under the call.
        LowMemoryCallback GetLowMemoryCallback() const { return m_lowMemoryCallback; }

        virtual ResultCode InitInternal(Device& device, const StreamingImagePoolDescriptor& descriptor);
        virtual ResultCode InitImageInternal(const DeviceStreamingImageInitRequest& request);
        virtual ResultCode ExpandImageInternal(const DeviceStreamingImageExpandRequest& request);
        virtual ResultCode TrimImageInternal(DeviceImage& image, uint32_t targetMipLevel);
        virtual ResultCode SetMemoryBudgetInternal(uint64_t budgetInBytes);
        virtual bool SupportTiledImageInternal() const { return false; }

    private:
        LowMemoryCallback m_lowMemoryCallback;
        StreamingImagePoolDescriptor m_descriptor;
        //! The images whose trim the back end is running: it may ask for a trim of the same image again.
        VQStd::unordered_set<const DeviceImage*> m_trimming;
    };
} // namespace VQ::RHI
