// Before any Qt header: the registry's implementation names a member "signals".
#include <Support/ScopedSettingsRegistry.h>

#include "TransformSelectionTestWorld.h"

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/ActionManager/Action/ActionManagerSystemComponent.h>
#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/ActionManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>
#include <VqToolsFramework/ActionManager/Menu/MenuManagerInternalInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/Application/EditorEntityAPI.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTracker.h>
#include <VqToolsFramework/Entity/EditorEntitySortBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <Common/PoisonFreedMemory.h>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <set>

namespace
{
    using namespace TransformSelectionWorld;
    using Mode = EditorTransformComponentSelectionRequests::Mode;

    // The registration hooks, the key routing to the window and the mode tests all name the
    // context by this one identifier, so a change here must match what the actions are registered
    // in.
    constexpr const char* MainWindowContext = "zeno.context.editor.mainwindow";
    // Nothing in the fixture fires the two updaters by itself. Select() and SetPickMode() trigger
    // them by hand after a change, and until then an action keeps its old enabled state.
    constexpr const char* SelectionChangedUpdater = "zeno.updater.onEntitySelectionChanged";
    constexpr const char* PickingModeChangedUpdater = "zeno.updater.onEntityPickingModeChanged";
    // The tests address these by index: 0 is the edit menu, 1 the transform modes, 2 the
    // outliner's context menu, 3 the viewport's. Reordering them silently moves the expectations
    // to other menus.
    const char* const Menus[] = { "zeno.menu.editor.edit", "zeno.menu.editor.edit.modify.modes", "zeno.menu.editor.entityOutliner.context",
        "zeno.menu.editor.viewport.context" };

    //! The editor host's share of the registration: the main window's context, the updaters it fires and its menus.
    class HostRegistrations : public ActionManagerRegistrationNotificationBus::Handler
    {
    public:
        // Connecting in the constructor is early enough: as a member of the fixture, this object
        // exists before the fixture's constructor body triggers the registration round.
        HostRegistrations() { BusConnect(); }
        ~HostRegistrations() override { BusDisconnect(); }
        void OnActionContextRegistrationHook() override
        {
            ActionContextProperties properties;
            properties.m_name = "Main Window";
            VQ::Interface<ActionManagerInterface>::Get()->RegisterActionContext(MainWindowContext, properties);
            // A second mode exists only so that a test can leave "default" and see which actions
            // go inactive with it.
            VQ::Interface<ActionManagerInterface>::Get()->RegisterActionContextMode(MainWindowContext, "other");
        }
        void OnActionUpdaterRegistrationHook() override
        {
            VQ::Interface<ActionManagerInterface>::Get()->RegisterActionUpdater(SelectionChangedUpdater);
            VQ::Interface<ActionManagerInterface>::Get()->RegisterActionUpdater(PickingModeChangedUpdater);
        }
        void OnMenuRegistrationHook() override
        {
            // A menu has to be registered under its identifier before anything can be placed in
            // it. The identifier doubles as the display name, which no test reads.
            for (const char* menu : Menus)
            {
                MenuProperties properties;
                properties.m_name = menu;
                VQ::Interface<MenuManagerInterface>::Get()->RegisterMenu(menu, properties);
            }
        }
    };

    //! The editor's answers to duplicate and delete.
    class EditorServices
        : public EditorRequestBus::Handler
        , public EditorEntityAPI
    {
    public:
        EditorServices()
        {
            EditorRequestBus::Handler::BusConnect();
            // Only this registered pointer leads the delete action here. A test may withdraw it,
            // but must register it again before it ends, because the destructor unregisters it
            // once more.
            VQ::Interface<EditorEntityAPI>::Register(this);
        }
        ~EditorServices() override
        {
            VQ::Interface<EditorEntityAPI>::Unregister(this);
            EditorRequestBus::Handler::BusDisconnect();
        }

        void DuplicateSelectedEntities(bool& handled) override
        {
            // The incoming flag is written to the log, so an expected plain "duplicate" also
            // proves that the request arrived with handled still false. The flag is left as it
            // came.
            m_log.push_back(std::string("duplicate") + (handled ? " handled" : ""));
        }
        void AddViewPane(const char*, const char*, const ViewPaneSettings&, const WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }

        void DeleteEntities(const EntityIdList& entities) override
        {
            // The ids are sorted, so the line does not depend on the order of the selection:
            // entities 2 and 1 give "delete 1 2". An empty list still leaves a line, the bare
            // "delete".
            std::string line = "delete";
            for (const VQ::EntityId& id : Sorted(entities))
            {
                line += " " + std::to_string(VQ::u64(id));
            }
            m_log.push_back(line);
            // The callback runs after the line is logged. If it leads to a nested delete, the
            // outer request therefore stands first in the log.
            if (m_onDelete)
            {
                m_onDelete();
            }
        }
        //! What the editor does on deleting, as a real one takes the deleted entities out of the selection.
        std::function<void()> m_onDelete;
        // Deleting is expected to go through DeleteEntities() with an explicit list. Any other
        // route leaves "unexpected" in the log, which then fails the comparison in the tests that
        // read it.
        void DeleteSelected() override { m_log.push_back("unexpected"); }
        void DeleteEntityById(VQ::EntityId) override { m_log.push_back("unexpected"); }
        void DeleteEntityAndAllDescendants(VQ::EntityId) override { m_log.push_back("unexpected"); }
        void DeleteEntitiesAndAllDescendants(const EntityIdList&) override { m_log.push_back("unexpected"); }
        void DuplicateSelected() override { m_log.push_back("unexpected"); }
        void DuplicateEntityById(VQ::EntityId) override { m_log.push_back("unexpected"); }
        void DuplicateEntities(const EntityIdList&) override { m_log.push_back("unexpected"); }

        std::vector<std::string> m_log;
    };

    //! The lock and visibility flags of one entity, kept in the test entity's fields as an editor component would.
    class EntityFlags
        : public EditorLockComponentRequestBus::Handler
        , public EditorVisibilityRequestBus::Handler
    {
    public:
        // Both references are kept, not copied: the entity and the log must outlive this object.
        // In the fixture they do, because m_world and m_flagLog are declared before m_flags.
        EntityFlags(TestEntity& entity, std::vector<std::string>& log)
            : m_entity(entity)
            , m_log(log)
        {
            EditorLockComponentRequestBus::Handler::BusConnect(entity.m_id);
            EditorVisibilityRequestBus::Handler::BusConnect(entity.m_id);
        }
        ~EntityFlags() override
        {
            EditorVisibilityRequestBus::Handler::BusDisconnect();
            EditorLockComponentRequestBus::Handler::BusDisconnect();
        }
        void SetLocked(bool locked) override
        {
            // Every request is logged, even one that sets the value the flag already has. That is
            // why showing all lists entities that were visible all along.
            m_log.push_back((locked ? "lock " : "unlock ") + std::to_string(VQ::u64(m_entity.m_id)));
            // The field is set before the notification goes out, so a listener that asks for the
            // lock state, or starts another action, already sees the new value.
            m_entity.m_locked = locked;
            // The listeners run inside this call. One of them may trigger a further action or
            // destroy the selection whose handler is still iterating over its entities; several
            // tests rely on exactly that.
            EditorEntityLockComponentNotificationBus::Event(m_entity.m_id, &EditorEntityLockComponentNotifications::OnEntityLockChanged, locked);
        }
        bool GetLocked() override { return m_entity.m_locked; }
        void SetVisibilityFlag(bool visible) override
        {
            m_log.push_back((visible ? "show " : "hide ") + std::to_string(VQ::u64(m_entity.m_id)));
            m_entity.m_visible = visible;
            // As with the lock, the flag is stored and logged first, and the listeners run before
            // this call returns to the action that asked for the change.
            EditorEntityVisibilityNotificationBus::Event(
                m_entity.m_id, &EditorEntityVisibilityNotifications::OnEntityVisibilityChanged, visible);
        }
        bool GetVisibilityFlag() override { return m_entity.m_visible; }

    private:
        TestEntity& m_entity;
        std::vector<std::string>& m_log;
    };

    //! The child order below one parent: which children may move, and the moves asked for.
    class ChildOrder : public EditorEntitySortRequestBus::Handler
    {
    public:
        // The parent's id is the bus address, so this object answers only for children of that one
        // entity. ChildOrder(1, log) hears requests about entity 3 and none about entity 2.
        ChildOrder(VQ::u64 parentId, std::vector<std::string>& log)
            : m_log(log)
        {
            BusConnect(VQ::EntityId(parentId));
        }
        ~ChildOrder() override { BusDisconnect(); }
        EntityIdList GetChildEntityOrderArray() override { return {}; }
        bool SetChildEntityOrderArray(const EntityIdList&) override { return false; }
        std::uint64_t GetChildEntityIndex(const VQ::EntityId&) override { return 0; }
        // One set answers for both directions, so a child is movable up and down or not at all,
        // and the two actions are enabled together.
        bool CanMoveChildEntityUp(const VQ::EntityId& childId) override { return m_movable.count(VQ::u64(childId)) != 0; }
        bool CanMoveChildEntityDown(const VQ::EntityId& childId) override { return m_movable.count(VQ::u64(childId)) != 0; }
        // The move is logged without consulting m_movable. A request for a child that may not move
        // would therefore appear in the log instead of being swallowed here.
        void MoveChildEntityUp(const VQ::EntityId& childId) override { m_log.push_back("up " + std::to_string(VQ::u64(childId))); }
        void MoveChildEntityDown(const VQ::EntityId& childId) override { m_log.push_back("down " + std::to_string(VQ::u64(childId))); }

        // Filled by the test after construction. It must be set before the selection updater
        // fires, because the enabled state of the move actions is worked out then.
        std::set<VQ::u64> m_movable;

    private:
        std::vector<std::string>& m_log;
    };

    //! Entities 1 and 2 at the top, 3 below 1, 4 outside the editor's context, 5 locked.
    class TransformSelectionActionsTest : public VqTest::EditorTest
    {
    protected:
        // The order of the steps matters: world and flags first, then the mode tracker, then the
        // action system, then the selection, and only then the registration round. The window
        // comes last because the context it is assigned to is created in that round.
        TransformSelectionActionsTest()
        {
            m_world.AddTwoRootsAndAChild();
            m_world.Add(4, VQ::Vector3(4.0f, 0.0f, 0.0f));
            m_world.Add(5, VQ::Vector3(0.0f, 0.0f, -3.0f));
            // Entity 4 has to stay untouched by everything that works on all entities, so lists
            // such as "show 1, show 2, show 3, show 5" skip it.
            m_world.m_services.m_notEditor.insert(4);
            m_world[5].m_locked = true;
            // Entity 4 gets its flags too. If an action reached it by mistake, the log would show
            // it, whereas without a handler the request would vanish unseen.
            for (VQ::u64 id = 1; id <= 5; ++id)
            {
                // Each handler is allocated on its own, because it is connected to its buses by
                // address and must not move when the vector grows.
                m_flags.push_back(std::make_unique<EntityFlags>(m_world[id], m_flagLog));
            }
            VQ::Interface<ViewportEditorModeTrackerInterface>::Register(&m_modes);

            // The separators of a menu are seen only in its stored form, which needs the menus reflected.
            ActionManagerSystemComponent::Reflect(&m_world.m_application.Serialize());
            // The managers behind the Interface lookups are needed from here on; the registration
            // hooks use them without a null check.
            m_actionSystem.Init();
            // The first selection is built before the registration round because it registers the
            // edit actions. Selections which tests create later get no such round and are served
            // by the same actions.
            m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
            ActionManagerSystemComponent::TriggerRegistrationNotifications();

            // This ties the context's shortcuts to the window, so a chord sent by Type() can
            // trigger an action.
            VQ::Interface<HotKeyManagerInterface>::Get()->AssignWidgetToActionContext(MainWindowContext, &m_window);
            m_window.resize(200, 100);
            // Qt matches shortcuts against the active window, so showing it is not enough. This is
            // EXPECT and not ASSERT because a fatal assertion returns from the function, which a
            // constructor does not allow.
            EXPECT_TRUE(VqTest::ShowActive(m_window));
            m_window.setFocus();
        }
        ~TransformSelectionActionsTest() override
        {
            // The selection goes first, while the entity cache, the buses and the action system it
            // uses still exist. A test may already have emptied the pointer, in which case this
            // does nothing.
            m_selection.reset();
            // The tracker is a member and dies with the fixture, so its pointer is withdrawn
            // before that.
            VQ::Interface<ViewportEditorModeTrackerInterface>::Unregister(&m_modes);
        }

        EditorTransformComponentSelection& Selection() { return *m_selection; }
        static ActionManagerInterface& Actions() { return *VQ::Interface<ActionManagerInterface>::Get(); }
        // Gives the Qt action behind an identifier, for what the tests read from Qt itself:
        // shortcut, checkable and checked.
        static QAction* ActionOf(const char* identifier)
        {
            return VQ::Interface<ActionManagerInternalInterface>::Get()->GetAction(identifier);
        }

        //! Selects through the tools application, as the outliner does, and lets the host refresh the actions.
        void Select(const EntityIdList& entityIds)
        {
            m_world.m_host.SetSelectedEntities(entityIds);
            // Changing the selection alone does not refresh the enabled state of the actions, and
            // a disabled action ignores its shortcut. The updater has to follow the selection
            // change.
            Actions().TriggerActionUpdater(SelectionChangedUpdater);
        }

        //! The key chord typed on the focused main window.
        void Type(const char* keys) { QTest::keySequence(&m_window, QKeySequence(QString::fromUtf8(keys))); }

        //! What the menu shows, "|" for a separator.
        static std::vector<std::string> MenuEntries(const char* menuIdentifier)
        {
            MenuManagerInternalInterface* menus = VQ::Interface<MenuManagerInternalInterface>::Get();
            // Pending menu changes are applied first. Otherwise the list could still show an
            // action that has since been disabled, or lack one that has been enabled.
            menus->RefreshMenus();
            std::vector<std::string> entries;
            for (QAction* action : menus->GetMenu(menuIdentifier)->actions())
            {
                entries.push_back(action->isSeparator() ? "|" : action->text().toStdString());
            }
            return entries;
        }

        //! The sort keys of the menu's separators, read from the menu's stored form, where a separator is an empty item.
        static std::vector<int> SeparatorKeys(const char* menuIdentifier)
        {
            // The stored form is needed because the Qt menu gives a separator's position among its
            // neighbours but not its sort key.
            const auto stored = VQ::Interface<MenuManagerInternalInterface>::Get()->SerializeMenu(menuIdentifier);
            std::vector<int> keys;
            rapidjson::Document document;
            // The order of the conditions matters: the value may be read only on success, and
            // HasMember() may be called only on an object. Each test guards the next through
            // short-circuiting.
            if (!stored.IsSuccess() || document.Parse(stored.GetValue().c_str()).HasParseError() || !document.IsObject()
                || !document.HasMember("Items"))
            {
                // The failure is recorded explicitly, because some callers expect an empty list
                // and would otherwise take an unreadable menu for one without separators.
                ADD_FAILURE() << menuIdentifier << " cannot be read back";
                return keys;
            }
            // "Items" is a list of pairs, each with a sort key and the list of items at that key,
            // hence the two nested loops. Two separators at one key would yield that key twice.
            for (const rapidjson::Value& entry : document["Items"].GetArray())
            {
                for (const rapidjson::Value& item : entry["Value"].GetArray())
                {
                    if (item.ObjectEmpty())
                    {
                        keys.push_back(entry["Key"].GetInt());
                    }
                }
            }
            return keys;
        }

        // GetValue() is taken without checking the outcome, so the identifier must be that of a
        // registered action.
        bool Enabled(const char* identifier) { return Actions().IsActionEnabled(identifier).GetValue(); }

        void SetPickMode(bool active)
        {
            // The mode is tracked per entity context, and delete reacts to pick mode in the
            // editor's own context, so the info carries that id.
            const ViewportEditorModeTrackerInfo info{ GetEntityContextId() };
            if (active)
            {
                m_modes.ActivateMode(info, ViewportEditorMode::Pick);
            }
            else
            {
                m_modes.DeactivateMode(info, ViewportEditorMode::Pick);
            }
            // The updater fires after the tracker has changed, because the enabled state is
            // computed from the tracker at that moment.
            Actions().TriggerActionUpdater(PickingModeChangedUpdater);
        }

        // Members are destroyed in reverse order, and the order here relies on it: the flags go
        // before the log and the world they refer to, and the host's hooks disconnect before the
        // action system goes.
        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::ScopedSettingsRegistry m_settings;
        World m_world;
        // Shared by the entity flags and by any ChildOrder a test creates, so lock, visibility and
        // move requests appear in one sequence. Tests clear it before the step they check.
        std::vector<std::string> m_flagLog;
        std::vector<std::unique_ptr<EntityFlags>> m_flags;
        ViewportEditorModeTracker m_modes;
        EditorServices m_editor;
        ActionManagerSystemComponent m_actionSystem;
        HostRegistrations m_host;
        // Tests replace or empty this pointer freely. Selection() dereferences it unchecked, so it
        // must not be called while there is none.
        std::unique_ptr<EditorTransformComponentSelection> m_selection;
        QWidget m_window;
    };

    TEST_F(TransformSelectionActionsTest, NineteenEditActionsAreRegisteredWithTheirTextsKeysAndDefaultMode)
    {
        struct Case
        {
            const char* m_identifier;
            const char* m_name;
            const char* m_description;
            const char* m_hotKey;
            const char* m_icon;
        };
        const Case cases[] = {
            { "zeno.action.edit.duplicate", "创建副本", "Duplicate selected entities", "Ctrl+D", "" },
            { "zeno.action.edit.delete", "删除", "Delete selected entities", "Delete", "" },
            { "zeno.action.edit.selectAll", "选择所有", "Select all entities", "Ctrl+A", "" },
            { "zeno.action.edit.deselectAll", "取消所有选择", "Deselect All Entities", "Esc", "" },
            { "zeno.action.edit.invertSelection", "反转选择", "Invert the current entity selection", "Ctrl+Shift+I", "" },
            { "zeno.action.edit.togglePivot", "切换枢轴位置", "Toggle pivot location", "P", "" },
            { "zeno.action.edit.resetEntityTransform", "重置Transform", "Reset transform based on manipulator mode", "R", "" },
            { "zeno.action.edit.resetManipulator", "重置Manipulator", "Reset the manipulator to recenter it on the selected entity", "Ctrl+R", "" },
            { "zeno.action.edit.showSelection", "显示选择", "Show the selected entities so that they appear in the viewport", "", "" },
            { "zeno.action.edit.hideSelection", "隐藏选择", "Hide the selected entities so that they don't appear in the viewport", "H", "" },
            { "zeno.action.edit.showAll", "显示所有", "Show all entities so that they appear in the viewport", "Ctrl+Shift+H", "" },
            { "zeno.action.edit.lockSelection", "锁定选择", "Lock the selected entities so that they can't be selected in the viewport", "L", "" },
            { "zeno.action.edit.unlockSelection", "解锁选择", "Unlock the selected entities so that they can be selected in the viewport", "", "" },
            { "zeno.action.edit.unlockAllEntities", "解锁所有", "Unlock all entities the level", "Ctrl+Shift+L", "" },
            { "zeno.action.edit.transform.move", "Move", "Select and move selected object(s)", "1", ":/stylesheet/img/UI20/toolbar/Move.svg" },
            { "zeno.action.edit.transform.rotate", "Rotate", "Select and rotate selected object(s)", "2", ":/stylesheet/img/UI20/toolbar/Rotate.svg" },
            { "zeno.action.edit.transform.scale", "Scale", "Select and scale selected object(s)", "3", ":/stylesheet/img/UI20/toolbar/Scale.svg" },
            { "zeno.action.entitySorting.moveUp", "Move Up", "Move the current selection up one row.", "", "" },
            { "zeno.action.entitySorting.moveDown", "Move Down", "Move the current selection down one row.", "", "" },
        };
        // In the other mode every listed action has to be inactive, which shows that each was
        // assigned to a specific mode and is not active everywhere.
        ASSERT_TRUE(Actions().SetActiveActionContextMode(MainWindowContext, "other").IsSuccess());
        for (const Case& c : cases)
        {
            // Fatal, because the lines below take GetValue() and dereference the Qt action,
            // neither of which works for an unregistered identifier.
            ASSERT_TRUE(Actions().IsActionRegistered(c.m_identifier)) << c.m_identifier;
            EXPECT_EQ(Actions().GetActionName(c.m_identifier).GetValue(), c.m_name);
            EXPECT_EQ(Actions().GetActionDescription(c.m_identifier).GetValue(), c.m_description);
            EXPECT_EQ(Actions().GetActionCategory(c.m_identifier).GetValue(), "Edit");
            EXPECT_EQ(Actions().GetActionIconPath(c.m_identifier).GetValue(), c.m_icon);
            // An empty key in the table becomes an empty sequence, which equals the shortcut of an
            // action without one. So this also checks that showSelection, for example, has no key.
            EXPECT_EQ(ActionOf(c.m_identifier)->shortcut(), QKeySequence(QString::fromUtf8(c.m_hotKey))) << c.m_identifier;
            // The icon column doubles as the mark of the transform modes: only move, rotate and
            // scale have a path, so a non-empty icon means checkable. Giving another action an
            // icon would break this shortcut.
            EXPECT_EQ(ActionOf(c.m_identifier)->isCheckable(), *c.m_icon != '\0') << "only the transform modes are checkable";
            EXPECT_FALSE(Actions().IsActionActiveInCurrentMode(c.m_identifier).GetValue()) << c.m_identifier << " belongs to the default mode";
        }
        // Back in the default mode one action is enough to show that the inactivity above came
        // from the mode and not from a missing assignment.
        ASSERT_TRUE(Actions().SetActiveActionContextMode(MainWindowContext, "default").IsSuccess());
        EXPECT_TRUE(Actions().IsActionActiveInCurrentMode("zeno.action.edit.duplicate").GetValue());
        // The message calls front() on the list, which is fine because gtest evaluates the
        // streamed part only if the expectation fails, that is, when the list is not empty.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(TransformSelectionActionsTest, TheMenusListTheActionsAtTheirSortKeysBetweenTheirSeparators)
    {
        struct Place
        {
            const char* m_menu;
            const char* m_action;
            int m_sortKey;
        };
        // The same action may sit in several menus under different keys: duplicate is at 400 in
        // the edit menu but at 40100 in both context menus.
        const Place places[] = {
            { Menus[0], "zeno.action.edit.duplicate", 400 }, { Menus[0], "zeno.action.edit.delete", 500 },
            { Menus[0], "zeno.action.edit.selectAll", 700 }, { Menus[0], "zeno.action.edit.deselectAll", 750 },
            { Menus[0], "zeno.action.edit.invertSelection", 800 }, { Menus[0], "zeno.action.edit.togglePivot", 1000 },
            { Menus[0], "zeno.action.edit.resetEntityTransform", 1100 }, { Menus[0], "zeno.action.edit.resetManipulator", 1200 },
            { Menus[0], "zeno.action.edit.hideSelection", 1300 }, { Menus[0], "zeno.action.edit.showAll", 1400 },
            { Menus[0], "zeno.action.edit.lockSelection", 1500 }, { Menus[0], "zeno.action.edit.unlockAllEntities", 1600 },
            { Menus[1], "zeno.action.edit.transform.move", 100 }, { Menus[1], "zeno.action.edit.transform.rotate", 200 },
            { Menus[1], "zeno.action.edit.transform.scale", 300 },
            { Menus[2], "zeno.action.edit.duplicate", 40100 }, { Menus[2], "zeno.action.edit.delete", 40200 },
            { Menus[2], "zeno.action.edit.togglePivot", 60200 }, { Menus[2], "zeno.action.entitySorting.moveUp", 70200 },
            { Menus[2], "zeno.action.entitySorting.moveDown", 70300 },
            { Menus[3], "zeno.action.edit.duplicate", 40100 }, { Menus[3], "zeno.action.edit.delete", 40200 },
            { Menus[3], "zeno.action.edit.togglePivot", 60200 },
        };
        for (const Place& place : places)
        {
            EXPECT_EQ(VQ::Interface<MenuManagerInterface>::Get()->GetSortKeyOfActionInMenu(place.m_menu, place.m_action).GetValue(),
                place.m_sortKey)
                << place.m_menu << " " << place.m_action;
        }
        // These two actions are registered but belong to no menu. They can be reached by
        // identifier only, as they have no key either.
        for (const char* unplaced : { "zeno.action.edit.showSelection", "zeno.action.edit.unlockSelection" })
        {
            for (const char* menu : Menus)
            {
                EXPECT_FALSE(VQ::Interface<MenuManagerInterface>::Get()->GetSortKeyOfActionInMenu(menu, unplaced).IsSuccess()) << unplaced;
            }
        }

        // The keys fall between those of the actions: 300 precedes duplicate at 400, 600 parts
        // delete at 500 from select all at 700, 900 parts 800 from 1000, and 1700 closes the menu
        // after 1600.
        EXPECT_EQ(SeparatorKeys(Menus[0]), (std::vector<int>{ 300, 600, 900, 1700 }));
        for (const char* menu : { Menus[1], Menus[2], Menus[3] })
        {
            EXPECT_TRUE(SeparatorKeys(menu).empty()) << menu;
        }
        // The shown order follows from the sort keys above, with "|" where 300, 600, 900 and 1700
        // fall. The leading and trailing separators are part of the menu and are expected.
        EXPECT_EQ(MenuEntries(Menus[0]), (std::vector<std::string>{ "|", "创建副本", "删除", "|", "选择所有", "取消所有选择", "反转选择", "|",
                                             "切换枢轴位置", "重置Transform", "重置Manipulator", "隐藏选择", "显示所有", "锁定选择", "解锁所有", "|" }));
        EXPECT_EQ(MenuEntries(Menus[1]), (std::vector<std::string>{ "Move", "Rotate", "Scale" }));
        // Move up and down show only while they can be used.
        EXPECT_EQ(MenuEntries(Menus[2]), (std::vector<std::string>{ "创建副本", "删除", "切换枢轴位置" }));
        // The selection is written straight into the host, without Select(), because the updater
        // must fire only once the parent of entity 3 can answer.
        m_world.m_host.m_selection = Ids({ 3 });
        ChildOrder order(1, m_flagLog);
        order.m_movable.insert(3);
        Actions().TriggerActionUpdater(SelectionChangedUpdater);
        EXPECT_EQ(MenuEntries(Menus[2]), (std::vector<std::string>{ "创建副本", "删除", "切换枢轴位置", "Move Up", "Move Down" }));
        // The viewport's menu has no move actions at all, so the same selection leaves it
        // unchanged.
        EXPECT_EQ(MenuEntries(Menus[3]), (std::vector<std::string>{ "创建副本", "删除", "切换枢轴位置" }));
    }

    TEST_F(TransformSelectionActionsTest, DuplicateAndDeleteFollowTheReadOnlyParentsOfTheSelection)
    {
        struct Case
        {
            const char* m_name;
            bool m_readOnlyService;
            EntityIdList m_selection;
            std::set<VQ::u64> m_readOnly;
            bool m_enabled;
            //! Reached by identifier, duplicate checks the parents only; without the read-only service nothing is
            //! read-only, so an enabled duplicate duplicates whatever is selected.
            bool m_duplicates;
        };
        // Enabled and duplicating are separate answers. The first row is enabled yet duplicates
        // nothing; the third is disabled yet duplicates when triggered by identifier. In the
        // fourth, entity 2 is itself read-only and still duplicates, since the rule looks at
        // parents. In the fifth, parent 1 of entity 3 blocks entity 2 along with it.
        const Case cases[] = {
            { "no read-only service, nothing selected", false, {}, {}, true, false },
            { "no read-only service", false, Ids({ 3 }), {}, true, true },
            { "nothing selected", true, {}, {}, false, true },
            { "a top-level entity under a read-only world", true, Ids({ 2 }), { 0, 2 }, true, true },
            { "a child of a read-only parent", true, Ids({ 2, 3 }), { 1 }, false, false },
            { "a child of a writable parent", true, Ids({ 3 }), { 2 }, true, true },
        };
        for (const Case& c : cases)
        {
            // The service lives for one row only, so the rows without it really run with none. It
            // must exist before Select(), which makes the actions recompute their state.
            std::unique_ptr<ReadOnlyEntities> readOnly = c.m_readOnlyService ? std::make_unique<ReadOnlyEntities>() : nullptr;
            if (readOnly)
            {
                readOnly->m_readOnly = c.m_readOnly;
            }
            Select(c.m_selection);
            EXPECT_EQ(Enabled("zeno.action.edit.duplicate"), c.m_enabled) << c.m_name;
            EXPECT_EQ(Enabled("zeno.action.edit.delete"), c.m_enabled) << c.m_name;

            // Cleared after selecting, so that only what the triggered action does is compared.
            m_editor.m_log.clear();
            m_world.m_host.m_undoSteps.clear();
            // Triggering by identifier runs the handler even when the action is disabled, as the
            // row with nothing selected shows. The handler's own check is what this exercises.
            Actions().TriggerAction("zeno.action.edit.duplicate");
            EXPECT_EQ(m_editor.m_log, (c.m_duplicates ? std::vector<std::string>{ "duplicate" } : std::vector<std::string>{})) << c.m_name;
            // A refused duplicate must not leave an empty undo step behind.
            EXPECT_EQ(m_world.m_host.m_undoSteps, (c.m_duplicates ? std::vector<std::string>{ "创建副本" } : std::vector<std::string>{}))
                << c.m_name;
        }

        // As the user meets it: Ctrl+D on a duplicable selection.
        ReadOnlyEntities readOnly;
        Select(Ids({ 1 }));
        m_editor.m_log.clear();
        // Unlike a trigger by identifier, a typed chord works only on an enabled action, so this
        // covers the enabled state and the handler together.
        Type("Ctrl+D");
        EXPECT_EQ(m_editor.m_log, std::vector<std::string>{ "duplicate" });
    }

    TEST_F(TransformSelectionActionsTest, DeleteRemovesTheSelectionAndItsOverridesAndIsOffWhilePickingAnEntity)
    {
        Select(Ids({ 1, 2 }));
        // Both parts of the pivot are overridden, so that the check after deleting fails if either
        // of them is left over.
        Selection().OverrideManipulatorTranslation(VQ::Vector3(0.0f, 0.0f, 9.0f));
        Selection().OverrideManipulatorOrientation(VQ::Quaternion::CreateRotationZ(1.0f));

        SetPickMode(true);
        EXPECT_FALSE(Enabled("zeno.action.edit.delete"));
        // A disabled delete also disappears from the context menu; duplicate stays.
        EXPECT_EQ(MenuEntries(Menus[3]), (std::vector<std::string>{ "创建副本", "切换枢轴位置" }));
        // Delete guards itself against pick mode in its handler as well, so triggering it by
        // identifier changes nothing.
        Actions().TriggerAction("zeno.action.edit.delete");
        EXPECT_TRUE(m_editor.m_log.empty());
        EXPECT_EQ(Sorted(Selection().GetSelectedEntityIds()), Ids({ 1, 2 }));

        SetPickMode(false);
        // Checked before typing, because a chord on a disabled action would do nothing and the
        // failures below would not say why.
        ASSERT_TRUE(Enabled("zeno.action.edit.delete"));
        m_world.m_host.m_undoSteps.clear();
        Type("Delete");
        EXPECT_EQ(m_editor.m_log, std::vector<std::string>{ "delete 1 2" });
        // No m_onDelete is set here, so the editor's side leaves the selection alone. It is the
        // action that empties it.
        EXPECT_TRUE(Selection().GetSelectedEntityIds().empty());
        EXPECT_FALSE(Selection().GetPivotOverrideFrame().HasTransformOverride());
        EXPECT_EQ(m_world.m_host.m_undoSteps, std::vector<std::string>{ "删除" });
    }

    TEST_F(TransformSelectionActionsTest, DeleteEmptiesTheSelectionEvenWhenNobodyDeletes)
    {
        // From here the lookup of the entity API finds nothing, and the action has to finish
        // without it.
        VQ::Interface<EditorEntityAPI>::Unregister(&m_editor);
        Select(Ids({ 1 }));
        Selection().OverrideManipulatorTranslation(VQ::Vector3(0.0f, 0.0f, 9.0f));
        Selection().OverrideManipulatorOrientation(VQ::Quaternion::CreateRotationZ(1.0f));
        m_world.m_host.m_undoSteps.clear();
        Actions().TriggerAction("zeno.action.edit.delete");
        EXPECT_TRUE(Selection().GetSelectedEntityIds().empty());
        EXPECT_FALSE(Selection().GetPivotOverrideFrame().HasTransformOverride());
        EXPECT_EQ(m_world.m_host.m_undoSteps, std::vector<std::string>{ "删除" });
        // Registered again for the destructor of EditorServices, which unregisters it. The checks
        // above are non-fatal, so this line is reached even if they fail.
        VQ::Interface<EditorEntityAPI>::Register(&m_editor);
    }

    TEST_F(TransformSelectionActionsTest, SelectAllAddsEverySelectableEditorEntityAndInvertTakesTheOthers)
    {
        // 5 is locked but selected already; select all keeps it, invert drops it and never takes it.
        Select(Ids({ 1, 5 }));
        // The override gives the undo below something to restore besides the entity ids.
        Selection().OverrideManipulatorTranslation(VQ::Vector3(0.0f, 0.0f, 9.0f));
        m_world.m_host.m_undoSteps.clear();
        Type("Ctrl+A");
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 1, 2, 3, 5 }));
        // The host and the selection each keep their own set of ids. Both are checked, because an
        // action has to change them together.
        EXPECT_EQ(Sorted(Selection().GetSelectedEntityIds()), Ids({ 1, 2, 3, 5 }));
        EXPECT_EQ(m_world.m_host.m_undoSteps, std::vector<std::string>{ "选择所有" });
        ASSERT_TRUE(Selection().GetManipulatorTransform().has_value());

        // Undo gives back the selection and the overridden manipulator it had.
        m_world.m_host.Undo();
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 1, 5 }));
        // Fatal, because the next line dereferences the optional manipulator transform.
        ASSERT_TRUE(Selection().GetPivotOverrideFrame().HasTranslationOverride());
        EXPECT_TRUE(Near(Selection().GetManipulatorTransform()->GetTranslation(), VQ::Vector3(0.0f, 0.0f, 9.0f)));

        // From { 1, 5 } the candidates are 1, 2 and 3, as 4 is outside the editor's context and 5
        // is locked. Taking away the selected 1 leaves { 2, 3 }.
        Type("Ctrl+Shift+I");
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 2, 3 }));
        EXPECT_EQ(Sorted(Selection().GetSelectedEntityIds()), Ids({ 2, 3 }));
        EXPECT_EQ(m_world.m_host.m_undoSteps.back(), "反转选择");
        // Inverting { 2, 3 } gives { 1 } and not { 1, 5 }: once dropped, the locked entity does
        // not come back, so two inversions need not restore the start.
        Type("Ctrl+Shift+I");
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 1 }));
        // If deselecting and selecting were separate steps, a single undo would stop at an empty
        // selection and not at { 2, 3 }.
        m_world.m_host.Undo();
        EXPECT_EQ(Sorted(m_world.m_host.m_selection), Ids({ 2, 3 })) << "an inversion is undone as one step";

        Type("Esc");
        EXPECT_TRUE(m_world.m_host.m_selection.empty());
        EXPECT_TRUE(Selection().GetSelectedEntityIds().empty());
        EXPECT_EQ(m_world.m_host.m_undoSteps.back(), "Deselect Entities");
    }

    TEST_F(TransformSelectionActionsTest, HideShowLockAndUnlockChangeTheSelectionUnderTwoUndoNames)
    {
        Select(Ids({ 1, 2 }));
        struct Case
        {
            const char* m_keys; //!< null: reached by identifier
            const char* m_identifier;
            std::vector<std::string> m_changes;
            const char* m_undoName;
        };
        // The rows build on each other: each show or unlock takes back the row before it. Showing
        // is recorded under the undo name of hiding, and unlocking under that of locking.
        const Case cases[] = {
            { "H", "zeno.action.edit.hideSelection", { "hide 1", "hide 2" }, "隐藏选择" },
            { nullptr, "zeno.action.edit.showSelection", { "show 1", "show 2" }, "隐藏选择" },
            { "L", "zeno.action.edit.lockSelection", { "lock 1", "lock 2" }, "锁定选择" },
            { nullptr, "zeno.action.edit.unlockSelection", { "unlock 1", "unlock 2" }, "锁定选择" },
        };
        for (const Case& c : cases)
        {
            m_flagLog.clear();
            m_world.m_host.m_undoSteps.clear();
            m_world.m_host.m_dirty.clear();
            if (c.m_keys)
            {
                Type(c.m_keys);
            }
            else
            {
                Actions().TriggerAction(c.m_identifier);
            }
            // The order in which a handler visits the selected entities is not part of the check,
            // so the log is sorted to match the sorted table.
            std::sort(m_flagLog.begin(), m_flagLog.end());
            EXPECT_EQ(m_flagLog, c.m_changes) << c.m_identifier;
            EXPECT_EQ(m_world.m_host.m_undoSteps, std::vector<std::string>{ c.m_undoName }) << c.m_identifier;
            // Each changed entity must be marked dirty.
            EXPECT_EQ(Sorted(m_world.m_host.m_dirty), Ids({ 1, 2 })) << c.m_identifier;
        }
        EXPECT_TRUE(Selection().GetManipulatorTransform().has_value()) << "unlocked and shown again: the manipulators are back";
    }

    //! Does what it was told, once, on hearing that the selection or the visibility or lock of an entity changed.
    struct ActOnceOnChange
        : EditorEntityVisibilityNotificationBus::MultiHandler
        , EditorEntityLockComponentNotificationBus::MultiHandler
        , ToolsApplicationEventBus::Handler
    {
        // The flag buses are addressed by entity, so only changes to the given entities are heard.
        // Selection changes come over an unaddressed bus and are heard for any entity. Create this
        // after Select(), or that selection uses up the single action.
        explicit ActOnceOnChange(const EntityIdList& entityIds)
        {
            for (const VQ::EntityId& entityId : entityIds)
            {
                EditorEntityVisibilityNotificationBus::MultiHandler::BusConnect(entityId);
                EditorEntityLockComponentNotificationBus::MultiHandler::BusConnect(entityId);
            }
            ToolsApplicationEventBus::Handler::BusConnect();
        }
        ~ActOnceOnChange() override
        {
            EditorEntityVisibilityNotificationBus::MultiHandler::BusDisconnect();
            EditorEntityLockComponentNotificationBus::MultiHandler::BusDisconnect();
            ToolsApplicationEventBus::Handler::BusDisconnect();
        }
        void OnEntityVisibilityChanged(bool) override { Act(); }
        void OnEntityLockChanged(bool) override { Act(); }
        void AfterEntitySelectionChanged(const EntityIdList&, const EntityIdList&) override { Act(); }
        void Act()
        {
            if (m_then)
            {
                // m_then is emptied before the call, so changes made by the action itself find
                // nothing to run and cannot recurse. The function lives in a temporary until it
                // returns, even if m_then is assigned meanwhile.
                std::exchange(m_then, nullptr)();
            }
        }
        std::function<void()> m_then;
    };

    // A listener of the first change a handler makes may end the selection the handler works for: the rest of the
    // handler does not reach into it.
    TEST_F(TransformSelectionActionsTest, ASelectionEndedByAListenerOfItsHandlersChangesIsNotUsedAfterwards)
    {
        // Freed memory is overwritten while this lives, so a handler that reads the destroyed
        // selection meets garbage and not the plausible old contents.
        const VqTest::ScopedFreedMemoryPoison poison;
        // The number is the count of flag changes expected. Hiding entities 1 and 2 must log two
        // changes, although the selection is destroyed during the first; the other actions touch
        // no flags.
        const std::pair<const char*, size_t> cases[] = {
            { "zeno.action.edit.hideSelection", 2 },
            { "zeno.action.edit.lockSelection", 2 },
            { "zeno.action.edit.selectAll", 0 },
            { "zeno.action.edit.invertSelection", 0 },
            { "zeno.action.edit.delete", 0 },
            { "zeno.action.edit.deselectAll", 0 },
        };
        // Deleting takes the deleted entities out of the editor's selection, which its listeners hear of.
        m_editor.m_onDelete = [this] { m_world.m_host.SetSelectedEntities({}); };
        for (const auto& [identifier, flagChanges] : cases)
        {
            SCOPED_TRACE(identifier);
            // The listener of the previous row destroyed the selection, so each row needs a new
            // one.
            m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
            // Comes before the listener is created, so that this selection change does not trigger
            // it.
            Select(Ids({ 1, 2 }));
            m_flagLog.clear();
            ActOnceOnChange listener(Ids({ 1, 2 }));
            listener.m_then = [this] { m_selection.reset(); };
            Actions().TriggerAction(identifier);
            // Also proves that the row tested anything: if the action had announced no change, the
            // selection would still be alive.
            EXPECT_EQ(m_selection, nullptr) << "the listener heard of a change";
            EXPECT_EQ(m_flagLog.size(), flagChanges) << "every selected entity is changed";
        }
        // Puts the editor's side back to its plain answer, as the callback changes the host's
        // selection on every delete.
        m_editor.m_onDelete = nullptr;
    }

    // The listener of a handler's first change triggers the same action again, as a bound key repeating would: the
    // nested run and the outer one together change each entity once per run and leave no freed state behind.
    TEST_F(TransformSelectionActionsTest, AnActionTriggeredAgainFromAListenerOfItsOwnChangeRunsSoundly)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        const struct
        {
            const char* m_identifier;
            std::vector<std::string> m_editorLog;
            EntityIdList m_selectedAfter;
        } rows[] = {
            { "zeno.action.edit.hideSelection", {}, Ids({ 1, 2 }) },
            { "zeno.action.edit.lockSelection", {}, Ids({ 1, 2 }) },
            { "zeno.action.edit.selectAll", {}, Ids({ 1, 2, 3, 5 }) },
            // Inverted twice: back where it began.
            { "zeno.action.edit.invertSelection", {}, Ids({ 1, 2 }) },
            // The nested run finds nothing left to delete: no entity is asked for twice.
            { "zeno.action.edit.delete", { "delete 1 2", "delete" }, {} },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_identifier);
            m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
            // Earlier rows hide and lock entities 1 and 2, which would change what select all and
            // invert may take. The fields are written directly, so nothing is logged or announced.
            // Entity 5 is unlocked as well, so select all is expected to include it.
            for (VQ::u64 id = 1; id <= 5; ++id)
            {
                m_world[id].m_visible = true;
                m_world[id].m_locked = false;
            }
            Select(Ids({ 1, 2 }));
            m_editor.m_log.clear();
            // Entities 3 and 5 are included, since the actions that reach beyond the selection may
            // touch them; 4 is no editor entity.
            ActOnceOnChange listener(Ids({ 1, 2, 3, 5 }));
            const char* identifier = row.m_identifier;
            // The nested run happens inside the outer one, at its first announced change. It is
            // the only one, as the listener acts once. Inverting thus goes from { 1, 2 } to { 3, 5
            // } and back to { 1, 2 }.
            listener.m_then = [identifier] { Actions().TriggerAction(identifier); };
            // Deleting takes the deleted entities out of the editor's selection, which the listener hears of.
            m_editor.m_onDelete = [this] { m_world.m_host.SetSelectedEntities({}); };
            Actions().TriggerAction(identifier);
            m_editor.m_onDelete = nullptr;
            // For delete the outer run logs "delete 1 2", the editor's side then empties the
            // selection, and the listener starts the nested run, which logs the bare "delete".
            EXPECT_EQ(m_editor.m_log, row.m_editorLog);
            EXPECT_EQ(Sorted(m_world.m_host.m_selection), row.m_selectedAfter);
            // Checked beside the host's selection, because interleaved runs could leave the two
            // sets apart.
            EXPECT_EQ(Sorted(Selection().GetSelectedEntityIds()), row.m_selectedAfter);
        }
    }

    // A click on another entity deselects everything first: a listener of that change may end the selection, and the
    // click then selects nothing in it.
    TEST_F(TransformSelectionActionsTest, ASelectionEndedWhileAClickDeselectsIsNotUsedAfterwards)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
        Select(Ids({ 1, 2 }));
        ActOnceOnChange listener(Ids({ 1, 2 }));
        listener.m_then = [this] { m_selection.reset(); };
        // The raw pointer serves only to make the call. It dangles as soon as the listener resets
        // m_selection, so it must not be used after the next line.
        EditorTransformComponentSelection* selection = m_selection.get();
        // Entity 3 is not selected, so the click first deselects 1 and 2. That change wakes the
        // listener, which destroys the object this very call runs on.
        selection->ChangeSelectedEntity(Ids({ 3 }).front());
        EXPECT_EQ(m_selection, nullptr) << "the listener heard of the deselection";
    }

    TEST_F(TransformSelectionActionsTest, ShowAllAndUnlockAllReachEveryEditorEntity)
    {
        // Nothing is selected here, so the changes cannot come from a selection. Only 5 was
        // locked, yet all four are expected, because the request goes to each entity whatever its
        // state.
        const std::pair<const char*, std::vector<std::string>> cases[] = {
            { "Ctrl+Shift+H", { "show 1", "show 2", "show 3", "show 5" } },
            { "Ctrl+Shift+L", { "unlock 1", "unlock 2", "unlock 3", "unlock 5" } },
        };
        for (const auto& [keys, changes] : cases)
        {
            m_flagLog.clear();
            m_world.m_host.m_undoSteps.clear();
            Type(keys);
            std::sort(m_flagLog.begin(), m_flagLog.end());
            EXPECT_EQ(m_flagLog, changes) << keys;
            // One step for the whole action, not one per entity.
            EXPECT_EQ(m_world.m_host.m_undoSteps.size(), 1u) << keys;
        }
        // The steps are cleared in each pass, so what is left is the single step of the last one,
        // the unlocking.
        EXPECT_EQ(m_world.m_host.m_undoSteps.front(), "解锁所有");
        EXPECT_FALSE(m_world[5].m_locked);
    }

    TEST_F(TransformSelectionActionsTest, TheModeKeysSwitchTheTransformModeAndTheCheckedActionFollows)
    {
        // Translation comes last because a new selection starts in it: with "1" first, a key that
        // did nothing would pass.
        const std::pair<const char*, Mode> cases[] = { { "2", Mode::Rotation }, { "3", Mode::Scale }, { "1", Mode::Translation } };
        const char* const modeActions[] = { "zeno.action.edit.transform.rotate", "zeno.action.edit.transform.move",
            "zeno.action.edit.transform.scale" };
        for (const auto& [keys, mode] : cases)
        {
            Type(keys);
            EXPECT_EQ(Selection().GetTransformMode(), mode) << keys;
            // Rotation 0, Translation 1, Scale 2: the index of the mode's action above.
            for (int index = 0; index < 3; ++index)
            {
                // Exactly one action may be checked. After "2" the mode is Rotation, so index 0 is
                // checked and 1 and 2 are not.
                EXPECT_EQ(ActionOf(modeActions[index])->isChecked(), index == static_cast<int>(mode)) << keys << " " << modeActions[index];
            }
        }
    }

    TEST_F(TransformSelectionActionsTest, ResetTransformResetsWhatTheModeEdits)
    {
        // A child: a root entity has no parent origin to reset its translation to.
        TestEntity& entity = m_world[3];
        // Every part differs from its reset value, so a reset that touches too much or too little
        // shows up.
        const VQ::Transform edited(VQ::Vector3(5.0f, 1.0f, 2.0f), VQ::Quaternion::CreateRotationZ(0.7f), 2.0f);
        struct Case
        {
            const char* m_modeKey;
            VQ::Transform m_reset;
        };
        // Each row replaces one part and keeps the other two: in translation mode the origin is
        // expected with the rotation and the scale of 2 unchanged.
        const Case cases[] = {
            { "1", VQ::Transform(VQ::Vector3::CreateZero(), edited.GetRotation(), 2.0f) },
            { "2", VQ::Transform(edited.GetTranslation(), VQ::Quaternion::CreateIdentity(), 2.0f) },
            { "3", VQ::Transform(edited.GetTranslation(), edited.GetRotation(), 1.0f) },
        };
        Select(Ids({ 3 }));
        for (const Case& c : cases)
        {
            // Set anew in each pass, as the pass before has reset one part. The mode key must then
            // come before "R", which acts on the current mode.
            entity.m_transform.SetLocal(edited);
            Type(c.m_modeKey);
            Type("R");
            const VQ::Transform local = entity.m_transform.GetLocalTM();
            EXPECT_TRUE(Near(local.GetTranslation(), c.m_reset.GetTranslation())) << c.m_modeKey;
            EXPECT_TRUE(local.GetRotation().IsClose(c.m_reset.GetRotation(), 1e-4f)) << c.m_modeKey;
            EXPECT_NEAR(local.GetUniformScale(), c.m_reset.GetUniformScale(), 1e-4f) << c.m_modeKey;
        }
    }

    TEST_F(TransformSelectionActionsTest, ResetManipulatorClearsTheModesOverrideAndInScaleModeOnlyTheViewScale)
    {
        Select(Ids({ 2 }));
        const auto overridesNow = [this]()
        {
            const OptionalFrame& frame = Selection().GetPivotOverrideFrame();
            return std::make_pair(frame.HasTranslationOverride(), frame.HasOrientationOverride());
        };
        struct Case
        {
            const char* m_modeKey;
            // Translation first, then orientation, in the order overridesNow() returns them.
            std::pair<bool, bool> m_overridesAfter;
            double m_viewScaleAfter;
        };
        // In move mode only the translation override goes, in rotate mode only the orientation
        // override, and the view scale stays at 3. In scale mode both overrides stay and the view
        // scale returns from 3 to 1.
        const Case cases[] = { { "1", { false, true }, 3.0 }, { "2", { true, false }, 3.0 }, { "3", { true, true }, 1.0 } };
        for (const Case& c : cases)
        {
            Type(c.m_modeKey);
            // All three values are set again in each pass, so that every row starts from a scale
            // of 3 and both overrides, whatever the row before cleared.
            SetManipulatorViewBaseScale(3.0f);
            Selection().OverrideManipulatorTranslation(VQ::Vector3(0.0f, 0.0f, 9.0f));
            Selection().OverrideManipulatorOrientation(VQ::Quaternion::CreateRotationZ(1.0f));
            const VQ::Transform before = m_world[2].m_transform.GetLocalTM();
            Type("Ctrl+R");
            EXPECT_EQ(overridesNow(), c.m_overridesAfter) << c.m_modeKey;
            double viewScale = 0.0;
            // The view scale is a stored preference and not part of the selection, so it is read
            // from the fixture's own settings registry. Fatal, since viewScale would otherwise be
            // compared at its initial 0.
            ASSERT_TRUE(m_settings->Get(viewScale, "/Vantor/Preferences/Editor/Manipulator/ViewBaseScale"));
            EXPECT_DOUBLE_EQ(viewScale, c.m_viewScaleAfter) << c.m_modeKey;
            EXPECT_TRUE(m_world[2].m_transform.GetLocalTM().IsClose(before)) << "no entity moves";
        }
    }

    TEST_F(TransformSelectionActionsTest, TogglePivotSwitchesBetweenTheObjectAndTheCentre)
    {
        Select(Ids({ 1 }));
        // A new selection starts with the object pivot, so the first press leads to the centre and
        // the second one back.
        Type("P");
        EXPECT_EQ(Selection().GetPivotMode(), EditorTransformComponentSelectionRequests::Pivot::Center);
        Type("P");
        EXPECT_EQ(Selection().GetPivotMode(), EditorTransformComponentSelectionRequests::Pivot::Object);
    }

    TEST_F(TransformSelectionActionsTest, MoveUpAndDownNeedExactlyOneSelectedEntityAndAskItsParent)
    {
        ChildOrder order(1, m_flagLog);
        order.m_movable = { 3 };
        // Two selected entities disable the moves even though 3 alone could move. Entity 2 alone
        // is disabled as well, because order answers only for the children of entity 1.
        const std::pair<EntityIdList, bool> cases[] = { { {}, false }, { Ids({ 3 }), true }, { Ids({ 3, 2 }), false }, { Ids({ 2 }), false } };
        for (const auto& [selection, enabled] : cases)
        {
            Select(selection);
            EXPECT_EQ(Enabled("zeno.action.entitySorting.moveUp"), enabled) << selection.size();
            EXPECT_EQ(Enabled("zeno.action.entitySorting.moveDown"), enabled) << selection.size();
            m_flagLog.clear();
            m_world.m_host.m_undoSteps.clear();
            Actions().TriggerAction("zeno.action.entitySorting.moveUp");
            Actions().TriggerAction("zeno.action.entitySorting.moveDown");
            // The undo steps depend on the number of selected entities, not on whether the move is
            // possible. With entity 2 alone both steps are recorded although the log stays empty.
            const bool single = selection.size() == 1;
            // Entity 2 has no parent that answers: the request is made and nobody moves it.
            EXPECT_EQ(m_flagLog, (enabled ? std::vector<std::string>{ "up 3", "down 3" } : std::vector<std::string>{})) << selection.size();
            EXPECT_EQ(m_world.m_host.m_undoSteps,
                (single ? std::vector<std::string>{ "Move Entity Up", "Move Entity Down" } : std::vector<std::string>{}))
                << selection.size();
        }
    }

    TEST_F(TransformSelectionActionsTest, ActionsFindTheLiveSelectionAndDoNothingWhileThereIsNone)
    {
        Select(Ids({ 1 }));
        // The checked state is refreshed on request. Without this update the Qt action would still
        // show the state from its last refresh.
        ASSERT_TRUE(Actions().UpdateAction("zeno.action.edit.transform.move").IsSuccess());
        ASSERT_TRUE(ActionOf("zeno.action.edit.transform.move")->isChecked()) << "the live selection moves";
        m_selection.reset();
        // The actions outlive the selection that registered them, so updating one still succeeds;
        // its callback has to cope with there being no selection.
        ASSERT_TRUE(Actions().UpdateAction("zeno.action.edit.transform.move").IsSuccess());
        EXPECT_FALSE(ActionOf("zeno.action.edit.transform.move")->isChecked()) << "no selection: no mode is checked";
        for (const char* keys : { "Ctrl+A", "Ctrl+Shift+I", "P", "R", "Ctrl+R", "H", "L", "Delete", "2", "Esc" })
        {
            Type(keys);
        }
        // Destroying the selection object does not deselect anything in the host, and none of the
        // keys may change that.
        EXPECT_EQ(m_world.m_host.m_selection, Ids({ 1 }));
        EXPECT_TRUE(m_flagLog.empty());
        EXPECT_TRUE(m_editor.m_log.empty());

        // A later selection is reached by the actions the first one registered.
        m_selection = std::make_unique<EditorTransformComponentSelection>(&m_world.m_cache);
        // No registration round follows the new selection, so a reaction to the key means that the
        // action looks up the live selection when it runs and holds no pointer to the first.
        Type("3");
        EXPECT_EQ(Selection().GetTransformMode(), Mode::Scale);
        EXPECT_TRUE(ActionOf("zeno.action.edit.transform.scale")->isChecked());
        Type("H");
        // Nothing was selected after the new object was built, so it must have taken over entity 1
        // from the host's selection.
        EXPECT_EQ(m_flagLog, std::vector<std::string>{ "hide 1" });
    }
} // namespace
