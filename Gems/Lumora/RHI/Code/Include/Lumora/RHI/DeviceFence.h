#pragma once
// A fence of one device: the GPU signals it when the work queued before it is
// done, and the CPU signals, waits on, resets and queries it. The back end
// implements the native fence in the Internal hooks; this class checks the
// state and runs asynchronous waits. A fence owns at most one wait thread at a
// time: each WaitOnCpuAsync joins the previous one first, so the callbacks of
// one fence run one after another in call order, on the wait thread. The fence
// must outlive its wait thread; Shutdown joins it (unless called from it).

#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI.Reflect/Base.h>
#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/thread.h>

#include <cstdint>
#include <mutex>

namespace VQ::RHI
{
    enum class FenceState : uint32_t
    {
        Reset = 0,
        Signaled = 1
    };

    //! Interpreted by the back end.
    enum class FenceFlags : uint32_t
    {
        None = 0,
        //! Asked for by the caller of Fence::Init.
        Shared = 1u << 0,
        //! The fence other devices' fences share their signal with.
        CrossDevice = 1u << 1
    };
    VQ_RHI_BITWISE_OPERATORS(FenceFlags)

    using SignalCallback = VQStd::function<void()>;

    class DeviceFence : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceFence, "{D66C8B8F-226A-4018-89C1-F190A730CBC3}", DeviceObject);

        ~DeviceFence() override;

        //! Runs the back end's initialisation and binds the fence to the device on
        //! success; a failure is asserted and its code returned.
        ResultCode Init(Device& device, FenceState initialState, FenceFlags flags = FenceFlags::None);
        //! As Init, the new fence sharing the signal of a fence of another device.
        ResultCode InitCrossDevice(Device& device, Ptr<DeviceFence> sourceFence);

        //! Joins the wait thread (unless called on it) and releases the native fence.
        void Shutdown() override;

        ResultCode SignalOnCpu();
        //! Blocks until the fence is signalled.
        ResultCode WaitOnCpu() const;
        //! Waits on a new wait thread and then runs the callback there, also when
        //! the wait failed. Blocks first while an earlier wait is still running.
        ResultCode WaitOnCpuAsync(SignalCallback callback);
        ResultCode Reset();
        //! Reset on an uninitialised fence.
        FenceState GetFenceState() const;

        //! With validation on or off: reports and answers false on an uninitialised fence.
        bool ValidateIsInitialized() const;

    protected:
        DeviceFence();

        virtual ResultCode InitInternal(Device& device, FenceState initialState, FenceFlags flags) = 0;
        virtual ResultCode InitCrossDeviceInternal(Device& device, Ptr<DeviceFence> sourceFence) = 0;
        virtual void ShutdownInternal() = 0;
        virtual void SignalOnCpuInternal() = 0;
        virtual void WaitOnCpuInternal() const = 0;
        virtual void ResetInternal() = 0;
        virtual FenceState GetFenceStateInternal() const = 0;

    private:
        bool ValidateIsNotInitialized() const;
        //! Runs the back end's set-up of the native fence and binds the fence once it succeeds.
        template<class SetUp>
        ResultCode InitWith(Device& device, const SetUp& setUp);
        //! Joins the wait thread unless it is the calling thread.
        void JoinWaitThread();

        //! Set while the back end's set-up runs, which may ask for a start again before the fence is bound.
        bool m_isInitializing = false;
        //! Set while Shutdown runs: the back end's release of the native fence may ask for it again.
        bool m_isShuttingDown = false;

        //! The wait thread reads its own handle (a callback that shuts the fence down) while the thread that
        //! started it may still be storing it: the handle is read and written under this lock, never joined
        //! under it.
        std::mutex m_waitThreadMutex;
        VQStd::thread m_waitThread;
    };
} // namespace VQ::RHI
