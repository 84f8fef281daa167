#pragma once
// The test back end's device swap chain. Hooks record
// "SwapChain<device index>.<Hook>" in the call log (images with their index,
// the vertical-sync hook with the previous interval) and fail on request.
// The platform swap chain it "creates" is m_nativeWidth pixels wide when
// that is set, else as wide as asked; Present answers the next image in turn
// unless m_nextImageIndex is set. ProcessRecreation recreates the platform
// swap chain at m_recreateAs when that is set, as a back end does after a
// lost surface.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceSwapChain.h>

#include <optional>

namespace VqTest::Rhi
{
    class TestDeviceSwapChain final : public VQ::RHI::DeviceSwapChain
    {
    public:
        VQ_RTTI(TestDeviceSwapChain, "{D07A3E5C-91B2-4F68-8C14-6E2B9F0A7D35}", VQ::RHI::DeviceSwapChain);

        explicit TestDeviceSwapChain(TestCallLog& log)
            : m_log(log)
        {
        }

        std::optional<uint32_t> m_nativeWidth;
        std::optional<uint32_t> m_nextImageIndex;
        std::optional<VQ::RHI::SwapChainDimensions> m_recreateAs;

        //! Records "SwapChain<device index>.ProcessRecreation"; recreates only when m_recreateAs is set, once.
        bool ProcessRecreation() override;

    private:
        VQ::RHI::ResultCode InitInternal(
            VQ::RHI::Device& device, const VQ::RHI::SwapChainDescriptor& descriptor, VQ::RHI::SwapChainDimensions* nativeDimensions) override;
        VQ::RHI::ResultCode InitImageInternal(const InitImageRequest& request) override;
        VQ::RHI::ResultCode ResizeInternal(const VQ::RHI::SwapChainDimensions& dimensions, VQ::RHI::SwapChainDimensions* nativeDimensions) override;
        uint32_t PresentInternal() override;
        void SetVerticalSyncIntervalInternal(uint32_t previousVerticalSyncInterval) override;

        TestCallLog& m_log;
    };
} // namespace VqTest::Rhi
