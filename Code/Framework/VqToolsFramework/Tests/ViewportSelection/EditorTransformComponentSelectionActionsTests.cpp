// The settings registry names a member "signals": it comes before the Qt headers.
#include <Support/ScopedSettingsRegistry.h>

#include "../ActionManager/RecordingMenuManager.h"
#include "TransformSelectionTestWorld.h"

#include <VqToolsFramework/ActionManager/Action/ActionManager.h>
#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/ActionManagerRegistrationNotificationBus.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManager.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <gtest/gtest.h>

#include <QAction>

namespace
{
    using namespace TransformSelectionWorld;
    using Mode = EditorTransformComponentSelectionRequests::Mode;

    //! Writes every placement into one log.
    class MenuRecorder : public VqTest::RecordingMenuManager
    {
    public:
        Op AddActionToMenu(Str menu, Str action, int sortKey) override
        {
            m_log.push_back(std::string(menu.c_str()) + " " + action.c_str() + " " + std::to_string(sortKey));
            return VqToolsFramework::MenuManagerOperationResult::Success();
        }
        Op AddSeparatorToMenu(Str menu, int sortKey) override
        {
            m_log.push_back(std::string(menu.c_str()) + " | " + std::to_string(sortKey));
            return VqToolsFramework::MenuManagerOperationResult::Success();
        }
        std::vector<std::string> m_log;
    };

    class ActionsTest : public VqTest::EditorTest
    {
    protected:
        ActionsTest()
        {
            (void)m_actions.RegisterActionContext("zeno.context.editor.mainwindow", { "Main Window" });
            (void)m_actions.RegisterActionUpdater("zeno.updater.onEntitySelectionChanged");
            (void)m_actions.RegisterActionUpdater("zeno.updater.onEntityPickingModeChanged");
            m_world.Add(1, VQ::Vector3(-2.0f, 0.0f, 0.0f));
            m_world.Add(2, VQ::Vector3(2.0f, 0.0f, 0.0f));
            m_world.Add(3, VQ::Vector3(3.0f, 0.0f, 1.0f), 2);
            m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
            using Bus = ActionManagerRegistrationNotificationBus;
            Bus::Broadcast(&ActionManagerRegistrationNotifications::OnActionUpdaterRegistrationHook);
            Bus::Broadcast(&ActionManagerRegistrationNotifications::OnActionRegistrationHook);
            Bus::Broadcast(&ActionManagerRegistrationNotifications::OnMenuBindingHook);
        }

        bool Enabled(const char* action)
        {
            (void)m_actions.UpdateAction(action);
            const auto enabled = m_actions.IsActionEnabled(action);
            return enabled.IsSuccess() && enabled.GetValue();
        }

        void Trigger(const char* action) { (void)m_actions.TriggerAction(action); }

        void Select(const EntityIdList& ids) { m_world.m_host.SetSelectedEntities(ids); m_world.m_host.m_undoSteps.clear(); }

        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::ScopedSettingsRegistry m_settings;
        ActionManager m_actions;
        HotKeyManager m_hotKeys;
        MenuRecorder m_menus;
        World m_world;
        std::unique_ptr<EditorTransformComponentSelection> m_selection;
    };

    TEST_F(ActionsTest, TheNineteenActionsAreRegisteredWithTheirHotKeysAndMenuPlaces)
    {
        const std::pair<const char*, const char*> actions[] = { { "zeno.action.edit.duplicate", "Ctrl+D" }, { "zeno.action.edit.delete", "Del" },
            { "zeno.action.edit.selectAll", "Ctrl+A" }, { "zeno.action.edit.deselectAll", "Esc" },
            { "zeno.action.edit.invertSelection", "Ctrl+Shift+I" }, { "zeno.action.edit.togglePivot", "P" },
            { "zeno.action.edit.resetEntityTransform", "R" }, { "zeno.action.edit.resetManipulator", "Ctrl+R" },
            { "zeno.action.edit.showSelection", "" }, { "zeno.action.edit.hideSelection", "H" }, { "zeno.action.edit.showAll", "Ctrl+Shift+H" },
            { "zeno.action.edit.lockSelection", "L" }, { "zeno.action.edit.unlockSelection", "" },
            { "zeno.action.edit.unlockAllEntities", "Ctrl+Shift+L" }, { "zeno.action.edit.transform.move", "1" },
            { "zeno.action.edit.transform.rotate", "2" }, { "zeno.action.edit.transform.scale", "3" },
            { "zeno.action.entitySorting.moveUp", "" }, { "zeno.action.entitySorting.moveDown", "" } };
        auto* internal = VQ::Interface<ActionManagerInternalInterface>::Get();
        ASSERT_NE(internal, nullptr);
        for (const auto& [action, hotKey] : actions)
        {
            ASSERT_TRUE(m_actions.IsActionRegistered(action)) << action;
            EXPECT_EQ(internal->GetAction(action)->shortcut().toString().toStdString(), hotKey) << action;
        }
        EXPECT_EQ(m_actions.GetActionName("zeno.action.edit.duplicate").GetValue(), "创建副本");
        EXPECT_EQ(m_actions.GetActionCategory("zeno.action.edit.hideSelection").GetValue(), "Edit");

        ASSERT_EQ(m_menus.m_log.size(), 27u);
        EXPECT_EQ(m_menus.m_log.front(), "zeno.menu.editor.edit | 300");
        EXPECT_EQ(m_menus.m_log[16], "zeno.menu.editor.edit.modify.modes zeno.action.edit.transform.move 100");
        EXPECT_EQ(m_menus.m_log.back(), "zeno.menu.editor.viewport.context zeno.action.edit.togglePivot 60200");
    }

    TEST_F(ActionsTest, TheModeActionsSwitchTheModeAndShowWhichOneIsChecked)
    {
        auto* internal = VQ::Interface<ActionManagerInternalInterface>::Get();
        Trigger("zeno.action.edit.transform.rotate");
        EXPECT_EQ(m_selection->GetTransformMode(), Mode::Rotation);
        EXPECT_TRUE(internal->GetAction("zeno.action.edit.transform.rotate")->isChecked());
        EXPECT_FALSE(internal->GetAction("zeno.action.edit.transform.move")->isChecked()) << "the mode change ran the updater";

        m_selection.reset();
        Trigger("zeno.action.edit.transform.scale"); // no selection: nothing happens
        (void)m_actions.UpdateAction("zeno.action.edit.transform.rotate");
        EXPECT_FALSE(internal->GetAction("zeno.action.edit.transform.rotate")->isChecked());
    }

    TEST_F(ActionsTest, DuplicateAndDeleteFollowTheReadOnlyParentsOfTheSelection)
    {
        EXPECT_TRUE(Enabled("zeno.action.edit.duplicate")) << "without the read-only service";
        EXPECT_TRUE(Enabled("zeno.action.edit.delete"));
        ReadOnlyEntities readOnly;
        EXPECT_FALSE(Enabled("zeno.action.edit.duplicate")) << "nothing selected";
        EXPECT_FALSE(Enabled("zeno.action.edit.delete"));
        Select(Ids({ 1, 3 }));
        EXPECT_TRUE(Enabled("zeno.action.edit.duplicate")) << "a root entity never disables it";
        readOnly.m_readOnly = { 2 };
        EXPECT_FALSE(Enabled("zeno.action.edit.duplicate"));
        EXPECT_FALSE(Enabled("zeno.action.edit.delete"));
        Trigger("zeno.action.edit.duplicate");
        EXPECT_TRUE(m_world.m_host.m_undoSteps.empty()) << "a refused duplicate records nothing";
    }

    TEST_F(ActionsTest, DeleteIsOffInPickModeAndOtherwiseEmptiesTheSelectionAndItsOverrides)
    {
        Select(Ids({ 1 }));
        m_selection->OverrideManipulatorTranslation(VQ::Vector3(1.0f, 1.0f, 1.0f));
        m_selection->OverrideManipulatorOrientation(VQ::Quaternion::CreateRotationZ(1.0f));
        {
            ViewportEditorModeTracker tracker;
            VQ::Interface<ViewportEditorModeTrackerInterface>::Register(&tracker);
            (void)tracker.ActivateMode(ViewportEditorModeTrackerInfo{ ViewportSelectionTest::ContextId }, ViewportEditorMode::Pick);
            EXPECT_FALSE(Enabled("zeno.action.edit.delete"));
            Trigger("zeno.action.edit.delete");
            EXPECT_EQ(Sorted(m_selection->GetSelectedEntityIds()), Ids({ 1 }));
            VQ::Interface<ViewportEditorModeTrackerInterface>::Unregister(&tracker);
        }
        Trigger("zeno.action.edit.delete");
        EXPECT_TRUE(m_selection->GetSelectedEntityIds().empty());
        EXPECT_FALSE(m_selection->GetPivotOverrideFrame().HasTransformOverride()) << "even with nobody to delete the entities";
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "删除" }));
    }

    TEST_F(ActionsTest, MoveUpAndDownNeedExactlyOneSelectedEntity)
    {
        for (const EntityIdList& ids : { EntityIdList(), Ids({ 1, 2 }) })
        {
            Select(ids);
            EXPECT_FALSE(Enabled("zeno.action.entitySorting.moveUp"));
            EXPECT_FALSE(Enabled("zeno.action.entitySorting.moveDown"));
            Trigger("zeno.action.entitySorting.moveUp");
            EXPECT_TRUE(m_world.m_host.m_undoSteps.empty());
        }
        Select(Ids({ 3 }));
        Trigger("zeno.action.entitySorting.moveDown");
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Move Entity Down" }));
    }

    TEST_F(ActionsTest, TheResetsFollowTheTransformMode)
    {
        Select(Ids({ 1 }));
        m_world[1].m_transform.SetLocalUniformScale(4.0f);
        m_selection->SetTransformMode(Mode::Scale);
        SetManipulatorViewBaseScale(1.7f);
        Trigger("zeno.action.edit.resetManipulator");
        EXPECT_NEAR(ManipulatorViewBaseScale(), 1.0f, 1e-5f);
        EXPECT_NEAR(m_world[1].m_transform.m_local.GetUniformScale(), 4.0f, 1e-5f) << "the manipulator reset touches no entity";
        Trigger("zeno.action.edit.resetEntityTransform");
        EXPECT_NEAR(m_world[1].m_transform.m_local.GetUniformScale(), 1.0f, 1e-5f);

        m_selection->SetTransformMode(Mode::Translation);
        m_selection->OverrideManipulatorTranslation(VQ::Vector3(7.0f, 0.0f, 0.0f));
        Trigger("zeno.action.edit.resetManipulator");
        EXPECT_FALSE(m_selection->GetPivotOverrideFrame().HasTranslationOverride());
    }

    TEST_F(ActionsTest, ShowingAndUnlockingRecordTheHideAndLockStepNames)
    {
        Select(Ids({ 1 }));
        Trigger("zeno.action.edit.showSelection");
        Trigger("zeno.action.edit.unlockSelection");
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "隐藏选择", "锁定选择" }));
        EXPECT_EQ(Sorted(m_world.m_host.m_dirty), Ids({ 1, 1 }));
    }

    TEST_F(ActionsTest, SelectAllAddsTheSelectableEditorEntitiesAndInvertSelectionSwapsThem)
    {
        m_world.Add(4, VQ::Vector3(0.0f, 0.0f, 5.0f));
        m_world.m_services.m_notEditor = { 4 };
        m_world[2].m_locked = true;
        Select(Ids({ 2 }));
        Trigger("zeno.action.edit.selectAll");
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 1, 2, 3 })) << "keeps the locked one selected, leaves out a non-editor entity";
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "选择所有" }));

        Select(Ids({ 1 }));
        Trigger("zeno.action.edit.invertSelection");
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 3 })) << "never the locked 2, never the selected 1";
        m_world.m_host.Undo();
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));
    }

    TEST_F(ActionsTest, DeselectAllGoesThroughTheRequestBus)
    {
        Select(Ids({ 1, 2 }));
        Trigger("zeno.action.edit.deselectAll");
        EXPECT_TRUE(m_world.m_host.m_selection.empty());
        EXPECT_EQ(m_world.m_host.m_undoSteps, (std::vector<std::string>{ "Deselect Entities" }));
    }
} // namespace
