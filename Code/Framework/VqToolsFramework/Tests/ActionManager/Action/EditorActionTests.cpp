/*
 * Checks how an EditorAction keeps its enabled state, check state, tooltip and icon in step with
 * the QAction it wraps. The fixture owns an ActionManager with one context, "ctx"; two helpers
 * register actions there and hand back the manager's EditorAction for a test to drive directly.
 * Handlers registered through the helpers add to one shared counter, while StateChanges records
 * the broadcasts sent during its lifetime. Adding an enabled-state callback already runs an
 * update, so the expected call counts and broadcasts depend on the order of the setup steps.
 */
#include <VqToolsFramework/ActionManager/Action/EditorAction.h>

#include <VqToolsFramework/ActionManager/Action/ActionManager.h>
#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/ActionManagerNotificationBus.h>

#include <Editor/EditorTestHost.h>

#include <QAction>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqToolsFramework::EditorAction;

    // Listens from construction to destruction, so where a test declares it decides what is
    // recorded: declared after the action is registered, it leaves out anything broadcast during
    // registration.
    class StateChanges : public VqToolsFramework::ActionManagerNotificationBus::Handler
    {
    public:
        StateChanges() { BusConnect(); }
        ~StateChanges() override { BusDisconnect(); }
        // Goes through c_str() to turn the VQStd::string into a std::string, which lets tests
        // compare the whole list with a std::vector literal.
        void OnActionStateChanged(VQStd::string identifier) override { m_changed.push_back(identifier.c_str()); }
        std::vector<std::string> m_changed;
    };

    class EditorActionTest : public VqTest::EditorTest
    {
    protected:
        // A fatal failure here makes GoogleTest skip the test body, so the helpers can count on
        // "ctx" being registered.
        void SetUp() override { ASSERT_TRUE(m_manager.RegisterActionContext("ctx", { "Context" }).IsSuccess()); }

        // The returned pointer belongs to m_manager, so it must not be used once the manager drops
        // the action. An empty update function is accepted too: registration still succeeds.
        EditorAction* Checkable(const char* identifier, VQStd::function<bool()> update)
        {
            VqToolsFramework::ActionProperties properties;
            properties.m_name = identifier;
            EXPECT_TRUE(m_manager.RegisterCheckableAction("ctx", identifier, properties, [this]() { ++m_handled; }, std::move(update)).IsSuccess());
            return m_manager.GetEditorAction(identifier);
        }
        EditorAction* Plain(const char* identifier)
        {
            VqToolsFramework::ActionProperties properties;
            properties.m_name = identifier;
            properties.m_description = "Opens the importer";
            EXPECT_TRUE(m_manager.RegisterAction("ctx", identifier, properties, [this]() { ++m_handled; }).IsSuccess());
            return m_manager.GetEditorAction(identifier);
        }

        VqToolsFramework::ActionManager m_manager;
        int m_handled = 0;
    };

    TEST_F(EditorActionTest, CheckableOnlyWithAnUpdateCallbackWhichGivesTheFirstCheckState)
    {
        // The test never calls Update() itself, so the checked state must come from registration
        // having asked the callback.
        EXPECT_TRUE(Checkable("on", []() { return true; })->GetAction()->isChecked());
        EXPECT_TRUE(m_manager.GetEditorAction("on")->IsCheckable());
        EXPECT_FALSE(Checkable("empty", VQStd::function<bool()>())->IsCheckable());
        EXPECT_FALSE(Plain("plain")->IsCheckable());
    }

    TEST_F(EditorActionTest, UpdateStopsAtTheFirstRefusingCallbackAndBroadcastsOnlyChanges)
    {
        EditorAction* action = Plain("x");
        StateChanges changes;
        std::vector<char> calls;
        action->AddEnabledStateCallback([&]() { calls.push_back('A'); return false; });
        action->AddEnabledStateCallback([&]() { calls.push_back('B'); return true; });
        // The first add runs A, which refuses. The second add runs A again and stops there, so B
        // is never asked: two entries, both 'A'.
        EXPECT_EQ(calls, (std::vector<char>{ 'A', 'A' }));
        EXPECT_FALSE(action->IsEnabled());
        EXPECT_EQ(changes.m_changed, std::vector<std::string>{ "x" }) << "the second update changed nothing";
        EXPECT_TRUE(action->HasEnabledStateCallbacks());
    }

    TEST_F(EditorActionTest, ToggledCheckStateBroadcastsOnce)
    {
        bool checked = false;
        EditorAction* action = Checkable("toggle", [&]() { return checked; });
        // Settles the state before the listener connects, so the next update, with checked still
        // false, must broadcast nothing.
        action->Update();
        StateChanges changes;
        action->Update();
        EXPECT_TRUE(changes.m_changed.empty());
        checked = true;
        action->Update();
        EXPECT_TRUE(action->GetAction()->isChecked());
        EXPECT_EQ(changes.m_changed, std::vector<std::string>{ "toggle" });
    }

    TEST_F(EditorActionTest, ModeAssignmentDisablesOutsideThatModeWithoutAskingTheCallbacks)
    {
        ASSERT_TRUE(m_manager.RegisterActionContextMode("ctx", "edit").IsSuccess());
        EditorAction* action = Plain("x");
        int asked = 0;
        action->AddEnabledStateCallback([&]() { ++asked; return true; });
        EXPECT_EQ(asked, 1);
        action->AssignToMode("edit");
        // Assigning the same mode twice must leave the action in the same state as assigning it
        // once.
        action->AssignToMode("edit");
        EXPECT_FALSE(action->IsEnabled());
        // Outside its mode the action is disabled before its callbacks are consulted, so the count
        // stays at 1 from the add.
        EXPECT_EQ(asked, 1);
        ASSERT_TRUE(m_manager.SetActiveActionContextMode("ctx", "edit").IsSuccess());
        EXPECT_TRUE(action->IsEnabled());
        // Activating the mode updates the action by itself; with the mode matching, the callback
        // is asked a second time and decides.
        EXPECT_EQ(asked, 2);
    }

    TEST_F(EditorActionTest, ActivatingTheQActionRunsTheHandlerEvenWhenDisabledThroughTrigger)
    {
        EditorAction* action = Plain("x");
        action->AddEnabledStateCallback([]() { return false; });
        action->Trigger();
        EXPECT_EQ(m_handled, 1);
        // QAction::trigger() does nothing on a disabled action, so the QAction is enabled by hand,
        // bypassing the callback. The update that follows the handler asks the callback again and
        // disables it.
        action->GetAction()->setEnabled(true);
        action->GetAction()->trigger();
        EXPECT_EQ(m_handled, 2);
        EXPECT_FALSE(action->IsEnabled()) << "the activation updated the action";
    }

    TEST_F(EditorActionTest, AHandlerThatEmptiesTheRegistryEndsItsOwnTriggerSafely)
    {
        const std::vector<std::pair<const char*, std::function<void()>>> activations = {
            { "through the registry", [this]() { EXPECT_TRUE(m_manager.TriggerAction("closer").IsSuccess()); } },
            { "through the QAction", [this]() { m_manager.GetAction("closer")->trigger(); } },
        };
        for (const auto& [how, activate] : activations)
        {
            VqToolsFramework::ActionProperties properties;
            properties.m_name = "Closer";
            int runs = 0;
            // SetUp has already registered "ctx" for the first round, but the handler's Reset()
            // removes it before the second. Either a fresh registration or an existing context is
            // therefore accepted.
            ASSERT_TRUE(m_manager.RegisterActionContext("ctx", { "Context" }).IsSuccess() || m_manager.IsActionContextRegistered("ctx"));
            ASSERT_TRUE(m_manager
                            .RegisterAction("ctx", "closer", properties,
                                [this, &runs]()
                                {
                                    // Reset() drops the action whose handler is still running. The
                                    // increment after it reads the captured reference, so the
                                    // handler object has to stay alive until it returns.
                                    m_manager.Reset();
                                    ++runs;
                                })
                            .IsSuccess());
            activate();
            EXPECT_EQ(runs, 1) << how;
            EXPECT_FALSE(m_manager.IsActionRegistered("closer")) << how;
        }
    }

    TEST_F(EditorActionTest, AnEnabledStateCallbackMayInstallFurtherCallbacksOnItsAction)
    {
        EditorAction* action = Plain("x");
        bool installed = false;
        action->AddEnabledStateCallback(
            [&]()
            {
                if (!installed)
                {
                    // Set before the loop because adding a callback updates the action, which can
                    // call this one again; a nested call then skips the installation instead of
                    // recursing.
                    installed = true;
                    for (int i = 0; i < 16; ++i)
                    {
                        // Callbacks 0 to 14 agree and only number 15 refuses, so the action ends
                        // up disabled only if the last one installed is consulted as well,
                        // although the outer callback returns true.
                        m_manager.InstallEnabledStateCallback("x", [i]() { return i != 15; });
                    }
                }
                return true;
            });
        EXPECT_TRUE(installed);
        EXPECT_FALSE(action->IsEnabled()) << "the last callback installed refuses";
        action->Update();
        EXPECT_FALSE(action->IsEnabled());
    }

    TEST_F(EditorActionTest, HotKeyShowsInTheTooltipAfterTheDescription)
    {
        EditorAction* action = Plain("x");
        action->SetDescription("Opens the importer");
        EXPECT_EQ(action->GetAction()->toolTip(), "Opens the importer");
        action->SetHotKey("Ctrl+Shift+S");
        EXPECT_EQ(action->GetHotKey(), "Ctrl+Shift+S");
        EXPECT_EQ(action->GetAction()->toolTip(), "Opens the importer (Ctrl+Shift+S)");
        EXPECT_EQ(action->GetAction()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        // An empty hot key clears the shortcut and takes the bracketed suffix off the tooltip,
        // leaving the bare description.
        action->SetHotKey("");
        EXPECT_EQ(action->GetHotKey(), "");
        EXPECT_EQ(action->GetAction()->toolTip(), "Opens the importer");
    }

    TEST_F(EditorActionTest, AnIconPathThatLoadsNothingKeepsThePreviousIcon)
    {
        QTemporaryDir folder;
        const QString iconFile = folder.filePath("icon.png");
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        ASSERT_TRUE(pixmap.save(iconFile));
        EditorAction* action = Plain("x");
        action->SetIconPath(iconFile.toUtf8().constData());
        EXPECT_EQ(action->GetIconPath(), iconFile.toUtf8().constData());
        ASSERT_FALSE(action->GetAction()->icon().isNull());
        action->SetIconPath("/no/such/icon.png");
        // A failed load empties the stored path but leaves the QAction's icon alone, so the path
        // and the visible icon no longer describe the same thing.
        EXPECT_EQ(action->GetIconPath(), "");
        EXPECT_FALSE(action->GetAction()->icon().isNull());
    }
} // namespace
