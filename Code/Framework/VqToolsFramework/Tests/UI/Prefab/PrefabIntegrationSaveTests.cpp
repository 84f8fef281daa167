#include "PrefabUiTestWorld.h"

#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/UI/Prefab/PrefabIntegrationManager.h>

#include <QDialogButtonBox>
#include <QPushButton>

namespace
{
    using VqToolsFramework::Prefab::PrefabIntegrationInterface;
    using VqToolsFramework::Prefab::PrefabIntegrationManager;
    using VqToolsFramework::Prefab::SaveAllPrefabsPreference;

    //! The integration manager over a live prefab system, with the focused template chosen by the test.
    class PrefabIntegrationSaveTest : public VqPrefabUiTest::PrefabUiTestWorld
    {
    protected:
        void SetUp() override
        {
            PrefabUiTestWorld::SetUp();
            m_focusStandIn.Install();
            m_manager = std::make_unique<PrefabIntegrationManager>();
            m_integration = VQ::Interface<PrefabIntegrationInterface>::Get();
        }
        void TearDown() override
        {
            // The manager goes first, while the services it may still use are published.
            m_manager.reset();
            m_focusStandIn.Uninstall();
            PrefabUiTestWorld::TearDown();
        }

        VqToolsFramework::Components::EditorEntityUiSystemComponent m_uiRegistry;
        VqPrefabUiTest::ContainerStandIn m_containers;
        VqPrefabUiTest::OverrideStandIn m_overrides;
        VqPrefabUiTest::FocusStandIn m_focusService;
        VqTest::InterfaceStandIn<VqToolsFramework::Prefab::PrefabFocusInterface> m_focusStandIn{ &m_focusService };
        std::unique_ptr<PrefabIntegrationManager> m_manager;
        PrefabIntegrationInterface* m_integration = nullptr;
    };

    TEST_F(PrefabIntegrationSaveTest, SavingTheCurrentPrefabSavesTheFocusedTemplateWithThePreference)
    {
        ASSERT_EQ(m_integration, m_manager.get());
        m_loader->SetSaveAllPrefabsPreference(SaveAllPrefabsPreference::SaveNone);
        m_focusService.m_focusedTemplate = TemplateOf("Car.prefab");
        m_system.SetTemplateDirtyFlag(TemplateOf("Car.prefab"), true);
        m_system.SetTemplateDirtyFlag(TemplateOf("Lamp.prefab"), true);
        // Both templates are dirty, but SaveNone answers the question about dependents beforehand:
        // Car is saved, Lamp stays dirty and no dialog may open.
        ExpectNoModal([this]() { m_integration->SaveCurrentPrefab(); });
        EXPECT_FALSE(m_system.IsTemplateDirty(TemplateOf("Car.prefab")));
        EXPECT_TRUE(m_system.IsTemplateDirty(TemplateOf("Lamp.prefab"))) << "the preference said to save no dependents";
    }

    TEST_F(PrefabIntegrationSaveTest, ClosingTheRootPrefabAsksAboutUnsavedPrefabs)
    {
        // With nothing dirty the result is 2 and no answer has to be arranged. Once Lamp is dirty
        // the dialog opens, and Save gives 1.
        EXPECT_EQ(m_integration->HandleRootPrefabClosure(TemplateOf("Street.prefab")), 2);
        m_system.SetTemplateDirtyFlag(TemplateOf("Lamp.prefab"), true);
        VqTest::AnswerNextModal(
            [](QWidget* window)
            {
                auto* buttons = window->findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                buttons->button(QDialogButtonBox::Save)->click();
            });
        EXPECT_EQ(m_integration->HandleRootPrefabClosure(TemplateOf("Street.prefab")), 1);
        EXPECT_FALSE(m_system.IsTemplateDirty(TemplateOf("Lamp.prefab")));
    }
} // namespace
