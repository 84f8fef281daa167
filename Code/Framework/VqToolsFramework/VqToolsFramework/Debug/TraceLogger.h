#pragma once
// Writes every text the trace outputs into a human-readable log file in the
// user's log folder; texts output before the file is named wait in memory.
// Window and message filters drop texts, from this log and the trace's own
// output alike.

#include <VqCore/Debug/TraceMessageBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <memory>

namespace VqFramework
{
    class LogFile;
}

namespace VqToolsFramework
{
    class TraceLogger : public VQ::Debug::TraceMessageBus::Handler
    {
    public:
        TraceLogger();
        ~TraceLogger() override;
        TraceLogger(const TraceLogger&) = delete;
        TraceLogger& operator=(const TraceLogger&) = delete;

        //! True: the text matched a filter and is dropped.
        bool OnOutput(const char* window, const char* message) override;

        //! Opens the file in "@user@/log" (the "@log@" alias) and writes what waited. A file that does not open
        //! changes nothing: the texts go on waiting, or going to the file already open.
        void OpenLogFile(const VQStd::string& logFileName, bool clearLogFile);

        // Case-insensitive substrings of the window name or of the message.
        void AddWindowFilter(const VQStd::string& filter);
        void RemoveWindowFilter(const VQStd::string& filter);
        void ClearWindowFilter();
        void AddMessageFilter(const VQStd::string& filter);
        void RemoveMessageFilter(const VQStd::string& filter);
        void ClearMessageFilter();

    private:
        VQStd::list<std::pair<VQStd::string, VQStd::string>> m_startupLogSink;
        VQStd::unordered_set<VQStd::string> m_windowFilters;
        VQStd::unordered_set<VQStd::string> m_messageFilters;
        std::unique_ptr<VqFramework::LogFile> m_logFile;
    };
} // namespace VqToolsFramework
