#include "Console/ConsoleFixture.h"

#include <Tests/Support/CallbackMatrix.h>

#include <VqCore/Utils/TypeHash.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VqTests::ConsoleFixture;

    class LoggerTest : public ConsoleFixture
    {
    protected:
        static VQ::HashValue32 Hash(const std::string& tag)
        {
            return VQ::TypeHash32(reinterpret_cast<const VQ::u8*>(tag.data()), tag.size());
        }
    };

    TEST_F(LoggerTest, RegistersAsTheLoggerInstance)
    {
        EXPECT_EQ(VQ::ILogger::Find(), m_logger.get());
        m_logger->SetLogLevel(VQ::LogLevel::Notice);
        VQ::LogLevel level = VQ::LogLevel::Trace;
        VQ::ILoggerRequestBus::BroadcastResult(level, &VQ::ILogger::GetLogLevel);
        EXPECT_EQ(level, VQ::LogLevel::Notice);
        {
            // A second logger is refused by the registry and by the single-handler bus.
            VQ::LoggerSystemComponent second;
            EXPECT_EQ(VQ::ILogger::Find(), m_logger.get());
        }
        // The refused logger neither takes the bus from the registered one nor withdraws a registration it never had.
        EXPECT_EQ(VQ::ILogger::Find(), m_logger.get());
        level = VQ::LogLevel::Trace;
        VQ::ILoggerRequestBus::BroadcastResult(level, &VQ::ILogger::GetLogLevel);
        EXPECT_EQ(level, VQ::LogLevel::Notice) << "the registered logger lost the bus";
        ASSERT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_EQ(m_trace.Asserts()[0].rfind("Interface 'ILogger' already registered! [Found: ", 0), 0u);
    }

    TEST_F(LoggerTest, LevelsChooseTheTraceReport)
    {
        struct Case
        {
            VQ::LogLevel m_level;
            const char* m_kind;
        };
        const Case cases[] = {
            { VQ::LogLevel::Error, "error" },
            { VQ::LogLevel::Warn, "warning" },
            { VQ::LogLevel::Notice, "printf" },
            { VQ::LogLevel::Info, "printf" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(static_cast<int>(c.m_level));
            m_trace.Clear();
            m_logged.clear();
            m_logger->LogFormatted(c.m_level, "value %d", "caller.cpp", "Caller", 12, 7);
            EXPECT_EQ(m_trace.Messages(c.m_kind), std::vector<std::string>{ "value 7\n" });
            EXPECT_EQ(m_trace.Reports().front().m_window, "System");
            EXPECT_EQ(m_trace.Reports().size(), 1u);
            // The handler sees the message without the line feed, and the caller's place.
            ASSERT_EQ(m_logged.size(), 1u);
            EXPECT_EQ(m_logged[0].m_message, "value 7");
            EXPECT_EQ(m_logged[0].m_function, "Caller");
            EXPECT_EQ(m_logged[0].m_level, c.m_level);
        }
    }

    TEST_F(LoggerTest, LongMessagesAreCut)
    {
        const std::string longText(1500, 'a');
        m_logger->LogFormatted(VQ::LogLevel::Info, "%s", __FILE__, "Test", __LINE__, longText.c_str());
        ASSERT_EQ(m_logged.size(), 1u);
        EXPECT_EQ(m_logged[0].m_message, std::string(1000, 'a'));
    }

    TEST_F(LoggerTest, SetLevelCommand)
    {
        struct Case
        {
            const char* m_command;
            VQ::LogLevel m_expected;
            const char* m_error; // empty when none
        };
        const Case cases[] = {
            { "LoggerSystemComponent.SetLevel 0x5", VQ::LogLevel::Warn, "" },
            { "LoggerSystemComponent.SetLevel 8", VQ::LogLevel::Warn, "Invalid log level: 8" },
            { "LoggerSystemComponent.SetLevel 0", VQ::LogLevel::Warn, "Invalid log level: 0" },
            { "LoggerSystemComponent.SetLevel word", VQ::LogLevel::Warn, "Invalid log level: 0" },
            // Past the int range the value is told as it was given, not wrapped onto a valid level.
            { "LoggerSystemComponent.SetLevel 4294967301", VQ::LogLevel::Warn, "Invalid log level: 4294967301" },
            { "LoggerSystemComponent.SetLevel -4294967291", VQ::LogLevel::Warn, "Invalid log level: -4294967291" },
            { "loggersystemcomponent.setlevel", VQ::LogLevel::Warn, "" },
            { "LoggerSystemComponent.SetLevel 7", VQ::LogLevel::Fatal, "" },
            // Level 7 is above the error level, so the invalid value goes unlogged.
            { "LoggerSystemComponent.SetLevel 9", VQ::LogLevel::Fatal, "" },
            { "LoggerSystemComponent.SetLevel 1", VQ::LogLevel::Trace, "" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_command);
            m_logged.clear();
            EXPECT_TRUE(m_console->PerformCommand(c.m_command, VQ::ConsoleSilentMode::Silent).IsSuccess());
            EXPECT_EQ(m_logger->GetLogLevel(), c.m_expected);
            if (*c.m_error)
            {
                ASSERT_EQ(m_logged.size(), 1u);
                EXPECT_EQ(m_logged[0].m_message, c.m_error);
                EXPECT_EQ(m_logged[0].m_level, VQ::LogLevel::Error);
                EXPECT_EQ(m_logged[0].m_function, "SetLevel");
            }
            else
            {
                EXPECT_TRUE(m_logged.empty());
            }
        }
    }

    TEST_F(LoggerTest, TagCommandsEnableDisableAndToggle)
    {
        EXPECT_FALSE(m_logger->IsTagEnabled(Hash("NET_Rtt")));
        m_console->PerformCommand("LoggerSystemComponent.EnableLog NET_Rtt Other");
        EXPECT_TRUE(m_logger->IsTagEnabled(Hash("NET_Rtt")));
        EXPECT_TRUE(m_logger->IsTagEnabled(Hash("Other")));
        m_console->PerformCommand("LoggerSystemComponent.EnableLog NET_Rtt"); // already enabled
        m_console->PerformCommand("LoggerSystemComponent.DisableLog NET_Rtt");
        EXPECT_FALSE(m_logger->IsTagEnabled(Hash("NET_Rtt")));
        EXPECT_TRUE(m_logger->IsTagEnabled(Hash("Other")));

        m_console->PerformCommand("LoggerSystemComponent.ToggleLog NET_Rtt");
        EXPECT_TRUE(m_logger->IsTagEnabled(Hash("NET_Rtt")));
        m_console->PerformCommand("LoggerSystemComponent.ToggleLog NET_Rtt Other");
        EXPECT_FALSE(m_logger->IsTagEnabled(Hash("NET_Rtt")));
        EXPECT_FALSE(m_logger->IsTagEnabled(Hash("Other")));
    }

    TEST_F(LoggerTest, TagsSharingAFilterBitAreToldApart)
    {
        // Two tags whose hashes share their low ten bits.
        std::string first;
        std::string second;
        std::vector<std::string> byBit(1024);
        for (int i = 0; second.empty(); ++i)
        {
            const std::string tag = "tag" + std::to_string(i);
            std::string& slot = byBit[Hash(tag) & 1023];
            if (slot.empty())
            {
                slot = tag;
            }
            else
            {
                first = slot;
                second = tag;
            }
        }
        ASSERT_NE(Hash(first), Hash(second));

        m_logger->EnableLog({ first, second });
        m_logger->DisableLog({ first });
        EXPECT_FALSE(m_logger->IsTagEnabled(Hash(first)));
        EXPECT_TRUE(m_logger->IsTagEnabled(Hash(second))); // its bit survives the rebuild
        m_logger->DisableLog({ second });
        m_logger->EnableLog({ first });
        EXPECT_TRUE(m_logger->IsTagEnabled(Hash(first)));
        EXPECT_FALSE(m_logger->IsTagEnabled(Hash(second)));
    }

    TEST_F(LoggerTest, ATagJustEnabledStaysEnabledWhileAnotherIsDisabledElsewhere)
    {
        // Two tags on different filter bits: only a lost bit can make the first one read as off.
        const std::string mine = "Mine";
        std::string other;
        for (int i = 0; other.empty(); ++i)
        {
            const std::string tag = "other" + std::to_string(i);
            if ((Hash(tag) & 1023) != (Hash(mine) & 1023))
            {
                other = tag;
            }
        }
        std::atomic<bool> done{ false };
        std::thread churn(
            [&]
            {
                while (!done.load())
                {
                    m_logger->EnableLog({ other });
                    m_logger->DisableLog({ other });
                }
            });
        int lost = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int n = 0; n < 200000 && std::chrono::steady_clock::now() < deadline; ++n)
        {
            m_logger->EnableLog({ mine });
            // Nothing disables it before this question: the answer must be yes.
            if (!m_logger->IsTagEnabled(Hash(mine)))
            {
                ++lost;
            }
            m_logger->DisableLog({ mine });
        }
        done.store(true);
        churn.join();
        EXPECT_EQ(lost, 0);
    }

    TEST_F(LoggerTest, ATagEnabledFromTwoThreadsAtOnceIsDisabledByOneDisable)
    {
        const std::string tag = "Twice";
        constexpr int Rounds = 20000;
        std::barrier meet(2);
        int stillEnabled = 0;
        std::thread second(
            [&]
            {
                for (int round = 0; round < Rounds; ++round)
                {
                    meet.arrive_and_wait();
                    m_logger->EnableLog({ tag });
                    meet.arrive_and_wait();
                    meet.arrive_and_wait();
                }
            });
        for (int round = 0; round < Rounds; ++round)
        {
            meet.arrive_and_wait();
            m_logger->EnableLog({ tag });
            meet.arrive_and_wait();
            // Enabling an enabled tag changes nothing, so one disable ends it.
            m_logger->DisableLog({ tag });
            if (m_logger->IsTagEnabled(Hash(tag)))
            {
                ++stillEnabled;
                m_logger->DisableLog({ tag });
            }
            meet.arrive_and_wait();
        }
        second.join();
        EXPECT_EQ(stillEnabled, 0);
    }

    TEST_F(LoggerTest, EveryMessageLoggedFromManyThreadsAtOnceReachesTheHandler)
    {
        constexpr int Threads = 8;
        const char* rounds = std::getenv("VQ_RANDOM_ROUNDS");
        const int scale = rounds ? std::max(1, std::atoi(rounds)) : 1;
        const int perThread = 2000 * scale;
        // A slow machine logs fewer messages rather than taking longer; each one sent is checked.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(scale);
        std::vector<int> sent(Threads, 0);
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < Threads; ++t)
            {
                threads.emplace_back(
                    [this, t, perThread, deadline, &sent]
                    {
                        int n = 0;
                        for (; n < perThread && std::chrono::steady_clock::now() < deadline; ++n)
                        {
                            m_logger->LogFormatted(VQ::LogLevel::Info, "%d %d", __FILE__, "Worker", __LINE__, t, n);
                        }
                        sent[t] = n;
                    });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
        }
        // One thread's messages keep their order, whatever the others do meanwhile.
        std::vector<int> next(Threads, 0);
        for (const VqTests::LoggedLine& line : m_logged)
        {
            int t = -1;
            int n = -1;
            ASSERT_EQ(std::sscanf(line.m_message.c_str(), "%d %d", &t, &n), 2) << line.m_message;
            ASSERT_TRUE(t >= 0 && t < Threads) << line.m_message;
            ASSERT_EQ(n, next[t]) << "thread " << t;
            ++next[t];
        }
        EXPECT_EQ(next, sent);
        int total = 0;
        for (const int count : sent)
        {
            EXPECT_GT(count, 0);
            total += count;
        }
        EXPECT_EQ(m_trace.Printfs().size(), static_cast<std::size_t>(total));
    }

    // What a bound log handler does from inside a message: log again, ask the logger, unbind
    // itself or another, or destroy the logger. The logger goes on working.
    TEST(LoggerMatrix, WhatAHandlerDoesFromInsideAMessageLeavesTheLoggerWorking)
    {
        VqTest::RecordingTrace trace;
        VqTest::CallbackCalls<VQ::LoggerSystemComponent> calls;
        calls.make = [] { return std::make_unique<VQ::LoggerSystemComponent>(); };
        calls.subscribe = [](VQ::LoggerSystemComponent& logger, std::function<void()> callback) -> std::shared_ptr<void>
        {
            auto handler = std::make_shared<VQ::LogEvent::Handler>(
                [callback = std::move(callback)](VQ::LogLevel, const char*, const char*, const char*, int32_t) { callback(); });
            logger.BindLogHandler(*handler);
            return handler;
        };
        calls.trigger = [](VQ::LoggerSystemComponent& logger)
        { logger.LogFormatted(VQ::LogLevel::Warn, "%s", __FILE__, __func__, __LINE__, "matrix"); };
        calls.ask = [](VQ::LoggerSystemComponent& logger) { EXPECT_EQ(VQ::ILogger::Find(), &logger); };
        VqTest::RunCallbackMatrix(calls);
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }
} // namespace
