#include <Common/PoisonFreedMemory.h>
#include "PrefabPickerStandIn.h"
#include "PrefabUiStandIns.h"
#include "ToolsComponents/RecordingToolsApplication.h"

#include <VqToolsFramework/ActionManager/Action/ActionManagerSystemComponent.h>
#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationBus.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/UI/Prefab/PrefabFocusPathWidget.h>
#include <VqToolsFramework/UI/Prefab/PrefabIntegrationManager.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorRequestsBus.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Component/ComponentTestTypes.h>
#include <Component/TransformStandIn.h>
#include <Console/ConsoleFixture.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/EditContext.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PrefabActionsTests
{
    using VqToolsFramework::EntityIdList;
    using VqPrefabUiTest::Ids;
    using VqToolsFramework::Prefab::PrefabIntegrationManager;

    // These identifiers are the contract with the registered actions: lookups go by string, so a
    // changed spelling surfaces as a failed outcome at run time and not as a compile error.
    const char* const MainWindow = "zeno.context.editor.mainwindow";
    const char* const SelectionChanged = "zeno.updater.onEntitySelectionChanged";
    const char* const OutlinerMenu = "zeno.menu.editor.entityOutliner.context";
    const char* const ViewportMenu = "zeno.menu.editor.viewport.context";
    const char* const InspectorMenu = "zeno.menu.editor.inspector.component.context";

    VQTEST_PLAIN_COMPONENT(LampComponent, "{6C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D51}");

    //! What the editor host and the viewport selection register around the prefab integration.
    class HostRegistrations : public VqToolsFramework::ActionManagerRegistrationNotificationBus::Handler
    {
    public:
        // Connecting here puts the host on the bus before the fixture's SetUp makes the
        // integration, so one broadcast reaches both.
        HostRegistrations() { BusConnect(); }
        ~HostRegistrations() override { BusDisconnect(); }
        void OnActionContextRegistrationHook() override { Actions()->RegisterActionContext(MainWindow, { "Main Window" }); }
        void OnActionUpdaterRegistrationHook() override
        {
            // Further updaters that the tests fire, such as the one for a changed prefab focus,
            // are not registered by this host.
            for (const char* updater : { SelectionChanged, "zeno.updater.onContainerEntityStatesChanged", "zeno.updater.onComponentModeChanged" })
            {
                Actions()->RegisterActionUpdater(updater);
            }
        }
        void OnMenuRegistrationHook() override
        {
            auto* menus = VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get();
            VqToolsFramework::MenuProperties properties;
            properties.m_name = "Context";
            // The inspector's menu is left out on purpose of this list: the registration test
            // checks that it exists under a title that does not come from here.
            menus->RegisterMenu(OutlinerMenu, properties);
            menus->RegisterMenu(ViewportMenu, properties);
        }
        void OnActionRegistrationHook() override
        {
            for (const char* action :
                 { "zeno.action.edit.delete", "zeno.action.edit.duplicate", "zeno.action.entitySorting.moveUp", "zeno.action.entitySorting.moveDown" })
            {
                Actions()->RegisterAction(MainWindow, action, {}, []() {});
                // The owner's condition agrees at all times and merely counts its evaluations.
                // When one of these four actions turns out disabled, the cause is therefore
                // another condition installed on it.
                Actions()->InstallEnabledStateCallback(action, [this]() { ++m_ownerChecks; return true; });
            }
        }
        static VqToolsFramework::ActionManagerInterface* Actions() { return VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get(); }
        int m_ownerChecks = 0;
    };

    //! Containers, with the prefab stand-in's procedural instances and level; records the operations that succeed here.
    class ScenePrefabs : public VqPrefabUiTest::ProceduralAwarePrefabs
    {
    public:
        // Replaces the comparison with the level by a lookup, so that a scene can hold several
        // containers at once.
        bool IsInstanceContainerEntity(VQ::EntityId id) const override { return m_containerIds.count(VQ::u64(id)) != 0; }
        Op DetachPrefabAndRemoveContainerEntity(const VQ::EntityId& id) override
        {
            m_calls.push_back("detach " + std::to_string(VQ::u64(id)));
            return Op::Success();
        }
        VqToolsFramework::Prefab::InstantiatePrefabResult InstantiatePrefab(VQStd::string_view path, VQ::EntityId parent, const VQ::Vector3&) override
        {
            // The string is built from pointer and length because a string view need not end in a
            // null character.
            m_calls.push_back("instantiate " + std::string(path.data(), path.size()) + " under " + std::to_string(VQ::u64(parent)));
            // An arbitrary id that the scene does not use otherwise; the outcome has to be a
            // success for the action to run to its end.
            return VqToolsFramework::Prefab::InstantiatePrefabResult::Success(VQ::EntityId(VQ::u64(90)));
        }
        std::set<VQ::u64> m_containerIds;
        std::vector<std::string> m_calls;
    };

    // Adds the depth of the focus and the container of the focused prefab, both set directly by a
    // test. Changing them notifies nobody, so a test fires the focus updater before it reads
    // enabled states again.
    class FocusWithPath : public VqPrefabUiTest::FocusPublicStandIn
    {
    public:
        int GetPrefabFocusPathLength(VQ::Uuid) const override { return m_pathLength; }
        VQ::EntityId GetFocusedPrefabContainerEntityId(VQ::Uuid) const override { return m_focusedContainer; }
        // At 1 the focus is on the level itself and there is nowhere to go up to; from 2 on the
        // focus actions become available.
        int m_pathLength = 1;
        VQ::EntityId m_focusedContainer;
    };

    //! Records component override operations; components listed as overridden have overrides.
    class ComponentOverrides : public VqPrefabUiTest::OverrideStandIn
    {
    public:
        // Looks at the component id alone and ignores the entity half of the pair.
        bool AreComponentOverridesPresent(VQ::EntityComponentIdPair pair) override { return m_overridden.count(pair.GetComponentId()) != 0; }
        bool RevertComponentOverrides(const VQ::EntityComponentIdPair& pair) override { return Record("revert", pair); }
        bool ApplyComponentOverrides(const VQ::EntityComponentIdPair& pair) override { return Record("apply", pair); }
        bool Record(const char* operation, const VQ::EntityComponentIdPair& pair)
        {
            // The entity id is enough to identify the component in the test that reads this list,
            // since each of its entities carries one lamp.
            m_componentCalls.push_back(std::string(operation) + " " + std::to_string(VQ::u64(pair.GetEntityId())));
            return true;
        }
        std::set<VQ::ComponentId> m_overridden;
        std::vector<std::string> m_componentCalls;
    };

    // Answers the question whether component mode is active. Flipping the flag changes the answer
    // but re-evaluates no action; that takes the component mode updater.
    class ComponentModeStandIn : public VqToolsFramework::ComponentModeFramework::ComponentModeSystemRequestBus::Handler
    {
    public:
        ComponentModeStandIn() { BusConnect(); }
        ~ComponentModeStandIn() override { BusDisconnect(); }
        bool InComponentMode() override { return m_inComponentMode; }
        bool m_inComponentMode = false;
    };

    //! An entity inspector as the prefab actions see it: its component editors and its selected components.
    class InspectorStandIn : public VqToolsFramework::EntityPropertyEditorRequestBus::Handler
    {
    public:
        InspectorStandIn() { BusConnect(); }
        ~InspectorStandIn() override { BusDisconnect(); }
        void SetNewComponentId(VQ::ComponentId) override {}
        // Adds to the caller's set without clearing it, so a broadcast to two inspectors gathers
        // both selections. A component selected in both appears once, as the set drops duplicates.
        void GetSelectedComponents(VQStd::unordered_set<VQ::EntityComponentIdPair>& selected) override
        {
            for (VqToolsFramework::ComponentEditor* editor : Editors())
            {
                if (editor->IsSelected())
                {
                    for (VQ::Component* component : editor->GetComponents())
                    {
                        selected.insert(VQ::EntityComponentIdPair(component->GetEntityId(), component->GetId()));
                    }
                }
            }
        }
        void VisitComponentEditors(const VQStd::function<bool(const VqToolsFramework::ComponentEditor*)>& visitor) const override
        {
            for (const auto& editor : m_editors)
            {
                // A visitor that returns false ends the walk through this inspector alone; another
                // inspector on the bus starts its own walk.
                if (!visitor(editor.get()))
                {
                    return;
                }
            }
        }
        // Hands out borrowed pointers; the editors stay owned by m_editors and must not be deleted
        // through the result.
        std::vector<VqToolsFramework::ComponentEditor*> Editors() const
        {
            std::vector<VqToolsFramework::ComponentEditor*> editors;
            for (const auto& editor : m_editors)
            {
                editors.push_back(editor.get());
            }
            return editors;
        }
        std::vector<std::unique_ptr<VqToolsFramework::ComponentEditor>> m_editors;
    };

    class PrefabActionsTest : public VqTest::EditorTest
    {
    protected:
        PrefabActionsTest()
        {
            // Scene: the focused level (1) holds entity 2, the closed prefab container 3, the procedural
            // container 5 and the container 6 of the prefab being edited.
            m_prefabs.m_level = VQ::EntityId(VQ::u64(1));
            // Container 6 is in focus while 3 and 5 are not, which is what makes the same action
            // apply to one container and not to another.
            m_prefabs.m_containerIds = { 1, 3, 5, 6 };
            m_prefabs.m_procedural = { 5 };
            m_focus.m_focused = { 1, 2, 6 };
            m_focusedContainer.m_parentId = VQ::EntityId(VQ::u64(1));
            m_actionSystem.Init();
        }

        void SetUp() override { m_manager = std::make_unique<PrefabIntegrationManager>(); }
        // Ends the integration while the services it talks to still exist. After a test that has
        // already reset it, this does nothing.
        void TearDown() override { m_manager.reset(); }

        // Broadcasts the hooks to which the host and the integration add their contexts, updaters,
        // menus and actions. Must come before Select, because the updater that Select fires is
        // registered in this broadcast.
        void Register() { VqToolsFramework::ActionManagerSystemComponent::TriggerRegistrationNotifications(); }

        static VqToolsFramework::ActionManagerInterface* Actions() { return HostRegistrations::Actions(); }

        //! Selects the entities and tells the actions, as the editor host does.
        void Select(std::initializer_list<VQ::u64> ids, const char* updater = SelectionChanged)
        {
            // The order matters: conditions are evaluated during the updater call, so the new
            // selection has to be in place. Tests that want a stale enabled state assign
            // m_selected directly and skip this method.
            m_tools.m_selected = Ids(ids);
            Actions()->TriggerActionUpdater(updater);
        }

        bool Enabled(const char* action) const
        {
            const auto enabled = Actions()->IsActionEnabled(action);
            EXPECT_TRUE(enabled.IsSuccess()) << action;
            // An action that is not registered yields a failed outcome, which is reported with the
            // action's name and then counted as disabled; the value is not read in that case.
            return enabled.IsSuccess() && enabled.GetValue();
        }

        //! The entries of the menu as it is rebuilt now.
        static std::vector<std::string> MenuTexts(const char* menuIdentifier)
        {
            auto* menus = VQ::Interface<VqToolsFramework::MenuManagerInternalInterface>::Get();
            // Without the refresh the menu could still show the entries that fitted the previous
            // selection.
            menus->RefreshMenus();
            std::vector<std::string> texts;
            for (QAction* action : menus->GetMenu(menuIdentifier)->actions())
            {
                texts.push_back(action->text().toStdString());
            }
            return texts;
        }

        VqTest::RecordingTrace m_trace;
        VqToolsFramework::ActionManagerSystemComponent m_actionSystem;
        HostRegistrations m_host;
        VqToolsFramework::Components::EditorEntityUiSystemComponent m_uiRegistry;
        ScenePrefabs m_prefabs;
        VqPrefabUiTest::ContainerStandIn m_containers;
        VqPrefabUiTest::RegisteredFocus m_focusService;
        FocusWithPath m_focus;
        ComponentOverrides m_overrides;
        VqTest::RecordingToolsApplication m_tools;
        ComponentModeStandIn m_componentMode;
        VqTest::TransformStandIn m_nestedContainer{ VQ::EntityId(VQ::u64(3)) };
        VqTest::TransformStandIn m_focusedContainer{ VQ::EntityId(VQ::u64(6)) };
        // Tests reset this to end the integration early. To replace it, reset first: plain
        // assignment would build the new integration while the old one is still alive.
        std::unique_ptr<PrefabIntegrationManager> m_manager;
    };

    // Checks what registration leaves behind: names, categories, shortcuts, modes, reported
    // messages and menu positions, and finally that a menu built from them lists the fitting
    // entries.
    TEST_F(PrefabActionsTest, RegistrationNamesTheActionsAndBindsThemIntoTheContextMenus)
    {
        // Places entity 3 under the level, which is in focus, so that the container counts as part
        // of the prefab being edited.
        m_nestedContainer.m_parentId = VQ::EntityId(VQ::u64(1));
        Register();
        struct Case
        {
            const char* m_action;
            const char* m_name;
            const char* m_category;
            const char* m_shortcut;
        };
        // An empty shortcut means that the action has none. Edit and inspect share "+", which
        // works because their conditions never hold for the same selection.
        const Case cases[] = {
            { "zeno.action.prefabs.edit", "Open/Edit Prefab", "Prefabs", "+" },
            { "zeno.action.prefabs.procedural.inspect", "Inspect Procedural Prefab", "Procedural Prefabs", "+" },
            { "zeno.action.prefabs.close", "Close Prefab", "Prefabs", "-" },
            { "zeno.action.prefabs.openInstance", "打开预制体实例", "Prefabs", "" },
            { "zeno.action.prefabs.create", "创建预制体...", "Prefabs", "" },
            { "zeno.action.prefabs.batch.instantiate", "批量实例化预制体", "Prefabs", "" },
            { "zeno.action.prefabs.focusOnLevel", "Focus on top level", "Prefabs", "Esc" },
            { "zeno.action.prefabs.revertComponentOverrides", "Revert overrides", "Prefabs", "" },
        };
        auto* internal = VQ::Interface<VqToolsFramework::ActionManagerInternalInterface>::Get();
        for (const Case& c : cases)
        {
            EXPECT_EQ(Actions()->GetActionName(c.m_action).GetValue(), c.m_name) << c.m_action;
            EXPECT_EQ(Actions()->GetActionCategory(c.m_action).GetValue(), c.m_category) << c.m_action;
            // Fatal, because the next line dereferences the action.
            ASSERT_NE(internal->GetAction(c.m_action), nullptr) << c.m_action;
            EXPECT_EQ(internal->GetAction(c.m_action)->shortcut().toString().toStdString(), c.m_shortcut) << c.m_action;
        }
        EXPECT_EQ(Actions()->GetActionDescription("zeno.action.prefabs.save").GetValue(), "Save the changes to the prefab to disk.");
        // The actions with the default mode leave the viewport's other modes; the rest stay in every mode.
        Actions()->RegisterActionContextMode(MainWindow, "test mode");
        // In this second mode edit has to be inactive and going up one level has to stay active.
        Actions()->SetActiveActionContextMode(MainWindow, "test mode");
        EXPECT_FALSE(Actions()->IsActionActiveInCurrentMode("zeno.action.prefabs.edit").GetValue());
        EXPECT_TRUE(Actions()->IsActionActiveInCurrentMode("zeno.action.prefabs.focusUpOneLevel").GetValue());
        // Back to the default mode, since the menu check at the end expects edit among the
        // entries.
        Actions()->SetActiveActionContextMode(MainWindow, "default");
        for (const std::string& message : m_trace.Asserts())
        {
            // Searching backwards from position 0 can match at position 0 alone, so this tests
            // whether the message starts with the text. Messages with these two beginnings are
            // tolerated; any other one fails the test.
            EXPECT_TRUE(message.rfind("Prefab - could not get ReadOnlyEntityPublicInterface", 0) == 0 || message.rfind("PrefabSaveHandler - ", 0) == 0)
                << "registration reports nothing: " << message;
        }

        auto* menus = VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get();
        for (const char* menu : { OutlinerMenu, ViewportMenu })
        {
            // The keys decide the order in the menu, lower ones first: edit at 10500 stands above
            // batch instantiation at 20500 and reverting at 30200.
            EXPECT_EQ(menus->GetSortKeyOfActionInMenu(menu, "zeno.action.prefabs.edit").GetValue(), 10500);
            EXPECT_EQ(menus->GetSortKeyOfActionInMenu(menu, "zeno.action.prefabs.batch.instantiate").GetValue(), 20500);
            EXPECT_EQ(menus->GetSortKeyOfActionInMenu(menu, "zeno.action.prefabs.revertInstanceOverrides").GetValue(), 30200);
            EXPECT_FALSE(menus->GetSortKeyOfActionInMenu(menu, "zeno.action.prefabs.detach_and_keep_container_entities").IsSuccess())
                << "nobody registers it, so its binding is refused";
            // Focusing on the level is a registered action, yet it is bound to neither of these
            // two menus.
            EXPECT_FALSE(menus->GetSortKeyOfActionInMenu(menu, "zeno.action.prefabs.focusOnLevel").IsSuccess());
        }

        // The inspector's menu keeps its first name; apply comes before revert.
        auto* menuInternals = VQ::Interface<VqToolsFramework::MenuManagerInternalInterface>::Get();
        EXPECT_EQ(menuInternals->GetMenu(InspectorMenu)->title().toStdString(), "Inspector Entity Component Context Menu");
        EXPECT_EQ(menus->GetSortKeyOfActionInMenu(InspectorMenu, "zeno.action.prefabs.applyComponentOverrides").GetValue(), 10000);
        EXPECT_EQ(menus->GetSortKeyOfActionInMenu(InspectorMenu, "zeno.action.prefabs.revertComponentOverrides").GetValue(), 10100);

        // With the nested container selected the context menu lists only what applies to it.
        Select({ 3 });
        // Close, close instance and the instantiations are missing because their conditions fail
        // for a closed container, and a rebuilt menu leaves them out.
        EXPECT_EQ(MenuTexts(OutlinerMenu), (std::vector<std::string>{ "Open/Edit Prefab", "打开预制体实例", "创建预制体...", "Detach Prefab" }));
        EXPECT_EQ(MenuTexts(ViewportMenu), MenuTexts(OutlinerMenu));
    }

    TEST_F(PrefabActionsTest, ChoosingAnEntryOfTheOpenContextMenuRunsItsOperation)
    {
        Register();
        Select({ 3 });
        // Has to be armed before the menu is displayed, as it answers the popup that appears next.
        VqTest::AnswerNextPopup(
            [](QWidget* popup)
            {
                auto* menu = qobject_cast<QMenu*>(popup);
                // A fatal assertion inside a lambda leaves the lambda and not the test, which then
                // fails further down for want of a recorded call.
                ASSERT_NE(menu, nullptr);
                for (QAction* action : menu->actions())
                {
                    if (action->text() == QStringLiteral("打开预制体实例"))
                    {
                        // The click lands in the middle of the entry's rectangle, so the menu
                        // itself finds and triggers the action.
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                        return;
                    }
                }
                ADD_FAILURE() << "no entry to open the instance";
                // Closes the menu when the entry is missing, so that the failure is reported and
                // no popup is left open.
                menu->close();
            });
        auto* menus = VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get();
        VQ::Interface<VqToolsFramework::MenuManagerInternalInterface>::Get()->RefreshMenus();
        ASSERT_TRUE(menus->DisplayMenuAtScreenPosition(OutlinerMenu, QPoint(50, 50)).IsSuccess());
        // The operation may arrive through the event loop after the menu call has returned. The
        // loop stops at the first recorded call and gives up after 200 turns of 10 ms, about two
        // seconds.
        for (int turn = 0; turn < 200 && m_focus.m_calls.empty(); ++turn)
        {
            QTest::qWait(10);
        }
        EXPECT_EQ(m_focus.m_calls, std::vector<std::string>{ "open 3" });
    }

    // Sends real key presses, so it covers the path from a focused widget through the shortcut to
    // the action and its condition.
    TEST_F(PrefabActionsTest, PlusOpensWhicheverKindOfPrefabIsSelectedAndEscapeGoesToTheTop)
    {
        Register();
        QWidget mainWindow;
        auto* field = new QWidget(&mainWindow);
        // A plain widget accepts no keyboard focus by default; with this policy it can receive the
        // keys below.
        field->setFocusPolicy(Qt::StrongFocus);
        // Ties the context's shortcuts to this window. The keys go to a child, which shows that
        // they work from anywhere inside it.
        ASSERT_TRUE(VQ::Interface<VqToolsFramework::HotKeyManagerInterface>::Get()->AssignWidgetToActionContext(MainWindow, &mainWindow).IsSuccess());
        // Window shortcuts in Qt need an active window, so the test stops here if the window
        // cannot be activated.
        ASSERT_TRUE(VqTest::ShowActive(mainWindow));
        field->setFocus();

        // The two "+" actions exclude each other, so the key is never ambiguous.
        Select({ 3 });
        QTest::keyClick(field, Qt::Key_Plus);
        Select({ 5 });
        QTest::keyClick(field, Qt::Key_Plus);
        // Entity 2 is no container: both "+" actions are disabled and the key adds no call. The
        // Escape that follows adds none either, as the path length is still 1.
        Select({ 2 });
        QTest::keyClick(field, Qt::Key_Plus);
        QTest::keyClick(field, Qt::Key_Escape);
        m_focus.m_pathLength = 3;
        // The longer path takes effect through this updater; before it, the Escape action is still
        // disabled.
        Actions()->TriggerActionUpdater("zeno.updater.onPrefabFocusChanged");
        QTest::keyClick(field, Qt::Key_Escape);
        // Three calls from five key presses. Going to the top is expressed as focusing the prefab
        // that owns the invalid entity id.
        EXPECT_EQ(m_focus.m_calls, (std::vector<std::string>{ "owning 3", "owning 5", "owning " + std::to_string(VQ::InvalidEntityId) }));
    }

    // Runs a table of selections against nine actions, then opens a container without changing the
    // selection.
    TEST_F(PrefabActionsTest, ConditionsFollowTheSelectionFocusAndOpenState)
    {
        m_nestedContainer.m_parentId = VQ::EntityId(VQ::u64(1));
        Register();
        const char* const actions[] = { "zeno.action.prefabs.edit", "zeno.action.prefabs.procedural.inspect", "zeno.action.prefabs.close",
            "zeno.action.prefabs.openInstance", "zeno.action.prefabs.closeInstance", "zeno.action.prefabs.detach",
            "zeno.action.prefabs.instantiate", "zeno.action.prefabs.batch.instantiate", "zeno.action.prefabs.procedural.instantiate" };
        struct Case
        {
            const char* m_name;
            std::initializer_list<VQ::u64> m_selection;
            // The letters follow the order of the actions array. For the closed container,
            // "ynnynynnn" means that edit, open instance and detach are enabled and the other six
            // are not.
            std::string m_enabled; //!< one letter per action: y enabled, n disabled
        };
        const Case cases[] = {
            { "nothing", {}, "nnnnnnyyy" },
            { "a plain entity of the focused prefab", { 2 }, "nnnnnnyyy" },
            { "two entities", { 2, 3 }, "nnnnnnnnn" },
            { "a closed nested container", { 3 }, "ynnynynnn" },
            { "a procedural container", { 5 }, "nynynnnnn" },
            { "the container of the focused prefab", { 6 }, "nnynnnnnn" },
            { "the level's container", { 1 }, "nnnnnnnnn" },
        };
        for (const Case& c : cases)
        {
            Select(c.m_selection);
            std::string enabled;
            for (const char* action : actions)
            {
                // Builds one string per selection, so that a mismatch prints the whole row and
                // shows which actions differ.
                enabled += Enabled(action) ? 'y' : 'n';
            }
            EXPECT_EQ(enabled, c.m_enabled) << c.m_name;
        }

        // Opening the container flips the open and close actions when the host reports it.
        m_containers.m_open = { 3 };
        Select({ 3 }, "zeno.updater.onContainerEntityStatesChanged");
        EXPECT_FALSE(Enabled("zeno.action.prefabs.openInstance"));
        EXPECT_TRUE(Enabled("zeno.action.prefabs.closeInstance"));
    }

    // Between a service's going and its return there is none to ask: every condition re-evaluated then, by each
    // updater and by delete and duplicate, holds false, and the editor goes on.
    TEST_F(PrefabActionsTest, ConditionsReEvaluatedWhileTheServicesAreGoneHoldFalse)
    {
        m_nestedContainer.m_parentId = VQ::EntityId(VQ::u64(1));
        Register();
        Select({ 3 });
        // Makes sure the condition holds beforehand; otherwise the false found later would prove
        // nothing.
        ASSERT_TRUE(Enabled("zeno.action.prefabs.edit"));
        m_prefabs.Withdraw();
        m_focus.Withdraw();
        m_containers.Withdraw();
        for (const char* updater : { SelectionChanged, "zeno.updater.onPrefabFocusChanged", "zeno.updater.onContainerEntityStatesChanged",
                 "zeno.updater.onPrefabInstancePropagationEnd", "zeno.updater.onComponentModeChanged" })
        {
            // The selection is unchanged in each turn. What is tested is that evaluating the
            // conditions bound to the updater copes with services that cannot be found.
            Select({ 3 }, updater);
        }
        Actions()->UpdateAction("zeno.action.edit.delete");
        Actions()->UpdateAction("zeno.action.edit.duplicate");
        for (const char* action : { "zeno.action.prefabs.edit", "zeno.action.prefabs.openInstance", "zeno.action.prefabs.focusOnLevel",
                 "zeno.action.prefabs.revertInstanceOverrides", "zeno.action.edit.delete", "zeno.action.edit.duplicate" })
        {
            EXPECT_FALSE(Enabled(action)) << action;
        }
        m_prefabs.Publish();
        m_focus.Publish();
        m_containers.Publish();
    }

    // Triggers actions whose enabled state is out of date and expects the handler to decide by the
    // current selection.
    TEST_F(PrefabActionsTest, TriggersRecheckTheirConditionBeforeTheyAct)
    {
        Register();
        Select({ 3 });
        Actions()->TriggerAction("zeno.action.prefabs.edit");
        Actions()->TriggerAction("zeno.action.prefabs.openInstance");
        // Entity 3 is not the container of the focused prefab, so close records nothing.
        Actions()->TriggerAction("zeno.action.prefabs.close");
        m_tools.m_selected = Ids({ 6 }); // not reported: the actions still read the selection afresh
        Actions()->TriggerAction("zeno.action.prefabs.edit");
        Actions()->TriggerAction("zeno.action.prefabs.close");
        m_tools.m_selected = Ids({ 5 });
        Actions()->TriggerAction("zeno.action.prefabs.procedural.inspect");
        // Six triggers leave four calls. Close with 3 selected and edit with 6 selected are the
        // two that do nothing; close with 6 selected goes to the parent.
        EXPECT_EQ(m_focus.m_calls, (std::vector<std::string>{ "owning 3", "open 3", "parent", "owning 5" }));
    }

    // First triggers the operations with a selection that fits none of them, then two of them with
    // a selection that fits.
    TEST_F(PrefabActionsTest, PrefabOperationsRunFromTheirActionsOnlyWhileTheirConditionHolds)
    {
        m_nestedContainer.m_parentId = VQ::EntityId(VQ::u64(1));
        Register();
        VqPrefabUiTest::PrefabPickerStandIn picker;
        VqPrefabUiTest::PickedSource tree("/p/Project/Trees/Tree.prefab");
        // The picker keeps a pointer, so the source has to stay alive for as long as the picker
        // may be asked.
        picker.m_pick = &tree;
        const char* const operations[] = { "zeno.action.prefabs.create", "zeno.action.prefabs.detach", "zeno.action.prefabs.instantiate",
            "zeno.action.prefabs.batch.instantiate", "zeno.action.prefabs.procedural.instantiate", "zeno.action.prefabs.save" };
        // Two entities of different instances fit none of them: nothing opens, nothing changes.
        m_prefabs.m_foreign = { 7 };
        // Entity 7 is foreign, so the two selected entities resolve to different containers, 1 and
        // 0xF0F0.
        m_tools.m_selected = Ids({ 2, 7 });
        EXPECT_FALSE(VqTest::OpensModal(
            [&operations]()
            {
                for (const char* action : operations)
                {
                    Actions()->TriggerAction(action);
                }
            }));
        EXPECT_EQ(picker.m_requests, 0);

        m_tools.m_selected = Ids({ 3 });
        Actions()->TriggerAction("zeno.action.prefabs.detach");
        // Instantiating fits an empty selection, and the parent passed on is then the invalid id.
        m_tools.m_selected.clear();
        Actions()->TriggerAction("zeno.action.prefabs.instantiate");
        EXPECT_EQ(m_prefabs.m_calls,
            (std::vector<std::string>{ "detach 3", "instantiate /p/Project/Trees/Tree.prefab under " + std::to_string(VQ::InvalidEntityId) }));
    }

    //! The action manager keeps the prefab actions when the integration goes: they are then disabled and do nothing,
    //! rather than asking and acting on the integration that is gone.
    TEST_F(PrefabActionsTest, TheActionsOfAnIntegrationThatIsGoneAreDisabledAndDoNothing)
    {
        Register();
        VqPrefabUiTest::PrefabPickerStandIn picker;
        VqPrefabUiTest::PickedSource tree("/p/Project/Trees/Tree.prefab");
        picker.m_pick = &tree;
        const char* const instantiations[] = { "zeno.action.prefabs.instantiate", "zeno.action.prefabs.batch.instantiate",
            "zeno.action.prefabs.procedural.instantiate" };
        // The same selections are checked twice. The first pass proves that they enable the
        // actions, so the second can blame a disabled state on the missing integration.
        for (const bool alive : { true, false })
        {
            SCOPED_TRACE(alive ? "with the integration" : "after the integration is gone");
            if (!alive)
            {
                m_manager.reset();
            }
            for (const std::initializer_list<VQ::u64> selection : { std::initializer_list<VQ::u64>{}, { 2 } })
            {
                Select(selection);
                for (const char* action : instantiations)
                {
                    EXPECT_EQ(Enabled(action), alive) << action;
                }
            }
        }
        // An empty selection enabled this action in the first pass. Now the trigger has to stop
        // before it asks the picker.
        m_tools.m_selected.clear();
        Actions()->TriggerAction("zeno.action.prefabs.instantiate");
        EXPECT_EQ(picker.m_requests, 0);
        EXPECT_TRUE(m_prefabs.m_calls.empty());
    }

    // Compares the two focus actions at path lengths 1 and 2, and then in component mode, which
    // holds back going up but not going to the top.
    TEST_F(PrefabActionsTest, FocusActionsNeedTwoLevelsAndGoingUpNeedsNoComponentMode)
    {
        Register();
        const char* const focusChanged = "zeno.updater.onPrefabFocusChanged";
        Actions()->TriggerActionUpdater(focusChanged);
        EXPECT_FALSE(Enabled("zeno.action.prefabs.focusOnLevel"));
        EXPECT_FALSE(Enabled("zeno.action.prefabs.focusUpOneLevel"));
        m_focus.m_pathLength = 2;
        Actions()->TriggerActionUpdater(focusChanged);
        EXPECT_TRUE(Enabled("zeno.action.prefabs.focusOnLevel"));
        EXPECT_TRUE(Enabled("zeno.action.prefabs.focusUpOneLevel"));
        m_componentMode.m_inComponentMode = true;
        Actions()->TriggerActionUpdater("zeno.updater.onComponentModeChanged");
        EXPECT_TRUE(Enabled("zeno.action.prefabs.focusOnLevel"));
        EXPECT_FALSE(Enabled("zeno.action.prefabs.focusUpOneLevel"));

        Actions()->TriggerAction("zeno.action.prefabs.focusOnLevel");
        // Still reaches the focus service although the action is disabled in component mode: a
        // direct trigger is not stopped by the enabled state.
        Actions()->TriggerAction("zeno.action.prefabs.focusUpOneLevel");
        EXPECT_EQ(m_focus.m_calls, (std::vector<std::string>{ "owning " + std::to_string(VQ::InvalidEntityId), "parent" }));
    }

    // Reverting needs an override on an entity that is neither added by that override nor a
    // container.
    TEST_F(PrefabActionsTest, InstanceOverridesRevertUnlessTheEntityWasAddedByAnOverride)
    {
        Register();
        const char* const revert = "zeno.action.prefabs.revertInstanceOverrides";
        using Type = VqToolsFramework::Prefab::OverrideType;
        Select({ 2 });
        EXPECT_FALSE(Enabled(revert)) << "no overrides";
        // Entity 3 carries the same kind of override as 4, so its being a container is what sets
        // the two apart.
        m_overrides.m_types = { { 2, Type::AddEntity }, { 3, Type::EditEntity }, { 4, Type::EditEntity } };
        Select({ 2 });
        EXPECT_FALSE(Enabled(revert)) << "an added entity";
        Select({ 3 });
        EXPECT_FALSE(Enabled(revert)) << "a container";
        Select({ 4 });
        EXPECT_TRUE(Enabled(revert));
        Actions()->TriggerAction(revert);
        // The selection changes unreported, and the action still counts as enabled from entity 4.
        // The handler looks again and does not revert entity 2, so a single revert is recorded.
        m_tools.m_selected = Ids({ 2 });
        Actions()->TriggerAction(revert);
        EXPECT_EQ(m_overrides.m_reverts, std::vector<std::string>{ "4 ''" });
    }

    // Enabling looks at the selected components of the inspectors together, while running the
    // action walks the editors inspector by inspector. The test checks both, with two inspectors
    // on the bus.
    TEST_F(PrefabActionsTest, ComponentOverridesVisitEveryInspectorUntilAnEditorSpansSeveralEntities)
    {
        // Declared first, so the reflected classes outlive the entities and editors that are built
        // on them.
        VqTest::ReflectionApplicationStub app;
        app.Serialize().Class<VQ::Component>();
        app.Serialize().Class<LampComponent, VQ::Component>();
        app.Serialize().CreateEditContext()->Class<LampComponent>("Lamp", "");
        std::vector<std::unique_ptr<VQ::Entity>> entities;
        // Indexes used below: lamps[0] to lamps[3] sit on the entities 21 to 24. These pointers
        // are borrowed and become invalid with the entities.
        std::vector<LampComponent*> lamps;
        for (VQ::u64 id : { 21, 22, 23, 24 })
        {
            entities.push_back(std::make_unique<VQ::Entity>(VQ::EntityId(id), "Lamp post"));
            lamps.push_back(new LampComponent());
            entities.back()->AddComponent(lamps.back());
        }
        // Declared after the entities, so the inspectors and their editors are destroyed before
        // the components they refer to.
        InspectorStandIn first;
        InspectorStandIn second;
        const auto addEditor = [&app](InspectorStandIn& inspector, std::initializer_list<LampComponent*> components, bool selected)
        {
            auto editor = std::make_unique<VqToolsFramework::ComponentEditor>(&app.Serialize(), nullptr, nullptr, [] { return nullptr; });
            for (LampComponent* component : components)
            {
                // An editor that receives several components stands for the same kind of component
                // on several entities.
                editor->AddInstance(component, nullptr, nullptr);
            }
            editor->SetSelected(selected);
            inspector.m_editors.push_back(std::move(editor));
        };
        // The first inspector: a selected editor, one that spans two entities, then one the visit no longer reaches.
        addEditor(first, { lamps[0] }, true);
        addEditor(first, { lamps[1] }, false);
        addEditor(first, { lamps[1], lamps[2] }, true);
        addEditor(first, { lamps[3] }, true);
        addEditor(second, { lamps[3] }, true);

        Register();
        const char* const revert = "zeno.action.prefabs.revertComponentOverrides";
        const char* const apply = "zeno.action.prefabs.applyComponentOverrides";
        // One component has overrides, so what disables the action at first is the size of the
        // selection, which spans four components.
        m_overrides.m_overridden = { lamps[0]->GetId() };
        Actions()->TriggerActionUpdater("zeno.updater.onComponentSelectionChanged");
        EXPECT_FALSE(Enabled(revert)) << "several components are selected";

        // Leaves lamps[0] as the one selected component. It has overrides, so both actions become
        // available.
        first.m_editors[2]->SetSelected(false);
        first.m_editors[3]->SetSelected(false);
        second.m_editors[0]->SetSelected(false);
        Actions()->TriggerActionUpdater("zeno.updater.onComponentSelectionChanged");
        EXPECT_TRUE(Enabled(revert));
        EXPECT_TRUE(Enabled(apply));
        m_overrides.m_overridden.clear();
        // Fires the entity selection updater this time, which has to re-evaluate these actions as
        // well.
        Actions()->TriggerActionUpdater(SelectionChanged);
        EXPECT_FALSE(Enabled(apply)) << "the one selected component has no overrides";

        // Restores the full selection without an updater, since the triggers below walk the
        // editors themselves.
        first.m_editors[2]->SetSelected(true);
        first.m_editors[3]->SetSelected(true);
        second.m_editors[0]->SetSelected(true);
        Actions()->TriggerAction(revert);
        Actions()->TriggerAction(apply);
        // In the first inspector the walk handles 21, passes over the unselected editor and stops
        // at the one with two entities, so its last editor is not reached. The 24 comes from the
        // second inspector.
        EXPECT_EQ(m_overrides.m_componentCalls, (std::vector<std::string>{ "revert 21", "revert 24", "apply 21", "apply 24" }));
    }

    // The two actions belong to the host, and the integration adds its own conditions to them. The
    // table shows where those conditions differ.
    TEST_F(PrefabActionsTest, DeleteAndDuplicateStayInsideTheFocusedPrefab)
    {
        m_nestedContainer.m_parentId = VQ::EntityId(VQ::u64(1));
        Register();
        const char* const remove = "zeno.action.edit.delete";
        const char* const duplicate = "zeno.action.edit.duplicate";
        // Names 6 as the focused prefab's container, which may be duplicated but not deleted.
        m_focus.m_focusedContainer = VQ::EntityId(VQ::u64(6));
        struct Case
        {
            const char* m_name;
            std::initializer_list<VQ::u64> m_selection;
            bool m_delete;
            bool m_duplicate;
        };
        const Case cases[] = {
            { "nothing", {}, true, false },
            { "a plain entity of the focused prefab", { 2 }, true, true },
            { "a nested container under the focus", { 3 }, true, true },
            { "the focused prefab's container", { 6 }, false, true },
            { "an entity outside the focus", { 7 }, true, false },
            { "entities of two instances", { 2, 8 }, false, false },
        };
        // Needed for the last row: 8 then belongs to another instance than 2. Entity 7 is not
        // listed, so it is merely out of focus, which prevents duplicating but not deleting.
        m_prefabs.m_foreign = { 8 };
        for (const Case& c : cases)
        {
            Select(c.m_selection);
            Actions()->UpdateAction(remove);
            Actions()->UpdateAction(duplicate);
            EXPECT_EQ(Enabled(remove), c.m_delete) << c.m_name;
            EXPECT_EQ(Enabled(duplicate), c.m_duplicate) << c.m_name;
        }

        // The end of a propagation re-evaluates duplicating and sorting, the owner's conditions first.
        m_host.m_ownerChecks = 0;
        Actions()->TriggerActionUpdater("zeno.updater.onPrefabInstancePropagationEnd");
        // Duplicate, move up and move down are checked once each, which makes three. A fourth
        // check would mean that delete was evaluated too.
        EXPECT_EQ(m_host.m_ownerChecks, 3);
    }

    //! Deleting and duplicating belong to the viewport selection and outlive the integration, as the prefab
    //! services it read them through may: once it is gone its conditions no longer hold them back, and they never
    //! ask a service that went with it.
    TEST_F(PrefabActionsTest, DeleteAndDuplicateAskNothingOfAnIntegrationThatIsGone)
    {
        VqTest::ScopedFreedMemoryPoison poison;
        // The old integration goes before the service it used, and the new one is made after the
        // new service is published, as on a restart of the prefab system.
        m_manager.reset();
        m_prefabs.Withdraw();
        auto reactivated = std::make_unique<ScenePrefabs>();
        // Puts 2 and 8 into different instances for the new service, so the new integration has a
        // reason to disable both actions.
        reactivated->m_foreign = { 8 };
        m_manager = std::make_unique<PrefabIntegrationManager>();
        Register();
        const char* const actions[] = { "zeno.action.edit.delete", "zeno.action.edit.duplicate" };
        Select({ 2, 8 });
        for (const char* action : actions)
        {
            Actions()->UpdateAction(action);
            EXPECT_FALSE(Enabled(action)) << action << " stays inside one instance while the integration is there";
        }
        // The integration ends first and its service after it, so the conditions left on the
        // actions have neither of them to ask.
        m_manager.reset();
        reactivated.reset();
        m_prefabs.Publish();
        Select({ 2, 8 });
        for (const char* action : actions)
        {
            Actions()->UpdateAction(action);
            EXPECT_TRUE(Enabled(action)) << action << " is left to its owner";
        }
    }

    // The setting is read when the hooks are heard and not when the integration is made: SetUp has
    // already made it by the time the console command runs.
    TEST_F(PrefabActionsTest, WithoutOutlinerOverrideManagementTheInstanceActionsDoNotExist)
    {
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        console->PerformCommand("ed_enableOutlinerOverrideManagement false");
        Register();
        // Restored straight after the registration, so that later tests do not inherit the changed
        // value.
        console->PerformCommand("ed_enableOutlinerOverrideManagement true"); // the variable outlives the console
        VqTests::DestroyRegisteredConsole(console);

        auto* menus = VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get();
        for (const char* action : { "zeno.action.prefabs.openInstance", "zeno.action.prefabs.closeInstance", "zeno.action.prefabs.revertInstanceOverrides" })
        {
            EXPECT_FALSE(Actions()->IsActionRegistered(action)) << action;
            // An action that does not exist must not have left an entry in the menu either.
            EXPECT_FALSE(menus->GetSortKeyOfActionInMenu(OutlinerMenu, action).IsSuccess()) << action;
        }
        EXPECT_TRUE(Actions()->IsActionRegistered("zeno.action.prefabs.revertComponentOverrides"));
        EXPECT_TRUE(Actions()->IsActionRegistered("zeno.action.prefabs.save"));
    }

    // Widget actions produce a widget on request, and the caller becomes its owner.
    TEST_F(PrefabActionsTest, TheFocusPathWidgetActionMakesANewUnparentedWidgetEachTime)
    {
        Register();
        EXPECT_EQ(Actions()->GetWidgetActionName("zeno.widgetAction.prefab.focusPath").GetValue(), "Prefab Focus Path");
        EXPECT_EQ(Actions()->GetWidgetActionCategory("zeno.widgetAction.prefab.focusPath").GetValue(), "Prefabs");
        auto* internal = VQ::Interface<VqToolsFramework::ActionManagerInternalInterface>::Get();
        // The unique pointers can own the results because the widgets have no parent that would
        // delete them too.
        std::unique_ptr<QWidget> first(internal->GenerateWidgetFromWidgetAction("zeno.widgetAction.prefab.focusPath"));
        std::unique_ptr<QWidget> second(internal->GenerateWidgetFromWidgetAction("zeno.widgetAction.prefab.focusPath"));
        ASSERT_NE(first, nullptr);
        // Both are alive here, so different addresses prove that two objects were made.
        EXPECT_NE(first, second);
        EXPECT_NE(dynamic_cast<VqToolsFramework::Prefab::PrefabFocusPathWidget*>(first.get()), nullptr);
        EXPECT_EQ(first->parentWidget(), nullptr);
    }

    TEST_F(PrefabActionsTest, HooksHeardWhileNoActionManagerIsPublishedRegisterNothingAndLaterOnesWork)
    {
        // The hooks are a broadcast anyone may send; one heard between the action manager's going and a new one's
        // coming has no manager to register with.
        m_host.BusDisconnect();
        // Fetched beforehand, as the lookup cannot return them while they are unregistered.
        // Unregistering leaves the objects alive, and the same pointers are registered again
        // below.
        auto* actions = VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get();
        auto* internal = VQ::Interface<VqToolsFramework::ActionManagerInternalInterface>::Get();
        ASSERT_NE(actions, nullptr);
        VQ::Interface<VqToolsFramework::ActionManagerInternalInterface>::Unregister(internal);
        VQ::Interface<VqToolsFramework::ActionManagerInterface>::Unregister(actions);
        Register();
        VQ::Interface<VqToolsFramework::ActionManagerInterface>::Register(actions);
        VQ::Interface<VqToolsFramework::ActionManagerInternalInterface>::Register(internal);
        EXPECT_FALSE(actions->IsActionRegistered("zeno.action.prefabs.edit"));

        // The host returns for the second broadcast, because the prefab actions rely on the
        // context that it registers.
        m_host.BusConnect();
        Register();
        EXPECT_TRUE(actions->IsActionRegistered("zeno.action.prefabs.edit"));
        EXPECT_TRUE(actions->IsWidgetActionRegistered("zeno.widgetAction.prefab.focusPath"));
    }
    // Covers an integration that is replaced while the action manager lives on and still holds the
    // actions from before.
    TEST_F(PrefabActionsTest, AnIntegrationMadeAgainWorksThroughTheActionsItFindsRegistered)
    {
        // The actions outlive the integration that registered them; one made after it, hearing the hooks again,
        // finds them registered and must be the one they reach.
        Register();
        VqPrefabUiTest::PrefabPickerStandIn picker;
        VqPrefabUiTest::PickedSource tree("/p/Project/Trees/Tree.prefab");
        picker.m_pick = &tree;
        // Resetting first makes sure that the old integration is gone before the new one is
        // constructed.
        m_manager.reset();
        m_manager = std::make_unique<PrefabIntegrationManager>();
        Register();
        // Evaluates the conditions again, so the enabled state read next comes from the new
        // integration.
        Select({});
        EXPECT_TRUE(Enabled("zeno.action.prefabs.instantiate"));
        Actions()->TriggerAction("zeno.action.prefabs.instantiate");
        // Exactly one request: the trigger reaches the new integration, and the second
        // registration has not made the action run twice.
        EXPECT_EQ(picker.m_requests, 1);
    }
} // namespace PrefabActionsTests

