/*
 * Drives translation, rotation and scale drags on the manipulators of a small entity selection and
 * checks what they leave behind: entity transforms, the manipulators' own place, the undo step and
 * the announcements of changed transforms. Input goes in through the manager, as viewport press,
 * move and release, or straight into one manipulator's mouse handlers. Several tests hang a
 * callback on a notification bus, so that a listener switches the mode, empties the selection or
 * destroys the selection object while a drag is still on the stack. Tests that loop over cases set
 * both entities back between passes.
 */
#include "TransformSelectionTestWorld.h"

#include <VqToolsFramework/Manipulators/RotationManipulators.h>
#include <VqToolsFramework/Manipulators/ScaleManipulators.h>
#include <VqToolsFramework/ToolsComponents/EditorTransformChangeBus.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>

#include <Common/RecordingTrace.h>
#include <Support/ScopedSettingsRegistry.h>

#include <VqFramework/Viewport/EditorCameraNotificationBus.h>

#include <Common/PoisonFreedMemory.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace EditorTransformComponentSelectionManipulatorTests
{
    using namespace TransformSelectionWorld;
    using Mode = EditorTransformComponentSelectionRequests::Mode;
    using Pivot = EditorTransformComponentSelectionRequests::Pivot;

    // A quaternion and its negation describe the same rotation, so both signs are accepted.
    // Without the second comparison a correct turn could fail merely because it was composed to
    // the opposite sign.
    bool SameRotation(const VQ::Quaternion& a, const VQ::Quaternion& b)
    {
        return a.IsClose(b, 1e-3f) || a.IsClose(-b, 1e-3f);
    }

    //! Counts the editing operations' announcements of changed transforms.
    class TransformChanges : public EditorTransformChangeNotificationBus::Handler
    {
    public:
        TransformChanges() { BusConnect(); }
        ~TransformChanges() override { BusDisconnect(); }
        void OnEntityTransformChanged(const EntityIdList& entityIds) override
        {
            // The ids are stored before the callback runs, so an announcement is counted even when
            // the callback ends the drag or destroys the selection. One list is kept per
            // announcement, which lets a test tell one announcement of two entities from two
            // announcements of one.
            m_announced.push_back(entityIds);
            if (m_then)
            {
                // The callback stays in place after it has run, unlike the one in ActOnceOnMove. A
                // further announcement runs it again, so a test that arms it has to set it back to
                // null itself.
                m_then();
            }
        }
        std::vector<EntityIdList> m_announced;
        //! What a listener does on hearing of the change.
        std::function<void()> m_then;
    };

    //! Hears of the first entity a drag writes, among those it is connected to, and then does what it was told, once.
    struct ActOnceOnMove : VQ::TransformNotificationBus::MultiHandler
    {
        // The listeners are locals of a test or of one loop pass, while the entities they listen
        // to live on in the fixture, so the connection has to end with the listener.
        ~ActOnceOnMove() override { BusDisconnect(); }
        void OnTransformChanged(const VQ::Transform&, const VQ::Transform&) override
        {
            if (m_then)
            {
                // The exchange empties m_then before the callable runs. A transform change caused
                // by the callable itself therefore finds nothing to run, and the callable survives
                // as a temporary until its call returns. An empty m_then afterwards is also how
                // the tests prove that the listener was reached.
                std::exchange(m_then, nullptr)();
            }
        }
        std::function<void()> m_then;
    };

    // GoogleTest constructs a fresh fixture for each test, so entities, selection and
    // announcements do not carry over from one test to the next. Within a test they do, which is
    // why the looping tests reset them by hand.
    class ManipulatorTest : public ::testing::Test
    {
    protected:
        ManipulatorTest()
        {
            // The two entities mirror each other about the origin, so the centre of the pair is
            // the origin. Pointer positions can then be given as plain world coordinates, and the
            // expected place of one entity is the negation of the other's after a turn or a
            // stretch.
            m_world.Add(1, VQ::Vector3(-2.0f, 0.0f, 0.0f));
            m_world.Add(2, VQ::Vector3(2.0f, 0.0f, 0.0f));
        }

        EditorTransformComponentSelection& Select(const EntityIdList& ids)
        {
            // The ids reach the new object through the host, because its constructor is handed
            // nothing but the cache. The host's selection must therefore be in place first.
            m_world.m_host.m_selection = ids;
            // The new object is complete before the assignment destroys the previous one, so for a
            // moment both exist. A reference returned by an earlier Select dangles from here on.
            m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
            return *m_selection;
        }

        VQ::Vector3 Position(VQ::u64 id) { return m_world[id].m_transform.WorldTM().GetTranslation(); }
        // The result is dereferenced unchecked, so this may be called only while a selection
        // exists and shows manipulators. Tests that expect none ask GetManipulatorTransform
        // directly.
        VQ::Vector3 ManipulatorPosition() { return m_selection->GetManipulatorTransform()->GetTranslation(); }

        // Index 0 holds entity 1 and index 1 holds entity 2, which is why the failure texts below
        // add one to the index.
        std::vector<VQ::Transform> Worlds() { return { m_world[1].m_transform.WorldTM(), m_world[2].m_transform.WorldTM() }; }

        //! The drag's undo step puts both entities back where the drag found them, and its redo where the drag left them.
        void ExpectTheStepReplaysTheDrag(const std::vector<VQ::Transform>& before)
        {
            // The end state is read before Undo changes it, because Redo is compared with it
            // afterwards. The drag's step must be the latest one on the host when this is called,
            // and the host is left in the redone state.
            const std::vector<VQ::Transform> after = Worlds();
            m_world.m_host.Undo();
            const std::vector<VQ::Transform> undone = Worlds();
            m_world.m_host.Redo();
            const std::vector<VQ::Transform> redone = Worlds();
            for (std::size_t index = 0; index < before.size(); ++index)
            {
                EXPECT_TRUE(undone[index].IsClose(before[index], 1e-3f)) << "undo, entity " << index + 1;
                EXPECT_TRUE(redone[index].IsClose(after[index], 1e-3f))
                    << "redo, entity " << index + 1 << " at " << redone[index].GetTranslation().GetX() << " "
                    << redone[index].GetTranslation().GetZ() << ", scale " << redone[index].GetUniformScale();
            }
        }

        //! An interaction along +y through (x, 0, z).
        ViewportInteraction::MouseInteraction Looking(float x, float z, VQ::u32 modifiers = 0)
        {
            // The event is built as a move, but just its interaction part is returned, so the same
            // value serves for press, move and release. Modifiers are part of each interaction, so
            // a test that holds a key has to pass it again at each call.
            return m_world.At(MouseEvent::Move, x, z, Left, modifiers).m_mouseInteraction;
        }

        // Members are built from here downwards and destroyed in reverse. The trace and the
        // settings thus exist before the world and outlast it, and m_selection goes first, while
        // the m_world.m_cache it points to still exists.
        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::ScopedSettingsRegistry m_settings;
        World m_world;
        TransformChanges m_changes;
        std::unique_ptr<EditorTransformComponentSelection> m_selection;
    };

    // A selection without a qualifying entity yields a result that tests false, not a transform at
    // the origin. Callers have to test it before reading it.
    TEST_F(ManipulatorTest, SelectionsThatNothingQualifiesInShowNoManipulators)
    {
        m_world.Add(3, VQ::Vector3(0.0f, 0.0f, 3.0f), 0, false);
        m_world[2].m_visible = false;
        EXPECT_FALSE(Select(Ids({ 3 })).GetManipulatorTransform()) << "no editor transform component";
        EXPECT_FALSE(Select(Ids({ 2 })).GetManipulatorTransform()) << "not selectable in the viewport";

        EditorTransformComponentSelection& selection = Select(Ids({ 1 }));
        ASSERT_TRUE(selection.GetManipulatorTransform());
        // The selection itself does not change here. Only the view entity does, and with entity 1
        // as the viewport's eye its manipulators have to disappear, then return without a new
        // Select.
        Camera::EditorCameraNotificationBus::Broadcast(&Camera::EditorCameraNotifications::OnViewportViewEntityChanged, VQ::EntityId(1));
        EXPECT_FALSE(selection.GetManipulatorTransform()) << "the entity the viewport looks through";
        // A default-constructed id names no entity and so stands for the editor's own camera.
        Camera::EditorCameraNotificationBus::Broadcast(&Camera::EditorCameraNotifications::OnViewportViewEntityChanged, VQ::EntityId());
        EXPECT_TRUE(selection.GetManipulatorTransform()) << "back to the editor camera";
    }

    TEST_F(ManipulatorTest, ATranslationDragMovesEveryEntityAndModifierChangesDoNotMakeThemJump)
    {
        Select(Ids({ 1, 2 }));
        // The x arrow of the manipulators at the origin runs to (2, 0, 0).
        m_world.DrawManipulators();
        // The press is at x = 1, halfway along the arrow, and the later positions count from
        // there. Moving to x = 2 is a shift of one unit, which takes entity 1 from -2 to -1 and
        // entity 2 from 2 to 3.
        ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(Looking(1.0f, 0.0f)));
        m_world.m_manager->ConsumeViewportMouseMove(Looking(2.0f, 0.0f));
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(-1.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(Position(2), VQ::Vector3(3.0f, 0.0f, 0.0f)));
        // The pointer rests at x = 2 while the held keys change from none to Alt, to Shift and
        // back to none, so a shift of entity 1 can come only from the key change. Each change
        // re-bases the drag at the current place, and the final 0 counts as a change too.
        for (VQ::u32 modifiers : { Alt, Shift, 0u })
        {
            m_world.m_manager->ConsumeViewportMouseMove(Looking(2.0f, 0.0f, modifiers));
            EXPECT_TRUE(Near(Position(1), VQ::Vector3(-1.0f, 0.0f, 0.0f))) << modifiers;
        }
        // One more unit after the re-basing has to add to the first one, not replace it: entity 1
        // ends at -2 + 2 = 0 and entity 2 at 2 + 2 = 4.
        m_world.m_manager->ConsumeViewportMouseMove(Looking(3.0f, 0.0f));
        ASSERT_TRUE(m_world.m_manager->ConsumeViewportMouseRelease(Looking(3.0f, 0.0f)));
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(0.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(Position(2), VQ::Vector3(4.0f, 0.0f, 0.0f)));
        // The drag made several moves but announces once, with both entities in one list. The ids
        // are sorted because the order within the list does not matter here.
        ASSERT_EQ(m_changes.m_announced.size(), 1u);
        EXPECT_EQ(Sorted(m_changes.m_announced[0]), Ids({ 1, 2 }));
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(2.0f, 0.0f, 0.0f)));
        EXPECT_EQ(ManipulatorRecords(m_world.m_host.m_stack.GetTop()).size(), 1u) << "the drag's step records the manipulators";
    }

    // A drag is re-based only when its modifiers change while it runs: one pressed with Shift or Alt already held
    // (or after a drag that ended with them) moves the entities from its first move on, with the manipulators.
    TEST_F(ManipulatorTest, ADragPressedWithAModifierHeldMovesTheEntitiesFromItsFirstMove)
    {
        // The drag runs from x = 1 to x = 3, two units, so entity 1 goes from -2 to 0. Were its
        // first move mistaken for a change of modifiers and spent on re-basing, that one unit
        // would be lost and entity 1 would stop at -1.
        for (VQ::u32 modifiers : { Shift, Alt })
        {
            SCOPED_TRACE(modifiers);
            Select(Ids({ 1, 2 }));
            // The x arrow of the manipulators at the origin runs to (2, 0, 0).
            ASSERT_TRUE(m_world.Drag({ { 1.0f, 0.0f }, { 2.0f, 0.0f }, { 3.0f, 0.0f } }, modifiers));
            EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(2.0f, 0.0f, 0.0f)));
            EXPECT_TRUE(Near(Position(1), VQ::Vector3(0.0f, 0.0f, 0.0f))) << "at " << Position(1).GetX();
            EXPECT_TRUE(Near(Position(2), VQ::Vector3(4.0f, 0.0f, 0.0f))) << "at " << Position(2).GetX();
            // The entities are put back at the end of the pass, so that the next Select finds them
            // centred on the origin again and the same press point hits the arrow.
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f)));
        }
    }

    TEST_F(ManipulatorTest, ACtrlDragMovesOnlyTheManipulatorsAndLeavesThemThere)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        // Two units along x with Ctrl held take the manipulators from the origin to x = 2. The
        // entities keep their places, and the new position is held as a translation override.
        ASSERT_TRUE(m_world.Drag({ { 1.0f, 0.0f }, { 3.0f, 0.0f } }, Ctrl));
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(Position(2), VQ::Vector3(2.0f, 0.0f, 0.0f)));
        ASSERT_TRUE(selection.GetPivotOverrideFrame().HasTranslationOverride());
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(2.0f, 0.0f, 0.0f)));

        // A rebuild would otherwise place the manipulators at the centre of the pair, x = 0.
        // Staying at x = 2 shows that the override lives outside the group that is rebuilt, and
        // the switch to rotation and back checks the same across mode changes.
        selection.RegenerateManipulators();
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(2.0f, 0.0f, 0.0f))) << "a rebuild keeps the override";
        selection.SetTransformMode(Mode::Rotation);
        selection.SetTransformMode(Mode::Translation);
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(2.0f, 0.0f, 0.0f)));
    }

    //! A listener of a moved entity may rebuild the group the drag moves (here through a mode switch): the rest of the
    //! move must not reach into the group it destroyed.
    TEST_F(ManipulatorTest, AListenerThatRebuildsTheGroupDuringATranslationMoveIsSafe)
    {
        // This has to be set before the drag, because ExpectTheStepReplaysTheDrag reads the entity
        // transforms back after the host's Undo and Redo.
        m_world.m_host.m_restoresEntities = true;
        const std::vector<VQ::Transform> before = Worlds();
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        selection.OverrideManipulatorTranslation(VQ::Vector3::CreateZero()); // where the group is, as an override

        ActOnceOnMove listener;
        listener.BusConnect(VQ::EntityId(1));
        m_world.DrawManipulators();
        ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(Looking(1.0f, 0.0f)));
        // The listener is armed after the press, so it acts within the move and not before. The
        // mode switch then replaces the group while that group's own move is still being carried
        // out.
        listener.m_then = [&selection]() { selection.SetTransformMode(Mode::Rotation); };
        m_world.m_manager->ConsumeViewportMouseMove(Looking(2.0f, 0.0f));
        EXPECT_FALSE(listener.m_then) << "the listener heard of the move";
        m_world.m_manager->ConsumeViewportMouseRelease(Looking(2.0f, 0.0f));

        // The move from x = 1 to x = 2 is one unit, and both entities must have received it in
        // full, although the group was exchanged between the writes.
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(-1.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(Position(2), VQ::Vector3(3.0f, 0.0f, 0.0f))) << "the whole selection moves";
        EXPECT_EQ(selection.GetTransformMode(), Mode::Rotation);
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(1.0f, 0.0f, 0.0f))) << "the new group stands where the drag took the old one";
        // The group that began the drag is gone by now, so a batch it opened could easily be left
        // behind. A null batch shows that the step was closed, which the undo check after it
        // depends on.
        EXPECT_EQ(m_world.m_host.GetCurrentUndoBatch(), nullptr);
        ExpectTheStepReplaysTheDrag(before);
    }

    //! A listener of a moved entity may end the whole selection: its drag ends with it, and the rest of the move neither
    //! moves more entities nor writes into the selection that is gone.
    TEST_F(ManipulatorTest, ASelectionEndedByAListenerDuringAMoveChangesNothingMore)
    {
        // This lives to the end of the test and is therefore in force whenever the callback below
        // destroys the selection.
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_name;
            Mode m_mode;
            //! Press, first move, the move the listener hears of (as in the rebuild tests).
            std::pair<float, float> m_points[3];
        };
        // The first two points are equal, so the first move changes nothing and the listener can
        // be armed after it. The third point makes the entities move. For the ring, (1.4142,
        // 1.4142) lies at 45 degrees on a circle of radius 2, since 2 / sqrt(2) is 1.4142, and
        // (-1.4142, 1.4142) lies 90 degrees further on.
        const Case cases[] = {
            { "a shift", Mode::Translation, { { 1.0f, 0.0f }, { 1.0f, 0.0f }, { 2.0f, 0.0f } } },
            { "a quarter turn", Mode::Rotation, { { 1.4142f, 1.4142f }, { 1.4142f, 1.4142f }, { -1.4142f, 1.4142f } } },
            { "a doubling", Mode::Scale, { { 1.0f, 0.0f }, { 1.0f, 0.0f }, { 2.0f, 0.0f } } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f)));
            Select(Ids({ 1, 2 })).SetTransformMode(c.m_mode);
            m_world.DrawManipulators();
            ActOnceOnMove listener;
            // Listening to entity 1 alone relies on entity 1 being written before entity 2. That
            // is what leaves entity 2 still to come when the selection ends, so that the check of
            // its transform below has something to prove.
            listener.BusConnect(VQ::EntityId(1));
            ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(Looking(c.m_points[0].first, c.m_points[0].second)));
            m_world.m_manager->ConsumeViewportMouseMove(Looking(c.m_points[1].first, c.m_points[1].second));
            // The callback destroys the selection while the manager's move is still running, so
            // the code that returns from the notification must not use the selection's members
            // again.
            listener.m_then = [this]() { m_selection.reset(); };
            // The move still counts as consumed, because a drag was under way when it arrived.
            EXPECT_EQ(m_world.m_manager->ConsumeViewportMouseMove(Looking(c.m_points[2].first, c.m_points[2].second)),
                ConsumeMouseMoveResult::Consumed);
            EXPECT_FALSE(listener.m_then) << "the listener heard of the move";
            EXPECT_FALSE(m_world.m_manager->IsInteracting()) << "the drag ended with the selection";
            // The drag ended during the move, so the release finds nothing to end and is left
            // unconsumed.
            EXPECT_FALSE(m_world.m_manager->ConsumeViewportMouseRelease(Looking(c.m_points[2].first, c.m_points[2].second)));
            // Entity 2 must stand exactly where the pass put it. A late write would show as x = 3
            // for the shift and as x = 4 at scale 2 for the doubling.
            EXPECT_TRUE(m_world[2].m_transform.WorldTM().IsClose(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f))))
                << "entity 2 at " << Position(2).GetX() << " " << Position(2).GetZ() << ", scale "
                << m_world[2].m_transform.WorldTM().GetUniformScale();
            EXPECT_EQ(m_world.m_host.GetCurrentUndoBatch(), nullptr);
        }
    }

    TEST_F(ManipulatorTest, APivotToggleMovesTheManipulatorsToTheBoundsCentreAndBack)
    {
        // The bounds reach from z = 0.5 to z = 1.5 and are centred on x and y, so their centre
        // lies one unit above the entity's origin. With the entity at (-2, 0, 0), the Center pivot
        // puts the manipulators at (-2, 0, 1).
        m_world[1].m_localBounds = VQ::Aabb::CreateFromMinMax(VQ::Vector3(-0.5f, -0.5f, 0.5f), VQ::Vector3(0.5f, 0.5f, 1.5f));
        EditorTransformComponentSelection& selection = Select(Ids({ 1 }));
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(-2.0f, 0.0f, 0.0f)));
        selection.ToggleCenterPivotSelection();
        EXPECT_EQ(selection.GetPivotMode(), Pivot::Center);
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(-2.0f, 0.0f, 1.0f)));
        selection.ToggleCenterPivotSelection();
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(-2.0f, 0.0f, 0.0f)));
    }

    TEST_F(ManipulatorTest, ARefreshDuringADragOnlyMarksItPendingAndTheNextFrameDoesIt)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1 }));
        m_world.DrawManipulators();
        // Entity 1 is selected alone, so the manipulators stand at x = -2 and their x arrow runs
        // to x = 0. A press at x = -1 hits the middle of it.
        ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(Looking(-1.0f, 0.0f)));
        // This is a copy, so it keeps the state at the press whatever the selection's own
        // transform does later.
        const VQ::Transform during = *selection.GetManipulatorTransform();
        // The change comes from outside the drag. Followed at once, it would turn the
        // manipulators' axes by one radian under the held pointer, so the refresh is only noted.
        m_world[1].m_transform.SetWorldTM(VQ::Transform(VQ::Vector3(-2.0f, 0.0f, 0.0f), VQ::Quaternion::CreateRotationZ(1.0f), 1.0f));
        EXPECT_TRUE(selection.GetManipulatorTransform()->IsClose(during)) << "the transform-changed refresh waits for the drag";
        m_world.m_manager->ConsumeViewportMouseRelease(Looking(-1.0f, 0.0f));
        // The release frees the selection to refresh, and the next frame does the pending work.
        // The new rotation is therefore checked after Frame.
        m_world.Frame(selection);
        EXPECT_TRUE(SameRotation(selection.GetManipulatorTransform()->GetRotation(), VQ::Quaternion::CreateRotationZ(1.0f)));
    }

    TEST_F(ManipulatorTest, ChangingToTheCurrentModeDoesNothingAndAnotherModeRebuildsTheGroup)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1 }));
        // The address serves only for comparison: the same pointer means that the group was not
        // rebuilt. For the real mode changes the type is checked instead, since a new group could
        // be allocated at the address the old one had.
        const Manipulators* before = selection.GetEntityIdManipulators().m_manipulators.get();
        selection.SetTransformMode(Mode::Translation);
        EXPECT_EQ(selection.GetEntityIdManipulators().m_manipulators.get(), before);
        selection.SetTransformMode(Mode::Rotation);
        EXPECT_NE(dynamic_cast<RotationManipulators*>(selection.GetEntityIdManipulators().m_manipulators.get()), nullptr);
        selection.SetTransformMode(Mode::Scale);
        EXPECT_NE(dynamic_cast<ScaleManipulators*>(selection.GetEntityIdManipulators().m_manipulators.get()), nullptr);
    }

    TEST_F(ManipulatorTest, ADragInterruptedByAModeSwitchOrADeselectionEndsAsItsReleaseWould)
    {
        struct Case
        {
            const char* m_name;
            std::function<void()> m_interrupt;
            //! Manipulator records in the drag's undo step: the drag's own, and the deselection's.
            std::size_t m_records;
        };
        // The callables capture the fixture and look up m_selection when they are called, so they
        // can be written here before Select has made the object they act on. Deselecting records a
        // second change inside the drag's still open step, hence 2, while the other two
        // interruptions leave just the drag's own record.
        const Case cases[] = {
            { "mode switch", [this]() { m_selection->SetTransformMode(Mode::Rotation); }, 1 },
            { "deselection", [this]() { m_selection->DeselectEntities(); }, 2 },
            // Outside any batch of its own: the drag's step ends before it, and the change records nothing.
            { "selection changed elsewhere", [this]() { m_world.m_host.SetSelectedEntities(Ids({ 2 })); }, 1 },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            m_changes.m_announced.clear();
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f)));
            Select(Ids({ 1, 2 }));
            m_world.DrawManipulators();
            ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(Looking(1.0f, 0.0f)));
            m_world.m_manager->ConsumeViewportMouseMove(Looking(2.0f, 0.0f));

            // The interruption arrives one unit into the drag, with the mouse button still down.
            test.m_interrupt();

            EXPECT_FALSE(m_world.m_manager->IsInteracting());
            ASSERT_EQ(m_changes.m_announced.size(), 1u) << "the end of the drag is announced";
            EXPECT_EQ(Sorted(m_changes.m_announced[0]), Ids({ 1, 2 }));
            EXPECT_EQ(m_world.m_host.GetCurrentUndoBatch(), nullptr) << "every batch the drag opened is closed";
            // As the last step on the host, the one named for the press shows that the
            // interruption left no separate step after it.
            EXPECT_EQ(m_world.m_host.m_undoSteps.back(), "Manipulator Left Mouse Down");
            const std::vector<const EntityManipulatorCommand*> records = ManipulatorRecords(m_world.m_host.m_stack.GetTop());
            EXPECT_EQ(records.size(), test.m_records);
            // One changed record is enough, because the deselection case has two records and the
            // test does not fix which of them belongs to the drag.
            EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const EntityManipulatorCommand* record) { return record->Changed(); }))
                << "the drag's record, from where the manipulators stood to where they were left, is kept";

            // The mouse button comes up after the drag has already ended. This must be neither
            // consumed nor announced again.
            EXPECT_FALSE(m_world.m_manager->ConsumeViewportMouseRelease(Looking(2.0f, 0.0f)));
            EXPECT_EQ(m_changes.m_announced.size(), 1u) << "the real release ends nothing a second time";
            // Interrupting keeps what the drag had done so far: entity 1 stays one unit along, at
            // x = -1, and is not put back to -2.
            EXPECT_TRUE(Near(Position(1), VQ::Vector3(-1.0f, 0.0f, 0.0f)));
        }
    }

    class RotationTest : public ManipulatorTest
    {
    protected:
        //! Turns the y ring (in the xz plane, facing the camera) a quarter, from (2, 0, 0) to (0, 0, 2) off the manipulators.
        void Turn(EditorTransformComponentSelection& selection, VQ::u32 modifiers)
        {
            // The cast gives null unless the selection is in rotation mode. A failing ASSERT_NE
            // returns from this helper only, so the calling test would run on without a turn
            // having been made.
            auto* rotation = dynamic_cast<RotationManipulators*>(selection.GetEntityIdManipulators().m_manipulators.get());
            ASSERT_NE(rotation, nullptr);
            AngularManipulator& ring = rotation->LocalAngularManipulator(1);
            // The centre is read once, before the ring moves anything, so the pointer path stays
            // fixed while the drag is running. The mouse handlers are then called directly, with
            // no picking through the manager.
            const VQ::Vector3 centre = ManipulatorPosition();
            ring.OnLeftMouseDown(Looking(centre.GetX() + 2.0f, centre.GetZ(), modifiers), 10.0f);
            ring.OnMouseMove(Looking(centre.GetX() + 2.0f, centre.GetZ(), modifiers));
            ring.OnMouseMove(Looking(centre.GetX(), centre.GetZ() + 2.0f, modifiers));
            ring.OnLeftMouseUp(Looking(centre.GetX(), centre.GetZ() + 2.0f, modifiers));
        }
    };

    // As for a translation drag: a turn pressed with a modifier held turns the entities from its first move on.
    TEST_F(RotationTest, ATurnPressedWithAModifierHeldTurnsTheEntitiesFromItsFirstMove)
    {
        for (VQ::u32 modifiers : { 0u, Shift, Alt })
        {
            SCOPED_TRACE(modifiers);
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f)));
            Select(Ids({ 1, 2 })).SetTransformMode(Mode::Rotation);
            // The ring is driven by hand and not through Turn, because Turn makes a first move at
            // the press point. A turn that wrongly spends its first move on re-basing would lose
            // nothing there and pass unnoticed. Here the first move carries the whole quarter
            // turn.
            auto* rotation = dynamic_cast<RotationManipulators*>(m_selection->GetEntityIdManipulators().m_manipulators.get());
            ASSERT_NE(rotation, nullptr);
            AngularManipulator& ring = rotation->LocalAngularManipulator(1);
            ring.OnLeftMouseDown(Looking(2.0f, 0.0f, modifiers), 10.0f);
            ring.OnMouseMove(Looking(0.0f, 2.0f, modifiers)); // a quarter turn at once
            ring.OnLeftMouseUp(Looking(0.0f, 2.0f, modifiers));
            EXPECT_FALSE(SameRotation(m_world[1].m_transform.WorldTM().GetRotation(), VQ::Quaternion::CreateIdentity()))
                << "entity 1 at " << Position(1).GetX() << " " << Position(1).GetZ();
        }
    }

    TEST_F(RotationTest, AListenerThatEndsTheGroupOnHearingOfTheTurnIsSafe)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_name;
            std::function<void()> m_then;
            // Tells whether the selection must still own a manipulator group afterwards. Emptying
            // the selection leaves none, while a mode switch or a request for the mode already set
            // leaves one.
            bool m_manipulatorsLeft;
        };
        const Case cases[] = {
            { "deselection", [this]() { m_selection->DeselectEntities(); }, false },
            { "selection changed elsewhere", [this]() { m_world.m_host.SetSelectedEntities(EntityIdList()); }, false },
            { "mode switch", [this]() { m_selection->SetTransformMode(Mode::Scale); }, true },
            { "the same mode again", [this]() { m_selection->SetTransformMode(Mode::Rotation); }, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_changes.m_announced.clear();
            m_changes.m_then = nullptr;
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f)));
            EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
            selection.SetTransformMode(Mode::Rotation);
            m_world.DrawManipulators();
            ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(Looking(2.0f, 0.0f)));
            m_world.m_manager->ConsumeViewportMouseMove(Looking(2.0f, 0.0f));
            m_world.m_manager->ConsumeViewportMouseMove(Looking(0.0f, 2.0f));
            // The state is taken after the last move and before the release, so the later
            // comparison can show that neither the release nor the listener alters what the turn
            // did.
            const VQ::Transform turned = m_world[2].m_transform.WorldTM();

            // Arming the callback after the moves makes it run inside the release's announcement,
            // while the drag is still being wound up.
            m_changes.m_then = c.m_then;
            EXPECT_TRUE(m_world.m_manager->ConsumeViewportMouseRelease(Looking(0.0f, 2.0f)));
            // The callback is held by the fixture and would run again at a later announcement, so
            // it is removed as soon as the release is done.
            m_changes.m_then = nullptr;

            // The callback ends the group from within the announcement, and that must not produce
            // a second one for the same turn.
            ASSERT_EQ(m_changes.m_announced.size(), 1u);
            EXPECT_EQ(Sorted(m_changes.m_announced[0]), Ids({ 1, 2 }));
            EXPECT_FALSE(SameRotation(turned.GetRotation(), VQ::Quaternion::CreateIdentity())) << "the turn took place";
            EXPECT_TRUE(m_world[2].m_transform.WorldTM().IsClose(turned, 1e-4f)) << "the release moves nothing";
            EXPECT_FALSE(m_world.m_manager->IsInteracting());
            EXPECT_EQ(m_world.m_host.GetCurrentUndoBatch(), nullptr) << "every batch the turn opened is closed";
            EXPECT_EQ(selection.GetEntityIdManipulators().m_manipulators != nullptr, c.m_manipulatorsLeft);
        }
    }

    TEST_F(RotationTest, AListenerThatDestroysTheSelectionOnHearingOfATurnIsSafe)
    {
        // The level closes as a turn is heard of: the whole selection goes, from inside the turn's press, move or
        // release; the rest of the drag touches it no more and leaves no batch open.
        const VqTest::ScopedFreedMemoryPoison poison;
        enum class During { Move, Release };
        for (const During during : { During::Release, During::Move })
        {
            SCOPED_TRACE(during == During::Move ? "move" : "release");
            m_changes.m_announced.clear();
            m_changes.m_then = nullptr;
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f)));
            Select(Ids({ 1, 2 })).SetTransformMode(Mode::Rotation);
            m_world.DrawManipulators();
            ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(Looking(2.0f, 0.0f)));
            m_world.m_manager->ConsumeViewportMouseMove(Looking(2.0f, 0.0f));
            bool destroyed = false;
            // The lambda may be called more than once, since m_changes does not drop its callback
            // after a call. The flag is set before the reset, so an announcement made while the
            // selection is being destroyed finds it already true and does not start a second
            // reset.
            const auto destroy = [this, &destroyed]
            {
                if (!std::exchange(destroyed, true))
                {
                    m_selection.reset();
                }
            };
            ActOnceOnMove moved;
            if (during == During::Move)
            {
                // Connecting to both entities makes the first one written trigger the destruction,
                // whichever it is, so the write of the other is still ahead.
                moved.BusConnect(VQ::EntityId(1));
                moved.BusConnect(VQ::EntityId(2));
                moved.m_then = destroy;
            }
            else
            {
                m_changes.m_then = destroy;
            }
            m_world.m_manager->ConsumeViewportMouseMove(Looking(0.0f, 2.0f));
            m_world.m_manager->ConsumeViewportMouseRelease(Looking(0.0f, 2.0f));
            // The callback refers to the local flag of this pass, so it must be gone before the
            // pass ends and the flag with it.
            m_changes.m_then = nullptr;
            EXPECT_TRUE(destroyed);
            EXPECT_EQ(m_selection, nullptr);
            EXPECT_FALSE(m_world.m_manager->IsInteracting());
            EXPECT_EQ(m_world.m_host.GetCurrentUndoBatch(), nullptr) << "every batch the turn opened is closed";
        }
    }

    TEST_F(RotationTest, ATurnWhoseSelectionIsEmptiedMidDragGoesOnSafelyToItsRelease)
    {
        // A listener of a turned entity empties the selection (the outliner was clicked): the mouse goes on moving
        // and is released over the ring the drag began on.
        const VqTest::ScopedFreedMemoryPoison poison;
        // The selection can be emptied by its own DeselectEntities or by the host behind its back.
        // Both take the group away while the manager is still handling the drag.
        for (const bool throughTheHost : { false, true })
        {
            SCOPED_TRACE(throughTheHost ? "through the host" : "deselected");
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f)));
            EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
            selection.SetTransformMode(Mode::Rotation);
            m_world.DrawManipulators();
            ActOnceOnMove listener;
            listener.BusConnect(VQ::EntityId(1));
            listener.BusConnect(VQ::EntityId(2));
            ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(Looking(2.0f, 0.0f)));
            m_world.m_manager->ConsumeViewportMouseMove(Looking(2.0f, 0.0f));
            listener.m_then = [this, &selection, throughTheHost]
            {
                if (throughTheHost)
                {
                    m_world.m_host.SetSelectedEntities(EntityIdList());
                }
                else
                {
                    selection.DeselectEntities();
                }
            };
            // The pointer goes from (2, 0) to 45 degrees on the ring, the first move that turns
            // the entities, so this is where the listener fires.
            m_world.m_manager->ConsumeViewportMouseMove(Looking(1.4142f, 1.4142f));
            EXPECT_FALSE(listener.m_then) << "the listener heard of the turn";
            // The pointer moves on although the selection is now empty. This move and the release
            // after it must do no harm and leave no batch open.
            m_world.m_manager->ConsumeViewportMouseMove(Looking(0.0f, 2.0f));
            m_world.m_manager->ConsumeViewportMouseRelease(Looking(0.0f, 2.0f));
            EXPECT_FALSE(m_world.m_manager->IsInteracting());
            EXPECT_EQ(m_world.m_host.GetCurrentUndoBatch(), nullptr) << "every batch the turn opened is closed";
            EXPECT_TRUE(selection.GetSelectedEntityIds().empty());
        }
    }

    TEST_F(RotationTest, TwoEntitiesTurnAboutTheirCentreAndTheManipulatorStaysTurnedInTheLocalFrame)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        selection.SetTransformMode(Mode::Rotation);
        Turn(selection, 0);
        // A quarter turn about y takes (-2, 0, 0) to (0, 0, 2) or (0, 0, -2), and (2, 0, 0) opposite.
        EXPECT_NEAR(Position(1).GetX(), 0.0f, 1e-3f);
        // Only the size of z is checked, because the direction in which the ring counts its angle
        // is not what this test is about. The next check then ties entity 2 to the opposite side.
        EXPECT_NEAR(std::fabs(Position(1).GetZ()), 2.0f, 1e-3f);
        EXPECT_TRUE(Near(Position(2), -Position(1)));
        const VQ::Quaternion turned = m_world[1].m_transform.WorldTM().GetRotation();
        EXPECT_TRUE(SameRotation(m_world[2].m_transform.WorldTM().GetRotation(), turned)) << "one body";
        // A pair of entities keeps the turned axes of its manipulators as an orientation override.
        // The next test shows that a single entity goes without one.
        EXPECT_TRUE(selection.GetPivotOverrideFrame().HasOrientationOverride());
        EXPECT_TRUE(SameRotation(selection.GetManipulatorTransform()->GetRotation(), turned));
    }

    TEST_F(RotationTest, OneEntityTurnsWithoutAnOverrideAndAltTurnsEachAboutItsOwnPivot)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1 }));
        selection.SetTransformMode(Mode::Rotation);
        Turn(selection, 0);
        // The manipulators of a single entity stand on its own origin, so turning about them
        // changes its rotation and leaves its position alone.
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f)));
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasOrientationOverride());
        EXPECT_FALSE(SameRotation(m_world[1].m_transform.WorldTM().GetRotation(), VQ::Quaternion::CreateIdentity()));

        // This Select destroys the object that the reference above names, so from here on the test
        // goes through m_selection. Entity 1 is still turned from the first half, which does no
        // harm because only positions are compared below.
        Select(Ids({ 1, 2 })).SetTransformMode(Mode::Rotation);
        Turn(*m_selection, Alt);
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f))) << "origins stay in place with the Object pivot";
        EXPECT_TRUE(Near(Position(2), VQ::Vector3(2.0f, 0.0f, 0.0f)));
    }

    TEST_F(RotationTest, PressingAltInTheMiddleOfATurnDoesNotMakeTheEntitiesJump)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        selection.SetTransformMode(Mode::Rotation);
        AngularManipulator& ring = dynamic_cast<RotationManipulators*>(selection.GetEntityIdManipulators().m_manipulators.get())->LocalAngularManipulator(1);
        ring.OnLeftMouseDown(Looking(2.0f, 0.0f), 10.0f);
        ring.OnMouseMove(Looking(2.0f, 0.0f));
        ring.OnMouseMove(Looking(1.4142f, 1.4142f));
        const VQ::Transform halfway = m_world[1].m_transform.WorldTM();
        // Only the key changes here, at the same pointer position. Alt changes the point each
        // entity turns about, and applying that to the 45 degrees already made would throw entity
        // 1 back towards its start, so the drag is re-based first.
        ring.OnMouseMove(Looking(1.4142f, 1.4142f, Alt));
        EXPECT_TRUE(m_world[1].m_transform.WorldTM().IsClose(halfway, 1e-3f));
        ring.OnMouseMove(Looking(0.0f, 2.0f, Alt));
        ring.OnLeftMouseUp(Looking(0.0f, 2.0f, Alt));
        // The remaining 45 degrees turn the entity in place: its position stays at the halfway
        // point while its rotation goes on.
        EXPECT_TRUE(Near(Position(1), halfway.GetTranslation())) << "with Alt the rest of the turn is about the entity's own pivot";
        EXPECT_FALSE(m_world[1].m_transform.WorldTM().GetRotation().IsClose(halfway.GetRotation(), 1e-3f));
    }

    TEST_F(RotationTest, InTheWorldFrameTheAxesStayWhileTheEntitiesTurnAndParentsAreWrittenFirst)
    {
        m_world.Add(3, VQ::Vector3(-3.0f, 0.0f, 0.0f), 1); // a child of 1
        // The child is listed before its parent on purpose, so a parent-first order of writing
        // cannot simply come from the order of selection.
        EditorTransformComponentSelection& selection = Select(Ids({ 3, 1 }));
        selection.SetTransformMode(Mode::Rotation);
        m_world.m_keys.m_modifiers.m_keyModifiers = Shift; // a frame with Shift held makes World the frame of the next drag
        m_world.Frame(selection);
        // The keys are cleared once the frame has taken them in. The frame of reference stays
        // World, as the assertion checks, and the turn itself then runs with no modifier held.
        m_world.m_keys.m_modifiers.m_keyModifiers = 0;
        ASSERT_EQ(selection.GetReferenceFrame(), ReferenceFrame::World);

        std::vector<VQ::u64> written;
        struct Order : public VQ::TransformNotificationBus::MultiHandler
        {
            explicit Order(std::vector<VQ::u64>& written) : m_written(written) { BusConnect(VQ::EntityId(1)); BusConnect(VQ::EntityId(3)); }
            ~Order() override { BusDisconnect(); }
            void OnTransformChanged(const VQ::Transform&, const VQ::Transform&) override
            {
                // One handler is connected to two entities, so the id of the bus being dispatched
                // is the way to tell which of them was written. It is available only during such a
                // call.
                m_written.push_back(VQ::u64(*VQ::TransformNotificationBus::GetCurrentBusId()));
            }
            std::vector<VQ::u64>& m_written;
        } order(written);
        Turn(selection, 0);
        EXPECT_TRUE(SameRotation(selection.GetManipulatorTransform()->GetRotation(), VQ::Quaternion::CreateIdentity()));
        EXPECT_FALSE(SameRotation(m_world[1].m_transform.WorldTM().GetRotation(), VQ::Quaternion::CreateIdentity()));
        ASSERT_FALSE(written.empty());
        // A child written before its parent would be carried along by the parent's later write and
        // end up turned too far.
        EXPECT_EQ(written.front(), 1u) << "the parent is written before its child";
    }

    // The rotation counterpart of the Ctrl translation drag: the entities keep position and
    // rotation, and the turn goes into the orientation override, which the manipulators then show.
    TEST_F(RotationTest, ACtrlTurnOnlyTurnsTheManipulatorsAndSetsTheOverride)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        selection.SetTransformMode(Mode::Rotation);
        Turn(selection, Ctrl);
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(SameRotation(m_world[1].m_transform.WorldTM().GetRotation(), VQ::Quaternion::CreateIdentity()));
        EXPECT_TRUE(selection.GetPivotOverrideFrame().HasOrientationOverride());
        EXPECT_FALSE(SameRotation(selection.GetManipulatorTransform()->GetRotation(), VQ::Quaternion::CreateIdentity()));
    }

    //! A listener of the first entity a turn or a stretch writes may rebuild the group (here through a mode switch):
    //! the entities written after it still start from where the drag found them, about the pivot it started with.
    TEST_F(ManipulatorTest, AListenerThatRebuildsTheGroupDuringARotationOrScaleMoveIsSafe)
    {
        struct Case
        {
            const char* m_name;
            Mode m_mode;
            //! Press, first move, the move the listener hears of; the y ring (radius 2, in the xz plane) alone runs
            //! through (1.41, 0, 1.41), the x scale handle through (1, 0, 0).
            std::pair<float, float> m_points[3];
            //! Entity 1 ends here (z up to its sign for the turn) and entity 2 opposite, at this scale.
            VQ::Vector3 m_end;
            float m_scale;
        };
        // In the turn, entity 1 starts two units from the pivot and so ends at z = 2 or -2 with
        // its scale unchanged. In the stretch, the handle goes from x = 1 to x = 2, one unit
        // outwards, so scale 1 becomes 2 and entity 1 goes from x = -2 to x = -4.
        const Case cases[] = {
            { "a quarter turn", Mode::Rotation, { { 1.4142f, 1.4142f }, { 1.4142f, 1.4142f }, { -1.4142f, 1.4142f } }, VQ::Vector3(0.0f, 0.0f, 2.0f), 1.0f },
            { "a doubling", Mode::Scale, { { 1.0f, 0.0f }, { 1.0f, 0.0f }, { 2.0f, 0.0f } }, VQ::Vector3(-4.0f, 0.0f, 0.0f), 2.0f },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f)));
            m_world.m_host.m_restoresEntities = true;
            // The start state is captured before the drag exists, because it is what undoing the
            // drag's step has to bring back.
            const std::vector<VQ::Transform> before = Worlds();
            EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
            selection.SetTransformMode(c.m_mode);
            m_world.DrawManipulators();

            ActOnceOnMove listener;
            // Both entities are connected, so the listener acts on the first write of the move and
            // the other entity is written after the group has been exchanged.
            listener.BusConnect(VQ::EntityId(1));
            listener.BusConnect(VQ::EntityId(2));
            ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(Looking(c.m_points[0].first, c.m_points[0].second)));
            m_world.m_manager->ConsumeViewportMouseMove(Looking(c.m_points[1].first, c.m_points[1].second));
            // If the first move already moved an entity, the notification would have passed before
            // the listener was armed, and the rest of the pass would prove nothing.
            ASSERT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f))) << "the first move is where the press was";
            listener.m_then = [&selection]() { selection.SetTransformMode(Mode::Translation); };
            m_world.m_manager->ConsumeViewportMouseMove(Looking(c.m_points[2].first, c.m_points[2].second));
            EXPECT_FALSE(listener.m_then) << "the listener heard of the move";
            m_world.m_manager->ConsumeViewportMouseRelease(Looking(c.m_points[2].first, c.m_points[2].second));

            // The expected z takes the sign that entity 1 actually got, so the test holds for
            // either direction of turning. For the stretch z is 0 and the sign makes no
            // difference.
            const VQ::Vector3 end(c.m_end.GetX(), c.m_end.GetY(), std::copysign(c.m_end.GetZ(), Position(1).GetZ()));
            EXPECT_TRUE(Near(Position(1), end)) << Position(1).GetX() << " " << Position(1).GetZ();
            // Entity 2 must land exactly opposite entity 1. Had it been worked out from the new
            // group, with another start or pivot, the two would no longer mirror each other.
            EXPECT_TRUE(Near(Position(2), -end)) << "the whole selection turns or grows: " << Position(2).GetX() << " " << Position(2).GetZ();
            EXPECT_NEAR(m_world[2].m_transform.WorldTM().GetUniformScale(), c.m_scale, 1e-4f);
            EXPECT_TRUE(SameRotation(m_world[2].m_transform.WorldTM().GetRotation(), m_world[1].m_transform.WorldTM().GetRotation()))
                << "one body";
            EXPECT_EQ(selection.GetTransformMode(), Mode::Translation);
            EXPECT_TRUE(selection.GetManipulatorTransform());
            EXPECT_EQ(m_world.m_host.GetCurrentUndoBatch(), nullptr);
            ExpectTheStepReplaysTheDrag(before);
        }
    }

    class ScaleTest : public ManipulatorTest
    {
    protected:
        //! Drags the x handle of the scale manipulators from x = from to x = to (relative to their position).
        void Stretch(EditorTransformComponentSelection& selection, float from, float to, VQ::u32 modifiers)
        {
            // As in Turn, the cast fails outside scale mode and the assertion leaves only this
            // helper. Index 0 is the x axis, and both distances count from where the manipulators
            // stand when the stretch begins.
            auto* scale = dynamic_cast<ScaleManipulators*>(selection.GetEntityIdManipulators().m_manipulators.get());
            ASSERT_NE(scale, nullptr);
            LinearManipulator& handle = scale->AxisManipulator(0);
            const VQ::Vector3 centre = ManipulatorPosition();
            handle.OnLeftMouseDown(Looking(centre.GetX() + from, centre.GetZ(), modifiers), 10.0f);
            // A first move where the press was: held keys re-base the drag there, as they do at any change.
            handle.OnMouseMove(Looking(centre.GetX() + from, centre.GetZ(), modifiers));
            handle.OnMouseMove(Looking(centre.GetX() + to, centre.GetZ(), modifiers));
            handle.OnLeftMouseUp(Looking(centre.GetX() + to, centre.GetZ(), modifiers));
        }
    };

    TEST_F(ScaleTest, EntitiesScaleUniformlyAboutTheManipulatorsOrInPlaceWithAlt)
    {
        struct Case
        {
            const char* m_name;
            float m_from;
            float m_to;
            VQ::u32 m_modifiers;
            float m_scale;
            float m_x2;
        };
        // The distance moved outwards is added to the scale: from 1 to 2 gives 1 + 1 = 2, and x =
        // 2 becomes 4. From -1 to -2 is outwards as well on that side of the axis, so it gives the
        // same. From 1 to -6 would give 1 - 7 = -6, which is held at 0.0001, and x becomes 2 *
        // 0.0001 = 0.0002. With Alt the scale doubles but x stays 2.
        const Case cases[] = {
            { "one unit outwards doubles", 1.0f, 2.0f, 0, 2.0f, 4.0f },
            { "the other side of the axis reverses the direction", -1.0f, -2.0f, 0, 2.0f, 4.0f },
            { "Alt scales in place", 1.0f, 2.0f, Alt, 2.0f, 2.0f },
            { "far inwards stops at the smallest factor", 1.0f, -6.0f, 0, 0.0001f, 0.0002f },
        };
        for (const Case& c : cases)
        {
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f)));
            EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
            selection.SetTransformMode(Mode::Scale);
            Stretch(selection, c.m_from, c.m_to, c.m_modifiers);
            EXPECT_NEAR(m_world[2].m_transform.WorldTM().GetUniformScale(), c.m_scale, 1e-4f) << c.m_name;
            EXPECT_NEAR(Position(2).GetX(), c.m_x2, 1e-3f) << c.m_name;
            EXPECT_NEAR(Position(1).GetX(), -c.m_x2, 1e-3f) << c.m_name;
            EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3::CreateZero())) << c.m_name << ": back at the centre, scale 1";
            EXPECT_EQ(selection.GetManipulatorTransform()->GetUniformScale(), 1.0f);
        }
    }

    // A stretch pressed with Alt held scales from its first move on, with no move at the press point first.
    TEST_F(ScaleTest, AStretchPressedWithAModifierHeldScalesFromItsFirstMove)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        selection.SetTransformMode(Mode::Scale);
        auto* scale = dynamic_cast<ScaleManipulators*>(selection.GetEntityIdManipulators().m_manipulators.get());
        ASSERT_NE(scale, nullptr);
        LinearManipulator& handle = scale->AxisManipulator(0);
        handle.OnLeftMouseDown(Looking(1.0f, 0.0f, Alt), 10.0f);
        // The single move carries the whole stretch of one unit. If it were used up by re-basing
        // for the held Alt, the scale would stay at 1.
        handle.OnMouseMove(Looking(2.0f, 0.0f, Alt));
        handle.OnLeftMouseUp(Looking(2.0f, 0.0f, Alt));
        EXPECT_NEAR(m_world[2].m_transform.WorldTM().GetUniformScale(), 2.0f, 1e-4f);
        EXPECT_NEAR(Position(2).GetX(), 2.0f, 1e-3f) << "in place";
    }

    TEST_F(ScaleTest, EveryEntityGrowsByTheSameAmountWhateverItsOwnScale)
    {
        // Entity 2 starts at scale 3 and the handle moves half a unit, so the scales become 1 +
        // 0.5 = 1.5 and 3 + 0.5 = 3.5. For entity 2 that is a factor of 0.5 / 3 + 1, about 1.167.
        // A factor shared by both entities would have given 4.5 instead.
        m_world[2].m_transform.SetWorldTM(VQ::Transform(VQ::Vector3(2.0f, 0.0f, 0.0f), VQ::Quaternion::CreateIdentity(), 3.0f));
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        selection.SetTransformMode(Mode::Scale);
        Stretch(selection, 1.0f, 1.5f, Alt);
        EXPECT_NEAR(m_world[1].m_transform.WorldTM().GetUniformScale(), 1.5f, 1e-4f);
        EXPECT_NEAR(m_world[2].m_transform.WorldTM().GetUniformScale(), 3.5f, 1e-4f);
    }

    TEST_F(ScaleTest, AnEntityOfScaleZeroKeepsItsPlaceAndNoTransformBecomesNotANumber)
    {
        // Its factor (amount / 0 + 1) is infinite or, at a standstill, not a number: it once flew a billion
        // times its distance from the manipulators, or turned position and scale into NaN.
        const VQ::Transform flat(VQ::Vector3(2.0f, 0.0f, 0.0f), VQ::Quaternion::CreateIdentity(), 0.0f);
        // A target of 1 is a standstill, where the factor would be 0 / 0, and a target of 2 is one
        // unit of growth, where it would be 1 / 0. Both have to leave the flat entity as it was.
        for (const float to : { 1.0f, 2.0f })
        {
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(flat);
            EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
            selection.SetTransformMode(Mode::Scale);
            Stretch(selection, 1.0f, to, 0);
            const VQ::Transform after = m_world[2].m_transform.WorldTM();
            EXPECT_TRUE(Near(after.GetTranslation(), flat.GetTranslation())) << to;
            // The comparison is exact on purpose: the scale has to remain zero, and a NaN would
            // fail here too because it equals nothing.
            EXPECT_EQ(after.GetUniformScale(), 0.0f) << to;
            // Entity 1 has an ordinary scale and must stay finite as well, so the zero scale
            // beside it may not spoil the rest of the selection.
            EXPECT_TRUE(std::isfinite(m_world[1].m_transform.WorldTM().GetUniformScale())) << to;
            EXPECT_TRUE(std::isfinite(Position(1).GetX())) << to;
        }
    }

    TEST_F(ScaleTest, AListenerThatEndsTheGroupOnHearingOfTheScaleIsSafe)
    {
        struct Case
        {
            const char* m_name;
            std::function<void()> m_then;
            bool m_manipulatorsLeft;
        };
        const Case cases[] = {
            { "deselection", [this]() { m_selection->DeselectEntities(); }, false },
            { "selection changed elsewhere", [this]() { m_world.m_host.SetSelectedEntities(EntityIdList()); }, false },
            { "mode switch", [this]() { m_selection->SetTransformMode(Mode::Translation); }, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_changes.m_announced.clear();
            m_changes.m_then = nullptr;
            m_world[1].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            m_world[2].m_transform.SetWorldTM(VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f)));
            EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
            selection.SetTransformMode(Mode::Scale);
            m_world.DrawManipulators();
            ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(Looking(1.0f, 0.0f)));
            // The first move is at the press point and the second goes one unit outwards, so the
            // entities are already doubled before the release and its announcement.
            m_world.m_manager->ConsumeViewportMouseMove(Looking(1.0f, 0.0f));
            m_world.m_manager->ConsumeViewportMouseMove(Looking(2.0f, 0.0f));

            // Armed now, the callback runs from the release's announcement and not during a move.
            m_changes.m_then = c.m_then;
            EXPECT_TRUE(m_world.m_manager->ConsumeViewportMouseRelease(Looking(2.0f, 0.0f)));
            m_changes.m_then = nullptr;

            ASSERT_EQ(m_changes.m_announced.size(), 1u);
            EXPECT_EQ(Sorted(m_changes.m_announced[0]), Ids({ 1, 2 }));
            // The listener ends or replaces the group, but the stretch stands: scale 1 + 1 = 2,
            // and entity 2 is pushed from x = 2 to x = 4.
            EXPECT_NEAR(m_world[2].m_transform.WorldTM().GetUniformScale(), 2.0f, 1e-4f);
            EXPECT_NEAR(Position(2).GetX(), 4.0f, 1e-3f);
            EXPECT_FALSE(m_world.m_manager->IsInteracting());
            EXPECT_EQ(selection.GetEntityIdManipulators().m_manipulators != nullptr, c.m_manipulatorsLeft);
            if (c.m_manipulatorsLeft)
            {
                EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3::CreateZero())) << "the new group stands at the centre";
            }
        }
    }

    TEST_F(ScaleTest, ACtrlDragResizesTheManipulatorsWithinTheirLimitsAndLeavesTheEntities)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        selection.SetTransformMode(Mode::Scale);
        // With Ctrl the half unit goes to the size of the manipulators, 1 + 0.5 = 1.5. That size
        // is read through a free function and not from the selection.
        Stretch(selection, 1.0f, 1.5f, Ctrl);
        EXPECT_NEAR(ManipulatorViewBaseScale(), 1.5f, 1e-4f);
        // Three units outwards would take the size well past its upper limit, so it stops at 2.
        // The entities are still at scale 1 after both drags.
        Stretch(selection, 1.0f, 4.0f, Ctrl);
        EXPECT_NEAR(ManipulatorViewBaseScale(), 2.0f, 1e-4f);
        EXPECT_NEAR(m_world[1].m_transform.WorldTM().GetUniformScale(), 1.0f, 1e-4f);

        // In scale mode, clearing the override resets the size of the manipulators, here from 2 to
        // 1.
        selection.DelegateClearManipulatorOverride();
        EXPECT_NEAR(ManipulatorViewBaseScale(), 1.0f, 1e-4f) << "the reset in scale mode sets the view scale back";
    }
} // namespace EditorTransformComponentSelectionManipulatorTests
