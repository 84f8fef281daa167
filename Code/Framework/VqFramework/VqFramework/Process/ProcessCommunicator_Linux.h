#pragma once
// The pipe and epoll implementation of the communicators. A handle is broken
// for good once its stream ended or failed; a broken or closed handle reads
// and writes 0 bytes.

#include <VqFramework/Process/ProcessCommunicator.h>

#include <VqCore/std/containers.h>

#include <atomic>

namespace VqFramework
{
    class CommunicatorHandleImpl
    {
    public:
        CommunicatorHandleImpl() = default;
        ~CommunicatorHandleImpl() { Close(); }
        CommunicatorHandleImpl(const CommunicatorHandleImpl&) = delete;
        CommunicatorHandleImpl& operator=(const CommunicatorHandleImpl&) = delete;

        //! With epoll, the handle gets an epoll descriptor of its own watching it for input.
        bool SetHandle(int fileDescriptor, bool createEpollHandle);
        bool IsValid() const;
        bool IsBroken() const { return m_broken; }
        void Break() { m_broken = true; }
        void Close();
        //! Forgets the descriptor without closing it (the process's own standard streams).
        void Release() { m_fileDescriptor = -1; }
        int GetHandle() const { return m_fileDescriptor; }
        int GetEpollHandle() const { return m_epollDescriptor; }

    private:
        // Atomic: a pump thread asks whether the handle is still usable while
        // its owner closes it, as closing a child's input does.
        std::atomic<int> m_fileDescriptor{ -1 };
        std::atomic<int> m_epollDescriptor{ -1 };
        std::atomic<bool> m_broken{ false };
    };

    using StdProcessCommunicatorHandle = VQStd::unique_ptr<CommunicatorHandleImpl>;

    class StdInOutCommunication
    {
    public:
        virtual ~StdInOutCommunication() = default;

    protected:
        VQ::u32 PeekHandle(StdProcessCommunicatorHandle& handle);
        //! Size 0 waits until the handle is readable and reads nothing.
        VQ::u32 ReadDataFromHandle(StdProcessCommunicatorHandle& handle, void* readBuffer, VQ::u32 bufferSize);
        VQ::u32 WriteDataToHandle(StdProcessCommunicatorHandle& handle, const void* writeBuffer, VQ::u32 bytesToWrite);
    };

    //! The one epoll descriptor that watches a child's output and error together.
    struct StdInOutProcessCommunicatorData
    {
        StdInOutProcessCommunicatorData() = default;
        ~StdInOutProcessCommunicatorData();
        StdInOutProcessCommunicatorData(const StdInOutProcessCommunicatorData&) = delete;
        StdInOutProcessCommunicatorData& operator=(const StdInOutProcessCommunicatorData&) = delete;

        int m_stdOutErrEpollHandle = -1;
    };

    class StdInOutProcessCommunicator
        : public StdProcessCommunicator
        , protected StdInOutCommunication
    {
    public:
        StdInOutProcessCommunicator();
        ~StdInOutProcessCommunicator() override;

        bool IsValid() const override;
        VQ::u32 ReadError(void* readBuffer, VQ::u32 bufferSize) override;
        VQ::u32 PeekError() override;
        VQ::u32 ReadOutput(void* readBuffer, VQ::u32 bufferSize) override;
        VQ::u32 PeekOutput() override;
        VQ::u32 WriteInput(const void* writeBuffer, VQ::u32 bytesToWrite) override;
        void CloseInput() override;
        void WaitForReadyOutputsFor(OutputStatus& status, int timeoutMilliseconds) override;
        bool CreatePipesForProcess(ProcessData* processData) override;

    protected:
        void CloseAllHandles();

        StdProcessCommunicatorHandle m_stdInWrite;
        StdProcessCommunicatorHandle m_stdOutRead;
        StdProcessCommunicatorHandle m_stdErrRead;
        VQStd::unique_ptr<StdInOutProcessCommunicatorData> m_communicatorData;
        bool m_initialized = false;
    };

    class StdInOutProcessCommunicatorForChildProcess
        : public StdProcessCommunicatorForChildProcess
        , protected StdInOutCommunication
    {
    public:
        StdInOutProcessCommunicatorForChildProcess();
        ~StdInOutProcessCommunicatorForChildProcess() override;

        bool IsValid() const override;
        VQ::u32 WriteError(const void* writeBuffer, VQ::u32 bytesToWrite) override;
        VQ::u32 WriteOutput(const void* writeBuffer, VQ::u32 bytesToWrite) override;
        VQ::u32 PeekInput() override;
        VQ::u32 ReadInput(void* readBuffer, VQ::u32 bufferSize) override;
        bool AttachToExistingPipes() override;

    protected:
        StdProcessCommunicatorHandle m_stdInRead;
        StdProcessCommunicatorHandle m_stdOutWrite;
        StdProcessCommunicatorHandle m_stdErrWrite;
        bool m_initialized = false;
    };
} // namespace VqFramework
