/*
 * Shows reflected objects as a column of property rows and keeps those rows in step with the data.
 * AddInstance collects objects into hierarchies, and InvalidateAll builds their nodes and turns
 * them into rows; the two lighter refreshes update existing rows in place. QueueInvalidation
 * gathers refresh requests and DoRefresh runs the deepest one from the event loop. Rows point at
 * nodes that the hierarchies own, so rows go back to the pool before nodes are rebuilt or cleared.
 * Signals and notifications can reach an owner that rebuilds or closes the editor, which is why
 * some methods check that they still exist after a call.
 */
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditorImpl.h>

#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>

#include <QPointer>
#include <QStyle>

#include <utility>

namespace VqToolsFramework
{
    // Builds the container and its row layout but leaves the container out of the frame's layout:
    // Setup decides whether it goes in directly or inside a scroll area.
    ReflectedPropertyEditor::ReflectedPropertyEditor(QWidget* parent)
        : QFrame(parent)
        , m_impl(std::make_unique<Impl>(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        m_impl->m_containerWidget = new QWidget(this);
        m_impl->m_containerWidget->setObjectName(QStringLiteral("ContainerForRows"));
        m_impl->m_rowLayout = new QVBoxLayout(m_impl->m_containerWidget);
        m_impl->m_rowLayout->setContentsMargins(0, 0, 0, 0);
        m_impl->m_rowLayout->setSpacing(0);
        // Connected last, when the container and the row layout that an event may need are in
        // place.
        m_impl->PropertyEditorGUIMessagesBus::Handler::BusConnect();
        m_impl->InternalReflectedPropertyEditorEventBus::Handler::BusConnect();
    }

    ReflectedPropertyEditor::~ReflectedPropertyEditor()
    {
        // Sent while the rows and m_impl still exist, so that whoever answers can still work with
        // them. The buses are left next, before m_impl is destroyed, so that no event reaches a
        // half-destroyed handler.
        emit releasePrompt();
        m_impl->PropertyEditorGUIMessagesBus::Handler::BusDisconnect();
        m_impl->InternalReflectedPropertyEditorEventBus::Handler::BusDisconnect();
    }

    // Has to come before the first InvalidateAll, which builds the hierarchies with the context
    // stored here. The notify pointer may be null; its users check for that.
    void ReflectedPropertyEditor::Setup(
        VQ::SerializeContext* context, IPropertyEditorNotify* notify, bool enableScrollbars, int propertyLabelWidth, ComponentOverrideListener* componentEditor)
    {
        m_impl->m_context = context;
        m_impl->m_notify = notify;
        m_impl->m_componentEditor = componentEditor;
        m_impl->m_propertyLabelWidth = propertyLabelWidth;
        // The cast relies on the constructor having installed a QVBoxLayout on the frame.
        auto* frameLayout = static_cast<QVBoxLayout*>(layout());
        if (enableScrollbars)
        {
            m_impl->m_mainScrollArea = new QScrollArea(this);
            m_impl->m_mainScrollArea->setWidgetResizable(true);
            m_impl->m_mainScrollArea->setFocusPolicy(Qt::ClickFocus);
            // The scroll area takes over the container as its child, so only the scroll area goes
            // into the frame's layout.
            m_impl->m_mainScrollArea->setWidget(m_impl->m_containerWidget);
            frameLayout->insertWidget(0, m_impl->m_mainScrollArea);
        }
        else
        {
            frameLayout->insertWidget(0, m_impl->m_containerWidget);
        }
    }

    // Calls nest and need one EnableUpdates each. DoRefresh running InvalidateAll counts 1, 2, 1,
    // 0, so painting resumes once, when the outermost caller is done, and no half-built state is
    // drawn.
    void ReflectedPropertyEditor::DisableUpdates()
    {
        if (m_updatesDisabled++ == 0)
        {
            setUpdatesEnabled(false);
        }
    }

    void ReflectedPropertyEditor::EnableUpdates()
    {
        if (--m_updatesDisabled == 0)
        {
            setUpdatesEnabled(true);
        }
    }

    void ReflectedPropertyEditor::SetHideRootProperties(bool hideRootProperties)
    {
        m_impl->m_hideRootProperties = hideRootProperties;
    }

    // Without an aggregate the object gets a hierarchy, and so a set of rows, of its own. With one
    // it joins the hierarchy that already holds the aggregate, so that both are edited through the
    // same rows; if no hierarchy holds it, nothing is added and the result is false. Rows appear
    // only with the next InvalidateAll.
    bool ReflectedPropertyEditor::AddInstance(void* instance, const VQ::Uuid& classId, void* aggregateInstance, void* compareInstance)
    {
        InstanceDataHierarchy* target = nullptr;
        if (!aggregateInstance)
        {
            target = &m_impl->m_instances.emplace_back();
            // The function is handed over when the hierarchy is created; an object that joins
            // later is compared with the function its hierarchy already has.
            target->SetValueComparisonFunction(m_impl->m_valueComparisonFunction);
            target->AddRootInstance(instance, classId);
        }
        else
        {
            for (InstanceDataHierarchy& hierarchy : m_impl->m_instances)
            {
                if (hierarchy.ContainsRootInstance(aggregateInstance))
                {
                    target = &hierarchy;
                    break;
                }
            }
            if (!target)
            {
                return false;
            }
            target->AddRootInstance(instance, classId);
        }
        if (compareInstance)
        {
            target->AddComparisonInstance(compareInstance, classId);
        }
        return true;
    }

    // The order matters: the expansion is read from the rows, so it is saved while they are still
    // there, and the rows are returned before the nodes they point at are destroyed with the
    // hierarchies. The owner is not told that the selection is gone.
    void ReflectedPropertyEditor::ClearInstances()
    {
        emit releasePrompt();
        m_impl->SaveExpansion();
        m_impl->ReturnAllToPool();
        m_impl->m_instances.clear();
        m_impl->m_selectedRow = nullptr;
    }

    // Rebuilds everything: nodes, rows, expansion and layout. This is the only refresh that picks
    // up added or removed properties, and node pointers obtained earlier must not be used after
    // it.
    void ReflectedPropertyEditor::InvalidateAll(const char* filter)
    {
        emit releasePrompt();
        // The selection is forgotten before the owner hears of it: the owner may rebuild the editor from inside
        // the notice, which must not tell it again, or close the editor, which leaves nothing to rebuild.
        if (PropertyRowWidget* deselected = std::exchange(m_impl->m_selectedRow, nullptr); deselected && m_impl->m_notify)
        {
            const QPointer<ReflectedPropertyEditor> alive(this);
            m_impl->m_notify->SetPropertySelected(GetNodeFromWidget(deselected), false);
            if (!alive)
            {
                return;
            }
        }
        DisableUpdates();
        // Rows are pooled before Build replaces the nodes they refer to. The filter results go as
        // well, since they are keyed by the old nodes.
        m_impl->ReturnAllToPool();
        m_impl->m_nodeFilteredOut.clear();
        m_impl->m_hasFilteredOutNodes = false;

        for (InstanceDataHierarchy& hierarchy : m_impl->m_instances)
        {
            hierarchy.Build(m_impl->m_context, 0, m_impl->m_dynamicEditDataProvider, m_impl->m_componentEditor);
            InstanceDataNode* root = m_impl->RootOf(hierarchy);
            // Filtering precedes the rows, because AddProperty relies on knowing which nodes were
            // filtered out.
            m_impl->FilterNode(root, filter);
            m_impl->AddProperty(root, nullptr, 0, {});
        }

        // The key is derived before the rows are expanded: the remembered state of the type decides their expansion
        // on this first showing too, instead of being overwritten by the defaults when the rows are saved below.
        // Without a class to name the state there is none: a made-up key would be kept by the next rebuild that has
        // objects, hiding their type's remembered state, and would add a state to the user's settings that nothing
        // finds again. The key is then derived at the first rebuild that has a root.
        if (m_impl->m_savedStateKey == 0)
        {
            // The first hierarchy names the state for the whole editor; the classes of the others
            // play no part.
            InstanceDataNode* root = m_impl->m_instances.empty() ? nullptr : m_impl->RootOf(m_impl->m_instances.front());
            if (root && root->GetClassMetadata())
            {
                const char* name = root->GetClassMetadata()->m_name;
                // A class with a null or empty name gives 0, which equals the current key, so
                // SetSavedStateKey returns at once and no state is attached.
                SetSavedStateKey(name && *name ? VQ::u32(VQ::Crc32(std::string_view(name))) : 0);
            }
        }

        m_impl->UpdateExpansionState();

        // A pooled row may still carry the look of its former use, so its style is applied afresh.
        // Adding the rows in this sequence is what puts them on screen in display order.
        for (PropertyRowWidget* row : m_impl->m_widgetsInDisplayOrder)
        {
            row->style()->unpolish(row);
            row->style()->polish(row);
            row->update();
            VqQtComponents::StyleManager::repolishStyleSheet(row->GetNameLabel());
            m_impl->m_rowLayout->addWidget(row);
        }
        // The scroll area stretches the container to the height of the view. The expanding spacer
        // takes up the spare height, which would otherwise be spread between the rows.
        if (m_impl->m_mainScrollArea)
        {
            if (!m_impl->m_spacer)
            {
                m_impl->m_spacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding);
            }
            // The spacer from the last rebuild now sits above the rows just added, so it is moved
            // to the end. removeItem does not delete it, and does nothing the first time, when it
            // is not in the layout yet.
            m_impl->m_rowLayout->removeItem(m_impl->m_spacer);
            m_impl->m_rowLayout->addSpacerItem(m_impl->m_spacer);
        }
        layout()->setEnabled(true);
        layout()->update();
        // Lays the rows out now instead of at the next event, so that listeners and the label
        // adjustment below find current sizes.
        layout()->activate();
        emit OnExpansionContractionDone();

        m_impl->SaveExpansion();
        if (m_impl->m_autoResizeLabels)
        {
            m_impl->AdjustLabelWidth();
        }
        EnableUpdates();
    }

    void ReflectedPropertyEditor::SetFilterString(VQStd::string filter)
    {
        m_filterString = std::move(filter);
    }

    // Setting the key already in use keeps the attached state, so repeated calls cost nothing. The
    // second argument is ignored.
    void ReflectedPropertyEditor::SetSavedStateKey(VQ::u32 key, VQStd::string)
    {
        if (key == m_impl->m_savedStateKey)
        {
            return;
        }
        m_impl->m_savedStateKey = key;
        m_impl->m_savedState = SavedExpansion::Attach(key);
    }

    // Levels are ordered by depth, and only a deeper one than the queued one changes anything.
    // RefreshValues followed by RefreshAttributesAndValues gives one timer and one run at the
    // second level. While data access is prevented, a request is dropped rather than kept for
    // later.
    void ReflectedPropertyEditor::QueueInvalidation(PropertyModificationRefreshLevel level)
    {
        if (m_impl->m_preventDataAccess || level <= m_impl->m_queuedRefreshLevel)
        {
            return;
        }
        const bool wasIdle = m_impl->m_queuedRefreshLevel == RefreshNone;
        m_impl->m_queuedRefreshLevel = level;
        if (wasIdle)
        {
            QTimer::singleShot(0, this, &ReflectedPropertyEditor::DoRefresh);
        }
    }

    void ReflectedPropertyEditor::DoRefresh()
    {
        VQ_PROFILE_SCOPE(VqFramework, "void VqToolsFramework::ReflectedPropertyEditor::DoRefresh()");
        if (m_impl->m_preventDataAccess || m_impl->m_queuedRefreshLevel == RefreshNone)
        {
            return;
        }
        if (PropertyRowWidget::NotificationsRunning())
        {
            // A rebuild would pool the rows and free the nodes that the running notification walks.
            PropertyRowWidget::AfterNotifications(this, [this]() { DoRefresh(); });
            return;
        }
        DisableUpdates();
        // Copied because the refresh itself may lead to new requests that raise the queued level;
        // the comparison after the switch needs the level that was actually run.
        const PropertyModificationRefreshLevel running = m_impl->m_queuedRefreshLevel;
        switch (running)
        {
        case RefreshValues:
            InvalidateValues();
            break;
        case RefreshAttributesAndValues:
            InvalidateAttributesAndValues();
            break;
        // Every level deeper than the two above needs a full rebuild.
        default:
            InvalidateAll(nullptr);
            break;
        }
        // A request at this level or below made while it ran is covered by it; a deeper one, raised while the
        // level was not idle and so without a timer of its own, gets one now instead of being wiped.
        const bool deeperAsked = m_impl->m_queuedRefreshLevel > running;
        if (!deeperAsked)
        {
            m_impl->m_queuedRefreshLevel = RefreshNone;
        }
        EnableUpdates();
        if (deeperAsked)
        {
            QTimer::singleShot(0, this, &ReflectedPropertyEditor::DoRefresh);
        }
    }

    // Runs the queued refresh without waiting for the timer, which then finds nothing queued and
    // returns. It is not always immediate: while row notifications are running, DoRefresh still
    // puts the work off until they end.
    void ReflectedPropertyEditor::ForceQueuedInvalidation()
    {
        DoRefresh();
    }

    // The timer is not stopped; when it fires, DoRefresh sees RefreshNone and returns.
    void ReflectedPropertyEditor::CancelQueuedRefresh()
    {
        m_impl->m_queuedRefreshLevel = RefreshNone;
    }

    void ReflectedPropertyEditor::PreventDataAccess(bool shouldPrevent)
    {
        // Several callers may prevent access at once: it is counted, and the editor comes back, in the enabled
        // state it had before the first, when every one of them has let go. A let-go without a prevention is
        // ignored.
        if (shouldPrevent)
        {
            if (m_impl->m_preventDataAccessCount++ == 0)
            {
                m_impl->m_preventDataAccess = true;
                m_impl->m_wasEnabledBeforePrevent = isEnabled();
                setEnabled(false);
            }
            return;
        }
        // The test for zero comes first, so an unmatched release never reaches the decrement and
        // the count cannot drop below zero. After two preventions the first release takes it from
        // 2 to 1 and returns with the editor still disabled.
        if (m_impl->m_preventDataAccessCount == 0 || --m_impl->m_preventDataAccessCount != 0)
        {
            return;
        }
        m_impl->m_preventDataAccess = false;
        if (m_impl->m_wasEnabledBeforePrevent)
        {
            setEnabled(true);
        }
    }

    PropertyModificationRefreshLevel ReflectedPropertyEditor::GetQueuedRefreshLevel() const
    {
        return m_impl->m_queuedRefreshLevel;
    }

    void ReflectedPropertyEditor::QueueInvalidationForAllMatchingReflectedPropertyEditors(PropertyModificationRefreshLevel level)
    {
        // What this editor has queued says nothing of the others: a refresh queued for it alone would otherwise keep
        // every other editor of the same objects showing the old values. Each of them skips a level it already has.
        VQStd::set<void*> instances;
        for (InstanceDataHierarchy& hierarchy : m_impl->m_instances)
        {
            for (std::size_t i = 0; i < hierarchy.GetNumInstances(); ++i)
            {
                instances.insert(hierarchy.GetInstance(i));
            }
        }
        InternalReflectedPropertyEditorEventBus::Broadcast(
            &InternalReflectedPropertyEditorEvents::QueueInvalidationIfSharedData, m_impl.get(), level, instances);
    }

    // Keeps rows and nodes and rereads what they show. It fits changed attributes or values, but
    // not a changed set of properties, which needs InvalidateAll.
    void ReflectedPropertyEditor::InvalidateAttributesAndValues()
    {
        emit releasePrompt();
        for (InstanceDataHierarchy& hierarchy : m_impl->m_instances)
        {
            hierarchy.RefreshComparisonData(0, m_impl->m_dynamicEditDataProvider);
        }
        for (auto& [node, row] : m_impl->m_widgets)
        {
            // A row whose editor widget has not been created yet has nothing to fill, so only its
            // own attributes and indicator are refreshed.
            if (row->HasChildWidgetAlready() && row->GetHandler())
            {
                // Attributes come before values, because they can decide how a value is shown: a
                // string combo box must have its new list before the current string can be found
                // in it.
                row->GetHandler()->ConsumeAttributes_Internal(row->GetChildWidget(), node);
                row->GetHandler()->ReadValuesIntoGUI_Internal(row->GetChildWidget(), node);
                row->OnValuesUpdated();
            }
            row->RefreshAttributesFromNode(false);
            if (m_impl->m_indicatorQuery)
            {
                row->UpdateIndicator(m_impl->m_indicatorQuery(node));
            }
        }
    }

    // The lightest refresh: attributes and indicators are not read again. It goes from the editor
    // widgets to their nodes and from there to the rows, so rows without an editor widget are not
    // visited.
    void ReflectedPropertyEditor::InvalidateValues()
    {
        emit releasePrompt();
        {
            VQ_PROFILE_SCOPE(VqFramework, "ReflectedPropertyEditor::InvalidateValues:InstancesRefreshDataCompare");
            for (InstanceDataHierarchy& hierarchy : m_impl->m_instances)
            {
                // The result is true when the objects match what they are compared with, hence the
                // negation for the overridden mark.
                const bool same = hierarchy.RefreshComparisonData(0, m_impl->m_dynamicEditDataProvider);
                if (m_impl->m_componentEditor)
                {
                    m_impl->m_componentEditor->SetComponentOverridden(!same);
                }
            }
        }
        VQ_PROFILE_SCOPE(VqFramework, "ReflectedPropertyEditor::InvalidateValues:RowWidgetGuiUpdate");
        for (auto& [widget, node] : m_impl->m_userWidgetsToData)
        {
            const auto row = m_impl->m_widgets.find(node);
            if (row != m_impl->m_widgets.end() && row->second->GetHandler())
            {
                row->second->GetHandler()->ReadValuesIntoGUI_Internal(widget, node);
                row->second->OnValuesUpdated();
            }
        }
    }

    // Only stores the choice; the labels are adjusted at the next rebuild or expansion.
    void ReflectedPropertyEditor::SetAutoResizeLabels(bool autoResizeLabels)
    {
        m_impl->m_autoResizeLabels = autoResizeLabels;
    }

    // The pointer is only looked up, not followed, so even a node that a rebuild has freed can be
    // asked about.
    PropertyRowWidget* ReflectedPropertyEditor::GetWidgetFromNode(InstanceDataNode* node) const
    {
        const auto found = m_impl->m_widgets.find(node);
        return found == m_impl->m_widgets.end() ? nullptr : found->second;
    }

    void ReflectedPropertyEditor::EnumerateInstances(const VQStd::function<void(InstanceDataHierarchy&)>& enumerationFunction)
    {
        for (InstanceDataHierarchy& hierarchy : m_impl->m_instances)
        {
            enumerationFunction(hierarchy);
        }
    }

    // Reaches only hierarchies created afterwards, so it has to be set before the AddInstance
    // calls it is meant for.
    void ReflectedPropertyEditor::SetValueComparisonFunction(const ValueComparisonFunction& function)
    {
        m_impl->m_valueComparisonFunction = function;
    }

    void ReflectedPropertyEditor::SetReadOnlyQueryFunction(const NodeQuery& function)
    {
        m_impl->m_readOnlyQuery = function;
    }

    void ReflectedPropertyEditor::SetHiddenQueryFunction(const NodeQuery& function)
    {
        m_impl->m_hiddenQuery = function;
    }

    bool ReflectedPropertyEditor::HasFilteredOutNodes() const
    {
        return m_impl->m_hasFilteredOutNodes;
    }

    // Tells whether there are rows at all, not whether they can be seen on the screen.
    bool ReflectedPropertyEditor::HasVisibleNodes() const
    {
        return !m_impl->m_widgetsInDisplayOrder.empty();
    }

    void ReflectedPropertyEditor::SetIndicatorQueryFunction(const IndicatorQuery& function)
    {
        m_impl->m_indicatorQuery = function;
    }

    void ReflectedPropertyEditor::SetDynamicEditDataProvider(DynamicEditDataProvider provider)
    {
        m_impl->m_dynamicEditDataProvider = std::move(provider);
    }

    // The set has no order; callers that need one use GetWidgetsInDisplayOrder.
    QSet<PropertyRowWidget*> ReflectedPropertyEditor::GetTopLevelWidgets()
    {
        QSet<PropertyRowWidget*> tops;
        for (PropertyRowWidget* row : m_impl->TopLevelRows())
        {
            tops.insert(row);
        }
        return tops;
    }

    void ReflectedPropertyEditor::SetLabelAutoResizeMinimumWidth(int width)
    {
        m_impl->m_labelAutoResizeMinimumWidth = width;
    }

    // Applies to the rows that exist now. Turning selection off also forgets the selected row, so
    // GetSelectedInstance gives null, without a call to the owner.
    void ReflectedPropertyEditor::SetSelectionEnabled(bool selectionEnabled)
    {
        m_impl->m_selectionEnabled = selectionEnabled;
        for (PropertyRowWidget* row : m_impl->m_widgetsInDisplayOrder)
        {
            row->SetSelectionEnabled(selectionEnabled);
        }
        if (!selectionEnabled)
        {
            m_impl->m_selectedRow = nullptr;
        }
    }

    void ReflectedPropertyEditor::DisableAutoExpand()
    {
        m_impl->m_disableAutoExpand = true;
    }

    void ReflectedPropertyEditor::SetVisibilityCallback(const VisibilityCallback& callback)
    {
        m_impl->m_visibilityCallback = callback;
    }

    void ReflectedPropertyEditor::SetTreeIndentation(int indentation)
    {
        VQ_Assert(m_impl->m_instances.empty(), "This method should not be called after instances were added. Call this method before AddInstance.");
        m_impl->m_treeIndentation = indentation;
    }

    void ReflectedPropertyEditor::SetLeafIndentation(int indentation)
    {
        VQ_Assert(m_impl->m_instances.empty(), "This method should not be called after instances were added. Call this method before AddInstance.");
        m_impl->m_leafIndentation = indentation;
    }

    void ReflectedPropertyEditor::SetSizeHintOffset(const QSize& offset)
    {
        m_impl->m_sizeHintOffset = offset;
    }

    QSize ReflectedPropertyEditor::GetSizeHintOffset() const
    {
        return m_impl->m_sizeHintOffset;
    }

    void ReflectedPropertyEditor::SetLabelWidth(int width)
    {
        m_impl->m_propertyLabelWidth = width;
        for (PropertyRowWidget* row : m_impl->m_widgetsInDisplayOrder)
        {
            row->SetLabelWidth(width);
        }
    }

    void ReflectedPropertyEditor::ExpandAll(bool saveExpansion)
    {
        for (PropertyRowWidget* row : m_impl->TopLevelRows())
        {
            // The top row's own editor widget is created before the row opens; ExpandChildren then
            // deals with the rows below it.
            m_impl->CreateEditorWidget(row);
            row->SetExpanded(true);
            m_impl->ExpandChildren(row, true, false);
        }
        if (m_impl->m_autoResizeLabels)
        {
            m_impl->AdjustLabelWidth();
        }
        // With false the remembered expansion stays as it was, so a caller can open everything for
        // a while without changing what the next rebuild restores.
        if (saveExpansion)
        {
            m_impl->SaveExpansion();
        }
    }

    void ReflectedPropertyEditor::CollapseAll(bool saveExpansion)
    {
        for (PropertyRowWidget* row : m_impl->TopLevelRows())
        {
            row->SetExpanded(false);
            m_impl->ExpandChildren(row, false, false);
        }
        if (saveExpansion)
        {
            m_impl->SaveExpansion();
        }
    }

    // Follows a row that was opened or closed: records the user's decision, shows or hides the
    // children and lays the rows out once at the end.
    void ReflectedPropertyEditor::OnPropertyRowExpandedOrContracted(
        PropertyRowWidget* widget, InstanceDataNode* /*node*/, bool expanded, bool fromUserInteraction)
    {
        DisableUpdates();
        // With the layout off, showing or hiding many children does not trigger a new arrangement
        // for each of them.
        layout()->setEnabled(false);
        // Only the user's own clicks are recorded here; expansion done by code must not replace
        // what the user chose.
        if (m_impl->m_savedState && fromUserInteraction)
        {
            const VQ::u32 key = SavedExpansion::RowPathKey(widget);
            if (key != 0)
            {
                // Two sets tell three cases apart: a key in both is a row left open, a key only in
                // m_savedElements is a row left closed, and a key in neither has no remembered
                // state. Closing a row therefore erases it from the expanded set but keeps it in
                // the saved one.
                m_impl->m_savedState->m_savedElements.insert(key);
                if (expanded)
                {
                    m_impl->m_savedState->m_expandedElements.insert(key);
                }
                else
                {
                    m_impl->m_savedState->m_expandedElements.erase(key);
                }
            }
        }
        m_impl->ExpandChildren(widget, expanded, true);
        layout()->setEnabled(true);
        layout()->update();
        layout()->activate();
        // The owner may close the editor once the expansion is done.
        const QPointer<ReflectedPropertyEditor> alive(this);
        emit OnExpansionContractionDone();
        // With the editor gone, its update counter and layout are gone too, so the matching
        // EnableUpdates is skipped on purpose.
        if (!alive)
        {
            return;
        }
        if (m_impl->m_autoResizeLabels)
        {
            m_impl->AdjustLabelWidth();
        }
        EnableUpdates();
    }

    // Moves the selection to the node's row. Selecting the row that is already selected turns it
    // off, since it is deselected first and then fails the test against deselected below; a node
    // without a row just clears the selection.
    void ReflectedPropertyEditor::SelectInstance(InstanceDataNode* node)
    {
        PropertyRowWidget* row = GetWidgetFromNode(node);
        PropertyRowWidget* deselected = m_impl->m_selectedRow;
        if (deselected)
        {
            deselected->SetSelected(false);
            // Cleared before the owner is told, so that GetSelectedInstance gives null inside the
            // notice and a rebuild started there does not report the same row again.
            m_impl->m_selectedRow = nullptr;
            if (m_impl->m_notify)
            {
                // The owner may close the editor when told, or rebuild its rows.
                const QPointer<ReflectedPropertyEditor> alive(this);
                const QPointer<PropertyRowWidget> selected(row);
                m_impl->m_notify->SetPropertySelected(GetNodeFromWidget(deselected), false);
                // The row object alone proves little, because rows are pooled and may serve
                // another node after a rebuild. The selection goes on only if the node still maps
                // to this very row. A null row ends here too, as there is nothing left to select.
                if (!alive || !selected || GetWidgetFromNode(node) != row)
                {
                    return;
                }
            }
        }
        if (row && row != deselected)
        {
            // The state is complete before the owner hears of it, and nothing follows the notice,
            // so the owner may even close the editor there.
            m_impl->m_selectedRow = row;
            row->SetSelected(true);
            if (m_impl->m_notify)
            {
                m_impl->m_notify->SetPropertySelected(node, true);
            }
        }
    }

    InstanceDataNode* ReflectedPropertyEditor::GetSelectedInstance() const
    {
        return m_impl->m_selectedRow ? GetNodeFromWidget(m_impl->m_selectedRow) : nullptr;
    }

    // Climbs from the widget through its parents to the nearest row, so a text field deep inside a
    // property's control leads to that property's node. A row passed in gives its own node; a
    // widget that lies in no row gives null.
    InstanceDataNode* ReflectedPropertyEditor::GetNodeFromWidget(QWidget* widget) const
    {
        for (QWidget* current = widget; current && current != this; current = current->parentWidget())
        {
            if (auto* row = qobject_cast<PropertyRowWidget*>(current))
            {
                return row->GetNode();
            }
        }
        return nullptr;
    }

    InstanceDataNode* ReflectedPropertyEditor::GetNodeAtIndex(int index)
    {
        // Negative values are ruled out before the cast, which would turn them into huge indices.
        // With three rows, 0 to 2 are valid and 3 gives null.
        if (index < 0 || static_cast<std::size_t>(index) >= m_impl->m_widgetsInDisplayOrder.size())
        {
            return nullptr;
        }
        return GetNodeFromWidget(m_impl->m_widgetsInDisplayOrder[static_cast<std::size_t>(index)]);
    }

    // A reference to the live map, not a snapshot: a rebuild changes it, so it must not be
    // iterated across a call that may refresh the editor.
    const VQStd::unordered_map<InstanceDataNode*, PropertyRowWidget*>& ReflectedPropertyEditor::GetWidgets() const
    {
        return m_impl->m_widgets;
    }

    const VQStd::vector<PropertyRowWidget*>& ReflectedPropertyEditor::GetWidgetsInDisplayOrder() const
    {
        return m_impl->m_widgetsInDisplayOrder;
    }

    QWidget* ReflectedPropertyEditor::GetContainerWidget()
    {
        return m_impl->m_containerWidget;
    }

    // The height the rows ask for, whatever the scroll area currently shows; the spacer adds
    // nothing, as its own hint is zero.
    int ReflectedPropertyEditor::GetContentHeight() const
    {
        return m_impl->m_rowLayout->sizeHint().height();
    }

    // Compares the widths the labels ask for, not those they have now, so a label that is
    // currently cut short still counts in full. Without rows the result is 0.
    int ReflectedPropertyEditor::GetMaxLabelWidth() const
    {
        int widest = 0;
        for (const PropertyRowWidget* row : m_impl->m_widgetsInDisplayOrder)
        {
            widest = std::max(widest, row->LabelSizeHint().width());
        }
        return widest;
    }

    int ReflectedPropertyEditor::GetPropertyLabelWidth() const
    {
        return m_impl->m_propertyLabelWidth;
    }

    // Uses the container's hint even when it sits in a scroll area, so the editor asks for enough
    // room to show all its rows without scrolling.
    QSize ReflectedPropertyEditor::sizeHint() const
    {
        return m_impl->m_containerWidget->sizeHint() + m_impl->m_sizeHintOffset;
    }

    // Links the rows into one tab chain from top to bottom, joining the last tab widget of one row
    // to the first of the next.
    void ReflectedPropertyEditor::RecreateTabOrder()
    {
        QWidget* last = nullptr;
        for (PropertyRowWidget* row : m_impl->m_widgetsInDisplayOrder)
        {
            if (last)
            {
                QWidget* first = row->GetFirstTabWidget();
                if (first)
                {
                    QWidget::setTabOrder(last, first);
                }
                // Comes after the join: setTabOrder places its second widget right behind its
                // first, so the row's first widget must be in position before the rest of the row
                // is chained to it.
                row->UpdateWidgetInternalTabbing();
            }
            last = row->GetLastTabWidget();
        }
        m_impl->m_tabOrderQueued = false;
    }

    void ReflectedPropertyEditor::paintEvent(QPaintEvent* event)
    {
        QFrame::paintEvent(event);
    }
} // namespace VqToolsFramework
