/*
 * Checks how three kinds of undo command record state, report changes and drive undo and redo,
 * using hosts that stand in for the editor and record what they are asked to do. The selection
 * tests work through a shared undo host that supplies the current selection and owns the stack, so
 * it must exist before a command is built. The manipulator and component mode tests connect small
 * bus handlers, call undo and redo directly, and compare the logged requests. One table-driven
 * test covers ownership: the result of posting decides whether the test or the stack frees the
 * command.
 */
#include <VqToolsFramework/Commands/ComponentModeCommand.h>
#include <VqToolsFramework/Commands/EntityManipulatorCommand.h>
#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Commands/EditorManipulatorCommandUndoRedoRequestBus.h>

#include <Editor/UndoTestHost.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using ComponentModeFramework::ComponentModeCommand;
    using ComponentModeFramework::EntityAndComponentModeBuilders;

    using Ids = VQStd::vector<VQ::EntityId>;

    // Keeps the order and any duplicates of the values, which matters because the selection tests
    // treat { 1, 2 } and { 2, 1 } as different lists.
    Ids MakeIds(std::initializer_list<VQ::u64> values)
    {
        Ids ids;
        for (VQ::u64 value : values)
        {
            ids.push_back(VQ::EntityId(value));
        }
        return ids;
    }

    TEST(SelectionCommandTest, KeepsTheSelectionBeforeAndAppliesEitherOnUndoAndRedo)
    {
        VqTest::UndoTestHost host;
        // Set before the command is built: the constructor takes the starting selection from the
        // host, while its argument is the selection to apply on redo.
        host.m_selection = MakeIds({ 1, 2 });
        SelectionCommand command(MakeIds({ 1, 2 }), "Select");
        host.m_selection = MakeIds({ 9 }); // later changes do not alter the recorded start
        EXPECT_FALSE(command.Changed());
        // Only the redo side is replaced. The start stays { 1, 2 }, so { 2, 1 } counts as a
        // change, { 1, 2 } cancels it again, and { 3 } is what redo later applies.
        command.UpdateSelection(MakeIds({ 2, 1 }));
        EXPECT_TRUE(command.Changed()) << "a reordered selection is a change";
        command.UpdateSelection(MakeIds({ 1, 2 }));
        EXPECT_FALSE(command.Changed());
        command.UpdateSelection(MakeIds({ 3 }));
        EXPECT_EQ(command.GetInitialSelectionList(), MakeIds({ 1, 2 }));

        command.RunUndo();
        EXPECT_EQ(host.m_selection, MakeIds({ 1, 2 }));
        command.RunRedo();
        EXPECT_EQ(host.m_selection, MakeIds({ 3 }));
        EXPECT_STREQ(command.RTTI_GetTypeName(), "SelectionCommand");
        EXPECT_TRUE(command.RTTI_IsTypeOf(UndoSystem::URSequencePoint::RTTI_Type()));
    }

    TEST(SelectionCommandTest, UndoOfAnEmptyStartAsksForAnEmptySelectionAndPostGoesToTheHostStack)
    {
        VqTest::UndoTestHost host;
        // The host's selection is still empty here, so the recorded start is empty. The command is
        // on the heap because the stack owns it once Post takes it.
        auto* command = new SelectionCommand(MakeIds({ 4 }), "Select");
        command->Post();
        ASSERT_EQ(host.m_stack.GetTop(), command);
        host.m_selection = MakeIds({ 4 });
        host.Undo();
        // Exactly one request must arrive: an empty start still has to be sent, since skipping it
        // would leave entity 4 selected.
        ASSERT_EQ(host.m_selectionsSet.size(), 1u);
        EXPECT_TRUE(host.m_selectionsSet.back().empty());
    }

    TEST(SelectionCommandTest, WithoutAHostNothingIsRecordedOrPosted)
    {
        // With no host to answer, the start falls back to an empty list. That differs from { 4 },
        // which is why Changed is true at the end even though nothing could be posted or applied.
        SelectionCommand command(MakeIds({ 4 }), "Select");
        EXPECT_TRUE(command.GetInitialSelectionList().empty());
        EXPECT_FALSE(command.Post()) << "the caller keeps it";
        command.RunUndo();
        EXPECT_TRUE(command.Changed());
    }

    //! A root whose undo runs what the test gives it.
    class UndoingPoint : public UndoSystem::URSequencePoint
    {
    public:
        explicit UndoingPoint(std::function<void()> undo)
            : URSequencePoint("Undoing", 0)
            , m_undo(std::move(undo))
        {
        }
        // The function must not be empty, as calling an empty std::function throws
        // std::bad_function_call.
        void Undo() override { m_undo(); }
        bool Changed() const override { return true; }

    private:
        std::function<void()> m_undo;
    };

    // A caller forgets its command only when a stack took it: a refused one is still the caller's (or its parent's)
    // to keep or to free, and one the stack took may be gone by the time Post returns.
    TEST(SelectionCommandTest, PostTellsWhetherTheStackHoldsTheCommand)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Row
        {
            const char* m_what;
            const char* m_name;
            //! Posts the command the way the row's caller does; what the last post answered.
            std::function<bool(VqTest::UndoTestHost&, SelectionCommand*)> m_post;
            // The answer expected from the last post; true means the stack took the command, even
            // if it has dropped it since.
            bool m_held;
            const char* m_report; //!< the assertion the stack makes, or null
        };
        const auto post = [](VqTest::UndoTestHost&, SelectionCommand* command) { return command->Post(); };
        const Row rows[] = {
            { "a plain post", "Select", post, true, nullptr },
            { "a name the stack never keeps", "Select USD_UNDO", post, false, nullptr },
            { "from inside an undo", "Select",
                [](VqTest::UndoTestHost& host, SelectionCommand* command)
                {
                    // Starts as the opposite of the expected answer, so the row fails if the undo
                    // never runs the inner post.
                    bool held = true;
                    // The stack owns the UndoingPoint. Its function writes to the local held by
                    // reference, so it has to run during the Undo call below, before this lambda
                    // returns.
                    host.m_stack.Post(new UndoingPoint([&held, command] { held = command->Post(); }));
                    host.Undo();
                    return held;
                },
                false, "not reentrant" },
            { "with a parent", "Select",
                [](VqTest::UndoTestHost&, SelectionCommand* command)
                {
                    // Lives only until this lambda returns, so the command must be detached before
                    // then or it would be left with a dead parent and be freed twice.
                    VqTest::BatchPoint parent("Batch");
                    command->SetParent(&parent);
                    const bool held = command->Post();
                    parent.RemoveChild(command); // the test frees it below, as the parent would
                    return held;
                },
                false, "with parents" },
            { "posted twice", "Select",
                [](VqTest::UndoTestHost&, SelectionCommand* command)
                {
                    // This answer is dropped on purpose. The second post is the one under test: it
                    // is reported, yet still answers true because the stack already holds the
                    // command.
                    command->Post();
                    return command->Post();
                },
                true, "posted to the Undo Queue already" },
            { "dropped by the host as the stack takes it", "Select",
                [](VqTest::UndoTestHost& host, SelectionCommand* command)
                {
                    host.m_onStackChanged = [&host]
                    {
                        host.m_onStackChanged = nullptr;
                        host.m_stack.Reset();
                    };
                    return command->Post();
                },
                true, nullptr },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_what);
            // Created anew for each row so that assertions from one row cannot satisfy or spoil
            // the next, and declared before the host so that it outlives it.
            VqTest::RecordingTrace trace;
            VqTest::UndoTestHost host;
            auto* command = new SelectionCommand(MakeIds({ 4 }), row.m_name);
            // Taken before the row runs, so that a command the stack kept can be told from one it
            // took and then dropped.
            const std::size_t rootsBefore = host.m_stack.GetRootCount();
            const bool held = row.m_post(host, command);
            // The branches below follow the actual answer, not the expected one, so a wrong answer
            // fails here while cleanup still goes by what Post said.
            EXPECT_EQ(held, row.m_held);
            if (row.m_report)
            {
                EXPECT_TRUE(trace.HasAssert(row.m_report));
            }
            else
            {
                // The streamed message is evaluated only when the expectation fails, so front() is
                // not called on an empty list.
                EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
            }
            if (!held)
            {
                // Still the caller's: the stack kept nothing of it, and freeing it here frees it once.
                EXPECT_FALSE(command->IsPosted());
                EXPECT_NE(host.m_stack.GetTop(), command);
                delete command;
            }
            else if (host.m_stack.GetRootCount() > rootsBefore)
            {
                EXPECT_EQ(host.m_stack.GetTop(), command);
                EXPECT_EQ(host.m_stack.GetRootCount(), rootsBefore + 1) << "one undo step";
            }
            else
            {
                // Post answered true but the count did not grow, so the command may already be
                // freed. Only the stack is inspected here; the pointer must not be dereferenced.
                EXPECT_EQ(host.m_stack.GetRootCount(), 0u) << "the host dropped its history, the command with it";
            }
        }
    }

    // Plays two parts: it tells callers the editor context's id, and it receives manipulator
    // requests addressed to that id. A request sent to another id would not reach it and would
    // leave the logs empty.
    class ManipulatorHost
        : public EditorManipulatorCommandUndoRedoRequestBus::Handler
        , public EditorEntityContextRequestBus::Handler
    {
    public:
        ManipulatorHost()
        {
            EditorEntityContextRequestBus::Handler::BusConnect();
            // Member initializers run before the constructor body, so m_contextId is already set
            // when it is used as the bus address.
            EditorManipulatorCommandUndoRedoRequestBus::Handler::BusConnect(m_contextId);
        }
        ~ManipulatorHost() override
        {
            EditorManipulatorCommandUndoRedoRequestBus::Handler::BusDisconnect();
            EditorEntityContextRequestBus::Handler::BusDisconnect();
        }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return m_contextId; }
        void UndoRedoEntityManipulatorCommand(std::uint8_t pivotOverride, const VQ::Transform& transform) override
        {
            // Both lists grow together, so the same index in m_pivots and m_x describes one
            // request.
            m_pivots.push_back(pivotOverride);
            m_x.push_back(transform.GetTranslation().GetX());
        }

        VqFramework::EntityContextId m_contextId = VQ::Uuid::CreateName("editor context");
        std::vector<std::uint8_t> m_pivots;
        std::vector<float> m_x;
    };

    // Varies only X, the one coordinate ManipulatorHost records.
    EntityManipulatorCommand::State At(float x, std::uint8_t pivot = 0)
    {
        return EntityManipulatorCommand::State(pivot, VQ::Transform::CreateTranslation(VQ::Vector3(x, 0.0f, 0.0f)));
    }

    // Each comparison changes one part of the state. A shift of 0.001 still counts as equal, a
    // quaternion component of 0.001 already counts as different, and so do a scale of 1.002 and a
    // different pivot value.
    TEST(EntityManipulatorCommandTest, StatesCompareWithAStrictRotationAndAnInclusiveTranslationTolerance)
    {
        const VQ::Transform base = VQ::Transform::CreateIdentity();
        VQ::Transform rotated = base;
        rotated.SetRotation(VQ::Quaternion(0.001f, 0.0f, 0.0f, 1.0f));
        VQ::Transform moved = base;
        moved.SetTranslation(VQ::Vector3(0.0f, 0.001f, 0.0f));
        VQ::Transform scaled = base;
        scaled.SetUniformScale(1.002f);

        EXPECT_NE(EntityManipulatorCommand::State(0, base), EntityManipulatorCommand::State(0, rotated));
        EXPECT_EQ(EntityManipulatorCommand::State(0, base), EntityManipulatorCommand::State(0, moved));
        EXPECT_NE(EntityManipulatorCommand::State(0, base), EntityManipulatorCommand::State(0, scaled));
        EXPECT_NE(EntityManipulatorCommand::State(1, base), EntityManipulatorCommand::State(2, base));
    }

    // The first argument sets bit value 1 (translation) and the second sets 2 (orientation), so
    // both give 3. A value of 2 therefore has orientation but no translation, and 0 has no
    // override at all.
    TEST(EntityManipulatorCommandTest, PivotFlagsAreTwoBits)
    {
        EXPECT_EQ(BuildPivotOverride(true, true), 3);
        EXPECT_EQ(BuildPivotOverride(false, true), 2);
        EXPECT_EQ(BuildPivotOverride(true, false), 1);
        EXPECT_FALSE(PivotHasTransformOverride(0));
        EXPECT_TRUE(PivotHasOrientationOverride(2));
        EXPECT_FALSE(PivotHasTranslationOverride(2));
        EXPECT_TRUE(PivotHasTransformOverride(1));
    }

    TEST(EntityManipulatorCommandTest, UndoAndRedoSendTheStatesToTheEditorContextsSelection)
    {
        ManipulatorHost host;
        // Until an after state is set, the command compares as unchanged. Pivot and position both
        // differ between the two states, so a mix-up of before and after would show in either log.
        EntityManipulatorCommand command(At(1.0f, 1), "Move");
        EXPECT_FALSE(command.Changed());
        command.SetManipulatorAfter(At(5.0f, 2));
        EXPECT_TRUE(command.Changed());
        command.RunUndo();
        command.RunRedo();
        EXPECT_EQ(host.m_pivots, (std::vector<std::uint8_t>{ 1, 2 }));
        EXPECT_EQ(host.m_x, (std::vector<float>{ 1.0f, 5.0f }));
    }

    class ComponentModeHost : public ComponentModeFramework::ComponentModeSystemRequestBus::Handler
    {
    public:
        ComponentModeHost() { BusConnect(); }
        ~ComponentModeHost() override { BusDisconnect(); }
        void BeginComponentMode(const VQStd::vector<EntityAndComponentModeBuilders>& builders) override
        {
            // Each call becomes one entry with the ids in order, such as "begin 7"; an empty list
            // gives just "begin".
            std::string entry = "begin";
            for (const EntityAndComponentModeBuilders& builder : builders)
            {
                entry += " " + std::to_string(static_cast<VQ::u64>(builder.m_entityId));
            }
            m_log.push_back(entry);
        }
        void EndComponentMode() override { m_log.push_back("end"); }
        std::vector<std::string> m_log;
    };

    TEST(ComponentModeCommandTest, UndoAndRedoMirrorTheTransitionWithTheCopiedBuilders)
    {
        ComponentModeHost host;
        VQStd::vector<EntityAndComponentModeBuilders> builders{ EntityAndComponentModeBuilders(VQ::EntityId(7), {}) };
        ComponentModeCommand begin(ComponentModeCommand::Transition::Begin, "Editing Component", builders);
        ComponentModeCommand end(ComponentModeCommand::Transition::End, "Stopped Editing Component", builders);
        // Added after both commands were built. If they referred to this vector instead of copying
        // it, the log would read "begin 7 8".
        builders.emplace_back(VQ::EntityId(8), VQStd::vector<ComponentModeFramework::ComponentModeBuilder>{});

        begin.RunUndo();
        begin.RunRedo();
        end.RunUndo();
        end.RunRedo();
        // The two commands mirror each other: undoing a begin ends the mode and redoing it begins
        // again, while undoing an end begins and redoing it ends.
        EXPECT_EQ(host.m_log, (std::vector<std::string>{ "end", "begin 7", "begin 7", "end" }));
        EXPECT_TRUE(begin.Changed());
    }

    TEST(ComponentModeCommandTest, AnInvalidTransitionIsReportedOnUndoAndIgnoredOnRedo)
    {
        VqTest::RecordingTrace trace;
        ComponentModeHost host;
        // The value 5 is neither Begin nor End, and the builder list is empty, so a begin request
        // logs no ids.
        ComponentModeCommand command(static_cast<ComponentModeCommand::Transition>(5), "Broken", {});
        // Redo goes first so that the empty log proves it sent nothing. Undo then reports the
        // error but still sends a begin, and the single error in the final check shows that redo
        // reported none.
        command.RunRedo();
        EXPECT_TRUE(host.m_log.empty());
        command.RunUndo();
        EXPECT_EQ(host.m_log, (std::vector<std::string>{ "begin" }));
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "ComponentMode: Invalid ComponentMode transition passed" }));
    }
} // namespace
