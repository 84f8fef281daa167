#pragma once
// Turns a child's output and error streams into trace lines: output lines are
// printed, error lines reported as errors, both under one window name. With
// a pump thread the lines arrive as the child writes them; otherwise the
// owner calls Pump. Flush and destruction write what is left.

#include <VqFramework/Process/ProcessCommunicator.h>

#include <VqCore/std/parallel/thread.h>
#include <VqCore/std/string/string.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <atomic>

namespace VqFramework
{
    class ProcessCommunicatorTracePrinter
    {
    public:
        enum TraceProcessing
        {
            TRACE_PROCESSING_MANUAL = 0,
            TRACE_PROCESSING_THREAD = 1,
        };

        static constexpr VQ::u32 ReadBufferSize = 128;
        //! How long the pump thread waits for output before it looks whether it should end.
        static constexpr int PumpWaitMilliseconds = 50;

        //! The communicator is not owned and must outlive the printer.
        ProcessCommunicatorTracePrinter(ProcessCommunicator* communicator, const char* window, TraceProcessing processing = TRACE_PROCESSING_MANUAL);
        ~ProcessCommunicatorTracePrinter();
        ProcessCommunicatorTracePrinter(const ProcessCommunicatorTracePrinter&) = delete;
        ProcessCommunicatorTracePrinter& operator=(const ProcessCommunicatorTracePrinter&) = delete;

        //! Reads whatever both streams hold now.
        void Pump();
        //! Writes the pending lines; a pump thread is restarted afterwards.
        void Flush();

    private:
        void StartPumpThread();
        bool EndPumpThread();
        bool FlushInternal();
        bool PumpInternal();
        //! False once a listener of a written line destroyed the printer: nothing of it may be touched then.
        bool ParseDataBuffer(VQ::u32 length, bool isFromStdErr);
        bool ParseBufferedData();
        bool WriteCurrentString(bool isFromStdErr);
        bool WritePendingLines();
        bool OnPumpThread() const;
        //! Runs work on the owner's side with the pump thread stopped, and starts it again afterwards; false when a
        //! listener destroyed the printer.
        bool RunWithPumpThreadPaused(bool (ProcessCommunicatorTracePrinter::*work)());

        VQStd::string m_window;
        ProcessCommunicator* m_communicator = nullptr;
        char m_streamBuffer[ReadBufferSize];
        VQStd::string m_stringData;
        VQStd::string m_errorData;
        VQStd::thread m_pumpThread;
        std::atomic<bool> m_runThread{ false };
        TraceProcessing m_processing = TRACE_PROCESSING_MANUAL;
        // A listener of a line may flush or destroy the printer in the middle of a read: what is left of that
        // read is kept here, so the nested flush writes it once and the outer walk finds nothing more to do.
        VQ::u32 m_bufferedLength = 0;
        VQ::u32 m_parsedLength = 0;
        bool m_bufferedFromStdErr = false;
        bool* m_destroyedWhileWriting = nullptr;
        //! Owner calls under way (a listener may pump or flush inside one): the outermost restarts the pump thread.
        int m_ownerCalls = 0;
    };
} // namespace VqFramework
