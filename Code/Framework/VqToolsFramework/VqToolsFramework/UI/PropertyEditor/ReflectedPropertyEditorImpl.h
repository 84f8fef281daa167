/*
 * Turns a tree of instance data nodes into property rows and keeps the tables that lead from
 * nodes, editor widgets and groups to each other. FilterNode marks the nodes to leave out,
 * AddProperty then walks the tree and takes rows from a pool, and UpdateExpansionState opens rows
 * and builds editor widgets for those that come into view. ReturnAllToPool undoes a build but
 * keeps the rows for the next one. The tables hold raw node pointers, so they have to be emptied
 * before the tree they point into goes away.
 */
#pragma once
// The inside of the reflected property editor, shared by its read side (rows,
// expansion, refreshes) and its write side (edits and container operations).
// Private to the editor's own sources.

#include <VqToolsFramework/UI/PropertyEditor/ComponentOverrideListener.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditorState.h>

#include <VqCore/Component/ComponentApplicationBus.h>

#include <QScrollArea>
#include <QVariant>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace VqToolsFramework
{
    namespace ReflectedPropertyEditorDetail
    {
        inline constexpr VQ::u32 DisplayOrderId = 0x23660EC2;
        inline const VQ::Uuid PairGenericTypeId = VQ::Uuid::CreateString("{9F3F5302-3390-407A-A6F7-2E011E3BB686}");

        //! The display-order attribute of the node's class edit data, read for its first instance; 0 without one.
        inline int DisplayOrder(const InstanceDataNode& node)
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

        // Tells a pair by the generic type its class was made from, whatever its element types. A
        // missing context, class data or generic info gives false.
        inline bool IsPairInstance(const InstanceDataNode& node)
        {
            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            const VQ::Serialize::ClassData* classData = node.GetClassMetadata();
            VQ::GenericClassInfo* info = context && classData ? context->FindGenericClassInfo(classData->m_typeId) : nullptr;
            return info && info->GetGenericTypeId() == PairGenericTypeId;
        }

        // Leaves out the row itself: a row with two children, one of which has three of its own,
        // gives 5. AddProperty uses the count to step over a group's whole block in the display
        // order.
        inline int CountRowsInAllDescendents(const PropertyRowWidget* row)
        {
            int count = 0;
            for (const PropertyRowWidget* child : row->GetChildrenRows())
            {
                count += 1 + CountRowsInAllDescendents(child);
            }
            return count;
        }

        inline PropertyRowWidget* TopmostRow(PropertyRowWidget* row)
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
    } // namespace ReflectedPropertyEditorDetail

    using namespace ReflectedPropertyEditorDetail;

    class ReflectedPropertyEditor::Impl
        : public PropertyEditorGUIMessagesBus::Handler
        , public InternalReflectedPropertyEditorEventBus::Handler
    {
    public:
        explicit Impl(ReflectedPropertyEditor* editor)
            : m_editor(editor)
        {
        }

        // Decides whether a change announced on the bus concerns this editor. Its own announcement
        // is queued without further tests; that of another sender counts when a hierarchy here has
        // one of the changed objects as a root instance.
        void QueueInvalidationIfSharedData(
            InternalReflectedPropertyEditorEvents* sender, PropertyModificationRefreshLevel level, const VQStd::set<void*>& sourceInstances) override
        {
            if (sender == this)
            {
                m_editor->QueueInvalidation(level);
                return;
            }
            // A pending refresh of the same or a higher level already covers this one, so the
            // search through the hierarchies is spared.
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

        // The write side: edits and container operations (ReflectedPropertyEditorEdits.cpp).
        void RequestWrite(QWidget* editorGUI) override;
        void RequestRefresh(PropertyModificationRefreshLevel level) override;
        void AddElementsToParentContainer(QWidget* editorGUI, std::size_t numElements, const FillDataClassCallback& fill) override;
        void RequestPropertyNotify(QWidget* editorGUI) override;
        void OnEditingFinished(QWidget* editorGUI) override;
        //! Asks the user which class derived from the base type to create; null when there is none or the user cancels.
        const VQ::Serialize::ClassData* ChooseClass(const VQ::Uuid& elementType, const VQ::Uuid& baseType, VQ::SerializeContext* context);
        //! Lets the user edit the value in a small editor of its own; true when accepted.
        bool PromptForValue(void* value, const VQ::Uuid& typeId, const char* label);
        //! Refreshes comparison data after a write that needs no refresh, and the row's overridden look.
        void RefreshComparisonAfterWrite(PropertyRowWidget* row);

        // Gives the hierarchy as the root node of its own tree, or null while it is not matched;
        // FilterNode and AddProperty both accept that null.
        InstanceDataNode* RootOf(InstanceDataHierarchy& hierarchy) { return hierarchy.IsMatched() ? &hierarchy : nullptr; }

        // Signals are connected once, when a row is made, and stay connected through the pool. The
        // handlers therefore capture the row but take the node from the signal, as a reused row
        // gets a new node. A pooled row comes back hidden and cleared, so the caller has to show
        // and initialize it.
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
                    // The menu request is passed on for nodes in m_widgets. The bool behind a
                    // group's switch is not there, since AddProperty gives it no row of its own.
                    if (m_notify && node && m_widgets.count(node))
                    {
                        m_notify->RequestPropertyContextMenu(node, point);
                    }
                });
            QObject::connect(row, &PropertyRowWidget::onRequestedSelection, m_editor, [this](InstanceDataNode* node) { m_editor->SelectInstance(node); });
            QObject::connect(row, &PropertyRowWidget::onRequestedContainerClear, m_editor,
                [this, row](InstanceDataNode* node) { m_editor->OnPropertyRowRequestClear(row, node); });
            QObject::connect(row, &PropertyRowWidget::onRequestedContainerElementRemove, m_editor,
                [this, row](InstanceDataNode* node) { m_editor->OnPropertyRowRequestContainerRemoveItem(row, node); });
            QObject::connect(row, &PropertyRowWidget::onRequestedContainerAdd, m_editor,
                [this, row](InstanceDataNode* node) { m_editor->OnPropertyRowRequestContainerAddItem(row, node); });
            row->SetReadOnlyQueryFunction(m_readOnlyQuery);
            return row;
        }

        // Takes down the current build. The layout is switched off first, so that removing many
        // rows does not lay the editor out again and again; it is still off on return, and turning
        // it on is left to the caller.
        void ReturnAllToPool()
        {
            m_editor->layout()->setEnabled(false);
            auto pool = [this](PropertyRowWidget* row)
            {
                row->hide();
                row->Clear();
                // Removing a widget from a Qt layout neither deletes nor reparents it, so the row
                // keeps its parent widget while it waits in the pool.
                m_rowLayout->removeWidget(row);
                m_widgetPool.push_back(row);
            };
            for (auto& [node, row] : m_widgets)
            {
                pool(row);
            }
            // Rows in m_toggleGroupWidgets are in m_groupWidgets too. Pooling from that table as
            // well would put a row into the pool twice and later hand it out for two nodes.
            for (auto& [key, row] : m_groupWidgets)
            {
                pool(row);
            }
            m_userWidgetsToData.clear();
            m_widgets.clear();
            m_widgetsInDisplayOrder.clear();
            // The keys hold parent rows by address, and a pooled row comes back at the same
            // address. An entry left here could match in the next build and return an outdated
            // group.
            m_groupWidgets.clear();
            // The switch nodes belong to the tree just taken down: the next build may free them.
            m_toggleGroupWidgets.clear();
            m_toggleGroupNode = nullptr;
        }

        // Finds or makes the header row of the node's group, and returns null for a node outside a
        // group. The first member met creates the header; later members with the same parent row
        // and group text get that one, and their depth argument is not used.
        PropertyRowWidget* GetOrCreateLogicalGroupWidget(InstanceDataNode* node, PropertyRowWidget* parentRow, int depth)
        {
            if (!node || !node->GetParent() || !node->GetParent()->GetClassMetadata() || !node->GetGroupElementMetadata())
            {
                return nullptr;
            }
            const VQ::Edit::ElementData* group = node->GetGroupElementMetadata();
            const VQStd::string text = group->m_description ? group->m_description : "";
            // The same text under two parent rows gives two groups. Two groups with equal text
            // under one parent row share a header.
            const auto key = std::make_pair(parentRow, text);
            if (auto found = m_groupWidgets.find(key); found != m_groupWidgets.end())
            {
                return found->second;
            }
            PropertyRowWidget* row = CreateOrPullFromPool();
            m_groupWidgets[key] = row;
            row->SetFilterString(m_editor->m_filterString);
            // The bool last met switches this group only when it is this group's own, beside the node: when the
            // group's bool has no row (hidden, filtered out) the group row gets no switch of another group.
            const bool toggle = group->m_serializeClassElement && m_toggleGroupNode && m_toggleGroupNode->GetParent() == node->GetParent()
                && m_toggleGroupNode->GetElementMetadata() == group->m_serializeClassElement;
            if (toggle)
            {
                row->InitializeToggleGroup(text.c_str(), parentRow, depth, m_toggleGroupNode, m_propertyLabelWidth);
                if (QWidget* toggleSwitch = row->GetToggleSwitch())
                {
                    m_userWidgetsToData[toggleSwitch] = m_toggleGroupNode;
                    if (PropertyHandlerBase* handler = row->GetHandler())
                    {
                        // Attributes go in before the value, because they can affect how the
                        // handler shows it.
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
            // Group attributes are read against the first instance of the object that holds the
            // members, or against null when there is none.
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
            // A new header goes to the end of the display order, so its first member lands right
            // behind it in AddProperty.
            m_widgetsInDisplayOrder.push_back(row);
            return row;
        }

        // A node passes when it or its group matches, or when a descendant passes. A match ends
        // the descent: the nodes below get no entry, and AddProperty does not filter out a node
        // without an entry, so a matching structure keeps its content.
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
                    // The call stands left of the || so that it runs for each child even after one
                    // has passed. The other way round, later siblings would get no entry and would
                    // be shown without having been tested.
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

        // Adds the row of a node, then recursively those of its children. parentRow and depth
        // change on the way, first to the group header and then to the node's own row, so that
        // children attach to what was really created. A label that is not empty replaces the row's
        // name.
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
            // Paired with EnableUpdates at the end. The early returns all lie above this call; one
            // added below it would leave the two unbalanced. Recursive calls nest inside the pair.
            m_editor->DisableUpdates();

            const InstanceDataNode* parent = node->GetParent();
            const bool inAssociative = parent && parent->GetClassMetadata() && parent->GetClassMetadata()->m_container
                && parent->GetClassMetadata()->m_container->GetAssociativeContainerInterface();
            // Such a pair in an associative container gets no row while plainly visible. Its last
            // child is shown in its place, labelled with the name of the pair's element.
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
                    // A row goes to the end unless it has a group, whose members need not be
                    // neighbours in the tree. With the header at index 1 and two rows below it,
                    // the new row goes to 1 + 2 + 1 = 4, ahead of whatever followed the group.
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
                    // The bool that switches a group gets no row. It is remembered, and the header
                    // takes it as its switch when the first member creates that header, so the
                    // bool has to be visited before the members.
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
                        // A header missing from the list would give an index past the end; the
                        // clamp turns that into an append.
                        m_widgetsInDisplayOrder.insert(
                            m_widgetsInDisplayOrder.begin() + static_cast<std::ptrdiff_t>(std::min(insertAt, m_widgetsInDisplayOrder.size())), row);
                        // Children go one level deeper than their row. The exception is a top row
                        // while roots are hidden: its children stay at its own depth, so they are
                        // not indented under a row without content.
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

            // With ShowChildrenOnly no row was made and parentRow is unchanged, so the children
            // attach to the nearest row above. With HideChildren the row exists and the descent
            // ends here.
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
                    // Stable, so children with equal order keep their order in the tree, which
                    // matters because those without the attribute share 0. Orders 0, 5, 0, -1 put
                    // the fourth child first, then the first, the third and the second.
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
                // Known once the children have been added, because a root here is a top row that
                // has child rows.
                const bool isRoot = !row->GetParentRow() && row->HasChildRows();
                row->setProperty("Root", isRoot);
                // A top row without children keeps its content even when roots are hidden;
                // otherwise its value could not be seen.
                if (isRoot && m_hideRootProperties)
                {
                    row->HideContent();
                }
            }
            m_editor->EnableUpdates();
        }

        // Makes the editor widget when the expansion code first shows the row, so rows in closed
        // branches go without. Rows that already have a widget, have a group switch (filled when
        // the header was made) or lack a handler are left alone.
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
            // A zero timer fires once control is back in the event loop. The flag folds the
            // widgets made in one go into a single tab-order pass.
            if (!m_tabOrderQueued)
            {
                m_tabOrderQueued = true;
                QTimer::singleShot(0, m_editor, &ReflectedPropertyEditor::RecreateTabOrder);
            }
        }

        // The tests run from strongest to weakest: the editor-wide switch, a hidden root, the row
        // forbidding it, the row forcing it, the saved choice, then the row's default. A row that
        // forbids expansion stays closed even when it was saved as open.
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

        // Applies a row's state to the rows below it. expand says whether the children are to be
        // visible; autoExpand chooses between the rules of ShouldRowAutoExpand and opening
        // whatever does not forbid it.
        void ExpandChildren(PropertyRowWidget* row, bool expand, bool autoExpand)
        {
            for (PropertyRowWidget* child : row->GetChildrenRows())
            {
                // Closing hides the branch but leaves the expanded flags of the rows in it alone.
                // A row that forces expansion shows its children even when expand is false.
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

        // Keeps the first sighting of a top row, so the result has no duplicates and follows the
        // display order.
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

        // ExpandChildren deals with the rows below the one it is given, so the top rows get their
        // widget and state here.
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

        // Walks m_widgets, so group headers are not recorded here. It has to run before
        // ReturnAllToPool, which empties that table.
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
            // Ten more than the widest label, but not below the minimum: with a minimum of 200, a
            // widest label of 150 gives 200 and one of 230 gives 240. Rows made later start from
            // the stored width.
            m_propertyLabelWidth = std::max(m_editor->GetMaxLabelWidth() + 10, m_labelAutoResizeMinimumWidth);
            for (PropertyRowWidget* row : m_widgetsInDisplayOrder)
            {
                row->SetLabelWidth(m_propertyLabelWidth);
            }
        }

        ReflectedPropertyEditor* m_editor;
        VQ::SerializeContext* m_context = nullptr;
        IPropertyEditorNotify* m_notify = nullptr;
        ComponentOverrideListener* m_componentEditor = nullptr;
        // A list keeps its elements in place when others are added, so node pointers to these
        // roots stay valid.
        VQStd::list<InstanceDataHierarchy> m_instances;
        ValueComparisonFunction m_valueComparisonFunction;
        VQStd::unordered_map<InstanceDataNode*, PropertyRowWidget*> m_widgets;
        VQStd::unordered_map<InstanceDataNode*, PropertyRowWidget*> m_toggleGroupWidgets;
        // The last group bool met; GetOrCreateLogicalGroupWidget checks that it belongs to the
        // group before using it as a switch.
        InstanceDataNode* m_toggleGroupNode = nullptr;
        // Node rows and group headers together, from top to bottom.
        VQStd::vector<PropertyRowWidget*> m_widgetsInDisplayOrder;
        VQStd::unordered_map<QWidget*, InstanceDataNode*> m_userWidgetsToData;
        VisibilityCallback m_visibilityCallback;
        // Keyed by parent row and group text; the parent row is null for a group at the top.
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
        // When null, saving is skipped and rows open without regard to a remembered state.
        VQStd::intrusive_ptr<ReflectedPropertyEditorState> m_savedState;
        PropertyModificationRefreshLevel m_queuedRefreshLevel = RefreshNone;
        bool m_preventDataAccess = false;
        int m_preventDataAccessCount = 0;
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

} // namespace VqToolsFramework
