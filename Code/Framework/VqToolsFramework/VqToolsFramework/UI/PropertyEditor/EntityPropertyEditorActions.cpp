// The inspector's component actions: add, delete, cut, copy, paste, enable,
// disable and the four moves, when each is allowed, and what each does to the
// components of the shown entities. Every change runs in one named undo batch
// and ends with a queued rebuild; a refused operation changes nothing and opens
// no batch.
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/ToolsComponents/ComponentMimeData.h>
#include <VqToolsFramework/ToolsComponents/ComponentTypeMimeData.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentContextMenu.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponentBus.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // Gives null when nothing answers the broadcast or no such entity is found, because the
        // result starts as null. PasteComponents relies on this to check that an entity still
        // exists after the paste.
        VQ::Entity* FindEntity(const VQ::EntityId& entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity;
        }

        // True for an empty list, as std::all_of is. Callers for which an empty selection matters
        // therefore test for it themselves, as UpdateActions does through `present` and
        // DeleteComponents does before calling this.
        bool AllRemovable(std::span<VQ::Component* const> components)
        {
            return std::all_of(components.begin(), components.end(), [](const VQ::Component* component) { return IsComponentRemovable(component); });
        }

        //! The entity's components as the inspector orders them.
        VQ::Entity::ComponentArrayType OrderedComponents(const VQ::EntityId& entityId)
        {
            VQ::Entity::ComponentArrayType components;
            EntityPropertyEditor::GetAllComponentsForEntityInOrder(FindEntity(entityId), components);
            return components;
        }

        bool IsContainerLayout(EntityPropertyEditor::InspectorLayout layout)
        {
            return layout == EntityPropertyEditor::InspectorLayout::FocusedPrefabContainer ||
                layout == EntityPropertyEditor::InspectorLayout::PrefabContainers;
        }

        // Works by exclusion: a kind not named here is accepted, so a new SelectionEntityTypeInfo
        // value permits adding and pasting until it is listed.
        bool CanAddToSelectionKind(EntityPropertyEditor::SelectionEntityTypeInfo kind)
        {
            using Kind = EntityPropertyEditor::SelectionEntityTypeInfo;
            return kind != Kind::Nothing && kind != Kind::PrefabContainers && kind != Kind::Mixed && kind != Kind::FocusedPrefabContainer;
        }
    } // namespace

    void EntityPropertyEditor::CreateActions()
    {
        // Each action is a child of the inspector and is also added to its action list. That list
        // feeds the context menu in AddMenuOptionsForComponents, so the order of the calls below
        // is the order of the menu entries.
        const auto make = [this](QAction*& member, const QString& text, const QKeySequence& shortcut, auto operation)
        {
            member = new QAction(text, this);
            member->setShortcut(shortcut);
            // The shortcut fires only while the inspector or one of its child widgets has the
            // focus, so Delete, Copy or Home pressed elsewhere in the window does not reach these
            // operations.
            member->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            connect(member, &QAction::triggered, this, operation);
            addAction(member);
            m_entityComponentActions.push_back(member);
        };
        // Separators join the widget's action list, and so the menu, but not
        // m_entityComponentActions, which holds just the real operations.
        const auto separator = [this]()
        {
            auto* line = new QAction(this);
            line->setSeparator(true);
            addAction(line);
        };
        make(m_addComponentAction, tr("Add component"), QKeySequence(), [this]() { OnAddComponent(); });
        make(m_deleteComponentsAction, tr("Delete component"), QKeySequence::Delete, [this]() { DeleteComponents(); });
        separator();
        make(m_cutComponentsAction, tr("Cut component"), QKeySequence::Cut, [this]() { CutComponents(); });
        make(m_copyComponentsAction, tr("Copy component"), QKeySequence::Copy, [this]() { CopyComponents(); });
        make(m_pasteComponentsAction, tr("Paste component"), QKeySequence::Paste, [this]() { PasteComponents(); });
        separator();
        make(m_enableComponentsAction, tr("Enable component"), QKeySequence(), [this]() { EnableComponents(); });
        make(m_disableComponentsAction, tr("Disable component"), QKeySequence(), [this]() { DisableComponents(); });
        make(m_moveComponentsUpAction, tr("Move component up"), QKeySequence::MoveToPreviousPage, [this]() { MoveComponentsUp(); });
        make(m_moveComponentsDownAction, tr("Move component down"), QKeySequence::MoveToNextPage, [this]() { MoveComponentsDown(); });
        make(m_moveComponentsTopAction, tr("Move component to top"), QKeySequence(Qt::Key_Home), [this]() { MoveComponentsTop(); });
        make(m_moveComponentsBottomAction, tr("Move component to bottom"), QKeySequence(Qt::Key_End), [this]() { MoveComponentsBottom(); });
        // The selection cache has to be current before UpdateActions, which derives the enabled
        // states from the cached entities and components.
        UpdateSelectionCache();
        UpdateActions();
        UpdateOverlay();
    }

    // Recomputes the enabled state of the actions from the cached selection, and for enable and
    // disable the visibility too. It changes no components, so it can be called whenever the
    // selection or clipboard may have changed.
    void EntityPropertyEditor::UpdateActions()
    {
        // CreateActions assigns all the action members before it first calls this method, so a
        // null m_addComponentAction means that none of them exist yet. While the inspector is
        // disabled the actions keep their last state.
        if (m_disabled || !m_addComponentAction)
        {
            return;
        }
        const InspectorLayout layout = GetCurrentInspectorLayout();
        // Guards against the empty selection, for which AllRemovable alone would answer true and
        // light up delete and the moves.
        const bool present = !m_selectedEntityIds.empty() && !m_selectedComponents.empty() && !IsContainerLayout(layout);
        const bool removable = present && AllRemovable(m_selectedComponents) && !m_selectionContainsReadOnlyEntity;
        const bool copyable = present && AreComponentsCopyable(m_selectedComponents);

        m_deleteComponentsAction->setEnabled(removable);
        m_cutComponentsAction->setEnabled(removable && copyable);
        m_copyComponentsAction->setEnabled(copyable);
        m_pasteComponentsAction->setEnabled(!IsContainerLayout(layout) && !m_selectedEntityIds.empty() && CanPasteComponentsOnSelectedEntities());
        const bool up = removable && IsMoveComponentsUpAllowed();
        const bool down = removable && IsMoveComponentsDownAllowed();
        m_moveComponentsUpAction->setEnabled(up);
        m_moveComponentsTopAction->setEnabled(up);
        m_moveComponentsDownAction->setEnabled(down);
        m_moveComponentsBottomAction->setEnabled(down);

        // Starts as the whole selection despite its name. The loop below takes out the components
        // that their entities report as disabled, and what is left is the enabled part.
        VQStd::unordered_set<VQ::Component*> enabledOnes(m_selectedComponents.begin(), m_selectedComponents.end());
        bool canEnable = false;
        for (const VQ::EntityId& entityId : m_selectedEntityIds)
        {
            VQStd::vector<VQ::Component*> disabled;
            EditorDisabledCompositionRequestBus::Event(entityId, &EditorDisabledCompositionRequests::GetDisabledComponents, disabled);
            for (VQ::Component* component : disabled)
            {
                // The erase must stand on the left of the ||. With B and C selected and both
                // disabled, testing canEnable first would skip the erase of C once B had set the
                // flag. C would stay in the set, and Disable would be offered for a selection that
                // has nothing left to disable.
                canEnable = enabledOnes.erase(component) > 0 || canEnable;
            }
        }
        // A mixed selection offers both actions: with A enabled and B disabled, erasing B sets
        // canEnable, while A remains and sets canDisable.
        const bool canDisable = !enabledOnes.empty();
        m_enableComponentsAction->setEnabled(canEnable && removable);
        m_enableComponentsAction->setVisible(canEnable && removable);
        m_disableComponentsAction->setEnabled(canDisable && removable);
        m_disableComponentsAction->setVisible(canDisable && removable);

        // Unlike the actions above, adding needs no selected component. It depends on the kind of
        // entities selected, on none being read-only, and on the filter leaving at least one
        // component type to offer.
        m_addComponentAction->setEnabled(!m_selectionContainsReadOnlyEntity && CanAddToSelectionKind(GetSelectionEntityTypeInfo(m_selectedEntityIds)) &&
                                         ComponentPaletteUtil::ContainsEditableComponents(m_serializeContext, m_componentFilter, {}));
    }

    // Decides whether the editor at sourceIndex may trade places with the one at targetIndex. It
    // does not check that the two are neighbours; the callers pass adjacent indices. Out-of-range
    // indices are refused, not asserted.
    bool EntityPropertyEditor::IsMoveAllowed(const VQStd::vector<ComponentEditor*>& editors, std::size_t sourceIndex, std::size_t targetIndex) const
    {
        if (sourceIndex >= editors.size() || targetIndex >= editors.size())
        {
            return false;
        }
        const ComponentEditor* source = editors[sourceIndex];
        const ComponentEditor* target = editors[targetIndex];
        // The target must be unselected, so two selected neighbours never swap with each other. A
        // selected block already at the edge therefore stays put and keeps its inner order.
        if (!source->isVisible() || !target->isVisible() || !source->IsSelected() || target->IsSelected())
        {
            return false;
        }
        // Both editors must show one component for each selected entity. The move methods pair
        // sources[j] with targets[j], which needs lists of equal length.
        if (source->GetComponents().size() != m_selectedEntityIds.size() || target->GetComponents().size() != source->GetComponents().size())
        {
            return false;
        }
        // The target is tested as strictly as the source, because a swap displaces it too: a
        // component that is fixed in place cannot be pushed aside by a movable one.
        return AllRemovable(source->GetComponents()) && AllRemovable(target->GetComponents()) && AreComponentsDraggable(source->GetComponents()) &&
            AreComponentsDraggable(target->GetComponents());
    }

    // Looks for at least one editor that could move one place towards the front of the given list.
    // Lists with fewer than two editors give false, as the loop starts at index 1.
    bool EntityPropertyEditor::IsMoveAllowed(const VQStd::vector<ComponentEditor*>& editors) const
    {
        for (std::size_t index = 1; index < editors.size(); ++index)
        {
            if (IsMoveAllowed(editors, index, index - 1))
            {
                return true;
            }
        }
        return false;
    }

    bool EntityPropertyEditor::IsMoveComponentsUpAllowed() const
    {
        return m_componentEditors.size() >= 2 && IsMoveAllowed(m_componentEditors);
    }

    bool EntityPropertyEditor::IsMoveComponentsDownAllowed() const
    {
        // Reversing the list turns "down" into "towards the front", so the same scan serves both
        // directions. For [A, B] with A selected the reversed list is [B, A], and A at index 1 may
        // pass B at index 0.
        const VQStd::vector<ComponentEditor*> reversed(m_componentEditors.rbegin(), m_componentEditors.rend());
        return reversed.size() >= 2 && IsMoveAllowed(reversed);
    }

    // Sends the complete order of one entity as component ids. Null entries and components of
    // other entities are left out, so the list passed in should be the full one from
    // OrderedComponents, not just the part that moved.
    void EntityPropertyEditor::WriteComponentOrder(const VQ::EntityId& entityId, std::span<VQ::Component* const> components)
    {
        ComponentOrderArray order;
        for (const VQ::Component* component : components)
        {
            if (component && component->GetEntityId() == entityId)
            {
                order.push_back(component->GetId());
            }
        }
        EditorInspectorComponentRequestBus::Event(entityId, &EditorInspectorComponentRequests::SetComponentOrderArray, order);
    }

    // Takes the source out of its entity's order and puts it back in front of the target. For [A,
    // B, C] with source C and target B, the removal gives [A, B] and the insertion [A, C, B]. A
    // target that is null or not in the list sends the source to the end.
    void EntityPropertyEditor::MoveComponentBefore(const VQ::Component* source, const VQ::Component* target)
    {
        // Without the equality test the source would be removed first, the search for the target
        // would then fail, and the component would land at the end of the list.
        if (!source || source == target)
        {
            return;
        }
        const VQ::EntityId entityId = source->GetEntityId();
        ScopedUndoBatch::MarkEntityDirty(entityId);
        VQ::Entity::ComponentArrayType components = OrderedComponents(entityId);
        components.erase(std::remove(components.begin(), components.end(), source), components.end());
        // The search has to follow the erase, which shifts elements and invalidates iterators into
        // the vector.
        const auto at = std::find(components.begin(), components.end(), target);
        components.insert(at, const_cast<VQ::Component*>(source));
        // Sorting comes after the insertion, so priority has the last word on the order that gets
        // written, whatever position was asked for.
        SortComponentsByPriority(components);
        WriteComponentOrder(entityId, components);
    }

    // Mirror of MoveComponentBefore. For [A, B, C] with source A and target B, the removal gives
    // [B, C], the position found is B, and stepping past it gives [B, A, C].
    void EntityPropertyEditor::MoveComponentAfter(const VQ::Component* source, const VQ::Component* target)
    {
        if (!source || source == target)
        {
            return;
        }
        const VQ::EntityId entityId = source->GetEntityId();
        ScopedUndoBatch::MarkEntityDirty(entityId);
        VQ::Entity::ComponentArrayType components = OrderedComponents(entityId);
        components.erase(std::remove(components.begin(), components.end(), source), components.end());
        auto at = std::find(components.begin(), components.end(), target);
        // A target that was not found leaves the end iterator, which must not be advanced; the
        // source is then appended.
        if (at != components.end())
        {
            ++at;
        }
        components.insert(at, const_cast<VQ::Component*>(source));
        SortComponentsByPriority(components);
        WriteComponentOrder(entityId, components);
    }

    void EntityPropertyEditor::MoveComponentsUp()
    {
        if (!AllRemovable(m_selectedComponents))
        {
            return;
        }
        ScopedUndoBatch undo("Move Component(s) Up");
        // A working copy, so that the swaps below can track the moves while m_componentEditors
        // keeps the order of the displayed rows until the rebuild.
        VQStd::vector<ComponentEditor*> editors = m_componentEditors;
        // Runs front to back so that a selected block moves as one. For [A, B, C] with B and C
        // selected, B passes A to give [B, A, C], then C finds A in front of it and gives [B, C,
        // A].
        for (std::size_t index = 1; index < editors.size(); ++index)
        {
            if (!IsMoveAllowed(editors, index, index - 1))
            {
                continue;
            }
            const auto& sources = editors[index]->GetComponents();
            const auto& targets = editors[index - 1]->GetComponents();
            for (std::size_t j = 0; j < sources.size(); ++j)
            {
                MoveComponentBefore(sources[j], sources.size() == targets.size() ? targets[j] : nullptr);
            }
            // Without this swap the next selected editor would still see its selected neighbour in
            // front of it, and IsMoveAllowed would refuse the step.
            std::swap(editors[index], editors[index - 1]);
        }
        QueuePropertyRefresh();
    }

    void EntityPropertyEditor::MoveComponentsDown()
    {
        if (!AllRemovable(m_selectedComponents))
        {
            return;
        }
        ScopedUndoBatch undo("Move Component(s) Down");
        VQStd::vector<ComponentEditor*> editors = m_componentEditors;
        // Runs back to front for the same reason that moving up runs front to back. For [A, B, C]
        // with A and B selected, B passes C first, then A passes C, giving [C, A, B]. The
        // decrement inside the condition ends the loop before index 0, so index - 1 stays valid.
        for (std::size_t index = editors.size(); index-- > 1;)
        {
            if (!IsMoveAllowed(editors, index - 1, index))
            {
                continue;
            }
            const auto& sources = editors[index - 1]->GetComponents();
            const auto& targets = editors[index]->GetComponents();
            for (std::size_t j = 0; j < sources.size(); ++j)
            {
                MoveComponentAfter(sources[j], sources.size() == targets.size() ? targets[j] : nullptr);
            }
            std::swap(editors[index], editors[index - 1]);
        }
        QueuePropertyRefresh();
    }

    void EntityPropertyEditor::MoveComponentsTop()
    {
        MoveSelectedComponentsToEdge("Move Component(s) to Top", true);
    }

    void EntityPropertyEditor::MoveComponentsBottom()
    {
        MoveSelectedComponentsToEdge("Move Component(s) to Bottom", false);
    }

    // Works on the cached selection per entity instead of on the editors, so no neighbour test is
    // involved. Entities with no entry in m_selectedComponentsByEntityId are neither marked dirty
    // nor rewritten.
    void EntityPropertyEditor::MoveSelectedComponentsToEdge(const char* undoName, bool toTop)
    {
        if (!AllRemovable(m_selectedComponents))
        {
            return;
        }
        ScopedUndoBatch undo(undoName);
        for (const VQ::EntityId& entityId : m_selectedEntityIds)
        {
            const auto selected = m_selectedComponentsByEntityId.find(entityId);
            if (selected == m_selectedComponentsByEntityId.end())
            {
                continue;
            }
            ScopedUndoBatch::MarkEntityDirty(entityId);
            VQ::Entity::ComponentArrayType components = OrderedComponents(entityId);
            // A stable partition keeps the order of the components on either side.
            const auto goesFirst = [&selected, toTop](const VQ::Component* component)
            {
                const bool isSelected = std::find(selected->second.begin(), selected->second.end(), component) != selected->second.end();
                // One comparison serves both directions. For [A, B, C, D] with B and D selected,
                // toTop puts the selected ones first, giving [B, D, A, C]; otherwise the
                // unselected ones go first, giving [A, C, B, D].
                return isSelected == toTop;
            };
            std::stable_partition(components.begin(), components.end(), goesFirst);
            SortComponentsByPriority(components);
            WriteComponentOrder(entityId, components);
        }
        QueuePropertyRefresh();
    }

    // Narrows the selection to the components of the first selected entity. With two entities
    // selected, the cache can hold the matching component of each, and copying both would put the
    // same kind of component on the clipboard twice.
    VQStd::vector<VQ::Component*> EntityPropertyEditor::GetCopyableComponents() const
    {
        VQStd::vector<VQ::Component*> copyable;
        if (m_selectedEntityIds.empty())
        {
            return copyable;
        }
        const VQ::EntityId first = m_selectedEntityIds.front();
        for (VQ::Component* component : m_selectedComponents)
        {
            if (component && component->GetEntity() && component->GetEntityId() == first)
            {
                copyable.push_back(component);
            }
        }
        return copyable;
    }

    void EntityPropertyEditor::CopyComponents()
    {
        const VQStd::vector<VQ::Component*> components = GetCopyableComponents();
        if (components.empty() || !AreComponentsCopyable(components))
        {
            return;
        }
        // The span points into the local vector, so it is valid only for the duration of this
        // call.
        EntityCompositionRequestBus::Broadcast(&EntityCompositionRequests::CopyComponents, std::span<VQ::Component* const>(components));
    }

    void EntityPropertyEditor::CutComponents()
    {
        if (IsContainerLayout(GetCurrentInspectorLayout()) || m_selectedComponents.empty() || !AllRemovable(m_selectedComponents))
        {
            return;
        }
        QueuePropertyRefresh();
        ScopedUndoBatch undo("Cut Component(s)");
        // The copy has to come before the deletion, while the component pointers are still valid.
        // It takes the first entity's components, whereas the deletion below covers the whole
        // selection.
        CopyComponents();
        const VQStd::vector<VQ::Component*> selected = m_selectedComponents;
        DeleteComponents(selected);
    }

    // Checks each clipboard type against one entity. A type that the entity already has passes
    // without asking the filter; a type that is new to it must be accepted by m_componentFilter.
    // One rejected type refuses the whole paste, and null entries are skipped.
    bool EntityPropertyEditor::CanPasteComponentsOnEntity(const VQStd::vector<const VQ::Serialize::ClassData*>& classDatas, const VQ::Entity* entity) const
    {
        if (!entity || IsContainerLayout(GetCurrentInspectorLayout()) || classDatas.empty())
        {
            return false;
        }
        for (const VQ::Serialize::ClassData* classData : classDatas)
        {
            if (classData && !entity->FindComponent(classData->m_typeId) && !m_componentFilter(*classData))
            {
                return false;
            }
        }
        return true;
    }

    // Repeats the selection tests instead of relying on the action state, since PasteComponents
    // calls it again right before changing anything. The clipboard is read only after the cheaper
    // tests have passed.
    bool EntityPropertyEditor::CanPasteComponentsOnSelectedEntities() const
    {
        if (IsContainerLayout(GetCurrentInspectorLayout()) || m_selectedEntityIds.empty() || m_selectionContainsReadOnlyEntity)
        {
            return false;
        }
        if (!CanAddToSelectionKind(GetSelectionEntityTypeInfo(m_selectedEntityIds)) ||
            !ComponentPaletteUtil::ContainsEditableComponents(m_serializeContext, m_componentFilter, {}))
        {
            return false;
        }
        const QMimeData* mimeData = ComponentMimeData::GetComponentMimeDataFromClipboard();
        ClassDataContainer classDatas;
        if (!mimeData || !ComponentTypeMimeData::Get(mimeData, classDatas) || classDatas.empty())
        {
            return false;
        }
        // All or nothing across the selection: a single entity that is missing or refuses a type
        // blocks the paste for the others as well.
        return std::all_of(m_selectedEntityIds.begin(), m_selectedEntityIds.end(),
                           [&](const VQ::EntityId& entityId) { return CanPasteComponentsOnEntity(classDatas, FindEntity(entityId)); });
    }

    void EntityPropertyEditor::PasteComponents()
    {
        if (m_selectedEntityIds.empty() || !CanPasteComponentsOnSelectedEntities())
        {
            return;
        }
        ScopedUndoBatch undo("Paste Component(s)");
        const EntityIdList entities = m_selectedEntityIds;
        for (const VQ::EntityId& entityId : entities)
        {
            // Taken before the paste, as the new components are identified by comparing the
            // component lists from before and after it.
            VQ::Entity::ComponentArrayType ordered = OrderedComponents(entityId);
            EntityCompositionRequestBus::Broadcast(&EntityCompositionRequests::PasteComponentsToEntity, entityId);
            VQ::Entity::ComponentArrayType after;
            if (FindEntity(entityId))
            {
                GetAllComponentsForEntity(entityId, after);
            }
            VQ::Entity::ComponentArrayType added;
            for (VQ::Component* component : after)
            {
                if (std::find(ordered.begin(), ordered.end(), component) == ordered.end())
                {
                    added.push_back(component);
                }
            }
            for (VQ::Component* component : added)
            {
                // The position is looked up afresh for each component, because the previous
                // insertion invalidated the iterators. Pasted components go in front of the first
                // selected one and keep their own order: [A, S, B] with S selected and X, Y added
                // becomes [A, X, S, B], then [A, X, Y, S, B].
                const auto insertAt = std::find_if(ordered.begin(), ordered.end(), [this](const VQ::Component* existing)
                    { return std::find(m_selectedComponents.begin(), m_selectedComponents.end(), existing) != m_selectedComponents.end(); });
                // With nothing selected on this entity the new components go to the end of the
                // list, which may be out of view. Only the first entity decides whether to scroll.
                if (insertAt == ordered.end() && entityId == entities.front())
                {
                    m_shouldScrollToNewComponents = true;
                }
                ordered.insert(insertAt, component);
            }
            SortComponentsByPriority(ordered);
            WriteComponentOrder(entityId, ordered);
        }
        QueuePropertyRefresh();
    }

    void EntityPropertyEditor::DeleteComponents(std::span<VQ::Component* const> components)
    {
        // One component that cannot be removed refuses the whole request, and this is settled
        // before any display is invalidated.
        if (components.empty() || !AllRemovable(components))
        {
            return;
        }
        // Every display drops its rows before the components they show go away.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, RefreshEntireTree);
        ScopedUndoBatch undo("Remove Component(s)");
        const VQStd::vector<VQ::Component*> doomed(components.begin(), components.end());
        RemoveComponents(std::span<VQ::Component* const>(doomed));
    }

    void EntityPropertyEditor::DeleteComponents()
    {
        // Copied because the overload broadcasts InvalidatePropertyDisplay before it reads the
        // list for removal. A span over m_selectedComponents would be exposed to whatever the
        // handlers do to that member.
        const VQStd::vector<VQ::Component*> selected = m_selectedComponents;
        DeleteComponents(selected);
    }

    void EntityPropertyEditor::EnableComponents(std::span<VQ::Component* const> components)
    {
        EntityCompositionRequestBus::Broadcast(&EntityCompositionRequests::EnableComponents, components);
        QueuePropertyRefresh();
    }

    void EntityPropertyEditor::EnableComponents()
    {
        // A copy keeps the list stable while the handlers run, even if they cause
        // m_selectedComponents to change.
        const VQStd::vector<VQ::Component*> selected = m_selectedComponents;
        EnableComponents(selected);
    }

    void EntityPropertyEditor::DisableComponents(std::span<VQ::Component* const> components)
    {
        EntityCompositionRequestBus::Broadcast(&EntityCompositionRequests::DisableComponents, components);
        QueuePropertyRefresh();
    }

    void EntityPropertyEditor::DisableComponents()
    {
        const VQStd::vector<VQ::Component*> selected = m_selectedComponents;
        DisableComponents(selected);
    }

    void EntityPropertyEditor::contextMenuEvent(QContextMenuEvent* event)
    {
        OnDisplayComponentEditorMenu(event->globalPos());
        event->accept();
    }

    void EntityPropertyEditor::OnComponentOrderChanged()
    {
        // Order notifications that arrive during a build are ignored, so that a build does not
        // queue another one.
        if (m_isBuildingProperties)
        {
            return;
        }
        QueuePropertyRefresh();
        m_shouldScrollToNewComponents = true;
    }

    // Refreshes the selection and the action states first, since the clipboard or selection may
    // have changed since the last update and the menu shows the very same QAction objects as the
    // shortcuts use.
    void EntityPropertyEditor::AddMenuOptionsForComponents(QMenu& menu, const QPoint& /*position*/)
    {
        UpdateSelectionCache();
        UpdateActions();
        UpdateOverlay();
        menu.addActions(actions());
    }

    void EntityPropertyEditor::OnDisplayComponentEditorMenu(const QPoint& position)
    {
        if (m_disabled)
        {
            return;
        }
        // The menu does not take ownership of the inspector's actions added to it, so they outlive
        // this local object.
        QMenu menu;
        AddMenuOptionsForComponents(menu, position);
        if (!menu.actions().isEmpty())
        {
            menu.addSeparator();
        }
        if (!m_selectedComponents.empty())
        {
            // The first selected component alone supplies the extra entries, and just when
            // GetEditorComponent returns an editor component for it. The lookup comes after
            // AddMenuOptionsForComponents, which has refreshed the selection cache.
            if (auto* editorComponent = GetEditorComponent(m_selectedComponents.front()))
            {
                VqToolsFramework::Components::AddContextMenuActions(*editorComponent, &menu);
            }
        }
        if (!menu.actions().isEmpty())
        {
            menu.exec(position);
        }
    }
} // namespace VqToolsFramework
