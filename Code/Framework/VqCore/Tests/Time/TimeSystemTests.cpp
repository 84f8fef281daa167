/*
 * Drives VQ::TimeSystem with clocks the tests control and checks elapsed time, tick deltas, the
 * settings shared with the console variables, and registration. The fixture builds one registered
 * time system on a clock that stands still until a test adds to it, so expected times can be
 * exact. Settings travel both ways, from a typed command into the registered instance and from its
 * setters back to the variable, and several tests compare the two sides. Further instances built
 * inside tests are private or refused, and must leave the registered one alone. The last test
 * swaps in a self-advancing clock and reads it from several threads.
 */
#include <VqCore/Time/TimeSystem.h>

#include <VqCore/Interface/Interface.h>

#include "Console/ConsoleFixture.h"

#include <Tests/Support/StressDuration.h>

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using VQ::TimeMs;
    using VQ::TimeUs;

    // The time system takes its clock as a plain function, which can carry no state of its own, so
    // the current reading lives here. Tests move time by adding microseconds to it.
    VQ::s64 s_clockUs = 0;
    VQ::s64 TestClock() { return s_clockUs; }

    //! A clock that moves one microsecond at every reading, from any thread.
    std::atomic<VQ::s64> s_tickingClockUs{ 0 };
    // fetch_add returns the value before the addition, so adding 1 gives the new reading: from 0
    // the first call returns 1 and leaves 1 stored. No two calls can return the same number,
    // whichever threads make them.
    VQ::s64 TickingClock() { return s_tickingClockUs.fetch_add(1) + 1; }

    constexpr VQ::s64 Us(TimeUs time) { return static_cast<VQ::s64>(time); }
    constexpr VQ::s64 Ms(TimeMs time) { return static_cast<VQ::s64>(time); }

    //! A time system on a clock the test moves; the console variables it
    //! steers are global, so each test puts them back.
    class TimeSystemFixture : public VqTests::ConsoleFixture
    {
    protected:
        // The clock is set before the time system is built, because elapsed time counts from
        // construction. Starting at 1000000 instead of 0 also tells a raw clock reading apart from
        // an elapsed time, which starts near 0.
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            s_clockUs = 1000000;
            m_time = std::make_unique<VQ::TimeSystem>(&TestClock);
        }
        // The setters have to run while m_time is still registered, since that is what carries the
        // values into the global variables. The tick rate is not reset here: tests that type a
        // rate at the console type 0 again before they end.
        void TearDown() override
        {
            m_time->SetSimulationTickScale(1.0f);
            m_time->SetSimulationTickDeltaOverride(TimeMs{ 0 });
            m_time.reset();
            ConsoleFixture::TearDown();
        }

        // A missing variable is recorded as a failure and the null check skips the read, so the
        // caller's own comparison still runs.
        std::string ValueText(const char* name)
        {
            VQ::ConsoleFunctorBase* functor = m_console->FindCommand(name);
            EXPECT_NE(functor, nullptr) << name;
            VQ::CVarFixedString text;
            if (functor)
            {
                functor->GetValueAsString(text);
            }
            return text.c_str();
        }

        // Built with the default registration, so this is the instance that the console variables
        // steer and that Interface and the bus return.
        std::unique_ptr<VQ::TimeSystem> m_time;
    };

    TEST_F(TimeSystemFixture, ElapsedTimeFollowsTheScaleAndAdvancesAtLeastOneMicrosecond)
    {
        struct Case
        {
            float m_scale;
            VQ::s64 m_stepUs;
            VQ::s64 m_expectedUs;
        };
        // The product is cut to whole microseconds with a floor of one: 1000 at scale 0.0001 is
        // 0.1, which counts as 1. With a scale other than 1 the floor holds even when the clock
        // stood still, as in { 0.5f, 0, 1 }, while at scale 1 a still clock gives 0.
        const Case cases[] = {
            { 1.0f, 1000, 1000 }, { 0.5f, 1000, 500 }, { 2.0f, 1500, 3000 }, { 0.0001f, 1000, 1 }, { 0.5f, 0, 1 }, { 1.0f, 0, 0 },
        };
        for (const Case& c : cases)
        {
            m_time->SetSimulationTickScale(c.m_scale);
            // Read after the scale is set, so anything this reading itself adds, such as the
            // one-microsecond floor, falls outside the measured difference.
            const VQ::s64 before = Us(m_time->GetElapsedTimeUs());
            const VQ::s64 realBefore = Us(m_time->GetRealElapsedTimeUs());
            s_clockUs += c.m_stepUs;
            EXPECT_EQ(Us(m_time->GetElapsedTimeUs()) - before, c.m_expectedUs) << "scale " << c.m_scale;
            EXPECT_EQ(Us(m_time->GetRealElapsedTimeUs()) - realBefore, c.m_stepUs) << "scale " << c.m_scale;
        }
    }

    // The scale comes from the console as text, where "nan", "inf" and "1e30" all parse:
    // time may then run at its slowest or fastest, but never backwards or wrapped round.
    TEST_F(TimeSystemFixture, ScalesWithoutAFiniteProductNeitherRewindNorWrapTheClock)
    {
        for (const char* scale : { "nan", "inf", "1e30", "3e38" })
        {
            SCOPED_TRACE(scale);
            m_console->PerformCommand((std::string("t_simulationTickScale ") + scale).c_str());
            // Guards the rest of the pass: had the console refused the text, the scale would still
            // be 1 and the checks below would say nothing about extreme values. NaN passes as
            // well, since it is unequal to every number.
            ASSERT_NE(m_time->GetSimulationTickScale(), 1.0f);
            // A new instance for each scale starts from a low elapsed time, so a clock driven to
            // its limit by one scale does not carry over to the next. The scale acts on private
            // instances too: at scale 1 each step below would add 1000000, not the 1 expected for
            // NaN.
            VQ::TimeSystem time(&TestClock, VQ::TimeSystem::Registration::Private);
            VQ::s64 previous = Us(time.GetElapsedTimeUs());
            for (int reading = 0; reading < 3; ++reading)
            {
                s_clockUs += 1000000;
                const VQ::s64 now = Us(time.GetElapsedTimeUs());
                const VQ::s64 tick = Us(time.AdvanceTickDeltaTimes());
                EXPECT_GE(now, previous);
                EXPECT_GE(tick, 1);
                if (scale[0] == 'n')
                {
                    EXPECT_EQ(now - previous, 1); // a NaN product falls to the one-microsecond floor
                }
                else if (reading == 0)
                {
                    // A huge scale may take the clock to its upper limit in the first step. After
                    // that it can stand still, so later readings are held only to not falling
                    // back.
                    EXPECT_GT(now, previous);
                }
                previous = now;
            }
            m_time->SetSimulationTickScale(1.0f);
            // Leaving NaN is the delicate case: ordered comparisons with NaN are false, so a
            // setter that stored a value only when it differed by more than some tolerance would
            // keep the NaN for good.
            EXPECT_EQ(m_time->GetSimulationTickScale(), 1.0f) << "the scale cannot be set back";
        }

        // The same holds for an override beyond any count of microseconds.
        m_console->PerformCommand("t_simulationTickDeltaOverride 9223372036854775807");
        // The typed number is in milliseconds, and multiplying it by 1000 would overflow. The
        // result stops at the largest s64, and the tick delta below hands out that same value.
        EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), std::numeric_limits<VQ::s64>::max());
        EXPECT_EQ(Us(m_time->AdvanceTickDeltaTimes()), std::numeric_limits<VQ::s64>::max());
    }

    TEST_F(TimeSystemFixture, MillisecondsAreMicrosecondsDividedAndTheDebugSettersChangeNothing)
    {
        // Milliseconds are cut, not rounded: 2999 microseconds read as 2, and the one microsecond
        // added further down makes 3000, which reads as 3.
        s_clockUs += 2999;
        EXPECT_EQ(Ms(m_time->GetElapsedTimeMs()), 2);
        EXPECT_EQ(Ms(m_time->GetRealElapsedTimeMs()), 2);
        m_time->SetElapsedTimeMsDebug(TimeMs{ 5000 });
        m_time->SetElapsedTimeUsDebug(TimeUs{ 5000000 });
        // Read in microseconds so that either debug setter taking effect would show: both passed
        // the same moment, 5000000, in their own units.
        EXPECT_EQ(Us(m_time->GetElapsedTimeUs()), 2999);
        s_clockUs += 1;
        EXPECT_EQ(Ms(m_time->GetElapsedTimeMs()), 3);
    }

    TEST_F(TimeSystemFixture, TickDeltasMeasureFromTheLastTickWithOverrideAndScale)
    {
        s_clockUs += 700; // the first tick measures from construction
        EXPECT_EQ(Us(m_time->AdvanceTickDeltaTimes()), 700);
        EXPECT_EQ(Us(m_time->GetRealTickDeltaTimeUs()), 700);
        // The last tick time is the raw clock reading, here 1000700, and not the 700 elapsed since
        // construction.
        EXPECT_EQ(Us(m_time->GetLastSimulationTickTime()), s_clockUs);

        m_time->SetSimulationTickScale(2.0f);
        s_clockUs += 1000;
        EXPECT_EQ(Us(m_time->AdvanceTickDeltaTimes()), 2000);
        // Scale touches the simulation delta alone: the clock moved 1000, which gives 2000
        // simulated and 1000 real.
        EXPECT_EQ(Us(m_time->GetSimulationTickDeltaTimeUs()), 2000);
        EXPECT_EQ(Us(m_time->GetRealTickDeltaTimeUs()), 1000);

        m_time->SetSimulationTickScale(0.0001f);
        s_clockUs += 100;
        // 100 microseconds at scale 0.0001 come to 0.01, so the one-microsecond floor applies to
        // tick deltas as it does to elapsed time.
        EXPECT_EQ(Us(m_time->AdvanceTickDeltaTimes()), 1);

        m_time->SetSimulationTickDeltaOverride(TimeMs{ 16 });
        // One step is shorter and one longer than the 16 ms override, and both give 16000. The
        // scale is still 0.0001 here, so a scaled override would come out as 1.
        for (VQ::s64 step : { 1, 50000 })
        {
            s_clockUs += step;
            EXPECT_EQ(Us(m_time->AdvanceTickDeltaTimes()), 16000);
            EXPECT_EQ(Us(m_time->GetRealTickDeltaTimeUs()), step);
        }

        // The microsecond overload can express an override below one millisecond, which the
        // millisecond variable cannot show.
        m_time->SetSimulationTickDeltaOverride(TimeUs{ 250 });
        EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), 250);
        s_clockUs += 9;
        EXPECT_EQ(Us(m_time->AdvanceTickDeltaTimes()), 250);
        // No tick rate is set in this test, and the limiter leaves the last tick time where the
        // tick above put it.
        m_time->ApplyTickRateLimiterIfNeeded();
        EXPECT_EQ(s_clockUs, Us(m_time->GetLastSimulationTickTime()));
    }

    TEST_F(TimeSystemFixture, EveryScaleChangeIsStoredHoweverSmall)
    {
        // The step away from 1 and the step back are both 0.0005, so a change test with a coarser
        // tolerance would drop one or the other. The text has to show the same digits, not a
        // rounded 1.
        m_time->SetSimulationTickScale(1.0005f);
        EXPECT_EQ(m_time->GetSimulationTickScale(), 1.0005f);
        EXPECT_EQ(ValueText("t_simulationTickScale"), "1.0005");
        m_time->SetSimulationTickScale(1.0f);
        EXPECT_EQ(m_time->GetSimulationTickScale(), 1.0f);
        s_clockUs += 1000;
        EXPECT_EQ(Us(m_time->AdvanceTickDeltaTimes()), 1000);

        m_time->SetSimulationTickScale(0.25f);
        EXPECT_EQ(m_time->GetSimulationTickScale(), 0.25f);
        EXPECT_EQ(ValueText("t_simulationTickScale"), "0.25");
    }

    TEST_F(TimeSystemFixture, TickRateKeepsTheMagnitudeAndItsPeriod)
    {
        struct Case
        {
            int m_rate;
            int m_expectedRate;
            VQ::s64 m_expectedPeriodUs;
        };
        // The period is 1000000 divided by the rate, cut to whole microseconds: 30 gives 33333 and
        // 60 gives 16666. Rate 0 means no limit and gives period 0 without a division. The
        // smallest int has no positive counterpart, so its magnitude becomes the largest int,
        // whose period is cut to 0.
        for (const Case& c : { Case{ 30, 30, 33333 }, Case{ -60, 60, 16666 }, Case{ 1, 1, 1000000 }, Case{ 0, 0, 0 },
                 Case{ std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0 } })
        {
            m_time->SetSimulationTickRate(c.m_rate);
            EXPECT_EQ(m_time->GetSimulationTickRate(), c.m_expectedRate);
            EXPECT_EQ(Us(m_time->GetMinimumSimulationTickPeriodUs()), c.m_expectedPeriodUs) << c.m_rate;
        }
    }

    TEST_F(TimeSystemFixture, ConsoleVariablesSteerTheRegisteredTimeSystem)
    {
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickDeltaOverride 16").IsSuccess());
        EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), 16000);
        // Text that is no number is refused as a whole: the variable keeps 16 and the time system
        // keeps 16000, so the two still agree.
        m_console->PerformCommand("t_simulationTickDeltaOverride sixteen");
        EXPECT_EQ(ValueText("t_simulationTickDeltaOverride"), "16");
        EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), 16000);

        VQ::CVarFixedString replication;
        // The name and the value come out joined in the form of a console command.
        EXPECT_TRUE(m_console->FindCommand("t_simulationTickDeltaOverride")->GetNameValueString(replication));
        EXPECT_STREQ(replication.c_str(), "t_simulationTickDeltaOverride 16");

        // Setting through the interface writes the variable back.
        m_time->SetSimulationTickDeltaOverride(TimeMs{ 20 });
        EXPECT_EQ(ValueText("t_simulationTickDeltaOverride"), "20");
        EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), 20000);

        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickScale 0.5").IsSuccess());
        // 0.5 has an exact float representation, so the parsed text can be compared for equality.
        EXPECT_EQ(m_time->GetSimulationTickScale(), 0.5f);

        // Drops whatever earlier commands traced, so that the count of one below belongs to the
        // rate command alone.
        m_trace.Clear();
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickRate -30").IsSuccess());
        EXPECT_EQ(m_time->GetSimulationTickRate(), 30);
        EXPECT_EQ(Us(m_time->GetMinimumSimulationTickPeriodUs()), 33333);
        // An ASSERT, because the next line indexes the first warning.
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_EQ(m_trace.Warnings()[0], "tick: Simulation tick rate limiting is currently disabled. Setting will not be applied.");
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickRate 0").IsSuccess());
    }

    // Values at the ends of each variable's type, typed at the console, reach the registered time system and
    // end there: no overflow into a negative period, and the variable shows what was typed.
    TEST_F(TimeSystemFixture, ConsoleValuesAtTheLimitsOfTheirTypesEndInTheTimeSystem)
    {
        struct Case
        {
            const char* m_command;
            const char* m_variable;
            const char* m_shown;
        };
        const Case cases[] = {
            { "t_simulationTickDeltaOverride 9223372036854775807", "t_simulationTickDeltaOverride", "9223372036854775807" },
            { "t_simulationTickDeltaOverride -9223372036854775808", "t_simulationTickDeltaOverride", "-9223372036854775808" },
            { "t_simulationTickRate -2147483648", "t_simulationTickRate", "-2147483648" },
            { "t_simulationTickRate 2147483647", "t_simulationTickRate", "2147483647" },
        };
        for (const Case& c : cases)
        {
            EXPECT_TRUE(m_console->PerformCommand(c.m_command).IsSuccess()) << c.m_command;
            EXPECT_EQ(ValueText(c.m_variable), c.m_shown) << c.m_command;
        }
        // Each variable is typed twice in the table, so the last row for each one is in force
        // here: the lowest override and the highest rate. The override saturates at the smallest
        // s64 where multiplying by 1000 would overflow.
        EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), std::numeric_limits<VQ::s64>::min());
        EXPECT_EQ(m_time->GetSimulationTickRate(), std::numeric_limits<int>::max());
        // 1000000 divided by the largest int is cut to 0, which is allowed. A negative period
        // would mean that the arithmetic had wrapped.
        EXPECT_GE(Us(m_time->GetMinimumSimulationTickPeriodUs()), 0);
        // The table overwrote the upper limit before it could be checked, so it is typed once
        // more. This also takes the override straight from one end of its range to the other.
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickDeltaOverride 9223372036854775807").IsSuccess());
        EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), std::numeric_limits<VQ::s64>::max());
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickRate 0").IsSuccess());
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickDeltaOverride 0").IsSuccess());
        EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), 0);
    }

    // Whatever the console makes of text typed in other notations (hexadecimal, a fraction for an integer,
    // a decimal comma, a sign, blanks), the registered time system runs by exactly the value it shows.
    TEST_F(TimeSystemFixture, TextInOtherNotationsEndsInTheTimeSystemAsTheConsoleShowsIt)
    {
        const char* const commands[] = {
            "t_simulationTickRate 0x1E", "t_simulationTickRate 30.7", "t_simulationTickRate +45", "t_simulationTickRate  -7 ",
            "t_simulationTickDeltaOverride 0x10", "t_simulationTickDeltaOverride 12.9", "t_simulationTickDeltaOverride -5",
            "t_simulationTickScale 2,5", "t_simulationTickScale 0.25", "t_simulationTickScale 1e-3", "t_simulationTickScale -2",
        };
        for (const char* command : commands)
        {
            m_console->PerformCommand(command); // refused or taken: the pair must agree either way
            const std::string rate = ValueText("t_simulationTickRate");
            // Held in a long long so that negating it below cannot overflow, which negating the
            // smallest int as an int would do.
            const long long shownRate = std::stoll(rate);
            // All three settings are compared after every command, so a command that disturbed a
            // variable other than its own would be caught too.
            EXPECT_EQ(static_cast<long long>(m_time->GetSimulationTickRate()), shownRate < 0 ? -shownRate : shownRate) << command;
            const long long shownOverride = std::stoll(ValueText("t_simulationTickDeltaOverride"));
            // The variable counts milliseconds and the time system microseconds: a shown -5 has to
            // be in force as -5000, sign included.
            EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), shownOverride * 1000) << command;
            float shownScale = 0.0f;
            const std::string scale = ValueText("t_simulationTickScale");
            // from_chars ignores the locale, so a point is read as the decimal separator on any
            // machine. If nothing parses, shownScale stays 0 and the comparison below shows the
            // mismatch.
            std::from_chars(scale.data(), scale.data() + scale.size(), shownScale);
            EXPECT_EQ(m_time->GetSimulationTickScale(), shownScale) << command << " shows " << scale;
        }
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickRate 0").IsSuccess());
    }

    // The console shows the setting in force, whichever way it was set: a variable left showing an older value
    // would lie, and typing that value to bring it back would be taken as no change and never applied.
    TEST_F(TimeSystemFixture, ASettingMadeThroughTheInterfaceIsWhatTheConsoleShows)
    {
        struct Case
        {
            const char* m_label;
            const char* m_typed;                 //!< the console's setting before the interface call
            std::function<void(VQ::TimeSystem&)> m_set;
            const char* m_variable;
            const char* m_shown;                 //!< what the console shows after the call
            // Asks the time system and not the variable, so that what is in force and what is
            // shown are checked separately.
            std::function<VQ::s64(VQ::TimeSystem&)> m_inForce;
            VQ::s64 m_inForceAfterCall;
            VQ::s64 m_inForceAfterTypingAgain;   //!< after the first setting is typed once more
        };
        const auto overrideUs = [](VQ::TimeSystem& time) { return Us(time.GetSimulationTickDeltaOverride()); };
        const auto rate = [](VQ::TimeSystem& time) { return static_cast<VQ::s64>(time.GetSimulationTickRate()); };
        const Case cases[] = {
            { "override cleared in microseconds", "t_simulationTickDeltaOverride 16",
              [](VQ::TimeSystem& time) { time.SetSimulationTickDeltaOverride(TimeUs{ 0 }); }, "t_simulationTickDeltaOverride", "0",
              overrideUs, 0, 16000 },
            { "override in microseconds, then the same in milliseconds", "t_simulationTickDeltaOverride 16",
              [](VQ::TimeSystem& time)
              {
                  // The first call already makes the variable show 5, so the second brings no
                  // change on the console side. The override in force has to be 5000 either way.
                  time.SetSimulationTickDeltaOverride(TimeUs{ 5000 });
                  time.SetSimulationTickDeltaOverride(TimeMs{ 5 });
              },
              "t_simulationTickDeltaOverride", "5", overrideUs, 5000, 16000 },
            { "override of a part of a millisecond", "t_simulationTickDeltaOverride 16",
              [](VQ::TimeSystem& time) { time.SetSimulationTickDeltaOverride(TimeUs{ 7500 }); }, "t_simulationTickDeltaOverride", "7",
              overrideUs, 7500, 16000 },
            { "tick rate", "t_simulationTickRate 60", [](VQ::TimeSystem& time) { time.SetSimulationTickRate(-30); },
              "t_simulationTickRate", "-30", rate, 30, 60 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            ASSERT_TRUE(m_console->PerformCommand(c.m_typed).IsSuccess());
            c.m_set(*m_time);
            EXPECT_EQ(c.m_inForce(*m_time), c.m_inForceAfterCall);
            EXPECT_EQ(ValueText(c.m_variable), c.m_shown);
            // Typing the same text again works only if the setter changed the variable. In the
            // first row it went from 16 to 0, so 16 counts as a change and 16000 is in force
            // again.
            ASSERT_TRUE(m_console->PerformCommand(c.m_typed).IsSuccess());
            EXPECT_EQ(c.m_inForce(*m_time), c.m_inForceAfterTypingAgain);
        }
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickRate 0").IsSuccess());
    }

    // A clock that is not the process's (a private one, or a second one the registry refused) keeps its settings
    // to itself: writing them into the console would hand them to the registered time system.
    TEST_F(TimeSystemFixture, AnUnregisteredClocksSettingsStayItsOwn)
    {
        // Offer asks for registration, but m_time already holds the interface, so that instance is
        // refused. Private does not ask. Both must behave alike from here on.
        for (const auto registration : { VQ::TimeSystem::Registration::Private, VQ::TimeSystem::Registration::Offer })
        {
            SCOPED_TRACE(registration == VQ::TimeSystem::Registration::Private ? "private" : "refused");
            VQ::TimeSystem other(&TestClock, registration);
            other.SetSimulationTickDeltaOverride(TimeMs{ 16 });
            other.SetSimulationTickDeltaOverride(TimeUs{ 9000 });
            other.SetSimulationTickRate(30);
            EXPECT_EQ(Us(other.GetSimulationTickDeltaOverride()), 9000);
            EXPECT_EQ(other.GetSimulationTickRate(), 30);
            // The registered instance and the variables still hold their zeros, although the other
            // clock has taken three settings.
            EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), 0);
            EXPECT_EQ(m_time->GetSimulationTickRate(), 0);
            EXPECT_EQ(ValueText("t_simulationTickDeltaOverride"), "0");
            EXPECT_EQ(ValueText("t_simulationTickRate"), "0");
        }
    }

    TEST_F(TimeSystemFixture, AReplacedTimeSystemRunsByTheConsoleVariablesAlreadySet)
    {
        // The variables outlive any one time system: the next one registered runs by what they say, and the
        // same value typed again (which the console treats as unchanged) is already in force.
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickDeltaOverride 16").IsSuccess());
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickRate 60").IsSuccess());
        // The old instance has to go first. With make_unique alone, the new one would be built
        // while the old one was still registered, and the registry would refuse it.
        m_time.reset();
        m_time = std::make_unique<VQ::TimeSystem>(&TestClock);
        EXPECT_EQ(Us(m_time->GetSimulationTickDeltaOverride()), 16000);
        EXPECT_EQ(m_time->GetSimulationTickRate(), 60);
        EXPECT_EQ(Us(m_time->GetMinimumSimulationTickPeriodUs()), 16666);
        s_clockUs += 40000;
        // The clock moved 40000, yet the delta is 16000: the override taken over from the variable
        // governs ticks and is not merely reported.
        EXPECT_EQ(Us(m_time->AdvanceTickDeltaTimes()), 16000);

        // A private clock is not steered by the console.
        VQ::TimeSystem own(&TestClock, VQ::TimeSystem::Registration::Private);
        EXPECT_EQ(Us(own.GetSimulationTickDeltaOverride()), 0);
        EXPECT_EQ(own.GetSimulationTickRate(), 0);
        EXPECT_TRUE(m_console->PerformCommand("t_simulationTickRate 0").IsSuccess());
    }

    TEST_F(TimeSystemFixture, OneInstanceIsRegisteredAndReachableOnItsBus)
    {
        EXPECT_EQ(VQ::Interface<VQ::ITime>::Get(), m_time.get());
        EXPECT_EQ(VQ::ITimeRequestBus::FindFirstHandler(), m_time.get());
        s_clockUs += 5000;
        // Starts at -1, which no real reading here gives, so a broadcast that reached no handler
        // would show. 5000 microseconds then read as 5.
        TimeMs viaBus{ -1 };
        VQ::ITimeRequestBus::BroadcastResult(viaBus, &VQ::ITime::GetRealElapsedTimeMs);
        EXPECT_EQ(Ms(viaBus), 5);

        EXPECT_TRUE(m_time->RTTI_IsTypeOf(VQ::ITime::RTTI_Type()));
        EXPECT_STREQ(m_time->RTTI_GetTypeName(), "VQ::TimeSystem");
        EXPECT_EQ(VQ::VqTypeInfo<TimeMs>::GetTypeTraits(), 0x5u);

        {
            // The trace may already hold asserts, so the refusal is counted from here, and the
            // same number is the index of the new message.
            const size_t assertsBefore = m_trace.Asserts().size();
            VQ::TimeSystem second(&TestClock);
            // The registry refuses the second instance, which then leaves the bus to the first.
            ASSERT_EQ(m_trace.Asserts().size(), assertsBefore + 1);
            // rfind with position 0 tests for a prefix: it returns 0 only if the message starts
            // with this text, so whatever follows is left open.
            EXPECT_EQ(m_trace.Asserts()[assertsBefore].rfind("Interface 'ITime' already registered!", 0), 0u);
            EXPECT_EQ(VQ::ITimeRequestBus::FindFirstHandler(), m_time.get());
        }
        // The refused instance has been destroyed by now. Its end must not clear the registration
        // or the bus connection that belong to the first.
        EXPECT_EQ(VQ::Interface<VQ::ITime>::Get(), m_time.get());
        EXPECT_EQ(VQ::ITimeRequestBus::FindFirstHandler(), m_time.get());

        {
            // A private clock neither competes for the interface nor reports a conflict.
            const size_t assertsBefore = m_trace.Asserts().size();
            VQ::TimeSystem own(&TestClock, VQ::TimeSystem::Registration::Private);
            EXPECT_EQ(m_trace.Asserts().size(), assertsBefore);
            s_clockUs += 3000;
            // Counts from the construction of own: 3000 microseconds give 3, while m_time has seen
            // 8000 by now and would give 8.
            EXPECT_EQ(Ms(own.GetRealElapsedTimeMs()), 3);
        }
        EXPECT_EQ(VQ::Interface<VQ::ITime>::Get(), m_time.get());
        EXPECT_EQ(VQ::ITimeRequestBus::FindFirstHandler(), m_time.get());
    }

    TEST_F(TimeSystemFixture, ElapsedTimeReadFromManyThreadsNeitherLosesNorRepeatsAMicrosecond)
    {
        // Every reading moves the clock by one, so each thread's readings must rise
        // and the totals must end exactly where the clock is: a reading that raced
        // another would count the same microseconds twice or drop some.
        VQ::TimeSystem time(&TickingClock, VQ::TimeSystem::Registration::Private);
        // Loaded after construction, so it matches the clock reading the instance starts from. The
        // totals at the end are measured against it.
        const VQ::s64 start = s_tickingClockUs.load();
        constexpr unsigned Threads = 6;
        // One slot for each thread, sized up front. A thread writes just its own slot and the
        // slots are compared after the join, so they need no lock.
        std::vector<std::string> faults(Threads);
        std::vector<std::thread> threads;
        const VqTest::StressClock clock;
        for (unsigned t = 0; t < Threads; ++t)
        {
            threads.emplace_back([&, t] {
                VQ::s64 lastElapsed = -1;
                VQ::s64 lastReal = -1;
                // Runs at least 1000 rounds and goes on while the stress clock is running. The
                // first fault ends the thread's loop, so its message is not overwritten.
                for (int round = 0; faults[t].empty() && (round < 1000 || clock.Running()); ++round)
                {
                    const VQ::s64 elapsed = Us(time.GetElapsedTimeUs());
                    const VQ::s64 real = Us(time.GetRealElapsedTimeUs());
                    // Equality is a fault too: each call reads the clock and so moves it by at
                    // least one, and other threads can only move it further. The starting -1 lets
                    // the first round pass.
                    if (elapsed <= lastElapsed || real <= lastReal)
                    {
                        faults[t] = "round " + std::to_string(round) + ": elapsed " + std::to_string(lastElapsed) + " then " +
                            std::to_string(elapsed) + ", real " + std::to_string(lastReal) + " then " + std::to_string(real);
                    }
                    lastElapsed = elapsed;
                    lastReal = real;
                }
            });
        }
        for (std::thread& thread : threads)
        {
            // Joining comes before the faults are read and before the final totals, since a thread
            // still running would move the clock between a reading and its comparison.
            thread.join();
        }
        for (unsigned t = 0; t < Threads; ++t)
        {
            EXPECT_EQ(faults[t], "") << "thread " << t;
        }
        // This reading moves the clock once more and includes that microsecond, so the load that
        // follows sees the same end point. Equality here means that none of the readings made by
        // six threads was lost or counted twice.
        const VQ::s64 elapsed = Us(time.GetElapsedTimeUs());
        EXPECT_EQ(elapsed, s_tickingClockUs.load() - start);
        const VQ::s64 real = Us(time.GetRealElapsedTimeUs());
        EXPECT_EQ(real, s_tickingClockUs.load() - start);
    }
} // namespace
