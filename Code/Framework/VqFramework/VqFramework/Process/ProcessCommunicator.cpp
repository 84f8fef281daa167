/*
 * Collects a child process's output and error text on top of the virtual read, peek and wait calls
 * that a platform class implements. ReadIntoProcessOutput alternates between waiting and reading
 * until a wait reports neither stream ready, and ReadFromOutputs does one such read step.
 */
#include <VqFramework/Process/ProcessCommunicator.h>

#include <algorithm>
#include <chrono>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 ReadChunkSize = 16 * 1024;

        // The member pointer lets one function serve both streams and still dispatches virtually.
        // Appending by count keeps embedded zero bytes, and a read of 0 bytes adds nothing.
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
        // Asks for zero bytes, so nothing is consumed and the count comes from the peek.
        ReadError(nullptr, 0);
        return PeekError();
    }

    VQ::u32 ProcessCommunicator::BlockUntilOutputAvailable(VQStd::string&)
    {
        ReadOutput(nullptr, 0);
        return PeekOutput();
    }

    // Appends to what processOutput already holds, and text read before a false return stays
    // there. A limit of 0 returns false before any read.
    bool ProcessCommunicator::ReadIntoProcessOutput(ProcessOutput& processOutput, int timeLimitMilliseconds)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeLimitMilliseconds, 0));
        OutputStatus status;
        for (;;)
        {
            int wait = -1;
            if (timeLimitMilliseconds >= 0)
            {
                // Rounding up turns a remainder of 0.4 ms into a wait of 1 ms; rounding down would
                // end the loop early.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0)
                {
                    return false;
                }
                wait = static_cast<int>(left);
            }
            WaitForReadyOutputsFor(status, wait);
            if (!status.outputDeviceReady && !status.errorDeviceReady)
            {
                return true;
            }
            ReadFromOutputs(processOutput, status);
        }
    }

    // Takes at most one chunk per stream, so 40 KiB of output needs at least three calls.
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
