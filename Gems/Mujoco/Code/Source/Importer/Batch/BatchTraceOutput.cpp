#include <Importer/Batch/BatchTraceOutput.h>

#include <Importer/Batch/ImportNotes.h>

#include <VqFramework/Logging/LogFile.h>

#include <string_view>

namespace Mujoco
{
    namespace
    {
        const char* OrEmpty(const char* text)
        {
            return text != nullptr ? text : "";
        }

        //! The message without the line breaks that end it.
        std::string_view Body(const char* message)
        {
            std::string_view body(OrEmpty(message));
            while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
            {
                body.remove_suffix(1);
            }
            return body;
        }
    } // namespace

    BatchTraceOutput::BatchTraceOutput(std::ostream& userOutput)
        : m_userOutput(userOutput)
    {
        BusConnect();
    }

    BatchTraceOutput::~BatchTraceOutput()
    {
        BusDisconnect();
    }

    bool BatchTraceOutput::OpenLog(const std::string& folder)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_log)
            {
                return true;
            }
        }
        // Made outside the lock: a file that does not open is reported, and the report comes here.
        auto log = std::make_unique<VqFramework::LogFile>(folder.c_str(), LogName, VqFramework::LogFile::DefaultRollOverLength, false);
        log->SetMachineReadable(false);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_log)
        {
            return true;
        }
        if (!log->IsOpen())
        {
            // Kept for a later call, as they are kept before the first: dropped here they would be missing
            // from the log that call opens, while reports made after this one reach it.
            return false;
        }
        for (const auto& [level, text] : m_waiting)
        {
            log->AppendLog(static_cast<VqFramework::LogFile::SeverityLevel>(level), text.c_str());
        }
        log->FlushLog();
        m_waiting.clear();
        m_log = std::move(log);
        return true;
    }

    bool BatchTraceOutput::OnPreError(const char* window, const char* fileName, int line, const char* func, const char* message)
    {
        return Report("Error", VqFramework::LogFile::SEV_ERROR, window, fileName, line, func, message);
    }

    bool BatchTraceOutput::OnPreWarning(const char* window, const char* fileName, int line, const char* func, const char* message)
    {
        return Report("Warning", VqFramework::LogFile::SEV_WARNING, window, fileName, line, func, message);
    }

    bool BatchTraceOutput::Report(const char* severity, int level, const char* window, const char* fileName, int line, const char* func,
                                  const char* message)
    {
        const std::string_view body = Body(message);
        const std::string shown = std::string(severity) + ": " + OrEmpty(window) + ": " + std::string(body);
        const std::string logged = std::string(severity) + ": " + OrEmpty(fileName) + ":" + std::to_string(line) + " (" + OrEmpty(func) +
            "): " + OrEmpty(window) + ": " + std::string(body) + "\n";
        // The import's own notes are printed once it has ended, by the import.
        const bool shownHere = !ImportNotes::CollectingOnThisThread();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_log)
        {
            m_log->AppendLog(static_cast<VqFramework::LogFile::SeverityLevel>(level), logged.c_str());
            m_log->FlushLog();
        }
        else if (m_waiting.size() < MaxWaitingReports)
        {
            m_waiting.emplace_back(level, logged);
        }
        if (shownHere)
        {
            m_userOutput << shown << std::endl;
        }
        return shownHere;
    }
} // namespace Mujoco
