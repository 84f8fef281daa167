// How the inspector follows editor-wide state: the host locking its user
// interface, component mode, focus mode and closed containers, read-only
// entities, edits announced elsewhere and context resets; and how a pinned
// inspector closes.
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeCollectionInterface.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/StatusComboBox.h>
#include <VqToolsFramework/UI/UICore/IconButton.h>

#include <VqQtComponents/Components/Utilities/WindowUtilities.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqCore/Interface/Interface.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // Returns an empty list when no component mode collection is registered. Callers then find
        // no matching editor, and OnEditorModeActivated leaves the last selected index alone.
        VQStd::vector<VQ::Uuid> ActiveComponentModeTypes()
        {
            if (auto* collection = VQ::Interface<ComponentModeCollectionInterface>::Get())
            {
                return collection->GetComponentTypes();
            }
            return {};
        }
    } // namespace

    VQStd::vector<QWidget*> EntityPropertyEditor::GetHeaderWidgets() const
    {
        return { m_gui->m_entityIcon,      m_gui->m_entityNameLabel,  m_gui->m_entityNameEditor,    m_gui->m_pinButton,
                 m_gui->m_statusLabel,     m_gui->m_statusComboBox,   m_gui->m_entityIdLabel,       m_gui->m_entityIdText,
                 m_gui->m_prefabContainerText, m_gui->m_addComponentButton, m_gui->m_entitySearchBox };
    }

    void EntityPropertyEditor::SetHeaderWidgetsInteractEnabled(bool enabled)
    {
        for (QWidget* widget : GetHeaderWidgets())
        {
            VqQtComponents::SetWidgetInteractEnabled(widget, enabled);
        }
        // This has to follow the loop, which has just enabled the status box together with the
        // rest of the header.
        if (enabled && m_selectionContainsReadOnlyEntity)
        {
            // Unlocking gives back what the selection allows, and a read-only entity's status stays as it is.
            m_gui->m_statusComboBox->setEnabled(false);
        }
    }

    // Puts a lock already in force onto widgets that were enabled anew, by a rebuild or by editors
    // leaving component mode. It only ever locks; unlocking is left to ApplyEditorUiLocks and
    // OnEditorModeDeactivated.
    void EntityPropertyEditor::ReapplyEditorUiLock()
    {
        // m_disabled is true under a host or focus lock and also during component mode, so a
        // rebuild in the middle of the mode gets its header locked again here.
        if (!m_disabled || m_selectedEntityIds.empty())
        {
            return;
        }
        for (QAction* action : m_entityComponentActions)
        {
            removeAction(action);
        }
        SetHeaderWidgetsInteractEnabled(false);
        // Component mode locks only the header; it dims the editors of other types itself.
        if (!m_inComponentMode)
        {
            for (ComponentEditor* editor : m_componentEditors)
            {
                VqQtComponents::SetWidgetInteractEnabled(editor, false);
            }
        }
    }

    // The host's lock is stored apart from the focus lock, so lifting one cannot lift the other.
    // If the host unlocks while m_focusUiLocked is true, the interface stays locked.
    void EntityPropertyEditor::SetEditorUiEnabled(bool enabled)
    {
        m_hostUiLocked = !enabled;
        ApplyEditorUiLocks();
    }

    // Works out the combined lock from both sources and applies it to everything the panel shows.
    // Call it after changing m_hostUiLocked or m_focusUiLocked.
    void EntityPropertyEditor::ApplyEditorUiLocks()
    {
        const bool enabled = !m_hostUiLocked && !m_focusUiLocked;
        // Kept separately from m_disabled, which component mode sets too. OnEditorModeDeactivated
        // reads this flag to tell whether a lock remains once the mode is over.
        m_editorUiLocked = !enabled;
        if (enabled && m_inComponentMode && !m_selectedEntityIds.empty())
        {
            // The mode holds the header, the component actions and the editors of other types until it ends, which
            // hands back what no lock holds then; only the editors of its own types come back now.
            const VQStd::vector<VQ::Uuid> types = ActiveComponentModeTypes();
            for (ComponentEditor* editor : m_componentEditors)
            {
                if (std::find(types.begin(), types.end(), editor->GetComponentType()) != types.end())
                {
                    VqQtComponents::SetWidgetInteractEnabled(editor, true);
                }
            }
            SaveComponentEditorState();
            // m_disabled stays true on this path, because the mode still holds the header and a
            // rebuild must go on locking it.
            return;
        }
        // With nothing selected there is only the details label to switch. m_disabled is still
        // updated below, so the next rebuild that finds a selection applies the lock through
        // ReapplyEditorUiLock.
        if (m_selectedEntityIds.empty())
        {
            VqQtComponents::SetWidgetInteractEnabled(m_gui->m_entityDetailsLabel, enabled);
        }
        else
        {
            // Detached actions also lose their shortcuts while the editor is locked.
            for (QAction* action : m_entityComponentActions)
            {
                if (enabled)
                {
                    addAction(action);
                }
                else
                {
                    removeAction(action);
                }
            }
            SetHeaderWidgetsInteractEnabled(enabled);
            for (ComponentEditor* editor : m_componentEditors)
            {
                VqQtComponents::SetWidgetInteractEnabled(editor, enabled);
            }
        }
        m_disabled = !enabled;
        SaveComponentEditorState();
    }

    // Takes the header and the component actions away for the length of component mode, then lets
    // each editor adapt to the active types. Other viewport modes are ignored.
    void EntityPropertyEditor::OnEditorModeActivated(const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode mode)
    {
        if (mode != ViewportEditorMode::Component)
        {
            return;
        }
        for (QAction* action : m_entityComponentActions)
        {
            removeAction(action);
        }
        SetHeaderWidgetsInteractEnabled(false);
        m_disabled = true;
        m_inComponentMode = true;

        const VQStd::vector<VQ::Uuid> types = ActiveComponentModeTypes();
        // Moves the last selected index to the editor of the first active type. With editors of
        // types A, B, C and B in front of the list the index becomes 1; if no editor has that type
        // it becomes -1.
        if (!types.empty())
        {
            const auto active = std::find_if(m_componentEditors.begin(), m_componentEditors.end(),
                                             [&types](const ComponentEditor* editor) { return editor->GetComponentType() == types.front(); });
            m_componentEditorLastSelectedIndex = active == m_componentEditors.end() ? -1 : static_cast<int>(active - m_componentEditors.begin());
        }
        for (ComponentEditor* editor : m_componentEditors)
        {
            editor->EnteredComponentMode(types);
            if (editor->IsSelected())
            {
                m_gui->m_componentList->ensureWidgetVisible(editor, 50, 50);
            }
        }
        SaveComponentEditorState();
    }

    // Undoes OnEditorModeActivated, except where a host or focus lock still applies, and then
    // makes a focus check that was put off during the mode.
    void EntityPropertyEditor::OnEditorModeDeactivated(const ViewportEditorModesInterface& /*editorModeState*/, ViewportEditorMode mode)
    {
        if (mode != ViewportEditorMode::Component)
        {
            return;
        }
        const VQStd::vector<VQ::Uuid> types = ActiveComponentModeTypes();
        // Must be cleared before the calls below: ReapplyEditorUiLock skips the component editors
        // while it is set, and ApplyFocusCheck would only postpone itself again.
        m_inComponentMode = false;
        // A lock that held before the mode began still holds: the mode hands back only what it took.
        if (!m_editorUiLocked)
        {
            for (QAction* action : m_entityComponentActions)
            {
                addAction(action);
            }
            SetHeaderWidgetsInteractEnabled(true);
            m_disabled = false;
        }
        for (ComponentEditor* editor : m_componentEditors)
        {
            editor->LeftComponentMode(types);
        }
        // Comes after every editor has left the mode, so that a remaining lock has the last word
        // on their state. Without a lock m_disabled is false by now and the call does nothing.
        ReapplyEditorUiLock();
        SaveComponentEditorState();
        if (m_focusCheckPending)
        {
            ApplyFocusCheck();
        }
    }

    // Handles a switch between component types while the mode stays on. The header lock is
    // untouched; only the editors are told, and a selected one is scrolled into view.
    void EntityPropertyEditor::ActiveComponentModeChanged(const VQ::Uuid& componentType)
    {
        for (ComponentEditor* editor : m_componentEditors)
        {
            editor->ActiveComponentModeChanged(componentType);
            if (editor->IsSelected())
            {
                m_gui->m_componentList->ensureWidgetVisible(editor, 50, 50);
            }
        }
    }

    void EntityPropertyEditor::OnEditorFocusChanged(VQ::EntityId /*previousFocusEntityId*/, VQ::EntityId /*newFocusEntityId*/)
    {
        // The focus and container states settle after every listener has heard of the change.
        QTimer::singleShot(1, this, [this]() { ApplyFocusCheck(); });
    }

    void EntityPropertyEditor::ApplyFocusCheck()
    {
        // Unlocking now would hand the header, the component actions and the dimmed editors back in the middle
        // of component mode; the check is made when the mode ends.
        if (m_inComponentMode)
        {
            m_focusCheckPending = true;
            return;
        }
        m_focusCheckPending = false;
        // Only pinned entities are tested. An inspector that follows the selection has an empty
        // set, for which all_of is true, so focus never locks it. One pinned entity outside the
        // focused subtree, or under a closed container, locks the whole panel, and so does a
        // missing focus interface.
        const bool enabled = std::all_of(m_overrideSelectedEntityIds.begin(), m_overrideSelectedEntityIds.end(),
                                         [](const VQ::EntityId& id)
                                         {
                                             return FocusMode() && FocusMode()->IsInFocusSubTree(id) &&
                                                 !(ContainerEntities() && ContainerEntities()->IsUnderClosedContainerEntity(id));
                                         });
        m_focusUiLocked = !enabled;
        ApplyEditorUiLocks();
    }

    // A full rebuild is needed because UpdateContents is where the read-only flag is recomputed
    // and the add button's visibility decided.
    void EntityPropertyEditor::OnReadOnlyEntityStatusChanged(const VQ::EntityId& entityId, bool /*readOnly*/)
    {
        if (IsEntitySelected(entityId))
        {
            UpdateContents();
        }
    }

    void EntityPropertyEditor::OnEntityComponentPropertyChanged(VQ::ComponentId componentId)
    {
        // Notifications that arrive while this panel is itself sending a change are ignored, so
        // its own edit does not queue another refresh.
        if (m_isSendingPropertyChange)
        {
            return;
        }
        for (ComponentEditor* editor : m_componentEditors)
        {
            // Hidden editors are pooled ones without current contents. The first visible match is
            // enough, and only its values are refreshed, not its rows.
            if (editor->isVisible() && editor->HasComponentWithId(componentId))
            {
                editor->QueuePropertyEditorInvalidation(RefreshValues);
                return;
            }
        }
    }

    void EntityPropertyEditor::SetSystemEntityEditor(bool isSystemEntityEditor)
    {
        m_isSystemEntityEditor = isSystemEntityEditor;
        UpdateContents();
    }

    void EntityPropertyEditor::OnPrepareForContextReset()
    {
        // An inspector that follows the selection has no override ids and stays open. The level
        // inspector stays too, although it has them.
        if (!m_overrideSelectedEntityIds.empty() && !m_isLevelEntityEditor)
        {
            CloseInspectorWindow();
        }
    }

    // Leaves the buses of the pinned entities before asking for the window to close. Nothing here
    // touches the panel after the broadcast, so the function does not rely on the panel outliving
    // it.
    void EntityPropertyEditor::CloseInspectorWindow()
    {
        for (const VQ::EntityId& entityId : m_overrideSelectedEntityIds)
        {
            DisconnectFromEntityBuses(entityId);
        }
        EditorRequestBus::Broadcast(&EditorRequests::CloseInspectorWindow, this);
    }
} // namespace VqToolsFramework
