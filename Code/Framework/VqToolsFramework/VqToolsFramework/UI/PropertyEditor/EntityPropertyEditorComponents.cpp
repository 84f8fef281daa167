// How the inspector groups the components its entities share, hands each group
// to a pooled component editor, classifies the selection for the rules of
// component operations, keeps editor selection across rebuilds, scrolls to new
// components and fills the entity header.
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabComponentAdapter.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabSettings.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/UI/ComponentPalette/ComponentPaletteWidget.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/ComponentAdapter.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/ComponentEditorHeader.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorUI.h>
#include <VqToolsFramework/UI/PropertyEditor/IPropertyEditor.h>

#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // A change record of this kind is a finished edit, after which the override marks may differ.
        constexpr int FinishedValueChange = 1;

        // The pointer starts as null and keeps that value if nothing answers the broadcast, so
        // callers must test the result before using it.
        VQ::Entity* FindEntity(const VQ::EntityId& entityId)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity;
        }

        //! The override mark at the path on the editor's header (none for an empty path); a marked icon is clickable.
        void SetOverrideMark(ComponentEditor& editor, const QString& path)
        {
            // The dynamic property on the editor remembers the last path applied, so the header is
            // touched only when the path changes. An editor that never had the property reads back
            // an empty string, which equals an empty path, so clearing a fresh editor does
            // nothing.
            if (editor.property("IconOverlayPath").toString() != path)
            {
                editor.setProperty("IconOverlayPath", path);
                editor.GetHeader()->setIconOverlay(QIcon(path));
                editor.GetHeader()->setIconClickable(!path.isEmpty());
            }
        }

        // True for the focused prefab's own container and for a selection made up of containers.
        // LevelContainer and Mixed are left out, so the operations that ask here stay allowed for
        // them.
        bool IsContainerLayout(EntityPropertyEditor::InspectorLayout layout)
        {
            return layout == EntityPropertyEditor::InspectorLayout::FocusedPrefabContainer ||
                layout == EntityPropertyEditor::InspectorLayout::PrefabContainers;
        }
    } // namespace

    void EntityPropertyEditor::GetAllComponentsForEntityInOrder(const VQ::Entity* entity, VQ::Entity::ComponentArrayType& componentsOnEntity)
    {
        // Clearing comes before the null check, so a caller that reuses one array for several
        // entities never sees the components of the previous one when the entity is null.
        componentsOnEntity.clear();
        if (!entity)
        {
            return;
        }
        GetAllComponentsForEntity(entity, componentsOnEntity);
        // Hidden components are dropped before sorting. The priority sort works on the result of
        // the order sort, so swapping the two calls can change the final order.
        RemoveHiddenComponents(componentsOnEntity);
        SortComponentsByOrder(entity->GetId(), componentsOnEntity);
        SortComponentsByPriority(componentsOnEntity);
    }

    // Takes the first component of the same class that also matches by the descriptor's own test,
    // and removes it from the available list. The removal makes the pairing one to one: if the
    // reference entity has two components of a class and the other entity has one, the first group
    // takes it and the second group finds nothing.
    VQ::Component* EntityPropertyEditor::ExtractMatchingComponent(VQ::Component* referenceComponent, VQ::Entity::ComponentArrayType& availableComponents)
    {
        const VQ::Serialize::ClassData* referenceClass = GetComponentClassData(referenceComponent);
        Components::EditorComponentDescriptor* descriptor = GetEditorComponentDescriptor(referenceComponent);
        for (auto candidate = availableComponents.begin(); candidate != availableComponents.end(); ++candidate)
        {
            if (GetComponentClassData(*candidate) != referenceClass)
            {
                continue;
            }
            // Without a descriptor, being of the same class is enough. With one, the descriptor
            // can tell apart several components of a single class.
            if (!descriptor || descriptor->DoComponentsMatch(GetEditorComponent(referenceComponent), GetEditorComponent(*candidate)))
            {
                // The pointer is read before the erase because erasing invalidates the iterator.
                // The loop must not go on after this, hence the immediate return.
                VQ::Component* match = *candidate;
                availableComponents.erase(candidate);
                return match;
            }
        }
        return nullptr;
    }

    // Starts one group for each shown component of the first selected entity, then lets every
    // further entity either add one instance to a group or remove the group. The result keeps the
    // first entity's order, and a component that the first entity lacks never appears. Groups are
    // appended to the array passed in, which is not cleared here.
    void EntityPropertyEditor::BuildSharedComponentArray(SharedComponentArray& sharedComponentArray, bool shouldApplyComponentFilter)
    {
        VQ_Assert(!m_selectedEntityIds.empty(), "BuildSharedComponentArray should only be called if there are entities being displayed");
        if (m_selectedEntityIds.empty())
        {
            return;
        }
        const VQ::Entity* first = FindEntity(m_selectedEntityIds.front());
        // The first entity defines all the groups, so nothing is built while it is missing or not
        // active. The system entity editor is exempt from the active check.
        if (!first || (first->GetState() != VQ::Entity::State::Active && !m_isSystemEntityEditor))
        {
            return;
        }

        VQ::Entity::ComponentArrayType components;
        GetAllComponentsForEntityInOrder(first, components);
        for (VQ::Component* component : components)
        {
            if (!ShouldInspectorShowComponent(component))
            {
                continue;
            }
            const VQ::Serialize::ClassData* classData = GetComponentClassData(component);
            // The filter is called only when class data exists, so a component without class data
            // stays in the list. Later entities need no filter of their own, since they can only
            // join groups that already passed here.
            if (shouldApplyComponentFilter && classData && !m_componentFilter(*classData))
            {
                continue;
            }
            sharedComponentArray.emplace_back(component);
        }

        for (std::size_t index = 1; index < m_selectedEntityIds.size(); ++index)
        {
            const VQ::Entity* entity = FindEntity(m_selectedEntityIds[index]);
            // An id that resolves to no entity is passed over and leaves the groups as they are,
            // so a group can hold fewer instances than there are selected ids.
            if (!entity)
            {
                continue;
            }
            GetAllComponentsForEntityInOrder(entity, components);
            // The iterator advances only when the group survives, because erase already returns
            // the next group. With groups A, B and C and an entity that has only A and C, B is
            // erased, C is visited next, and A and C remain with one more instance each.
            for (auto group = sharedComponentArray.begin(); group != sharedComponentArray.end();)
            {
                // The front instance always comes from the first entity, so every entity is
                // compared with the same reference and not with the instance added before it.
                if (VQ::Component* match = ExtractMatchingComponent(group->m_instances.front(), components))
                {
                    group->m_instances.push_back(match);
                    ++group;
                }
                else
                {
                    group = sharedComponentArray.erase(group);
                }
            }
        }
    }

    // Gives each group one editor from the pool, fills it, and shows it only if something is left
    // to display. The array needs at least one instance in every group, which
    // BuildSharedComponentArray ensures by starting each group with one.
    void EntityPropertyEditor::BuildSharedComponentUI(SharedComponentArray& sharedComponentArray)
    {
        QWidget* previous = m_gui->m_addComponentButton;
        for (SharedComponentInfo& group : sharedComponentArray)
        {
            const bool matchesFilter = ComponentMatchesCurrentFilter(group);
            ComponentEditor* editor = CreateComponentEditor();
            VQ::Component* reference = group.m_instances.front();
            for (VQ::Component* component : group.m_instances)
            {
                // The reference itself is added with a null comparison component, and the other
                // instances are added with the reference as the one to compare against.
                editor->AddInstance(component, component == reference ? nullptr : reference, nullptr);
            }
            if (IsDocumentPropertyEditorEnabled() && Prefab::IsInspectorOverrideManagementEnabled())
            {
                // This has to follow the AddInstance loop, because the mark is worked out from the
                // components the editor holds.
                UpdateOverrideVisualization(*editor);
            }
            else
            {
                // A pooled editor may still carry the mark of the component it showed before the switch went off.
                SetOverrideMark(*editor, QString());
            }

            // Tab order is chained from the add button through the editors in list order, so each
            // call needs the widget of the previous round.
            setTabOrder(previous, editor);
            previous = editor;

            editor->AddNotifications();
            editor->UpdateExpandability();
            // When the component's own name matches the search, a null filter is passed so that
            // its properties are not narrowed. Otherwise the search text goes down to the
            // properties: searching "mass" on a component named "Rigid Body" hands "mass" to the
            // editor, and HasContents below then decides whether it is shown.
            editor->InvalidateAll(matchesFilter ? nullptr : m_filterString.c_str());
            if (m_selectionContainsReadOnlyEntity)
            {
                editor->mockDisabledState(true);
            }
            if (editor->HasContents())
            {
                for (VQ::Component* component : group.m_instances)
                {
                    // Every instance maps to the shared editor, not just the reference, so a
                    // lookup works from a component on any of the selected entities. Editors
                    // without contents are not entered.
                    m_componentToEditorMap[component] = editor;
                }
                editor->show();
            }
            else
            {
                editor->hide();
                // The hidden editor still counts as used in the pool for this build. Dropping its
                // instances matters because other code here takes an editor with components as one
                // that stands for something, for instance when saving the selection state.
                editor->ClearInstances(true);
            }
        }
    }

    // Returns the next pooled editor, or builds one when all are in use. With three editors and
    // two in use it returns index 2 and the count becomes 3; the next call finds 3 of 3 used,
    // appends a fourth, returns index 3 and the count becomes 4. The setup below runs once per
    // editor, so it must not be repeated on reuse or each signal would be handled twice.
    ComponentEditor* EntityPropertyEditor::CreateComponentEditor()
    {
        if (m_componentEditorsUsed < static_cast<int>(m_componentEditors.size()))
        {
            return m_componentEditors[m_componentEditorsUsed++];
        }

        // The lambda captures nothing and reads both settings when it is called, not when it is
        // created. It returns null while the document property editor is off, and the
        // override-aware adapter only when both settings are on.
        auto factory = []() -> std::shared_ptr<VQ::DocumentPropertyEditor::ComponentAdapter>
        {
            if (!IsDocumentPropertyEditorEnabled())
            {
                return nullptr;
            }
            if (Prefab::IsInspectorOverrideManagementEnabled())
            {
                return std::make_shared<Prefab::PrefabComponentAdapter>();
            }
            return std::make_shared<VQ::DocumentPropertyEditor::ComponentAdapter>();
        };
        auto* editor = new ComponentEditor(m_serializeContext, this, this, factory);
        editor->setAcceptDrops(true);
        connect(editor, &ComponentEditor::OnExpansionContractionDone, this,
                [this]()
                {
                    // Painting is suspended while the layout is recomputed at once, so the
                    // intermediate positions of the editors are not drawn.
                    setUpdatesEnabled(false);
                    layout()->update();
                    layout()->activate();
                    setUpdatesEnabled(true);
                });
        connect(editor, &ComponentEditor::OnExpansionContractionDone, editor, [editor]() { VqQtComponents::StyleManager::repolishStyleSheet(editor); });
        connect(editor, &ComponentEditor::OnSizeUpdateRequested, editor, [editor]() { VqQtComponents::StyleManager::repolishStyleSheet(editor); });
        connect(editor, &ComponentEditor::OnRequestRequiredComponents, this,
                [this](const QPoint& position, const QSize& size, std::span<const VQ::ComponentServiceType> services,
                       std::span<const VQ::ComponentServiceType> incompatibleServices)
                { ShowComponentPalette(m_componentPalette, position, size, services, incompatibleServices); });
        connect(editor, &ComponentEditor::OnDisplayComponentEditorMenu, this, &EntityPropertyEditor::OnDisplayComponentEditorMenu);
        connect(editor, &ComponentEditor::OnRequestRemoveComponents, this,
                [this](std::span<VQ::Component* const> components)
                {
                    // The span only borrows its elements. The copy keeps the list valid even if
                    // deleting components changes the container the span looks at.
                    const VQStd::vector<VQ::Component*> doomed(components.begin(), components.end());
                    DeleteComponents(doomed);
                });
        connect(editor, &ComponentEditor::OnRequestDisableComponents, this,
                [this](std::span<VQ::Component* const> components)
                {
                    EntityCompositionRequestBus::Broadcast(&EntityCompositionRequests::DisableComponents, components);
                    // The panel is rebuilt through the queue and not inside the signal handler,
                    // which runs on behalf of the very editor that sent the request.
                    QueuePropertyRefresh();
                });

        IPropertyEditor* propertyEditor = editor->GetPropertyEditor();
        // These callbacks, like the lambdas above, hold a raw pointer to this panel, so the editor
        // must not outlive it.
        propertyEditor->SetReadOnlyQueryFunction([this](const InstanceDataNode* node) { return QueryInstanceDataNodeReadOnlyStatus(node); });
        propertyEditor->SetHiddenQueryFunction([this](const InstanceDataNode* node) { return QueryInstanceDataNodeHiddenStatus(node); });
        propertyEditor->SetIndicatorQueryFunction([this](const InstanceDataNode* node) { return GetAppropriateIndicator(node); });

        if (IsDocumentPropertyEditorEnabled() && Prefab::IsInspectorOverrideManagementEnabled())
        {
            connect(editor, &ComponentEditor::OnComponentIconClicked, this, &EntityPropertyEditor::OnComponentOverrideContextMenu);
            editor->ConnectPropertyChangeHandler(
                [this, editor](const VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeInfo& changeInfo)
                {
                    // Hidden editors are skipped because a pooled editor may have had its
                    // instances cleared, and the update expects at least one component. Other
                    // kinds of change are ignored, so the mark is not looked up again during an
                    // edit in progress.
                    if (editor->isVisible() && static_cast<int>(changeInfo.m_changeType) == FinishedValueChange)
                    {
                        UpdateOverrideVisualization(*editor);
                    }
                });
        }

        QLayout* list = m_gui->m_componentListContents->layout();
        // The spacer is taken out and put back so that it stays below the new editor.
        // QLayout::removeItem does not delete the item, which is why the same spacer can be added
        // again.
        list->removeItem(m_spacer);
        list->addWidget(editor);
        list->addItem(m_spacer);
        list->update();

        m_componentEditors.push_back(editor);
        return m_componentEditors[m_componentEditorsUsed++];
    }

    // Works out the mark from the editor's first component and applies it through SetOverrideMark,
    // which skips the header when nothing changed. In a multiple selection the mark therefore
    // speaks for one instance and is not a combination of all.
    void EntityPropertyEditor::UpdateOverrideVisualization(ComponentEditor& editor)
    {
        // Editors are pooled: one that shows no mark now must lose the mark of the component it showed before.
        auto* overrides = VQ::Interface<Prefab::PrefabOverridePublicInterface>::Get();
        if (!overrides)
        {
            SetOverrideMark(editor, QString());
            return;
        }
        VQ_Assert(!editor.GetComponents().empty(), "ComponentEditor should have at least one component.");
        // Keeps front() from being called on an empty list if execution continues past the assert.
        if (editor.GetComponents().empty())
        {
            return;
        }
        const VQ::Component* component = editor.GetComponents().front();
        const VQ::EntityId entityId = component->GetEntityId();
        // Components on an instance's container entity carry no mark, whatever the override
        // interface would report for them.
        if (PrefabPublic() && PrefabPublic()->IsInstanceContainerEntity(entityId))
        {
            SetOverrideMark(editor, QString());
            return;
        }
        QString path;
        // The path stays empty when the component has no override or one of a kind not listed
        // here, and the call at the end then removes any earlier mark.
        if (const auto type = overrides->GetComponentOverrideType(VQ::EntityComponentIdPair(entityId, component->GetId())))
        {
            if (*type == Prefab::OverrideType::AddComponent)
            {
                path = QStringLiteral(":/OverrideResources/component_added_as_override.svg");
            }
            else if (*type == Prefab::OverrideType::EditComponent)
            {
                path = QStringLiteral(":/OverrideResources/component_modified_as_override.svg");
            }
        }
        SetOverrideMark(editor, path);
    }

    // Tests only the friendly name of the group's first component. A false result does not hide
    // the group by itself, since BuildSharedComponentUI then searches the properties. An empty
    // search text matches everything, and a group without instances matches only in that case.
    bool EntityPropertyEditor::ComponentMatchesCurrentFilter(const SharedComponentInfo& sharedComponentInfo) const
    {
        if (m_filterString.empty())
        {
            return true;
        }
        const VQ::Component* reference = sharedComponentInfo.m_instances.empty() ? nullptr : sharedComponentInfo.m_instances.front();
        if (!reference)
        {
            return false;
        }
        const VQStd::string name = GetFriendlyComponentName(reference);
        return !name.empty() && VQ::StringFunc::Find(name, m_filterString, 0, false, false) != VQ::StringFunc::NPOS;
    }

    // A null component, or one without class data, fails here without the filter being called.
    // This is stricter than BuildSharedComponentArray, which keeps components that have no class
    // data.
    bool EntityPropertyEditor::DoesComponentPassFilter(const VQ::Component* component, const ComponentFilter& filter)
    {
        const VQ::Serialize::ClassData* classData = component ? GetComponentClassData(component) : nullptr;
        return classData && filter(*classData);
    }

    bool EntityPropertyEditor::AreComponentsRemovable(std::span<VQ::Component* const> components) const
    {
        // std::all_of is true for an empty range, so an empty span counts as removable. Callers
        // that need at least one component must check for that themselves.
        return std::all_of(components.begin(), components.end(), [](const VQ::Component* component) { return IsComponentRemovable(component); });
    }

    bool EntityPropertyEditor::AreComponentsDraggable(std::span<VQ::Component* const> components) const
    {
        // The layout is tested first, so nothing can be dragged on a prefab container, not even a
        // component that is draggable by itself.
        if (IsContainerLayout(GetCurrentInspectorLayout()))
        {
            return false;
        }
        return std::all_of(components.begin(), components.end(), [](const VQ::Component* component) { return IsComponentDraggable(component); });
    }

    bool EntityPropertyEditor::AreComponentsCopyable(std::span<VQ::Component* const> components) const
    {
        return AreComponentsCopyable(components, m_componentFilter);
    }

    // One component that cannot be copied makes the whole set fail, while an empty set passes. A
    // null component fails both the filter and the descriptor test, so it also makes the result
    // false.
    bool EntityPropertyEditor::AreComponentsCopyable(std::span<VQ::Component* const> components, const ComponentFilter& filter)
    {
        for (const VQ::Component* component : components)
        {
            if (DoesComponentPassFilter(component, filter))
            {
                continue;
            }
            // Types such as the transform bring their own paste-over and may be copied whatever the filter says.
            Components::EditorComponentDescriptor* descriptor = component ? GetEditorComponentDescriptor(component) : nullptr;
            if (!descriptor || !descriptor->CanPasteOver())
            {
                return false;
            }
        }
        return true;
    }

    bool EntityPropertyEditor::AllowAnyComponentModification() const
    {
        return !IsContainerLayout(GetCurrentInspectorLayout());
    }

    // Sorts the panel's selection into one layout, testing the most specific containers first. The
    // level and focused containers must come before the general count, which would otherwise
    // report them as plain PrefabContainers. Either of them selected together with anything else
    // gives Mixed.
    EntityPropertyEditor::InspectorLayout EntityPropertyEditor::GetCurrentInspectorLayout() const
    {
        const auto isSelected = [this](const VQ::EntityId& id) { return IsEntitySelected(id); };
        if (PrefabPublic() && isSelected(PrefabPublic()->GetLevelInstanceContainerEntityId()))
        {
            return m_selectedEntityIds.size() == 1 ? InspectorLayout::LevelContainer : InspectorLayout::Mixed;
        }
        auto* focus = VQ::Interface<Prefab::PrefabFocusPublicInterface>::Get();
        // Without the focus interface the answer is Entities and no containers are counted, even
        // if some are selected. GetSelectionEntityTypeInfo still tells them apart in its own loop.
        if (!focus)
        {
            return InspectorLayout::Entities;
        }
        // The id starts as null, so the focus query below still gets a defined value if nothing
        // answers the broadcast.
        VqFramework::EntityContextId editorContextId = VqFramework::EntityContextId::CreateNull();
        EditorEntityContextRequestBus::BroadcastResult(editorContextId, &EditorEntityContextRequests::GetEditorEntityContextId);
        if (isSelected(focus->GetFocusedPrefabContainerEntityId(editorContextId)))
        {
            return m_selectedEntityIds.size() == 1 ? InspectorLayout::FocusedPrefabContainer : InspectorLayout::Mixed;
        }
        // The empty check has to come before the count: with nothing selected, zero containers
        // would equal a size of zero and be reported as PrefabContainers.
        if (m_selectedEntityIds.empty() || !PrefabPublic())
        {
            return InspectorLayout::Entities;
        }
        // With three entities selected, three containers give PrefabContainers, two give Mixed and
        // none gives Entities.
        std::size_t containers = 0;
        for (const VQ::EntityId& id : m_selectedEntityIds)
        {
            containers += PrefabPublic()->IsInstanceContainerEntity(id) ? 1 : 0;
        }
        if (containers == m_selectedEntityIds.size())
        {
            return InspectorLayout::PrefabContainers;
        }
        return containers > 0 ? InspectorLayout::Mixed : InspectorLayout::Entities;
    }

    // The layout is derived from the panel's own selection, not from the argument. The argument
    // matters only for emptiness in the two single-container cases and for the loop below, so both
    // should describe the same entities.
    EntityPropertyEditor::SelectionEntityTypeInfo EntityPropertyEditor::GetSelectionEntityTypeInfo(const EntityIdList& selection) const
    {
        switch (GetCurrentInspectorLayout())
        {
        case InspectorLayout::LevelContainer:
            return selection.empty() ? SelectionEntityTypeInfo::Nothing : SelectionEntityTypeInfo::LevelEntity;
        case InspectorLayout::FocusedPrefabContainer:
            return selection.empty() ? SelectionEntityTypeInfo::Nothing : SelectionEntityTypeInfo::FocusedPrefabContainer;
        case InspectorLayout::PrefabContainers:
            return SelectionEntityTypeInfo::PrefabContainers;
        case InspectorLayout::Mixed:
            return SelectionEntityTypeInfo::Mixed;
        case InspectorLayout::Entities:
            break;
        }
        // The result doubles as the memory of what was seen so far, and the first entity of the
        // opposite kind ends the loop with Mixed. An empty selection never enters the loop and
        // stays Nothing.
        SelectionEntityTypeInfo result = SelectionEntityTypeInfo::Nothing;
        for (const VQ::EntityId& id : selection)
        {
            const bool container = PrefabPublic() && PrefabPublic()->IsInstanceContainerEntity(id);
            if (container)
            {
                if (result == SelectionEntityTypeInfo::StandardEntities)
                {
                    return SelectionEntityTypeInfo::Mixed;
                }
                result = SelectionEntityTypeInfo::PrefabContainers;
            }
            else
            {
                if (result == SelectionEntityTypeInfo::PrefabContainers)
                {
                    return SelectionEntityTypeInfo::Mixed;
                }
                result = SelectionEntityTypeInfo::StandardEntities;
            }
        }
        return result;
    }

    // A read-only entity anywhere in the selection rules out adding, whatever its type. Standard
    // entities and the level entity reach the default case, where the answer depends on whether
    // the component filter leaves anything to offer.
    bool EntityPropertyEditor::CanAddComponentsToSelection(SelectionEntityTypeInfo selectionEntityTypeInfo) const
    {
        if (m_selectionContainsReadOnlyEntity)
        {
            return false;
        }
        switch (selectionEntityTypeInfo)
        {
        case SelectionEntityTypeInfo::Nothing:
        case SelectionEntityTypeInfo::PrefabContainers:
        case SelectionEntityTypeInfo::Mixed:
        case SelectionEntityTypeInfo::FocusedPrefabContainer:
            return false;
        default:
            return ComponentPaletteUtil::ContainsEditableComponents(m_serializeContext, m_componentFilter, {});
        }
    }

    void EntityPropertyEditor::SaveComponentEditorState()
    {
        const bool anyComponents = std::any_of(m_componentEditors.begin(), m_componentEditors.end(),
                                               [](const ComponentEditor* editor) { return !editor->GetComponents().empty(); });
        // If no editor holds a component, the table from the last save is kept. Otherwise a save
        // made while the panel is empty would wipe the selection that LoadComponentEditorState is
        // meant to bring back.
        if (!anyComponents)
        {
            return;
        }
        m_componentEditorSaveStateTable.clear();
        for (const ComponentEditor* editor : m_componentEditors)
        {
            // The state is stored under every instance's id, not just the first one's. If a
            // rebuild puts another instance of the same group at the front, the lookup on loading
            // still finds its entry.
            for (const VQ::Component* component : editor->GetComponents())
            {
                m_componentEditorSaveStateTable[component->GetId()] = editor->IsSelected();
            }
        }
    }

    void EntityPropertyEditor::LoadComponentEditorState()
    {
        for (ComponentEditor* editor : m_componentEditors)
        {
            // Indexing an id that is not in the table adds an entry with false, so components that
            // are new since the last save come back unselected. Editors without components are
            // deselected as well, which stops a pooled editor from keeping an old selection.
            const bool selected = !editor->GetComponents().empty() && m_componentEditorSaveStateTable[editor->GetComponents().front()->GetId()];
            editor->SetSelected(selected);
        }
        UpdateOverlay();
    }

    // The cache is rebuilt first, so the actions and the overlay are refreshed after the selected
    // components are known.
    void EntityPropertyEditor::UpdateInternalState()
    {
        UpdateSelectionCache();
        UpdateActions();
        UpdateOverlay();
    }

    // Rebuilds all the selection lists from the editors themselves, so it must run again whenever
    // an editor's selection, visibility or components change. A selected editor that is not
    // visible is left out.
    void EntityPropertyEditor::UpdateSelectionCache()
    {
        m_selectedComponentEditors.clear();
        m_selectedComponents.clear();
        m_selectedComponentIds.clear();
        m_selectedComponentsByEntityId.clear();
        for (ComponentEditor* editor : m_componentEditors)
        {
            if (editor->isVisible() && editor->IsSelected())
            {
                m_selectedComponentEditors.push_back(editor);
                m_selectedComponents.insert(m_selectedComponents.end(), editor->GetComponents().begin(), editor->GetComponents().end());
            }
        }
        // The map and the id set are derived from the flat list filled above, so all three
        // describe the same components. A group shared by two entities adds one entry under each
        // entity.
        for (VQ::Component* component : m_selectedComponents)
        {
            m_selectedComponentsByEntityId[component->GetEntityId()].push_back(component);
            m_selectedComponentIds.insert(VQ::EntityComponentIdPair(component->GetEntityId(), component->GetId()));
        }
    }

    void EntityPropertyEditor::QueueScrollToNewComponent()
    {
        // Several requests before the timer fires collapse into one scroll. ScrollToNewComponent
        // clears the flag as its first step, so a request made from then on is queued again.
        if (m_shouldScrollToNewComponentsQueued)
        {
            return;
        }
        // The scroll runs later from the event loop and not inside the caller, which gives pending
        // layout changes a chance to be applied before positions are used.
        QTimer::singleShot(30, this, &EntityPropertyEditor::ScrollToNewComponent);
        m_shouldScrollToNewComponentsQueued = true;
    }

    // Either brings a new component into view or restores the remembered scroll position, never
    // both. The request flag is used up here, so the next call without a new request restores the
    // position.
    void EntityPropertyEditor::ScrollToNewComponent()
    {
        m_shouldScrollToNewComponentsQueued = false;
        if (m_shouldScrollToNewComponents)
        {
            m_shouldScrollToNewComponents = false;
            // Without a usable component id the last editor in use is the target. If no editor is
            // in use the index is -1, which the range check below rejects.
            int target = m_componentEditorsUsed - 1;
            // An id of zero is treated like no id at all.
            if (m_newComponentId && *m_newComponentId != 0)
            {
                // Only the part of the pool now in use is searched, since editors beyond it do not
                // belong to the current build.
                for (int index = m_componentEditorsUsed - 1; index >= 0; --index)
                {
                    if (m_componentEditors[index]->HasComponentWithId(*m_newComponentId))
                    {
                        target = index;
                        break;
                    }
                }
            }
            if (target >= 0 && target < static_cast<int>(m_componentEditors.size()))
            {
                m_gui->m_componentList->ensureWidgetVisible(m_componentEditors[target], 50, 50);
            }
            // Forgetting the id stops a later scroll request from jumping to this component again.
            m_newComponentId.reset();
            HighlightMovedRowWidget();
            return;
        }
        // A negative value means there is no position to restore, and each axis is checked on its
        // own.
        if (m_lastVerticalScrollValue >= 0)
        {
            m_gui->m_componentList->verticalScrollBar()->setValue(m_lastVerticalScrollValue);
        }
        if (m_lastHorizontalScrollValue >= 0)
        {
            m_gui->m_componentList->horizontalScrollBar()->setValue(m_lastHorizontalScrollValue);
        }
    }

    void EntityPropertyEditor::InvalidatePropertyDisplay(PropertyModificationRefreshLevel level)
    {
        switch (level)
        {
        case RefreshNone:
            return;
        case RefreshEntireTreeNewContent:
            QueuePropertyRefresh();
            // The flag stays set until ScrollToNewComponent uses it, so it is not lost if the
            // rebuild happens later.
            m_shouldScrollToNewComponents = true;
            return;
        case RefreshEntireTree:
            QueuePropertyRefresh();
            return;
        default:
            // A queued rebuild replaces the contents anyway, so smaller updates are dropped while
            // one is waiting.
            if (m_isAlreadyQueuedRefresh)
            {
                return;
            }
            for (ComponentEditor* editor : m_componentEditors)
            {
                if (editor->isVisible())
                {
                    editor->QueuePropertyEditorInvalidation(level);
                }
            }
        }
    }

    void EntityPropertyEditor::InvalidatePropertyDisplayForComponent(VQ::EntityComponentIdPair entityComponentIdPair, PropertyModificationRefreshLevel level)
    {
        if (level == RefreshNone || m_isAlreadyQueuedRefresh || !m_selectedComponentIds.contains(entityComponentIdPair))
        {
            return;
        }
        for (ComponentEditor* editor : m_componentEditors)
        {
            if (editor->isVisible())
            {
                editor->QueuePropertyEditorInvalidationForComponent(entityComponentIdPair, level);
            }
        }
    }

    void EntityPropertyEditor::OnEntityInitialized(const VQ::EntityId& entityId)
    {
        // This looks at the ids the panel was told to show, while the other three entity handlers
        // look at the current selection.
        if (m_overrideSelectedEntityIds.contains(entityId))
        {
            QueuePropertyRefresh();
        }
    }

    void EntityPropertyEditor::OnEntityDestroyed(const VQ::EntityId& entityId)
    {
        if (IsEntitySelected(entityId))
        {
            QueuePropertyRefresh();
        }
    }

    void EntityPropertyEditor::OnEntityActivated(const VQ::EntityId& entityId)
    {
        if (IsEntitySelected(entityId))
        {
            QueuePropertyRefresh();
        }
    }

    void EntityPropertyEditor::OnEntityDeactivated(const VQ::EntityId& entityId)
    {
        if (IsEntitySelected(entityId))
        {
            QueuePropertyRefresh();
        }
    }

    void EntityPropertyEditor::UpdateEntityDisplay()
    {
        // The status box is refreshed even when nothing is selected, and only the header fields
        // below are left untouched in that case.
        UpdateStatusComboBox();
        if (m_selectedEntityIds.empty())
        {
            return;
        }
        if (m_selectedEntityIds.size() == 1)
        {
            const VQ::EntityId entityId = m_selectedEntityIds.front();
            m_gui->m_entityDetailsLabel->setVisible(false);
            // The name can be edited only for a single entity, and only when it is not read-only
            // and the component list is enabled.
            m_gui->m_entityNameEditor->setReadOnly(m_selectionContainsReadOnlyEntity || !m_gui->m_componentListContents->isEnabled());
            const VQ::Entity* entity = FindEntity(entityId);
            // A selected id may no longer resolve to an entity. The header then says so in the
            // name field and still shows the id.
            m_gui->m_entityNameEditor->setText(entity ? QString::fromUtf8(entity->GetName().c_str()) : QStringLiteral("Entity Not Found"));
            m_gui->m_entityIdText->setText(QString::number(static_cast<VQ::u64>(entityId)));
            if (PrefabPublic() && PrefabPublic()->IsInstanceContainerEntity(entityId))
            {
                m_gui->m_prefabContainerText->setText(QString::fromUtf8(PrefabPublic()->GetOwningInstancePrefabPath(entityId).c_str()));
            }
            else
            {
                // Cleared explicitly, so the prefab path of a container selected earlier does not
                // stay beside an ordinary entity.
                m_gui->m_prefabContainerText->setText(QString());
            }
            return;
        }
        m_gui->m_entityDetailsLabel->setText(tr("Common components shown"));
        m_gui->m_entityDetailsLabel->setVisible(true);
        // Qt replaces %n with the count, so three selected entities read "3 entities selected".
        m_gui->m_entityNameEditor->setText(tr("%n entities selected", "", static_cast<int>(m_selectedEntityIds.size())));
        m_gui->m_entityNameEditor->setReadOnly(true);
        m_gui->m_entityIdText->setText(tr("multiple selected"));
        m_gui->m_prefabContainerText->setText(tr("multiple prefab containers selected"));
    }

    // Picks the message for a panel with nothing to show. With no ids assigned it asks the user to
    // select an entity; with ids assigned, the level editor asks for a level to be created or
    // opened, and other panels say that the entity has been deleted.
    QString EntityPropertyEditor::GetEntityDetailsLabelText() const
    {
        if (m_overrideSelectedEntityIds.empty())
        {
            return tr("选择一个实体，在这里查看它的属性。");
        }
        return m_isLevelEntityEditor ? tr("需要创建或者打开一个关卡才能进行查看。") : tr("对应的实体已被删除。");
    }

    void EntityPropertyEditor::ShowComponentPalette(ComponentPaletteWidget* componentPalette, const QPoint& position, const QSize& size,
        std::span<const VQ::ComponentServiceType> serviceFilter, std::span<const VQ::ComponentServiceType> incompatibleServiceFilter)
    {
        if (!componentPalette)
        {
            return;
        }
        // The palette is hidden before the edit check, so a palette left open from an earlier
        // request disappears even when the selection turns out not to be editable.
        componentPalette->hide();
        componentPalette->setGeometry(QRect(0, 0, -1, -1));
        // The default is true, so the palette still opens if nothing answers the broadcast.
        bool editable = true;
        ToolsApplicationRequestBus::BroadcastResult(editable, &ToolsApplicationRequests::CanEditEntities, m_selectedEntityIds);
        if (!editable)
        {
            return;
        }
        componentPalette->Populate(m_serializeContext, m_selectedEntityIds, m_componentFilter, serviceFilter, incompatibleServiceFilter);
        componentPalette->Present();
        // The requested rectangle is applied last, after the palette has been filled and
        // presented, so it is the geometry that holds at the end.
        componentPalette->setGeometry(QRect(position, size));
    }

    QRect EntityPropertyEditor::GetWidgetGlobalRect(const QWidget* widget) const
    {
        // QRect built from two points includes both corners, hence the minus one. A widget 100
        // pixels wide has its right corner at 99, and the rectangle is again 100 wide.
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->mapToGlobal(QPoint(widget->width() - 1, widget->height() - 1)));
    }

    bool EntityPropertyEditor::IsEntitySelected(const VQ::EntityId& id) const
    {
        return std::find(m_selectedEntityIds.begin(), m_selectedEntityIds.end(), id) != m_selectedEntityIds.end();
    }

    // Looks the id up among all entities and does not check that it is selected. The result is
    // null for an unknown id.
    VQ::Entity* EntityPropertyEditor::GetSelectedEntityById(const VQ::EntityId& entityId) const
    {
        return FindEntity(entityId);
    }
} // namespace VqToolsFramework
