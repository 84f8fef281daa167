/*
 * Builds a tree of nodes from an adapter's DOM and answers Qt's item model calls from that tree. A
 * node keeps its DOM index and display text but not its DOM value, so edits and row rebuilds look
 * the value up again in the adapter's contents, by a path made from the parent links. Contents
 * come in through SetValue, which recurses and links the results with AddChild; edits go out
 * through SetData and become visible when an adapter event leads to a rebuild. SetAdapter has to
 * run with an adapter before there are rows to show.
 */
#include <VqToolsFramework/UI/DPEDebugViewer/DPEDebugModel.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace VqToolsFramework
{
    namespace Nodes = VQ::DocumentPropertyEditor::Nodes;

    DPEModelNode::DPEModelNode(QObject* parent)
        : QObject(parent)
    {
    }

    DPEModelNode::~DPEModelNode()
    {
        // The QObject parent of a child node is the model, not this node, so destroying a node
        // does not take its subtree along by itself; this call schedules it.
        ClearChildren();
    }

    // Works because every node is parented directly to the model. A node created under some other
    // parent gets null here, and callers check for that.
    DPEDebugModel* DPEModelNode::GetModel() const
    {
        return qobject_cast<DPEDebugModel*>(parent());
    }

    // Empties both lists at once, but the nodes themselves live until the event loop handles
    // deleteLater. Each one then clears its own children from its destructor, so a whole subtree
    // goes this way.
    void DPEModelNode::ClearChildren()
    {
        for (DPEModelNode* child : m_rowChildren)
        {
            child->deleteLater();
        }
        for (DPEModelNode* child : m_columnChildren)
        {
            child->deleteLater();
        }
        m_rowChildren.clear();
        m_columnChildren.clear();
    }

    // Replaces this node's content with that of domVal and recurses into child entries. The
    // children are built with notifyView false; a caller that passes false for an attached node
    // must tell the views itself, as HandleReset and HandleDomChange do. A value that is not a
    // node leaves everything as it was.
    void DPEModelNode::SetValue(const VQ::Dom::Value& domVal, bool notifyView)
    {
        if (!domVal.IsNode())
        {
            VQ_Warning("DPE", false, "Received a non-node value");
            return;
        }
        DPEDebugModel* model = GetModel();
        QModelIndex nodeIndex;
        if (notifyView && model)
        {
            // The index is needed before the children go, as the parent of the removal notice and
            // later for dataChanged.
            nodeIndex = model->GetIndexFromNode(this);
            if (!m_rowChildren.isEmpty())
            {
                model->beginRemoveRows(nodeIndex, 0, m_rowChildren.size() - 1);
                ClearChildren();
                model->endRemoveRows();
            }
            else if (!m_columnChildren.isEmpty())
            {
                ClearChildren();
            }
        }
        else if (!m_rowChildren.isEmpty() || !m_columnChildren.isEmpty())
        {
            ClearChildren();
        }

        // The type decides whether this node is a tree row or a column cell. A name that matches
        // none of the four leaves m_type unchanged; a new node starts as Adapter and so counts as
        // a row.
        const VQ::Name nodeName = domVal.GetNodeName();
        if (nodeName == VQ::Name(Nodes::Row::Name))
        {
            m_type = NodeType::Row;
        }
        else if (nodeName == VQ::Name(Nodes::Label::Name))
        {
            m_type = NodeType::Label;
            const std::string_view text = Nodes::Label::Value.ReadFromNode(domVal).value_or(std::string_view());
            m_displayString = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
        }
        else if (nodeName == VQ::Name(Nodes::Adapter::Name))
        {
            m_type = NodeType::Adapter;
        }
        else if (nodeName == VQ::Name(Nodes::PropertyEditor::Name))
        {
            m_type = NodeType::PropertyEditor;
            // Cleared first so that old text does not survive when the node has no value member,
            // there is no model to supply the backend, or serializing fails.
            m_displayString.clear();
            const auto value = domVal.FindMember(Nodes::PropertyEditor::Value.GetName());
            if (value != domVal.MemberEnd() && model)
            {
                VQStd::string json;
                if (VQ::Dom::Utils::ValueToSerializedString(model->GetBackend(), value->second, json).IsSuccess())
                {
                    m_displayString = QString::fromUtf8(json.data(), static_cast<int>(json.size()));
                }
            }
        }

        if (m_type == NodeType::Adapter || m_type == NodeType::Row)
        {
            for (size_t index = 0; index < domVal.ArraySize(); ++index)
            {
                // Parented to the model rather than to this node, because GetModel casts the
                // direct parent.
                auto* child = new DPEModelNode(model ? static_cast<QObject*>(model) : parent());
                // Must come before AddChild, which sorts the child into rows or columns by the
                // type that SetValue determines.
                child->SetValue(domVal.ArrayAt(index), false);
                AddChild(child, index);
            }
            if (notifyView && model)
            {
                QModelIndex last;
                if (nodeIndex.isValid())
                {
                    // The last cell of the node's row: with three columns, the sibling at column
                    // 2.
                    last = nodeIndex.column() == model->m_columnCount - 1 ? nodeIndex
                                                                          : nodeIndex.sibling(nodeIndex.row(), model->m_columnCount - 1);
                }
                emit model->dataChanged(nodeIndex, last);
                if (!m_rowChildren.isEmpty())
                {
                    model->beginInsertRows(nodeIndex, 0, m_rowChildren.size() - 1);
                    model->endInsertRows();
                }
            }
        }
    }

    // Links the child and files it by type. domIndex counts all DOM entries, while list positions
    // count one kind only: for entries Label, PropertyEditor, Row, the Row has DOM index 2 but row
    // position 0.
    void DPEModelNode::AddChild(DPEModelNode* childNode, size_t domIndex)
    {
        childNode->m_domIndex = domIndex;
        childNode->m_parentNode = this;
        if (childNode->IsColumnNode())
        {
            m_columnChildren.append(childNode);
            if (DPEDebugModel* model = GetModel())
            {
                // One more than the children, since column 0 is the row itself: a row with a Label
                // and a PropertyEditor needs 3 columns.
                model->EnsureColumnCount(m_columnChildren.size() + 1);
            }
        }
        else
        {
            // A row's text is its position among the rows. SetValue does not touch the text of a
            // Row, so the number survives when HandleDomChange rebuilds the row in place.
            childNode->m_displayString = QString::number(m_rowChildren.size());
            m_rowChildren.append(childNode);
        }
    }

    // Gives the node whose row list holds the row this node is shown in. For a row that is its
    // parent; for a column cell it is one level further up, because the cell's parent is the row.
    DPEModelNode* DPEModelNode::GetParentRowNode() const
    {
        if (IsColumnNode())
        {
            VQ_Assert(m_parentNode, "A column node must have a parent set!");
            return m_parentNode ? m_parentNode->m_parentNode : nullptr;
        }
        return m_parentNode;
    }

    DPEModelNode* DPEModelNode::GetRowChild(int childIndex) const
    {
        return (childIndex < 0 || childIndex >= m_rowChildren.size()) ? nullptr : m_rowChildren[childIndex];
    }

    DPEModelNode* DPEModelNode::GetColumnChild(int columnIndex)
    {
        if (columnIndex == 0)
        {
            return this;
        }
        // Column numbers are one ahead of list positions: column 2 is m_columnChildren[1]. Null
        // means the row has no cell of its own there.
        return (columnIndex < 1 || columnIndex > m_columnChildren.size()) ? nullptr : m_columnChildren[columnIndex - 1];
    }

    // Searches both lists, because a DOM index alone does not tell whether the entry became a row
    // or a column.
    DPEModelNode* DPEModelNode::GetChildFromDomIndex(size_t domIndex) const
    {
        for (DPEModelNode* child : m_rowChildren)
        {
            if (child->m_domIndex == domIndex)
            {
                return child;
            }
        }
        for (DPEModelNode* child : m_columnChildren)
        {
            if (child->m_domIndex == domIndex)
            {
                return child;
            }
        }
        return nullptr;
    }

    // Gives -1 for a node that is not in the list, which includes a row while HandleDomChange has
    // it taken out.
    int DPEModelNode::RowOfChild(DPEModelNode* const childNode) const
    {
        return m_rowChildren.indexOf(childNode);
    }

    int DPEModelNode::ColumnOfChild(DPEModelNode* const childNode) const
    {
        return m_columnChildren.indexOf(childNode);
    }

    QVariant DPEModelNode::GetData(int role) const
    {
        // The edit role gets the same text, so a cell editor opens with the JSON that is
        // displayed.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
        {
            return m_displayString;
        }
        return {};
    }

    // Hands an edit to the adapter without changing m_displayString. Text that does not parse as
    // JSON is dropped and the cell keeps its old text.
    void DPEModelNode::SetData(int role, const QVariant& value)
    {
        DPEDebugModel* model = GetModel();
        if (role != Qt::EditRole || !model)
        {
            return;
        }
        const QByteArray text = value.toString().toUtf8();
        auto parsed = VQ::Dom::Utils::SerializedStringToValue(
            model->GetBackend(), VQStd::string_view(text.constData(), static_cast<size_t>(text.size())), VQ::Dom::Lifetime::Temporary);
        if (!parsed.IsSuccess())
        {
            return;
        }
        // OnChanged is invoked on the DOM node as the adapter holds it now, since this object
        // stores no copy.
        const VQ::Dom::Value node = GetValueFromDom();
        (void)Nodes::PropertyEditor::OnChanged.InvokeOnDomNode(node, parsed.GetValue(), Nodes::ValueChangeType::FinishedEdit);
    }

    Qt::ItemFlags DPEModelNode::GetFlags() const
    {
        if (m_type == NodeType::PropertyEditor)
        {
            return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
        }
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }

    VQ::Dom::Value DPEModelNode::GetValueFromDom() const
    {
        DPEDebugModel* model = GetModel();
        if (!model || !model->GetAdapter())
        {
            return {};
        }
        std::vector<size_t> indices;
        // Collects DOM indexes from this node upwards and stops at the root, which has no parent
        // and adds no entry. For entry 1 of the row at entry 3 this gives 1, 3; the reversed loop
        // below turns it into the path 3, 1.
        for (const DPEModelNode* node = this; node && node->m_parentNode; node = node->m_parentNode)
        {
            indices.push_back(node->m_domIndex);
        }
        VQ::Dom::Path path;
        for (auto index = indices.rbegin(); index != indices.rend(); ++index)
        {
            path.Push(static_cast<VQ::u64>(*index));
        }
        const VQ::Dom::Value contents = model->GetAdapter()->GetContents();
        const VQ::Dom::Value* found = contents.FindChild(path);
        // Returned by value because found points into the local contents.
        return found ? *found : VQ::Dom::Value();
    }

    DPEDebugModel::DPEDebugModel(QObject* parent)
        : QAbstractItemModel(parent)
    {
    }

    DPEDebugModel::~DPEDebugModel() = default;

    // The direct branch sends no column notice, so it relies on running inside a model reset, as
    // it does from HandleReset. During a single row rebuild the need is recorded instead, and
    // HandleDomChange announces it.
    void DPEDebugModel::EnsureColumnCount(int columnCount)
    {
        if (m_noteColumnGrowth)
        {
            m_notedColumnCount = std::max(m_notedColumnCount, columnCount);
        }
        else if (columnCount > m_columnCount)
        {
            m_columnCount = columnCount;
        }
    }

    void DPEDebugModel::SetAdapter(VQ::DocumentPropertyEditor::DocumentAdapterPtr theAdapter)
    {
        m_adapter = theAdapter;
        if (!m_adapter)
        {
            // Without an adapter both handlers are replaced by empty ones, and no rebuild is
            // started.
            m_resetHandler = {};
            m_changedHandler = {};
            return;
        }
        m_resetHandler = VQ::DocumentPropertyEditor::DocumentAdapter::ResetEvent::Handler([this]() { HandleReset(); });
        m_adapter->ConnectResetHandler(m_resetHandler);
        m_changedHandler =
            VQ::DocumentPropertyEditor::DocumentAdapter::ChangedEvent::Handler([this](const VQ::Dom::Patch& patch) { HandleDomChange(patch); });
        m_adapter->ConnectChangedHandler(m_changedHandler);
        // Builds the tree from the current contents at once instead of waiting for the first
        // event.
        HandleReset();
    }

    // Rebuilds everything below the root. The root node is created on the first call and reused
    // afterwards. The reset notices enclose the rebuild because existing indexes hold pointers to
    // the nodes that SetValue discards.
    void DPEDebugModel::HandleReset()
    {
        beginResetModel();
        if (!m_rootNode)
        {
            m_rootNode = new DPEModelNode(this);
        }
        if (m_adapter)
        {
            m_rootNode->SetValue(m_adapter->GetContents(), false);
        }
        endResetModel();
    }

    // Handles Replace operations by rebuilding the row that contains the changed node, and falls
    // back to a full reset when that node is the root or sits directly below it.
    void DPEDebugModel::HandleDomChange(const VQ::Dom::Patch& patch)
    {
        for (const VQ::Dom::PatchOperation& operation : patch)
        {
            if (operation.GetType() != VQ::Dom::PatchOperation::Type::Replace)
            {
                continue;
            }
            DPEModelNode* node = m_rootNode;
            for (const VQ::Dom::PathEntry& entry : operation.GetDestinationPath())
            {
                // A non-index entry, such as a member name, ends the walk at the node reached so
                // far: 0, 1, then a member name leads to entry 1 of row 0, and row 0 is rebuilt.
                // An index without a child makes node null.
                if (!node || !entry.IsIndex())
                {
                    break;
                }
                node = node->GetChildFromDomIndex(static_cast<size_t>(entry.GetIndex()));
            }
            if (!node)
            {
                VQ_Assert(false, "received patch for non-existent node!");
                continue;
            }
            DPEModelNode* parentNode = node->GetParentNode();
            if (!parentNode || parentNode == m_rootNode)
            {
                // The reset reads the whole contents again, so the remaining operations need no
                // handling of their own.
                HandleReset();
                return;
            }
            // The index, its parent and the row number are all taken while the row is still
            // listed; after removeAt, RowOfChild could no longer find it.
            const QModelIndex parentIndex = GetIndexFromNode(parentNode);
            const QModelIndex grandParent = parent(parentIndex);
            const int row = parentIndex.row();
            DPEModelNode* listedUnder = parentNode->GetParentNode();
            // The row is out of its parent's list while it is said to be gone, and back when it is said to be
            // there again: a view or proxy that counts the rows in between finds what the notice told it.
            beginRemoveRows(grandParent, row, row);
            listedUnder->m_rowChildren.removeAt(row);
            endRemoveRows();
            m_noteColumnGrowth = true;
            // Starts at the current count, so the comparison after the rebuild detects growth
            // only.
            m_notedColumnCount = m_columnCount;
            // No notice from inside SetValue: the row is out of the list at this point, and the
            // remove and insert notices around it cover the change.
            parentNode->SetValue(parentNode->GetValueFromDom(), false);
            m_noteColumnGrowth = false;
            beginInsertRows(grandParent, row, row);
            listedUnder->m_rowChildren.insert(row, parentNode);
            endInsertRows();
            if (m_notedColumnCount > m_columnCount)
            {
                // Outside a reset the header keeps the sections it was told of: more cells are shown only
                // once the columns are announced.
                beginInsertColumns(QModelIndex(), m_columnCount, m_notedColumnCount - 1);
                // Changed between the two notices, so columnCount() still gives the old number
                // when the insertion begins. Growing from 2 to 4 announces columns 2 to 3.
                m_columnCount = m_notedColumnCount;
                endInsertColumns();
            }
        }
    }

    // Resolves an index to its node and checks that its row and column still lead to that node. An
    // invalid index means the root. A cell past the row's own children carries the row node, fails
    // the column check and gives null, so it has no flags and no rows.
    DPEModelNode* DPEDebugModel::GetNodeFromIndex(const QModelIndex& theIndex) const
    {
        if (!theIndex.isValid())
        {
            return m_rootNode;
        }
        auto* node = static_cast<DPEModelNode*>(theIndex.internalPointer());
        if (!node)
        {
            return nullptr;
        }
        DPEModelNode* listedUnder = node->GetParentRowNode();
        if (!listedUnder)
        {
            return nullptr;
        }
        DPEModelNode* rowNode = listedUnder->GetRowChild(theIndex.row());
        if (!rowNode || rowNode->GetColumnChild(theIndex.column()) != node)
        {
            return nullptr;
        }
        return node;
    }

    // The reverse of GetNodeFromIndex. The root maps to the invalid index, and the second column
    // child of a row maps to column 2.
    QModelIndex DPEDebugModel::GetIndexFromNode(DPEModelNode* const theNode) const
    {
        if (!theNode || theNode == m_rootNode)
        {
            return {};
        }
        if (theNode->IsColumnNode())
        {
            DPEModelNode* rowNode = theNode->GetParentNode();
            DPEModelNode* listedUnder = rowNode ? rowNode->GetParentNode() : nullptr;
            if (!listedUnder)
            {
                return {};
            }
            return createIndex(listedUnder->RowOfChild(rowNode), rowNode->ColumnOfChild(theNode) + 1, theNode);
        }
        DPEModelNode* parentNode = theNode->GetParentNode();
        if (!parentNode)
        {
            return {};
        }
        return createIndex(parentNode->RowOfChild(theNode), 0, theNode);
    }

    // Follows index entries and stops at the first other entry, so a path to a member gives the
    // node that holds the member. Null when an index has no child.
    DPEModelNode* DPEDebugModel::GetNodeFromPath(const VQ::Dom::Path& thePath) const
    {
        DPEModelNode* node = m_rootNode;
        for (const VQ::Dom::PathEntry& entry : thePath)
        {
            if (!node || !entry.IsIndex())
            {
                break;
            }
            node = node->GetChildFromDomIndex(static_cast<size_t>(entry.GetIndex()));
        }
        return node;
    }

    QModelIndex DPEDebugModel::index(int row, int column, const QModelIndex& parentIndex) const
    {
        DPEModelNode* parentNode = GetNodeFromIndex(parentIndex);
        // A column cell resolves to a node without row children, so rows exist only under column
        // 0.
        if (!parentNode || row < 0 || row >= parentNode->GetRowChildCount())
        {
            return {};
        }
        DPEModelNode* rowNode = parentNode->GetRowChild(row);
        DPEModelNode* node = rowNode;
        if (column >= 1)
        {
            if (DPEModelNode* columnNode = rowNode->GetColumnChild(column))
            {
                node = columnNode;
            }
        }
        return createIndex(row, column, node);
    }

    // Works from the stored pointer alone, so it also answers for cells past the row's own
    // children, which GetNodeFromIndex rejects. A column cell first steps to its row, because its
    // parent index is that of the row. Rows directly under the root have no parent index.
    QModelIndex DPEDebugModel::parent(const QModelIndex& theIndex) const
    {
        if (!theIndex.isValid())
        {
            return {};
        }
        auto* node = static_cast<DPEModelNode*>(theIndex.internalPointer());
        if (node && node->IsColumnNode())
        {
            node = node->GetParentNode();
        }
        if (!node || node == m_rootNode)
        {
            return {};
        }
        DPEModelNode* parentNode = node->GetParentNode();
        if (!parentNode || parentNode == m_rootNode)
        {
            return {};
        }
        DPEModelNode* grandParent = parentNode->GetParentNode();
        if (!grandParent)
        {
            return {};
        }
        return createIndex(grandParent->RowOfChild(parentNode), 0, parentNode);
    }

    int DPEDebugModel::rowCount(const QModelIndex& parentIndex) const
    {
        if (!m_rootNode)
        {
            return 0;
        }
        DPEModelNode* node = GetNodeFromIndex(parentIndex);
        return node ? node->GetRowChildCount() : 0;
    }

    // The same for every parent, so shorter rows have empty cells at the end.
    int DPEDebugModel::columnCount(const QModelIndex& /*parentIndex*/) const
    {
        return m_columnCount;
    }

    QVariant DPEDebugModel::data(const QModelIndex& theIndex, int role) const
    {
        DPEModelNode* node = GetNodeFromIndex(theIndex);
        // The validity check is needed besides the null check, because an invalid index resolves
        // to the root node.
        if (!node || !theIndex.isValid())
        {
            return {};
        }
        // A column past the row's own children points at the row, and shows nothing.
        if (theIndex.column() > 0 && !node->IsColumnNode())
        {
            return {};
        }
        return node->GetData(role);
    }

    // Returns false in every case, including when the edit was handed on; the new text arrives
    // through the adapter's events.
    bool DPEDebugModel::setData(const QModelIndex& theIndex, const QVariant& value, int role)
    {
        if (DPEModelNode* node = GetNodeFromIndex(theIndex))
        {
            node->SetData(role, value);
        }
        return false;
    }

    Qt::ItemFlags DPEDebugModel::flags(const QModelIndex& theIndex) const
    {
        DPEModelNode* node = GetNodeFromIndex(theIndex);
        return node ? node->GetFlags() : Qt::NoItemFlags;
    }
} // namespace VqToolsFramework
