#include <VqFramework/Process/ProcessCommunicatorTracePrinter.h>

#include <VqCore/Debug/Report.h>

#include <chrono>
#include <thread>

namespace VqFramework
{
    namespace
    {
        // Which printer this thread pumps for: set by the thread itself, so the answer never waits for Start
        // to store the thread's handle.
        thread_local const ProcessCommunicatorTracePrinter* t_pumpedPrinter = nullptr;
    } // namespace

    ProcessCommunicatorTracePrinter::ProcessCommunicatorTracePrinter(ProcessCommunicator* communicator, const char* window, TraceProcessing processing)
        : m_window(window ? window : "")
        , m_communicator(communicator)
        , m_processing(processing)
    {
        m_stringData.reserve(1024);
        if (m_processing == TRACE_PROCESSING_THREAD)
        {
            StartPumpThread();
        }
    }

    ProcessCommunicatorTracePrinter::~ProcessCommunicatorTracePrinter()
    {
        FlushInternal();
        // Still joinable only when a listener on the pump thread destroys the printer: nobody is left to join it.
        if (m_pumpThread.joinable())
        {
            m_pumpThread.detach();
        }
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileWriting);
    }

    bool ProcessCommunicatorTracePrinter::OnPumpThread() const
    {
        return t_pumpedPrinter == this;
    }

    void ProcessCommunicatorTracePrinter::StartPumpThread()
    {
        m_runThread.exchange(true);
        VQStd::thread_desc desc;
        desc.m_name = "Process Trace Printer Pump";
        m_pumpThread = VQStd::thread(desc,
            [this]()
            {
                t_pumpedPrinter = this;
                while (m_runThread.load())
                {
                    if (!m_communicator || !m_communicator->IsValid())
                    {
                        return; // nothing to pump, as Pump itself would find
                    }
                    // A bounded wait: a child that is silent until the owner writes to it must not keep the
                    // owner's Flush or destructor waiting for output that only comes after them.
                    ProcessCommunicator::OutputStatus status;
                    m_communicator->WaitForReadyOutputsFor(status, PumpWaitMilliseconds);
                    if (!status.outputDeviceReady && !status.errorDeviceReady)
                    {
                        WritePendingLines();
                        return; // the last use of the printer either way
                    }
                    if (status.outputHasData || status.errorHasData)
                    {
                        if (!PumpInternal())
                        {
                            return;
                        }
                        // Ready with nothing to peek is the end of the stream: one read marks it.
                        if (status.outputHasData && m_communicator->PeekOutput() == 0 &&
                            !ParseDataBuffer(m_communicator->ReadOutput(m_streamBuffer, ReadBufferSize), false))
                        {
                            return;
                        }
                        if (status.errorHasData && m_communicator->PeekError() == 0 &&
                            !ParseDataBuffer(m_communicator->ReadError(m_streamBuffer, ReadBufferSize), true))
                        {
                            return;
                        }
                    }
                    else
                    {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                }
            });
    }

    bool ProcessCommunicatorTracePrinter::EndPumpThread()
    {
        m_runThread.exchange(false);
        if (m_pumpThread.joinable() && !OnPumpThread())
        {
            m_pumpThread.join();
        }
        return WritePendingLines();
    }

    bool ProcessCommunicatorTracePrinter::WritePendingLines()
    {
        return WriteCurrentString(true) && WriteCurrentString(false);
    }

    void ProcessCommunicatorTracePrinter::Pump()
    {
        if (OnPumpThread())
        {
            PumpInternal();
            return;
        }
        RunWithPumpThreadPaused(&ProcessCommunicatorTracePrinter::PumpInternal);
    }

    bool ProcessCommunicatorTracePrinter::RunWithPumpThreadPaused(bool (ProcessCommunicatorTracePrinter::*work)())
    {
        // Two readers of the same streams would share the pending lines unguarded and split lines between them:
        // the pump thread rests while the owner reads. A listener of a line the owner writes may pump or flush in
        // turn; only the outermost call lets the thread go on again, so that one reader remains.
        if (m_pumpThread.joinable())
        {
            m_runThread.exchange(false);
            m_pumpThread.join();
        }
        ++m_ownerCalls;
        if (!(this->*work)())
        {
            return false; // a listener destroyed the printer
        }
        --m_ownerCalls;
        if (m_ownerCalls == 0 && m_processing == TRACE_PROCESSING_THREAD && !m_pumpThread.joinable())
        {
            StartPumpThread();
        }
        return true;
    }

    bool ProcessCommunicatorTracePrinter::PumpInternal()
    {
        // What a listener's flush interrupted comes before anything read after it.
        if (!ParseBufferedData())
        {
            return false;
        }
        if (!m_communicator || !m_communicator->IsValid())
        {
            return true;
        }
        while (m_communicator->PeekOutput() > 0)
        {
            if (!ParseDataBuffer(m_communicator->ReadOutput(m_streamBuffer, ReadBufferSize), false))
            {
                return false;
            }
        }
        while (m_communicator->PeekError() > 0)
        {
            if (!ParseDataBuffer(m_communicator->ReadError(m_streamBuffer, ReadBufferSize), true))
            {
                return false;
            }
        }
        return true;
    }

    bool ProcessCommunicatorTracePrinter::ParseDataBuffer(VQ::u32 length, bool isFromStdErr)
    {
        if (length > ReadBufferSize)
        {
            static bool reported = false;
            VQ_Error("ERROR", reported, "Programmer bug:  Read size is overflowing in traceprintf communicator.");
            reported = true;
            return true;
        }
        m_bufferedLength = length;
        m_parsedLength = 0;
        m_bufferedFromStdErr = isFromStdErr;
        return ParseBufferedData();
    }

    bool ProcessCommunicatorTracePrinter::ParseBufferedData()
    {
        while (m_parsedLength < m_bufferedLength)
        {
            const char character = m_streamBuffer[m_parsedLength++];
            if (character == '\r' || character == '\n')
            {
                if (!WriteCurrentString(m_bufferedFromStdErr))
                {
                    return false;
                }
            }
            else
            {
                (m_bufferedFromStdErr ? m_errorData : m_stringData).push_back(character);
            }
        }
        return true;
    }

    bool ProcessCommunicatorTracePrinter::WriteCurrentString(bool isFromStdErr)
    {
        VQStd::string& pending = isFromStdErr ? m_errorData : m_stringData;
        if (pending.empty())
        {
            return true;
        }
        // Taken out before it is told: a listener that flushes must not meet the same line again.
        const VQStd::string line = pending;
        pending.clear();
        VQ::DestroyedWhileCalling watch(m_destroyedWhileWriting);
        if (isFromStdErr)
        {
            VQ_Error(m_window.c_str(), false, "%s", line.c_str());
        }
        else if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2)
        {
            VQ_Printf(m_window.c_str(), "%s\n", line.c_str());
        }
        return !watch.Destroyed();
    }

    bool ProcessCommunicatorTracePrinter::FlushInternal()
    {
        if (m_pumpThread.joinable() && !EndPumpThread())
        {
            return false;
        }
        return PumpInternal() && WritePendingLines();
    }

    void ProcessCommunicatorTracePrinter::Flush()
    {
        if (OnPumpThread())
        {
            // A listener on the pump thread: that thread goes on pumping once the listener returns. Ending it
            // here cannot wait for it, and starting another would leave two threads reading the same streams.
            if (PumpInternal())
            {
                WritePendingLines();
            }
            return;
        }
        RunWithPumpThreadPaused(&ProcessCommunicatorTracePrinter::FlushInternal);
    }
} // namespace VqFramework
