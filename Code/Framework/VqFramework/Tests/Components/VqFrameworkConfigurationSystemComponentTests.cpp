/*
 * Checks that the configuration component, while active, keeps a scene under Scene::MainSceneName
 * that carries the game entity context, and that deactivation takes away just the scene it made
 * itself. The fixture holds a scene system, a game context and the component, and each test drives
 * the order of Activate and Deactivate by hand. Outcomes are read back through the scene system,
 * failures through the assert texts collected in m_trace. The game context has to be activated
 * before the component, or the scene is made without it.
 */
#include <VqFramework/Components/VqFrameworkConfigurationSystemComponent.h>
#include <VqFramework/Entity/GameEntityContextComponent.h>
#include <VqFramework/Scene/Scene.h>
#include <VqFramework/Scene/SceneSystemComponent.h>

#include <Tests/Support/SliceWorldFixture.h>

#include <VqCore/RTTI/BehaviorContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqFramework::Scene;
    using VqFramework::VqFrameworkConfigurationSystemComponent;

    class VqFrameworkConfigurationSystemComponentTest : public VqComponentTest::SliceWorldFixture
    {
    protected:
        // Declared first, so it is constructed before the two components below and destroyed after
        // them.
        VqFramework::SceneSystemComponent m_scenes;
        VqFramework::GameEntityContextComponent m_game;
        VqFrameworkConfigurationSystemComponent m_configuration;
    };

    TEST_F(VqFrameworkConfigurationSystemComponentTest, TheMainSceneHoldsTheGameContextWhileActive)
    {
        m_game.Activate();
        m_configuration.Activate();
        VQStd::shared_ptr<Scene> main = m_scenes.GetScene(Scene::MainSceneName);
        ASSERT_NE(main, nullptr);
        VqFramework::EntityContext* context = main->FindSubsystem<VqFramework::EntityContext*>();
        // The subsystem is looked up under the base pointer type, so the component's address is
        // cast to that base before the two pointers are compared.
        EXPECT_EQ(context, static_cast<VqFramework::EntityContext*>(&m_game));
        // The link holds in the other direction too: the context's id leads back to the same
        // scene.
        EXPECT_EQ(VqFramework::EntityContext::FindContainingScene(m_game.GetContextId()), main);

        // The test lets go of its own reference, so that it does not keep the scene alive through
        // the deactivation.
        main.reset();
        m_configuration.Deactivate();
        EXPECT_EQ(m_scenes.GetScene(Scene::MainSceneName), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
        m_configuration.Deactivate();
        // The second deactivation has no scene left to remove and asserts. Comparing the whole
        // list also shows that it asserts just once.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Unable to remove the main scene." });
        m_game.Deactivate();
    }

    TEST_F(VqFrameworkConfigurationSystemComponentTest, FailuresAreAssertedAndLeaveTheScenesAsTheyWere)
    {
        // No game entity context: "Main" exists without one.
        m_configuration.Activate();
        // A missing game context is reported, yet the scene is still made, as the lookups below
        // show.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Unable to retrieve the game entity context instance." });
        VQStd::shared_ptr<Scene> main = m_scenes.GetScene(Scene::MainSceneName);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->FindSubsystem<VqFramework::EntityContext*>(), nullptr);

        // "Main" exists already: nothing new is made.
        m_configuration.Activate();
        // The assert about the missing context is still first in the list, so the newest one is
        // taken from the back.
        EXPECT_EQ(m_trace.Asserts().back(), "Unable to create main scene due to: A scene already exists with this name.");
        // Compares the scene objects, not their names: a replacement under the same name would
        // fail here.
        EXPECT_EQ(m_scenes.GetScene(Scene::MainSceneName), main);
        main.reset();
        m_configuration.Deactivate();
    }

    // A deactivation before any activation removes nothing, and the component activates afterwards as it would
    // have; activated again after a deactivation, it makes its main scene again.
    TEST_F(VqFrameworkConfigurationSystemComponentTest, DeactivatingFirstAndActivatingAgainAfterADeactivationEachWorkAsOnce)
    {
        m_game.Activate();
        m_configuration.Deactivate();
        EXPECT_EQ(m_scenes.GetScene(Scene::MainSceneName), nullptr);
        // The second round shows that a deactivation leaves nothing behind that would block the
        // next activation.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            m_configuration.Activate();
            VQStd::shared_ptr<Scene> main = m_scenes.GetScene(Scene::MainSceneName);
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(main->FindSubsystem<VqFramework::EntityContext*>(), static_cast<VqFramework::EntityContext*>(&m_game));
            main.reset();
            m_configuration.Deactivate();
            EXPECT_EQ(m_scenes.GetScene(Scene::MainSceneName), nullptr);
        }
        m_game.Deactivate();
    }

    TEST_F(VqFrameworkConfigurationSystemComponentTest, DeactivatingLeavesAMainSceneItDidNotCreate)
    {
        m_game.Activate();
        // Another owner made "Main" first: activation fails, and its deactivation must not take that scene away.
        VQStd::shared_ptr<Scene> theirs = *m_scenes.CreateScene(Scene::MainSceneName);
        m_configuration.Activate();
        m_configuration.Deactivate();
        EXPECT_EQ(m_scenes.GetScene(Scene::MainSceneName), theirs);
        // One entry in the whole list means that the deactivation after the failed activation
        // stayed silent.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Unable to create main scene due to: A scene already exists with this name." });
        // Frees the name, so that the next activation can succeed and the component really owns a
        // scene.
        ASSERT_TRUE(m_scenes.RemoveScene(Scene::MainSceneName));
        theirs.reset();

        // Its own "Main" was removed and another made in its place: that one stays too.
        m_configuration.Activate();
        ASSERT_TRUE(m_scenes.RemoveScene(Scene::MainSceneName));
        // Same name, different object: the component has to recognise its scene by identity, since
        // the name alone would make it remove this one.
        theirs = *m_scenes.CreateScene(Scene::MainSceneName);
        m_configuration.Deactivate();
        EXPECT_EQ(m_scenes.GetScene(Scene::MainSceneName), theirs);
        // Here the activation had succeeded, so the loss of its scene is reported, unlike in the
        // first half of the test.
        EXPECT_EQ(m_trace.Asserts().back(), "Unable to remove the main scene.");
        m_scenes.RemoveScene(Scene::MainSceneName);
        m_game.Deactivate();
    }

    TEST_F(VqFrameworkConfigurationSystemComponentTest, DeclaresItsServicesAndTheScriptFunction)
    {
        VQ::ComponentDescriptor::DependencyArrayType dependent;
        VqFrameworkConfigurationSystemComponent::GetDependentServices(dependent);
        // Equality with the full list, so an added or dropped service fails as well as a changed
        // one.
        EXPECT_EQ(dependent, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0xD8975435), VQ::Crc32(0xA6F2C885) }));
        VQ::ComponentDescriptor::DependencyArrayType provided;
        VqFrameworkConfigurationSystemComponent::GetProvidedServices(provided);
        EXPECT_EQ(provided, VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32("VqFrameworkConfigurationSystemComponentService") });

        VQ::BehaviorContext behavior;
        VqFrameworkConfigurationSystemComponent::Reflect(&behavior);
        // Reflection is run on a context of the test's own, so the function found there can only
        // come from this Reflect call.
        EXPECT_NE(behavior.FindMethodByReflectedName("Terminate"), nullptr);
    }
} // namespace
