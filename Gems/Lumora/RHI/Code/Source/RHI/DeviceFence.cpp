#include "StartInProgress.h"
#include <Lumora/RHI/DeviceFence.h>
#include <Lumora/RHI/RHIBudget.h>

#include <VqCore/Debug/Report.h>

#include <pthread.h>

namespace VQ::RHI
{
    DeviceFence::DeviceFence() = default;

    DeviceFence::~DeviceFence() = default;

    bool DeviceFence::ValidateIsInitialized() const
    {
        // With validation on or off: an uninitialised fence has no device and no native fence for the back end to
        // signal, reset or wait on, and a wait on one never signalled would never return.
        if (!IsInitialized())
        {
            VQ_Error("DeviceFence", false, "DeviceFence is not initialized!");
            return false;
        }
        return true;
    }

    bool DeviceFence::ValidateIsNotInitialized() const
    {
        // With validation on or off: a second native fence would leak the first, and its waiters would never be
        // signalled through the new one. A start asked for from inside the back end's set-up finds the fence not
        // bound yet, and would make that second native fence all the same.
        if (IsInitialized() || m_isInitializing)
        {
            VQ_Error("DeviceFence", false, "DeviceFence is already initialized!");
            return false;
        }
        return true;
    }

    template<class SetUp>
    ResultCode DeviceFence::InitWith(Device& device, const SetUp& setUp)
    {
        if (!ValidateIsNotInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        ResultCode result = ResultCode::Success;
        {
            const StartInProgress starting(m_isInitializing);
            result = setUp();
        }
        if (result != ResultCode::Success)
        {
            VQ_Assert(false, "Failed to create a fence");
            return result;
        }
        DeviceObject::Init(device);
        return ResultCode::Success;
    }

    ResultCode DeviceFence::Init(Device& device, FenceState initialState, FenceFlags flags)
    {
        return InitWith(device, [&]() { return InitInternal(device, initialState, flags); });
    }

    ResultCode DeviceFence::InitCrossDevice(Device& device, Ptr<DeviceFence> sourceFence)
    {
        return InitWith(device, [&]() { return InitCrossDeviceInternal(device, std::move(sourceFence)); });
    }

    void DeviceFence::JoinWaitThread()
    {
        // Until no wait thread is held: the callback of a thread joined here may start the next wait meanwhile.
        for (;;)
        {
            VQStd::thread finishing;
            {
                std::lock_guard<std::mutex> lock(m_waitThreadMutex);
                if (!m_waitThread.joinable())
                {
                    return;
                }
                if (m_waitThread.get_id() == VQStd::this_thread::get_id())
                {
                    // From the fence's own callback (a next wait, a shut-down, the last reference dropped): the thread
                    // cannot join itself, and a thread neither joined nor detached keeps its stack for as long as the
                    // process lives. It detaches itself; the thread class lets a thread drop its own handle.
                    pthread_detach(m_waitThread.native_handle());
                    m_waitThread = VQStd::thread();
                    return;
                }
                finishing = std::move(m_waitThread);
            }
            // Outside the lock: the wait thread may ask for its handle before it ends.
            finishing.join();
        }
    }

    void DeviceFence::Shutdown()
    {
        // Asked again from inside the back end's release, the fence is still bound: the native fence would be
        // released twice.
        if (!IsInitialized() || m_isShuttingDown)
        {
            return;
        }
        m_isShuttingDown = true;
        JoinWaitThread();
        ShutdownInternal();
        DeviceObject::Shutdown();
        m_isShuttingDown = false;
    }

    ResultCode DeviceFence::SignalOnCpu()
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        SignalOnCpuInternal();
        return ResultCode::Success;
    }

    ResultCode DeviceFence::WaitOnCpu() const
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        VQ_PROFILE_SCOPE(RHI, "DeviceFence: WaitOnCpu");
        WaitOnCpuInternal();
        return ResultCode::Success;
    }

    ResultCode DeviceFence::WaitOnCpuAsync(SignalCallback callback)
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        if (!callback)
        {
            VQ_Error("DeviceFence", false, "Callback is null.");
            return ResultCode::InvalidOperation;
        }
        VQStd::thread_desc description;
        description.m_name = "DeviceFence WaitOnCpu Thread";
        // From the fence's own wait thread the old handle is let go: that thread detaches itself. While this call
        // joins, the callback of the joined thread may start a wait of its own; that one is joined as well, so waits
        // stay one at a time and this one comes after it.
        std::unique_lock<std::mutex> lock(m_waitThreadMutex);
        while (m_waitThread.joinable())
        {
            lock.unlock();
            JoinWaitThread();
            lock.lock();
        }
        m_waitThread = VQStd::thread(description,
            [this, callback = std::move(callback)]()
            {
                const ResultCode result = WaitOnCpu();
                VQ_Error("DeviceFence", result == ResultCode::Success, "Failed to call WaitOnCpu in async thread.");
                callback();
            });
        // Without its thread the callback never runs: an owner told the wait had started would wait for it for good.
        if (!m_waitThread.joinable())
        {
            VQ_Error("DeviceFence", false, "The thread of an asynchronous wait could not be started.");
            return ResultCode::Fail;
        }
        return ResultCode::Success;
    }

    ResultCode DeviceFence::Reset()
    {
        if (!ValidateIsInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        ResetInternal();
        return ResultCode::Success;
    }

    FenceState DeviceFence::GetFenceState() const
    {
        if (!ValidateIsInitialized())
        {
            return FenceState::Reset;
        }
        return GetFenceStateInternal();
    }
} // namespace VQ::RHI
