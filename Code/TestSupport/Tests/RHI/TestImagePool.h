#pragma once
// The test back end's device image pool: its hooks record
// "ImagePool<device index>.<Hook>" and fail on request; the last update it
// was asked to copy is kept for the test to inspect.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceImagePool.h>

#include <optional>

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
} // namespace VqTest::Rhi
