#include <VqToolsFramework/Debug/TraceLogger.h>

#include <VqFramework/Logging/LogFile.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/StringFunc/StringFunc.h>

namespace VqToolsFramework
{
    namespace
    {
        bool MatchesAny(const VQStd::unordered_set<VQStd::string>& filters, const char* text)
        {
            for (const VQStd::string& filter : filters)
            {
                if (VQ::StringFunc::Contains(text ? text : "", filter.c_str(), false))
                {
                    return true;
                }
            }
            return false;
        }

        //! The lock under which the trace bus calls OnOutput.
        auto& TraceBusLock() { return VQ::Debug::TraceMessageBus::GetOrCreateContext(false).m_mutex; }

        void ClearToOneBucket(VQStd::unordered_set<VQStd::string>& filters)
        {
            VQStd::unordered_set<VQStd::string> empty(1);
            empty.max_load_factor(4.0f);
            filters.swap(empty);
        }
    } // namespace

    TraceLogger::TraceLogger()
    {
        m_windowFilters.max_load_factor(4.0f);
        m_messageFilters.max_load_factor(4.0f);
        BusConnect();
    }

    TraceLogger::~TraceLogger()
    {
        BusDisconnect();
    }

    bool TraceLogger::OnOutput(const char* window, const char* message)
    {
        if (MatchesAny(m_windowFilters, window) || MatchesAny(m_messageFilters, message))
        {
            return true;
        }
        if (m_logFile)
        {
            m_logFile->AppendLog(VqFramework::LogFile::SEV_NORMAL, window, message);
        }
        else
        {
            m_startupLogSink.emplace_back(window ? window : "", message ? message : "");
        }
        return false;
    }

    void TraceLogger::OpenLogFile(const VQStd::string& logFileName, bool clearLogFile)
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        if (!fileIO)
        {
            VQ_Assert(false, "FileIO should be running at this point");
            return;
        }
        char userFolder[VQ::IO::MaxPathLength] = {};
        fileIO->ResolvePath("@user@", userFolder, sizeof(userFolder));
        const VQ::IO::FixedMaxPath logFolder = VQ::IO::FixedMaxPath(userFolder) / "log";
        fileIO->SetAlias("@log@", logFolder.c_str());
        fileIO->CreatePath("@products@");
        fileIO->CreatePath("@user@");
        fileIO->CreatePath("@log@");

        const VQ::IO::FixedMaxPath logPath = logFolder / logFileName.c_str();
        auto logFile = std::make_unique<VqFramework::LogFile>(logPath.c_str(), clearLogFile);
        if (!logFile->IsOpen())
        {
            // The log file has said why. Switched to, it would drop the waiting texts and every later one, and
            // close the file that was taking them: the logger goes on as it was, and a later call can still open one.
            return;
        }
        logFile->SetMachineReadable(false);
        std::unique_ptr<VqFramework::LogFile> previous;
        {
            // Texts arrive on any thread under the trace bus's lock: under it the waiting texts go first and the file is switched
            // before the next text, and no text is ever written to a file that is being closed.
            std::lock_guard lock(TraceBusLock());
            for (const auto& [window, message] : m_startupLogSink)
            {
                logFile->AppendLog(VqFramework::LogFile::SEV_NORMAL, window.c_str(), message.c_str());
            }
            m_startupLogSink.clear();
            logFile->FlushLog();
            previous = std::move(m_logFile);
            m_logFile = std::move(logFile);
        }
    }

    // The filters are read by texts on any thread, under the trace bus's lock.
    void TraceLogger::AddWindowFilter(const VQStd::string& filter)
    {
        std::lock_guard lock(TraceBusLock());
        m_windowFilters.insert(filter);
    }
    void TraceLogger::RemoveWindowFilter(const VQStd::string& filter)
    {
        std::lock_guard lock(TraceBusLock());
        m_windowFilters.erase(filter);
    }
    void TraceLogger::ClearWindowFilter()
    {
        std::lock_guard lock(TraceBusLock());
        ClearToOneBucket(m_windowFilters);
    }
    void TraceLogger::AddMessageFilter(const VQStd::string& filter)
    {
        std::lock_guard lock(TraceBusLock());
        m_messageFilters.insert(filter);
    }
    void TraceLogger::RemoveMessageFilter(const VQStd::string& filter)
    {
        std::lock_guard lock(TraceBusLock());
        m_messageFilters.erase(filter);
    }
    void TraceLogger::ClearMessageFilter()
    {
        std::lock_guard lock(TraceBusLock());
        ClearToOneBucket(m_messageFilters);
    }
} // namespace VqToolsFramework
