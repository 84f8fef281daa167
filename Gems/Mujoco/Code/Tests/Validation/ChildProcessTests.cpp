#include <Importer/Validation/ChildProcess.h>

#include <Common/TempFolder.h>

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
    using mujoco::ChildProcess;
    using namespace std::chrono_literals;

    ChildProcess::Clock::time_point In(std::chrono::milliseconds duration)
    {
        return ChildProcess::Clock::now() + duration;
    }

    TEST(MujocoChildProcess, ArgumentsReachTheProgramVerbatimWithoutAShell)
    {
        MujocoTest::TempFolder folder;
        const std::string marker = (folder.Path() / "injected").string();
        const std::vector<std::string> arguments = {
            "a b", "'quoted'", "\"double\"", "$(touch " + marker + ")", "; touch " + marker, "é ü", "*"};

        ChildProcess child;
        std::vector<std::string> argv = {"printf"};
        argv.push_back("%s\\n");
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(child.Start("/usr/bin/printf", argv)) << child.Error();
        for (const std::string& expected : arguments)
        {
            std::string line;
            ASSERT_EQ(child.ReadLine(line, In(5s)), ChildProcess::Status::Ok);
            EXPECT_EQ(line, expected);
        }
        std::string line;
        EXPECT_EQ(child.ReadLine(line, In(5s)), ChildProcess::Status::Closed);
        EXPECT_EQ(child.Finish(In(5s)), 0);
        EXPECT_FALSE(std::filesystem::exists(marker));
    }

    TEST(MujocoChildProcess, SilentChildTimesOutAndIsKilled)
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sleep", {"sleep", "30"})) << child.Error();
        const auto started = ChildProcess::Clock::now();
        std::string line;
        EXPECT_EQ(child.ReadLine(line, In(200ms)), ChildProcess::Status::TimedOut);
        child.Kill();
        EXPECT_FALSE(child.IsRunning());
        EXPECT_LT(ChildProcess::Clock::now() - started, 3s);
    }

    TEST(MujocoChildProcess, WritingToAChildThatEndedReportsClosed)
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/true", {"true"})) << child.Error();
        std::string line;
        EXPECT_EQ(child.ReadLine(line, In(5s)), ChildProcess::Status::Closed);
        // Without the guard against SIGPIPE this ends the test program.
        EXPECT_EQ(child.Write(std::string(1 << 20, 'x'), In(5s)), ChildProcess::Status::Closed);
    }

    TEST(MujocoChildProcess, LinesAreEchoedBackAndStandardErrorIsKept)
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sh", {"sh", "-c", "echo oops >&2; while read l; do echo \"<$l>\"; done"})) << child.Error();
        for (const std::string text : {"one", "two words"})
        {
            ASSERT_EQ(child.Write(text + "\n", In(5s)), ChildProcess::Status::Ok);
            std::string line;
            ASSERT_EQ(child.ReadLine(line, In(5s)), ChildProcess::Status::Ok);
            EXPECT_EQ(line, "<" + text + ">");
        }
        EXPECT_EQ(child.Finish(In(5s)), 0);
        EXPECT_EQ(child.ErrorOutput(), "oops\n");
    }

    TEST(MujocoChildProcess, MissingProgramIsReported)
    {
        ChildProcess child;
        EXPECT_FALSE(child.Start("/nonexistent/program", {"program"}));
        EXPECT_NE(child.Error().find("/nonexistent/program"), std::string::npos) << child.Error();
        EXPECT_FALSE(child.IsRunning());
    }
} // namespace
