/*
 * Checks the activation notices an EditorPrefabComponent sends and the fallbacks of the prefab
 * preference queries. The component test collects notices through a bus handler and compares the
 * whole log, so their order and number count as well as their presence. The settings tests ask
 * their queries before the backing service exists and again once it does, which pins both the
 * default answer and the configured one.
 */
#include <VqToolsFramework/Prefab/EditorPrefabComponent.h>
#include <VqToolsFramework/Prefab/PrefabSettings.h>
#include <VqToolsFramework/Prefab/PrefabInstanceContainerNotificationBus.h>

#include "PrefabTestSettings.h"

#include <Console/ConsoleFixture.h>

#include <VqCore/Component/Entity.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using namespace VqToolsFramework::Prefab;

    // Connected to the bus for its whole lifetime, so it has to be built before the entity
    // activates and outlive the last deactivation, or the log misses entries.
    struct ContainerListener : PrefabInstanceContainerNotificationBus::Handler
    {
        ContainerListener() { BusConnect(); }
        ~ContainerListener() override { BusDisconnect(); }
        void OnPrefabComponentActivate(VQ::EntityId id) override { m_log.push_back("on " + std::to_string(static_cast<VQ::u64>(id))); }
        void OnPrefabComponentDeactivate(VQ::EntityId id) override { m_log.push_back("off " + std::to_string(static_cast<VQ::u64>(id))); }
        std::vector<std::string> m_log;
    };

    TEST(EditorPrefabComponent, AContainerAnnouncesEachActivationAndAllowsOneComponent)
    {
        // Held outside the inner scope so that the entity and its component are destroyed before
        // the descriptor is released.
        VQ::ComponentDescriptor* descriptor = EditorPrefabComponent::CreateDescriptor();
        {
            ContainerListener listener;
            VQ::Entity entity{ VQ::EntityId(31) };
            entity.CreateComponent<EditorPrefabComponent>();
            EXPECT_FALSE(entity.IsComponentReadyToAdd(VQ::VqTypeInfo<EditorPrefabComponent>::Uuid())) << "one per entity";
            entity.Init();
            entity.Activate();
            entity.Deactivate();
            entity.Activate();
            entity.Deactivate();
            EXPECT_EQ(listener.m_log, (std::vector<std::string>{ "on 31", "off 31", "on 31", "off 31" }));
        }
        descriptor->ReleaseDescriptor();
    }

    TEST(PrefabSettings, HotReloadingFollowsThePreferenceAndIsOffWithoutOne)
    {
        EXPECT_FALSE(IsHotReloadingEnabled()) << "no settings registry";
        // The registry stays until the end of the test, so the question without one has to be
        // asked above.
        VqTest::ScopedSettingsRegistry settings;
        EXPECT_FALSE(IsHotReloadingEnabled()) << "no key";
        settings.Registry().Set("/ZENO/Preferences/Prefabs/EnableHotReloading", true);
        EXPECT_TRUE(IsHotReloadingEnabled());
        // Puts a string under the key that held true, and the answer falls back to false.
        settings.Registry().Set("/ZENO/Preferences/Prefabs/EnableHotReloading", VQStd::string_view("yes"));
        EXPECT_FALSE(IsHotReloadingEnabled()) << "not a bool";
    }

    TEST(PrefabSettings, OverrideManagementIsOnUnlessItsVariableIsSetToFalse)
    {
        EXPECT_TRUE(IsOutlinerOverrideManagementEnabled()) << "no console";
        EXPECT_TRUE(IsInspectorOverrideManagementEnabled());
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        EXPECT_TRUE(IsOutlinerOverrideManagementEnabled());
        // Turning off the inspector's variable must leave the outliner's answer at true; the two
        // are separate switches.
        console->PerformCommand("ed_enableInspectorOverrideManagement false");
        EXPECT_FALSE(IsInspectorOverrideManagementEnabled());
        EXPECT_TRUE(IsOutlinerOverrideManagementEnabled());
        console->PerformCommand("ed_enableInspectorOverrideManagement true"); // the variable outlives the console
        VqTests::DestroyRegisteredConsole(console);
    }
} // namespace
