/*
 * Checks what GameIntersectorComponent does with its Intersector as it is activated and
 * deactivated: creating and dropping it, placing it in the main scene and answering on the bus of
 * the game context. The components are plain fixture members that the tests switch on by hand.
 * Tests that look at the scene activate the game context, then the configuration, then the
 * intersector, and go down in reverse; the others leave the first two off and so work under the
 * null id.
 */
#include <VqFramework/Components/VqFrameworkConfigurationSystemComponent.h>
#include <VqFramework/Entity/GameEntityContextComponent.h>
#include <VqFramework/Render/GameIntersectorComponent.h>
#include <VqFramework/Scene/Scene.h>
#include <VqFramework/Scene/SceneSystemComponent.h>

#include <Tests/Support/SliceWorldFixture.h>

#include <gtest/gtest.h>

namespace
{
    using VqFramework::RenderGeometry::GameIntersectorComponent;
    using VqFramework::RenderGeometry::Intersector;

    class GameIntersectorComponentTest : public VqComponentTest::SliceWorldFixture
    {
    protected:
        VqFramework::SceneSystemComponent m_scenes;
        VqFramework::GameEntityContextComponent m_game;
        VqFramework::VqFrameworkConfigurationSystemComponent m_configuration;
        GameIntersectorComponent m_intersector;
    };

    TEST_F(GameIntersectorComponentTest, TheGameContextsSceneHoldsTheIntersectorWhileActive)
    {
        m_game.Activate();
        m_configuration.Activate();
        m_intersector.Activate();
        // Holding the shared pointer keeps the scene alive, so it can still be asked after the
        // intersector has gone.
        const VQStd::shared_ptr<VqFramework::Scene> main = m_scenes.GetScene(VqFramework::Scene::MainSceneName);
        ASSERT_NE(main, nullptr);
        ASSERT_NE(m_intersector.GetIntersector(), nullptr);
        EXPECT_EQ(main->FindSubsystem<Intersector*>(), m_intersector.GetIntersector());
        EXPECT_TRUE(VqFramework::RenderGeometry::IntersectorBus::HasHandlers(m_game.GetContextId()));

        m_intersector.Deactivate();
        EXPECT_EQ(m_intersector.GetIntersector(), nullptr);
        EXPECT_EQ(main->FindSubsystem<Intersector*>(), nullptr) << "it leaves the scene";
        EXPECT_FALSE(VqFramework::RenderGeometry::IntersectorBus::HasHandlers(m_game.GetContextId()));
        EXPECT_TRUE(m_trace.Asserts().empty());
        m_configuration.Deactivate();
        m_game.Deactivate();
    }

    TEST_F(GameIntersectorComponentTest, ASecondIntersectorOfTheContextLeavesTheSceneToTheFirst)
    {
        m_game.Activate();
        m_configuration.Activate();
        m_intersector.Activate();
        const VQStd::shared_ptr<VqFramework::Scene> main = m_scenes.GetScene(VqFramework::Scene::MainSceneName);
        ASSERT_NE(main, nullptr);
        {
            // Same context as the component's intersector. It lives only to the end of this block,
            // so the check after the block shows what its destruction does to the scene's entry.
            Intersector second(m_game.GetContextId());
            EXPECT_EQ(main->FindSubsystem<Intersector*>(), m_intersector.GetIntersector()) << "the scene keeps the first";
        }
        EXPECT_EQ(main->FindSubsystem<Intersector*>(), m_intersector.GetIntersector()) << "the second took the first with it";
        // Exactly one assert: finding the scene's place taken raises none of its own.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Bus already connected to!" }) << "only the bus's own refusal";
        m_intersector.Deactivate();
        EXPECT_EQ(main->FindSubsystem<Intersector*>(), nullptr);
        m_configuration.Deactivate();
        m_game.Deactivate();
    }

    TEST_F(GameIntersectorComponentTest, WithoutAGameContextTheIntersectorServesTheZeroIdInNoScene)
    {
        // Neither the game context nor the configuration is active, yet activation must still
        // create an intersector.
        m_intersector.Activate();
        ASSERT_NE(m_intersector.GetIntersector(), nullptr);
        EXPECT_TRUE(VqFramework::RenderGeometry::IntersectorBus::HasHandlers(VQ::Uuid::CreateNull()));
        m_intersector.Deactivate();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(GameIntersectorComponentTest, ActivatingAgainKeepsTheIntersectorAndTheEntitiesItKnows)
    {
        m_intersector.Activate();
        const Intersector* intersector = m_intersector.GetIntersector();
        ASSERT_NE(intersector, nullptr);
        // Sent to the null id, where the intersector listens without a game context. A replaced or
        // emptied intersector would show up below as a size of 0.
        VqFramework::RenderGeometry::IntersectionNotificationBus::Event(
            VQ::Uuid::CreateNull(), &VqFramework::RenderGeometry::IntersectionNotifications::OnEntityConnected, VQ::EntityId(77));
        ASSERT_EQ(intersector->GetRegisteredEntities().GetEntities().size(), 1u);

        m_intersector.Activate(); // a second time: the entities connected so far stay known
        EXPECT_EQ(m_intersector.GetIntersector(), intersector);
        EXPECT_EQ(m_intersector.GetIntersector()->GetRegisteredEntities().GetEntities().size(), 1u);
        m_intersector.Deactivate();
        // The second call finds nothing left to drop and must raise no assert.
        m_intersector.Deactivate();
        EXPECT_EQ(m_intersector.GetIntersector(), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace
