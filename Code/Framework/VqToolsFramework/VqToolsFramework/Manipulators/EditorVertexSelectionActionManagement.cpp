/*
 * Drives three editor actions from one table that links each action to a request on the vertex
 * selection bus. Registration walks the table to create the actions with their enabled state and
 * hot keys, and menu binding walks it again by the same identifiers. A triggered action looks up
 * the component mode collection, takes a snapshot of the active components and sends each of them
 * the table row's request. The enabled states all rest on one question, whether the selection is
 * empty, and are tied to one shared updater, which has to be registered before an action is added
 * to it.
 */
#include <VqToolsFramework/Manipulators/EditorVertexSelectionActionManagement.h>

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/EditorActionIdentifiers.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/ComponentMode/ComponentModeCollectionInterface.h>
#include <VqToolsFramework/Manipulators/EditorVertexSelectionVariable.h>

#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* MainWindowContext = VqToolsFramework::EditorIdentifiers::MainWindowActionContext;
        // Names the updater shared by the three vertex actions and the component mode's end
        // action, so one trigger can refresh them all.
        constexpr const char* SelectionChangedUpdater = "zeno.updater.onVertexSelectionChanged";
        constexpr const char* EditMenu = VqToolsFramework::EditorIdentifiers::EditMenu;
        constexpr const char* ComponentModeEndAction = VqToolsFramework::EditorIdentifiers::EndComponentModeAction;

        // One row per action. The identifier ties together registration, hot key and menu entry,
        // and the member function pointer is the request that gets sent when the action fires.
        struct VertexSelectionAction
        {
            const char* m_identifier;
            const char* m_name;
            const char* m_description;
            const char* m_hotKey;
            // Position within the Edit menu, passed on when the actions are bound to it.
            int m_sortKey;
            void (EditorVertexSelectionVariableRequests::*m_event)();
        };

        const VertexSelectionAction VertexSelectionActions[] = {
            { "zeno.action.vertexSelection.duplicate", "Duplicate Vertices", "Duplicate current vertex selection", "Ctrl+D", 6000,
                &EditorVertexSelectionVariableRequests::DuplicateSelectedVertices },
            { "zeno.action.vertexSelection.delete", "Delete Vertices", "Delete current vertex selection", "Delete", 6001,
                &EditorVertexSelectionVariableRequests::DeleteSelectedVertices },
            { "zeno.action.vertexSelection.clearSelection", "Deselect Vertices", "Deselect current vertex selection", "Esc", 6002,
                &EditorVertexSelectionVariableRequests::ClearVertexSelection },
        };

        // May return null after the assert, so callers test the result before use.
        const ComponentModeCollectionInterface* ComponentModeCollection()
        {
            const auto* collection = VQ::Interface<ComponentModeCollectionInterface>::Get();
            VQ_Assert(collection, "Could not retrieve component mode collection.");
            return collection;
        }

        //! The components in component mode now. Their events may end the mode or start another, which changes
        //! the collection's list: the events go out after the walk, to the components active when it began.
        VQStd::vector<VQ::EntityComponentIdPair> ActiveComponents(const ComponentModeCollectionInterface& collection)
        {
            VQStd::vector<VQ::EntityComponentIdPair> pairs;
            collection.EnumerateActiveComponents(
                [&pairs](const VQ::EntityComponentIdPair& entityComponentIdPair, const VQ::Uuid&) { pairs.push_back(entityComponentIdPair); });
            return pairs;
        }
    } // namespace

    bool IsVertexSelectionEmpty()
    {
        const auto* collection = ComponentModeCollection();
        if (!collection)
        {
            return true;
        }
        // One non-zero count settles the answer: counts of 0, 3 and 0 take this through true,
        // false and false.
        bool empty = true;
        for (const VQ::EntityComponentIdPair& entityComponentIdPair : ActiveComponents(*collection))
        {
            // Starts at zero so that a component whose address no variable selection answers
            // counts as having nothing selected.
            int count = 0;
            EditorVertexSelectionVariableRequestBus::EventResult(
                count, entityComponentIdPair, &EditorVertexSelectionVariableRequests::GetSelectedVerticesCount);
            empty = empty && count == 0;
        }
        return empty;
    }

    void EditorVertexSelectionActionManagement::RegisterEditorVertexSelectionActions()
    {
        auto* actionManager = VQ::Interface<ActionManagerInterface>::Get();
        VQ_Assert(actionManager, "EditorVertexSelection - could not get ActionManagerInterface on RegisterActions.");
        if (!actionManager)
        {
            return;
        }
        // Both managers are fetched before anything is registered, so a missing one leaves no
        // actions behind without hot keys.
        auto* hotKeyManager = VQ::Interface<HotKeyManagerInterface>::Get();
        VQ_Assert(hotKeyManager, "EditorVertexSelection - could not get HotKeyManagerInterface on RegisterActions.");
        if (!hotKeyManager)
        {
            return;
        }
        // Must precede the loop, which adds every action to this updater.
        actionManager->RegisterActionUpdater(SelectionChangedUpdater);
        for (const VertexSelectionAction& action : VertexSelectionActions)
        {
            ActionProperties properties;
            properties.m_name = action.m_name;
            properties.m_description = action.m_description;
            properties.m_category = "Vertex Selection";
            properties.m_menuVisibility = ActionVisibility::ShowInActiveMode;
            // Copied out of the row so that the callback holds the member pointer itself rather
            // than a reference to the loop variable.
            const auto event = action.m_event;
            actionManager->RegisterAction(MainWindowContext, action.m_identifier, properties, [event]() {
                // Looked up each time the action fires, so the request goes to the components
                // active then, not to those active at registration.
                if (const auto* collection = ComponentModeCollection())
                {
                    for (const VQ::EntityComponentIdPair& entityComponentIdPair : ActiveComponents(*collection))
                    {
                        EditorVertexSelectionVariableRequestBus::Event(entityComponentIdPair, event);
                    }
                }
            });
            // The exact opposite of the condition put on ending the component mode: with two
            // vertices selected these actions are enabled and the end action is not, and with none
            // selected it is the other way round.
            actionManager->InstallEnabledStateCallback(action.m_identifier, []() { return !IsVertexSelectionEmpty(); });
            actionManager->AddActionToUpdater(SelectionChangedUpdater, action.m_identifier);
            hotKeyManager->SetActionHotKey(action.m_identifier, action.m_hotKey);
        }
    }

    void EditorVertexSelectionActionManagement::BindEditorVertexSelectionActionsToMenus()
    {
        auto* menuManager = VQ::Interface<MenuManagerInterface>::Get();
        VQ_Assert(menuManager, "EditorVertexSelection - could not get MenuManagerInterface on BindActionsToMenus.");
        if (!menuManager)
        {
            return;
        }
        // Uses nothing but identifiers and sort keys from the table, so a new row gets its menu
        // entry without a change here.
        for (const VertexSelectionAction& action : VertexSelectionActions)
        {
            menuManager->AddActionToMenu(EditMenu, action.m_identifier, action.m_sortKey);
        }
    }

    void EditorVertexSelectionActionManagement::DisableComponentModeEndOnVertexSelection()
    {
        auto* actionManager = VQ::Interface<ActionManagerInterface>::Get();
        VQ_Assert(actionManager, "EditorVertexSelection - could not get ActionManagerInterface on DisableComponentModeEndOnVertexSelection.");
        if (!actionManager)
        {
            return;
        }
        // Adds a condition to an action that is not created here, which is why that action has to
        // exist first.
        actionManager->InstallEnabledStateCallback(ComponentModeEndAction, []() { return IsVertexSelectionEmpty(); });
        // Relies on the updater made in RegisterEditorVertexSelectionActions. Without this link a
        // change of selection would not refresh the end action through that updater.
        actionManager->AddActionToUpdater(SelectionChangedUpdater, ComponentModeEndAction);
    }
} // namespace VqToolsFramework
