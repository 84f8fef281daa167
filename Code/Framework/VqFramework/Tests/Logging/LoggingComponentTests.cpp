#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/Logging/LoggingComponent.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Support/LifecycleMatrix.h>
#include <Support/StressDuration.h>

#include <VqCore/Debug/Report.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
    using VqFramework::LogComponent;

    class LoggingComponentTests : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_fileIO.SetAlias("@log@", m_temp.Path("log").c_str());
        }
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        std::string Log(const char* name = "VqFramework.log") const
        {
            std::ifstream in(m_temp.Path(std::string("log/") + name), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
    };

    TEST_F(LoggingComponentTests, ForwardsTraceReportsIntoTheLogWhileActive)
    {
        LogComponent component;
        component.Activate();
        VQ_Warning("Importer", false, "careful with %s", "joints");
        VQ_Error("Importer", false, "broken");
        VQ_Assert(false, "asserted");
        component.Deactivate();
        VQ_Warning("Importer", false, "after the end");

        const std::string text = Log();
        EXPECT_NE(text.find("| ------------ VqFramework File Logging New Run----------------------------- |\n"), std::string::npos);
        EXPECT_NE(text.find("~~2~~"), std::string::npos);
        EXPECT_NE(text.find("~~Importer~~careful with joints\n"), std::string::npos);
        EXPECT_NE(text.find("~~Importer~~broken\n"), std::string::npos);
        EXPECT_NE(text.find("~~*ASSERT*~~asserted\n"), std::string::npos);
        EXPECT_EQ(text.find("after the end"), std::string::npos);
    }

    // Activate and Deactivate in every order: every run begins with one header in the log, so a second Activate that
    // opened the file again would announce a run that never began; an Activate that found no log alias opens
    // nothing, and the next one opens the file.
    TEST_F(LoggingComponentTests, ActivateAndDeactivateInEveryOrderBeginOneRunOrNone)
    {
        //! Each object logs into a file of its own and counts the runs its caller ended.
        struct Counted
        {
            LogComponent m_component;
            std::string m_name;
            int m_ended = 0;
        };
        int made = 0;
        VqTest::LifecycleCalls<Counted> calls;
        calls.make = [&made]
        {
            auto component = std::make_unique<Counted>();
            component->m_name = "Matrix" + std::to_string(++made);
            component->m_component.SetLogFileBaseName(component->m_name.c_str());
            return component;
        };
        calls.start = [this](Counted& component)
        {
            component.m_component.Activate();
            return !Log((component.m_name + ".log").c_str()).empty();
        };
        calls.stop = [](Counted& component)
        {
            component.m_ended += component.m_component.VQ::Debug::TraceMessageBus::Handler::BusIsConnected() ? 1 : 0;
            component.m_component.Deactivate();
        };
        calls.state = [this](Counted& component)
        {
            const std::string text = Log((component.m_name + ".log").c_str());
            int headers = 0;
            for (size_t at = text.find("File Logging New Run"); at != std::string::npos; at = text.find("File Logging New Run", at + 1))
            {
                ++headers;
            }
            // What the component still writes into: a report while the state is taken lands in the open file only.
            static int s_probes = 0;
            const std::string probe = "probe " + std::to_string(++s_probes) + " of " + component.m_name;
            VQ_Printf("DebugMatrix", "%s\n", probe.c_str());
            const bool writing = Log((component.m_name + ".log").c_str()).find(probe) != std::string::npos;
            return std::to_string(headers - component.m_ended) + " runs begun and not ended, " + (writing ? "writing" : "not writing");
        };
        calls.failingStart = [this](Counted& component)
        {
            const std::string folder = m_temp.Path("log");
            m_fileIO.ClearAlias("@log@");
            component.m_component.Activate();
            m_fileIO.SetAlias("@log@", folder.c_str());
            return !Log((component.m_name + ".log").c_str()).empty();
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    TEST_F(LoggingComponentTests, DebugWindowsLogAtDebugLevelAndKeepTheTraceQuiet)
    {
        LogComponent component;
        component.SetMachineReadable(false);
        component.SetLogFileBaseName("Tool");
        component.ActivateLogFile();
        EXPECT_TRUE(component.OnPrintf("DebugInfo", "details"));
        EXPECT_FALSE(component.OnPrintf("Debu", "plain"));
        component.DeactivateLogFile();
        const std::string text = Log("Tool.log");
        EXPECT_NE(text.find("[     DebugInfo] DBG details\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[          Debu]     plain\n"), std::string::npos) << text;
    }

    TEST_F(LoggingComponentTests, NeedsTheLogAlias)
    {
        m_fileIO.ClearAlias("@log@");
        VqTest::RecordingTrace trace;
        LogComponent component;
        component.ActivateLogFile();
        EXPECT_EQ(trace.Warnings(), (std::vector<std::string>{ "Log Component: Please set the log alias first, before trying to log data" }));
    }

    // Reports come from worker threads while the owner closes and reopens the
    // log file: every line lands whole in one of the files, none is torn, and
    // each opening adds its header.
    TEST_F(LoggingComponentTests, ReportsFromOtherThreadsMeetTheFileBeingReplacedAndAreWrittenWhole)
    {
        const VqTest::StressClock clock;
        const std::string header = "| ------------ VqFramework File Logging New Run----------------------------- |";
        LogComponent component;
        component.SetMachineReadable(false);
        // One file for the whole run: no roll-over moves lines into backups.
        component.SetRollOverLength(1ull << 40);
        component.Activate();
        int openings = 1;
        do
        {
            std::atomic<bool> writing{ true };
            std::thread writer(
                [&writing]
                {
                    // A debug window keeps the trace from printing the lines as well.
                    for (int i = 0; i < 20000 && writing.load(); ++i)
                    {
                        VQ_Printf("DebugStress", "line %d of the writer", i);
                    }
                });
            for (int i = 0; i < 100; ++i)
            {
                component.DeactivateLogFile();
                component.ActivateLogFile();
                ++openings;
            }
            writing = false;
            writer.join();
        } while (clock.Running());
        component.Deactivate();

        // Human-readable lines: the time, then (for a window) the thread and the window, the level's tag and the text.
        const auto endsWith = [](const std::string& line, const std::string& ending)
        { return line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0; };
        std::istringstream lines(Log());
        int headers = 0;
        int torn = 0;
        std::string line;
        while (std::getline(lines, line))
        {
            headers += endsWith(line, header) ? 1 : 0;
            const std::string window = "[   DebugStress] DBG line ";
            const bool written = endsWith(line, " of the writer") && line.find(window) != std::string::npos &&
                line.find(window) == line.rfind(window);
            const bool headerLine = line.empty() || endsWith(line, header) || endsWith(line, "-/") || endsWith(line, "-\\");
            torn += written || headerLine ? 0 : 1;
        }
        EXPECT_EQ(headers, openings);
        EXPECT_EQ(torn, 0);
    }
} // namespace
