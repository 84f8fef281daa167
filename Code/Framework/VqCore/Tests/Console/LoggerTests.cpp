#include "Console/ConsoleFixture.h"

#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Utils/TypeHash.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

    // The logger registers in its constructor and withdraws in its destructor; Activate and
    // Deactivate change nothing. Through every order of those calls, with a refused second logger
    // among them, the registry, the request bus and the console commands reach the one logger
    // that is registered, and nothing once none is.
    TEST(LoggerLifecycle, RegistrationFollowsEachLoggersLifetimeInEveryOrder)
    {
        VqTest::RecordingTrace trace;
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        // Which logger the registry, the bus and the SetLevel command reach, as "find/bus/command".
        const auto served = [&](const std::vector<VQ::LoggerSystemComponent*>& loggers)
        {
            // Each as its ILogger, the registry's and the bus's pointer.
            const auto name = [&](const void* logger) -> std::string
            {
                for (std::size_t i = 0; i < loggers.size(); ++i)
                {
                    if (static_cast<const void*>(static_cast<const VQ::ILogger*>(loggers[i])) == logger)
                    {
                        return std::to_string(i);
                    }
                }
                return logger ? "?" : "none";
            };
            for (VQ::LoggerSystemComponent* logger : loggers)
            {
                logger->SetLogLevel(VQ::LogLevel::Info);
            }
            std::string text = name(VQ::ILogger::Find()) + "/";
            VQ::ILoggerRequestBus::Broadcast(&VQ::ILogger::SetLogLevel, VQ::LogLevel::Warn);
            const void* reachedByBus = nullptr;
            const void* reachedByCommand = nullptr;
            for (VQ::LoggerSystemComponent* logger : loggers)
            {
                if (logger->GetLogLevel() == VQ::LogLevel::Warn)
                {
                    reachedByBus = static_cast<const VQ::ILogger*>(logger);
                }
            }
            text += name(reachedByBus) + "/";
            const bool ran = console->PerformCommand("LoggerSystemComponent.SetLevel 6", VQ::ConsoleSilentMode::Silent).IsSuccess();
            for (VQ::LoggerSystemComponent* logger : loggers)
            {
                if (logger->GetLogLevel() == VQ::LogLevel::Error)
                {
                    // Two loggers reached read as "?".
                    reachedByCommand = reachedByCommand ? static_cast<const void*>(&text) : static_cast<const VQ::ILogger*>(logger);
                }
            }
            return text + (ran ? name(reachedByCommand) : std::string("refused"));
        };

        auto first = std::make_unique<VQ::LoggerSystemComponent>();
        EXPECT_EQ(served({ first.get() }), "0/0/0");
        {
            SCOPED_TRACE("a refused second logger, gone again");
            auto second = std::make_unique<VQ::LoggerSystemComponent>();
            EXPECT_EQ(trace.Asserts().size(), 1u) << "the second registration is refused";
            EXPECT_EQ(VQ::ILogger::Find(), first.get());
            second.reset();
            EXPECT_EQ(served({ first.get() }), "0/0/0") << "the refused logger took the first one's place with it";
        }
        {
            SCOPED_TRACE("Activate and Deactivate in every order");
            const std::vector<std::vector<bool>> orders = {
                { false }, { true, true }, { true, false, false }, { true, false, true }, { false, true },
            };
            for (const std::vector<bool>& order : orders)
            {
                for (const bool activate : order)
                {
                    activate ? first->Activate() : first->Deactivate();
                }
                EXPECT_EQ(served({ first.get() }), "0/0/0") << ::testing::PrintToString(order);
            }
        }
        {
            SCOPED_TRACE("the logger destroyed, then another made");
            first.reset();
            EXPECT_EQ(served({}), "none/none/refused");
            auto next = std::make_unique<VQ::LoggerSystemComponent>();
            EXPECT_EQ(served({ next.get() }), "0/0/0");
            next.reset();
            EXPECT_EQ(served({}), "none/none/refused");
        }
        {
            SCOPED_TRACE("a refused logger that outlives the registered one");
            trace.Clear();
            auto registered = std::make_unique<VQ::LoggerSystemComponent>();
            auto refused = std::make_unique<VQ::LoggerSystemComponent>();
            EXPECT_EQ(trace.Asserts().size(), 1u);
            registered.reset();
            // The refused logger never registered: it is not found, and does not take the place now free.
            EXPECT_EQ(VQ::ILogger::Find(), nullptr);
            auto later = std::make_unique<VQ::LoggerSystemComponent>();
            EXPECT_EQ(VQ::ILogger::Find(), later.get());
            refused.reset();
            EXPECT_EQ(served({ later.get() }), "0/0/0") << "the refused logger withdrew the later one's registration";
            later.reset();
            EXPECT_EQ(served({}), "none/none/refused");
        }
        EXPECT_EQ(trace.Asserts().size(), 1u) << ::testing::PrintToString(trace.Asserts());
        VqTests::DestroyRegisteredConsole(console);
    }

    // BindLogHandler is the start and the handler's Disconnect its inverse; a handler without a
    // callback is the bind that fails. The handler outlives its logger: the destructor rows destroy
    // the logger with it bound.
    TEST(LoggerLifecycle, BindingAHandlerHoldsThroughEveryOrderOfTheLifecycleMatrix)
    {
        VqTest::RecordingTrace trace;
        struct Bound
        {
            // Declared before the logger, so destroyed after it.
            VQ::LogEvent::Handler m_handler;
            VQ::LogEvent::Handler m_withoutCallback;
            int m_heard = 0;
            std::unique_ptr<VQ::LoggerSystemComponent> m_logger = std::make_unique<VQ::LoggerSystemComponent>();
        };
        VqTest::LifecycleCalls<Bound> calls;
        calls.make = []
        {
            auto bound = std::make_unique<Bound>();
            Bound* const raw = bound.get();
            bound->m_handler = VQ::LogEvent::Handler([raw](VQ::LogLevel, const char*, const char*, const char*, int32_t) { ++raw->m_heard; });
            return bound;
        };
        calls.start = [](Bound& bound)
        {
            bound.m_logger->BindLogHandler(bound.m_handler);
            return bound.m_handler.IsConnected();
        };
        calls.stop = [](Bound& bound) { bound.m_handler.Disconnect(); };
        calls.failingStart = [](Bound& bound)
        {
            bound.m_logger->BindLogHandler(bound.m_withoutCallback);
            return bound.m_withoutCallback.IsConnected();
        };
        calls.state = [](Bound& bound)
        {
            const int before = bound.m_heard;
            bound.m_logger->LogFormatted(VQ::LogLevel::Info, "%s", __FILE__, "State", __LINE__, "probe");
            return std::string("bound=") + (bound.m_handler.IsConnected() ? "yes" : "no") + ";heard=" +
                std::to_string(bound.m_heard - before) + ";other=" + (bound.m_withoutCallback.IsConnected() ? "bound" : "unbound");
        };
        VqTest::RunLifecycleMatrix(calls);
        // A refusal of each second bind, and one of each bind without a callback, in the order of the rows.
        const std::string twice = "Handler is already registered to an event, binding a handler to multiple events is unsupported";
        const std::string null = "Handler callback is null";
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ twice, null, null, null, twice, null }));
    }

    // A handler bound when its logger goes is left unbound, not pointing into the freed logger: it
    // disconnects and is destroyed safely, and binds to the next logger, which alone it then hears.
    TEST(LoggerLifecycle, AHandlerBoundWhenItsLoggerGoesIsUnboundAndBindsToTheNext)
    {
        VqTest::RecordingTrace trace;
        std::vector<std::string> heard;
        auto handler = std::make_unique<VQ::LogEvent::Handler>(
            [&heard](VQ::LogLevel, const char* message, const char*, const char*, int32_t) { heard.emplace_back(message); });
        auto bystander = std::make_unique<VQ::LogEvent::Handler>([](VQ::LogLevel, const char*, const char*, const char*, int32_t) {});
        {
            VQ::LoggerSystemComponent logger;
            logger.BindLogHandler(*handler);
            logger.BindLogHandler(*bystander);
            logger.LogFormatted(VQ::LogLevel::Info, "%s", __FILE__, "Test", __LINE__, "first");
        }
        EXPECT_FALSE(handler->IsConnected());
        EXPECT_FALSE(bystander->IsConnected());
        handler->Disconnect(); // the stop after the logger took the connection with it
        bystander.reset();     // destroying a handler of a logger already gone
        {
            VQ::LoggerSystemComponent next;
            next.BindLogHandler(*handler);
            EXPECT_TRUE(handler->IsConnected());
            next.LogFormatted(VQ::LogLevel::Info, "%s", __FILE__, "Test", __LINE__, "second");
        }
        EXPECT_FALSE(handler->IsConnected());
        handler.reset();
        EXPECT_EQ(heard, (std::vector<std::string>{ "first", "second" }));
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }

    // Enabling a tag is the start and disabling it the inverse, by the console commands and by the
    // helpers: twice, without the other, again afterwards. A second tag on another filter bit shows a
    // disable that reached too far.
    TEST(LoggerLifecycle, EnablingATagHoldsThroughEveryOrderOfTheLifecycleMatrix)
    {
        VqTest::RecordingTrace trace;
        const auto hash = [](const std::string& tag) { return VQ::TypeHash32(reinterpret_cast<const VQ::u8*>(tag.data()), tag.size()); };
        const std::string tag = "NET_Rtt";
        std::string neighbour;
        for (int i = 0; neighbour.empty(); ++i)
        {
            const std::string candidate = "other" + std::to_string(i);
            if ((hash(candidate) & 1023) != (hash(tag) & 1023))
            {
                neighbour = candidate;
            }
        }
        const struct
        {
            const char* m_name;
            std::function<void(VQ::LoggerSystemComponent&)> m_enable;
            std::function<void(VQ::LoggerSystemComponent&)> m_disable;
        } rows[] = {
            { "the console commands", [&](VQ::LoggerSystemComponent& logger) { logger.EnableLog({ tag }); },
                [&](VQ::LoggerSystemComponent& logger) { logger.DisableLog({ tag }); } },
            { "the helpers", [&](VQ::LoggerSystemComponent& logger) { logger.EnableLogHelper(hash(tag)); },
                [&](VQ::LoggerSystemComponent& logger) { logger.DisableLogHelper(hash(tag)); } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            VqTest::LifecycleCalls<VQ::LoggerSystemComponent> calls;
            calls.make = [&]
            {
                auto logger = std::make_unique<VQ::LoggerSystemComponent>();
                logger->EnableLog({ neighbour });
                return logger;
            };
            calls.start = [&](VQ::LoggerSystemComponent& logger)
            {
                row.m_enable(logger);
                return logger.IsTagEnabled(hash(tag));
            };
            calls.stop = row.m_disable;
            calls.state = [&](VQ::LoggerSystemComponent& logger)
            {
                return std::string(logger.IsTagEnabled(hash(tag)) ? "on" : "off") + "/" +
                    (logger.IsTagEnabledHelper(hash(tag)) ? "listed" : "unlisted") + "/" + (logger.IsTagEnabled(hash(neighbour)) ? "on" : "off");
            };
            VqTest::RunLifecycleMatrix(calls);
        }
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }

    // The logger's commands are registered with the console for the logger's lifetime, and the
    // console may go first: the commands then wait for the next console, which reaches the logger,
    // and the logger going before that console withdraws them from it.
    TEST(LoggerLifecycle, TheCommandsOfALoggerThatOutlivesItsConsoleReachItFromTheNext)
    {
        VqTest::RecordingTrace trace;
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        auto logger = std::make_unique<VQ::LoggerSystemComponent>();
        VqTests::DestroyRegisteredConsole(console);
        console = VqTests::CreateRegisteredConsole();
        EXPECT_TRUE(console->PerformCommand("LoggerSystemComponent.SetLevel 5", VQ::ConsoleSilentMode::Silent).IsSuccess());
        EXPECT_EQ(logger->GetLogLevel(), VQ::LogLevel::Warn);
        logger.reset();
        EXPECT_FALSE(console->PerformCommand("LoggerSystemComponent.SetLevel 6", VQ::ConsoleSilentMode::Silent).IsSuccess())
            << "a command of the logger gone is still registered";
        VqTests::DestroyRegisteredConsole(console);
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }
} // namespace
