/*
 * Checks how a trace logger gets texts into a log file: texts that arrive before a file is open
 * are held and written first, filtered ones are dropped, and a failed opening loses nothing. The
 * fixture points the file aliases at a temporary folder, and tests read the logs back from disk
 * without going through the logger. Texts arrive by direct OnOutput calls or, in the last test,
 * over TraceMessageBus from another thread. OnOutput returns true when a filter dropped the text
 * and false otherwise, even if no file is open yet.
 */
#include <VqToolsFramework/Debug/TraceLogger.h>

#include <Settings/SettingsTempFolder.h>

#include <VqFramework/IO/LocalFileIO.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
    class TraceLoggerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Just these two aliases are set by hand. The first test relies on "@log@" resolving
            // once a log file has been opened.
            m_fileIO.SetAlias("@user@", m_temp.Path("user").c_str());
            m_fileIO.SetAlias("@products@", m_temp.Path("products").c_str());
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
        }
        // Withdraws the global pointer before the fixture's own m_fileIO is destroyed.
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        // Gives empty text when the file does not exist. Several tests call it while the logger
        // still has the file open, so the lines must have reached the disk by then.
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
        // The held text keeps its place in time: it is written at opening, ahead of what arrives
        // later.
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
        // Matches part of a window name whatever its case, so "MyASSETProcessor" is dropped. It
        // does not look at the message, as the next window "Other" shows.
        logger.AddWindowFilter("asset");
        logger.AddMessageFilter("noise");
        // Added twice on purpose: the single removal below is enough to let "noise" through again,
        // so duplicates are not counted.
        logger.AddMessageFilter("noise");
        EXPECT_TRUE(logger.OnOutput("MyASSETProcessor", "kept otherwise"));
        EXPECT_FALSE(logger.OnOutput("Other", "asset in the message only"));
        EXPECT_TRUE(logger.OnOutput("Other", "some NOISE here"));
        // Removing a filter that was not added has no effect on the one that was.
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
            // Each logger lives in its own block, so its destructor has run before the next one
            // opens the same file.
            VqToolsFramework::TraceLogger logger;
            logger.OpenLogFile("trace.log", true);
            logger.OnOutput("W", "old line");
        }
        {
            VqToolsFramework::TraceLogger logger;
            // With false the new text follows the old; with true, as in the last block, the old
            // text is cleared even if nothing is written afterwards.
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

    TEST_F(TraceLoggerTest, AFileThatDoesNotOpenLeavesTheLoggerAsItWas)
    {
        // A folder where the file would go: the log file cannot be opened there.
        std::filesystem::create_directories(m_temp.Path("user/log/folder.log"));
        VqToolsFramework::TraceLogger logger;
        logger.OnOutput("W", "waiting text");
        logger.OpenLogFile("folder.log", true);
        // The failed opening must leave the logger still holding texts, so this one joins the
        // first in the queue and both appear once trace.log opens.
        logger.OnOutput("W", "text after the first failure");
        logger.OpenLogFile("trace.log", true);
        const std::string first = Log();
        EXPECT_NE(first.find("waiting text"), std::string::npos) << first;
        EXPECT_NE(first.find("text after the first failure"), std::string::npos) << first;

        // This time a file is already open, and the failure must not close it: later text still
        // goes to trace.log.
        logger.OpenLogFile("folder.log", false);
        logger.OnOutput("W", "text after the second failure");
        const std::string second = Log();
        EXPECT_NE(second.find("text after the second failure"), std::string::npos) << "the open file is kept: " << second;
    }

    TEST_F(TraceLoggerTest, TextsFromAnotherThreadWhileTheFileOpensOrFiltersChangeAreEachWrittenOnce)
    {
        VqToolsFramework::TraceLogger logger;
        constexpr int Texts = 20000, Reopenings = 100;
        // Lets the test thread pace its reopenings by the reporter's progress, so they are spread
        // over the stream of texts.
        std::atomic<int> sent{ 0 };
        std::thread reporter(
            [&sent]()
            {
                for (int index = 0; index < Texts; ++index)
                {
                    // The closing # ends the number, so a search for "text#1#" does not match
                    // "text#12#".
                    const std::string text = "text#" + std::to_string(index) + "#\n";
                    VQ::Debug::TraceMessageBus::Broadcast(&VQ::Debug::TraceMessageEvents::OnOutput, "Worker", text.c_str());
                    sent.store(index + 1);
                }
            });
        for (int reopening = 0; reopening < Reopenings; ++reopening)
        {
            // Waits for an even share of the texts: 20000 / 101 = 198 before the first opening and
            // 100 * 20000 / 101 = 19801 before the last, so some texts may still follow the last
            // opening.
            while (sent.load() < (reopening + 1) * Texts / (Reopenings + 1))
            {
                std::this_thread::yield();
            }
            logger.OpenLogFile("trace" + std::to_string(reopening) + ".log", true);
            for (int filter = 0; filter < 40; ++filter) // the filter sets grow and rehash while texts are matched against them
            {
                // These filters match none of the texts sent, so a missing text cannot be blamed
                // on filtering.
                logger.AddMessageFilter("never in a text " + std::to_string(filter));
            }
            logger.RemoveMessageFilter("never in a text 0");
            logger.ClearMessageFilter();
        }
        reporter.join();
        logger.OpenLogFile("last.log", true); // closes the file the last texts went to

        // A text sent around a switch may land in either file, so the files are searched as one.
        std::string all;
        for (int reopening = 0; reopening < Reopenings; ++reopening)
        {
            all += Log("trace" + std::to_string(reopening) + ".log");
        }
        int missing = 0, doubled = 0;
        for (int index = 0; index < Texts; ++index)
        {
            const std::string text = "text#" + std::to_string(index) + "#";
            const size_t first = all.find(text);
            missing += first == std::string::npos;
            // Searching again from one character past the first hit finds a second copy, such as a
            // held text that was written at opening and also directly.
            doubled += first != std::string::npos && all.find(text, first + 1) != std::string::npos;
        }
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(doubled, 0);
    }
} // namespace
