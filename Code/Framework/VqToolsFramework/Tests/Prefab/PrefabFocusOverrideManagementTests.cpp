/*
 * Checks which containers the focus handler opens when focus moves to entity 21 in Car.prefab,
 * with outliner override management off and on. The fixture leaves InitializeEditorInterfaces to
 * each test, so the switch is set before the handler is initialized.
 */
#include "PrefabFocusTestWorld.h"

#include <Console/ConsoleFixture.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>

// The editor switches override management off through the prefab settings' variable.
VQ_CVAR_EXTERNED(bool, ed_enableOutlinerOverrideManagement);

namespace
{
    class PrefabFocusOverrideManagementTest : public VqTest::PrefabEditorTestWorld
    {
    protected:
        void SetUp() override
        {
            PrefabEditorTestWorld::SetUp();
            m_console = VqTests::CreateRegisteredConsole();
            m_handler = &PublicHandler().GetPrefabFocusHandler();
        }
        void TearDown() override
        {
            // The variable outlives the test, so it goes back to on, the value the second test
            // relies on without setting it.
            ed_enableOutlinerOverrideManagement = true;
            VqTests::DestroyRegisteredConsole(m_console);
            PrefabEditorTestWorld::TearDown();
        }

        std::unique_ptr<VQ::Console> m_console;
        //! The system component's, registered with its public handler.
        VqToolsFramework::Prefab::PrefabFocusHandler* m_handler = nullptr;
    };

    TEST_F(PrefabFocusOverrideManagementTest, SwitchedOffOnlyTheFocusPathOpens)
    {
        ed_enableOutlinerOverrideManagement = false;
        m_handler->InitializeEditorInterfaces();
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21));
        EXPECT_EQ(m_services.m_open, (std::map<VQ::u64, bool>{ { 1, true }, { 10, true }, { 20, true } }))
            << "the wheel nested below the focus stays as it was";
    }

    TEST_F(PrefabFocusOverrideManagementTest, SwitchedOnNestedContainersOpenToo)
    {
        m_handler->InitializeEditorInterfaces();
        m_handler->FocusOnPrefabInstanceOwningEntityId(VQ::EntityId(21));
        // Indexing inserts false for a missing id, so a wheel container that was never opened
        // fails here too.
        EXPECT_EQ(m_services.m_open[30], true);
    }
} // namespace
