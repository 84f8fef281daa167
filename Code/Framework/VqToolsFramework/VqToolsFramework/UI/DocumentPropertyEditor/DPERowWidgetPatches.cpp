// How a row turns one patch operation of its adapter into the smallest change
// of the widget tree: insert, remove or replace one child, move one child
// between rows, refresh one label or property editor in place, or re-read the
// row's expansion attributes. A row is never rebuilt wholesale here.

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPELayout.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/PropertyEditorToolsSystemInterface.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QVBoxLayout>

#include <string_view>

namespace VqToolsFramework
{
    namespace
    {
        namespace Nodes = VQ::DocumentPropertyEditor::Nodes;
        using OperationType = VQ::Dom::PatchOperation::Type;

        // A length beyond the end gives the whole path. With length 2, /2/0/3 becomes /2/0, the
        // path of the row that owns entry 3.
        VQ::Dom::Path Prefix(const VQ::Dom::Path& path, size_t length)
        {
            VQ::Dom::Path prefix;
            for (size_t index = 0; index < length && index < path.Size(); ++index)
            {
                prefix.Push(path[index]);
            }
            return prefix;
        }

        //! A copy of the adapter's current value at the path; null when the path leads nowhere.
        VQ::Dom::Value ContentsAt(DocumentPropertyEditor* editor, const VQ::Dom::Path& path)
        {
            if (!editor || !editor->GetAdapter())
            {
                return {};
            }
            // The copy must outlive the lookup: found points into it, and the return copies the
            // value out before it goes.
            const VQ::Dom::Value contents = editor->GetAdapter()->GetContents();
            const VQ::Dom::Value* found = contents.FindChild(path);
            return found ? *found : VQ::Dom::Value();
        }

        // Null covers a missing registry, a value that is no node and a node of another kind, such
        // as a label. RefreshChildAt compares the result with the handler that made the present
        // widget, so null counts there as a changed handler.
        PropertyHandlerId HandlerForNode(const VQ::Dom::Value& node)
        {
            auto* registry = VQ::Interface<PropertyEditorToolsSystemInterface>::Get();
            if (!registry || !node.IsNode() || node.GetNodeName() != VQ::Name(Nodes::PropertyEditor::Name))
            {
                return nullptr;
            }
            return registry->GetPropertyHandlerForNode(node);
        }

        //! Takes the row and every instantiated descendant out of the editor's list, so it can be placed anew.
        void TakeOutOfEditorList(QVBoxLayout* list, DPERowWidget* row)
        {
            // All rows share one flat vertical list, so taking out this row alone would leave its
            // descendants behind at the old place. Removal from a Qt layout changes neither parent
            // nor visibility.
            list->removeWidget(row);
            for (QWidget* entry : row->GetDomOrderedChildren())
            {
                // The cast yields null for null entries, labels and handler widgets alike, so the
                // recursion follows rows only.
                if (auto* childRow = qobject_cast<DPERowWidget*>(entry))
                {
                    TakeOutOfEditorList(list, childRow);
                }
            }
        }
    } // namespace

    // pathIndex is the position in the destination path of the entry this row has to resolve; the
    // editor starts at the root row with 0 and each child row gets one more. For a Replace at
    // /2/0/1 the root picks child 2, that row picks its child 0, and this last row replaces its
    // own child 1. If the walk meets a child that is no row before the path ends, that child is
    // refreshed instead.
    void DPERowWidget::HandleOperationAtPath(const VQ::Dom::PatchOperation& domOperation, size_t pathIndex)
    {
        // A move has two paths and may touch two rows, so it is not walked down: MoveChild looks
        // up both rows from the root itself.
        if (domOperation.GetType() == OperationType::Move)
        {
            MoveChild(domOperation);
            return;
        }

        const VQ::Dom::Path& destination = domOperation.GetDestinationPath();
        const size_t entryCount = destination.Size();
        if (pathIndex >= entryCount)
        {
            return;
        }
        const VQ::Dom::PathEntry& entry = destination[pathIndex];

        if (!entry.IsIndex() && entryCount == pathIndex + 1)
        {
            // An attribute of this row: only the expansion attributes are read again, and not applied.
            SetAttributesFromDom(ContentsAt(GetDPE(), Prefix(destination, entryCount - 1)));
            return;
        }

        if (entryCount == pathIndex + 1)
        {
            const size_t childIndex = static_cast<size_t>(entry.GetIndex());
            const OperationType type = domOperation.GetType();
            // An Add may name the place just past the end, which appends; the others need an
            // existing entry. With 3 children an Add takes 0 to 3, a Remove or Replace 0 to 2.
            const bool inBounds = type == OperationType::Add ? childIndex <= m_domOrderedChildren.size()
                                                              : childIndex < m_domOrderedChildren.size();
            if (!inBounds)
            {
                VQ_Assert(false, "patch index is beyond the array bounds!");
                return;
            }
            // A Replace runs both steps, removal first. With 3 children and index 2, the removal
            // leaves 2 entries and index 2 is then the end, still a valid place to insert;
            // siblings keep their indexes.
            if (type == OperationType::Remove || type == OperationType::Replace)
            {
                RemoveChildAt(childIndex);
            }
            if (type == OperationType::Replace || type == OperationType::Add)
            {
                AddChildFromDomValue(domOperation.GetValue(), childIndex);
            }
            return;
        }

        // A named entry in the middle of the path selects the last child. Without children the
        // subtraction wraps to the largest size_t, which the next check rejects.
        const size_t childIndex = entry.IsIndex() ? static_cast<size_t>(entry.GetIndex()) : m_domOrderedChildren.size() - 1;
        if (m_domOrderedChildren.empty() || childIndex >= m_domOrderedChildren.size())
        {
            VQ_Assert(false, "DPE: Patch failed to apply, invalid child index specified");
            return;
        }
        if (auto* childRow = qobject_cast<DPERowWidget*>(m_domOrderedChildren[childIndex]))
        {
            childRow->HandleOperationAtPath(domOperation, pathIndex + 1);
            return;
        }
        // The rest of the path lies inside a label or property editor, so the child is refreshed
        // as a whole. For /2/1/x handled by row 2, the path passed on is /2/1.
        RefreshChildAt(childIndex, Prefix(destination, pathIndex + 1));
    }

    // Reads the child's whole node from the adapter, not the value in the operation, which may be
    // only one attribute of it. The caller has checked childIndex. The entry is updated or
    // overwritten but never erased, so the indexes of its siblings hold.
    void DPERowWidget::RefreshChildAt(size_t childIndex, const VQ::Dom::Path& childPath)
    {
        DocumentPropertyEditor* editor = GetDPE();
        const VQ::Dom::Value childValue = ContentsAt(editor, childPath);
        QWidget* child = m_domOrderedChildren[childIndex];

        if (!child)
        {
            // A null entry of a collapsed row is a child row not made; it stays so.
            if (!IsExpanded() || !editor)
            {
                return;
            }
            // In an expanded row a null entry is a column without a widget; the patched node may
            // now name a handler that can make one. If not, the entry stays null and a later patch
            // tries again.
            if (PropertyHandlerId handlerId = HandlerForNode(childValue))
            {
                if (QWidget* handlerWidget = editor->CreateWidgetForHandler(handlerId, childValue))
                {
                    m_domOrderedChildren[childIndex] = handlerWidget;
                    AddColumnWidget(handlerWidget, childIndex, childValue);
                }
            }
            else if (VQ::DocumentPropertyEditor::PropertyEditorSystem::DPEDebugEnabled())
            {
                VQ_Warning("Document Property Editor", false, "got patch for unimplemented PropertyHandler");
            }
            return;
        }

        DocumentPropertyEditor::HandlerInfo info = DocumentPropertyEditor::GetInfoFromWidget(child);
        if (info.handlerWidget)
        {
            const PropertyHandlerId handlerId = HandlerForNode(childValue);
            // The handler is still the right one: the widget keeps its place in the layout and is
            // only given its attributes and value again.
            if (handlerId == info.handlerId)
            {
                RemoveCachedAttributes(childIndex);
                SetPropertyEditorAttributes(childIndex, childValue, child);
                info.handlerWidget->SetValueFromDom(childValue);
                return;
            }
            // The widget must leave the layout before ReleaseHandler, which may pool it for
            // another editor or delete it.
            child->hide();
            m_columnLayout->removeWidget(child);
            QWidget* replacement = nullptr;
            if (editor)
            {
                editor->ReleaseHandler(info);
                replacement = editor->CreateWidgetForHandler(handlerId, childValue);
            }
            // Stored even when null, as for a node without a handler: the entry keeps the column's
            // DOM index.
            m_domOrderedChildren[childIndex] = replacement;
            AddColumnWidget(replacement, childIndex, childValue);
        }
        else if (auto* label = qobject_cast<VqQtComponents::ElidingLabel*>(child))
        {
            const std::string_view text = Nodes::Label::Value.ReadFromNode(childValue).value_or(std::string_view());
            // A string_view need not end in a null character, so the size is passed along. A node
            // without a value gives an empty label.
            label->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        }
        else
        {
            VQ_Assert(false, "not a label, unknown widget discovered!");
        }
    }

    // Works from the paths alone, whichever row it is called on. What happens depends on whether
    // the source child has a widget and whether the destination row exists: the widget is carried
    // over, released, or made anew from the adapter's value.
    void DPERowWidget::MoveChild(const VQ::Dom::PatchOperation& domOperation)
    {
        DocumentPropertyEditor* editor = GetDPE();
        if (!editor)
        {
            return;
        }
        const VQ::Dom::Path& source = domOperation.GetSourcePath();
        const VQ::Dom::Path& destination = domOperation.GetDestinationPath();
        // The emptiness tests come first because Back() needs an entry. Both last entries must be
        // indexes, since children are moved and not attributes.
        if (source.IsEmpty() || destination.IsEmpty() || !source.Back().IsIndex() || !destination.Back().IsIndex())
        {
            return;
        }
        // Moving /1 to /1/0/2 is caught: the first entry of the destination equals the source.
        // Paths of equal length pass, as they name siblings or children of different rows.
        if (destination.Size() > source.Size() && Prefix(destination, source.Size()) == source)
        {
            // The destination lies inside what is moved: carried out, the move would make a row its own ancestor.
            VQ_Assert(false, "DPE: Patch failed to apply, a value cannot be moved into itself");
            return;
        }

        const size_t sourceIndex = static_cast<size_t>(source.Back().GetIndex());
        auto* sourceRow = qobject_cast<DPERowWidget*>(editor->GetWidgetAtPath(Prefix(source, source.Size() - 1)));
        // Stays null both when there is no such entry and when the entry is there but has no
        // widget; the last branch below tells the two apart.
        QWidget* moved = nullptr;
        if (sourceRow && sourceIndex < sourceRow->m_domOrderedChildren.size())
        {
            moved = sourceRow->m_domOrderedChildren[sourceIndex];
        }

        const size_t destinationIndex = static_cast<size_t>(destination.Back().GetIndex());
        auto* destinationRow = qobject_cast<DPERowWidget*>(editor->GetWidgetAtPath(Prefix(destination, destination.Size() - 1)));
        if (destinationRow)
        {
            // The destination index counts the entries as they are once the source left them.
            const bool leavesDestination = sourceRow == destinationRow && sourceIndex < sourceRow->m_domOrderedChildren.size();
            // In a row of 4, a move within the row leaves 3 entries, so 0 to 3 are valid and 3 is
            // the end. Coming from another row, 0 to 4 are valid.
            const size_t entries = destinationRow->m_domOrderedChildren.size() - (leavesDestination ? 1 : 0);
            if (destinationIndex > entries)
            {
                // Carried out, the move would take its value out of the source and find no place for it.
                VQ_Assert(false, "DPE: Patch failed to apply, the move's destination index is beyond the array bounds");
                return;
            }
        }

        if (moved && destinationRow)
        {
            auto* movedRow = qobject_cast<DPERowWidget*>(moved);
            // Labels and property editors are moved even into a collapsed row; a child row keeps
            // its widget only if the destination is expanded.
            if (!movedRow || destinationRow->IsExpanded())
            {
                QWidget* taken = nullptr;
                sourceRow->RemoveChildAt(sourceIndex, &taken);
                VQ_Assert(taken == moved, "source widget could not be taken!");
                // The two kinds sit in different layouts: rows in the editor's vertical list,
                // column widgets in the column layout of their row.
                if (movedRow)
                {
                    TakeOutOfEditorList(editor->GetVerticalLayout(), movedRow);
                    destinationRow->AddRowChild(movedRow, destinationIndex);
                }
                else
                {
                    sourceRow->m_columnLayout->removeWidget(moved);
                    destinationRow->AddDomChildWidget(destinationIndex, moved);
                    destinationRow->AddColumnWidget(moved, destinationIndex, ContentsAt(editor, destination));
                }
            }
            else
            {
                // The collapsed row now has a child row to show on expansion, hence the expander.
                // A null entry holds its DOM index, and the moved widget is given up.
                destinationRow->m_columnLayout->SetExpanderShown(true);
                destinationRow->AddDomChildWidget(destinationIndex, nullptr);
                sourceRow->RemoveChildAt(sourceIndex);
            }
        }
        else if (moved)
        {
            // The destination has no row widget to hold the child, so it only leaves its source.
            sourceRow->RemoveChildAt(sourceIndex);
        }
        else if (destinationRow)
        {
            // An entry without a widget still has to go, or the later children of the source would
            // be off by one.
            if (sourceRow && sourceIndex < sourceRow->m_domOrderedChildren.size())
            {
                VQ_Assert(!sourceRow->IsExpanded(), "row should only have null children if it's not expanded!");
                sourceRow->RemoveChildAt(sourceIndex);
            }
            const VQ::Dom::Value destinationValue = editor->GetDomValueForRow(destinationRow);
            // The value is null when the path leads nowhere, so its type is tested before its size
            // is asked.
            if ((destinationValue.IsNode() || destinationValue.IsArray()) && destinationIndex < destinationValue.ArraySize())
            {
                destinationRow->AddChildFromDomValue(destinationValue.ArrayAt(destinationIndex), destinationIndex);
            }
        }
    }
} // namespace VqToolsFramework
