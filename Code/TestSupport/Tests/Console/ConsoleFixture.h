/*
 * Gives each test derived from the fixture its own console and logger, and keeps the emitted log
 * lines for the test to compare. A log event goes from the logger through the bound handler into a
 * vector, from which LoggedMessages picks the message texts. Set-up builds console, logger,
 * handler in that order, and tear-down undoes them in reverse.
 */
#pragma once
// A console set up as the application does it (registered as the IConsole
// instance, deferred functors linked), a logger registered after it, and a
// trace and log handler that record what reaches them.

#include <VqCore/Console/Console.h>
#include <VqCore/Console/LoggerSystemComponent.h>
#include <VqCore/Interface/Interface.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace VqTests
{
    struct LoggedLine
    {
        VQ::LogLevel m_level;
        // Owned copies of the handler's char pointers, so a line stays readable after its event
        // has returned.
        std::string m_message;
        std::string m_function;
    };

    //! Creates the console the way the application start-up does.
    inline std::unique_ptr<VQ::Console> CreateRegisteredConsole()
    {
        auto console = std::make_unique<VQ::Console>();
        EXPECT_TRUE(VQ::Interface<VQ::IConsole>::Register(console.get()).IsSuccess());
        // This flag is static and nothing here sets it back, so it is still true when the next
        // test creates its console.
        VQ::ConsoleFunctorBase::s_deferredHeadInvoked = true;
        console->LinkDeferredFunctors(VQ::ConsoleFunctorBase::s_deferredHead);
        return console;
    }

    // Leaves the caller's pointer null. A failed unregistration is reported, but the console is
    // destroyed all the same.
    inline void DestroyRegisteredConsole(std::unique_ptr<VQ::Console>& console)
    {
        EXPECT_TRUE(VQ::Interface<VQ::IConsole>::Unregister(console.get()).IsSuccess());
        console.reset();
    }

    class ConsoleFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_console = CreateRegisteredConsole();
            m_logger = std::make_unique<VQ::LoggerSystemComponent>();
            m_logHandler = VQ::LogEvent::Handler(
                [this](VQ::LogLevel level, const char* message, const char*, const char* function, int32_t)
                { m_logged.push_back({ level, message, function }); });
            m_logger->BindLogHandler(m_logHandler);
        }

        void TearDown() override
        {
            // Disconnected first, so nothing logged during the rest of the tear-down is recorded.
            m_logHandler.Disconnect();
            m_logger.reset();
            DestroyRegisteredConsole(m_console);
        }

        std::vector<std::string> LoggedMessages() const
        {
            std::vector<std::string> messages;
            for (const LoggedLine& line : m_logged)
            {
                messages.push_back(line.m_message);
            }
            return messages;
        }

        // Constructed with the fixture, so it exists before SetUp creates the console and outlasts
        // TearDown.
        VqTest::RecordingTrace m_trace;
        std::unique_ptr<VQ::Console> m_console;
        std::unique_ptr<VQ::LoggerSystemComponent> m_logger;
        VQ::LogEvent::Handler m_logHandler;
        std::vector<LoggedLine> m_logged;
    };
} // namespace VqTests
