/*
 * Tests how the native UI system answers questions and how it takes its place on the request bus.
 * A scripted subclass replaces the blocking dialog, the one point where the OK, Yes/No and assert
 * dialogs meet, so the options offered and the mapping of answers can be checked without a window.
 * The remaining tests use the real system with dialogs off.
 */
#include <VqCore/NativeUI/NativeUISystem.h>

#include <gtest/gtest.h>

namespace
{
    //! Answers every dialog with a scripted text and remembers the options offered.
    class ScriptedNativeUI : public VQ::NativeUI::NativeUISystem
    {
    public:
        VQStd::string DisplayBlockingDialog(
            VQStd::string_view, VQStd::string_view, const VQStd::vector<VQStd::string>& options) const override
        {
            // Kept for the test to inspect; each call overwrites the options of the one before.
            m_offered = options;
            return m_answer;
        }
        // Empty until a test sets it, so the first dialogs are answered with an empty text.
        VQStd::string m_answer;
        // Mutable because the overridden function is const and still has to record its call.
        mutable VQStd::vector<VQStd::string> m_offered;
    };

    TEST(NativeUISystem, WithDialogsOffEveryQuestionAnswersAtOnce)
    {
        VQ::NativeUI::NativeUISystem system;
        // A new system starts with dialogs off, so none of the calls below can block: texts come
        // back empty and the assert dialog reports NoChoice.
        EXPECT_EQ(system.GetMode(), VQ::NativeUI::DialogMode::Off);
        EXPECT_EQ(system.DisplayAssertDialog("boom"), VQ::NativeUI::AssertDialogResult::NoChoice);
        EXPECT_EQ(system.DisplayOkDialog("t", "m", true), "");
        EXPECT_EQ(system.DisplayYesNoDialog("t", "m", true), "");
        EXPECT_EQ(system.DisplayBlockingDialog("t", "m", { "A" }), "");
        // The system connects to the bus when constructed, even with dialogs off.
        EXPECT_EQ(VQ::NativeUI::NativeUIRequestBus::FindFirstHandler(), &system);
    }

    TEST(NativeUISystem, OffersItsOptionsAndMapsAssertAnswersExactly)
    {
        ScriptedNativeUI system;
        // Needed before any question: with dialogs off the scripted override would not be asked.
        system.SetMode(VQ::NativeUI::DialogMode::On);
        system.DisplayOkDialog("t", "m", false);
        EXPECT_EQ(system.m_offered, (VQStd::vector<VQStd::string>{ "OK" }));
        // The last argument adds "Cancel"; the OK dialog above passes false and offers "OK" alone.
        system.DisplayYesNoDialog("t", "m", true);
        EXPECT_EQ(system.m_offered, (VQStd::vector<VQStd::string>{ "Yes", "No", "Cancel" }));

        struct Case
        {
            const char* m_answer;
            VQ::NativeUI::AssertDialogResult m_result;
        };
        // Answers are matched as whole texts, with case and spaces: "break" and "Ignore " both
        // fall through to NoChoice, and "Ignore All" must not be taken for "Ignore".
        const Case cases[] = { { "Ignore", VQ::NativeUI::AssertDialogResult::Ignore },
            { "Ignore All", VQ::NativeUI::AssertDialogResult::IgnoreAll }, { "Break", VQ::NativeUI::AssertDialogResult::Break },
            { "break", VQ::NativeUI::AssertDialogResult::NoChoice }, { "Ignore ", VQ::NativeUI::AssertDialogResult::NoChoice } };
        for (const Case& c : cases)
        {
            system.m_answer = c.m_answer;
            EXPECT_EQ(system.DisplayAssertDialog("boom"), c.m_result) << c.m_answer;
        }
    }
} // namespace

#include "Common/RecordingTrace.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
    // The bus takes one handler. A second system used to take the first's place, and once it was gone the first,
    // still alive, answered nobody; the second now stays off the bus and says so.
    TEST(NativeUISystem, ASecondSystemLeavesTheFirstConnected)
    {
        VqTest::RecordingTrace trace;
        VQ::NativeUI::NativeUISystem first;
        {
            // Held in an inner scope so that it is destroyed while the first system is still
            // alive.
            auto second = std::make_unique<VQ::NativeUI::NativeUISystem>();
            EXPECT_EQ(VQ::NativeUI::NativeUIRequestBus::FindFirstHandler(), &first);
            EXPECT_EQ(trace.Warnings(), std::vector<std::string>{
                "NativeUI: A native UI system is connected already; this one stays off the requests bus." });
        }
        // The second system's destructor must not disconnect a handler that is not its own.
        EXPECT_EQ(VQ::NativeUI::NativeUIRequestBus::FindFirstHandler(), &first);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
