/*
 * Runs the os_GetEnv console command through the console fixture and compares what reaches the
 * fixture's trace with an environment prepared beforehand. Both tests set variables with SetEnv,
 * perform the command, keep the reports whose window is os_GetEnv, and compare them as a whole
 * list, so a missing, extra or reordered line fails. The environment belongs to the process, so
 * the variables are unset again at the end.
 */
#include <VqCore/Utils/EnvUtils.h>

#include "Console/ConsoleFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using EnvCommand = VqTests::ConsoleFixture;

    TEST_F(EnvCommand, OsGetEnvIsAConsoleCommandPrintingEachName)
    {
        const VQ::ConsoleFunctorBase* command = m_console->FindCommand("os_GetEnv");
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(static_cast<VQ::u32>(command->GetFlags()), 0x101u);
        // rfind with position 0 can match only at the very start, so this is a prefix check; more
        // text may follow in the description.
        EXPECT_EQ(std::string(command->GetDesc()).rfind("Queries the OS for an environment variable", 0), 0u);

        ASSERT_TRUE(VQ::Utils::SetEnv("VQ_TEST_COMMAND_VALUE", "seven", true));
        // Unset first, in case the name is inherited from the surrounding environment: the
        // expected line has nothing after the equals sign.
        VQ::Utils::UnsetEnv("VQ_TEST_COMMAND_UNSET");
        m_console->PerformCommand("os_GetEnv VQ_TEST_COMMAND_VALUE VQ_TEST_COMMAND_UNSET");
        std::vector<std::string> lines;
        for (const auto& report : m_trace.Reports())
        {
            if (report.m_window == "os_GetEnv")
            {
                lines.push_back(report.m_message);
            }
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"VQ_TEST_COMMAND_VALUE=seven\n", "VQ_TEST_COMMAND_UNSET=\n"}));
        VQ::Utils::UnsetEnv("VQ_TEST_COMMAND_VALUE");
    }

    TEST_F(EnvCommand, OsGetEnvPrintsLongValuesWhole)
    {
        // Values around and past a page of text: a set variable must never print as if it were empty.
        for (const std::size_t length : { std::size_t(8180), std::size_t(8192), std::size_t(10000) })
        {
            const std::string value(length, 'v');
            ASSERT_TRUE(VQ::Utils::SetEnv("VQ_TEST_COMMAND_LONG", value.c_str(), true));
            // Reports of the previous length would otherwise stay in the trace and make the list
            // longer than one entry.
            m_trace.Clear();
            m_console->PerformCommand("os_GetEnv VQ_TEST_COMMAND_LONG");
            std::vector<std::string> lines;
            for (const auto& report : m_trace.Reports())
            {
                if (report.m_window == "os_GetEnv")
                {
                    lines.push_back(report.m_message);
                }
            }
            EXPECT_EQ(lines, std::vector<std::string>{ "VQ_TEST_COMMAND_LONG=" + value + "\n" }) << length << " characters";
            EXPECT_TRUE(m_trace.Asserts().empty()) << length << " characters";
        }
        VQ::Utils::UnsetEnv("VQ_TEST_COMMAND_LONG");
    }
} // namespace
