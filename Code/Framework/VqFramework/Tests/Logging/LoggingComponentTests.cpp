#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/Logging/LoggingComponent.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>

#include <VqCore/Debug/Report.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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
} // namespace
