#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditorState.h>

#include <VqQtComponents/Components/StyleManager.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Sfmt.h>

#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        constexpr VQ::u32 DisplayOrderId = 0x23660EC2;
        const VQ::Uuid PairGenericTypeId = VQ::Uuid::CreateString("{9F3F5302-3390-407A-A6F7-2E011E3BB686}");

        //! The display-order attribute of the node's class edit data, read for its first instance; 0 without one.
        int DisplayOrder(const InstanceDataNode& node)
        {
            const VQ::Serialize::ClassData* classData = node.GetClassMetadata();
            if (!classData || !classData->m_editData)
            {
                return 0;
            }
            const VQ::Edit::ElementData* classEdit = classData->m_editData->FindElementData(VQ::AttributeId(InstanceDataHierarchy::ClassEditDataId));
            VQ::Attribute* attribute = classEdit ? classEdit->FindAttribute(VQ::AttributeId(DisplayOrderId)) : nullptr;
            int order = 0;
            if (attribute && node.GetNumInstances())
            {
                PropertyAttributeReader(node.GetInstance(0), attribute).Read(order);
            }
            return order;
        }

        bool IsPairInstance(const InstanceDataNode& node)
        {
            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            const VQ::Serialize::ClassData* classData = node.GetClassMetadata();
            VQ::GenericClassInfo* info = context && classData ? context->FindGenericClassInfo(classData->m_typeId) : nullptr;
            return info && info->GetGenericTypeId() == PairGenericTypeId;
        }

        int CountRowsInAllDescendents(const PropertyRowWidget* row)
        {
            int count = 0;
            for (const PropertyRowWidget* child : row->GetChildrenRows())
            {
                count += 1 + CountRowsInAllDescendents(child);
            }
            return count;
        }

        PropertyRowWidget* TopmostRow(PropertyRowWidget* row)
        {
            while (row->GetParentRow())
            {
                row = row->GetParentRow();
            }
            return row;
        }

        struct GroupKeyHash
        {
            std::size_t operator()(const VQStd::pair<PropertyRowWidget*, VQStd::string>& key) const
            {
                return std::hash<const void*>()(key.first) ^ (std::hash<VQStd::string>()(key.second) << 1);
            }
        };
    } // namespace

    class ReflectedPropertyEditor::Impl
        : public PropertyEditorGUIMessagesBus::Handler
        , public InternalReflectedPropertyEditorEventBus::Handler
    {
    public:
        explicit Impl(ReflectedPropertyEditor* editor)
            : m_editor(editor)
        {
        }

        void QueueInvalidationIfSharedData(
            InternalReflectedPropertyEditorEvents* sender, PropertyModificationRefreshLevel level, const VQStd::set<void*>& sourceInstances) override
        {
            if (sender == this)
            {
                m_editor->QueueInvalidation(level);
                return;
            }
            if (m_queuedRefreshLevel >= level)
            {
                return;
            }
            for (InstanceDataHierarchy& hierarchy : m_instances)
            {
                for (void* instance : sourceInstances)
                {
                    if (hierarchy.ContainsRootInstance(instance))
                    {
                        m_editor->QueueInvalidation(level);
                        return;
                    }
                }
            }
        }

        InstanceDataNode* RootOf(InstanceDataHierarchy& hierarchy) { return hierarchy.IsMatched() ? &hierarchy : nullptr; }

        PropertyRowWidget* CreateOrPullFromPool()
        {
            if (!m_widgetPool.empty())
            {
                PropertyRowWidget* row = m_widgetPool.back();
                m_widgetPool.pop_back();
                return row;
            }
            auto* row = new PropertyRowWidget(m_containerWidget);
            QObject::connect(row, &PropertyRowWidget::onUserExpandedOrContracted, m_editor,
                [this, row](InstanceDataNode* node, bool expanded) { m_editor->OnPropertyRowExpandedOrContracted(row, node, expanded, true); });
            QObject::connect(row, &PropertyRowWidget::onRequestedContextMenu, m_editor,
                [this](InstanceDataNode* node, const QPoint& point)
                {
                    if (m_notify && node && m_widgets.count(node))
                    {
                        m_notify->RequestPropertyContextMenu(node, point);
                    }
                });
            QObject::connect(row, &PropertyRowWidget::onRequestedSelection, m_editor, [this](InstanceDataNode* node) { m_editor->SelectInstance(node); });
            row->SetReadOnlyQueryFunction(m_readOnlyQuery);
            return row;
        }

        void ReturnAllToPool()
        {
            m_editor->layout()->setEnabled(false);
            auto pool = [this](PropertyRowWidget* row)
            {
                row->hide();
                row->Clear();
                m_rowLayout->removeWidget(row);
                m_widgetPool.push_back(row);
            };
            for (auto& [node, row] : m_widgets)
            {
                pool(row);
            }
            for (auto& [key, row] : m_groupWidgets)
            {
                pool(row);
            }
            m_userWidgetsToData.clear();
            m_widgets.clear();
            m_widgetsInDisplayOrder.clear();
            m_groupWidgets.clear();
        }

        PropertyRowWidget* GetOrCreateLogicalGroupWidget(InstanceDataNode* node, PropertyRowWidget* parentRow, int depth)
        {
            if (!node || !node->GetParent() || !node->GetParent()->GetClassMetadata() || !node->GetGroupElementMetadata())
            {
                return nullptr;
            }
            const VQ::Edit::ElementData* group = node->GetGroupElementMetadata();
            const VQStd::string text = group->m_description ? group->m_description : "";
            const auto key = std::make_pair(parentRow, text);
            if (auto found = m_groupWidgets.find(key); found != m_groupWidgets.end())
            {
                return found->second;
            }
            PropertyRowWidget* row = CreateOrPullFromPool();
            m_groupWidgets[key] = row;
            row->SetFilterString(m_editor->m_filterString);
            const bool toggle = group->m_serializeClassElement && m_toggleGroupNode;
            if (toggle)
            {
                row->InitializeToggleGroup(text.c_str(), parentRow, depth, m_toggleGroupNode, m_propertyLabelWidth);
                if (QWidget* toggleSwitch = row->GetToggleSwitch())
                {
                    m_userWidgetsToData[toggleSwitch] = m_toggleGroupNode;
                    if (PropertyHandlerBase* handler = row->GetHandler())
                    {
                        handler->ConsumeAttributes_Internal(toggleSwitch, m_toggleGroupNode);
                        handler->ReadValuesIntoGUI_Internal(toggleSwitch, m_toggleGroupNode);
                    }
                }
                m_toggleGroupWidgets[m_toggleGroupNode] = row;
                row->OnValuesUpdated();
            }
            else
            {
                row->Initialize(text.c_str(), parentRow, depth, m_propertyLabelWidth);
            }
            row->SetTreeIndentation(m_treeIndentation);
            row->SetLeafIndentation(m_leafIndentation);
            row->setObjectName(QString::fromUtf8(text.c_str()));
            InstanceDataNode* holder = toggle ? m_toggleGroupNode->GetParent() : node->GetParent();
            void* instance = holder && holder->GetNumInstances() ? holder->GetInstance(0) : nullptr;
            for (const VQ::AttributePair& attribute : group->m_attributes)
            {
                PropertyAttributeReader reader(instance, attribute.second);
                QString description;
                bool descriptionSet = false;
                row->ConsumeAttribute(attribute.first, reader, true, &description, &descriptionSet);
                if (descriptionSet)
                {
                    row->SetDescription(description);
                }
            }
            if (parentRow)
            {
                parentRow->AddedChild(row);
            }
            m_widgetsInDisplayOrder.push_back(row);
            return row;
        }

        bool FilterNode(InstanceDataNode* node, const char* filter)
        {
            if (!node)
            {
                return true;
            }
            const NodeDisplayVisibility visibility = CalculateNodeDisplayVisibility(*node, false);
            if (!filter)
            {
                return true;
            }
            const bool visible = visibility == NodeDisplayVisibility::Visible;
            bool passes = visible && (NodeMatchesFilter(*node, filter) || NodeGroupMatchesFilter(*node, filter));
            if (!passes)
            {
                bool childPasses = false;
                for (InstanceDataNode& child : node->GetChildren())
                {
                    childPasses = FilterNode(&child, filter) || childPasses;
                }
                passes = childPasses;
                if (visible && !childPasses)
                {
                    m_hasFilteredOutNodes = true;
                }
            }
            m_nodeFilteredOut[node] = !passes;
            return passes;
        }

        void AddProperty(InstanceDataNode* node, PropertyRowWidget* parentRow, int depth, const VQStd::string& label)
        {
            if (!node || node->IsRemovedVersusComparison())
            {
                return;
            }
            if (m_hiddenQuery && m_hiddenQuery(node))
            {
                return;
            }
            if (auto found = m_nodeFilteredOut.find(node); found != m_nodeFilteredOut.end() && found->second)
            {
                return;
            }
            NodeDisplayVisibility visibility = CalculateNodeDisplayVisibility(*node, false);
            bool show = visibility != NodeDisplayVisibility::NotVisible;
            if (m_visibilityCallback)
            {
                m_visibilityCallback(node, visibility, show);
            }
            if (!show)
            {
                return;
            }
            m_editor->DisableUpdates();

            const InstanceDataNode* parent = node->GetParent();
            const bool inAssociative = parent && parent->GetClassMetadata() && parent->GetClassMetadata()->m_container
                && parent->GetClassMetadata()->m_container->GetAssociativeContainerInterface();
            const bool isLabelledPair = inAssociative && IsPairInstance(*node)
                && node->FindAttribute(VQ::AttributeId(InstanceDataHierarchy::PairInstanceAddressesId));

            PropertyRowWidget* row = nullptr;
            if (visibility == NodeDisplayVisibility::Visible || visibility == NodeDisplayVisibility::HideChildren)
            {
                if (isLabelledPair && visibility == NodeDisplayVisibility::Visible)
                {
                    visibility = NodeDisplayVisibility::ShowChildrenOnly;
                }
                else
                {
                    std::size_t insertAt = m_widgetsInDisplayOrder.size();
                    if (PropertyRowWidget* group = GetOrCreateLogicalGroupWidget(node, parentRow, depth))
                    {
                        group->show();
                        depth = group->GetDepth() + 1;
                        parentRow = group;
                        const auto position = std::find(m_widgetsInDisplayOrder.begin(), m_widgetsInDisplayOrder.end(), group);
                        insertAt = static_cast<std::size_t>(position - m_widgetsInDisplayOrder.begin()) + CountRowsInAllDescendents(group) + 1;
                    }
                    const VQ::Edit::ElementData* edit = node->GetElementEditMetadata();
                    if (edit && edit->m_elementId == VQ::Crc32(InstanceDataHierarchy::GroupId))
                    {
                        m_toggleGroupNode = node;
                    }
                    else
                    {
                        row = CreateOrPullFromPool();
                        row->show();
                        row->SetFilterString(m_editor->m_filterString);
                        row->Initialize(parentRow, node, depth, m_propertyLabelWidth);
                        if (!label.empty())
                        {
                            row->SetNameLabel(label.c_str());
                        }
                        row->setObjectName(row->label());
                        row->SetSelectionEnabled(m_selectionEnabled);
                        row->SetTreeIndentation(m_treeIndentation);
                        row->SetLeafIndentation(m_leafIndentation);
                        m_widgets[node] = row;
                        m_widgetsInDisplayOrder.insert(
                            m_widgetsInDisplayOrder.begin() + static_cast<std::ptrdiff_t>(std::min(insertAt, m_widgetsInDisplayOrder.size())), row);
                        if (parentRow)
                        {
                            parentRow->AddedChild(row);
                            ++depth;
                        }
                        else if (!m_hideRootProperties)
                        {
                            ++depth;
                        }
                        parentRow = row;
                    }
                }
            }

            if (visibility != NodeDisplayVisibility::HideChildren)
            {
                if (isLabelledPair)
                {
                    VQ_Assert(node->GetChildren().size() == 2, "Pair must have only two children");
                    if (!node->GetChildren().empty())
                    {
                        const VQ::Edit::ElementData* edit = node->GetElementEditMetadata();
                        AddProperty(&node->GetChildren().back(), parentRow, depth, edit && edit->m_name ? edit->m_name : "");
                    }
                }
                else
                {
                    VQStd::vector<VQStd::pair<int, InstanceDataNode*>> ordered;
                    for (InstanceDataNode& child : node->GetChildren())
                    {
                        ordered.emplace_back(DisplayOrder(child), &child);
                    }
                    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
                    for (const auto& [order, child] : ordered)
                    {
                        AddProperty(child, parentRow, depth, {});
                    }
                }
            }

            if (row)
            {
                if (m_indicatorQuery)
                {
                    row->UpdateIndicator(m_indicatorQuery(node));
                }
                const bool isRoot = !row->GetParentRow() && row->HasChildRows();
                row->setProperty("Root", isRoot);
                if (isRoot && m_hideRootProperties)
                {
                    row->HideContent();
                }
            }
            m_editor->EnableUpdates();
        }

        void CreateEditorWidget(PropertyRowWidget* row)
        {
            if (row->HasChildWidgetAlready() || row->GetToggleSwitch() || !row->GetHandler())
            {
                return;
            }
            PropertyHandlerBase* handler = row->GetHandler();
            QWidget* widget = handler->CreateGUI(row);
            if (!widget)
            {
                return;
            }
            InstanceDataNode* node = row->GetNode();
            m_userWidgetsToData[widget] = node;
            handler->ConsumeAttributes_Internal(widget, node);
            handler->ReadValuesIntoGUI_Internal(widget, node);
            row->ConsumeChildWidget(widget);
            row->OnValuesUpdated();
            if (!m_tabOrderQueued)
            {
                m_tabOrderQueued = true;
                QTimer::singleShot(0, m_editor, &ReflectedPropertyEditor::RecreateTabOrder);
            }
        }

        bool ShouldRowAutoExpand(PropertyRowWidget* row) const
        {
            if (m_disableAutoExpand)
            {
                return false;
            }
            if (!row->GetParentRow() && m_hideRootProperties)
            {
                return true;
            }
            if (row->IsForbidExpansion())
            {
                return false;
            }
            if (row->ForceAutoExpand())
            {
                return true;
            }
            const VQ::u32 key = SavedExpansion::RowPathKey(row);
            if (SavedExpansion::HasSavedState(m_savedState.get(), key))
            {
                return SavedExpansion::IsSavedExpanded(m_savedState.get(), key);
            }
            return row->AutoExpand();
        }

        void ExpandChildren(PropertyRowWidget* row, bool expand, bool autoExpand)
        {
            for (PropertyRowWidget* child : row->GetChildrenRows())
            {
                if (!expand && !row->ForceAutoExpand())
                {
                    ExpandChildren(child, false, autoExpand);
                    child->hide();
                    continue;
                }
                child->show();
                CreateEditorWidget(child);
                const bool childExpand = autoExpand ? ShouldRowAutoExpand(child) : !child->IsForbidExpansion();
                child->SetExpanded(childExpand);
                ExpandChildren(child, childExpand, autoExpand);
            }
        }

        VQStd::vector<PropertyRowWidget*> TopLevelRows() const
        {
            VQStd::vector<PropertyRowWidget*> tops;
            for (PropertyRowWidget* row : m_widgetsInDisplayOrder)
            {
                PropertyRowWidget* top = TopmostRow(row);
                if (std::find(tops.begin(), tops.end(), top) == tops.end())
                {
                    tops.push_back(top);
                }
            }
            return tops;
        }

        void UpdateExpansionState()
        {
            for (PropertyRowWidget* row : TopLevelRows())
            {
                CreateEditorWidget(row);
                const bool expand = ShouldRowAutoExpand(row);
                row->SetExpanded(expand);
                ExpandChildren(row, expand, true);
            }
        }

        void SaveExpansion()
        {
            if (!m_savedState)
            {
                return;
            }
            for (auto& [node, row] : m_widgets)
            {
                SavedExpansion::Record(*m_savedState, *row);
            }
        }

        void AdjustLabelWidth()
        {
            m_propertyLabelWidth = std::max(m_editor->GetMaxLabelWidth() + 10, m_labelAutoResizeMinimumWidth);
            for (PropertyRowWidget* row : m_widgetsInDisplayOrder)
            {
                row->SetLabelWidth(m_propertyLabelWidth);
            }
        }

        ReflectedPropertyEditor* m_editor;
        VQ::SerializeContext* m_context = nullptr;
        IPropertyEditorNotify* m_notify = nullptr;
        ComponentEditor* m_componentEditor = nullptr;
        VQStd::list<InstanceDataHierarchy> m_instances;
        ValueComparisonFunction m_valueComparisonFunction;
        VQStd::unordered_map<InstanceDataNode*, PropertyRowWidget*> m_widgets;
        VQStd::unordered_map<InstanceDataNode*, PropertyRowWidget*> m_toggleGroupWidgets;
        InstanceDataNode* m_toggleGroupNode = nullptr;
        VQStd::vector<PropertyRowWidget*> m_widgetsInDisplayOrder;
        VQStd::unordered_map<QWidget*, InstanceDataNode*> m_userWidgetsToData;
        VisibilityCallback m_visibilityCallback;
        VQStd::unordered_map<VQStd::pair<PropertyRowWidget*, VQStd::string>, PropertyRowWidget*, GroupKeyHash> m_groupWidgets;
        QVBoxLayout* m_rowLayout = nullptr;
        QScrollArea* m_mainScrollArea = nullptr;
        QWidget* m_containerWidget = nullptr;
        QSpacerItem* m_spacer = nullptr;
        VQStd::vector<PropertyRowWidget*> m_widgetPool;
        VQ::u32 m_savedStateKey = 0;
        int m_labelAutoResizeMinimumWidth = 0;
        int m_propertyLabelWidth = 200;
        bool m_autoResizeLabels = false;
        PropertyRowWidget* m_selectedRow = nullptr;
        bool m_selectionEnabled = false;
        VQStd::intrusive_ptr<ReflectedPropertyEditorState> m_savedState;
        PropertyModificationRefreshLevel m_queuedRefreshLevel = RefreshNone;
        bool m_preventDataAccess = false;
        bool m_wasEnabledBeforePrevent = true;
        bool m_hideRootProperties = false;
        bool m_tabOrderQueued = false;
        DynamicEditDataProvider m_dynamicEditDataProvider;
        bool m_hasFilteredOutNodes = false;
        VQStd::unordered_map<InstanceDataNode*, bool> m_nodeFilteredOut;
        NodeQuery m_readOnlyQuery;
        NodeQuery m_hiddenQuery;
        IndicatorQuery m_indicatorQuery;
        QSize m_sizeHintOffset{ 5, 5 };
        int m_treeIndentation = 20;
        int m_leafIndentation = 16;
        bool m_disableAutoExpand = false;
    };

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
        m_impl->PropertyEditorGUIMessagesBus::Handler::BusConnect();
        m_impl->InternalReflectedPropertyEditorEventBus::Handler::BusConnect();
    }

    ReflectedPropertyEditor::~ReflectedPropertyEditor()
    {
        emit releasePrompt();
        m_impl->PropertyEditorGUIMessagesBus::Handler::BusDisconnect();
        m_impl->InternalReflectedPropertyEditorEventBus::Handler::BusDisconnect();
    }

    void ReflectedPropertyEditor::Setup(
        VQ::SerializeContext* context, IPropertyEditorNotify* notify, bool enableScrollbars, int propertyLabelWidth, ComponentEditor* componentEditor)
    {
        m_impl->m_context = context;
        m_impl->m_notify = notify;
        m_impl->m_componentEditor = componentEditor;
        m_impl->m_propertyLabelWidth = propertyLabelWidth;
        auto* frameLayout = static_cast<QVBoxLayout*>(layout());
        if (enableScrollbars)
        {
            m_impl->m_mainScrollArea = new QScrollArea(this);
            m_impl->m_mainScrollArea->setWidgetResizable(true);
            m_impl->m_mainScrollArea->setFocusPolicy(Qt::ClickFocus);
            m_impl->m_mainScrollArea->setWidget(m_impl->m_containerWidget);
            frameLayout->insertWidget(0, m_impl->m_mainScrollArea);
        }
        else
        {
            frameLayout->insertWidget(0, m_impl->m_containerWidget);
        }
    }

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

    bool ReflectedPropertyEditor::AddInstance(void* instance, const VQ::Uuid& classId, void* aggregateInstance, void* compareInstance)
    {
        InstanceDataHierarchy* target = nullptr;
        if (!aggregateInstance)
        {
            target = &m_impl->m_instances.emplace_back();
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

    void ReflectedPropertyEditor::ClearInstances()
    {
        emit releasePrompt();
        m_impl->SaveExpansion();
        m_impl->ReturnAllToPool();
        m_impl->m_instances.clear();
        m_impl->m_selectedRow = nullptr;
    }

    void ReflectedPropertyEditor::InvalidateAll(const char* filter)
    {
        emit releasePrompt();
        DisableUpdates();
        if (m_impl->m_notify && m_impl->m_selectedRow)
        {
            m_impl->m_notify->SetPropertySelected(GetNodeFromWidget(m_impl->m_selectedRow), false);
        }
        m_impl->m_selectedRow = nullptr;
        m_impl->ReturnAllToPool();
        m_impl->m_nodeFilteredOut.clear();
        m_impl->m_hasFilteredOutNodes = false;

        for (InstanceDataHierarchy& hierarchy : m_impl->m_instances)
        {
            hierarchy.Build(m_impl->m_context, 0, m_impl->m_dynamicEditDataProvider, m_impl->m_componentEditor);
            InstanceDataNode* root = m_impl->RootOf(hierarchy);
            m_impl->FilterNode(root, filter);
            m_impl->AddProperty(root, nullptr, 0, {});
        }

        m_impl->UpdateExpansionState();

        for (PropertyRowWidget* row : m_impl->m_widgetsInDisplayOrder)
        {
            row->style()->unpolish(row);
            row->style()->polish(row);
            row->update();
            VqQtComponents::StyleManager::repolishStyleSheet(row->GetNameLabel());
            m_impl->m_rowLayout->addWidget(row);
        }
        if (m_impl->m_mainScrollArea)
        {
            if (!m_impl->m_spacer)
            {
                m_impl->m_spacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding);
            }
            m_impl->m_rowLayout->removeItem(m_impl->m_spacer);
            m_impl->m_rowLayout->addSpacerItem(m_impl->m_spacer);
        }
        layout()->setEnabled(true);
        layout()->update();
        layout()->activate();
        emit OnExpansionContractionDone();

        if (m_impl->m_savedStateKey == 0)
        {
            InstanceDataNode* root = m_impl->m_instances.empty() ? nullptr : m_impl->RootOf(m_impl->m_instances.front());
            if (root && root->GetClassMetadata())
            {
                const char* name = root->GetClassMetadata()->m_name;
                SetSavedStateKey(name && *name ? VQ::u32(VQ::Crc32(std::string_view(name))) : 0);
            }
            else
            {
                VQ::Sfmt random;
                SetSavedStateKey(random.Rand32());
            }
        }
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

    void ReflectedPropertyEditor::SetSavedStateKey(VQ::u32 key, VQStd::string)
    {
        if (key == m_impl->m_savedStateKey)
        {
            return;
        }
        m_impl->m_savedStateKey = key;
        m_impl->m_savedState = SavedExpansion::Attach(key);
    }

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
        DisableUpdates();
        switch (m_impl->m_queuedRefreshLevel)
        {
        case RefreshValues:
            InvalidateValues();
            break;
        case RefreshAttributesAndValues:
            InvalidateAttributesAndValues();
            break;
        default:
            InvalidateAll(nullptr);
            break;
        }
        m_impl->m_queuedRefreshLevel = RefreshNone;
        EnableUpdates();
    }

    void ReflectedPropertyEditor::ForceQueuedInvalidation()
    {
        DoRefresh();
    }

    void ReflectedPropertyEditor::CancelQueuedRefresh()
    {
        m_impl->m_queuedRefreshLevel = RefreshNone;
    }

    void ReflectedPropertyEditor::PreventDataAccess(bool shouldPrevent)
    {
        if (!m_impl->m_preventDataAccess && !shouldPrevent)
        {
            return;
        }
        VQ_Assert(!(m_impl->m_preventDataAccess && shouldPrevent),
            "PreventRefresh set to 'true' twice.  If multiple different callers are setting this, it might need to become a refcount.");
        m_impl->m_preventDataAccess = shouldPrevent;
        if (shouldPrevent)
        {
            m_impl->m_wasEnabledBeforePrevent = isEnabled();
            setEnabled(false);
        }
        else if (m_impl->m_wasEnabledBeforePrevent)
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
        if (m_impl->m_queuedRefreshLevel >= level)
        {
            return;
        }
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

    void ReflectedPropertyEditor::InvalidateAttributesAndValues()
    {
        emit releasePrompt();
        for (InstanceDataHierarchy& hierarchy : m_impl->m_instances)
        {
            hierarchy.RefreshComparisonData(0, m_impl->m_dynamicEditDataProvider);
        }
        for (auto& [node, row] : m_impl->m_widgets)
        {
            if (row->HasChildWidgetAlready() && row->GetHandler())
            {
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

    void ReflectedPropertyEditor::InvalidateValues()
    {
        emit releasePrompt();
        {
            VQ_PROFILE_SCOPE(VqFramework, "ReflectedPropertyEditor::InvalidateValues:InstancesRefreshDataCompare");
            for (InstanceDataHierarchy& hierarchy : m_impl->m_instances)
            {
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

    void ReflectedPropertyEditor::SetAutoResizeLabels(bool autoResizeLabels)
    {
        m_impl->m_autoResizeLabels = autoResizeLabels;
    }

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

    QList<QWidget*> ReflectedPropertyEditor::GetTopLevelWidgets()
    {
        QList<QWidget*> tops;
        for (PropertyRowWidget* row : m_impl->TopLevelRows())
        {
            tops.append(row);
        }
        return tops;
    }

    void ReflectedPropertyEditor::SetLabelAutoResizeMinimumWidth(int width)
    {
        m_impl->m_labelAutoResizeMinimumWidth = width;
    }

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
            m_impl->CreateEditorWidget(row);
            row->SetExpanded(true);
            m_impl->ExpandChildren(row, true, false);
        }
        if (m_impl->m_autoResizeLabels)
        {
            m_impl->AdjustLabelWidth();
        }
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

    void ReflectedPropertyEditor::OnPropertyRowExpandedOrContracted(
        PropertyRowWidget* widget, InstanceDataNode* /*node*/, bool expanded, bool fromUserInteraction)
    {
        DisableUpdates();
        layout()->setEnabled(false);
        if (m_impl->m_savedState && fromUserInteraction)
        {
            const VQ::u32 key = SavedExpansion::RowPathKey(widget);
            if (key != 0)
            {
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
        emit OnExpansionContractionDone();
        if (m_impl->m_autoResizeLabels)
        {
            m_impl->AdjustLabelWidth();
        }
        EnableUpdates();
    }

    void ReflectedPropertyEditor::SelectInstance(InstanceDataNode* node)
    {
        PropertyRowWidget* row = GetWidgetFromNode(node);
        PropertyRowWidget* deselected = m_impl->m_selectedRow;
        if (deselected)
        {
            deselected->SetSelected(false);
            m_impl->m_selectedRow = nullptr;
            if (m_impl->m_notify)
            {
                m_impl->m_notify->SetPropertySelected(GetNodeFromWidget(deselected), false);
            }
        }
        if (row && row != deselected)
        {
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
        if (index < 0 || static_cast<std::size_t>(index) >= m_impl->m_widgetsInDisplayOrder.size())
        {
            return nullptr;
        }
        return GetNodeFromWidget(m_impl->m_widgetsInDisplayOrder[static_cast<std::size_t>(index)]);
    }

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

    int ReflectedPropertyEditor::GetContentHeight() const
    {
        return m_impl->m_rowLayout->sizeHint().height();
    }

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

    QSize ReflectedPropertyEditor::sizeHint() const
    {
        return m_impl->m_containerWidget->sizeHint() + m_impl->m_sizeHintOffset;
    }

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
