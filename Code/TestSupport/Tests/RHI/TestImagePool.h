#pragma once
// The test back end's device image pools: hooks record
// "ImagePool<device index>.<Hook>" or "StreamingPool<device index>.<Hook>"
// and fail on request. The image pool keeps the last update it was asked to
// copy; the streaming pool keeps the completion callbacks of the expansions
// it started, for the test to run, the slices of the last one, and the
// low-memory callback it was given.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceImagePool.h>
#include <Lumora/RHI/DeviceStreamingImagePool.h>

#include <vector>

#include <optional>
#include <string>

namespace VqTest::Rhi
{
    class TestDeviceImagePool final : public VQ::RHI::DeviceImagePool
    {
    public:
        VQ_RTTI(TestDeviceImagePool, "{3F8B2D61-7A4C-4E05-9B1D-6C2E8F0A4D79}", VQ::RHI::DeviceImagePool);

        explicit TestDeviceImagePool(TestCallLog& log)
            : m_log(log)
        {
        }

        const std::optional<VQ::RHI::DeviceImageUpdateRequest>& LastUpdate() const { return m_lastUpdate; }

        using VQ::RHI::DeviceImagePool::OnFrameCompile;
        using VQ::RHI::DeviceImagePool::OnFrameEnd;

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::ImagePoolDescriptor& descriptor) override;
        VQ::RHI::ResultCode UpdateImageContentsInternal(const VQ::RHI::DeviceImageUpdateRequest& request) override;
        VQ::RHI::ResultCode InitImageInternal(const VQ::RHI::DeviceImageInitRequest& request) override;

        TestCallLog& m_log;
        int m_deviceIndex = -1;
        std::optional<VQ::RHI::DeviceImageUpdateRequest> m_lastUpdate;
    };

    class TestDeviceStreamingImagePool final : public VQ::RHI::DeviceStreamingImagePool
    {
    public:
        VQ_RTTI(TestDeviceStreamingImagePool, "{E5C1A837-4F2D-4B90-A6E3-8D0B2F7C5A19}", VQ::RHI::DeviceStreamingImagePool);

        explicit TestDeviceStreamingImagePool(TestCallLog& log)
            : m_log(log)
        {
        }

        //! Runs and forgets the completion callbacks of the started expansions, as a finished upload would.
        void CompleteExpansions();
        //! Sets the budget Init gives both heap levels, as a back end reporting its heaps would.
        void SetBudgetOfHeaps(uint64_t budgetInBytes);
        //! Sets the bytes the resources use at the device level, as a back end reporting its allocations would.
        void SetUsedResidentBytes(uint64_t bytes);
        LowMemoryCallback LowMemory() const { return GetLowMemoryCallback(); }
        //! The slices the last started expansion was given, in its order.
        const std::vector<const VQ::RHI::StreamingImageMipSlice*>& LastExpandedSlices() const { return m_lastExpandedSlices; }
        void SetSupportsTiledImages(bool supports) { m_supportsTiled = supports; }
        //! Runs each expansion's completion before the expansion returns, as a back end that waits for the upload does.
        void SetCompletesWhileExpanding(bool atOnce) { m_completesWhileExpanding = atOnce; }
        //! Runs once inside the next expansion, before it completes or is kept: what a back end's own thread may do
        //! meanwhile, such as finishing an earlier upload.
        void SetDuringNextExpansion(VQStd::function<void()> work) { m_duringNextExpansion = std::move(work); }
        //! The same inside the next trim, before it is recorded.
        void SetDuringNextTrim(VQStd::function<void()> work) { m_duringNextTrim = std::move(work); }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::StreamingImagePoolDescriptor& descriptor) override;
        VQ::RHI::ResultCode InitImageInternal(const VQ::RHI::DeviceStreamingImageInitRequest& request) override;
        VQ::RHI::ResultCode ExpandImageInternal(const VQ::RHI::DeviceStreamingImageExpandRequest& request) override;
        VQ::RHI::ResultCode TrimImageInternal(VQ::RHI::DeviceImage& image, uint32_t targetMipLevel) override;
        VQ::RHI::ResultCode SetMemoryBudgetInternal(uint64_t budgetInBytes) override;
        bool SupportTiledImageInternal() const override { return m_supportsTiled; }
        void ComputeFragmentation() const override {}

        std::string Call(const std::string& hook) const { return "StreamingPool" + std::to_string(m_deviceIndex) + "." + hook; }
        static void RunOnce(VQStd::function<void()>& work);

        TestCallLog& m_log;
        int m_deviceIndex = -1;
        bool m_supportsTiled = false;
        bool m_completesWhileExpanding = false;
        std::vector<VQStd::function<void()>> m_pendingCompletions;
        VQStd::function<void()> m_duringNextExpansion;
        VQStd::function<void()> m_duringNextTrim;
        std::vector<const VQ::RHI::StreamingImageMipSlice*> m_lastExpandedSlices;
    };
} // namespace VqTest::Rhi
