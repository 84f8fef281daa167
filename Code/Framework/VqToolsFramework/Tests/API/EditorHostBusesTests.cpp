/*
 * Drives the buses between the tools framework and an editor host, first with nobody connected and
 * then with a small in-memory host. Requests go out by Broadcast, BroadcastResult or Event, and
 * the handlers answer from plain public fields that the tests set and read directly. Handlers
 * connect in their constructors and disconnect in their destructors, so the scope of a local
 * object decides whether a bus has a listener. The console test uses an Interface slot instead of
 * a bus, so there registering and unregistering are done by hand.
 */
#include <VqToolsFramework/API/EditorPythonConsoleInterface.h>
#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ViewPaneSettings.h>
#include <VqToolsFramework/API/EditorSettingsAPIBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework;

    // One object stands on three buses at once, so a request on any of them ends in the same
    // fields. Callbacks and categories it is given are dropped.
    class Host
        : public ToolsApplicationRequestBus::Handler
        , public EditorRequestBus::Handler
        , public EditorSettingsAPIBus::Handler
    {
    public:
        Host()
        {
            // The calls are qualified because each of the three bases brings its own BusConnect,
            // and a bare name would be ambiguous.
            ToolsApplicationRequestBus::Handler::BusConnect();
            EditorRequestBus::Handler::BusConnect();
            EditorSettingsAPIBus::Handler::BusConnect();
        }
        ~Host() override
        {
            // The destructor body runs before the members are destroyed, so no request can arrive
            // at a list that is already gone.
            ToolsApplicationRequestBus::Handler::BusDisconnect();
            EditorRequestBus::Handler::BusDisconnect();
            EditorSettingsAPIBus::Handler::BusDisconnect();
        }

        // Ids are appended as they come: the same entity sent twice is listed twice.
        void AddDirtyEntity(VQ::EntityId id) override { m_dirty.push_back(id); }
        bool IsDuringUndoRedo() override { return m_undoing; }
        // There is no undo stack behind this host, so a new batch is null, and ResumeUndoBatch
        // just hands back the batch it was given.
        UndoSystem::URSequencePoint* BeginUndoBatch(const char*) override { return nullptr; }
        UndoSystem::URSequencePoint* ResumeUndoBatch(UndoSystem::URSequencePoint* batch, const char*) override { return batch; }
        bool EndUndoBatch() override { return true; }
        EntityIdList GetSelectedEntities() override { return m_selected; }
        EntityIdList GetHighlightedEntities() override { return {}; }

        // Only the last pane is kept: a second call overwrites the name and settings of the first.
        void AddViewPane(const char* name, const char*, const ViewPaneSettings& settings, const WidgetCreationFunc&) override
        {
            m_paneName = name;
            m_paneSettings = settings;
        }
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return "Icons/Entity.svg"; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }

        VQStd::vector<VQStd::string> BuildSettingsList() override { return {"/Editor/Palette"}; }
        SettingOutcome GetValue(VQStd::string_view path) override
        {
            if (path == "/Editor/Palette")
            {
                return SettingOutcome::Success(VQStd::any(1));
            }
            // The failure text carries the path asked for, which lets a test see that the argument
            // arrived whole.
            return SettingOutcome::Failure("no setting at " + VQStd::string(path));
        }
        // Stores nothing and ignores the value. Setting "/Editor/Palette" to 5 succeeds, yet
        // GetValue still gives 1; an unknown path fails just as reading it does.
        SettingOutcome SetValue(VQStd::string_view path, const VQStd::any&) override { return GetValue(path); }
        int GetConsolePalette() override { return 1; }
        VQ::u64 GetMaxNumberOfItemsShownInSearchView() override { return 20; }

        bool m_undoing = false;
        EntityIdList m_dirty;
        EntityIdList m_selected;
        VQStd::string m_paneName;
        ViewPaneSettings m_paneSettings;
    };

    // BroadcastResult writes to its result only when a handler answers. The starting values
    // therefore differ from the answers of Host (palette 0 against 1, search results 50 against
    // 20), so a stray answer would show.
    TEST(EditorHostBuses, WithoutAHostRequestsDoNothingAndResultsKeepTheirInitialValues)
    {
        EXPECT_FALSE(UndoRedoOperationInProgress());

        // The list starts with an entry, because an empty one could not tell "left alone" from
        // "cleared".
        EntityIdList selected{VQ::EntityId(7)};
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
        EXPECT_EQ(selected, EntityIdList{VQ::EntityId(7)});

        VQStd::string icon = "unchanged";
        EditorRequestBus::BroadcastResult(icon, &EditorRequests::GetDefaultEntityIcon);
        EXPECT_EQ(icon, "unchanged");

        int palette = 0;
        EditorSettingsAPIBus::BroadcastResult(palette, &EditorSettingsAPIRequests::GetConsolePalette);
        EXPECT_EQ(palette, 0);
        VQ::u64 searchResults = 50;
        EditorSettingsAPIBus::BroadcastResult(searchResults, &EditorSettingsAPIRequests::GetMaxNumberOfItemsShownInSearchView);
        EXPECT_EQ(searchResults, 50u);
        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, VQ::EntityId(7));
    }

    TEST(EditorHostBuses, AHostAnswersWhatItKeeps)
    {
        Host host;
        // Connecting alone must not change the answer; only the m_undoing flag does.
        EXPECT_FALSE(UndoRedoOperationInProgress());
        host.m_undoing = true;
        EXPECT_TRUE(UndoRedoOperationInProgress());

        host.m_selected = {VQ::EntityId(3), VQ::EntityId(4)};
        EntityIdList selected;
        ToolsApplicationRequestBus::BroadcastResult(selected, &ToolsApplicationRequests::GetSelectedEntities);
        EXPECT_EQ(selected, host.m_selected);

        ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::AddDirtyEntity, VQ::EntityId(9));
        EXPECT_EQ(host.m_dirty, EntityIdList{VQ::EntityId(9)});

        EditorRequestBus::Broadcast(&EditorRequests::AddViewPane, "Pane", "Other", ViewPaneSettings{}, WidgetCreationFunc{});
        EXPECT_EQ(host.m_paneName, "Pane");
        // The settings were passed as ViewPaneSettings{}, so these are the defaults of the type:
        // position 50, 50 and size 1000 by 800.
        EXPECT_EQ(host.m_paneSettings.m_paneRect, QRect(50, 50, 1000, 800));
        EXPECT_FALSE(host.m_paneSettings.m_hostOption);

        // Starting from a failure means that a success can only have come from the host.
        EditorSettingsAPIRequests::SettingOutcome value = EditorSettingsAPIRequests::SettingOutcome::Failure("no host");
        EditorSettingsAPIBus::BroadcastResult(value, &EditorSettingsAPIRequests::GetValue, "/Editor/Palette");
        ASSERT_TRUE(value.IsSuccess());
        // any_cast needs the exact stored type: the host puts an int in the any, and asking for
        // another integer type would throw.
        EXPECT_EQ(std::any_cast<int>(value.GetValue()), 1);
        // The same variable is used again, so this also shows that a failure replaces an earlier
        // success.
        EditorSettingsAPIBus::BroadcastResult(value, &EditorSettingsAPIRequests::GetValue, "/Editor/Missing");
        ASSERT_FALSE(value.IsSuccess());
        EXPECT_EQ(value.GetError(), "no setting at /Editor/Missing");

        VQ::u64 searchResults = 50;
        EditorSettingsAPIBus::BroadcastResult(searchResults, &EditorSettingsAPIRequests::GetMaxNumberOfItemsShownInSearchView);
        EXPECT_EQ(searchResults, 20u);
    }

    TEST(EditorHostBuses, AnAccentReachesOnlyTheEntityItIsAddressedTo)
    {
        // Each handler connects under an entity id, and Event delivers to the handlers at that one
        // address, unlike Broadcast.
        struct EntityAccent : ComponentEntityEditorRequestBus::Handler
        {
            explicit EntityAccent(VQ::EntityId id) { BusConnect(id); }
            ~EntityAccent() override { BusDisconnect(); }
            void SetAccent(ComponentEntityAccentType accent) override { m_accent = accent; }
            ComponentEntityAccentType m_accent = ComponentEntityAccentType::None;
        };
        EntityAccent first(VQ::EntityId(1));
        EntityAccent second(VQ::EntityId(2));
        ComponentEntityEditorRequestBus::Event(VQ::EntityId(2), &ComponentEntityEditorRequests::SetAccent, ComponentEntityAccentType::ParentSelected);
        // None is also the starting value, so the first handler was not called at all.
        EXPECT_EQ(first.m_accent, ComponentEntityAccentType::None);
        EXPECT_EQ(second.m_accent, ComponentEntityAccentType::ParentSelected);
    }

    // Two listeners are needed here: with one, a bus that stopped after its first handler would
    // pass too.
    TEST(EditorHostBuses, TheSelectionChangeReachesEveryListener)
    {
        struct Listener : ToolsApplicationEventBus::Handler
        {
            Listener() { BusConnect(); }
            ~Listener() override { BusDisconnect(); }
            void AfterEntitySelectionChanged(const EntityIdList& selected, const EntityIdList& deselected) override
            {
                m_selected = selected;
                m_deselected = deselected;
            }
            void InvalidatePropertyDisplay(PropertyModificationRefreshLevel level) override { m_level = level; }
            EntityIdList m_selected, m_deselected;
            PropertyModificationRefreshLevel m_level = RefreshNone;
        };
        Listener a, b;
        // Different ids for the two lists (5 selected, 6 deselected) would expose swapped
        // arguments.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::AfterEntitySelectionChanged,
                                            EntityIdList{VQ::EntityId(5)}, EntityIdList{VQ::EntityId(6)});
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshEntireTree);
        for (const Listener* listener : {&a, &b})
        {
            EXPECT_EQ(listener->m_selected, EntityIdList{VQ::EntityId(5)});
            EXPECT_EQ(listener->m_deselected, EntityIdList{VQ::EntityId(6)});
            EXPECT_EQ(listener->m_level, RefreshEntireTree);
        }
    }

    TEST(EditorHostBuses, TheConsoleListsScriptFunctionsOnlyWhenOneIsRegistered)
    {
        // The slot has to be empty at the start, so a console left registered by an earlier test
        // fails here.
        EXPECT_EQ(VQ::Interface<EditorPythonConsoleInterface>::Get(), nullptr);
        struct Console : EditorPythonConsoleInterface
        {
            VQStd::string GetPythonTypeName(const VQ::BehaviorParameter&) const override { return {}; }
            void CollectScriptFunctions(ScriptFunctionInfoList& functions) const override
            {
                functions.push_back({"editor", "open_level", "Opens a level."});
            }
        } console;
        VQ::Interface<EditorPythonConsoleInterface>::Register(&console);
        // The list already holds one entry to show that collecting appends: "kept" stays at index
        // 0 and open_level lands at index 1, two in all.
        ScriptFunctionInfoList functions{{"kept", "kept", ""}};
        VQ::Interface<EditorPythonConsoleInterface>::Get()->CollectScriptFunctions(functions);
        // Unregistering comes before the assertions, because a failed ASSERT returns at once and
        // would leave the slot pointing at a local object.
        VQ::Interface<EditorPythonConsoleInterface>::Unregister(&console);
        ASSERT_EQ(functions.size(), 2u);
        EXPECT_EQ(functions[1].m_functionName, "open_level");
        EXPECT_EQ(functions[0].m_moduleName, "kept");
    }
} // namespace
