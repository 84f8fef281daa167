#pragma once
// Moving bytes through a child's standard streams: the parent side
// (ProcessCommunicator: write its input, read its output and error) and the
// child side (ProcessCommunicatorForChildProcess: this process's own streams).
// Failed reads and writes give 0 bytes; system-call failures are asserts.

#include <VqFramework/Process/ProcessLauncher.h>

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    struct ProcessOutput
    {
        VQStd::string outputResult;
        VQStd::string errorResult;

        void Clear();
        bool HasOutput() const { return !outputResult.empty(); }
        bool HasError() const { return !errorResult.empty(); }
    };

    class ProcessCommunicator
    {
    public:
        struct OutputStatus
        {
            bool outputDeviceReady = false;
            bool errorDeviceReady = false;
            bool outputHasData = false;
            bool errorHasData = false;
        };

        virtual ~ProcessCommunicator() = default;

        virtual bool IsValid() const = 0;
        virtual VQ::u32 ReadError(void* readBuffer, VQ::u32 bufferSize) = 0;
        virtual VQ::u32 PeekError() = 0;
        virtual VQ::u32 ReadOutput(void* readBuffer, VQ::u32 bufferSize) = 0;
        virtual VQ::u32 PeekOutput() = 0;
        virtual VQ::u32 WriteInput(const void* writeBuffer, VQ::u32 bytesToWrite) = 0;
        //! Ends the child's input: a child that reads it sees its end.
        virtual void CloseInput() = 0;
        //! Waits until one of the streams that are still open has data or closes, or the time (-1: none) has passed.
        virtual void WaitForReadyOutputsFor(OutputStatus& status, int timeoutMilliseconds) = 0;
        //! Blocks until one of the streams that are still open has data or closes.
        void WaitForReadyOutputs(OutputStatus& status) { WaitForReadyOutputsFor(status, -1); }

        //! Waits for data; the text is not filled. Returns the bytes ready.
        VQ::u32 BlockUntilErrorAvailable(VQStd::string& readBuffer);
        VQ::u32 BlockUntilOutputAvailable(VQStd::string& readBuffer);
        //! Reads both streams to their end; with a time limit (-1: none), false when it passed first.
        bool ReadIntoProcessOutput(ProcessOutput& processOutput, int timeLimitMilliseconds = -1);
        //! One read step for a status the caller obtained; does not wait.
        void ReadFromOutputs(ProcessOutput& processOutput, OutputStatus& status);
    };

    class StdProcessCommunicator : public ProcessCommunicator
    {
    public:
        //! Creates the child's three pipes; the child's ends go into the data.
        virtual bool CreatePipesForProcess(ProcessData* processData) = 0;
    };

    class ProcessCommunicatorForChildProcess
    {
    public:
        virtual ~ProcessCommunicatorForChildProcess() = default;

        virtual bool IsValid() const = 0;
        virtual VQ::u32 WriteError(const void* writeBuffer, VQ::u32 bytesToWrite) = 0;
        virtual VQ::u32 WriteOutput(const void* writeBuffer, VQ::u32 bytesToWrite) = 0;
        virtual VQ::u32 PeekInput() = 0;
        virtual VQ::u32 ReadInput(void* readBuffer, VQ::u32 bufferSize) = 0;

        VQ::u32 BlockUntilInputAvailable(VQStd::string& readBuffer);
    };

    class StdProcessCommunicatorForChildProcess : public ProcessCommunicatorForChildProcess
    {
    public:
        //! Takes this process's descriptors 0, 1 and 2.
        virtual bool AttachToExistingPipes() = 0;
    };
} // namespace VqFramework
