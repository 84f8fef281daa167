#pragma once
// The test back end's fence: a flag under a mutex that WaitOnCpuInternal waits
// on. Hooks record "Fence<device index>.<Hook>" in the call log, the
// initialisation hooks with their arguments ("Fence1.InitInternal state=0
// flags=3", "Fence0.InitCrossDeviceInternal source=1"), and fail on request.
// Fences made by InitCrossDevice share the source fence's flag.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DeviceFence.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace VqTest::Rhi
{
    class TestDeviceFence final : public VQ::RHI::DeviceFence
    {
    public:
        explicit TestDeviceFence(TestCallLog& log)
            : m_log(log)
        {
        }

    private:
        struct Signal
        {
            std::mutex m_mutex;
            std::condition_variable m_changed;
            bool m_isSignaled = false;
        };

        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, VQ::RHI::FenceState initialState, VQ::RHI::FenceFlags flags) override;
        VQ::RHI::ResultCode InitCrossDeviceInternal(VQ::RHI::Device& device, VQ::RHI::Ptr<VQ::RHI::DeviceFence> sourceFence) override;
        void ShutdownInternal() override;
        void SignalOnCpuInternal() override;
        void WaitOnCpuInternal() const override;
        void ResetInternal() override;
        VQ::RHI::FenceState GetFenceStateInternal() const override;

        void Record(const std::string& hook) const;

        TestCallLog& m_log;
        std::shared_ptr<Signal> m_signal = std::make_shared<Signal>();
    };
} // namespace VqTest::Rhi
