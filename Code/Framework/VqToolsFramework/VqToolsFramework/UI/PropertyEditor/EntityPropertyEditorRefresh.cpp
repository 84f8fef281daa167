// The inspector's refresh cycle: which entities it shows, the one deferred
// rebuild, the visibility of its form, the per-entity connections, pinned
// inspectors, search and the add-component button.
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/StatusComboBox.h>
#include <VqToolsFramework/UI/UICore/IconButton.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // Name hashes of the words "level" and "layer": the add-component menus of those entities.
        constexpr VQ::u32 LevelMenu = 0x9AEACC13;
        constexpr VQ::u32 LayerMenu = 0xE4DB211A;

        // Two passes are needed: findChildren reaches actions owned by the panel or its
        // descendants, while actions() also yields those attached to the panel but owned
        // elsewhere.
        void SetActionsEnabled(QWidget& panel, bool enabled)
        {
            for (QAction* action : panel.findChildren<QAction*>())
            {
                action->setEnabled(enabled);
            }
            for (QAction* action : panel.actions())
            {
                action->setEnabled(enabled);
            }
        }
    } // namespace

    // True when the focus is on the panel itself or on a widget inside it. focusWidget() is null
    // when no widget of the application has the focus, and the result is then false.
    bool EntityPropertyEditor::DoesOwnFocus() const
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == this || isAncestorOf(focus));
    }

    // Folds any number of requests into one rebuild. The first call sets the flag, quiets the
    // editors and posts UpdateContents; further calls return at once until UpdateContents clears
    // the flag. Three calls while handling one event thus give a single rebuild.
    void EntityPropertyEditor::QueuePropertyRefresh()
    {
        if (m_isAlreadyQueuedRefresh)
        {
            return;
        }
        m_isAlreadyQueuedRefresh = true;
        // Until the rebuild runs, the actions would work on contents that are about to be
        // replaced. UpdateContents enables them again at its end.
        SetActionsEnabled(*this, false);

        // Read before the loop, because the editors may lose the focus while they are being
        // quieted.
        const bool hadFocus = DoesOwnFocus();
        for (ComponentEditor* editor : m_componentEditors)
        {
            editor->CancelQueuedRefresh();
            // Lifted again by ClearInstances, which UpdateContents calls before it builds
            // anything.
            editor->PreventRefresh(true);
        }
        // A hidden card may have held the focus; keep it in the panel so keyboard work goes on here.
        if (hadFocus && !QApplication::focusWidget())
        {
            setFocus(Qt::OtherFocusReason);
        }
        // A zero timer runs on the next pass of the event loop, after the current handler has
        // returned, and is dropped if the panel is destroyed before that.
        QTimer::singleShot(0, this, &EntityPropertyEditor::UpdateContents);

        // Editor state and scroll positions are taken now, while the old contents still stand. The
        // rebuild hides every editor, after which the scroll ranges may no longer hold the old
        // values.
        SaveComponentEditorState();
        m_lastVerticalScrollValue = m_gui->m_componentList->verticalScrollBar()->value();
        m_lastHorizontalScrollValue = m_gui->m_componentList->horizontalScrollBar()->value();
    }

    // Rebuilds the whole panel from the current selection: clear, read the entities, choose the
    // filter, show the form parts, build the editors, restore their state, then settle actions and
    // locks. It may be called directly as well as through the queue; a timer already pending then
    // still fires and rebuilds once more.
    void EntityPropertyEditor::UpdateContents()
    {
        if (PropertyRowWidget::NotificationsRunning())
        {
            // Clearing the component editors would pool the rows and free the nodes that the running notification walks.
            PropertyRowWidget::AfterNotifications(this, [this]() { UpdateContents(); });
            // m_isAlreadyQueuedRefresh is left as it was, so if a queued refresh led here,
            // requests made in the meantime are folded into the postponed one.
            return;
        }
        // Painting is off until the matching call near the end, so no half-built state is shown.
        // Do not add an early return in between, or the panel would stay frozen.
        setUpdatesEnabled(false);
        m_isBuildingProperties = true;
        // Cleared before the work starts, so a request made during the rebuild queues a new one
        // instead of being lost.
        m_isAlreadyQueuedRefresh = false;

        HideComponentPalette();
        // Has to come before the selection is read, because it also empties m_selectedEntityIds.
        // It hides the old editors and makes them available to BuildSharedComponentUI again.
        ClearInstances(false);
        ClearComponentEditorDragging();

        m_selectedEntityIds.clear();
        GetSelectedEntities(m_selectedEntityIds);

        ReadOnlyEntityPublicInterface* readOnly = ReadOnlyEntities();
        // Without a read-only interface the selection counts as editable. Otherwise a single
        // read-only entity among many is enough to set the flag.
        m_selectionContainsReadOnlyEntity = readOnly &&
            std::any_of(m_selectedEntityIds.begin(), m_selectedEntityIds.end(),
                        [readOnly](const VQ::EntityId& id) { return readOnly->IsReadOnly(id); });

        if (!m_spacer)
        {
            // The list owns the spacer from the start: a panel that never shows an editor still deletes it.
            m_spacer = new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding);
            m_gui->m_componentListContents->layout()->addItem(m_spacer);
        }

        const SelectionEntityTypeInfo selectionType = GetSelectionEntityTypeInfo(m_selectedEntityIds);
        const bool hasSelection = !m_selectedEntityIds.empty();
        // A filter set from outside is kept. Selection types not named below leave the filter of
        // an earlier rebuild in place; the add-component button is not shown for them.
        if (hasSelection && !m_isComponentFilterOverridden)
        {
            switch (selectionType)
            {
            case SelectionEntityTypeInfo::StandardEntities:
                m_componentFilter = &AppearsInGameComponentMenu;
                break;
            case SelectionEntityTypeInfo::LevelEntity:
                m_componentFilter = [](const VQ::Serialize::ClassData& classData) { return AppearsInComponentMenu(classData, VQ::Crc32(LevelMenu)); };
                break;
            case SelectionEntityTypeInfo::LayerEntities:
                m_componentFilter = [](const VQ::Serialize::ClassData& classData) { return AppearsInComponentMenu(classData, VQ::Crc32(LayerMenu)); };
                break;
            default:
                break;
            }
        }

        const InspectorLayout inspectorLayout = GetCurrentInspectorLayout();
        m_gui->m_entityDetailsLabel->setText(QString());
        m_gui->m_entityDetailsLabel->setVisible(false);

        // Tests the override ids and not the entities found: an inspector whose pinned entities
        // are all gone still counts as pinned.
        const bool pinned = !m_overrideSelectedEntityIds.empty();
        const bool system = m_isSystemEntityEditor;
        m_gui->m_entityNameEditor->setVisible(hasSelection);
        m_gui->m_entityNameLabel->setVisible(hasSelection);
        m_gui->m_entityIcon->setVisible(hasSelection);
        m_gui->m_pinButton->setVisible(hasSelection && !pinned && !system);
        const bool showStatusAndId = hasSelection && !system && inspectorLayout != InspectorLayout::LevelContainer;
        m_gui->m_statusLabel->setVisible(showStatusAndId);
        m_gui->m_statusComboBox->setVisible(showStatusAndId);
        m_gui->m_entityIdLabel->setVisible(showStatusAndId);
        m_gui->m_entityIdText->setVisible(showStatusAndId);

        bool hasComponents = false;
        if (hasSelection)
        {
            SharedComponentArray sharedComponents;
            // Ordinary entities and prefab containers ask for all their components; the other
            // selection types have the component filter applied.
            const bool applyFilter =
                selectionType != SelectionEntityTypeInfo::StandardEntities && selectionType != SelectionEntityTypeInfo::PrefabContainers;
            BuildSharedComponentArray(sharedComponents, applyFilter);
            hasComponents = !sharedComponents.empty();
            if (hasComponents)
            {
                BuildSharedComponentUI(sharedComponents);
            }
            // Both run even when the entities have no components to show, since the header still
            // needs its icon and name.
            UpdateEntityIcon();
            UpdateEntityDisplay();
        }

        const bool containerLayout = inspectorLayout == InspectorLayout::FocusedPrefabContainer || inspectorLayout == InspectorLayout::PrefabContainers;
        // Shown for both container layouts whatever they hold. Otherwise it needs components, an
        // inspector that is not the system one and a layout other than the level container. An
        // ordinary entity with no components therefore hides it.
        m_gui->m_darkBox->setVisible(containerLayout || (inspectorLayout != InspectorLayout::LevelContainer && hasComponents && !system));
        m_gui->m_entitySearchBox->setVisible(hasComponents);
        m_gui->m_entityIdWidget->setVisible(inspectorLayout != InspectorLayout::FocusedPrefabContainer);
        m_gui->m_prefabContainerWidget->setVisible(containerLayout);
        const bool addableSelection = selectionType == SelectionEntityTypeInfo::StandardEntities ||
            selectionType == SelectionEntityTypeInfo::LayerEntities || selectionType == SelectionEntityTypeInfo::LevelEntity;
        // The palette is asked last, so it is not searched when the layout, a read-only entity or
        // the kind of selection already rules the button out.
        m_gui->m_addComponentButton->setVisible(!containerLayout && !m_selectionContainsReadOnlyEntity && addableSelection &&
            ComponentPaletteUtil::ContainsEditableComponents(m_serializeContext, m_componentFilter, {}, {}));

        // The flag keeps rebuilds in quick succession from posting several scroll calls. The call
        // waits 30 ms when there is a new component to scroll to, otherwise just until the next
        // pass of the event loop.
        if (!m_shouldScrollToNewComponentsQueued)
        {
            QTimer::singleShot(m_shouldScrollToNewComponents ? 30 : 0, this, &EntityPropertyEditor::ScrollToNewComponent);
            m_shouldScrollToNewComponentsQueued = true;
        }

        // The order matters: the saved state is loaded into the editors first, the selection cache
        // comes next, and the actions and the overlay are updated after both.
        LoadComponentEditorState();
        UpdateSelectionCache();
        UpdateActions();
        UpdateOverlay();

        // Forces the layout to settle while painting is still off, so the first paint already has
        // the final geometry.
        layout()->update();
        layout()->activate();

        m_isBuildingProperties = false;
        setUpdatesEnabled(true);
        // Re-enabling every action would undo what the selection allows; the computed states win.
        SetActionsEnabled(*this, true);
        UpdateActions();
        // The header widgets and editors shown anew are enabled: a lock in force must hold for them too.
        ReapplyEditorUiLock();

        // Propagation is released only now that the panel holds the new contents. The executor may
        // be absent, hence the test.
        if (InstanceUpdateExecutor())
        {
            InstanceUpdateExecutor()->SetShouldPauseInstancePropagation(false);
        }
    }

    // Fills the list from one of two sources: the editor's selection, or the pinned ids if there
    // are any. Pinned ids come out in the unspecified order of the set.
    void EntityPropertyEditor::GetSelectedEntities(EntityIdList& selectedEntityIds)
    {
        if (m_overrideSelectedEntityIds.empty())
        {
            ToolsApplicationRequestBus::BroadcastResult(selectedEntityIds, &ToolsApplicationRequests::GetSelectedEntities);
            return;
        }
        selectedEntityIds.clear();
        selectedEntityIds.reserve(m_overrideSelectedEntityIds.size());
        for (const VQ::EntityId& entityId : m_overrideSelectedEntityIds)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            // A pinned id whose entity no longer exists is skipped without being unpinned. With
            // three pinned ids and one entity deleted, two are returned; if all are gone the list
            // is empty and the panel shows no selection.
            if (!entity)
            {
                continue;
            }
            if (m_isLevelEntityEditor)
            {
                // Starts as false so that the level entity is left out when nothing answers the
                // request.
                bool levelOpen = false;
                EditorRequestBus::BroadcastResult(levelOpen, &EditorRequests::IsLevelDocumentOpen);
                if (!levelOpen)
                {
                    continue;
                }
            }
            selectedEntityIds.push_back(entityId);
        }
    }

    void EntityPropertyEditor::GetSelectedAndPinnedEntities(EntityIdList& selectedEntityIds)
    {
        // Only the inspector that has the keyboard focus answers. The others leave the caller's
        // list untouched, so they cannot replace its result.
        if (DoesOwnFocus())
        {
            GetSelectedEntities(selectedEntityIds);
        }
    }

    void EntityPropertyEditor::GetSelectedComponents(VQStd::unordered_set<VQ::EntityComponentIdPair>& selectedComponents)
    {
        // Adds to the set without clearing it, so entries the caller already holds are kept.
        selectedComponents.insert(m_selectedComponentIds.begin(), m_selectedComponentIds.end());
    }

    void EntityPropertyEditor::SetNewComponentId(VQ::ComponentId componentId)
    {
        m_newComponentId = componentId;
    }

    void EntityPropertyEditor::VisitComponentEditors(const VQStd::function<bool(const ComponentEditor*)>& visitor) const
    {
        // A visitor may rebuild the panel, which adds editors to the list and moves it: walk the editors
        // there were when the visit began (rebuilds pool editors, never free them).
        const VQStd::vector<ComponentEditor*> editors = m_componentEditors;
        for (const ComponentEditor* editor : editors)
        {
            // A visitor ends the visit by returning false. Pooled, hidden editors are visited as
            // well, because the list includes them.
            if (editor && !visitor(editor))
            {
                return;
            }
        }
    }

    void EntityPropertyEditor::OnComponentSelectionChanged(
        EntityPropertyEditor* entityPropertyEditor, const VQStd::unordered_set<VQ::EntityComponentIdPair>& /*selectedEntityComponentIds*/)
    {
        // When another inspector reports a selection, this one gives up its own. Reacting to its
        // own notification would wipe the selection the user has just made.
        if (entityPropertyEditor != this)
        {
            ClearComponentEditorSelection();
        }
    }

    void EntityPropertyEditor::BeforeEntitySelectionChanged()
    {
        // Pinned inspectors do not follow the selection, so they keep their drag marks, selected
        // components and any edit in progress.
        if (!m_overrideSelectedEntityIds.empty())
        {
            return;
        }
        ClearComponentEditorDragging();
        // During component mode the selected component editors and their saved state survive a
        // change of entity selection.
        if (!ComponentModeFramework::InComponentMode())
        {
            ClearComponentEditorSelection();
            // Must come second: ClearComponentEditorSelection saves the editor state on its way,
            // which would fill the table again.
            ClearComponentEditorState();
        }
        // Finishes an edit in progress before the entities it belongs to go away.
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != this && isAncestorOf(focus))
        {
            focus->clearFocus();
        }
    }

    // Moves the bus connections to the new selection and picks how to refresh. Newly selected
    // entities, or a deselection that leaves others selected, queue a rebuild; an empty selection
    // rebuilds at once. Going from A and B to A alone is queued, and then deselecting A is
    // immediate.
    void EntityPropertyEditor::AfterEntitySelectionChanged(const EntityIdList& newlySelected, const EntityIdList& newlyDeselected)
    {
        if (!m_overrideSelectedEntityIds.empty())
        {
            // The entities of a pinned inspector have not changed, so its rows stay and only
            // attributes and values are read again.
            InvalidatePropertyDisplay(RefreshAttributesAndValues);
            return;
        }
        for (const VQ::EntityId& entityId : newlySelected)
        {
            ConnectToEntityBuses(entityId);
        }
        for (const VQ::EntityId& entityId : newlyDeselected)
        {
            DisconnectFromEntityBuses(entityId);
        }
        if (!newlySelected.empty() || !newlyDeselected.empty())
        {
            m_gui->m_entitySearchBox->setText(QString());
        }
        if (!newlySelected.empty())
        {
            QueuePropertyRefresh();
            return;
        }
        bool anySelected = false;
        ToolsApplicationRequestBus::BroadcastResult(anySelected, &ToolsApplicationRequests::AreAnyEntitiesSelected);
        if (anySelected)
        {
            QueuePropertyRefresh();
        }
        else
        {
            // Nothing is selected any more, so the editors let go of the old entities now and not
            // on a later pass of the event loop.
            ClearInstances(false);
            UpdateContents();
        }
    }

    // Can be repeated for the same entity: each connection is tested first, which matters because
    // SetOverrideEntityIds connects every pinned id each time it is called.
    void EntityPropertyEditor::ConnectToEntityBuses(const VQ::EntityId& entityId)
    {
        if (!EditorInspectorComponentNotificationBus::MultiHandler::BusIsConnectedId(entityId))
        {
            EditorInspectorComponentNotificationBus::MultiHandler::BusConnect(entityId);
        }
        if (!PropertyEditorEntityChangeNotificationBus::MultiHandler::BusIsConnectedId(entityId))
        {
            PropertyEditorEntityChangeNotificationBus::MultiHandler::BusConnect(entityId);
        }
        // One focus handler for all shown entities: it stays connected while any of them is.
        if (!FocusModeNotificationBus::Handler::BusIsConnected())
        {
            FocusModeNotificationBus::Handler::BusConnect(GetEntityContextId());
        }
    }

    void EntityPropertyEditor::DisconnectFromEntityBuses(const VQ::EntityId& entityId)
    {
        EditorInspectorComponentNotificationBus::MultiHandler::BusDisconnect(entityId);
        PropertyEditorEntityChangeNotificationBus::MultiHandler::BusDisconnect(entityId);
        // With this id already gone, the property change bus tells whether any other entity is
        // still connected. The test has to follow the disconnects above, or the last entity would
        // keep the focus handler alive.
        if (!PropertyEditorEntityChangeNotificationBus::MultiHandler::BusIsConnected())
        {
            FocusModeNotificationBus::Handler::BusDisconnect();
        }
    }

    // Hands the entities this panel shows right now to a new inspector as a fixed set, so later
    // selection changes do not affect it.
    void EntityPropertyEditor::OpenPinnedInspector()
    {
        EntityIdList selected;
        GetSelectedEntities(selected);
        const VQStd::unordered_set<VQ::EntityId> pinned(selected.begin(), selected.end());
        EditorRequestBus::Broadcast(&EditorRequests::OpenPinnedInspector, pinned);
    }

    void EntityPropertyEditor::SetOverrideEntityIds(const VQStd::unordered_set<VQ::EntityId>& entities)
    {
        // The caller may pass this panel's own set, for example to connect and rebuild again;
        // copying it onto itself is then skipped.
        if (&entities != &m_overrideSelectedEntityIds)
        {
            m_overrideSelectedEntityIds = entities;
        }
        for (const VQ::EntityId& entityId : m_overrideSelectedEntityIds)
        {
            ConnectToEntityBuses(entityId);
        }
        m_gui->m_pinButton->setVisible(m_overrideSelectedEntityIds.empty() && !m_isSystemEntityEditor && !m_isLevelEntityEditor);
        UpdateContents();
    }

    void EntityPropertyEditor::OnSearchTextChanged()
    {
        // UTF-8, the encoding of the component and property names it is matched against, so that
        // names outside Latin-1 can be searched for too.
        m_filterString = m_gui->m_entitySearchBox->text().toUtf8().constData();
        // Pooled editors get the filter too, so one that is reused by a later rebuild already has
        // the current text.
        for (ComponentEditor* editor : m_componentEditors)
        {
            editor->SetFilterString(m_filterString);
        }
        UpdateContents();
    }

    void EntityPropertyEditor::ClearSearchFilter()
    {
        m_gui->m_entitySearchBox->setText(QString());
    }

    void EntityPropertyEditor::OnSearchContextMenu(const QPoint& position)
    {
        // The menu belongs to the search box: should the panel go while the menu is open, the menu goes with it.
        QPointer<QMenu> menu = m_gui->m_entitySearchBox->createStandardContextMenu();
        menu->setStyleSheet(QStringLiteral("background-color: #333333"));
        // exec() runs its own event loop, in which the panel can be destroyed. The QPointer is
        // then null and the delete below does nothing; no member may be used after this call.
        menu->exec(m_gui->m_entitySearchBox->mapToGlobal(position));
        delete menu.data();
    }

    void EntityPropertyEditor::OnAddComponent()
    {
        const QRect button(m_gui->m_addComponentButton->mapToGlobal(m_gui->m_addComponentButton->rect().topLeft()),
                           m_gui->m_addComponentButton->mapToGlobal(m_gui->m_addComponentButton->rect().bottomRight()));
        const QRect list(m_gui->m_componentList->mapToGlobal(m_gui->m_componentList->rect().topLeft()),
                         m_gui->m_componentList->mapToGlobal(m_gui->m_componentList->rect().bottomRight()));
        // The palette covers the smallest rectangle around both the button and the list, in global
        // coordinates. A button from (10,100) to (209,123) and a list from (10,130) to (309,529)
        // give the top left (10,100) and a size of 300 by 430.
        const QRect united = button.united(list);
        ShowComponentPalette(m_componentPalette, united.topLeft(), united.size(), {}, {});
    }

    void EntityPropertyEditor::HideComponentPalette()
    {
        // The palette may not have been created, and UpdateContents calls this on every rebuild.
        if (m_componentPalette)
        {
            m_componentPalette->hide();
            m_componentPalette->setGeometry(QRect());
        }
    }

    void EntityPropertyEditor::EnableEditor(bool enabled)
    {
        m_gui->m_entityNameEditor->setReadOnly(!enabled);
        m_gui->m_statusComboBox->setEnabled(enabled);
        m_gui->m_addComponentButton->setVisible(enabled);
        m_gui->m_componentListContents->setEnabled(enabled);
    }

    // Returns all editors to the pool: they are hidden and emptied but stay in m_componentEditors.
    // With the used count at zero the next build can start from the first one.
    void EntityPropertyEditor::ClearInstances(bool invalidateImmediately)
    {
        for (ComponentEditor* editor : m_componentEditors)
        {
            editor->hide();
            editor->ClearInstances(invalidateImmediately);
            editor->PreventRefresh(false);
        }
        m_componentEditorsUsed = 0;
        // The undo pointers are dropped, not deleted; from here on a change can no longer be added
        // to the batch they named.
        m_currentUndoBatch = nullptr;
        m_currentUndoNode = nullptr;
        m_selectedEntityIds.clear();
        // The map refers to editors by the component they showed, and those pairings end here.
        m_componentToEditorMap.clear();
    }

    void EntityPropertyEditor::ClearComponentEditorSelection()
    {
        for (ComponentEditor* editor : m_componentEditors)
        {
            editor->SetSelected(false);
        }
        // Saved right after deselecting, so that the next LoadComponentEditorState does not bring
        // the old selection back.
        SaveComponentEditorState();
        UpdateSelectionCache();
        UpdateActions();
        UpdateOverlay();
    }

    // Removes the drag and drop marks from pooled editors as well, so none of them shows up with
    // an old mark when it is reused.
    void EntityPropertyEditor::ClearComponentEditorDragging()
    {
        for (ComponentEditor* editor : m_componentEditors)
        {
            editor->SetDragged(false);
            editor->SetDropTarget(false);
        }
        UpdateOverlay();
    }

    void EntityPropertyEditor::ClearComponentEditorState()
    {
        m_componentEditorSaveStateTable.clear();
    }
} // namespace VqToolsFramework
