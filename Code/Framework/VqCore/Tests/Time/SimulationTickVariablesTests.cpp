/*
 * Checks the simulation tick console variables on their own, with no ITime registered. The tests
 * go through the fixture's console: they type a command or look a variable up by name, read the
 * stored value back as text and compare it with a table of cases. The variables are global, so a
 * test that changes one has to put it back.
 */
#include <VqCore/Interface/Interface.h>
#include <VqCore/Time/ITime.h>

#include "Console/ConsoleFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // No time system is registered here: the variables only store their values.
    class SimulationTickVariables : public VqTests::ConsoleFixture
    {
    protected:
        // An unknown name is recorded as a failure without a crash: EXPECT_NE lets the method go
        // on, and the null check then skips the read.
        std::string ValueText(const char* name)
        {
            VQ::CVarFixedString text;
            VQ::ConsoleFunctorBase* functor = m_console->FindCommand(name);
            EXPECT_NE(functor, nullptr) << name;
            if (functor)
            {
                functor->GetValueAsString(text);
            }
            return text.c_str();
        }
    };

    TEST_F(SimulationTickVariables, TickRateWarnsEvenWithoutATimeSystemAndOnlyOnAChange)
    {
        ASSERT_EQ(VQ::Interface<VQ::ITime>::Get(), nullptr);
        const std::string warning = "tick: Simulation tick rate limiting is currently disabled. Setting will not be applied.";
        struct Case
        {
            const char* command;
            const char* storedValue;
            std::size_t warnings;
        };
        const Case cases[] = {
            { "t_simulationTickRate 30", "30", 1 },
            { "t_simulationTickRate 30", "30", 0 }, // unchanged: no handler runs
            { "t_simulationTickRate 0", "0", 1 },
        };
        // The order of the rows matters: the second finds 30 already stored by the first, and the
        // last puts the rate back to 0, the value DefaultsAndDescriptions expects.
        for (const Case& c : cases)
        {
            // Warnings gather in the trace, so without this the second row would still see the
            // first row's warning and its count of 0 would fail.
            m_trace.Clear();
            EXPECT_TRUE(m_console->PerformCommand(c.command).IsSuccess()) << c.command;
            EXPECT_EQ(ValueText("t_simulationTickRate"), c.storedValue);
            const auto warnings = m_trace.Warnings();
            ASSERT_EQ(warnings.size(), c.warnings) << c.command;
            for (const std::string& text : warnings)
            {
                EXPECT_EQ(text, warning);
            }
        }
    }

    TEST_F(SimulationTickVariables, DefaultsAndDescriptions)
    {
        struct Case
        {
            const char* name;
            const char* value;
            const char* description;
        };
        const Case cases[] = {
            { "t_simulationTickScale", "1",
                "A scalar amount to adjust time passage by, 1.0 == realtime, 0.5 == half realtime, 2.0 == doubletime" },
            { "t_simulationTickDeltaOverride", "0",
                "If > 0, overrides the simulation tick delta time with the provided value (Milliseconds) and ignores any "
                "t_simulationTickScale value." },
            { "t_simulationTickRate", "0",
                "The minimum rate to force the game simulation tick to run. 0 for as fast as possible. 30 = ~33ms, 60 = ~16ms" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ValueText(c.name), c.value);
            VQ::ConsoleFunctorBase* functor = m_console->FindCommand(c.name);
            ASSERT_NE(functor, nullptr);
            EXPECT_STREQ(functor->GetDesc(), c.description) << c.name;
        }
    }
} // namespace
