/*
 * Exercises CvarAdapter from both sides: edits sent through a row's editor must reach the console
 * variable, and variables changed through the console must show in the document. A typical test
 * reads the document, finds a row by variable name, invokes the editor's change callback or
 * performs a command, then compares the variable, the document and the patches announced. The
 * variables defined at the top belong to the whole program, so tests that change them put the
 * starting values back with console commands before they end. Later tests rely on those values.
 * Other variables exist only while one test runs.
 */
#include <VqFramework/DocumentPropertyEditor/CvarAdapter.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Vector3.h>

#include "Common/NameDictionaryScope.h"
#include "Console/ConsoleFixture.h"
#include <Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Starting values that the tests compare against. Ratios used in edits, such as 0.5, 0.25 and
// 0.75, are exact in both float and double, so a value read from the document as a double can be
// compared with the float variable without a conversion error.
VQ_CVAR(float, dpe_testRatio, 0.5f, nullptr, VQ::ConsoleFunctorFlags::Null, "A ratio for the property editor tests");
VQ_CVAR(VQ::Vector3, dpe_testOffset, VQ::Vector3(1.0f, 2.0f, 3.0f), nullptr, VQ::ConsoleFunctorFlags::Null, "An offset");
VQ_CVAR(VQ::CVarFixedString, dpe_testText, "hello", nullptr, VQ::ConsoleFunctorFlags::Null, "A text");
VQ_CVAR(bool, dpe_testLocked, false, nullptr, VQ::ConsoleFunctorFlags::IsReadOnly, "A locked flag");
VQ_CVAR(double, dpe_testPrecise, 1.0, nullptr, VQ::ConsoleFunctorFlags::Null, "A double");
VQ_CVAR(int, dpe_testCount, 3, nullptr, VQ::ConsoleFunctorFlags::Null, "A count");

namespace CvarAdapterTests
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Patch;
    using VQ::Dom::Value;

    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());

    // Used only from test bodies and the fixture's helpers, which run after gtest has set up the
    // environment registered above.
    VQ::Name Key(std::string_view text)
    {
        return VQ::Name(text);
    }

    // Finds rows and sends edits for the tests. The console and the captured warnings, m_console
    // and m_trace, come from the base fixture.
    class CvarAdapterTest : public VqTests::ConsoleFixture
    {
    protected:
        //! The index of the variable's row.
        std::size_t RowOf(const Value& contents, std::string_view name)
        {
            // A row's child 0 is the label, whose Value is the variable's name, and child 1 is the
            // editor. The comparison is case sensitive, so callers must pass the name as it was
            // declared.
            for (std::size_t index = 0; index < contents.ArraySize(); ++index)
            {
                if (contents[index][0][Key("Value")].GetString() == name)
                {
                    return index;
                }
            }
            // A function that returns a value cannot use gtest's fatal assertions, so the failure
            // is recorded and the caller carries on with row 0. Later failures in the same test
            // may then concern the wrong row.
            ADD_FAILURE() << "no row for " << name;
            return 0;
        }

        // Plays the part of the property editor: reads the document afresh, finds the row and
        // invokes its change callback. The type defaults to a finished edit, the kind that is sent
        // to the console.
        void Edit(CvarAdapter& adapter, std::string_view name, Value value, Nodes::ValueChangeType type = Nodes::ValueChangeType::FinishedEdit)
        {
            // Kept as a local value because editor refers into it and must stay valid through the
            // call, even when the edit destroys the adapter.
            const Value contents = adapter.GetContents();
            const Value& editor = contents[RowOf(contents, name)][1];
            // Checks only that the callback gave a result, not that the variable took the value;
            // tests of refused edits depend on this. A failure here leaves Edit alone, and the
            // calling test goes on.
            ASSERT_TRUE(Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(editor, value, type).has_value());
        }
    };

    TEST_F(CvarAdapterTest, EveryValuedVariableIsARowWithItsEditor)
    {
        CvarAdapter adapter;
        const Value contents = adapter.GetContents();
        const Value& ratio = contents[RowOf(contents, "dpe_testRatio")][1];
        EXPECT_EQ(Nodes::PropertyEditor::Type.ReadFromNode(ratio), VQStd::string_view("SpinBox"));
        EXPECT_DOUBLE_EQ(ratio[Key("Value")].GetDouble(), 0.5);
        EXPECT_EQ(Nodes::PropertyEditor::Description.ReadFromNode(ratio), VQStd::string_view("A ratio for the property editor tests"));
        const Value& text = contents[RowOf(contents, "dpe_testText")][1];
        EXPECT_EQ(Nodes::PropertyEditor::Type.ReadFromNode(text), VQStd::string_view("LineEdit"));
        EXPECT_EQ(text[Key("Value")].GetString(), "hello");
        // Only the member's presence is checked, not its content.
        EXPECT_TRUE(text.HasMember(Key("ValueType")));
        const Value& offset = contents[RowOf(contents, "dpe_testOffset")][1];
        EXPECT_EQ(Nodes::PropertyEditor::Type.ReadFromNode(offset), VQStd::string_view("Vector3"));
    }

    // The steps build on each other: the patch list is never cleared, so each expected count
    // includes the patches of the earlier edits.
    TEST_F(CvarAdapterTest, FinishedEditsArePerformedAsConsoleCommands)
    {
        CvarAdapter adapter;
        std::vector<Patch> patches;
        DocumentAdapter::ChangedEvent::Handler changed([&patches](const Patch& patch) { patches.push_back(patch); });
        adapter.ConnectChangedHandler(changed);

        // An edit still in progress, such as a drag, changes neither the variable nor the
        // document.
        Edit(adapter, "dpe_testRatio", Value(0.25), Nodes::ValueChangeType::InProgressEdit);
        EXPECT_FLOAT_EQ(dpe_testRatio, 0.5f);
        EXPECT_TRUE(patches.empty());

        Edit(adapter, "dpe_testRatio", Value(0.25));
        EXPECT_FLOAT_EQ(dpe_testRatio, 0.25f);
        ASSERT_EQ(patches.size(), 1u) << "the adapter's own command rebuilds nothing";
        // One patch with one operation: the edit touches its own row's value and does not rebuild
        // the document.
        EXPECT_EQ(patches[0].Size(), 1u);

        Edit(adapter, "dpe_testRatio", Value(0.25));
        EXPECT_EQ(patches.size(), 1u) << "an unchanged value sends nothing";

        Edit(adapter, "dpe_testText", Value(std::string_view("two  words"), true));
        // Sent as one argument, blanks kept; the row shows the text the variable holds, blanks kept as well.
        EXPECT_EQ(std::string(static_cast<VQ::CVarFixedString>(dpe_testText).c_str()), "two  words");
        // The reset makes the next read come from the variable itself, not from the value that the
        // edit left in the document.
        adapter.NotifyResetDocument(DocumentResetType::HardReset);
        const Value regenerated = adapter.GetContents();
        EXPECT_EQ(regenerated[RowOf(regenerated, "dpe_testText")][1][Key("Value")].GetString(), "two  words");
        // So an edit to the text with single blanks is a change, and reaches the variable.
        Edit(adapter, "dpe_testText", Value(std::string_view("two words"), true));
        EXPECT_EQ(std::string(static_cast<VQ::CVarFixedString>(dpe_testText).c_str()), "two words") << "the edit was taken for no change";
        // Restores the text that the first test expects to find.
        m_console->PerformCommand("dpe_testText hello");

        Edit(adapter, "dpe_testLocked", Value(true));
        EXPECT_FALSE(dpe_testLocked) << "the console refuses a read-only variable";
        const Value contents = adapter.GetContents();
        EXPECT_FALSE(contents[RowOf(contents, "dpe_testLocked")][1][Key("Value")].GetBool()) << "the document shows the refusal";
        m_console->PerformCommand("dpe_testRatio 0.5");
    }

    TEST_F(CvarAdapterTest, EditedNumbersReachTheVariableExactlyAndShowAsTheyAre)
    {
        CvarAdapter adapter;
        // Values that careless text formatting would damage on the way through a console command:
        // six fixed decimals would turn 1e-7 into 0.000000. The third is the negative of the
        // smallest normal double, and 0.1 has no exact binary form. The comparisons are therefore
        // exact, with no tolerance.
        for (const double edited : { 1e300, 1e-7, -2.2250738585072014e-308, 0.1 })
        {
            SCOPED_TRACE(edited);
            Edit(adapter, "dpe_testPrecise", Value(edited));
            EXPECT_EQ(static_cast<double>(dpe_testPrecise), edited);
            adapter.NotifyResetDocument(DocumentResetType::HardReset);
            const Value contents = adapter.GetContents();
            EXPECT_EQ(contents[RowOf(contents, "dpe_testPrecise")][1][Key("Value")].GetDouble(), edited) << "the document reads it back";
        }

        // The edit carries a double while the variable is a float, so the expected result is the
        // float nearest to 1e-7.
        Edit(adapter, "dpe_testRatio", Value(1e-7));
        EXPECT_EQ(static_cast<float>(dpe_testRatio), 1e-7f);
        // A vector travels as a std::any inside the Value. The component 3e38f lies just below the
        // float maximum of about 3.4e38.
        Edit(adapter, "dpe_testOffset", Value(std::any(VQ::Vector3(1e-7f, 3e38f, -0.1f))));
        EXPECT_TRUE(static_cast<VQ::Vector3>(dpe_testOffset) == VQ::Vector3(1e-7f, 3e38f, -0.1f));
        m_console->PerformCommand("dpe_testRatio 0.5");
        m_console->PerformCommand("dpe_testOffset 1 2 3");
        m_console->PerformCommand("dpe_testPrecise 1");
    }

    TEST_F(CvarAdapterTest, AnEditTheVariableCannotHoldIsRefusedAndChangesNothing)
    {
        CvarAdapter adapter;
        adapter.GetContents();
        // All three are beyond a 32-bit int, whose maximum is 2147483647: 1 << 40 is
        // 1099511627776. The variable must keep 3, neither wrapped nor clamped.
        for (const Value& edited : { Value(1e30), Value(static_cast<int64_t>(1) << 40), Value(1e300) })
        {
            // Cleared for each value so that the single warning expected below belongs to this
            // edit.
            m_trace.Clear();
            Edit(adapter, "dpe_testCount", edited);
            EXPECT_EQ(static_cast<int>(dpe_testCount), 3);
            ASSERT_EQ(m_trace.Warnings().size(), 1u);
            EXPECT_NE(m_trace.Warnings()[0].find("dpe_testCount cannot take the edited value"), std::string::npos) << m_trace.Warnings()[0];
        }
        m_trace.Clear();
        // 1e300 fits a double but not a float. The variable must keep 0.5 and not become infinity.
        Edit(adapter, "dpe_testRatio", Value(1e300));
        EXPECT_EQ(static_cast<float>(dpe_testRatio), 0.5f);
        EXPECT_EQ(m_trace.Warnings().size(), 1u);
    }

    TEST_F(CvarAdapterTest, VariablesSetElsewhereHaveTheirEditorRebuilt)
    {
        CvarAdapter adapter;
        // Read before the handler connects, so that the patch counts below start from a document
        // already built.
        adapter.GetContents();
        std::vector<Patch> patches;
        DocumentAdapter::ChangedEvent::Handler changed([&patches](const Patch& patch) { patches.push_back(patch); });
        adapter.ConnectChangedHandler(changed);

        m_console->PerformCommand("dpe_testRatio 0.75");
        ASSERT_EQ(patches.size(), 1u);
        const Value contents = adapter.GetContents();
        EXPECT_DOUBLE_EQ(contents[RowOf(contents, "dpe_testRatio")][1][Key("Value")].GetDouble(), 0.75);

        // The console takes a name in any letter case: the row of the variable it reached shows the new value,
        // and an edit back to the value shown before is a change that reaches the variable.
        m_console->PerformCommand("DPE_TESTRATIO 0.5");
        EXPECT_FLOAT_EQ(dpe_testRatio, 0.5f);
        EXPECT_EQ(patches.size(), 2u) << "a command in another letter case refreshes no row";
        const Value refreshed = adapter.GetContents();
        EXPECT_DOUBLE_EQ(refreshed[RowOf(refreshed, "dpe_testRatio")][1][Key("Value")].GetDouble(), 0.5);
        Edit(adapter, "dpe_testRatio", Value(0.75));
        EXPECT_FLOAT_EQ(dpe_testRatio, 0.75f) << "the edit was taken for no change";
        m_console->PerformCommand("dpe_testRatio 0.5");
    }

    TEST_F(CvarAdapterTest, InvisibleVariablesAreNeitherListedNorPatched)
    {
        // Invisible variables hold secrets (the certificates' passwords): the console keeps them out of its own
        // listings and echoes, and the editor must not show their values either.
        VQ::ConsoleDataWrapper<VQ::CVarFixedString> secret(
            "s3cret", nullptr, "dpe_testSecret", "a password", VQ::ConsoleFunctorFlags::IsInvisible);
        CvarAdapter adapter;
        const Value contents = adapter.GetContents();
        // Walks the rows directly because RowOf reports a failure for a missing name, and here a
        // missing name is the wanted outcome.
        for (std::size_t index = 0; index < contents.ArraySize(); ++index)
        {
            EXPECT_NE(contents[index][0][Key("Value")].GetString(), "dpe_testSecret");
        }
        std::vector<Patch> patches;
        DocumentAdapter::ChangedEvent::Handler changed([&patches](const Patch& patch) { patches.push_back(patch); });
        adapter.ConnectChangedHandler(changed);
        m_console->PerformCommand("dpe_testSecret other");
        // Proves that the command took effect, so the empty patch list means the change was left
        // out and not that nothing happened.
        EXPECT_EQ(std::string(static_cast<VQ::CVarFixedString>(secret).c_str()), "other") << "the variable was set";
        EXPECT_TRUE(patches.empty());
    }

    TEST_F(CvarAdapterTest, AConsoleRegisteredAfterTheAdapterIsFollowedFromTheNextRefresh)
    {
        // The adapter is made before any console, or while a console that is then replaced is registered: the
        // console registered later shows from the next read of the document, and its commands patch the rows.
        for (const bool replaced : { false, true })
        {
            SCOPED_TRACE(replaced ? "its console replaced" : "made before any console");
            std::unique_ptr<CvarAdapter> adapter;
            // In the replaced case the adapter has already built its rows from the old console
            // before that console is destroyed. In the other case it is constructed while none is
            // registered.
            if (replaced)
            {
                adapter = std::make_unique<CvarAdapter>();
                adapter->GetContents();
            }
            VqTests::DestroyRegisteredConsole(m_console);
            if (!replaced)
            {
                adapter = std::make_unique<CvarAdapter>();
            }
            // Stored in the fixture's own member, so the commands below, and the next round's
            // destruction, act on the new console.
            m_console = VqTests::CreateRegisteredConsole();
            adapter->NotifyResetDocument(DocumentResetType::HardReset);
            const Value before = adapter->GetContents();
            EXPECT_DOUBLE_EQ(before[RowOf(before, "dpe_testRatio")][1][Key("Value")].GetDouble(), 0.5);
            std::vector<Patch> patches;
            DocumentAdapter::ChangedEvent::Handler changed([&patches](const Patch& patch) { patches.push_back(patch); });
            adapter->ConnectChangedHandler(changed);

            m_console->PerformCommand("dpe_testRatio 0.75");
            // Exactly one patch: the new console's commands must be heard, and heard once.
            EXPECT_EQ(patches.size(), 1u) << "the command performed elsewhere reached the adapter";
            const Value after = adapter->GetContents();
            EXPECT_DOUBLE_EQ(after[RowOf(after, "dpe_testRatio")][1][Key("Value")].GetDouble(), 0.75);
            // The next round expects to read 0.5 again.
            m_console->PerformCommand("dpe_testRatio 0.5");
        }
    }

    TEST_F(CvarAdapterTest, AnEditShownForAVariableThatWentAwayReachesNoOtherVariable)
    {
        // The second variable takes the storage, and so the address, of the first.
        std::optional<VQ::ConsoleDataWrapper<int>> variable;
        variable.emplace(1, nullptr, "dpe_testGone", "goes away", VQ::ConsoleFunctorFlags::Null);
        CvarAdapter adapter;
        const Value contents = adapter.GetContents();
        // A copy of the editor node, which outlives the variable it was made for, as a widget
        // still on screen would. Edit cannot be used here, since it reads the document again and
        // would look for a row that may be gone.
        const Value editor = contents[RowOf(contents, "dpe_testGone")][1];
        variable.reset();
        variable.emplace(1, nullptr, "dpe_testStays", "takes its place", VQ::ConsoleFunctorFlags::Null);

        m_trace.Clear();
        (void)Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(editor, Value(7), Nodes::ValueChangeType::FinishedEdit);
        // Still 1 and not 7: the new variable at the old address must not receive the edit meant
        // for its predecessor.
        EXPECT_EQ(static_cast<int>(*variable), 1);
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_NE(m_trace.Warnings()[0].find("dpe_testGone is no longer a variable"), std::string::npos) << m_trace.Warnings()[0];
        variable.reset();
    }

    // What the variables' own callbacks do while the adapter performs an edit: hold the value to a limit, set another
    // variable through the console, or close the editor that shows them.
    std::optional<VQ::ConsoleDataWrapper<int>> s_follower;
    // Callbacks are plain functions that carry no context, so the objects they act on live at
    // namespace scope. Tests must fill them before a callback can need them.
    std::unique_ptr<CvarAdapter> s_closedByItsEdit;
    std::optional<VQ::ConsoleDataWrapper<int>> s_held;
    // An edit to 40 ends as 10. The comparison is strict, so a further call with 10 itself would
    // do nothing and cannot loop.
    void HoldToTen(const int& value)
    {
        if (value > 10)
        {
            *s_held = 10;
        }
    }
    // Performs a second command from inside the first: an edit of the leader to 4 sends
    // "dpe_testFollower 8".
    void SetTheFollowerToTwice(const int& value)
    {
        VQ::Interface<VQ::IConsole>::Get()->PerformCommand(("dpe_testFollower " + std::to_string(value * 2)).c_str());
    }
    // Destroys the adapter while its own edit is still being performed. A later call finds the
    // pointer empty and does nothing.
    void CloseTheEditor(const int&)
    {
        s_closedByItsEdit.reset();
    }

    TEST_F(CvarAdapterTest, AfterAnEditTheDocumentShowsWhatTheVariablesHold)
    {
        VQ::ConsoleDataWrapper<int> leader(1, &SetTheFollowerToTwice, "dpe_testLeader", "sets the follower", VQ::ConsoleFunctorFlags::Null);
        s_follower.emplace(2, nullptr, "dpe_testFollower", "follows the leader", VQ::ConsoleFunctorFlags::Null);
        s_held.emplace(1, &HoldToTen, "dpe_testHeld", "at most ten", VQ::ConsoleFunctorFlags::Null);
        // The row edited and the row checked are named separately, because an edit of one variable
        // can change another.
        struct Case
        {
            const char* edited;
            Value value;
            const char* shown;
            Value expected;
        };
        const Case cases[] = {
            { "dpe_testLocked", Value(true), "dpe_testLocked", Value(false) }, // refused by the console
            { "dpe_testHeld", Value(int64_t(40)), "dpe_testHeld", Value(int64_t(10)) }, // held to its limit by its callback
            { "dpe_testLeader", Value(int64_t(4)), "dpe_testFollower", Value(int64_t(8)) }, // another variable set meanwhile
            { "dpe_testLeader", Value(int64_t(5)), "dpe_testLeader", Value(int64_t(5)) },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.edited);
            // A new adapter for each case, so its rows start from what the variables hold now,
            // after the earlier cases.
            CvarAdapter adapter;
            Edit(adapter, c.edited, c.value);
            const Value shown = adapter.GetContents();
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(shown[RowOf(shown, c.shown)][1][Key("Value")], c.expected))
                << c.shown << " shows what the variable does not hold";
            // The patched document is what a fresh one shows.
            adapter.NotifyResetDocument(DocumentResetType::HardReset);
            const Value fresh = adapter.GetContents();
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(fresh[RowOf(fresh, c.shown)][1][Key("Value")], c.expected));
        }
        EXPECT_EQ(static_cast<int>(*s_held), 10);
        // These live at namespace scope and would otherwise outlast the test.
        s_held.reset();
        s_follower.reset();
    }

    TEST_F(CvarAdapterTest, AVariableWhoseEditClosesTheEditorLeavesNothingBehind)
    {
        VQ::ConsoleDataWrapper<int> closer(1, &CloseTheEditor, "dpe_testCloser", "closes the editor", VQ::ConsoleFunctorFlags::Null);
        s_closedByItsEdit = std::make_unique<CvarAdapter>();
        // A plain pointer, since the owning one is emptied during the edit. It dangles once Edit
        // returns and must not be used after that.
        CvarAdapter* const adapter = s_closedByItsEdit.get();
        std::vector<Patch> patches;
        DocumentAdapter::ChangedEvent::Handler changed([&patches](const Patch& patch) { patches.push_back(patch); });
        adapter->ConnectChangedHandler(changed);
        Edit(*adapter, "dpe_testCloser", Value(int64_t(2)));
        EXPECT_EQ(s_closedByItsEdit, nullptr);
        EXPECT_EQ(static_cast<int>(closer), 2);
        EXPECT_TRUE(patches.empty()) << "a closed editor announces nothing";
        // The console goes on with the adapter gone.
        m_console->PerformCommand("dpe_testCloser 3");
        EXPECT_EQ(static_cast<int>(closer), 3);
    }

    TEST_F(CvarAdapterTest, WhatAListenerDoesWhileAnEditIsShownLeavesTheAdapterWorking)
    {
        // Describes to the shared matrix how to make an adapter, listen to it, edit through it,
        // read it and reset it; the matrix then combines these with what a listener may do during
        // the callback.
        VqTest::CallbackCalls<CvarAdapter> calls;
        calls.make = []
        {
            auto adapter = std::make_unique<CvarAdapter>();
            (void)adapter->GetContents();
            return adapter;
        };
        calls.subscribe = [](CvarAdapter& adapter, std::function<void()> callback) -> std::shared_ptr<void>
        {
            // Returned as the subscription, so the handler lives as long as the matrix keeps the
            // pointer.
            auto handler = std::make_shared<DocumentAdapter::ChangedEvent::Handler>([callback](const Patch&) { callback(); });
            adapter.ConnectChangedHandler(*handler);
            return handler;
        };
        // The count is incremented before use, so edits send 4, 5 and so on. A repeated value
        // would count as no change and trigger no callback.
        calls.trigger = [this, count = int64_t(3)](CvarAdapter& adapter) mutable { Edit(adapter, "dpe_testCount", Value(++count)); };
        calls.ask = [](CvarAdapter& adapter) { (void)adapter.GetContents(); };
        calls.clear = [](CvarAdapter& adapter) { adapter.NotifyResetDocument(DocumentResetType::HardReset); };
        VqTest::RunCallbackMatrix(calls);
        // Back to 3, which the test of refused edits expects.
        m_console->PerformCommand("dpe_testCount 3");
    }
} // namespace CvarAdapterTests
