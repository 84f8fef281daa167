#include <VqFramework/Process/ProcessCommunicator.h>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 ReadChunkSize = 16 * 1024;

        void AppendRead(VQStd::string& target, VQ::u32 (ProcessCommunicator::*read)(void*, VQ::u32), ProcessCommunicator& communicator)
        {
            char buffer[ReadChunkSize];
            const VQ::u32 bytesRead = (communicator.*read)(buffer, ReadChunkSize);
            target.append(buffer, bytesRead);
        }
    } // namespace

    void ProcessOutput::Clear()
    {
        outputResult.clear();
        errorResult.clear();
    }

    VQ::u32 ProcessCommunicator::BlockUntilErrorAvailable(VQStd::string&)
    {
        ReadError(nullptr, 0);
        return PeekError();
    }

    VQ::u32 ProcessCommunicator::BlockUntilOutputAvailable(VQStd::string&)
    {
        ReadOutput(nullptr, 0);
        return PeekOutput();
    }

    void ProcessCommunicator::ReadIntoProcessOutput(ProcessOutput& processOutput)
    {
        OutputStatus status;
        for (;;)
        {
            WaitForReadyOutputs(status);
            if (!status.outputDeviceReady && !status.errorDeviceReady)
            {
                return;
            }
            ReadFromOutputs(processOutput, status);
        }
    }

    void ProcessCommunicator::ReadFromOutputs(ProcessOutput& processOutput, OutputStatus& status)
    {
        if (status.outputHasData)
        {
            AppendRead(processOutput.outputResult, &ProcessCommunicator::ReadOutput, *this);
        }
        if (status.errorHasData)
        {
            AppendRead(processOutput.errorResult, &ProcessCommunicator::ReadError, *this);
        }
    }

    VQ::u32 ProcessCommunicatorForChildProcess::BlockUntilInputAvailable(VQStd::string&)
    {
        ReadInput(nullptr, 0);
        return PeekInput();
    }
} // namespace VqFramework
