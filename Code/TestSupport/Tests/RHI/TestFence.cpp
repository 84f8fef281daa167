/*
 * Emulates a device fence with a flag, a mutex and a condition variable held in a shared Signal,
 * so several fences can stand for one. Signalling sets the flag and wakes the waiters, and
 * resetting clears it. Waiting and querying the state write nothing to the call log.
 */
#include <RHI/TestFence.h>

#include <Lumora/RHI/Device.h>

#include <string>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    // Needs a fence that already has its device; the initialisation hooks build their entries from
    // the device passed to them instead.
    void TestDeviceFence::Record(const std::string& hook) const
    {
        m_log.Record("Fence" + std::to_string(GetDevice().GetDeviceIndex()) + "." + hook);
    }

    ResultCode TestDeviceFence::InitInternal(Device& device, FenceState initialState, FenceFlags flags)
    {
        // Set before recording, so the flag holds the initial state even when the log answers with
        // a failure.
        m_signal->m_isSignaled = initialState == FenceState::Signaled;
        return m_log.Record("Fence" + std::to_string(device.GetDeviceIndex()) + ".InitInternal state=" +
            std::to_string(uint32_t(initialState)) + " flags=" + std::to_string(uint32_t(flags)));
    }

    ResultCode TestDeviceFence::InitCrossDeviceInternal(Device& device, Ptr<DeviceFence> sourceFence)
    {
        // Drops this fence's own Signal for the source's, so signalling or resetting either one
        // shows in both. The source must be a TestDeviceFence, as the cast is unchecked.
        m_signal = static_cast<TestDeviceFence&>(*sourceFence).m_signal;
        return m_log.Record("Fence" + std::to_string(device.GetDeviceIndex()) + ".InitCrossDeviceInternal source=" +
            std::to_string(sourceFence->GetDevice().GetDeviceIndex()));
    }

    void TestDeviceFence::ShutdownInternal()
    {
        Record("ShutdownInternal");
    }

    void TestDeviceFence::SignalOnCpuInternal()
    {
        Record("SignalOnCpuInternal");
        {
            // The inner block releases the mutex before the notification, so a woken thread can
            // take it at once.
            std::lock_guard lock(m_signal->m_mutex);
            m_signal->m_isSignaled = true;
        }
        m_signal->m_changed.notify_all();
    }

    void TestDeviceFence::WaitOnCpuInternal() const
    {
        std::unique_lock lock(m_signal->m_mutex);
        // The predicate returns at once if the flag is already set and sends spurious wake-ups
        // back to sleep. There is no timeout: another thread must signal.
        m_signal->m_changed.wait(lock, [this] { return m_signal->m_isSignaled; });
    }

    void TestDeviceFence::ResetInternal()
    {
        Record("ResetInternal");
        std::lock_guard lock(m_signal->m_mutex);
        m_signal->m_isSignaled = false;
    }

    FenceState TestDeviceFence::GetFenceStateInternal() const
    {
        std::lock_guard lock(m_signal->m_mutex);
        return m_signal->m_isSignaled ? FenceState::Signaled : FenceState::Reset;
    }
} // namespace VqTest::Rhi
