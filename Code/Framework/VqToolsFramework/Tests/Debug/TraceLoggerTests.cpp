#include <VqToolsFramework/Debug/TraceLogger.h>

#include <Settings/SettingsTempFolder.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
    class TraceLoggerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_fileIO.SetAlias("@user@", m_temp.Path("user").c_str());
            m_fileIO.SetAlias("@products@", m_temp.Path("products").c_str());
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
        }
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        std::string Log(const std::string& name = "trace.log") const
        {
            std::ifstream file(m_temp.Path("user/log/" + name));
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
    };

    TEST_F(TraceLoggerTest, TextsBeforeTheFileWaitAndComeFirst)
    {
        VqToolsFramework::TraceLogger logger;
        EXPECT_FALSE(logger.OnOutput("Early", "first text"));
        logger.OpenLogFile("trace.log", true);
        EXPECT_FALSE(logger.OnOutput("Late", "second text"));
        const std::string log = Log();
        ASSERT_NE(log.find("first text"), std::string::npos) << log;
        EXPECT_LT(log.find("first text"), log.find("second text"));
        EXPECT_NE(log.find("[         Early]"), std::string::npos) << "human-readable lines name the window";
        char resolved[VQ::IO::MaxPathLength] = {};
        ASSERT_TRUE(m_fileIO.ResolvePath("@log@", resolved, sizeof(resolved)));
        EXPECT_EQ(std::filesystem::path(resolved), std::filesystem::path(m_temp.Path("user/log")));
    }

    TEST_F(TraceLoggerTest, FiltersDropTextsByWindowOrMessage)
    {
        VqToolsFramework::TraceLogger logger;
        logger.OpenLogFile("trace.log", true);
        logger.AddWindowFilter("asset");
        logger.AddMessageFilter("noise");
        logger.AddMessageFilter("noise");
        EXPECT_TRUE(logger.OnOutput("MyASSETProcessor", "kept otherwise"));
        EXPECT_FALSE(logger.OnOutput("Other", "asset in the message only"));
        EXPECT_TRUE(logger.OnOutput("Other", "some NOISE here"));
        logger.RemoveMessageFilter("never added");
        logger.RemoveMessageFilter("noise");
        EXPECT_FALSE(logger.OnOutput("Other", "noise again"));
        logger.AddWindowFilter("");
        EXPECT_TRUE(logger.OnOutput("Anything", "silenced"));
        logger.ClearWindowFilter();
        EXPECT_FALSE(logger.OnOutput("Anything", "heard"));
        const std::string log = Log();
        EXPECT_EQ(log.find("kept otherwise"), std::string::npos);
        EXPECT_NE(log.find("asset in the message only"), std::string::npos);
        EXPECT_NE(log.find("noise again"), std::string::npos);
        EXPECT_EQ(log.find("silenced"), std::string::npos);
    }

    TEST_F(TraceLoggerTest, ReopeningKeepsOrClearsTheOldText)
    {
        {
            VqToolsFramework::TraceLogger logger;
            logger.OpenLogFile("trace.log", true);
            logger.OnOutput("W", "old line");
        }
        {
            VqToolsFramework::TraceLogger logger;
            logger.OpenLogFile("trace.log", false);
            logger.OnOutput("W", "new line");
        }
        EXPECT_NE(Log().find("old line"), std::string::npos);
        EXPECT_NE(Log().find("new line"), std::string::npos);
        {
            VqToolsFramework::TraceLogger logger;
            logger.OpenLogFile("trace.log", true);
        }
        EXPECT_EQ(Log().find("old line"), std::string::npos);
    }
} // namespace
