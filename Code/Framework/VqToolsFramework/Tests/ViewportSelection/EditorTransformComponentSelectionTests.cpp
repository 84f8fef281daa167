/*
 * Drives the viewport's transform selection with simulated clicks, drags and wheel turns, direct
 * calls and undo or redo, and compares the outcome with expected values. The fixture holds a small
 * world with a stand-alone host, and creates the selection on first use, so a test can first seed
 * the host or switch services. Results are read from two sides: the host's selection, undo stack
 * and list of step names, and the selection's own entities, manipulator position and pivot
 * override. Two local helper classes answer the prefab focus and ray intersection requests where a
 * test needs a reply. Tests that write the host's selection directly do so without an
 * announcement, which separates what construction or a notification does from what a selection
 * change does.
 */
#include "TransformSelectionTestWorld.h"

#include <VqToolsFramework/Commands/EntityManipulatorCommand.h>
#include <VqToolsFramework/Commands/SelectionCommand.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqFramework/Render/IntersectorInterface.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    using namespace TransformSelectionWorld;
    using Mode = EditorTransformComponentSelectionRequests::Mode;

    class TransformSelectionTest : public ::testing::Test
    {
    protected:
        // The camera looks along +y from (0, -10, 0), so x and z span the screen and y is depth.
        // Entities 1 and 2 sit left and right of the centre and entity 3 above it, leaving points
        // such as (0, -3) free as empty space to click on.
        TransformSelectionTest()
        {
            m_world.Add(1, VQ::Vector3(-2.0f, 0.0f, 0.0f));
            m_world.Add(2, VQ::Vector3(2.0f, 0.0f, 0.0f));
            m_world.Add(3, VQ::Vector3(0.0f, 0.0f, 3.0f));
            m_world.Frame();
        }

        // Builds an instance that the fixture does not keep, so a test can have several alive at
        // once. The instance gets a plain pointer to the world's cache and has to go before the
        // world does.
        std::unique_ptr<EditorTransformComponentSelection> Make()
        {
            return std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
        }

        // Creates the instance on the first call and returns the same one afterwards. Whatever
        // must be in place at construction, such as the host's selection, has to be set before
        // that first call.
        EditorTransformComponentSelection& Selection()
        {
            if (!m_selection)
            {
                m_selection = Make();
            }
            return *m_selection;
        }

        // Dereferences an optional without checking it, so something must be selected when this is
        // called. Tests where the manipulator could be absent assert has_value() first.
        VQ::Vector3 ManipulatorPosition() { return Selection().GetManipulatorTransform()->GetTranslation(); }

        // Declared first so that it is already there when the world and the selection are built,
        // and is destroyed last.
        VqTest::RecordingTrace m_trace;
        World m_world;
        // Declared after the world, so it is destroyed before it while the cache it points to
        // still exists. Null until Selection() is first called, or again after a test resets it.
        std::unique_ptr<EditorTransformComponentSelection> m_selection;
    };

    TEST_F(TransformSelectionTest, AFreshInstanceTakesOverTheEditorsSelectionWithItsManipulatorsAndDefaults)
    {
        // Assigned straight to the host's field before the instance exists, so the instance can
        // learn of it only by reading the host during construction.
        m_world.m_host.m_selection = Ids({ 1, 2 });
        EditorTransformComponentSelection& selection = Selection();
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 1, 2 }));
        ASSERT_TRUE(selection.GetManipulatorTransform().has_value());
        // The entities stand at x = -2 and x = 2, so their mean is (0, 0, 0).
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3::CreateZero())) << "the centre of the two origins";
        EXPECT_EQ(selection.GetEntityIdManipulators().m_lookups.size(), 2u);
        EXPECT_EQ(selection.GetTransformMode(), Mode::Translation);
        EXPECT_EQ(selection.GetPivotMode(), EditorTransformComponentSelectionRequests::Pivot::Object);
        EXPECT_EQ(selection.GetReferenceFrame(), ReferenceFrame::Local);
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasTransformOverride());
        EXPECT_TRUE(selection.IsViewportUiVisible());
        EXPECT_EQ(EditorTransformComponentSelection::GetInstance(), &selection);
    }

    TEST_F(TransformSelectionTest, ConstructionReportsEachMissingActionServiceAndGoesOn)
    {
        // Called just for the construction. The three reports below turn up in every test that
        // builds one instance, which is why a later test expects a count of exactly three asserts.
        Selection();
        EXPECT_TRUE(m_trace.HasAssert("PrefabCould not get ActionManagerInterface on EditorTransformComponentSelection construction."));
        EXPECT_TRUE(m_trace.HasAssert("PrefabCould not get HotKeyManagerInterface on EditorTransformComponentSelection construction."));
        EXPECT_TRUE(m_trace.HasAssert("PrefabCould not get MenuManagerInterface on EditorTransformComponentSelection construction."));
    }

    //! The actions reach the selection through the published instance: the newest one alive, whichever order the
    //! instances go in, and none once all are gone.
    TEST_F(TransformSelectionTest, ThePublishedInstanceIsTheNewestStillAlive)
    {
        struct Case
        {
            const char* m_name;
            size_t m_count;
            std::vector<size_t> m_destroyed; //!< in this order
            // Entries are creation indexes into the instances made, one for each entry in
            // m_destroyed, so both lists must have the same length.
            std::vector<int> m_publishedAfter; //!< after each destruction; -1 for none
        };
        // In the third case instances 0, 1 and 2 are made and 2 is published. Destroying 1 leaves
        // 2 in place; destroying 2 must then skip the dead 1 and fall back to 0; destroying 0
        // leaves none. Remembering just the previous instance would fail here, since 2 would hand
        // over to 1.
        const Case cases[] = {
            { "the older first", 2, { 0, 1 }, { 1, -1 } },
            { "the newer first", 2, { 1, 0 }, { 0, -1 } },
            { "the middle one, then the newest", 3, { 1, 2, 0 }, { 2, 0, -1 } },
            { "the newest, then the middle one", 3, { 2, 1, 0 }, { 1, 0, -1 } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            std::vector<std::unique_ptr<EditorTransformComponentSelection>> instances;
            // Keeps the addresses for comparison after the owners are reset. Entries of destroyed
            // instances dangle, so they may be compared but not dereferenced.
            std::vector<EditorTransformComponentSelection*> made;
            for (size_t i = 0; i < test.m_count; ++i)
            {
                instances.push_back(Make());
                made.push_back(instances.back().get());
                EXPECT_EQ(EditorTransformComponentSelection::GetInstance(), made.back()) << "a new instance replaces the published one";
            }
            for (size_t step = 0; step < test.m_destroyed.size(); ++step)
            {
                // Resets the slot instead of erasing it, so the remaining indexes keep matching
                // the creation order.
                instances[test.m_destroyed[step]].reset();
                const int expected = test.m_publishedAfter[step];
                EXPECT_EQ(EditorTransformComponentSelection::GetInstance(), expected < 0 ? nullptr : made[static_cast<size_t>(expected)])
                    << "after destroying instance " << test.m_destroyed[step];
            }
        }
    }

    TEST_F(TransformSelectionTest, AClickSelectsChangesAndDeselectsEachAsOneUndoStep)
    {
        EditorTransformComponentSelection& selection = Selection();
        // The two numbers are world x and z of the point under the cursor, here the place of
        // entity 1.
        m_world.Click(selection, -2.0f, 0.0f);
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 1 }));
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(-2.0f, 0.0f, 0.0f)));

        // A plain click replaces the selection: entity 1 drops out instead of being joined by
        // entity 2.
        m_world.Click(selection, 2.0f, 0.0f);
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 2 }));
        m_world.Click(selection, 0.0f, -3.0f); // empty space
        EXPECT_TRUE(m_world.m_host.m_selection.empty());
        EXPECT_FALSE(selection.GetManipulatorTransform().has_value());
        EXPECT_EQ(m_world.m_host.m_undoSteps,
            (std::vector<std::string>{ "Change Selected Entity", "Change Selected Entity", "Change Selected Entity" }));

        // Takes back the click on empty space, the newest of the three steps, so the selection
        // returns to entity 2. The next undo takes back the change from 1 to 2, and the redo
        // applies it again.
        m_world.m_host.Undo();
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 2 }));
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 2 }));
        ASSERT_TRUE(selection.GetManipulatorTransform().has_value()) << "undo brings the manipulators back";
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(2.0f, 0.0f, 0.0f)));
        m_world.m_host.Undo();
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));
        m_world.m_host.Redo();
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 2 }));
        // The list of names and the stack are checked separately: a replay that opened a batch of
        // its own would make one of them grow beyond the three clicks.
        EXPECT_EQ(m_world.m_host.m_undoSteps.size(), 3u) << "replaying undo and redo records nothing";
        EXPECT_EQ(m_world.m_host.m_stack.GetRootCount(), 3u);
    }

    TEST_F(TransformSelectionTest, CtrlClickTogglesAndEmptyingTheSelectionClearsTheOverride)
    {
        EditorTransformComponentSelection& selection = Selection();
        m_world.Click(selection, -2.0f, 0.0f, Ctrl);
        m_world.Click(selection, 2.0f, 0.0f, Ctrl);
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 1, 2 }));
        m_world.Click(selection, 0.0f, -3.0f, Ctrl); // empty space with something selected: the selection empties
        EXPECT_TRUE(m_world.m_host.m_selection.empty());

        m_world.Click(selection, -2.0f, 0.0f, Ctrl);
        // Set by a direct call with no batch open, so it adds no name to the expected steps; the
        // five names below belong to the five clicks. The manipulator moves to x = 5 while the
        // entity stays at x = -2.
        selection.OverrideManipulatorTranslation(VQ::Vector3(5.0f, 0.0f, 0.0f));
        // Aims at the entity's own place, not at the displaced manipulator, and toggles off the
        // one selected entity. The override must be captured before it is cleared, or the undo
        // below could not bring x = 5 back.
        m_world.Click(selection, -2.0f, 0.0f, Ctrl);
        EXPECT_TRUE(m_world.m_host.m_selection.empty());
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasTransformOverride());
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Select Entity", "Select Entity", "Change Selected Entity",
                                                  "Select Entity", "Deselect Entity" }));

        // Undoing the last deselection brings the entity and the manipulator with its override back.
        m_world.m_host.Undo();
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));
        EXPECT_TRUE(selection.GetPivotOverrideFrame().HasTranslationOverride());
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(5.0f, 0.0f, 0.0f)));
        m_world.m_host.Redo();
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasTransformOverride()) << "redo of a deselection leaves no override";
    }

    TEST_F(TransformSelectionTest, ModifiedClicksOnAnEmptySelectionReplaceItAndOnASelectionMoveTheManipulator)
    {
        EditorTransformComponentSelection& selection = Selection();
        struct Case
        {
            VQ::u32 m_modifiers;
            EntityIdList m_expected;
        };
        for (const Case& c : { Case{ Shift, Ids({ 1 }) }, Case{ Alt, Ids({ 1 }) }, Case{ Ctrl | Alt, Ids({ 1 }) } })
        {
            // Empties the selection before each case, because the same modifiers act differently
            // once something is selected. The last case leaves entity 1 selected, which the step
            // after the loop relies on.
            selection.DeselectEntities();
            m_world.Click(selection, -2.0f, 0.0f, c.m_modifiers);
            EXPECT_EQ(m_world.m_host.m_selection, c.m_expected) << c.m_modifiers;
        }

        // Ctrl+Alt on another entity with something selected: the manipulator jumps there, the selection stays.
        m_world.m_host.m_undoSteps.clear();
        // The list of names was cleared just before, so this click's step stands alone in it.
        // Clearing the names leaves the undo stack as it was, so the undo below still has this
        // step to take back.
        m_world.Click(selection, 2.0f, 0.0f, Ctrl | Alt);
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(2.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(selection.GetPivotOverrideFrame().HasTranslationOverride());
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Ditto Manipulator" }));
        m_world.m_host.Undo();
        // Back at entity 1's origin and without an override, so the undo restores the absence of
        // an override as well as the position.
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(-2.0f, 0.0f, 0.0f)));
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasTransformOverride());
    }

    TEST_F(TransformSelectionTest, CtrlWheelSwapsRotationAndTranslationAndLeavesScaleForTranslation)
    {
        EditorTransformComponentSelection& selection = Selection();
        // Pairs of the mode before and after one wheel event. Scale has no way back: a turn from
        // it gives Translation, and Translation goes to Rotation.
        const std::pair<Mode, Mode> cases[] = { { Mode::Translation, Mode::Rotation }, { Mode::Rotation, Mode::Translation },
            { Mode::Scale, Mode::Translation } };
        for (const auto& [from, to] : cases)
        {
            selection.SetTransformMode(from);
            // A true result means the event was consumed. It carries no mouse button, just the
            // wheel and Ctrl.
            EXPECT_TRUE(selection.HandleMouseInteraction(m_world.At(MouseEvent::Wheel, 0.0f, 0.0f, 0, Ctrl)));
            EXPECT_EQ(selection.GetTransformMode(), to) << int(from);
        }
    }

    TEST_F(TransformSelectionTest, StickySelectKeepsANonEmptySelectionOnPlainClicksAndADoubleClickClearsIt)
    {
        m_world.m_viewport.m_stickySelect = true;
        EditorTransformComponentSelection& selection = Selection();
        m_world.Click(selection, -2.0f, 0.0f);
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 })) << "an empty selection takes the clicked entity";
        // Neither a click on another entity nor one on empty space may change a selection that is
        // not empty in this mode.
        m_world.Click(selection, 2.0f, 0.0f);
        m_world.Click(selection, 0.0f, -3.0f);
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));
        // Lands on entity 2, yet the result is an empty selection: in this mode the double click
        // clears without selecting what it hits.
        selection.HandleMouseInteraction(m_world.At(MouseEvent::DoubleClick, 2.0f, 0.0f));
        EXPECT_TRUE(m_world.m_host.m_selection.empty());
    }

    // Registers itself as the prefab focus service for as long as it lives and notes each entity
    // it is asked to focus, reporting success. The remaining overrides return neutral values. A
    // test creates it as a local, so the registration ends with that test.
    class FocusRecorder : public Prefab::PrefabFocusInterface
    {
    public:
        FocusRecorder() { VQ::Interface<Prefab::PrefabFocusInterface>::Register(this); }
        ~FocusRecorder() override { VQ::Interface<Prefab::PrefabFocusInterface>::Unregister(this); }
        void InitializeEditorInterfaces() override {}
        Prefab::PrefabFocusOperationResult FocusOnPrefabInstanceOwningEntityId(VQ::EntityId entityId) override
        {
            m_focused.push_back(entityId);
            return Prefab::PrefabFocusOperationResult::Success();
        }
        Prefab::TemplateId GetFocusedPrefabTemplateId(VQ::Uuid) const override { return {}; }
        Prefab::InstanceOptionalReference GetFocusedPrefabInstance(VQ::Uuid) const override { return std::nullopt; }
        bool IsFocusedPrefabInstanceReadOnly(VQ::Uuid) const override { return false; }
        Prefab::LinkId PrependPathFromFocusedInstanceToPatchPaths(Prefab::PrefabDom&, VQ::EntityId) const override { return {}; }
        EntityIdList m_focused;
    };

    TEST_F(TransformSelectionTest, ADoubleClickInAClosedContainerFocusesItsPrefabAndLeavesTheSelection)
    {
        FocusRecorder focus;
        // Makes entity 3 the closed container of entity 2, so a double click at entity 2's place
        // must ask for focus on 3. The recorder above has to exist before that event for the
        // request to be noted.
        m_world.m_services.m_containerOf[2] = 3;
        EditorTransformComponentSelection& selection = Selection();
        m_world.Click(selection, -2.0f, 0.0f);
        m_world.Frame();
        selection.HandleMouseInteraction(m_world.At(MouseEvent::DoubleClick, 2.0f, 0.0f));
        EXPECT_EQ(focus.m_focused, Ids({ 3 }));
        // Entity 1 was selected by the earlier click and stays so; the double click selects
        // neither 2 nor its container.
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));
    }

    TEST_F(TransformSelectionTest, HidingOrLockingAnyEntityRebuildsTheSelectionAtTheNextMouseEvent)
    {
        m_world.m_host.m_selection = Ids({ 1, 2 });
        EditorTransformComponentSelection& selection = Selection();
        // Changes the state without telling anyone; the notification sent below is what marks the
        // selection as out of date.
        m_world[2].m_locked = true;
        m_world.m_host.m_selection = Ids({ 1, 2 });
        EditorEntityLockComponentNotificationBus::Event(VQ::EntityId(2), &EditorEntityLockComponentNotifications::OnEntityLockChanged, true);
        EXPECT_EQ(selection.GetEntityIdManipulators().m_lookups.size(), 2u) << "nothing changes before the next event";
        // A move with no button over empty space, so it can cause the pending rebuild but cannot
        // count as a click. Of entities 1 and 2 just the unlocked 1 keeps a manipulator lookup,
        // which puts the manipulator at x = -2.
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Move, 5.0f, 5.0f, 0));
        EXPECT_EQ(selection.GetEntityIdManipulators().m_lookups.size(), 1u) << "a locked entity gets no manipulator";
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(-2.0f, 0.0f, 0.0f)));

        // An entity that is not even selected makes the selection dirty too.
        m_world[2].m_locked = false;
        // Sent for entity 3, while the change that matters is that entity 2 was unlocked above.
        // Getting two lookups back shows that the whole selection is rebuilt and not just the
        // entity named in the notification.
        EditorEntityVisibilityNotificationBus::Event(VQ::EntityId(3), &EditorEntityVisibilityNotifications::OnEntityVisibilityChanged, true);
        // Runs the pending rebuild directly, without needing a mouse event.
        selection.CheckDirtyEntityIds();
        EXPECT_EQ(selection.GetEntityIdManipulators().m_lookups.size(), 2u);
    }

    TEST_F(TransformSelectionTest, AChangeMadeElsewhereIsRecordedWithTheManipulatorAndOverridesAreDropped)
    {
        m_world.m_host.m_selection = Ids({ 1 });
        EditorTransformComponentSelection& selection = Selection();
        selection.OverrideManipulatorTranslation(VQ::Vector3(0.0f, 0.0f, 7.0f));
        {
            // The braces close the batch before the checks, so the finished batch is on top of the
            // stack when its records are read. The selection itself is changed through the host,
            // as another tool would do it.
            ScopedUndoBatch batch("Outliner Selection");
            m_world.m_host.SetSelectedEntities(Ids({ 2 }));
        }
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 2 }));
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasTransformOverride());
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(2.0f, 0.0f, 0.0f)));

        const auto records = ManipulatorRecords(m_world.m_host.m_stack.GetTop());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->GetName(), "Manipulator Adjustment");

        // Undo of the record puts the overridden manipulator back (the selection itself is the host's business).
        m_world.m_host.m_selection = Ids({ 1 });
        // The record holds the manipulator as it was before the change, at (0, 0, 7) with its
        // override. The host's selection is put back by hand first, since this record covers the
        // manipulator alone.
        m_world.m_host.Undo();
        EXPECT_TRUE(selection.GetPivotOverrideFrame().HasTranslationOverride());
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(0.0f, 0.0f, 7.0f)));
    }

    TEST_F(TransformSelectionTest, AChangeTheHostDidNotAnnounceDoesNotHideTheNextChangeMadeElsewhere)
    {
        // Makes the host stay silent when a selection is set that equals the current one.
        m_world.m_host.m_quietWhenUnchanged = true;
        EditorTransformComponentSelection& selection = Selection();
        // If this call left the selection still expecting an announcement of its own change, the
        // outliner's change below would be mistaken for it, and would be neither adopted nor
        // recorded.
        selection.DeselectEntities(); // already empty: the host announces nothing
        {
            ScopedUndoBatch batch("Outliner Selection");
            m_world.m_host.SetSelectedEntities(Ids({ 2 }));
        }
        EXPECT_EQ(Sorted(selection.GetSelectedEntityIds()), Ids({ 2 }));
        EXPECT_TRUE(selection.GetManipulatorTransform().has_value());
        EXPECT_EQ(ManipulatorRecords(m_world.m_host.m_stack.GetTop()).size(), 1u) << "recorded as a change made elsewhere";
    }

    TEST_F(TransformSelectionTest, ARecordNeedsAnOpenBatchAndEndingOutsideOneKeepsItWithAReport)
    {
        m_world.m_host.m_selection = Ids({ 1 });
        EditorTransformComponentSelection& selection = Selection();
        // Beginning and ending without a batch must pass silently, so the count of asserts stays
        // at the three from construction.
        selection.BeginRecordManipulatorCommand(); // no batch open: nothing recorded
        selection.EndRecordManipulatorCommand();
        EXPECT_TRUE(m_trace.Asserts().size() == 3u) << "only the three construction reports";

        {
            ScopedUndoBatch batch("Drag");
            selection.BeginRecordManipulatorCommand();
        }
        // The batch closed with the braces while the record was still open, so there is nothing to
        // attach it to. The call reports this, and the record must not turn up in the finished
        // batch.
        selection.EndRecordManipulatorCommand();
        EXPECT_TRUE(m_trace.HasAssert("The only way we should have reached this block is if m_manipulatorMoveCommand was created by calling "
                                      "BeginRecordManipulatorMouseMoveCommand. If we've reached this point and currentUndoOperation is null, "
                                      "something bad has happened in the undo system"));
        EXPECT_TRUE(ManipulatorRecords(m_world.m_host.m_stack.GetTop()).empty());
    }

    TEST_F(TransformSelectionTest, AStartOutsideABatchDropsAnUnfinishedRecordSoItsEndRecordsNothing)
    {
        m_world.m_host.m_selection = Ids({ 1 });
        EditorTransformComponentSelection& selection = Selection();
        {
            ScopedUndoBatch batch("Drag");
            selection.BeginRecordManipulatorCommand();
        }
        // Leaves the first drag's record pending, as the test before this one shows. The override
        // that follows makes the current state differ from the one held in that record.
        selection.EndRecordManipulatorCommand(); // outside a batch: the record stays unfinished
        selection.OverrideManipulatorTranslation(VQ::Vector3(0.0f, 0.0f, 7.0f));

        // Has to discard the pending record even though it cannot start a new one. Otherwise the
        // end call inside the "Later" batch would find the old record and add it there, and an
        // undo of "Later" would restore a state from an unrelated drag.
        selection.BeginRecordManipulatorCommand(); // no batch open: this drag records nothing
        {
            ScopedUndoBatch batch("Later");
            selection.EndRecordManipulatorCommand();
        }
        EXPECT_TRUE(ManipulatorRecords(m_world.m_host.m_stack.GetTop()).empty())
            << "the stale record of the first drag must not land in a later batch";
    }

    TEST_F(TransformSelectionTest, ARecordedStateAlwaysHasScaleOne)
    {
        m_world.m_host.m_selection = Ids({ 1 });
        EditorTransformComponentSelection& selection = Selection();
        EXPECT_EQ(selection.CreateManipulatorCommandStateFromSelf().m_transform.GetUniformScale(), 1.0f);
        // The value tells which overrides are set: 0 without one, and 2 below, where just the
        // orientation is overridden.
        EXPECT_EQ(selection.CreateManipulatorCommandStateFromSelf().m_pivotOverride, 0u);
        selection.OverrideManipulatorOrientation(VQ::Quaternion::CreateRotationZ(0.5f));
        EXPECT_EQ(selection.CreateManipulatorCommandStateFromSelf().m_pivotOverride, 2u);
        selection.DeselectEntities();
        // With nothing selected there is no manipulator to read, and the state falls back to a
        // zero position without overrides instead of failing.
        const EntityManipulatorCommand::State none = selection.CreateManipulatorCommandStateFromSelf();
        EXPECT_EQ(none.m_pivotOverride, 0u);
        EXPECT_TRUE(Near(none.m_transform.GetTranslation(), VQ::Vector3::CreateZero()));
    }

    TEST_F(TransformSelectionTest, ATranslationDragMovesTheEntitiesAndUndoPutsTheOverriddenManipulatorBack)
    {
        m_world.m_host.m_selection = Ids({ 1 });
        EditorTransformComponentSelection& selection = Selection();
        // Separates the manipulator from the entity: it stands at x = 0 while entity 1 is at x =
        // -2, so the checks can tell the two positions apart.
        selection.OverrideManipulatorTranslation(VQ::Vector3(0.0f, 0.0f, 0.0f));
        // The x arrow of the manipulator runs from (0, 0, 0) to (2, 0, 0).
        ASSERT_TRUE(m_world.Drag({ { 1.0f, 0.0f }, { 2.0f, 0.0f }, { 3.0f, 0.0f } }));
        // The press at x = 1 grabs the arrow and the last point is x = 3, a movement of 2. The
        // entity goes from -2 to 0 and the manipulator from 0 to 2, keeping their distance, and
        // the stored override follows the manipulator.
        EXPECT_TRUE(Near(m_world[1].m_transform.WorldTM().GetTranslation(), VQ::Vector3(0.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(2.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(*selection.GetPivotOverrideFrame().m_translationOverride, VQ::Vector3(2.0f, 0.0f, 0.0f)));

        const auto records = ManipulatorRecords(m_world.m_host.m_stack.GetTop());
        ASSERT_EQ(records.size(), 1u);
        // Must return to the overridden position (0, 0, 0), not to the entity's origin at x = -2,
        // so the recorded state has to include the override.
        m_world.m_host.Undo();
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3::CreateZero()));
        EXPECT_TRUE(selection.GetPivotOverrideFrame().HasTranslationOverride());
    }

    TEST_F(TransformSelectionTest, DestroyingTheSelectionInTheMiddleOfADragRecordsNothing)
    {
        m_world.m_host.m_selection = Ids({ 1 });
        Selection();
        m_world.DrawManipulators();
        // The manipulator stands at x = -2 and its x arrow reaches to x = 0, so x = -1 is halfway
        // along it. No release follows, so the drag is still in progress when the selection is
        // destroyed.
        ASSERT_TRUE(m_world.m_manager->ConsumeViewportMousePress(m_world.At(MouseEvent::Down, -1.0f, 0.0f).m_mouseInteraction));
        m_selection.reset();
        // The manipulator's own batch ends when it goes; it holds no record of the selection's.
        ASSERT_EQ(m_world.m_host.m_stack.GetRootCount(), 1u);
        EXPECT_TRUE(ManipulatorRecords(m_world.m_host.m_stack.GetTop()).empty());
    }

    TEST_F(TransformSelectionTest, AClickOnASelectedEntitysPivotNamesItEvenBehindAnotherEntity)
    {
        m_world.Add(5, VQ::Vector3(-2.0f, -2.0f, 0.0f)); // in front of entity 1, as the camera sees it
        m_world.m_host.m_selection = Ids({ 1 });
        EditorTransformComponentSelection& selection = Selection();
        // The cursor is over both entities. Had entity 5 been picked for being nearer, the result
        // would be 1 and 5 together instead of an empty selection.
        m_world.Click(selection, -2.0f, 0.0f, Ctrl);
        EXPECT_TRUE(m_world.m_host.m_selection.empty()) << "entity 1 was toggled off, 5 was not added";
        m_world.Click(selection, -2.0f, 0.0f, Ctrl);
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 5 })) << "without a selection the nearest entity is clicked";
    }

    TEST_F(TransformSelectionTest, MiddleClicksCopyTheTransformOfTheEntityUnderTheCursorOrSnapToWhatLiesThere)
    {
        m_world.m_host.m_selection = Ids({ 1 });
        EditorTransformComponentSelection& selection = Selection();
        m_world.Frame();
        // Ctrl with the middle button moves the selected entity 1 to the place of entity 2 under
        // the cursor. The press alone does it; no release is sent.
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Down, 2.0f, 0.0f, Middle, Ctrl));
        EXPECT_TRUE(Near(m_world[1].m_transform.WorldTM().GetTranslation(), VQ::Vector3(2.0f, 0.0f, 0.0f)));
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Ditto translation group" }));

        // Ctrl+Shift snaps to the surface under the cursor; with nothing hit, the default distance along the ray.
        m_world.Frame();
        // No surface handler is connected in this test, so the pick ray meets nothing and the
        // default distance applies.
        selection.HandleMouseInteraction(m_world.At(MouseEvent::Down, 0.0f, 4.0f, Middle, Ctrl | Shift));
        // The ray from the camera through the screen point of (0, 0, 4), ten units along.
        const VQ::Vector3 target = VQ::Vector3(0.0f, -10.0f, 0.0f) + VQ::Vector3(0.0f, 10.0f, 4.0f).GetNormalized() * 10.0f;
        EXPECT_TRUE(Near(m_world[1].m_transform.WorldTM().GetTranslation(), target, 0.05f));
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 })) << "a middle click never changes the selection";
    }

    //! The editor entities' surfaces as the pick ray meets them: each entity is a plane facing the camera (-y) half a unit
    //! in front of its place; entities the request leaves out are not met.
    class EntitySurfaces : public VqFramework::RenderGeometry::IntersectorBus::Handler
    {
    public:
        EntitySurfaces() { BusConnect(VqToolsFramework::GetEntityContextId()); }
        ~EntitySurfaces() override { BusDisconnect(); }
        void OnEntityConnected(VQ::EntityId) override {}
        void OnEntityDisconnected(VQ::EntityId) override {}
        void OnGeometryChanged(VQ::EntityId) override {}
        // Returns the nearest crossing. The planes have no bounds in x and z, so just the depth of
        // a face decides whether and where a ray meets it.
        VqFramework::RenderGeometry::RayResult RayIntersect(const VqFramework::RenderGeometry::RayRequest& ray) override
        {
            VqFramework::RenderGeometry::RayResult best;
            for (const auto& [id, faceY] : m_faces)
            {
                const VQ::Vector3 along = ray.m_rayEnd - ray.m_rayStart;
                // Faces look towards -y, so a ray has to travel towards +y to meet one. Skipping
                // the others also keeps the division below away from zero.
                if (ray.m_excludedEntities.count(id) != 0 || along.GetY() <= 0.0f)
                {
                    continue;
                }
                // Fraction of the way from ray start to ray end at which y reaches the face. For a
                // ray from y = -10 to y = 90 and a face at 5.5 this is 15.5 / 100 = 0.155; values
                // outside 0 to 1 lie beyond the segment.
                const float t = (faceY - ray.m_rayStart.GetY()) / along.GetY();
                const float distance = along.GetLength() * t;
                if (t >= 0.0f && t <= 1.0f && distance < best.m_hitDistance)
                {
                    best.m_hitDistance = distance;
                    best.m_hitPosition = ray.m_rayStart + along * t;
                    best.m_hitEntityComponent = VQ::EntityComponentIdPair(id, 1);
                }
            }
            return best;
        }
        // Maps an entity to the y of its front plane. The values are fixed by the test and do not
        // follow an entity that moves.
        std::map<VQ::EntityId, float> m_faces;
    };

    // Snapping to the surface under the cursor means what lies there besides the entities being moved: met by the ray,
    // their own front faces would pull them half a unit towards the camera on every click, never settling.
    TEST_F(TransformSelectionTest, SnapToSurfaceLandsOnWhatLiesBehindTheSelectionNotOnTheSelectionItself)
    {
        EntitySurfaces surfaces;
        m_world.Add(6, VQ::Vector3(0.0f, 6.0f, 0.0f)); // a wall behind entity 1, as the camera sees it
        // Half a unit in front of y = 0 and y = 6. The ray meets entity 1's face first, so the
        // wall can be the result just when the request excludes the selected entity.
        surfaces.m_faces = { { VQ::EntityId(1), -0.5f }, { VQ::EntityId(6), 5.5f } };
        m_world.m_host.m_selection = Ids({ 1 });
        EditorTransformComponentSelection& selection = Selection();
        // The second click starts with entity 1 already at the wall and must leave it there. Its
        // face stays listed at -0.5, so a request that stopped excluding it would pull it back to
        // that depth.
        for (int click = 0; click < 2; ++click)
        {
            m_world.Frame();
            selection.HandleMouseInteraction(m_world.At(MouseEvent::Down, -2.0f, 0.0f, Middle, Ctrl | Shift));
            EXPECT_NEAR(m_world[1].m_transform.WorldTM().GetTranslation().GetY(), 5.5f, 0.05f) << "click " << click;
        }
    }

    TEST_F(TransformSelectionTest, WithoutTheEditorsInputClockClicksAreTimedByTheSteadyClock)
    {
        // The qualified name picks this one handler among the viewport's bases and leaves its
        // other connections alone. It happens before the selection is created, so no click is
        // timed by the viewport's clock.
        m_world.m_viewport.ViewportInteraction::EditorViewportInputTimeNowRequestBus::Handler::BusDisconnect();
        EditorTransformComponentSelection& selection = Selection();
        m_world.Click(selection, -2.0f, 0.0f);
        // Real time has to pass here, because the steady clock cannot be set by the test. The
        // pause keeps the second press from being taken as the second half of a double click.
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
        m_world.Click(selection, 2.0f, 0.0f);
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 2 })) << "a later press is a press of its own";
    }
} // namespace
