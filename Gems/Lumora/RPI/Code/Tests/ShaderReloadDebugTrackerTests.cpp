/*
 * Checks the text and indentation that the shader reload tracker prints for nested sections. The
 * fixture opens the same environment variables that the tracker uses, which lets a test switch
 * tracing on and read or reset the indent directly. A recording trace collects the printed lines.
 * Most cases rely on scope: a section ends at its closing brace, so whatever changes before that
 * brace is what the end of the section meets.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Module/Environment.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VQ::RPI::ShaderReloadDebugTracker;

    // Init comes before the variables are opened, and the variables are released before Shutdown.
    class ShaderReloadDebugTrackerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ShaderReloadDebugTracker::Init();
            m_enabled = VQ::Environment::CreateVariable<bool>(0xBE8030EDu, false);
            // Zero is also written explicitly after this, so a test begins at the margin even if
            // the variable already existed with another value.
            m_indent = VQ::Environment::CreateVariable<int>(0x999FE98Cu, 0);
            *m_indent = 0;
        }
        void TearDown() override
        {
            *m_enabled = false;
            // These handles are released first, so that the fixture does not keep the variables
            // alive past Shutdown.
            m_enabled.Reset();
            m_indent.Reset();
            ShaderReloadDebugTracker::Shutdown();
        }

        VqTest::RecordingTrace m_trace;
        VQ::EnvironmentVariable<bool> m_enabled;
        VQ::EnvironmentVariable<int> m_indent;
    };

    TEST_F(ShaderReloadDebugTrackerTest, SectionsIndentTheirLinesByFour)
    {
        *m_enabled = true;
        {
            // A line has two blanks after the colon plus the current indent. The begin line prints
            // before the indent grows and the end line after it shrinks, so both stand in the same
            // column: outer at 0, its content and inner at 4.
            ShaderReloadDebugTracker::ScopedSection outer("outer %d", 1);
            ShaderReloadDebugTracker::Printf("line %s", "a");
            {
                ShaderReloadDebugTracker::ScopedSection inner("inner");
                EXPECT_EQ(ShaderReloadDebugTracker::GetIndent(), 8);
            }
        }
        EXPECT_EQ(ShaderReloadDebugTracker::GetIndent(), 0);
        EXPECT_EQ(m_trace.Printfs(), (std::vector<std::string>{ "ShaderReloadDebug:  [BEGIN] outer 1 \n", "ShaderReloadDebug:      line a \n",
                                         "ShaderReloadDebug:      [BEGIN] inner \n", "ShaderReloadDebug:      [_END_] inner \n",
                                         "ShaderReloadDebug:  [_END_] outer 1 \n" }));
    }

    TEST_F(ShaderReloadDebugTrackerTest, TracingOffOrAQuietTracePrintsNothing)
    {
        {
            ShaderReloadDebugTracker::ScopedSection section("off");
            ShaderReloadDebugTracker::Printf("off");
            // Switched on inside a section opened while off: its end prints nothing either.
            *m_enabled = true;
        }
        EXPECT_TRUE(m_trace.Printfs().empty());
        // A section begun while tracing was off added no indent, so its end must take none away;
        // otherwise the value would be -4.
        EXPECT_EQ(ShaderReloadDebugTracker::GetIndent(), 0);

        m_trace.SetTraceLogLevel(2);
        {
            ShaderReloadDebugTracker::ScopedSection section("quiet");
            // The trace level silences the text, but the section still counts: the indent follows
            // the tracing switch and not what is printed.
            EXPECT_EQ(ShaderReloadDebugTracker::GetIndent(), 4);
        }
        EXPECT_EQ(ShaderReloadDebugTracker::GetIndent(), 0);
        EXPECT_TRUE(m_trace.Printfs().empty());

        // A section still open when tracing stops prints no end, but gives its indentation back: kept, every
        // line of every later trace would come out four blanks deeper.
        m_trace.SetTraceLogLevel(3);
        {
            ShaderReloadDebugTracker::ScopedSection section("left open");
            *m_enabled = false;
        }
        EXPECT_EQ(*m_indent, 0);
        // The one line is the begin of the section just closed; nothing before it in this test was
        // printed.
        EXPECT_EQ(m_trace.Printfs().size(), 1u);
        *m_enabled = true;
        ShaderReloadDebugTracker::Printf("after");
        EXPECT_EQ(m_trace.Printfs().back(), "ShaderReloadDebug:  after \n");
    }

    TEST_F(ShaderReloadDebugTrackerTest, ASectionOutlivingShutdownLeavesLaterLinesAtTheMargin)
    {
        *m_enabled = true;
        {
            ShaderReloadDebugTracker::ScopedSection section("reload");
            // The shader system stops and starts again while the section is open: the indent starts over at 0.
            m_enabled.Reset();
            // Both handles of the fixture are dropped before Shutdown, as a handle still held
            // would carry the old value over into the new start.
            m_indent.Reset();
            ShaderReloadDebugTracker::Shutdown();
            ShaderReloadDebugTracker::Init();
        }
        // The section has now ended against an indent that started over. Taking its four blanks
        // back from 0 would leave -4, and the variables are opened again to see that this did not
        // happen.
        m_enabled = VQ::Environment::CreateVariable<bool>(0xBE8030EDu, false);
        m_indent = VQ::Environment::CreateVariable<int>(0x999FE98Cu, 0);
        *m_enabled = true;
        // An end without a begin meets the same lower limit: the indent stays at 0.
        ShaderReloadDebugTracker::EndSection("never begun");
        EXPECT_EQ(ShaderReloadDebugTracker::GetIndent(), 0);
        ShaderReloadDebugTracker::Printf("after");
        {
            ShaderReloadDebugTracker::ScopedSection section("next");
            ShaderReloadDebugTracker::Printf("inside");
        }
        const std::vector<std::string> lines = m_trace.Printfs();
        ASSERT_GE(lines.size(), 4u);
        // Just the last four lines are compared, which leaves open what the interrupted section
        // and the unmatched end print themselves. The size check above keeps end() - 4 inside the
        // vector.
        EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{ "ShaderReloadDebug:  after \n", "ShaderReloadDebug:  [BEGIN] next \n", "ShaderReloadDebug:      inside \n",
                "ShaderReloadDebug:  [_END_] next \n" }));
    }

    TEST_F(ShaderReloadDebugTrackerTest, LongSectionTextsAreCutAt1024Characters)
    {
        *m_enabled = true;
        const std::string text(1500, 'x');
        {
            ShaderReloadDebugTracker::ScopedSection section("%s", text.c_str());
        }
        const std::vector<std::string> lines = m_trace.Printfs();
        ASSERT_EQ(lines.size(), 2u);
        // The limit covers the formatted text alone: of 1500 characters 1024 remain, and the
        // prefix and line end are added around them.
        EXPECT_EQ(lines[1], "ShaderReloadDebug:  [_END_] " + std::string(1024, 'x') + " \n");
    }
} // namespace
