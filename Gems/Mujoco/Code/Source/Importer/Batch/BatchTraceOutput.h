#pragma once
// What the trace reports while the batch tool runs (the framework's errors and
// warnings, validation's, the asset processor connection's) reaches the user
// on standard error as
//
//     <Error|Warning>: <window>: <message>
//
// The source file, line and C++ signature that the trace gives each report
// tell a user nothing; they are kept, with the message, in the run's log file
// (MujocoImporter.log in the project's log folder). The notes of an import
// (ImportNotes) are printed by the import once it has ended; they are logged
// here as they come, like every other report. Reports made before the log
// file is open wait for it in memory.
//
// Reports may come from any thread; they are written one at a time.

#include <VqCore/Debug/TraceMessageBus.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace VqFramework
{
    class LogFile;
}

namespace Mujoco
{
    class BatchTraceOutput : public VQ::Debug::TraceMessageBus::Handler
    {
    public:
        //! The log file's name in its folder, without ".log".
        static constexpr const char* LogName = "MujocoImporter";
        //! Reports kept for a log file not yet open; later ones reach standard error only.
        static constexpr std::size_t MaxWaitingReports = 1000;

        //! Takes the reports over from the trace until destroyed; userOutput is standard error.
        explicit BatchTraceOutput(std::ostream& userOutput);
        ~BatchTraceOutput() override;
        BatchTraceOutput(const BatchTraceOutput&) = delete;
        BatchTraceOutput& operator=(const BatchTraceOutput&) = delete;

        //! Opens LogName in the folder and writes the reports that waited; false when
        //! it cannot be opened, and reports then reach standard error and go on waiting
        //! for a later call. Once open, a later call does nothing and returns true.
        bool OpenLog(const std::string& folder);

        bool OnPreError(const char* window, const char* fileName, int line, const char* func, const char* message) override;
        bool OnPreWarning(const char* window, const char* fileName, int line, const char* func, const char* message) override;

    private:
        bool Report(const char* severity, int level, const char* window, const char* fileName, int line, const char* func, const char* message);

        std::mutex m_mutex;
        std::ostream& m_userOutput;
        std::unique_ptr<VqFramework::LogFile> m_log;
        std::vector<std::pair<int, std::string>> m_waiting;
    };
} // namespace Mujoco
