/*
 * Builds, patches up and tears down the widgets of one row from its DOM value. SetValueFromDom
 * reads the row's attributes, settles whether it is expanded, then hands the children one by one
 * to AddChildFromDomValue, which takes widgets from the editor's pools or handlers and records
 * them by DOM index. The child list, the attribute records and the layout's column starts share
 * that index, so an insertion or removal has to move all three together. The expander's signal
 * ends in onExpanderChanged, which fills the empty entries on expansion and empties the child row
 * entries on collapse. Paths and saved states are found through the editor, so a row needs its
 * place under the editor before it is filled.
 */
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPELayout.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QGuiApplication>

#include <string_view>

namespace VqToolsFramework
{
    namespace
    {
        namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

        // A label node without a value gives an empty string. The length is passed along because a
        // string_view need not end in a null character.
        QString LabelText(const VQ::Dom::Value& labelNode)
        {
            const std::string_view text = Nodes::Label::Value.ReadFromNode(labelNode).value_or(std::string_view());
            return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
        }

        // The kind is tested first so that a node name is asked only of a value that is a node.
        bool IsNodeNamed(const VQ::Dom::Value& value, std::string_view name)
        {
            return value.IsNode() && value.GetNodeName() == VQ::Name(name);
        }

        // Values that are neither nodes nor arrays count as having no children, so loops over the
        // result do not run for them.
        size_t ChildCount(const VQ::Dom::Value& value)
        {
            return (value.IsNode() || value.IsArray()) ? value.ArraySize() : 0;
        }
    } // namespace

    // The row starts without a parent; PlaceRowChild gives it one later. Depth -1 stands above the
    // first visible level: AddRowChild gives children their parent's depth plus one, so the
    // children of a row at -1 are at 0.
    DPERowWidget::DPERowWidget()
        : QFrame(nullptr)
    {
        m_columnLayout = new DPELayout(this);
        m_columnLayout->Init(-1, true);
        // The layout reports a bool while the slot takes a check state, of which it tests only
        // zero against non-zero.
        connect(m_columnLayout, &DPELayout::expanderChanged, this,
            [this](bool expanded) { onExpanderChanged(expanded ? Qt::Checked : Qt::Unchecked); });
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The layout is a child object of this widget and is destroyed by the base class, so Clear can
    // still use it here.
    DPERowWidget::~DPERowWidget()
    {
        Clear();
    }

    // Without a registered pool the row is cleared here, which gives its own children back in
    // turn, and is then deleted from the event loop rather than at once.
    void DPERowWidget::ReleaseChildRow(DPERowWidget* row)
    {
        if (auto pool = VQ::FindPool<DPERowWidget>(DocumentPropertyEditor::GetRowPoolName()))
        {
            pool->ReleaseInstance(row);
        }
        else
        {
            row->Clear();
            row->deleteLater();
        }
    }

    // The static cast relies on the caller having established that the widget is an ElidingLabel.
    void DPERowWidget::ReleaseLabel(QWidget* label)
    {
        if (auto pool = VQ::FindPool<VqQtComponents::ElidingLabel>(DocumentPropertyEditor::GetLabelPoolName()))
        {
            pool->ReleaseInstance(static_cast<VqQtComponents::ElidingLabel*>(label));
        }
        else
        {
            label->deleteLater();
        }
    }

    // The handler is looked up from its widget, and the editor by climbing the parents, so the
    // widget's row must still be under the editor for the handler to go back to it.
    void DPERowWidget::ReleaseHandlerWidget(QWidget* handlerWidget)
    {
        DocumentPropertyEditor::HandlerInfo info = DocumentPropertyEditor::GetInfoFromWidget(handlerWidget);
        if (DocumentPropertyEditor* editor = GetDPE())
        {
            editor->ReleaseHandler(info);
        }
        else
        {
            delete info.handlerWidget;
        }
    }

    // Returns the row to the state the constructor leaves it in, apart from its Qt parent.
    // Children are given back first, while the list still names them; the records, the layout and
    // the expansion attributes follow, so that a reused row inherits nothing from its former node.
    void DPERowWidget::Clear()
    {
        for (QWidget* child : m_domOrderedChildren)
        {
            // Null entries hold a DOM index for a child without a widget, so there is nothing to
            // release.
            if (!child)
            {
                continue;
            }
            // Handler widgets are recognised by the editor's information about them, not by their
            // class, as a handler may use a widget of many types.
            if (DocumentPropertyEditor::GetInfoFromWidget(child).handlerWidget)
            {
                child->hide();
                m_columnLayout->removeWidget(child);
                ReleaseHandlerWidget(child);
            }
            else if (auto* row = qobject_cast<DPERowWidget*>(child))
            {
                ReleaseChildRow(row);
            }
            else if (qobject_cast<VqQtComponents::ElidingLabel*>(child))
            {
                ReleaseLabel(child);
            }
            else
            {
                VQ_Assert(false, "unknown widget in DPERowWidget!");
            }
        }
        ClearCachedAttributes();
        m_domOrderedChildren.clear();
        // This runs after the loop because the layout deletes the widgets of items it still holds,
        // and handler widgets have to be out of it by then.
        m_columnLayout->Clear();
        m_parentRow = nullptr;
        m_depth = -1;
        m_enforceMinWidth = true;
        m_columnLayout->Init(m_depth, m_enforceMinWidth);
        m_expandingProgrammatically = false;
        m_forceAutoExpand.reset();
        m_autoExpand.reset();
    }

    // Expects a row that is already in its parent's list and under the editor, with no children
    // yet. The expansion state is settled before the children are added, because
    // AddChildFromDomValue looks at it to choose between making a child row and leaving an empty
    // entry.
    void DPERowWidget::SetValueFromDom(const VQ::Dom::Value& domArray)
    {
        const VQ::Dom::Path rowPath = BuildDomPath();
        SetAttributesFromDom(domArray);
        if (ValueHasChildRows(domArray))
        {
            ApplyExpansionState(rowPath);
        }
        const size_t count = ChildCount(domArray);
        for (size_t index = 0; index < count; ++index)
        {
            AddChildFromDomValue(domArray.ArrayAt(index), index);
        }
    }

    // An attribute absent from the node leaves its optional empty, which ApplyExpansionState tells
    // apart from an explicit false.
    void DPERowWidget::SetAttributesFromDom(const VQ::Dom::Value& domArray)
    {
        m_forceAutoExpand = Nodes::Row::ForceAutoExpand.ReadFromNode(domArray);
        m_autoExpand = Nodes::Row::AutoExpand.ReadFromNode(domArray);
    }

    // Inserts one child at the index, moving later entries up by one. Where no widget can be made
    // for a known node type, a null entry is inserted instead, so that later children keep the
    // index they have in the DOM.
    void DPERowWidget::AddChildFromDomValue(const VQ::Dom::Value& childValue, size_t domIndex)
    {
        if (IsNodeNamed(childValue, Nodes::Row::Name))
        {
            // A collapsed row only notes that the child exists: the expander is shown so that the
            // user can open the row, and onExpanderChanged builds the child then.
            if (!IsExpanded())
            {
                m_columnLayout->SetExpanderShown(true);
                AddDomChildWidget(domIndex, nullptr);
                return;
            }
            DocumentPropertyEditor* editor = GetDPE();
            if (!editor || !editor->GetRowPool())
            {
                AddDomChildWidget(domIndex, nullptr);
                return;
            }
            DPERowWidget* row = editor->GetRowPool()->AcquireInstance();
            // The row is placed before it is filled, because filling it needs its path and the
            // editor.
            AddRowChild(row, domIndex);
            // An index past the end leaves the row out of the list, in which case the lookup gives
            // -1 and the row goes back to the pool unfilled.
            if (GetDomIndexOfChild(row) == static_cast<int>(domIndex))
            {
                row->SetValueFromDom(childValue);
            }
            else
            {
                ReleaseChildRow(row);
            }
        }
        else if (IsNodeNamed(childValue, Nodes::Label::Name))
        {
            DocumentPropertyEditor* editor = GetDPE();
            if (!editor || !editor->GetLabelPool())
            {
                AddDomChildWidget(domIndex, nullptr);
                return;
            }
            VqQtComponents::ElidingLabel* label = editor->GetLabelPool()->AcquireInstance();
            label->setText(LabelText(childValue));
            label->setParent(this);
            // An index equal to the size is valid and appends; only a larger one is refused, and
            // then the label has to be returned because no entry owns it.
            if (domIndex > m_domOrderedChildren.size())
            {
                AddDomChildWidget(domIndex, label); // reports the out-of-bounds index
                ReleaseLabel(label);
                return;
            }
            // The entry goes in before the column. Inserting it shifts the records from this index
            // up, which frees the index for the record that AddColumnWidget stores; the other way
            // round, the new record would be shifted away from its own child.
            AddDomChildWidget(domIndex, label);
            AddColumnWidget(label, domIndex, childValue);
        }
        else if (IsNodeNamed(childValue, Nodes::PropertyEditor::Name))
        {
            QWidget* handlerWidget = nullptr;
            DocumentPropertyEditor* editor = GetDPE();
            auto* registry = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
            // The index is checked before a widget is created, so an index that AddDomChildWidget
            // refuses does not leave a widget without an owner.
            if (editor && registry && domIndex <= m_domOrderedChildren.size())
            {
                handlerWidget = editor->CreateWidgetForHandler(registry->GetPropertyHandlerForNode(childValue), childValue);
            }
            // The widget may be null here. The entry is still made, and AddColumnWidget then does
            // nothing.
            AddDomChildWidget(domIndex, handlerWidget);
            AddColumnWidget(handlerWidget, domIndex, childValue);
        }
        else
        {
            VQ_Assert(false, "unknown node type for DPE");
        }
    }

    // Takes a new row or an existing one with children. Parent, depth and minimum width are passed
    // down before the row is placed; a null row only reserves the entry and shows the expander.
    void DPERowWidget::AddRowChild(DPERowWidget* rowWidget, size_t domIndex)
    {
        if (domIndex > m_domOrderedChildren.size())
        {
            AddDomChildWidget(domIndex, rowWidget); // reports the out-of-bounds index
            return;
        }
        if (rowWidget)
        {
            rowWidget->m_parentRow = this;
            rowWidget->m_depth = m_depth + 1;
            rowWidget->m_enforceMinWidth = m_enforceMinWidth;
            rowWidget->m_columnLayout->Init(rowWidget->m_depth, m_enforceMinWidth);
        }
        m_columnLayout->SetExpanderShown(true);
        AddDomChildWidget(domIndex, rowWidget);
        if (rowWidget)
        {
            PlaceRowChild(rowWidget, domIndex);
        }
    }

    // Puts the row, and after it the rows below it, into the editor's vertical list. Only entries
    // before the index are searched for the predecessor, so the row cannot be placed after itself.
    void DPERowWidget::PlaceRowChild(DPERowWidget* rowWidget, size_t domIndex)
    {
        rowWidget->setParent(this);
        DocumentPropertyEditor* editor = GetDPE();
        if (!editor)
        {
            return;
        }
        editor->AddAfterWidget(GetPriorRowInLayout(domIndex), rowWidget);
        if (rowWidget->IsExpanded())
        {
            // Going through the grandchildren in DOM order means that each one's predecessor has
            // already been placed when its own turn comes.
            const auto& grandChildren = rowWidget->m_domOrderedChildren;
            for (size_t index = 0; index < grandChildren.size(); ++index)
            {
                if (auto* grandChildRow = qobject_cast<DPERowWidget*>(grandChildren[index]))
                {
                    rowWidget->PlaceRowChild(grandChildRow, index);
                }
            }
        }
    }

    // The one place where entries are inserted. Valid indexes run from 0 to the size inclusive:
    // with three entries, 3 appends and 4 is refused with the list unchanged.
    void DPERowWidget::AddDomChildWidget(size_t domIndex, QWidget* childWidget)
    {
        if (domIndex > m_domOrderedChildren.size())
        {
            VQ_Assert(false, "trying to add an out-of-bounds child!");
            return;
        }
        m_domOrderedChildren.insert(m_domOrderedChildren.begin() + static_cast<std::ptrdiff_t>(domIndex), childWidget);
        ShiftCachedAttributes(domIndex, true);
    }

    // Requires the child's entry to be in the list already. Layout positions differ from DOM
    // indexes, since child rows and null entries are not in the layout.
    void DPERowWidget::AddColumnWidget(QWidget* columnWidget, size_t domIndex, const VQ::Dom::Value& domValue)
    {
        if (!columnWidget)
        {
            return;
        }
        columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        int layoutPosition = 0;
        // Searches backwards for the nearest earlier child that is in the layout. For a label, a
        // null entry and a new editor at index 2, index 1 is skipped, the label is found at
        // position 0 and the editor goes to position 1. With no such child it goes to position 0,
        // ahead of the rest.
        for (size_t earlier = domIndex; earlier > 0; --earlier)
        {
            const size_t candidate = earlier - 1;
            if (candidate >= m_domOrderedChildren.size() || !m_domOrderedChildren[candidate])
            {
                continue;
            }
            const int found = m_columnLayout->indexOf(m_domOrderedChildren[candidate]);
            if (found != -1)
            {
                layoutPosition = found + 1;
                break;
            }
        }
        SetPropertyEditorAttributes(domIndex, domValue, columnWidget);
        m_columnLayout->insertWidget(layoutPosition, columnWidget);
        columnWidget->show();
    }

    // Serves labels as well as property editors, as AddColumnWidget calls it for both. Missing
    // attributes fall back to no alignment, an own column, normal width and enabled.
    void DPERowWidget::SetPropertyEditorAttributes(size_t domIndex, const VQ::Dom::Value& domArray, QWidget* childWidget)
    {
        const auto alignment = Nodes::PropertyEditor::Alignment.ReadFromNode(domArray);
        const bool sharePriorColumn = Nodes::PropertyEditor::SharePriorColumn.ReadFromNode(domArray).value_or(false);
        const bool minimumWidth = Nodes::PropertyEditor::UseMinimumWidth.ReadFromNode(domArray).value_or(false);
        // An alignment of zero is treated like an absent one.
        const bool hasAlignment = alignment && static_cast<int>(*alignment) != 0;

        if (!sharePriorColumn)
        {
            m_columnLayout->SetAsStartOfNewColumn(domIndex);
        }

        const auto existing = m_childIndexedAttributes.find(domIndex);
        // An existing record with nothing left to say is dropped. Otherwise all three fields are
        // written, so no earlier value survives a change of attributes.
        if (existing != m_childIndexedAttributes.end() && !hasAlignment && !sharePriorColumn && !minimumWidth)
        {
            m_childIndexedAttributes.erase(existing);
        }
        else
        {
            AttributeInfo& info = m_childIndexedAttributes[domIndex];
            info.m_alignment = hasAlignment ? *alignment : Nodes::PropertyEditor::Align{};
            info.m_sharePriorColumn = sharePriorColumn;
            info.m_minimumWidth = minimumWidth;
        }

        const std::string_view description = Nodes::PropertyEditor::Description.ReadFromNode(domArray).value_or(std::string_view());
        const QString toolTip = QString::fromUtf8(description.data(), static_cast<int>(description.size()));
        if (toolTip != childWidget->toolTip())
        {
            // The row takes the text too, so it shows the description of the child whose text
            // changed last.
            setToolTip(toolTip);
            childWidget->setToolTip(toolTip);
        }

        const bool disabled = Nodes::NodeWithVisiblityControl::Disabled.ReadFromNode(domArray).value_or(false) ||
            Nodes::NodeWithVisiblityControl::AncestorDisabled.ReadFromNode(domArray).value_or(false);
        // Set in both directions, so that a widget disabled earlier is enabled again once neither
        // the node nor an ancestor is disabled.
        childWidget->setEnabled(!disabled);
    }

    // A null entry can be a child row that has not been made only while this row is collapsed. In
    // an expanded row it does not keep the expander visible.
    bool DPERowWidget::CountsAsChildRow(const QWidget* entry) const
    {
        return entry ? qobject_cast<const DPERowWidget*>(entry) != nullptr : !IsExpanded();
    }

    // Only ever hides the expander; showing it is left to the places that add a child row.
    void DPERowWidget::UpdateExpanderVisibility()
    {
        for (const QWidget* entry : m_domOrderedChildren)
        {
            if (CountsAsChildRow(entry))
            {
                return;
            }
        }
        m_columnLayout->SetExpanderShown(false);
    }

    // Takes the child out of the list and closes the gap in the indexes. A null entry is removed
    // as well but does not write to newOwner, so the caller should set that pointer to null
    // beforehand.
    void DPERowWidget::RemoveChildAt(size_t childIndex, QWidget** newOwner)
    {
        if (childIndex >= m_domOrderedChildren.size())
        {
            VQ_Assert(false, "DOM index out of bounds!");
            return;
        }
        QWidget* child = m_domOrderedChildren[childIndex];
        if (child)
        {
            if (newOwner)
            {
                *newOwner = child;
            }
            if (auto* row = qobject_cast<DPERowWidget*>(child))
            {
                DocumentPropertyEditor* editor = GetDPE();
                if (editor && editor->ShouldEraseExpanderStateWhenRowRemoved())
                {
                    // The path has to be built while the row is still in the list, as its position
                    // there is part of the path.
                    editor->RemoveExpanderStateForRow(row->BuildDomPath());
                }
                if (!newOwner)
                {
                    ReleaseChildRow(row);
                }
            }
            else if (DocumentPropertyEditor::GetInfoFromWidget(child).handlerWidget)
            {
                child->hide();
                m_columnLayout->removeWidget(child);
                RemoveCachedAttributes(childIndex);
                if (!newOwner)
                {
                    ReleaseHandlerWidget(child);
                }
            }
            else if (qobject_cast<VqQtComponents::ElidingLabel*>(child))
            {
                if (!newOwner)
                {
                    ReleaseLabel(child);
                }
            }
            else
            {
                VQ_Assert(false, "not a label, unknown widget discovered!");
            }
        }
        m_domOrderedChildren.erase(m_domOrderedChildren.begin() + static_cast<std::ptrdiff_t>(childIndex));
        // The removed child's own record and column start go with it, a label's too: left, they would be the
        // next child's once it moves down into the index.
        RemoveCachedAttributes(childIndex);
        // Must follow the erasure, so that the records of later children match their new indexes.
        ShiftCachedAttributes(childIndex, false);
        UpdateExpanderVisibility();
    }

    QWidget* DPERowWidget::GetChild(size_t domIndex)
    {
        if (domIndex >= m_domOrderedChildren.size())
        {
            VQ_Assert(false, "DOM index out of bounds!");
            return nullptr;
        }
        return m_domOrderedChildren[domIndex];
    }

    // Returns -1 for a widget that is not a direct child. A null argument matches the first empty
    // entry, so it does not work as a test for absence.
    int DPERowWidget::GetDomIndexOfChild(const QWidget* childWidget) const
    {
        for (size_t index = 0; index < m_domOrderedChildren.size(); ++index)
        {
            if (m_domOrderedChildren[index] == childWidget)
            {
                return static_cast<int>(index);
            }
        }
        return -1;
    }

    // The pointer refers into the map and lasts only until the record is erased or the records are
    // shifted, which rebuilds the map.
    const DPERowWidget::AttributeInfo* DPERowWidget::GetCachedAttributes(size_t domIndex) const
    {
        const auto found = m_childIndexedAttributes.find(domIndex);
        return found == m_childIndexedAttributes.end() ? nullptr : &found->second;
    }

    void DPERowWidget::ClearCachedAttributes()
    {
        m_childIndexedAttributes.clear();
        m_columnLayout->ClearColumnStarts();
    }

    void DPERowWidget::RemoveCachedAttributes(size_t domIndex)
    {
        m_childIndexedAttributes.erase(domIndex);
        m_columnLayout->RemoveColumnStart(domIndex);
    }

    // Builds a new map, since moving keys in place could overwrite a neighbour not yet moved.
    // Inserting at 1 turns records 0, 1, 2 into 0, 2, 3 and leaves 1 free; removing at 1 turns 0,
    // 1, 3 into 0, 2, the removed child's record being dropped.
    void DPERowWidget::ShiftCachedAttributes(size_t domIndex, bool inserted)
    {
        std::unordered_map<size_t, AttributeInfo> shifted;
        for (const auto& [index, attributes] : m_childIndexedAttributes)
        {
            if (index < domIndex)
            {
                shifted.emplace(index, attributes);
            }
            else if (inserted)
            {
                shifted.emplace(index + 1, attributes);
            }
            else if (index > domIndex)
            {
                shifted.emplace(index - 1, attributes);
            }
        }
        m_childIndexedAttributes = std::move(shifted);
        m_columnLayout->ShiftColumnStarts(domIndex, inserted);
    }

    // Finds the row after which a child at this index belongs in the flat vertical list. If the
    // nearest earlier child row has two child rows of its own, the result is the last row below
    // it, not that sibling; without an earlier sibling row it is this row itself.
    DPERowWidget* DPERowWidget::GetPriorRowInLayout(size_t domIndex)
    {
        for (size_t earlier = std::min(domIndex, m_domOrderedChildren.size()); earlier > 0; --earlier)
        {
            if (auto* row = qobject_cast<DPERowWidget*>(m_domOrderedChildren[earlier - 1]))
            {
                return row->GetLastDescendantInLayout();
            }
        }
        return this;
    }

    // Follows the last child row downwards until a row has none. Labels, handler widgets and null
    // entries fail the cast and are passed over, so a collapsed row is its own last descendant.
    DPERowWidget* DPERowWidget::GetLastDescendantInLayout()
    {
        DPERowWidget* current = this;
        for (;;)
        {
            DPERowWidget* lastRow = nullptr;
            for (auto entry = current->m_domOrderedChildren.rbegin(); entry != current->m_domOrderedChildren.rend(); ++entry)
            {
                if (auto* row = qobject_cast<DPERowWidget*>(*entry))
                {
                    lastRow = row;
                    break;
                }
            }
            if (!lastRow)
            {
                return current;
            }
            current = lastRow;
        }
    }

    VQ::Dom::Path DPERowWidget::BuildDomPath() const
    {
        VQ::Dom::Path path;
        DocumentPropertyEditor* editor = GetDPE();
        if (!editor)
        {
            return path;
        }
        const VQStd::vector<size_t> indices = editor->GetPathToRoot(this);
        // The editor lists the indexes from this row towards the root, while a path reads from the
        // root down. A list of 2, 0, 5 becomes the path 5, 0, 2.
        for (auto index = indices.rbegin(); index != indices.rend(); ++index)
        {
            path.Push(static_cast<VQ::u64>(*index));
        }
        return path;
    }

    // Climbs the Qt parents, not m_parentRow, so it works only once the row has been placed under
    // an editor. Callers have to cope with null.
    DocumentPropertyEditor* DPERowWidget::GetDPE() const
    {
        for (QObject* ancestor = parent(); ancestor; ancestor = ancestor->parent())
        {
            if (auto* editor = qobject_cast<DocumentPropertyEditor*>(ancestor))
            {
                return editor;
            }
        }
        VQ_Assert(false, "the top level widget in any DPE hierarchy must be the DocumentPropertyEditor itself!");
        return nullptr;
    }

    bool DPERowWidget::IsExpanded() const
    {
        return m_columnLayout->IsExpanded();
    }

    // Counts only rows that exist as widgets: a collapsed row answers false even if its node has
    // child rows, which ValueHasChildRows can tell from the DOM.
    bool DPERowWidget::HasChildRows() const
    {
        for (const QWidget* entry : m_domOrderedChildren)
        {
            if (qobject_cast<const DPERowWidget*>(entry))
            {
                return true;
            }
        }
        return false;
    }

    bool DPERowWidget::ValueHasChildRows(const VQ::Dom::Value& rowValue)
    {
        const size_t count = ChildCount(rowValue);
        for (size_t index = 0; index < count; ++index)
        {
            if (IsNodeNamed(rowValue.ArrayAt(index), Nodes::Row::Name))
            {
                return true;
            }
        }
        return false;
    }

    void DPERowWidget::SetExpanded(bool expanded, bool recurse)
    {
        // While the flag is set, onExpanderChanged ignores the Shift key and does not record the
        // change as the user's.
        m_expandingProgrammatically = true;
        m_columnLayout->SetExpanded(expanded);
        m_expandingProgrammatically = false;
        // The row itself comes first: expanding it creates the child rows that the loop then
        // visits, and collapsing it releases them, leaving the loop nothing to do.
        if (recurse)
        {
            for (QWidget* entry : m_domOrderedChildren)
            {
                if (auto* row = qobject_cast<DPERowWidget*>(entry))
                {
                    row->SetExpanded(expanded, true);
                }
            }
        }
    }

    // The first source with an answer wins: the forced attribute, a recursive expansion under way,
    // the saved state, the auto-expand attribute, and finally expanded. With a saved state of
    // collapsed and an auto-expand of true, the row is collapsed.
    void DPERowWidget::ApplyExpansionState(const VQ::Dom::Path& rowPath, DocumentPropertyEditor* rowDPE)
    {
        bool target = true;
        if (m_forceAutoExpand.has_value())
        {
            target = *m_forceAutoExpand;
        }
        else
        {
            DocumentPropertyEditor* editor = rowDPE ? rowDPE : GetDPE();
            if (editor && editor->IsRecursiveExpansionOngoing())
            {
                m_expandingProgrammatically = true;
                m_columnLayout->SetExpanded(true);
                m_expandingProgrammatically = false;
                // Saved here so that a row opened by a recursive expansion comes back open when it
                // is next rebuilt.
                editor->SetSavedExpanderStateForRow(rowPath, true);
                return;
            }
            if (editor && editor->HasSavedExpanderStateForRow(rowPath))
            {
                target = editor->GetSavedExpanderStateForRow(rowPath);
            }
            else if (m_autoExpand.has_value())
            {
                target = *m_autoExpand;
            }
        }
        m_expandingProgrammatically = true;
        m_columnLayout->SetExpanded(target);
        m_expandingProgrammatically = false;
    }

    // Reaches only rows that currently exist, so the caller has to run it after building the
    // children or before releasing them.
    void DPERowWidget::SaveExpanderStatesForChildRows(bool isExpanded)
    {
        DocumentPropertyEditor* editor = GetDPE();
        if (!editor)
        {
            return;
        }
        for (QWidget* entry : m_domOrderedChildren)
        {
            if (auto* row = qobject_cast<DPERowWidget*>(entry))
            {
                editor->SetSavedExpanderStateForRow(row->BuildDomPath(), isExpanded);
                row->SaveExpanderStatesForChildRows(isExpanded);
            }
        }
    }

    void DPERowWidget::onExpanderChanged(int expanderState)
    {
        DocumentPropertyEditor* editor = GetDPE();
        const bool expanded = expanderState != 0;

        // Replaces each null entry by a child made from the DOM value at the same index. Property
        // editors left without a widget are null too and so get another try.
        auto buildChildren = [this, editor]()
        {
            if (!editor)
            {
                return;
            }
            const VQ::Dom::Value rowValue = editor->GetDomValueForRow(this);
            const size_t valueCount = ChildCount(rowValue);
            // The list and the DOM value are matched by index alone, so their counts must agree.
            VQ_Assert(valueCount == m_domOrderedChildren.size(), "known child count does not match child count!");
            for (size_t index = 0; index < m_domOrderedChildren.size(); ++index)
            {
                if (!m_domOrderedChildren[index] && index < valueCount)
                {
                    m_domOrderedChildren.erase(m_domOrderedChildren.begin() + static_cast<std::ptrdiff_t>(index));
                    // Taken out and put back at the same index: the later children keep theirs.
                    ShiftCachedAttributes(index, false);
                    AddChildFromDomValue(rowValue.ArrayAt(index), index);
                }
            }
        };
        auto collapseChildren = [this]()
        {
            for (QWidget*& entry : m_domOrderedChildren)
            {
                if (auto* row = qobject_cast<DPERowWidget*>(entry))
                {
                    ReleaseChildRow(row);
                    // The entry stays as null instead of being erased, which keeps the indexes of
                    // the other children and lets a later expansion find what to build.
                    entry = nullptr;
                }
            }
        };

        // Holding Shift makes the change apply to the whole subtree, but only when the user caused
        // it; a change made by code during a key press stays on this row.
        const bool recursive = !m_expandingProgrammatically && editor &&
            QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
        if (recursive && expanded)
        {
            // While this is set, ApplyExpansionState opens each new row that has child rows and no
            // forced state, so building the direct children builds the levels below as well.
            editor->SetRecursiveExpansionOngoing(true);
            buildChildren();
            editor->SetRecursiveExpansionOngoing(false);
            // Comes after building, when the rows exist. It also covers rows for which
            // ApplyExpansionState saved nothing, such as those with a forced state.
            SaveExpanderStatesForChildRows(true);
        }
        else if (recursive)
        {
            // The states have to be saved before the collapse, because afterwards there are no
            // child rows left to take paths from.
            SaveExpanderStatesForChildRows(false);
            collapseChildren();
        }
        else if (expanded)
        {
            buildChildren();
        }
        else
        {
            collapseChildren();
        }

        // Changes made by code are not stored, so they do not replace a choice of the user's, and
        // the signal is sent for the user's changes only.
        if (!m_expandingProgrammatically && editor)
        {
            editor->SetSavedExpanderStateForRow(BuildDomPath(), expanded);
            editor->updateGeometry();
            emit editor->ExpanderChangedByUser();
        }
    }
} // namespace VqToolsFramework
