// What the launcher hands the importer is taken only when it is what the
// launcher hands over: a whole process id of a sibling, and pipes.

#include <Importer/Validation/ValidatorHandoff.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
    using mujoco::HandoffVariable;

    TEST(ValidatorHandoff, OnlyAWholePositiveDecimalIdIsAnId)
    {
        struct Case
        {
            const char* text;
            bool taken;
            pid_t pid;
        };
        const Case cases[] = {
            { "1234", true, 1234 }, { "1", true, 1 },   { nullptr, false, 0 }, { "", false, 0 },      { "0", false, 0 },
            { "-5", false, 0 },     { "+5", false, 0 }, { " 5", false, 0 },    { "5 ", false, 0 },    { "12x", false, 0 },
            { "0x10", false, 0 },   { "99999999999999999999", false, 0 },
        };
        for (const Case& c : cases)
        {
            pid_t pid = -7;
            EXPECT_EQ(c.taken, mujoco::ParseHandoffPid(c.text, pid)) << (c.text ? c.text : "(null)");
            EXPECT_EQ(c.taken ? c.pid : -7, pid) << (c.text ? c.text : "(null)");
        }
    }

    TEST(ValidatorHandoff, WhatItWritesItReads)
    {
        char buffer[64];
        ASSERT_TRUE(mujoco::FormatHandoff(4194303, buffer, sizeof buffer));
        EXPECT_EQ(std::string(HandoffVariable) + "=4194303", buffer);
        pid_t pid = 0;
        EXPECT_TRUE(mujoco::ParseHandoffPid(buffer + std::string(HandoffVariable).size() + 1, pid));
        EXPECT_EQ(4194303, pid);
        char small[sizeof "VQ_MUJOCO_VALIDATOR=12"];
        EXPECT_FALSE(mujoco::FormatHandoff(4194303, small, sizeof small));
        EXPECT_TRUE(mujoco::FormatHandoff(12, small, sizeof small));
    }

    // This process's own id, its parent's, the first process's and a child
    // of its own are no sibling: nothing is taken, no descriptor touched, and
    // the variable is gone all the same.
    TEST(ValidatorHandoff, AProcessThatIsNoSiblingIsNotTaken)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::pause();
            ::_exit(0);
        }
        const int flagsBefore[3] = { ::fcntl(3, F_GETFD), ::fcntl(4, F_GETFD), ::fcntl(5, F_GETFD) };
        for (const pid_t named : { ::getpid(), ::getppid(), pid_t{ 1 }, child })
        {
            ASSERT_EQ(0, ::setenv(HandoffVariable, std::to_string(named).c_str(), 1));
            mujoco::HandedOverValidator validator;
            EXPECT_FALSE(mujoco::TakeHandedOverValidator(validator)) << named;
            EXPECT_EQ(-1, validator.pid);
            EXPECT_EQ(nullptr, std::getenv(HandoffVariable)) << named;
        }
        const int flagsAfter[3] = { ::fcntl(3, F_GETFD), ::fcntl(4, F_GETFD), ::fcntl(5, F_GETFD) };
        EXPECT_EQ(std::vector<int>(flagsBefore, flagsBefore + 3), std::vector<int>(flagsAfter, flagsAfter + 3));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
} // namespace
