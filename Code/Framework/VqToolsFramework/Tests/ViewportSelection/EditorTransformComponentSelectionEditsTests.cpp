/*
 * Runs the manipulator edits (translation, orientation and scale copies, resets and grid snapping)
 * on small worlds of up to three entities and checks the resulting transforms, manipulators and
 * undo steps. The fixtures set the host's selection first and then build an
 * EditorTransformComponentSelection over the world's cache. Edits reach it by direct call or
 * through Request, which goes over the bus at the editor entity context. The host collects undo
 * step names and dirty entities across calls, so tests clear those lists after setup and before
 * the edit they measure. A parameterised test takes each row of EditCases through edit, undo and
 * redo, comparing snapshots of entities and manipulators. The remaining tests cover locked
 * entities, parent and child order, and input that must be refused with a warning.
 */
#include "TransformSelectionTestWorld.h"

#include <VqToolsFramework/ToolsComponents/EditorTransformChangeBus.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformEdits.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace EditorTransformComponentSelectionEditsTests
{
    using namespace TransformSelectionWorld;
    using Mode = EditorTransformComponentSelectionRequests::Mode;

    // A unit quaternion and its negation describe the same rotation, and an edit may end on either
    // sign, so both are accepted. Comparing components directly would fail on a result that is
    // only negated.
    bool SameRotation(const VQ::Quaternion& a, const VQ::Quaternion& b)
    {
        return a.IsClose(b, 1e-3f) || a.IsClose(-b, 1e-3f);
    }

    class TransformEditsTest : public ::testing::Test
    {
    protected:
        // Positions are world positions: the child 3 sits at (3, 0, 1) under a parent at (2, 0,
        // 0), so its offset to the parent is (1, 0, 1). Tests that reset or drag the child rely on
        // that offset.
        TransformEditsTest()
        {
            m_world.Add(1, VQ::Vector3(-2.0f, 0.0f, 0.0f));
            m_world.Add(2, VQ::Vector3(2.0f, 0.0f, 0.0f));
            m_world.Add(3, VQ::Vector3(3.0f, 0.0f, 1.0f), 2); // a child of 2
        }

        // Lock flags and starting transforms have to be set before this call, because the
        // selection is built here from the host's state. The returned reference lasts until the
        // next call, which replaces the object.
        EditorTransformComponentSelection& Select(const EntityIdList& ids)
        {
            m_world.m_host.m_selection = ids;
            m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
            // Cleared after construction, so a test that compares the whole list sees only the
            // steps of its own edits.
            m_world.m_host.m_undoSteps.clear();
            return *m_selection;
        }

        VQ::Vector3 Position(VQ::u64 id) { return m_world[id].m_transform.WorldTM().GetTranslation(); }
        // Dereferences an optional, so it may be called only while the selection has manipulators.
        // Tests with nothing to manipulate check GetManipulatorTransform() for a value instead.
        VQ::Vector3 ManipulatorPosition() { return m_selection->GetManipulatorTransform()->GetTranslation(); }

        // Members are destroyed in reverse order: the selection goes first, while the world whose
        // cache it was given still exists, and the trace goes last, so it outlives both.
        VqTest::RecordingTrace m_trace;
        World m_world;
        std::unique_ptr<EditorTransformComponentSelection> m_selection;
    };

    // Both translation copies must be ignored outside the translation mode, and a group copy must
    // also be ignored when the selection is empty. Ignored means that no entity moves and no undo
    // step appears, not even an empty one.
    TEST_F(TransformEditsTest, TranslationCopiesNeedTheTranslationModeAndManipulators)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1 }));
        for (Mode mode : { Mode::Rotation, Mode::Scale })
        {
            selection.SetTransformMode(mode);
            // Drops whatever the mode switch itself may have recorded, so the check below speaks
            // for the two copies alone.
            m_world.m_host.m_undoSteps.clear();
            selection.CopyTranslationToSelectedEntitiesGroup(VQ::Vector3(5.0f, 5.0f, 5.0f));
            selection.CopyTranslationToSelectedEntitiesIndividual(VQ::Vector3(5.0f, 5.0f, 5.0f));
            EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            EXPECT_TRUE(m_world.m_host.m_undoSteps.empty()) << "no batch is opened";
        }
        Select({}).CopyTranslationToSelectedEntitiesGroup(VQ::Vector3(5.0f, 5.0f, 5.0f));
        EXPECT_TRUE(m_world.m_host.m_undoSteps.empty());
    }

    // Selecting a parent with its child shows whether the shift is applied once per body. The
    // manipulators start at (2.5, 0, 0.5), so the shift is (-2.5, 0, 9.5): entity 2 lands on
    // (-0.5, 0, 9.5) and entity 3 on (0.5, 0, 10.5). Shifting the child again after its parent
    // carried it would put it at (-2, 0, 20).
    TEST_F(TransformEditsTest, AGroupCopyMovesTheSelectionAsABodyAndChildrenOnlyThroughTheirParents)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 2, 3 }));
        const VQ::Vector3 start = ManipulatorPosition(); // (2.5, 0, 0.5)
        selection.CopyTranslationToSelectedEntitiesGroup(VQ::Vector3(0.0f, 0.0f, 10.0f));
        const VQ::Vector3 moved = VQ::Vector3(0.0f, 0.0f, 10.0f) - start;
        EXPECT_TRUE(Near(Position(2), VQ::Vector3(2.0f, 0.0f, 0.0f) + moved));
        EXPECT_TRUE(Near(Position(3), VQ::Vector3(3.0f, 0.0f, 1.0f) + moved)) << "the child keeps its offset to the parent";
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(0.0f, 0.0f, 10.0f))) << "without an override the refresh moves the manipulators";
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Ditto translation group" }));
        // The manipulator change has to sit in the same undo step as the move, as exactly one
        // record, so a single undo takes both back.
        EXPECT_EQ(ManipulatorRecords(m_world.m_host.m_stack.GetTop()).size(), 1u);
    }

    // Entity 3 must reach the point although its parent moves too. If the child were written
    // first, moving the parent from (2, 0, 0) to (1, 2, 3) would then drag it on by (-1, 2, 3), to
    // (0, 4, 6).
    TEST_F(TransformEditsTest, AnIndividualCopyPutsEverySelectedEntityOnThePoint)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2, 3 }));
        selection.CopyTranslationToSelectedEntitiesIndividual(VQ::Vector3(1.0f, 2.0f, 3.0f));
        for (VQ::u64 id : { 1, 2, 3 })
        {
            EXPECT_TRUE(Near(Position(id), VQ::Vector3(1.0f, 2.0f, 3.0f))) << id;
        }
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Ditto translation individual" }));
    }

    // With an override the shift is measured from the overridden point, not from the entity. From
    // (-2, 0, 4) to the origin it is (2, 0, -4), which takes entity 1 from (-2, 0, 0) to (0, 0,
    // -4), so the entity itself does not land on the target.
    TEST_F(TransformEditsTest, WithATranslationOverrideAGroupCopyMovesTheOverrideToTheTarget)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1 }));
        selection.OverrideManipulatorTranslation(VQ::Vector3(-2.0f, 0.0f, 4.0f));
        selection.CopyTranslationToSelectedEntitiesGroup(VQ::Vector3(0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(selection.GetPivotOverrideFrame().HasTranslationOverride());
        EXPECT_TRUE(Near(*selection.GetPivotOverrideFrame().m_translationOverride, VQ::Vector3::CreateZero()));
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3::CreateZero()));
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(0.0f, 0.0f, -4.0f))) << "the entity moves as the overridden point does";
    }

    // The manipulators stand midway between the two entities, at the origin, so a quarter turn
    // about Z swings (-2, 0, 0) to (0, -2, 0) and (2, 0, 0) to (0, 2, 0). Each entity also takes
    // the turn into its own rotation.
    TEST_F(TransformEditsTest, AGroupOrientationCopyTurnsTheSelectionAboutTheManipulatorsAndUndoRestoresThem)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        selection.SetTransformMode(Mode::Rotation);
        m_world.m_host.m_undoSteps.clear();
        const VQ::Quaternion quarter = VQ::Quaternion::CreateRotationZ(1.5707963f);
        selection.CopyOrientationToSelectedEntitiesGroup(quarter);
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(0.0f, -2.0f, 0.0f)));
        EXPECT_TRUE(Near(Position(2), VQ::Vector3(0.0f, 2.0f, 0.0f)));
        EXPECT_TRUE(SameRotation(m_world[1].m_transform.WorldTM().GetRotation(), quarter));
        EXPECT_TRUE(selection.GetPivotOverrideFrame().HasOrientationOverride());
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Ditto orientation group" }));

        // This fixture does not switch on m_restoresEntities as TransformEditUndoTest does, so
        // only the manipulator override is checked after the undo.
        m_world.m_host.Undo();
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasOrientationOverride());
    }

    // No mode is set here, so these copies must work in the mode a new selection starts in, unlike
    // the translation copies, which demand their own. The entities are roots, which lets local and
    // world values stand in for each other in the checks.
    TEST_F(TransformEditsTest, TheIndividualOrientationAndScaleCopiesWriteEveryEntityAndMarkItDirty)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        const VQ::Quaternion turned = VQ::Quaternion::CreateRotationX(0.4f);
        selection.CopyOrientationToSelectedEntitiesIndividual(turned);
        EXPECT_TRUE(SameRotation(m_world[1].m_transform.m_local.GetRotation(), turned));
        EXPECT_TRUE(SameRotation(m_world[2].m_transform.m_local.GetRotation(), turned));
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f)));

        // The orientation copy marks entities dirty as well. Without this line the list compared
        // below would hold its entries next to those of the world scale copy.
        m_world.m_host.m_dirty.clear();
        selection.CopyScaleToSelectedEntitiesIndividualWorld(3.0f);
        EXPECT_NEAR(m_world[1].m_transform.WorldTM().GetUniformScale(), 3.0f, 1e-4f);
        EXPECT_TRUE(SameRotation(m_world[1].m_transform.WorldTM().GetRotation(), turned)) << "the world scale copy keeps the rotation";
        EXPECT_EQ(Sorted(m_world.m_host.m_dirty), Ids({ 1, 2 }));

        selection.CopyScaleToSelectedEntitiesIndividualLocal(0.5f);
        EXPECT_NEAR(m_world[2].m_transform.m_local.GetUniformScale(), 0.5f, 1e-4f);
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Ditto orientation individual", "Ditto scale individual world",
                                                  "Ditto scale individual local" }));
    }

    // A reset clears the local translation: child 3 loses its offset (1, 0, 1) and lands on its
    // parent at (2, 0, 0). Entity 1 has no parent to return to and keeps its place. The
    // translation override must go as well, within the same undo step.
    TEST_F(TransformEditsTest, ResettingTranslationMovesChildrenOntoTheirParentsAndLeavesRootsInPlace)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 3 }));
        selection.OverrideManipulatorTranslation(VQ::Vector3(9.0f, 9.0f, 9.0f));
        selection.ResetTranslationForSelectedEntitiesLocal();
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(Near(Position(3), VQ::Vector3(2.0f, 0.0f, 0.0f)));
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasTranslationOverride());
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Reset translation to parent" })) << "one step with the manipulator reset";
    }

    // The child is turned by 0.8 about Y relative to its parent before the selection is built.
    // After the reset its local rotation is identity, which means it faces as its parent does, and
    // the orientation override is cleared too.
    TEST_F(TransformEditsTest, ResettingOrientationGivesEveryEntityItsParentsRotation)
    {
        m_world[3].m_transform.SetLocalRotationQuaternion(VQ::Quaternion::CreateRotationY(0.8f));
        EditorTransformComponentSelection& selection = Select(Ids({ 3 }));
        selection.OverrideManipulatorOrientation(VQ::Quaternion::CreateRotationX(0.2f));
        selection.ResetOrientationForSelectedEntitiesLocal();
        EXPECT_TRUE(SameRotation(m_world[3].m_transform.m_local.GetRotation(), VQ::Quaternion::CreateIdentity()));
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasOrientationOverride());
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Reset orientation to parent" }));
    }

    // Each coordinate goes to the nearest multiple of 0.5: -2.3 is -4.6 steps and becomes -2.5,
    // 0.6 is 1.2 steps and becomes 0.5, 1.26 is 2.52 steps and becomes 1.5. Entity 2 is locked and
    // still snaps from 2.2 to 2.0.
    TEST_F(TransformEditsTest, SnappingToTheGridWalksTheWholeSelection)
    {
        m_world[1].m_transform.SetWorldTranslation(VQ::Vector3(-2.3f, 0.6f, 1.26f));
        m_world[2].m_locked = true; // no manipulator lookup, still snapped
        m_world[2].m_transform.SetWorldTranslation(VQ::Vector3(2.2f, 0.0f, 0.0f));
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        ASSERT_EQ(selection.GetEntityIdManipulators().m_lookups.size(), 1u);
        selection.SnapSelectedEntitiesToWorldGrid(0.5f);
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.5f, 0.5f, 1.5f)));
        EXPECT_TRUE(Near(Position(2), VQ::Vector3(2.0f, 0.0f, 0.0f)));
        // Only entity 1 has a lookup, so the manipulators follow its snapped position alone and
        // entity 2 has no pull on them.
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(-2.5f, 0.5f, 1.5f)));
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Snap to world grid" }));
    }

    // The write helpers raise the caller's flag around the request and must lower it again even
    // for id 99, which no entity answers. A flag left up would make later changes look like the
    // caller's own.
    TEST(TransformEditWrites, TheFlagIsUpOnlyWhileTheRequestRunsEvenWhenNobodyAnswers)
    {
        bool flag = false;
        Etcs::SetEntityWorldTranslation(VQ::EntityId(99), VQ::Vector3::CreateOne(), flag);
        EXPECT_FALSE(flag);

        World world;
        world.Add(1, VQ::Vector3::CreateZero());
        struct Watcher : public VQ::TransformNotificationBus::Handler
        {
            explicit Watcher(bool& flag) : m_flag(flag) { BusConnect(VQ::EntityId(1)); }
            ~Watcher() override { BusDisconnect(); }
            // Runs inside the scale write, so the value stored here is the state of the flag in
            // the middle of the request. Reading the flag after the call could not show that it
            // had ever been raised.
            void OnTransformChanged(const VQ::Transform&, const VQ::Transform&) override { m_sawFlag = m_flag; }
            bool& m_flag;
            bool m_sawFlag = false;
        } watcher(flag);
        Etcs::SetEntityLocalScale(VQ::EntityId(1), 2.0f, flag);
        EXPECT_TRUE(watcher.m_sawFlag);
        EXPECT_FALSE(flag);
        // The recorded map has to hold an entry for every id asked for, since at() throws on a
        // missing key. An id that nobody answers for gets the identity transform.
        const EntityIdTransformMap before = RecordTransformsBefore(Ids({ 1, 99 }));
        EXPECT_NEAR(before.at(VQ::EntityId(1)).GetUniformScale(), 2.0f, 1e-5f);
        EXPECT_TRUE(before.at(VQ::EntityId(99)).IsClose(VQ::Transform::CreateIdentity())) << "an entity nobody answers for";
    }

    using Requests = EditorTransformComponentSelectionRequests;
    constexpr float QuarterTurn = 1.5707963f;

    //! A request to the live selection, sent as every caller sends it: through the bus at the editor entity context.
    template<class... Args, class... Values>
    void Request(void (Requests::*request)(Args...), Values&&... values)
    {
        // Args comes from the request pointer and Values from the arguments. Two separate packs
        // let a temporary vector or quaternion be passed where the request takes a const
        // reference; with a single pack the two deductions would disagree.
        EditorTransformComponentSelectionRequestBus::Event(GetEntityContextId(), request, std::forward<Values>(values)...);
    }

    //! What the edits announce: the entities whose transforms changed, and how deep property displays refresh.
    class EditAnnouncements
        : public EditorTransformChangeNotificationBus::Handler
        , public ToolsApplicationEventBus::Handler
    {
    public:
        // Both bases bring a BusConnect, so the calls name the base they mean. Announcements are
        // recorded from construction until the object goes out of scope, which is why it is built
        // only after a test's setup requests.
        EditAnnouncements()
        {
            EditorTransformChangeNotificationBus::Handler::BusConnect();
            ToolsApplicationEventBus::Handler::BusConnect();
        }
        ~EditAnnouncements() override
        {
            ToolsApplicationEventBus::Handler::BusDisconnect();
            EditorTransformChangeNotificationBus::Handler::BusDisconnect();
        }
        // Each notification is kept as a separate list in the order it was sent, so tests can
        // check both that an edit announced once and that parents stand before children.
        void OnEntityTransformChanged(const EntityIdList& entityIds) override { m_changed.push_back(entityIds); }
        void InvalidatePropertyDisplay(PropertyModificationRefreshLevel level) override { m_refreshes.push_back(level); }

        std::vector<EntityIdList> m_changed;
        std::vector<PropertyModificationRefreshLevel> m_refreshes;
    };

    ::testing::AssertionResult SameTransform(const VQ::Transform& actual, const VQ::Transform& expected)
    {
        // Rotation goes through SameRotation so that a sign flip of the quaternion does not count
        // as a difference. Translation and scale have a tolerance of 1e-3, which absorbs rounding
        // after undo and redo.
        if (actual.GetTranslation().IsClose(expected.GetTranslation(), 1e-3f) && SameRotation(actual.GetRotation(), expected.GetRotation()) &&
            std::abs(actual.GetUniformScale() - expected.GetUniformScale()) < 1e-3f)
        {
            return ::testing::AssertionSuccess();
        }
        const VQ::Vector3 t = actual.GetTranslation();
        const VQ::Vector3 e = expected.GetTranslation();
        // The message prints translation and scale only. When both pairs agree in the output, it
        // was the rotation that differed.
        return ::testing::AssertionFailure() << "translation (" << t.GetX() << ", " << t.GetY() << ", " << t.GetZ() << ") expected (" << e.GetX()
                                             << ", " << e.GetY() << ", " << e.GetZ() << "), scale " << actual.GetUniformScale() << " expected "
                                             << expected.GetUniformScale();
    }

    //! One edit as a caller makes it, with the undo step it must leave behind.
    struct EditCase
    {
        // Also becomes the last part of the test name, so it must be unique among the cases and
        // use only characters googletest accepts there.
        const char* m_label;
        Mode m_mode;
        // Both overrides are put in place before the first snapshot, so undo has to bring them
        // back. They also change the result: with (5, 0, 5) overridden, a group copy to (0, 0, 10)
        // shifts by (-5, 0, 5).
        std::optional<VQ::Vector3> m_translationOverride;
        std::optional<VQ::Quaternion> m_orientationOverride;
        // Stored as a callable because the table is built before any fixture exists. The request
        // inside goes to whichever selection is on the bus when the test calls it.
        std::function<void()> m_edit;
        const char* m_batch;
        // Compared with the sorted dirty list of the host, so the ids stand in ascending order
        // here, and an entity marked twice would have to be listed twice.
        EntityIdList m_dirty;
        // True when the edit sends exactly one transform notification and one RefreshValues; false
        // when it sends neither.
        bool m_announces;
        // How many manipulator records the undo step holds. Zero also changes the redo check,
        // because redo then has no stored manipulator state to bring back.
        std::size_t m_manipulatorRecords;
    };

    // Googletest finds this by argument-dependent lookup and prints the label for the parameter.
    // Without it a failing case would be shown as raw bytes.
    void PrintTo(const EditCase& edit, std::ostream* out)
    {
        *out << edit.m_label;
    }

    // The rows differ in what they report. Both translation copies and the group orientation copy
    // mark nothing dirty, the translation reset marks only the child 3, since roots stay put, and
    // snapping marks all three but announces nothing. A new edit needs its own row with these
    // values taken from its real behaviour.
    const EditCase EditCases[] = {
        { "GroupTranslation", Mode::Translation, {}, {},
            [] { Request(&Requests::CopyTranslationToSelectedEntitiesGroup, VQ::Vector3(0.0f, 0.0f, 10.0f)); }, "Ditto translation group", {},
            true, 1 },
        { "GroupTranslationWithOverride", Mode::Translation, VQ::Vector3(5.0f, 0.0f, 5.0f), {},
            [] { Request(&Requests::CopyTranslationToSelectedEntitiesGroup, VQ::Vector3(0.0f, 0.0f, 10.0f)); }, "Ditto translation group", {},
            true, 1 },
        { "IndividualTranslation", Mode::Translation, {}, {},
            [] { Request(&Requests::CopyTranslationToSelectedEntitiesIndividual, VQ::Vector3(1.0f, 2.0f, 3.0f)); },
            "Ditto translation individual", {}, true, 1 },
        { "GroupOrientation", Mode::Rotation, {}, {},
            [] { Request(&Requests::CopyOrientationToSelectedEntitiesGroup, VQ::Quaternion::CreateRotationZ(QuarterTurn)); },
            "Ditto orientation group", {}, true, 1 },
        // A half turn about the manipulators keeps their place at the centre of the entities, before and after redo.
        { "GroupOrientationWithOverride", Mode::Rotation, {}, VQ::Quaternion::CreateRotationZ(-QuarterTurn),
            [] { Request(&Requests::CopyOrientationToSelectedEntitiesGroup, VQ::Quaternion::CreateRotationZ(QuarterTurn)); },
            "Ditto orientation group", {}, true, 1 },
        { "IndividualOrientation", Mode::Rotation, {}, {},
            [] { Request(&Requests::CopyOrientationToSelectedEntitiesIndividual, VQ::Quaternion::CreateRotationX(0.4f)); },
            "Ditto orientation individual", Ids({ 1, 2, 3 }), true, 1 },
        { "ResetOrientation", Mode::Rotation, {}, VQ::Quaternion::CreateRotationX(0.2f),
            [] { Request(&Requests::ResetOrientationForSelectedEntitiesLocal); }, "Reset orientation to parent", Ids({ 1, 2, 3 }), true, 1 },
        { "ResetTranslation", Mode::Translation, VQ::Vector3(9.0f, 9.0f, 9.0f), {},
            [] { Request(&Requests::ResetTranslationForSelectedEntitiesLocal); }, "Reset translation to parent", Ids({ 3 }), true, 1 },
        { "LocalScale", Mode::Scale, {}, {}, [] { Request(&Requests::CopyScaleToSelectedEntitiesIndividualLocal, 0.5f); },
            "Ditto scale individual local", Ids({ 1, 2, 3 }), true, 0 },
        { "WorldScale", Mode::Scale, {}, {}, [] { Request(&Requests::CopyScaleToSelectedEntitiesIndividualWorld, 3.0f); },
            "Ditto scale individual world", Ids({ 1, 2, 3 }), true, 0 },
        { "SnapToGrid", Mode::Translation, {}, {}, [] { Request(&Requests::SnapSelectedEntitiesToWorldGrid, 1.0f); }, "Snap to world grid",
            Ids({ 1, 2, 3 }), false, 0 },
    };

    //! Two roots and a child of the second, turned and placed off the grid, all selected; undo also puts entities back.
    class TransformEditUndoTest : public ::testing::TestWithParam<EditCase>
    {
    protected:
        // The flags say only whether an override is present. Where it points is covered by the
        // manipulator transform, which stays empty when there are no manipulators.
        struct Snapshot
        {
            std::map<VQ::u64, VQ::Transform> m_worlds;
            std::optional<VQ::Transform> m_manipulators;
            bool m_translationOverride = false;
            bool m_orientationOverride = false;
        };

        // The starting values give every case something to change: the turns of 1 and 3 give the
        // orientation reset work, and off-grid places such as (-2.2, 0, 0.3) become (-2, 0, 0)
        // when snapped to a grid of 1. The selection comes last because it reads the host's state.
        TransformEditUndoTest()
        {
            m_world.m_host.m_restoresEntities = true;
            m_world.Add(1, VQ::Vector3(-2.2f, 0.0f, 0.3f)).m_transform.SetLocalRotationQuaternion(VQ::Quaternion::CreateRotationZ(0.5f));
            m_world.Add(2, VQ::Vector3(2.1f, 0.0f, -0.4f));
            m_world.Add(3, VQ::Vector3(3.3f, 0.0f, 1.2f), 2).m_transform.SetLocalRotationQuaternion(VQ::Quaternion::CreateRotationY(0.8f));
            m_world.m_host.m_selection = Ids({ 1, 2, 3 });
            m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
        }

        Snapshot Take()
        {
            Snapshot snapshot;
            for (VQ::u64 id : { 1, 2, 3 })
            {
                snapshot.m_worlds[id] = m_world[id].m_transform.WorldTM();
            }
            // Asks through the bus, as the edits are sent, so the snapshot sees what another
            // client of the live selection would see.
            EditorTransformComponentSelectionRequestBus::EventResult(
                snapshot.m_manipulators, GetEntityContextId(), &Requests::GetManipulatorTransform);
            snapshot.m_translationOverride = m_selection->GetPivotOverrideFrame().HasTranslationOverride();
            snapshot.m_orientationOverride = m_selection->GetPivotOverrideFrame().HasOrientationOverride();
            return snapshot;
        }

        // The ASSERT leaves only this helper, not the calling test. It has to come before the
        // dereferences below: once both sides agree on having a value, checking the expected one
        // is enough for both.
        static void ExpectSame(const Snapshot& actual, const Snapshot& expected, const char* when)
        {
            for (const auto& [id, world] : expected.m_worlds)
            {
                EXPECT_TRUE(SameTransform(actual.m_worlds.at(id), world)) << when << ": entity " << id;
            }
            ASSERT_EQ(actual.m_manipulators.has_value(), expected.m_manipulators.has_value()) << when;
            if (expected.m_manipulators)
            {
                EXPECT_TRUE(SameTransform(*actual.m_manipulators, *expected.m_manipulators)) << when << ": manipulators";
            }
            EXPECT_EQ(actual.m_translationOverride, expected.m_translationOverride) << when << ": translation override";
            EXPECT_EQ(actual.m_orientationOverride, expected.m_orientationOverride) << when << ": orientation override";
        }

        VqTest::RecordingTrace m_trace;
        World m_world;
        std::unique_ptr<EditorTransformComponentSelection> m_selection;
    };

    // The order matters: mode and overrides first, then the snapshot that undo must return to,
    // then the clearing of what the setup recorded. After the edit, undo must give the first
    // snapshot again and redo the second.
    TEST_P(TransformEditUndoTest, TheEditIsOneNamedUndoStepThatUndoAndRedoReplayForEntitiesAndManipulators)
    {
        const EditCase& edit = GetParam();
        Request(&Requests::SetTransformMode, edit.m_mode);
        if (edit.m_translationOverride)
        {
            Request(&Requests::OverrideManipulatorTranslation, *edit.m_translationOverride);
        }
        if (edit.m_orientationOverride)
        {
            Request(&Requests::OverrideManipulatorOrientation, *edit.m_orientationOverride);
        }
        const Snapshot before = Take();
        ASSERT_TRUE(before.m_manipulators.has_value());
        m_world.m_host.m_undoSteps.clear();
        m_world.m_host.m_dirty.clear();

        // Created after the mode and override requests, so it hears only the edit. It stays
        // connected during undo and redo as well, which is why its lists are checked before those
        // run.
        EditAnnouncements announcements;
        // Asserts are collected from here to the end of the test, so the last check covers the
        // edit, the undo and the redo.
        m_trace.Clear();
        edit.m_edit();
        Snapshot after = Take();

        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ edit.m_batch }));
        EXPECT_EQ(Sorted(m_world.m_host.m_dirty), edit.m_dirty);
        EXPECT_EQ(ManipulatorRecords(m_world.m_host.m_stack.GetTop()).size(), edit.m_manipulatorRecords);
        for (const EntityManipulatorCommand* record : ManipulatorRecords(m_world.m_host.m_stack.GetTop()))
        {
            EXPECT_EQ(std::string(record->GetName().c_str()), "Manipulator Adjustment");
        }
        if (edit.m_announces)
        {
            ASSERT_EQ(announcements.m_changed.size(), 1u);
            const EntityIdList& announced = announcements.m_changed.front();
            EXPECT_EQ(Sorted(announced), Ids({ 1, 2, 3 }));
            // The sorted comparison above hides the order, so this looks into the list as it was
            // sent. Entity 3 is a child of 2, and a listener that walks the list must meet the
            // parent first.
            const auto parent = std::find(announced.begin(), announced.end(), VQ::EntityId(2));
            EXPECT_LT(parent, std::find(announced.begin(), announced.end(), VQ::EntityId(3))) << "parents come first";
            EXPECT_EQ(announcements.m_refreshes, (std::vector<PropertyModificationRefreshLevel>{ RefreshValues }));
        }
        else
        {
            EXPECT_TRUE(announcements.m_changed.empty());
            EXPECT_TRUE(announcements.m_refreshes.empty());
        }
        // Guards the rest of the test: if the edit changed nothing, the snapshots before and after
        // would be equal and the undo and redo checks would pass without proving anything.
        const bool moved = std::any_of(after.m_worlds.begin(), after.m_worlds.end(),
            [&before](const auto& entry) { return !SameTransform(entry.second, before.m_worlds.at(entry.first)); });
        ASSERT_TRUE(moved) << "the edit changed no entity";

        m_world.m_host.Undo();
        ExpectSame(Take(), before, "after undo");
        m_world.m_host.Redo();
        // Taken before the refresh below, so it shows what redo alone left behind.
        Snapshot redone = Take();
        if (edit.m_manipulatorRecords == 0)
        {
            // Nothing recorded where the manipulators stood: redo leaves them wherever the redone entities put them.
            Request(&Requests::RefreshManipulators, Requests::RefreshType::All);
            // Only the manipulator transform is replaced. Entities and override flags are still
            // compared with the state right after the edit, while the manipulators must already
            // stand where a full refresh puts them.
            after.m_manipulators = Take().m_manipulators;
        }
        ExpectSame(redone, after, "after redo");
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>());
    }

    // The label becomes the suffix of the test name, so one edit can be run by filter, for example
    // the case ending in SnapToGrid.
    INSTANTIATE_TEST_SUITE_P(Edits, TransformEditUndoTest, ::testing::ValuesIn(EditCases),
        [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.m_label; });

    // The lock is set before Select, so the only selected entity gets no lookup and the
    // manipulator transform is empty. The listed edits must then stop before they open a batch,
    // leaving transforms, undo steps and dirty list untouched.
    TEST_F(TransformEditsTest, EditsThatNeedManipulatorsDoNothingWithoutThem)
    {
        m_world[1].m_locked = true; // selected, but nothing to manipulate
        Select(Ids({ 1 }));
        ASSERT_FALSE(m_selection->GetManipulatorTransform().has_value());
        const std::function<void()> edits[] = {
            [] { Request(&Requests::CopyTranslationToSelectedEntitiesGroup, VQ::Vector3(5.0f, 5.0f, 5.0f)); },
            [] { Request(&Requests::CopyTranslationToSelectedEntitiesIndividual, VQ::Vector3(5.0f, 5.0f, 5.0f)); },
            [] { Request(&Requests::CopyOrientationToSelectedEntitiesGroup, VQ::Quaternion::CreateRotationZ(QuarterTurn)); },
            [] { Request(&Requests::CopyOrientationToSelectedEntitiesIndividual, VQ::Quaternion::CreateRotationZ(QuarterTurn)); },
            [] { Request(&Requests::ResetTranslationForSelectedEntitiesLocal); },
        };
        for (const auto& edit : edits)
        {
            edit();
        }
        EXPECT_TRUE(SameTransform(m_world[1].m_transform.WorldTM(), VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f))));
        EXPECT_TRUE(m_world.m_host.m_undoSteps.empty()) << "no batch is opened";
        EXPECT_TRUE(m_world.m_host.m_dirty.empty());
    }

    // Unlike snapping, these edits go by the manipulator lookups and not by the whole selection.
    // Entity 2 ends at (0, 5, 0), unturned and with scale 2, while the locked entity 1 keeps its
    // place, its turn of 0.3 and its scale.
    TEST_F(TransformEditsTest, EditsOfTheManipulatedEntitiesLeaveSelectedEntitiesWithoutManipulatorsAlone)
    {
        m_world[1].m_locked = true;
        m_world[1].m_transform.SetLocalRotationQuaternion(VQ::Quaternion::CreateRotationX(0.3f));
        m_world[2].m_transform.SetLocalRotationQuaternion(VQ::Quaternion::CreateRotationX(0.3f));
        Select(Ids({ 1, 2 }));
        ASSERT_EQ(m_selection->GetEntityIdManipulators().m_lookups.size(), 1u);
        Request(&Requests::CopyTranslationToSelectedEntitiesIndividual, VQ::Vector3(0.0f, 5.0f, 0.0f));
        Request(&Requests::CopyScaleToSelectedEntitiesIndividualLocal, 2.0f);
        Request(&Requests::ResetOrientationForSelectedEntitiesLocal);

        EXPECT_TRUE(SameTransform(m_world[2].m_transform.WorldTM(), VQ::Transform(VQ::Vector3(0.0f, 5.0f, 0.0f), VQ::Quaternion::CreateIdentity(), 2.0f)));
        EXPECT_TRUE(SameTransform(m_world[1].m_transform.WorldTM(),
            VQ::Transform(VQ::Vector3(-2.0f, 0.0f, 0.0f), VQ::Quaternion::CreateRotationX(0.3f), 1.0f)));
        // One entry comes from the scale copy and one from the orientation reset. The translation
        // copy adds none, as in its row of EditCases.
        EXPECT_EQ(Sorted(m_world.m_host.m_dirty), Ids({ 2, 2 }));
    }

    // Snapping divides by the grid size, so it needs a finite size above zero. NaN is in the list
    // because it fails every ordered comparison: a check written as "size <= 0" would let it pass.
    // Each refusal gives exactly one warning and no undo step.
    TEST_F(TransformEditsTest, SnappingToAGridThatIsNotAPositiveSizeMovesNothingAndSaysSo)
    {
        m_world[1].m_transform.SetWorldTranslation(VQ::Vector3(-2.3f, 0.6f, 1.26f));
        Select(Ids({ 1 }));
        for (float gridSize : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            m_trace.Clear();
            Request(&Requests::SnapSelectedEntitiesToWorldGrid, gridSize);
            EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.3f, 0.6f, 1.26f))) << gridSize;
            ASSERT_EQ(m_trace.Warnings().size(), 1u) << gridSize;
            EXPECT_NE(m_trace.Warnings().front().find("Snap to world grid needs a finite size above zero"), std::string::npos);
        }
        EXPECT_TRUE(m_world.m_host.m_undoSteps.empty());
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(-2.3f, 0.6f, 1.26f)));
    }

    // Zero, NaN and infinity are refused by both scale copies with one warning that names the
    // edit, and neither parent nor child changes. Negative sizes remain allowed.
    TEST_F(TransformEditsTest, CopyingAScaleOfNothingOrNotANumberChangesNothingAndSaysSo)
    {
        Select(Ids({ 2, 3 })); // a child under its parent: a parent scaled to nothing leaves the child no world inverse
        const std::pair<void (Requests::*)(float), const char*> copies[] = {
            { &Requests::CopyScaleToSelectedEntitiesIndividualLocal, "Ditto scale individual local" },
            { &Requests::CopyScaleToSelectedEntitiesIndividualWorld, "Ditto scale individual world" },
        };
        for (const auto& [copy, name] : copies)
        {
            for (float scale : { 0.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() })
            {
                m_trace.Clear();
                Request(copy, scale);
                EXPECT_TRUE(SameTransform(m_world[2].m_transform.WorldTM(), VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f))))
                    << name << " " << scale << ": parent";
                EXPECT_TRUE(SameTransform(m_world[3].m_transform.WorldTM(), VQ::Transform::CreateTranslation(VQ::Vector3(3.0f, 0.0f, 1.0f))))
                    << name << " " << scale << ": child";
                ASSERT_EQ(m_trace.Warnings().size(), 1u) << name << " " << scale;
                EXPECT_NE(m_trace.Warnings().front().find(std::string(name) + " needs a finite size other than zero"), std::string::npos);
            }
        }
        EXPECT_TRUE(m_world.m_host.m_undoSteps.empty());
        EXPECT_TRUE(m_world.m_host.m_dirty.empty());

        Request(&Requests::CopyScaleToSelectedEntitiesIndividualWorld, -2.0f);
        // Entity 2 takes the world scale -2 as well. The child still has to end at -2 in world
        // terms; writing -2 as its local scale under that parent would give 4.
        EXPECT_NEAR(m_world[3].m_transform.WorldTM().GetUniformScale(), -2.0f, 1e-4f) << "a mirroring scale is a scale";
    }

    // A quaternion without a usable direction is refused with one warning, while one of any other
    // length is reduced to length 1. Both orientation copies follow this rule, for the entities
    // and for the override they set.
    TEST_F(TransformEditsTest, AnOrientationCopyTakesTheDirectionOfItsQuaternionAndRefusesOneWithout)
    {
        // Scripts hand over quaternions as they built them: only the direction is an orientation.
        using Copy = void (Requests::*)(const VQ::Quaternion&);
        const std::pair<Copy, const char*> copies[] = {
            { &Requests::CopyOrientationToSelectedEntitiesGroup, "Ditto orientation group" },
            { &Requests::CopyOrientationToSelectedEntitiesIndividual, "Ditto orientation individual" },
        };
        const VQ::Quaternion quarter = VQ::Quaternion::CreateRotationZ(1.5707963f);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (const auto& [copy, name] : copies)
        {
            for (const VQ::Quaternion& none : { VQ::Quaternion::CreateZero(), VQ::Quaternion(nan, 0.0f, 0.0f, 1.0f) })
            {
                // Every attempt gets a new selection, so it starts without an orientation override
                // and with an empty undo list.
                Select(Ids({ 1, 2 }));
                m_trace.Clear();
                Request(copy, none);
                EXPECT_TRUE(SameTransform(m_world[1].m_transform.WorldTM(), VQ::Transform::CreateTranslation(VQ::Vector3(-2.0f, 0.0f, 0.0f))))
                    << name;
                EXPECT_TRUE(SameTransform(m_world[2].m_transform.WorldTM(), VQ::Transform::CreateTranslation(VQ::Vector3(2.0f, 0.0f, 0.0f))))
                    << name;
                EXPECT_FALSE(m_selection->GetPivotOverrideFrame().HasOrientationOverride()) << name;
                EXPECT_TRUE(m_world.m_host.m_undoSteps.empty()) << name;
                ASSERT_EQ(m_trace.Warnings().size(), 1u) << name;
                EXPECT_NE(m_trace.Warnings().front().find(std::string(name) + " needs an orientation"), std::string::npos);
            }

            Select(Ids({ 1, 2 }));
            // Doubling keeps the direction but gives length 2. Used as it is, the usual product q
            // * v * conjugate(q) would stretch distances by 4, which the scale and distance checks
            // below would catch.
            Request(copy, quarter * 2.0f);
            EXPECT_TRUE(SameRotation(m_world[1].m_transform.WorldTM().GetRotation(), quarter)) << name;
            EXPECT_NEAR(m_world[1].m_transform.WorldTM().GetRotation().GetLength(), 1.0f, 1e-4f) << name;
            EXPECT_NEAR(m_world[1].m_transform.WorldTM().GetUniformScale(), 1.0f, 1e-4f) << name;
            // Distance from the origin suits both copies: the group copy swings entity 1 to (0,
            // -2, 0) about the pivot and the individual copy leaves it at (-2, 0, 0), and each is
            // 2 away.
            EXPECT_NEAR(m_world[1].m_transform.WorldTM().GetTranslation().GetLength(), 2.0f, 1e-4f) << name << ": the pivot is where it was";
            ASSERT_TRUE(m_selection->GetPivotOverrideFrame().HasOrientationOverride()) << name;
            EXPECT_NEAR(m_selection->GetPivotOverrideFrame().m_orientationOverride->GetLength(), 1.0f, 1e-4f) << name;
            // Puts the entities back by hand so the second copy starts from the same unturned
            // places. The override needs no reset, because the next Select builds a new selection.
            for (const auto& [id, x] : { std::pair<VQ::u64, float>{ 1, -2.0f }, std::pair<VQ::u64, float>{ 2, 2.0f } })
            {
                m_world[id].m_transform.SetLocalRotationQuaternion(VQ::Quaternion::CreateIdentity());
                m_world[id].m_transform.SetWorldTranslation(VQ::Vector3(x, 0.0f, 0.0f));
            }
        }
    }

    // One bad component is enough to refuse the point, whether NaN or infinite and whichever axis
    // it is on. The check covers entities, manipulators and undo steps, and asks for exactly one
    // warning that names the edit.
    TEST_F(TransformEditsTest, ATranslationCopyToAPointThatIsNotANumberChangesNothingAndSaysSo)
    {
        // Scripts hand over any vector: one with a non-number would put every selected entity and the
        // manipulators nowhere.
        using Copy = void (Requests::*)(const VQ::Vector3&);
        const std::pair<Copy, const char*> copies[] = {
            { &Requests::CopyTranslationToSelectedEntitiesGroup, "Ditto translation group" },
            { &Requests::CopyTranslationToSelectedEntitiesIndividual, "Ditto translation individual" },
        };
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        for (const auto& [copy, name] : copies)
        {
            for (const VQ::Vector3& nowhere : { VQ::Vector3(nan, 0.0f, 0.0f), VQ::Vector3(0.0f, -inf, 0.0f) })
            {
                Select(Ids({ 1, 2 }));
                // Taken before the request, so the comparison below shows that a refused point did
                // not reach the manipulators either.
                const VQ::Vector3 manipulators = ManipulatorPosition();
                m_trace.Clear();
                Request(copy, nowhere);
                EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f))) << name;
                EXPECT_TRUE(Near(Position(2), VQ::Vector3(2.0f, 0.0f, 0.0f))) << name;
                EXPECT_TRUE(Near(ManipulatorPosition(), manipulators)) << name;
                EXPECT_TRUE(m_world.m_host.m_undoSteps.empty()) << name;
                ASSERT_EQ(m_trace.Warnings().size(), 1u) << name;
                EXPECT_NE(m_trace.Warnings().front().find(std::string(name) + " needs a finite point"), std::string::npos);
            }
        }
    }

    // The parent goes from (0.3, 0, 0.4) to the origin and the child from (1.2, 0, 2.3) to (1, 0,
    // 2). If the child snapped first, the parent's move by (-0.3, 0, -0.4) would pull it off
    // again, to (0.7, 0, 1.6), so parents have to be snapped before their children.
    TEST(TransformEditSnapping, ASelectedParentAndChildBothLandOnTheGridWhicheverComesFirstInTheSelection)
    {
        // Swapping the roles of the two ids lets the selection's own order meet the child first at least once.
        for (const auto& [parent, child] : { std::pair<VQ::u64, VQ::u64>{ 10, 11 }, std::pair<VQ::u64, VQ::u64>{ 11, 10 } })
        {
            World world;
            world.Add(parent, VQ::Vector3(0.3f, 0.0f, 0.4f));
            world.Add(child, VQ::Vector3(1.2f, 0.0f, 2.3f), parent);
            world.m_host.m_selection = Ids({ parent, child });
            // Lives for one pass of the loop and is declared after the world, so it is gone before
            // its world is and before the next pass sends a request over the shared bus.
            EditorTransformComponentSelection selection(&world.m_cache);
            Request(&Requests::SnapSelectedEntitiesToWorldGrid, 1.0f);
            EXPECT_TRUE(Near(world[parent].m_transform.WorldTM().GetTranslation(), VQ::Vector3(0.0f, 0.0f, 0.0f))) << parent;
            EXPECT_TRUE(Near(world[child].m_transform.WorldTM().GetTranslation(), VQ::Vector3(1.0f, 0.0f, 2.0f))) << child;
        }
    }
} // namespace EditorTransformComponentSelectionEditsTests
