#include "TransformSelectionTestWorld.h"

#include <VqToolsFramework/ViewportSelection/EditorTransformEdits.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using namespace TransformSelectionWorld;
    using Mode = EditorTransformComponentSelectionRequests::Mode;

    bool SameRotation(const VQ::Quaternion& a, const VQ::Quaternion& b)
    {
        return a.IsClose(b, 1e-3f) || a.IsClose(-b, 1e-3f);
    }

    class TransformEditsTest : public ::testing::Test
    {
    protected:
        TransformEditsTest()
        {
            m_world.Add(1, VQ::Vector3(-2.0f, 0.0f, 0.0f));
            m_world.Add(2, VQ::Vector3(2.0f, 0.0f, 0.0f));
            m_world.Add(3, VQ::Vector3(3.0f, 0.0f, 1.0f), 2); // a child of 2
        }

        EditorTransformComponentSelection& Select(const EntityIdList& ids)
        {
            m_world.m_host.m_selection = ids;
            m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
            m_world.m_host.m_undoSteps.clear();
            return *m_selection;
        }

        VQ::Vector3 Position(VQ::u64 id) { return m_world[id].m_transform.WorldTM().GetTranslation(); }
        VQ::Vector3 ManipulatorPosition() { return m_selection->GetManipulatorTransform()->GetTranslation(); }

        VqTest::RecordingTrace m_trace;
        World m_world;
        std::unique_ptr<EditorTransformComponentSelection> m_selection;
    };

    TEST_F(TransformEditsTest, TranslationCopiesNeedTheTranslationModeAndManipulators)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1 }));
        for (Mode mode : { Mode::Rotation, Mode::Scale })
        {
            selection.SetTransformMode(mode);
            m_world.m_host.m_undoSteps.clear();
            selection.CopyTranslationToSelectedEntitiesGroup(VQ::Vector3(5.0f, 5.0f, 5.0f));
            selection.CopyTranslationToSelectedEntitiesIndividual(VQ::Vector3(5.0f, 5.0f, 5.0f));
            EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f)));
            EXPECT_TRUE(m_world.m_host.m_undoSteps.empty()) << "no batch is opened";
        }
        Select({}).CopyTranslationToSelectedEntitiesGroup(VQ::Vector3(5.0f, 5.0f, 5.0f));
        EXPECT_TRUE(m_world.m_host.m_undoSteps.empty());
    }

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
        EXPECT_EQ(ManipulatorRecords(m_world.m_host.m_stack.GetTop()).size(), 1u);
    }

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

        m_world.m_host.Undo();
        EXPECT_FALSE(selection.GetPivotOverrideFrame().HasOrientationOverride());
    }

    TEST_F(TransformEditsTest, TheIndividualOrientationAndScaleCopiesWriteEveryEntityAndMarkItDirty)
    {
        EditorTransformComponentSelection& selection = Select(Ids({ 1, 2 }));
        const VQ::Quaternion turned = VQ::Quaternion::CreateRotationX(0.4f);
        selection.CopyOrientationToSelectedEntitiesIndividual(turned);
        EXPECT_TRUE(SameRotation(m_world[1].m_transform.m_local.GetRotation(), turned));
        EXPECT_TRUE(SameRotation(m_world[2].m_transform.m_local.GetRotation(), turned));
        EXPECT_TRUE(Near(Position(1), VQ::Vector3(-2.0f, 0.0f, 0.0f)));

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
        EXPECT_TRUE(Near(ManipulatorPosition(), VQ::Vector3(-2.5f, 0.5f, 1.5f)));
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Snap to world grid" }));
    }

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
            void OnTransformChanged(const VQ::Transform&, const VQ::Transform&) override { m_sawFlag = m_flag; }
            bool& m_flag;
            bool m_sawFlag = false;
        } watcher(flag);
        Etcs::SetEntityLocalScale(VQ::EntityId(1), 2.0f, flag);
        EXPECT_TRUE(watcher.m_sawFlag);
        EXPECT_FALSE(flag);
        const EntityIdTransformMap before = RecordTransformsBefore(Ids({ 1, 99 }));
        EXPECT_NEAR(before.at(VQ::EntityId(1)).GetUniformScale(), 2.0f, 1e-5f);
        EXPECT_TRUE(before.at(VQ::EntityId(99)).IsClose(VQ::Transform::CreateIdentity())) << "an entity nobody answers for";
    }
} // namespace
