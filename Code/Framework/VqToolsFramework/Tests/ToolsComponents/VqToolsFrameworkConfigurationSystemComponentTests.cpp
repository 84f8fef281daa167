#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/ToolsComponents/VqToolsFrameworkConfigurationSystemComponent.h>

#include <Common/RecordingTrace.h>
#include <Support/LifecycleMatrix.h>

#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Scene/Scene.h>
#include <VqFramework/Scene/SceneSystemComponent.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using VqFramework::Scene;
    using VqToolsFramework::VqToolsFrameworkConfigurationSystemComponent;

    //! The editor entity context as the component sees it: an id and, optionally, the context.
    class EditorContextStandIn : public VqToolsFramework::EditorEntityContextRequestBus::Handler
    {
    public:
        // The id is random and always answered; the flag decides only whether the context pointer
        // is answered too, so a connected editor without a context can be played.
        explicit EditorContextStandIn(bool answersContext)
            : m_context(VqFramework::EntityContextId::CreateRandom(), &m_serialize)
            , m_answersContext(answersContext)
        {
            // Connecting in the body, after the members are built, means a request can never reach
            // a half-built context; the destructor disconnects before they go.
            BusConnect();
        }
        ~EditorContextStandIn() override { BusDisconnect(); }
        VqFramework::EntityContextId GetEditorEntityContextId() override { return m_context.GetContextId(); }
        VqFramework::EntityContext* GetEditorEntityContext() override { return m_answersContext ? &m_context : nullptr; }

        // Must stay declared above m_context, which is constructed with its address: it is then
        // built first and destroyed last.
        VQ::SerializeContext m_serialize;
        VqFramework::EntityContext m_context;
        bool m_answersContext;
    };

    // Members are destroyed in reverse order, so the component goes before the scene system it
    // works on, and the trace outlives both. Each test gets a fresh set.
    class ToolsConfigurationSystemComponentTest : public ::testing::Test
    {
    protected:
        VqTest::RecordingTrace m_trace;
        VqFramework::SceneSystemComponent m_scenes;
        VqToolsFrameworkConfigurationSystemComponent m_configuration;
    };

    TEST_F(ToolsConfigurationSystemComponentTest, TheEditorSceneHangsUnderMainAndHoldsTheEditorContextWhileActive)
    {
        EditorContextStandIn editor(true);
        VQStd::shared_ptr<Scene> main = *m_scenes.CreateScene(Scene::MainSceneName);
        m_configuration.Activate();
        VQStd::shared_ptr<Scene> scene = m_scenes.GetScene(Scene::EditorMainSceneName);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetParent(), main);
        // Compares addresses: the scene must hold the very context answered on the bus, not
        // another one.
        EXPECT_EQ(scene->FindSubsystemInScene<VqFramework::EntityContext*>(), &editor.m_context);

        scene.reset();
        m_configuration.Deactivate();
        EXPECT_EQ(m_scenes.GetScene(Scene::EditorMainSceneName), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
        // A second deactivation has nothing of its own to take away: an editor scene made since is another's.
        VQStd::shared_ptr<Scene> another = *m_scenes.CreateScene(Scene::EditorMainSceneName);
        m_configuration.Deactivate();
        EXPECT_EQ(m_scenes.GetScene(Scene::EditorMainSceneName), another);
        EXPECT_TRUE(m_trace.Asserts().empty());
        another.reset();
        m_scenes.RemoveScene(Scene::EditorMainSceneName);
        main.reset();
        m_scenes.RemoveScene(Scene::MainSceneName);
    }

    // Hands the lifecycle matrix four callbacks for making, starting, stopping and describing a
    // component. The main scene is held throughout, since an activation without it creates no
    // editor scene.
    TEST_F(ToolsConfigurationSystemComponentTest, ActivateAndDeactivateInEveryOrder)
    {
        EditorContextStandIn editor(true);
        VQStd::shared_ptr<Scene> main = *m_scenes.CreateScene(Scene::MainSceneName);
        VqTest::LifecycleCalls<VqToolsFrameworkConfigurationSystemComponent> calls;
        calls.make = [] { return std::make_unique<VqToolsFrameworkConfigurationSystemComponent>(); };
        // Reports whether an editor scene exists after activating, not whether this call made it:
        // one left by an earlier component also gives true.
        calls.start = [this](VqToolsFrameworkConfigurationSystemComponent& component)
        {
            component.Activate();
            return m_scenes.GetScene(Scene::EditorMainSceneName) != nullptr;
        };
        calls.stop = [](VqToolsFrameworkConfigurationSystemComponent& component) { component.Deactivate(); };
        // Describes the outcome as text, such as "no editor scene, 2 asserts". Nothing in this
        // test clears m_trace, so the number is a running total.
        calls.state = [this](VqToolsFrameworkConfigurationSystemComponent&)
        {
            return std::string(m_scenes.GetScene(Scene::EditorMainSceneName) ? "editor scene" : "no editor scene") + ", " +
                std::to_string(m_trace.Asserts().size()) + " asserts";
        };
        VqTest::RunLifecycleMatrix(calls);
        m_scenes.RemoveScene(Scene::EditorMainSceneName); // the rows that destroy an active component leave theirs
        main.reset();
        m_scenes.RemoveScene(Scene::MainSceneName);
    }

    // The same m_configuration serves all rows, so each row has to end deactivated and with both
    // scenes removed before the next begins.
    TEST_F(ToolsConfigurationSystemComponentTest, ActivationWithoutWhatItNeedsReportsAndCreatesNothing)
    {
        struct Case
        {
            const char* what;
            bool editorContext;
            bool mainScene;
            bool editorSceneExists;
            // Compared whole, so the text, the number and the order of the asserts all count; an
            // empty list means the activation must stay silent.
            std::vector<std::string> asserts;
        };
        // Each row spoils one condition. With no handler connected the activation returns quietly;
        // with no main scene it asserts; with the name already taken the refused creation is
        // reported along with its reason.
        const Case cases[] = {
            { "no editor entity context", false, true, false, {} },
            { "no main scene", true, false, false, { "No main scene to parent the editor scene under." } },
            { "editor scene already there", true, true, true,
                { "Failed to create editor scene because: A scene already exists with this name." } },
        };
        for (const Case& c : cases)
        {
            // A new trace for each row keeps one row's asserts out of the next row's comparison.
            VqTest::RecordingTrace trace;
            std::optional<EditorContextStandIn> editor;
            if (c.editorContext)
            {
                // A null context is enough here, because an editor without one still gets its
                // scene; the failure in these rows therefore comes from the scenes. The optional
                // disconnects the handler at the end of the row.
                editor.emplace(false);
            }
            VQStd::shared_ptr<Scene> main = c.mainScene ? *m_scenes.CreateScene(Scene::MainSceneName) : nullptr;
            VQStd::shared_ptr<Scene> before = c.editorSceneExists ? *m_scenes.CreateScene(Scene::EditorMainSceneName) : nullptr;
            m_configuration.Activate();
            EXPECT_EQ(trace.Asserts(), c.asserts) << c.what;
            // Where no editor scene was made beforehand, before is null and this checks that none
            // appeared; in the last row it checks that the existing scene was not replaced.
            EXPECT_EQ(m_scenes.GetScene(Scene::EditorMainSceneName), before) << c.what;
            // Deactivating takes away only a scene this activation made: another's stays, and none is missed.
            m_configuration.Deactivate();
            // The list is still the one from the activation, so deactivating after a failed
            // activation must add no assert.
            EXPECT_EQ(trace.Asserts(), c.asserts) << c.what;
            EXPECT_EQ(m_scenes.GetScene(Scene::EditorMainSceneName), before) << c.what;
            before.reset();
            main.reset();
            m_scenes.RemoveScene(Scene::EditorMainSceneName);
            m_scenes.RemoveScene(Scene::MainSceneName);
        }
    }

    // Only the context is missing here, not the handler: the scene is still created, without an
    // entity context subsystem and without an assert.
    TEST_F(ToolsConfigurationSystemComponentTest, AContextlessEditorStillGetsItsScene)
    {
        EditorContextStandIn editor(false);
        VQStd::shared_ptr<Scene> main = *m_scenes.CreateScene(Scene::MainSceneName);
        m_configuration.Activate();
        VQStd::shared_ptr<Scene> scene = m_scenes.GetScene(Scene::EditorMainSceneName);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->FindSubsystemInScene<VqFramework::EntityContext*>(), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
        scene.reset();
        m_configuration.Deactivate();
        main.reset();
        m_scenes.RemoveScene(Scene::MainSceneName);
    }

    TEST_F(ToolsConfigurationSystemComponentTest, DeclaresItsServicesAndPublishesTheSettingsBus)
    {
        using Services = VQ::ComponentDescriptor::DependencyArrayType;
        Services dependent;
        VqToolsFrameworkConfigurationSystemComponent::GetDependentServices(dependent);
        // Equality covers order and number as well, so adding or reordering a dependent service in
        // the component means changing this list.
        EXPECT_EQ(dependent,
            (Services{ VQ::Crc32("vqframeworkconfigurationsystemcomponentservice"), VQ::Crc32(0xD8975435),
                VQ::Crc32("editorentitycontextservice") }));
        Services provided;
        Services incompatible;
        VqToolsFrameworkConfigurationSystemComponent::GetProvidedServices(provided);
        VqToolsFrameworkConfigurationSystemComponent::GetIncompatibleServices(incompatible);
        EXPECT_EQ(provided, Services{ VQ::Crc32("VqToolsFrameworkConfigurationSystemComponentService") });
        // The component names its own service as incompatible, which is how a second provider is
        // kept off the same entity.
        EXPECT_EQ(incompatible, provided);

        VQ::BehaviorContext behavior;
        VqToolsFrameworkConfigurationSystemComponent::Reflect(&behavior);
        VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("EditorSettingsAPIBus");
        ASSERT_NE(bus, nullptr);
        // The total of three together with the three names found below rules out any further event
        // on the bus.
        EXPECT_EQ(bus->m_events.size(), 3u);
        for (const char* event : { "BuildSettingsList", "GetValue", "SetValue" })
        {
            EXPECT_EQ(bus->m_events.count(event), 1u) << event;
        }
    }

    // The scene is found by its name, which another may take once this one's scene is gone: deactivating then
    // reports that its scene went, and leaves the other's in place.
    TEST_F(ToolsConfigurationSystemComponentTest, DeactivationLeavesAnEditorSceneMadeByAnotherSinceAlone)
    {
        EditorContextStandIn editor(true);
        VQStd::shared_ptr<Scene> main = *m_scenes.CreateScene(Scene::MainSceneName);
        m_configuration.Activate();
        ASSERT_NE(m_scenes.GetScene(Scene::EditorMainSceneName), nullptr);
        // Takes the scene away behind the component's back and frees the name; otherwise the
        // creation on the next line would be refused as a duplicate.
        ASSERT_TRUE(m_scenes.RemoveScene(Scene::EditorMainSceneName));
        VQStd::shared_ptr<Scene> another = *m_scenes.CreateScene(Scene::EditorMainSceneName);

        m_configuration.Deactivate();
        EXPECT_EQ(m_scenes.GetScene(Scene::EditorMainSceneName), another);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Unable to remove the main editor scene." });
        another.reset();
        m_scenes.RemoveScene(Scene::EditorMainSceneName);
        main.reset();
        m_scenes.RemoveScene(Scene::MainSceneName);
    }
} // namespace

namespace
{
    TEST_F(ToolsConfigurationSystemComponentTest, AHandlerOfTheEditorScenesCreationMayCallBackOrTakeTheSceneAway)
    {
        // The scene system tells of the new editor scene from inside the activation that makes it.
        struct Case
        {
            const char* m_name;
            std::function<void(VqToolsFrameworkConfigurationSystemComponent&, VqFramework::SceneSystemComponent&)> m_onCreated;
            // Whether an editor scene exists once the outer Activate returns. It is true even for
            // the row that deactivates inside the callback: that nested call does not stop the
            // scene from being there, and the later Deactivate removes it.
            bool m_sceneAfterActivate;
        };
        const Case cases[] = {
            { "activates again", [](auto& component, auto&) { component.Activate(); }, true },
            { "deactivates", [](auto& component, auto&) { component.Deactivate(); }, true },
            { "removes the scene", [](auto&, auto& scenes) { scenes.RemoveScene(Scene::EditorMainSceneName); }, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            EditorContextStandIn editor(true);
            VQStd::shared_ptr<Scene> main = *m_scenes.CreateScene(Scene::MainSceneName);
            // A component local to the row, so whatever a nested call does to its state ends with
            // the row.
            VqToolsFrameworkConfigurationSystemComponent component;
            bool once = false;
            VqFramework::ISceneSystem::SceneEventHandler handler(
                [&](VqFramework::ISceneSystem::EventType type, const VQStd::shared_ptr<Scene>& scene)
                {
                    if (type == VqFramework::ISceneSystem::EventType::SceneCreated && scene->GetName() == Scene::EditorMainSceneName && !once)
                    {
                        // Set before the callback runs, so an event raised by the callback itself
                        // cannot enter it again. It also proves afterwards that the handler was
                        // reached.
                        once = true;
                        c.m_onCreated(component, m_scenes);
                    }
                });
            // Connected after the main scene is made, so that creation is not seen here.
            m_scenes.ConnectToEvents(handler);
            m_trace.Clear();
            component.Activate();
            handler.Disconnect();
            EXPECT_TRUE(once);
            EXPECT_EQ(m_scenes.GetScene(Scene::EditorMainSceneName) != nullptr, c.m_sceneAfterActivate);
            // Copied before Deactivate, so asserts from the deactivation are not counted; the row
            // that removes the scene leaves the component nothing to remove.
            const auto activateAsserts = m_trace.Asserts();
            component.Deactivate();
            EXPECT_EQ(m_scenes.GetScene(Scene::EditorMainSceneName), nullptr) << "the deactivation leaves no editor scene behind";
            EXPECT_TRUE(activateAsserts.empty()) << ::testing::PrintToString(activateAsserts);
            // Matters when the expectation above fails: a leftover scene would otherwise keep the
            // name taken in the next row.
            m_scenes.RemoveScene(Scene::EditorMainSceneName);
            main.reset();
            m_scenes.RemoveScene(Scene::MainSceneName);
        }
    }
} // namespace
