/*
 * Shows the source document with the rows among each parent's children reordered, leaving the
 * source as it is. A tree of nodes mirrors the source rows, and each node keeps its children in
 * two sets, by source index and by sort order. The n-th entries of the two sets belong together:
 * the first gives a place, the second the row shown there. Contents, path mapping and move patches
 * are all read from this pairing, and children that are no rows keep their places. A replaced
 * value moves just its row, while any change of structure rebuilds the tree and resets the
 * document. ValueStringSort supplies the order by caching one column's text for each row.
 */
#include <VqFramework/DocumentPropertyEditor/SortAdapter.h>

#include <VqFramework/DocumentPropertyEditor/ValueText.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>
#include <vector>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        //! Whether a row lies anywhere inside the value.
        bool HoldsRows(const Dom::Value& value)
        {
            // Only array and node children are searched, at any depth; a scalar or an object holds
            // no rows.
            if (!value.IsNode() && !value.IsArray())
            {
                return false;
            }
            for (const Dom::Value& child : value.GetArray())
            {
                if (DocumentAdapter::IsRow(child) || HoldsRows(child))
                {
                    return true;
                }
            }
            return false;
        }

        //! Moves that take every child at a position of the map to its target, under the parent path; children at
        //! positions the map does not name end where they were.
        void AppendMoves(std::map<std::size_t, std::size_t> targets, const Dom::Path& parentPath, Dom::Patch& patch)
        {
            // The targets must be a permutation, each target also being a key. It is worked off
            // cycle by cycle, since each move shifts the children between its two places. For
            // {1:4, 4:1}, the first move takes 1 to 4, which shifts the child from 4 down to 3, so
            // the second move goes from 3 to 1. Children 2 and 3 are shifted down once and up
            // once, and end where they began.
            if (targets.empty())
            {
                return;
            }
            // The moves of the current cycle, as (from, to); positions outside a finished cycle are back where they were.
            std::vector<std::pair<std::size_t, std::size_t>> cycle;
            auto entry = targets.begin();
            std::pair<std::size_t, std::size_t> current = *entry;
            targets.erase(entry);
            while (true)
            {
                std::size_t position = current.first;
                // Follows the child from its first position through the moves made so far: a move
                // to a lower place pushes those between up by one, a move to a higher place pulls
                // them down by one.
                for (const auto& [from, to] : cycle)
                {
                    if (to < from && to <= position && position < from)
                    {
                        ++position;
                    }
                    else if (from < to && from < position && position <= to)
                    {
                        --position;
                    }
                }
                if (position != current.second)
                {
                    patch.PushBack(Dom::PatchOperation::MoveOperation(parentPath / static_cast<u64>(current.second), parentPath / static_cast<u64>(position)));
                    cycle.emplace_back(position, current.second);
                }
                // Goes on with the child that first stood at the place just filled; when that one
                // has been dealt with, the cycle is closed.
                const auto next = targets.find(current.second);
                if (next != targets.end())
                {
                    current = *next;
                    targets.erase(next);
                    continue;
                }
                if (targets.empty())
                {
                    break;
                }
                cycle.clear();
                current = *targets.begin();
                targets.erase(targets.begin());
            }
        }
    } // namespace

    // The set orders its nodes through the adapter's virtual LessThan, so a node must not outlive
    // its adapter, and whatever LessThan reads must be set before the node is inserted.
    RowSortAdapter::SortInfoNode::SortInfoNode(const RowSortAdapter* adapter)
        : m_sortedChildren([adapter](const SortInfoNode* lhs, const SortInfoNode* rhs) { return adapter->LessThan(lhs, rhs); })
    {
    }

    RowSortAdapter::SortInfoNode::~SortInfoNode()
    {
        // The sorted set only refers to the children the index set owns.
        m_sortedChildren.clear();
    }

    // Source order. Siblings have distinct indexes, so no two of them compare equal and the sorted
    // set keeps them all. An override needs a tie-break for the same reason.
    bool RowSortAdapter::LessThan(const SortInfoNode* lhs, const SortInfoNode* rhs) const
    {
        return lhs->m_domIndex < rhs->m_domIndex;
    }

    void RowSortAdapter::SetSortActive(bool active)
    {
        if (active == m_sortActive)
        {
            return;
        }
        m_sortActive = active;
        // A tree left from an earlier activation can be used again: a change or reset of the
        // source while sorting is off drops it, so one that is still here matches the source.
        if (active && !m_rootNode)
        {
            GenerateFullTree();
        }
        if (!m_rootNode)
        {
            return;
        }
        Dom::Patch patch;
        // Both directions come from the same tree, which is why it is kept when sorting is turned
        // off.
        GenerateMovePatches(m_rootNode.get(), Dom::Path(), !active, patch);
        if (patch.Size() != 0)
        {
            NotifyContentsChanged(patch);
        }
    }

    // Builds the tree anew, so the sort keys cached in its nodes are read again.
    void RowSortAdapter::InvalidateSort()
    {
        HandleReset();
    }

    // With sorting off or no tree built, the source contents pass through unchanged; without a
    // source the result is an empty value.
    Dom::Value RowSortAdapter::GenerateContents()
    {
        if (!GetSourceAdapter())
        {
            return Dom::Value();
        }
        const Dom::Value contents = GetSourceAdapter()->GetContents();
        return m_sortActive && m_rootNode ? GetSortedValue(contents, m_rootNode.get()) : contents;
    }

    void RowSortAdapter::HandleReset()
    {
        // The old tree goes first and the new one is complete before the notification, since
        // contents asked for in answer to it are sorted by that tree.
        m_rootNode.reset();
        if (m_sortActive)
        {
            GenerateFullTree();
        }
        NotifyResetDocument(DocumentResetType::SoftReset);
    }

    void RowSortAdapter::HandleDomChange(const Dom::Patch& patch)
    {
        if (!m_sortActive)
        {
            // The cached order no longer matches the source; the next activation builds a new one.
            // Source paths and shown paths are the same here, so the patch goes on as it is.
            m_rootNode.reset();
            NotifyContentsChanged(patch);
            return;
        }
        Dom::Patch output;
        for (const Dom::PatchOperation& operation : patch)
        {
            switch (operation.GetType())
            {
            case Dom::PatchOperation::Type::Add:
            case Dom::PatchOperation::Type::Remove:
            case Dom::PatchOperation::Type::Move:
            // A copy writes a value somewhere as an add does: passing it over would keep it from the listeners.
            case Dom::PatchOperation::Type::Copy:
                // A change of structure rebuilds the order; the listeners get the difference.
                HandleReset();
                // What was collected from earlier operations is dropped, as the reset covers it
                // too.
                return;
            case Dom::PatchOperation::Type::Replace:
                {
                    const Dom::Path& destination = operation.GetDestinationPath();
                    // Rows replaced, or brought in or taken away inside the value (the whole document, say), change
                    // the structure as an add or a remove does.
                    if (IsRow(destination) || GetNodeAtSourcePath(destination) || HoldsRows(operation.GetValue()))
                    {
                        HandleReset();
                        return;
                    }
                    // Mapped before the row is sorted anew, so that the replacement reaches the
                    // row where the listeners still have it; the move follows in the same patch.
                    // The next operation is then mapped through the updated tree, as the listeners
                    // will have applied the move by then.
                    output.PushBack(Dom::PatchOperation::ReplaceOperation(MapFromSourcePath(destination), operation.GetValue()));
                    ResortRow(GetRowPath(destination), output);
                    break;
                }
            default:
                break;
            }
        }
        if (output.Size() != 0)
        {
            NotifyContentsChanged(output);
        }
    }

    void RowSortAdapter::GenerateFullTree()
    {
        if (!GetSourceAdapter())
        {
            return;
        }
        const Dom::Value contents = GetSourceAdapter()->GetContents();
        m_rootNode.reset(NewSortInfoNode());
        PopulateChildren(contents, m_rootNode.get());
    }

    // Fills an empty node with the rows among the value's children, at every depth. The index
    // counts all children, so with a label at 0 and rows at 1 and 2 the nodes carry 1 and 2.
    void RowSortAdapter::PopulateChildren(const Dom::Value& value, SortInfoNode* node)
    {
        VQ_Assert(node->m_indexSortedChildren.empty(), "PopulateChildren called on non-empty node!");
        if (!value.IsNode() && !value.IsArray())
        {
            return;
        }
        for (std::size_t index = 0; index < value.ArraySize(); ++index)
        {
            const Dom::Value& child = value[index];
            if (!IsRow(child))
            {
                continue;
            }
            std::unique_ptr<SortInfoNode> childNode(NewSortInfoNode());
            childNode->m_parentNode = node;
            childNode->m_domIndex = index;
            // Index and cached key are set before either insertion, because the two sets order by
            // them.
            CacheDomInfoForNode(child, childNode.get());
            // The index set takes over ownership, and the sorted set refers to the same node
            // through this pointer.
            SortInfoNode* raw = childNode.get();
            node->m_indexSortedChildren.insert(std::move(childNode));
            node->m_sortedChildren.insert(raw);
            PopulateChildren(child, raw);
        }
    }

    // For rows at 1, 2 and 4 with the texts c, a and b, the sort order is 2, 4, 1: place 1 shows
    // row 2, place 2 row 4 and place 4 row 1. The child at 3 is no row and stays.
    Dom::Value RowSortAdapter::GetSortedValue(const Dom::Value& value, const SortInfoNode* node) const
    {
        Dom::Value sorted = value;
        VQ_Assert(node->m_indexSortedChildren.size() == node->m_sortedChildren.size(), "child lists must be the same size!");
        auto byIndex = node->m_indexSortedChildren.begin();
        auto bySort = node->m_sortedChildren.begin();
        for (; byIndex != node->m_indexSortedChildren.end() && bySort != node->m_sortedChildren.end(); ++byIndex, ++bySort)
        {
            // Read from the untouched value and written into the copy, so a place already filled
            // can still be read as a source.
            sorted.MutableArrayAt((*byIndex)->m_domIndex) = GetSortedValue(value[(*bySort)->m_domIndex], *bySort);
        }
        return sorted;
    }

    // Turns the pairing into moves. With rows at 1, 2 and 4 sorted as 2, 4, 1, the targets are
    // {2:1, 4:2, 1:4}; back to source order they are {1:2, 2:4, 4:1}.
    void RowSortAdapter::GenerateMovePatches(const SortInfoNode* node, const Dom::Path& parentPath, bool toSourceOrder, Dom::Patch& patch) const
    {
        if (node->m_indexSortedChildren.empty())
        {
            return;
        }
        std::map<std::size_t, std::size_t> targets;
        {
            auto byIndex = node->m_indexSortedChildren.begin();
            auto bySort = node->m_sortedChildren.begin();
            for (; byIndex != node->m_indexSortedChildren.end() && bySort != node->m_sortedChildren.end(); ++byIndex, ++bySort)
            {
                if (toSourceOrder)
                {
                    targets[(*byIndex)->m_domIndex] = (*bySort)->m_domIndex;
                }
                else
                {
                    targets[(*bySort)->m_domIndex] = (*byIndex)->m_domIndex;
                }
            }
        }
        AppendMoves(std::move(targets), parentPath, patch);

        // The nested rows come after the moves of their parents, so each path names the place its
        // parent has by then.
        auto byIndex = node->m_indexSortedChildren.begin();
        auto bySort = node->m_sortedChildren.begin();
        for (; byIndex != node->m_indexSortedChildren.end() && bySort != node->m_sortedChildren.end(); ++byIndex, ++bySort)
        {
            // After sorting, the row standing at this place is the one paired with it; after going
            // back, it is the one whose source index it is.
            const SortInfoNode* child = toSourceOrder ? static_cast<const SortInfoNode*>(byIndex->get()) : *bySort;
            GenerateMovePatches(child, parentPath / static_cast<u64>((*byIndex)->m_domIndex), toSourceOrder, patch);
        }
    }

    Dom::Path RowSortAdapter::MapFromSourcePath(const Dom::Path& sourcePath) const
    {
        return MapPath(sourcePath, true);
    }

    Dom::Path RowSortAdapter::MapToSourcePath(const Dom::Path& sortedPath) const
    {
        return MapPath(sortedPath, false);
    }

    // Maps one entry at a time and goes down the tree along with the path. With rows at 1, 2 and 4
    // sorted as 2, 4, 1, source index 4 maps to place 2, and place 2 maps back to 4. Entries that
    // are no index are copied.
    Dom::Path RowSortAdapter::MapPath(const Dom::Path& path, bool fromSource) const
    {
        if (!m_sortActive || !m_rootNode)
        {
            return path;
        }
        Dom::Path mapped;
        const SortInfoNode* node = m_rootNode.get();
        for (const Dom::PathEntry& entry : path)
        {
            if (!entry.IsIndex() || !node)
            {
                mapped.Push(entry);
                continue;
            }
            bool found = false;
            auto byIndex = node->m_indexSortedChildren.begin();
            auto bySort = node->m_sortedChildren.begin();
            for (; byIndex != node->m_indexSortedChildren.end() && bySort != node->m_sortedChildren.end(); ++byIndex, ++bySort)
            {
                // Places come in ascending order, so a greater one means that the entry is no row.
                // From the source the search runs in sort order and has to go on to the end.
                if (!fromSource && (*byIndex)->m_domIndex > entry.GetIndex())
                {
                    break;
                }
                const bool hit = fromSource ? (*bySort)->m_domIndex == entry.GetIndex() : (*byIndex)->m_domIndex == entry.GetIndex();
                if (hit)
                {
                    mapped.Push(static_cast<u64>(fromSource ? (*byIndex)->m_domIndex : (*bySort)->m_domIndex));
                    // Both directions go on in the row itself and not in whichever row has the
                    // place as its source index.
                    node = *bySort;
                    found = true;
                    break;
                }
            }
            if (!found)
            {
                // A non-row child keeps its place; below it there are no rows to reorder.
                mapped.Push(entry);
                node = nullptr;
            }
        }
        return mapped;
    }

    // The path is in source coordinates. An empty one gives the root, or null without a tree; a
    // path that leaves the rows, to a column or an attribute, gives null.
    RowSortAdapter::SortInfoNode* RowSortAdapter::GetNodeAtSourcePath(const Dom::Path& sourcePath) const
    {
        SortInfoNode* node = m_rootNode.get();
        for (const Dom::PathEntry& entry : sourcePath)
        {
            if (!node || !entry.IsIndex())
            {
                return nullptr;
            }
            const auto found = node->m_indexSortedChildren.find(entry.GetIndex());
            if (found == node->m_indexSortedChildren.end())
            {
                return nullptr;
            }
            node = static_cast<SortInfoNode*>(found->get());
        }
        return node;
    }

    void RowSortAdapter::ResortRow(const Dom::Path& rowPath, Dom::Patch& patch)
    {
        SortInfoNode* node = rowPath.Size() != 0 ? GetNodeAtSourcePath(rowPath) : nullptr;
        SortInfoNode* parent = node ? node->m_parentNode : nullptr;
        if (!parent)
        {
            // The value lies in no row of the tree: the forwarded replace is all there is.
            return;
        }
        // Taken while both sets are still complete, as the mapping pairs them; once the node is
        // erased, every row sorted after it would pair with the wrong place.
        const Dom::Path oldPath = MapFromSourcePath(rowPath);
        const auto found = parent->m_sortedChildren.find(node);
        VQ_Assert(found != parent->m_sortedChildren.end(), "node not found in sorted set!");
        if (found != parent->m_sortedChildren.end())
        {
            // Erased before its key changes: a set cannot find or order a node whose key changes
            // while it is inside.
            parent->m_sortedChildren.erase(found);
        }
        // The source already holds the new value, and its rows have not moved, so the source path
        // still leads to this row.
        const Dom::Value contents = GetSourceAdapter()->GetContents();
        if (const Dom::Value* rowValue = contents.FindChild(rowPath))
        {
            CacheDomInfoForNode(*rowValue, node);
        }
        parent->m_sortedChildren.insert(node);

        // The new place is the index paired with the node, which is a row place and not simply its
        // rank in the sort order.
        std::size_t newIndex = 0;
        bool met = false;
        auto byIndex = parent->m_indexSortedChildren.begin();
        auto bySort = parent->m_sortedChildren.begin();
        for (; byIndex != parent->m_indexSortedChildren.end() && bySort != parent->m_sortedChildren.end(); ++byIndex, ++bySort)
        {
            if (*bySort == node)
            {
                newIndex = (*byIndex)->m_domIndex;
                met = true;
                break;
            }
        }
        VQ_Assert(met, "re-inserted node not found!");
        // The row sorts where it did before, so the replacement alone is enough.
        if (!met || oldPath.Size() == 0 || !oldPath.Back().IsIndex() || oldPath.Back().GetIndex() == newIndex)
        {
            return;
        }
        Dom::Path parentPath = oldPath;
        parentPath.Pop();
        const std::size_t oldIndex = oldPath.Back().GetIndex();
        const std::size_t low = std::min(oldIndex, newIndex);
        const std::size_t high = std::max(oldIndex, newIndex);
        std::vector<std::size_t> places;
        // The index set runs in ascending order, so the places come out sorted, as the binary
        // searches below need them.
        for (const auto& child : parent->m_indexSortedChildren)
        {
            places.push_back(child->m_domIndex);
        }
        const auto first = std::lower_bound(places.begin(), places.end(), low);
        const auto last = std::upper_bound(places.begin(), places.end(), high);
        // True when every child from the lower to the higher place is a row. Then one move does
        // it, because the shift by one it causes is just what the rows between need.
        if (static_cast<std::size_t>(last - first) == high - low + 1)
        {
            patch.PushBack(Dom::PatchOperation::MoveOperation(parentPath / static_cast<u64>(newIndex), oldPath));
            return;
        }
        // Other children lie between the two places and keep theirs: one move would shift them along with the rows.
        // Each row between moves to the neighbouring row place instead.
        std::map<std::size_t, std::size_t> targets;
        // For rows at 1, 2 and 4 with the first going last, the targets become {1:4, 2:1, 4:2},
        // and the child at 3 is back in its place after the moves.
        targets[oldIndex] = newIndex;
        for (auto place = first; place != last; ++place)
        {
            if (oldIndex < newIndex && *place > oldIndex)
            {
                targets[*place] = *(place - 1);
            }
            else if (oldIndex > newIndex && *place < oldIndex)
            {
                targets[*place] = *(place + 1);
            }
        }
        AppendMoves(std::move(targets), parentPath, patch);
    }

    ValueStringSort::ValueStringSort()
        : m_sortAttribute(std::string_view("Value"))
    {
    }

    void ValueStringSort::SetSortAttribute(VQStd::string_view attribute)
    {
        // The cached texts were read from the former attribute, so the tree has to be built again.
        m_sortAttribute = Name(std::string_view(attribute));
        HandleReset();
    }

    // Columns are counted from zero among the children that are no rows, so nested rows do not
    // shift the count.
    void ValueStringSort::SetSortColumn(std::size_t column)
    {
        m_sortColumn = column;
        HandleReset();
    }

    // The caller takes ownership; both callers put the node into a unique pointer at once.
    RowSortAdapter::SortInfoNode* ValueStringSort::NewSortInfoNode() const
    {
        return new StringSortNode(this);
    }

    // Without the column, or without the attribute in it, nothing is written to the node.
    void ValueStringSort::CacheDomInfoForNode(const Dom::Value& rowValue, SortInfoNode* sortNode) const
    {
        VQ_Assert(IsRow(rowValue), "ValueStringSort::CacheDomInfoForNode requires a row value");
        if (!IsRow(rowValue))
        {
            return;
        }
        const Dom::Value* column = nullptr;
        std::size_t nonRowIndex = 0;
        for (const Dom::Value& child : rowValue.GetArray())
        {
            if (IsRow(child))
            {
                continue;
            }
            // The count goes up for each child that is no row, whether it matches or not: among a
            // nested row, a label and an editor, column 1 is the editor.
            if (nonRowIndex++ == m_sortColumn)
            {
                column = &child;
                break;
            }
        }
        if (!column || !(column->IsNode() || column->IsObject()))
        {
            return;
        }
        const auto member = column->FindMember(m_sortAttribute);
        if (member == column->MemberEnd())
        {
            return;
        }
        auto* node = static_cast<StringSortNode*>(sortNode);
        const Dom::Value& value = member->second;
        // Numbers are ordered as text as well, so "10" comes before "9".
        node->m_value = ScalarValueText(value);
        if (value.IsString() && !m_caseSensitive)
        {
            for (char& byte : node->m_value)
            {
                // Passed on as an unsigned char, since tolower is undefined for the negative
                // values a plain char can hold.
                byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
            }
        }
    }

    // The casts rely on every node having come from NewSortInfoNode of this class.
    bool ValueStringSort::LessThan(const SortInfoNode* lhs, const SortInfoNode* rhs) const
    {
        const VQStd::string& left = static_cast<const StringSortNode*>(lhs)->m_value;
        const VQStd::string& right = static_cast<const StringSortNode*>(rhs)->m_value;
        // Compares bytes as signed whatever the platform's char is, so the order is the same
        // everywhere. Bytes from 0x80 up count as negative: 0xC3 is -61 and sorts before 'a',
        // which is 97.
        const auto signedLess = [](char a, char b) { return static_cast<signed char>(a) < static_cast<signed char>(b); };
        if (std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), signedLess))
        {
            return true;
        }
        if (std::lexicographical_compare(right.begin(), right.end(), left.begin(), left.end(), signedLess))
        {
            return false;
        }
        // Equal texts keep their source order, and the sorted set does not take two such rows for
        // one.
        return lhs->m_domIndex < rhs->m_domIndex;
    }
} // namespace VQ::DocumentPropertyEditor
