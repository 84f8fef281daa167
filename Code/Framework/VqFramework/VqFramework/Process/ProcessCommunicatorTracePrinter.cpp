#include <VqFramework/Process/ProcessCommunicatorTracePrinter.h>

#include <VqCore/Debug/Report.h>

#include <chrono>
#include <thread>

namespace VqFramework
{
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
    }

    void ProcessCommunicatorTracePrinter::StartPumpThread()
    {
        m_runThread.exchange(true);
        VQStd::thread_desc desc;
        desc.m_name = "Process Trace Printer Pump";
        m_pumpThread = VQStd::thread(desc,
            [this]()
            {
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
                        return;
                    }
                    if (status.outputHasData || status.errorHasData)
                    {
                        Pump();
                        // Ready with nothing to peek is the end of the stream: one read marks it.
                        if (status.outputHasData && m_communicator->PeekOutput() == 0)
                        {
                            ParseDataBuffer(m_communicator->ReadOutput(m_streamBuffer, ReadBufferSize), false);
                        }
                        if (status.errorHasData && m_communicator->PeekError() == 0)
                        {
                            ParseDataBuffer(m_communicator->ReadError(m_streamBuffer, ReadBufferSize), true);
                        }
                    }
                    else
                    {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                }
            });
    }

    void ProcessCommunicatorTracePrinter::EndPumpThread()
    {
        m_runThread.exchange(false);
        if (m_pumpThread.joinable() && m_pumpThread.get_id() != VQStd::this_thread::get_id())
        {
            m_pumpThread.join();
        }
        WritePendingLines();
    }

    void ProcessCommunicatorTracePrinter::WritePendingLines()
    {
        WriteCurrentString(true);
        WriteCurrentString(false);
    }

    void ProcessCommunicatorTracePrinter::Pump()
    {
        if (!m_communicator || !m_communicator->IsValid())
        {
            return;
        }
        while (m_communicator->PeekOutput() > 0)
        {
            ParseDataBuffer(m_communicator->ReadOutput(m_streamBuffer, ReadBufferSize), false);
        }
        while (m_communicator->PeekError() > 0)
        {
            ParseDataBuffer(m_communicator->ReadError(m_streamBuffer, ReadBufferSize), true);
        }
    }

    void ProcessCommunicatorTracePrinter::ParseDataBuffer(VQ::u32 length, bool isFromStdErr)
    {
        if (length > ReadBufferSize)
        {
            static bool reported = false;
            VQ_Error("ERROR", reported, "Programmer bug:  Read size is overflowing in traceprintf communicator.");
            reported = true;
            return;
        }
        VQStd::string& pending = isFromStdErr ? m_errorData : m_stringData;
        for (VQ::u32 index = 0; index < length; ++index)
        {
            const char character = m_streamBuffer[index];
            if (character == '\r' || character == '\n')
            {
                WriteCurrentString(isFromStdErr);
            }
            else
            {
                pending.push_back(character);
            }
        }
    }

    void ProcessCommunicatorTracePrinter::WriteCurrentString(bool isFromStdErr)
    {
        VQStd::string& pending = isFromStdErr ? m_errorData : m_stringData;
        if (pending.empty())
        {
            return;
        }
        if (isFromStdErr)
        {
            VQ_Error(m_window.c_str(), false, "%s", pending.c_str());
        }
        else if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2)
        {
            VQ_Printf(m_window.c_str(), "%s\n", pending.c_str());
        }
        pending.clear();
    }

    void ProcessCommunicatorTracePrinter::FlushInternal()
    {
        if (m_pumpThread.joinable())
        {
            EndPumpThread();
        }
        Pump();
        WritePendingLines();
    }

    void ProcessCommunicatorTracePrinter::Flush()
    {
        FlushInternal();
        if (m_processing == TRACE_PROCESSING_THREAD)
        {
            StartPumpThread();
        }
    }
} // namespace VqFramework
