/*
 * Merges the rows of several source documents into one, so that an edit on a merged row can reach
 * each source. A tree of AggregateNode pairs the rows: a node records the row's child index in
 * each source, and its parent maps those indices back to nodes. A source's reset rebuilds the
 * tree; its patches are followed operation by operation, rows are paired anew where needed, and
 * listeners get a patch or a reset. Messages from a merged row arrive at HandleMessage, which
 * finds the node and calls the sources' own handlers. LabeledRowAggregateAdapter supplies the
 * rules for pairing, comparing and showing rows.
 */
#include <VqFramework/DocumentPropertyEditor/AggregateAdapter.h>
#include <VqFramework/DocumentPropertyEditor/AttributeDefinition.h>

#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/RoutingAdapter.h>

#include <VqCore/DOM/DomUtils.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::DocumentPropertyEditor
{
    using AggregateNode = RowAggregateAdapter::AggregateNode;

    // The index vector may be shorter than the number of sources, as AddEntry grows it on demand
    // and RemoveEntry trims its tail; a source beyond the end simply has no entry.
    bool AggregateNode::HasEntryForAdapter(std::size_t adapterIndex) const
    {
        return adapterIndex < m_pathIndexForAdapter.size() && m_pathIndexForAdapter[adapterIndex] != InvalidEntry;
    }

    // Walks up to the root gathering this source's child index at each level, then pushes them in
    // reverse so that the path reads from the top. An empty path means the root itself, or that
    // the source has no entry here or in an ancestor.
    Dom::Path AggregateNode::GetPathForAdapter(std::size_t adapterIndex) const
    {
        Dom::Path path;
        std::vector<u64> indices;
        for (const AggregateNode* node = this; node && node->m_parent; node = node->m_parent)
        {
            if (!node->HasEntryForAdapter(adapterIndex))
            {
                return Dom::Path();
            }
            indices.push_back(node->m_pathIndexForAdapter[adapterIndex]);
        }
        for (auto index = indices.rbegin(); index != indices.rend(); ++index)
        {
            path.Push(*index);
        }
        return path;
    }

    // Records that the source's row at pathIndex belongs to this node, both in the node and in its
    // parent's map, which must agree. m_parent has to be set beforehand.
    void AggregateNode::AddEntry(std::size_t adapterIndex, std::size_t pathIndex, bool matchesOtherEntries)
    {
        if (m_pathIndexForAdapter.size() <= adapterIndex)
        {
            m_pathIndexForAdapter.resize(adapterIndex + 1, InvalidEntry);
        }
        m_pathIndexForAdapter[adapterIndex] = pathIndex;
        m_allEntriesMatch = matchesOtherEntries;
        VQ_Assert(m_parent, "Attempt to add entry to orphaned node!");
        if (!m_parent)
        {
            return;
        }
        if (m_parent->m_childRowsByPathIndex.size() > adapterIndex)
        {
            // The new row opens a slot, so the source's rows from pathIndex on move up first: with
            // rows at 0, 2 and 3, adding at 2 gives 0, 3 and 4 and then puts this node at 2. This
            // node is not in the map yet, so its own index is not shifted.
            m_parent->ShiftChildIndices(adapterIndex, pathIndex, 1);
        }
        else
        {
            m_parent->m_childRowsByPathIndex.resize(adapterIndex + 1);
        }
        m_parent->m_childRowsByPathIndex[adapterIndex][pathIndex] = this;
    }

    // Takes one source out of this node and its whole subtree, and returns true when the node has
    // no source left. The caller then has to detach it from the parent's list; nothing is freed
    // here.
    bool AggregateNode::RemoveEntry(std::size_t adapterIndex)
    {
        if (adapterIndex < m_childRowsByPathIndex.size())
        {
            // The source's entries leave the whole subtree first, deepest first.
            while (!m_childRowsByPathIndex[adapterIndex].empty())
            {
                // Each call erases the child from this map and moves the rest down, so begin() is
                // looked up afresh on every turn.
                m_childRowsByPathIndex[adapterIndex].begin()->second->RemoveEntry(adapterIndex);
            }
        }
        if (!m_parent || m_parent->m_childRowsByPathIndex.size() <= adapterIndex)
        {
            VQ_Assert(false, "attempt to remove entry with invalid adapterIndex!");
            return false;
        }
        auto& siblings = m_parent->m_childRowsByPathIndex[adapterIndex];
        const auto found = std::find_if(siblings.begin(), siblings.end(), [this](const auto& entry) { return entry.second == this; });
        VQ_Assert(found != siblings.end(), "child must be present in parent's map!");
        if (found == siblings.end())
        {
            return false;
        }
        const std::size_t key = found->first;
        siblings.erase(found);
        // Closes the gap: with rows at 1, 2 and 4, removing 1 leaves 1 and 3.
        m_parent->ShiftChildIndices(adapterIndex, key, -1);
        m_pathIndexForAdapter[adapterIndex] = InvalidEntry;
        // Trailing empty slots are dropped, so loops over the vector end at the last source that
        // has an entry. Empty slots in the middle stay, as a position is a source's index.
        while (!m_pathIndexForAdapter.empty() && m_pathIndexForAdapter.back() == InvalidEntry)
        {
            m_pathIndexForAdapter.pop_back();
        }
        if (EntryCount() != 0)
        {
            return false;
        }
        // The last entry went: the node leaves the tree. Its owner frees it.
        return true;
    }

    std::size_t AggregateNode::EntryCount() const
    {
        return static_cast<std::size_t>(
            std::count_if(m_pathIndexForAdapter.begin(), m_pathIndexForAdapter.end(), [](std::size_t index) { return index != InvalidEntry; }));
    }

    // Moves this source's child rows at startIndex and beyond by delta, in the map and in each
    // child's own index. For a delta of -1 no row may sit at startIndex itself, since it would
    // land on the place of the row before it.
    void AggregateNode::ShiftChildIndices(std::size_t adapterIndex, std::size_t startIndex, int delta)
    {
        if (adapterIndex >= m_childRowsByPathIndex.size())
        {
            return;
        }
        auto& children = m_childRowsByPathIndex[adapterIndex];
        // The moved entries are gathered in a second map, so that a row going from 2 to 3 does not
        // meet the row still at 3, and is not found and moved again.
        std::map<std::size_t, AggregateNode*> shifted;
        for (auto entry = children.begin(); entry != children.end();)
        {
            if (entry->first >= startIndex)
            {
                const std::size_t moved = static_cast<std::size_t>(static_cast<long long>(entry->first) + delta);
                entry->second->m_pathIndexForAdapter[adapterIndex] = moved;
                shifted.emplace(moved, entry->second);
                entry = children.erase(entry);
            }
            else
            {
                ++entry;
            }
        }
        // The kept keys lie below startIndex and the moved ones do not, so the two maps share no
        // key and merge takes over everything.
        children.merge(shifted);
    }

    // Gives the lowest source index that has an entry, passing over one source when its row must
    // be compared with another's version. InvalidEntry when no other source has the row.
    std::size_t AggregateNode::GetComparisonAdapterIndex(std::size_t omittedAdapterIndex) const
    {
        for (std::size_t index = 0; index < m_pathIndexForAdapter.size(); ++index)
        {
            if (index != omittedAdapterIndex && m_pathIndexForAdapter[index] != InvalidEntry)
            {
                return index;
            }
        }
        return InvalidEntry;
    }

    RowAggregateAdapter::RowAggregateAdapter()
        : m_rootNode(std::make_unique<AggregateNode>())
    {
    }

    RowAggregateAdapter::~RowAggregateAdapter() = default;

    void RowAggregateAdapter::AddAdapter(DocumentAdapterPtr sourceAdapter)
    {
        // Changes are routed to a source's first place: a source held twice would have each of its changes applied
        // to that place once per handler.
        if (!sourceAdapter)
        {
            VQ_Warning("RowAggregateAdapter", false, "AddAdapter called without an adapter!");
            return;
        }
        if (std::any_of(m_adapters.begin(), m_adapters.end(), [&sourceAdapter](const auto& info) { return info->m_adapter == sourceAdapter; }))
        {
            VQ_Warning("RowAggregateAdapter", false, "AddAdapter called with an adapter that is already aggregated!");
            return;
        }
        // A source that is this aggregate, or shows it through its own sources, routes or meta sources, would report
        // each of this aggregate's changes back to it as its own, and the sources would keep each other alive.
        if (RoutingAdapter::RoutesReach(*sourceAdapter, *this))
        {
            VQ_Error("RowAggregateAdapter", false, "AddAdapter called with an adapter that shows this aggregate; it is not added.");
            return;
        }
        // The node tree addresses a source by its position in m_adapters, so the entry goes in
        // before PopulateNodesForAdapter, which reads the list at this index.
        const std::size_t index = m_adapters.size();
        auto& info = m_adapters.emplace_back(std::make_unique<AdapterInfo>());
        info->m_adapter = sourceAdapter;
        info->m_resetHandler = ResetEvent::Handler([this, sourceAdapter] { HandleAdapterReset(sourceAdapter); });
        sourceAdapter->ConnectResetHandler(info->m_resetHandler);
        info->m_changedHandler =
            ChangedEvent::Handler([this, sourceAdapter](const Dom::Patch& patch) { HandleDomChange(sourceAdapter, patch); });
        sourceAdapter->ConnectChangedHandler(info->m_changedHandler);
        info->m_domMessageHandler = MessageEvent::Handler([this, sourceAdapter](const AdapterMessage& message, Dom::Value& value)
            { HandleDomMessage(sourceAdapter, message, value); });
        sourceAdapter->ConnectMessageHandler(info->m_domMessageHandler);
        PopulateNodesForAdapter(index);
        // A new source can change the pairing anywhere in the document, so listeners get a reset
        // instead of a patch.
        NotifyResetDocument(DocumentResetType::SoftReset);
    }

    void RowAggregateAdapter::RemoveAdapter(DocumentAdapterPtr)
    {
    }

    void RowAggregateAdapter::ClearAdapters()
    {
        m_adapters.clear();
        // The old nodes hold indices into the sources just dropped and mean nothing without them.
        m_rootNode = std::make_unique<AggregateNode>();
        NotifyResetDocument(DocumentResetType::SoftReset);
    }

    std::vector<DocumentAdapterPtr> RowAggregateAdapter::GetSourceAdapters() const
    {
        std::vector<DocumentAdapterPtr> sources;
        sources.reserve(m_adapters.size());
        for (const auto& info : m_adapters)
        {
            sources.push_back(info->m_adapter);
        }
        return sources;
    }

    ExpanderSettings* RowAggregateAdapter::CreateExpanderSettings(
        DocumentAdapter* referenceAdapter, const VQStd::string& settingsKey, const VQStd::string& propertyEditorName)
    {
        VQ_Assert(!m_adapters.empty(), "RowAggregateAdapter::CreateExpanderSettings called before any adapters were added!");
        // The first source answers for all of them.
        return m_adapters.empty() ? nullptr : m_adapters.front()->m_adapter->CreateExpanderSettings(referenceAdapter, settingsKey, propertyEditorName);
    }

    void RowAggregateAdapter::PopulateNodesForAdapter(std::size_t adapterIndex)
    {
        PopulateChildren(adapterIndex, m_adapters[adapterIndex]->m_adapter->GetContents(), m_rootNode.get());
    }

    // Only rows become nodes, but the index counts every child, because it has to match the
    // source's own paths: for a label, an editor and a row, the row is stored under 2.
    void RowAggregateAdapter::PopulateChildren(std::size_t adapterIndex, const Dom::Value& parentValue, AggregateNode* parentNode)
    {
        if (!parentValue.IsNode() && !parentValue.IsArray())
        {
            return;
        }
        for (std::size_t index = 0; index < parentValue.ArraySize(); ++index)
        {
            if (IsRow(parentValue[index]))
            {
                AddChildRow(adapterIndex, parentNode, parentValue[index], index, nullptr);
            }
        }
    }

    // Pairs one source row with an existing node or makes a new one, then does the same for its
    // child rows. New nodes are appended, so merged rows stand in the order in which they first
    // arrived, not by their index in a source. childValue must still contain its child rows.
    AggregateNode* RowAggregateAdapter::AddChildRow(
        std::size_t adapterIndex, AggregateNode* parentNode, const Dom::Value& childValue, std::size_t childIndex, Dom::Patch* outgoingPatch)
    {
        AggregateNode* target = nullptr;
        for (const auto& child : parentNode->m_childRows)
        {
            // A node takes one row per source. If two sources both have two rows labelled X, the
            // second source's first X joins the first node, and its second X passes that node over
            // and joins the other.
            if (child->HasEntryForAdapter(adapterIndex))
            {
                continue;
            }
            const Dom::Value comparison = GetComparisonRow(child.get());
            if (SameRow(childValue, comparison))
            {
                // Tied to the agreement so far: once two entries differ, a third that equals the
                // compared row does not make the node agree.
                const bool matches = child->m_allEntriesMatch && ValuesMatch(childValue, comparison);
                child->AddEntry(adapterIndex, childIndex, matches);
                target = child.get();
                break;
            }
        }
        if (!target)
        {
            auto& created = parentNode->m_childRows.emplace_back(std::make_unique<AggregateNode>());
            created->m_parent = parentNode;
            created->AddEntry(adapterIndex, childIndex, true);
            target = created.get();
        }
        // The children go in before the patch is written, since the added value is generated from
        // the whole subtree.
        PopulateChildren(adapterIndex, childValue, target);
        if (target->EntryCount() > 1)
        {
            // The agreement kept in the node may predate entries that left with a removed parent
            // row; weigh every entry the node holds now.
            EvaluateAllEntriesMatch(target);
        }
        if (outgoingPatch && IsComplete(target))
        {
            outgoingPatch->PushBack(Dom::PatchOperation::AddOperation(GetPathForNode(target), GetValueHierarchyForNode(target)));
        }
        return target;
    }

    // Compares the first source's row with each later entry and stops at the first difference. A
    // node with a single entry agrees by itself.
    void RowAggregateAdapter::EvaluateAllEntriesMatch(AggregateNode* node)
    {
        const std::size_t first = FirstSource(node);
        if (first == AggregateNode::InvalidEntry)
        {
            return;
        }
        const Dom::Value firstRow = GetComparisonRow(node);
        bool allMatch = true;
        for (std::size_t index = first + 1; index < node->m_pathIndexForAdapter.size() && allMatch; ++index)
        {
            if (!node->HasEntryForAdapter(index))
            {
                continue;
            }
            const Dom::Path path = node->GetPathForAdapter(index);
            VQ_Assert(path.Size() != 0, "ancestorRowNode had an entry for this adapter -- it must have a valid path!");
            const Dom::Value contents = m_adapters[index]->m_adapter->GetContents();
            const Dom::Value* row = contents.FindChild(path);
            allMatch = row && ValuesMatch(*row, firstRow);
        }
        node->m_allEntriesMatch = allMatch;
    }

    std::size_t RowAggregateAdapter::GetIndexForAdapter(const DocumentAdapterPtr& adapter) const
    {
        for (std::size_t index = 0; index < m_adapters.size(); ++index)
        {
            if (m_adapters[index]->m_adapter == adapter)
            {
                return index;
            }
        }
        VQ_Warning("RowAggregateAdapter", false, "GetIndexForAdapter called with unknown adapter!");
        return AggregateNode::InvalidEntry;
    }

    // Follows a source path down the tree as long as its entries are rows, and returns the last
    // node reached, with the remainder in leftoverPath. With a row at 2 whose child 1 is an
    // editor, 2/1/Value gives that row and a leftover of 1/Value. When the whole path consists of
    // rows leftoverPath is not written, so callers pass in an empty one.
    AggregateNode* RowAggregateAdapter::GetNodeAtAdapterPath(
        std::size_t adapterIndex, const Dom::Path& adapterPath, Dom::Path& leftoverPath) const
    {
        AggregateNode* node = m_rootNode.get();
        for (std::size_t position = 0; position < adapterPath.Size(); ++position)
        {
            const Dom::PathEntry& entry = adapterPath[position];
            if (entry.IsIndex() && adapterIndex < node->m_childRowsByPathIndex.size())
            {
                const auto& children = node->m_childRowsByPathIndex[adapterIndex];
                const auto found = children.find(entry.GetIndex());
                if (found != children.end())
                {
                    node = found->second;
                    continue;
                }
            }
            leftoverPath = Dom::Path();
            for (std::size_t rest = position; rest < adapterPath.Size(); ++rest)
            {
                leftoverPath.Push(adapterPath[rest]);
            }
            break;
        }
        return node;
    }

    // The reverse of GetPathForNode: an index in a merged path counts complete rows only. If the
    // second of three children is incomplete, index 1 leads to the third.
    AggregateNode* RowAggregateAdapter::GetNodeAtPath(const Dom::Path& aggregatePath) const
    {
        AggregateNode* node = m_rootNode.get();
        for (const Dom::PathEntry& entry : aggregatePath)
        {
            if (!entry.IsIndex())
            {
                return nullptr;
            }
            std::size_t remaining = entry.GetIndex();
            AggregateNode* next = nullptr;
            for (const auto& child : node->m_childRows)
            {
                // The countdown runs only for complete children, as the && stops before it
                // otherwise.
                if (IsComplete(child.get()) && remaining-- == 0)
                {
                    next = child.get();
                    break;
                }
            }
            if (!next)
            {
                return nullptr;
            }
            node = next;
        }
        return node;
    }

    // Gives the node's place in the merged document, or an empty path for the root and for a node
    // that is not shown because it or an ancestor is incomplete.
    Dom::Path RowAggregateAdapter::GetPathForNode(const AggregateNode* node) const
    {
        std::vector<u64> indices;
        for (; node && node->m_parent; node = node->m_parent)
        {
            if (!IsComplete(node))
            {
                return Dom::Path();
            }
            u64 position = 0;
            for (const auto& sibling : node->m_parent->m_childRows)
            {
                if (sibling.get() == node)
                {
                    break;
                }
                position += IsComplete(sibling.get()) ? 1 : 0;
            }
            indices.push_back(position);
        }
        Dom::Path path;
        for (auto index = indices.rbegin(); index != indices.rend(); ++index)
        {
            path.Push(*index);
        }
        return path;
    }

    // Fetches the node's row from the first source that has it, other than the omitted one, and
    // strips the child rows, which are nodes of their own. Null when there is no such source or
    // its document has no row at that path.
    Dom::Value RowAggregateAdapter::GetComparisonRow(const AggregateNode* node, std::size_t omitAdapterIndex) const
    {
        const std::size_t source = node->GetComparisonAdapterIndex(omitAdapterIndex);
        VQ_Assert(source != AggregateNode::InvalidEntry && source < m_adapters.size(),
            "you should not be trying to generate a comparison row for a node without a valid adapter entry!");
        if (source == AggregateNode::InvalidEntry || source >= m_adapters.size())
        {
            return Dom::Value();
        }
        const Dom::Value contents = m_adapters[source]->m_adapter->GetContents();
        const Dom::Value* row = contents.FindChild(node->GetPathForAdapter(source));
        if (!row)
        {
            return Dom::Value();
        }
        // A copy, since the child rows are cut out of it and the source's document must keep them.
        Dom::Value copy = *row;
        RemoveChildRows(copy);
        return copy;
    }

    void RowAggregateAdapter::RemoveChildRows(Dom::Value& rowValue)
    {
        if (!rowValue.IsNode() && !rowValue.IsArray())
        {
            return;
        }
        // Backwards, so that erasing a child does not move those still to be looked at.
        for (std::size_t index = rowValue.ArraySize(); index-- > 0;)
        {
            if (IsRow(rowValue[index]))
            {
                const auto position = rowValue.MutableArrayBegin() + static_cast<std::ptrdiff_t>(index);
                rowValue.ArrayErase(position);
            }
        }
    }

    Dom::Value RowAggregateAdapter::GetValueForNode(AggregateNode* node)
    {
        // A row whose sources disagree gets the differing form only while
        // m_generateValuesDifferRows is on; otherwise it is shown like an agreeing one.
        return node->m_allEntriesMatch || !m_generateValuesDifferRows ? GenerateAggregateRow(node) : GenerateValuesDifferRow(node);
    }

    // Builds the merged row with its complete child rows first and its own children after them,
    // whatever their order in the sources. Forward translates positions by this layout, so the two
    // have to change together.
    Dom::Value RowAggregateAdapter::GetValueHierarchyForNode(AggregateNode* node)
    {
        if (!IsComplete(node))
        {
            // Null tells the caller to leave the row out, and with it the whole subtree.
            return Dom::Value();
        }
        Dom::Value row = Dom::Value::CreateNode(GetNodeTypeName<Nodes::Row>());
        for (const auto& child : node->m_childRows)
        {
            Dom::Value childValue = GetValueHierarchyForNode(child.get());
            if (!childValue.IsNull())
            {
                row.ArrayPushBack(std::move(childValue));
            }
        }
        const Dom::Value own = GetValueForNode(node);
        if (own.IsNode() || own.IsArray())
        {
            for (const Dom::Value& element : own.GetArray())
            {
                row.ArrayPushBack(element);
            }
        }
        return row;
    }

    Dom::Value RowAggregateAdapter::GenerateContents()
    {
        // The adapter node is opened and closed empty, because GenerateValuesDifferRow uses the
        // same builder: with this node still open, the row would be written into it instead of
        // becoming the result.
        m_builder.BeginNode(GetNodeTypeName<Nodes::Adapter>());
        m_builder.EndNode(GetNodeTypeName<Nodes::Adapter>());
        Dom::Value contents = m_builder.FinishAndTakeResult();
        for (const auto& child : m_rootNode->m_childRows)
        {
            Dom::Value childValue = GetValueHierarchyForNode(child.get());
            if (!childValue.IsNull())
            {
                contents.ArrayPushBack(std::move(childValue));
            }
        }
        return contents;
    }

    void RowAggregateAdapter::HandleAdapterReset(DocumentAdapterPtr adapter)
    {
        // A reset replaces the source's document as a whole and no patch says which rows went where: kept as it
        // was, the tree would show the old rows and address the source's later changes by them. The rows are paired
        // again from every source's current document, and the listeners get the difference.
        if (GetIndexForAdapter(adapter) == AggregateNode::InvalidEntry)
        {
            return;
        }
        // All sources are paired again in the order of m_adapters, so the merged rows get the
        // order that adding the sources one after another would give.
        m_rootNode = std::make_unique<AggregateNode>();
        for (std::size_t index = 0; index < m_adapters.size(); ++index)
        {
            PopulateNodesForAdapter(index);
        }
        NotifyResetDocument(DocumentResetType::SoftReset);
    }

    void RowAggregateAdapter::HandleDomMessage(DocumentAdapterPtr, const AdapterMessage&, Dom::Value&)
    {
    }

    std::size_t RowAggregateAdapter::CompleteChildCount(const AggregateNode* node) const
    {
        return static_cast<std::size_t>(std::count_if(
            node->m_childRows.begin(), node->m_childRows.end(), [this](const auto& child) { return IsComplete(child.get()); }));
    }

    // Hands the node's ownership from the parent's list to the caller. The parent's index maps are
    // not touched: RemoveEntry has to have cleared them.
    std::unique_ptr<AggregateNode> RowAggregateAdapter::DetachFromParent(AggregateNode* node)
    {
        AggregateNode* parent = node->m_parent;
        if (!parent)
        {
            return nullptr;
        }
        const auto found =
            std::find_if(parent->m_childRows.begin(), parent->m_childRows.end(), [node](const auto& child) { return child.get() == node; });
        VQ_Assert(found != parent->m_childRows.end(), "child must be present in parent's list!");
        if (found == parent->m_childRows.end())
        {
            return nullptr;
        }
        std::unique_ptr<AggregateNode> detached = std::move(*found);
        parent->m_childRows.erase(found);
        return detached;
    }

    // Rows below a removed row lose the same source's entries with it. One that had no other source is left with no
    // entry at all: it leaves the tree (kept alive until the incoming patch is handled), since a node without entries
    // has no row to compare with or to show. Its own descendants had no other source either.
    void RowAggregateAdapter::DiscardEmptiedDescendants(AggregateNode* node)
    {
        auto& children = node->m_childRows;
        for (auto child = children.begin(); child != children.end();)
        {
            if ((*child)->EntryCount() == 0)
            {
                m_discarded.push_back(std::move(*child));
                child = children.erase(child);
            }
            else
            {
                DiscardEmptiedDescendants(child->get());
                ++child;
            }
        }
    }

    // Withdraws one source's row from a node. A node left without sources goes to m_discarded;
    // otherwise what remains of it is weighed again and its parent noted for PairLoneRowsAgain.
    void RowAggregateAdapter::ProcessRemoval(AggregateNode* node, std::size_t adapterIndex, Dom::Patch* outgoingPatch)
    {
        if (outgoingPatch && IsComplete(node))
        {
            // Taken before RemoveEntry: afterwards the node may be incomplete and have no path to
            // report.
            const Dom::Path path = GetPathForNode(node);
            if (path.Size() != 0)
            {
                outgoingPatch->PushBack(Dom::PatchOperation::RemoveOperation(path));
            }
        }
        AggregateNode* parent = node->m_parent;
        if (node->RemoveEntry(adapterIndex))
        {
            // Kept alive until the incoming patch is handled: callers may still hold it.
            if (std::unique_ptr<AggregateNode> detached = DetachFromParent(node))
            {
                m_discarded.push_back(std::move(detached));
            }
        }
        else
        {
            DiscardEmptiedDescendants(node);
            EvaluateAllEntriesMatch(node);
            if (parent)
            {
                // A parent may be noted more than once; a later turn then finds nothing to join.
                m_parentsThatLostARow.push_back(parent);
            }
        }
    }

    void RowAggregateAdapter::PairLoneRowsAgain(Dom::Patch& outgoingPatch)
    {
        // Rows pair as they arrive, so a source that brings in a row before the twin it replaces has gone (a patch
        // replacing one row by another's twin, then removing the old twin) leaves the partners of the old twin and
        // the new row in two nodes. Once the whole patch is in, the source documents and the tree agree again, and
        // rows that are the same row with no source in common are joined, later ones into earlier ones.
        while (!m_parentsThatLostARow.empty())
        {
            AggregateNode* parent = m_parentsThatLostARow.back();
            m_parentsThatLostARow.pop_back();
            // A parent that left the tree itself (kept in m_discarded until the patch is done) has nothing to show.
            if (parent != m_rootNode.get() && parent->EntryCount() == 0)
            {
                continue;
            }
            // Each call that returns true has moved one source's row from a later node into an
            // earlier one, so the pairs run out.
            while (JoinOneLaterPartner(parent, outgoingPatch))
            {
            }
        }
    }

    // Joins at most one pair per call and moves only one source of the later node; the rest follow
    // on later calls. With source A in the earlier node and B and C in the later one, the first
    // call moves one of the two and the second call the other.
    bool RowAggregateAdapter::JoinOneLaterPartner(AggregateNode* parent, Dom::Patch& outgoingPatch)
    {
        const auto shareASource = [](const AggregateNode* left, const AggregateNode* right)
        {
            const std::size_t count = std::min(left->m_pathIndexForAdapter.size(), right->m_pathIndexForAdapter.size());
            for (std::size_t index = 0; index < count; ++index)
            {
                if (left->HasEntryForAdapter(index) && right->HasEntryForAdapter(index))
                {
                    return true;
                }
            }
            return false;
        };
        auto& children = parent->m_childRows;
        for (std::size_t earlier = 0; earlier < children.size(); ++earlier)
        {
            for (std::size_t later = earlier + 1; later < children.size(); ++later)
            {
                AggregateNode* lone = children[later].get();
                // Sharing a source rules a pair out, because these are two separate rows of that
                // source, however alike they are.
                if (shareASource(children[earlier].get(), lone) || !SameRow(GetComparisonRow(lone), GetComparisonRow(children[earlier].get())))
                {
                    continue;
                }
                const std::size_t source = FirstSource(lone);
                const Dom::Path rowPath = lone->GetPathForAdapter(source);
                const Dom::Value contents = m_adapters[source]->m_adapter->GetContents();
                const Dom::Value* row = rowPath.Size() != 0 && rowPath.Back().IsIndex() ? contents.FindChild(rowPath) : nullptr;
                if (!row)
                {
                    continue;
                }
                const Dom::Value rowValue = *row;
                // The row takes the first partner that lacks its source, which is the earlier node or one before it.
                ProcessRemoval(lone, source, &outgoingPatch);
                // ProcessRemoval moved the source's later rows down by one, and adding at the old
                // index moves them back up, so the tree again matches a source document that has
                // not changed.
                AddChildRow(source, parent, rowValue, rowPath.Back().GetIndex(), &outgoingPatch);
                return true;
            }
        }
        return false;
    }

    // Collects the outgoing operations in one patch; listeners hear nothing until the whole
    // incoming patch has been followed, and then get a single notification.
    void RowAggregateAdapter::HandleDomChange(DocumentAdapterPtr adapter, const Dom::Patch& patch)
    {
        const std::size_t adapterIndex = GetIndexForAdapter(adapter);
        if (adapterIndex == AggregateNode::InvalidEntry)
        {
            return;
        }
        // An operation on the source's whole document names no row of the tree to follow it with; skipped, it would
        // leave the tree showing rows the source no longer has. The source's document is new as a whole: it is taken as
        // a reset of that source, whatever else the patch holds.
        if (std::any_of(patch.begin(), patch.end(), [](const Dom::PatchOperation& operation) { return operation.GetDestinationPath().Size() == 0; }))
        {
            HandleAdapterReset(adapter);
            return;
        }
        Dom::Patch out;
        for (const Dom::PatchOperation& operation : patch)
        {
            const Dom::Path& destination = operation.GetDestinationPath();
            // The early exit above ensures that destination has a last entry to read.
            const bool byIndex = destination.Back().IsIndex();
            const std::size_t lastIndex = byIndex ? destination.Back().GetIndex() : 0;
            Dom::Path leftover;
            AggregateNode* node = GetNodeAtAdapterPath(adapterIndex, destination, leftover);
            switch (operation.GetType())
            {
            case Dom::PatchOperation::Type::Remove:
                // No leftover means that the path names a row of the tree, not something within
                // one.
                if (leftover.Size() == 0)
                {
                    if (node != m_rootNode.get())
                    {
                        ProcessRemoval(node, adapterIndex, &out);
                    }
                    break;
                }
                if (leftover.Size() == 1 && byIndex)
                {
                    // The removed child was not a row, yet it held an index, so the rows behind it
                    // move down. Removing the editor from a label, an editor and a row takes the
                    // row from 2 to 1.
                    node->ShiftChildIndices(adapterIndex, lastIndex, -1);
                }
                if (node != m_rootNode.get() && FirstSource(node) == adapterIndex)
                {
                    UpdateAndPatchNode(node, adapterIndex, operation, leftover, out);
                }
                break;
            case Dom::PatchOperation::Type::Replace:
                {
                    const bool newIsRow = IsRow(operation.GetValue());
                    if (leftover.Size() == 0 && node != m_rootNode.get())
                    {
                        AggregateNode* parent = node->m_parent;
                        ProcessRemoval(node, adapterIndex, &out);
                        if (newIsRow)
                        {
                            // The new row may belong with other partners than the old one, so it
                            // is paired from scratch at the same index.
                            AddChildRow(adapterIndex, parent, operation.GetValue(), lastIndex, &out);
                        }
                        else if (parent != m_rootNode.get())
                        {
                            UpdateAndPatchNode(parent, adapterIndex, Dom::PatchOperation::AddOperation(destination, operation.GetValue()),
                                Dom::Path(), out);
                        }
                    }
                    else if (leftover.Size() != 0 && newIsRow && byIndex)
                    {
                        AddChildRow(adapterIndex, node, operation.GetValue(), lastIndex, &out);
                        if (node != m_rootNode.get())
                        {
                            UpdateAndPatchNode(node, adapterIndex, Dom::PatchOperation::RemoveOperation(destination), leftover, out);
                        }
                    }
                    else if (node != m_rootNode.get())
                    {
                        UpdateAndPatchNode(node, adapterIndex, operation, leftover, out);
                    }
                    break;
                }
            case Dom::PatchOperation::Type::Add:
                // An add addresses the slot it opens: a row already there moves up, so the new
                // child belongs to the node that holds the slot, not to the row now in it.
                {
                    Dom::Path parentPath = destination;
                    parentPath.Pop();
                    Dom::Path parentLeftover;
                    node = GetNodeAtAdapterPath(adapterIndex, parentPath, parentLeftover);
                    leftover = parentLeftover;
                    leftover.Push(destination.Back());
                }
                // One leftover entry means that the child goes straight into node, not deeper into
                // one of its labels or editors.
                if (leftover.Size() == 1)
                {
                    if (IsRow(operation.GetValue()))
                    {
                        VQ_Assert(leftover[0].IsIndex(), "new addition is a row, it must be addressed by index!");
                        if (leftover[0].IsIndex())
                        {
                            AddChildRow(adapterIndex, node, operation.GetValue(), leftover[0].GetIndex(), &out);
                        }
                        break;
                    }
                    // A named entry is an attribute and takes no index, so only an indexed child
                    // moves the rows after it. For a row, AddEntry makes this shift itself.
                    if (byIndex)
                    {
                        node->ShiftChildIndices(adapterIndex, lastIndex, 1);
                    }
                }
                if (node != m_rootNode.get())
                {
                    UpdateAndPatchNode(node, adapterIndex, operation, leftover, out);
                }
                break;
            default:
                VQ_Assert(false, "RowAggregateAdapter: patch operation type not supported yet!");
                break;
            }
        }
        PairLoneRowsAgain(out);
        // A listener told of the change may let go of this aggregate: the nodes that left the tree are freed by this
        // call, not through the aggregate, and nothing of it is touched after the notification.
        const std::vector<std::unique_ptr<AggregateNode>> discarded = std::move(m_discarded);
        m_discarded.clear();
        if (out.Size() == 0)
        {
            return;
        }
        // The merged rows' editors carry messages bound to their row's path and their place in it. A row or a child
        // added or removed moves the ones after it, whose messages would then address a neighbour or nothing: the
        // listeners are sent the difference to a fresh document instead, which binds every moved message anew.
        const bool shifts = std::any_of(out.begin(), out.end(),
            [](const Dom::PatchOperation& operation)
            {
                const Dom::PatchOperation::Type type = operation.GetType();
                const Dom::Path& destination = operation.GetDestinationPath();
                return (type == Dom::PatchOperation::Type::Add || type == Dom::PatchOperation::Type::Remove) && destination.Size() != 0 &&
                    destination.Back().IsIndex();
            });
        if (shifts)
        {
            NotifyResetDocument(DocumentResetType::SoftReset);
        }
        else
        {
            // Replacements, and attributes added or removed by name, leave every index as it was,
            // so these can go out as a patch.
            NotifyContentsChanged(out);
        }
    }

    // Brings the tree and the merged document up to date after a change inside one source's row.
    // The changed row may now belong with other partners, so the pairing is checked before any
    // operation is forwarded.
    void RowAggregateAdapter::UpdateAndPatchNode(AggregateNode* node, std::size_t adapterIndex, const Dom::PatchOperation& operation,
        const Dom::Path& leftoverPath, Dom::Patch& outgoingPatch)
    {
        const Dom::Path adapterRowPath = node->GetPathForAdapter(adapterIndex);
        const std::size_t entryCount = node->EntryCount();
        const std::size_t sourceCount = m_adapters.size();
        const std::size_t rowIndex = adapterRowPath.Size() != 0 && adapterRowPath.Back().IsIndex() ? adapterRowPath.Back().GetIndex() : 0;
        const Dom::Value contents = m_adapters[adapterIndex]->m_adapter->GetContents();
        const Dom::Value* sourceRow = contents.FindChild(adapterRowPath);
        // Kept with its child rows, since AddChildRow rebuilds the subtree from them if the row
        // has to move.
        const Dom::Value newRow = sourceRow ? *sourceRow : Dom::Value();

        if (entryCount >= 2)
        {
            // The changed source is left out, or its row could be compared with itself.
            const Dom::Value comparison = GetComparisonRow(node, adapterIndex);
            VQ_Assert(!comparison.IsNull(), "there should always be a valid comparison value for a node with more than one entry");
            if (comparison.IsNull())
            {
                return;
            }
            if (SameRow(comparison, newRow))
            {
                if (m_generateValuesDifferRows)
                {
                    const bool matchedBefore = node->m_allEntriesMatch;
                    EvaluateAllEntriesMatch(node);
                    if (entryCount == sourceCount && matchedBefore != node->m_allEntriesMatch)
                    {
                        // Gaining or losing agreement switches the row between its two forms, so
                        // it is replaced as a whole rather than patched.
                        outgoingPatch.PushBack(Dom::PatchOperation::ReplaceOperation(GetPathForNode(node), GetValueHierarchyForNode(node)));
                    }
                }
                else if (entryCount == sourceCount && FirstSource(node) == adapterIndex)
                {
                    // The comparison row comes from the first source, so only that source's
                    // operations fit what is shown.
                    Forward(node, adapterIndex, operation, leftoverPath, outgoingPatch);
                }
                return;
            }
            AggregateNode* parent = node->m_parent;
            // The row is no longer the same as its partners': it leaves them and looks for a new
            // place at the same index.
            ProcessRemoval(node, adapterIndex, &outgoingPatch);
            AddChildRow(adapterIndex, parent, newRow, rowIndex, &outgoingPatch);
            return;
        }

        AggregateNode* parent = node->m_parent;
        // The row has no partner here; the change may have made it the same as a sibling, and the
        // two can then be joined.
        if (parent && parent->m_childRows.size() >= 2)
        {
            const Dom::Value myRow = GetComparisonRow(node);
            for (const auto& sibling : parent->m_childRows)
            {
                if (sibling.get() != node && SameRow(GetComparisonRow(sibling.get()), myRow))
                {
                    ProcessRemoval(node, adapterIndex, &outgoingPatch);
                    AddChildRow(adapterIndex, parent, newRow, rowIndex, &outgoingPatch);
                    // Both calls change the list being walked, so the loop may not go on.
                    return;
                }
            }
        }
        // With fewer than two entries here, entryCount equals sourceCount only when the aggregate
        // has a single source.
        if ((!m_generateValuesDifferRows || node->m_allEntriesMatch) && entryCount == sourceCount && FirstSource(node) == adapterIndex &&
            GetPathForNode(node).Size() != 0)
        {
            Forward(node, adapterIndex, operation, leftoverPath, outgoingPatch);
        }
    }

    // Sends a source's operation on with its destination rewritten from the source row to the
    // merged row. Only the first leftover index needs translating, as deeper entries lie inside
    // one child and keep their place there.
    void RowAggregateAdapter::Forward(AggregateNode* node, std::size_t adapterIndex, const Dom::PatchOperation& operation,
        const Dom::Path& leftoverPath, Dom::Patch& outgoingPatch)
    {
        Dom::Path destination = GetPathForNode(node);
        if (destination.Size() == 0)
        {
            return;
        }
        for (std::size_t position = 0; position < leftoverPath.Size(); ++position)
        {
            const Dom::PathEntry& entry = leftoverPath[position];
            if (position == 0 && entry.IsIndex())
            {
                // The merged row holds its complete child rows first, then its own children.
                const Dom::Value contents = m_adapters[adapterIndex]->m_adapter->GetContents();
                const Dom::Value* row = contents.FindChild(node->GetPathForAdapter(adapterIndex));
                u64 ownBefore = 0;
                for (std::size_t index = 0; row && index < entry.GetIndex() && index < row->ArraySize(); ++index)
                {
                    ownBefore += IsRow((*row)[index]) ? 0 : 1;
                }
                // For a source row of label, editor and complete child row, the merged order is
                // child row, label, editor. A change to the editor at 1 has one own child before
                // it and one complete child row, which gives 2.
                destination.Push(ownBefore + CompleteChildCount(node));
            }
            else
            {
                destination.Push(entry);
            }
        }
        Dom::PatchOperation forwarded = operation;
        forwarded.SetDestinationPath(destination);
        outgoingPatch.PushBack(std::move(forwarded));
    }

    // Answers a message from a merged row. Its origin is the row's merged path followed by the
    // number of the editor among the row's own children, child rows not counted, as
    // GenerateAggregateRow writes it. An agreeing row passes the message on to the sources; while
    // differing rows are generated, a disagreeing one reacts only to its button.
    Dom::Value RowAggregateAdapter::HandleMessage(const AdapterMessage& message)
    {
        const Dom::Path& origin = message.m_messageOrigin;
        if (origin.Size() == 0 || !origin.Back().IsIndex())
        {
            VQ_Assert(false, "can't find node for given AdapterMessage!");
            return Dom::Value();
        }
        const std::size_t childIndex = origin.Back().GetIndex();
        Dom::Path rowPath = origin;
        rowPath.Pop();
        AggregateNode* node = GetNodeAtPath(rowPath);
        VQ_Assert(node, "can't find node for given AdapterMessage!");
        if (!node)
        {
            return Dom::Value();
        }
        if (!m_generateValuesDifferRows || node->m_allEntriesMatch)
        {
            const VQStd::vector<Name> forwarded = GetMessagesToForward();
            // Names outside the list get a null answer and reach no source.
            if (std::find(forwarded.begin(), forwarded.end(), message.m_messageName) == forwarded.end())
            {
                return Dom::Value();
            }
            // Every source's callback is taken before any is called: a source that changes while it handles
            // the message re-enters the change handling, which may drop this node or every source.
            struct Target
            {
                // An owning pointer: the source stays alive through its call even if an earlier
                // callback clears the aggregate's list.
                DocumentAdapterPtr m_source;
                Dom::Value m_attribute;
            };
            std::vector<Target> targets;
            targets.reserve(m_adapters.size());
            for (std::size_t index = 0; index < m_adapters.size(); ++index)
            {
                // The merged row numbers its own children without the child rows; each source may place its child
                // rows anywhere among them, so the same editor sits at a position of its own in each source's row.
                const Dom::Path rowPathInSource = node->GetPathForAdapter(index);
                const Dom::Value contents = m_adapters[index]->m_adapter->GetContents();
                const Dom::Value* sourceRow = contents.FindChild(rowPathInSource);
                const Dom::Value* attribute = nullptr;
                if (sourceRow && (sourceRow->IsNode() || sourceRow->IsArray()))
                {
                    std::size_t ownChildren = 0;
                    for (std::size_t position = 0; position < sourceRow->ArraySize(); ++position)
                    {
                        if (IsRow((*sourceRow)[position]))
                        {
                            continue;
                        }
                        // Counts own children only: with childIndex 1 and a source row of label,
                        // child row and editor, the editor at position 2 is the one found.
                        if (ownChildren++ == childIndex)
                        {
                            attribute = contents.FindChild(rowPathInSource / static_cast<u64>(position) / message.m_messageName);
                            break;
                        }
                    }
                }
                VQ_Assert(attribute, "function attribute should exist for each adapter!");
                targets.push_back({ m_adapters[index]->m_adapter, attribute ? *attribute : Dom::Value() });
            }
            Dom::Value result;
            for (const Target& target : targets)
            {
                // Every source is called, and the answer of the last one is returned.
                result = InvokeForwarded(target.m_attribute, message.m_messageParameters);
            }
            return result;
        }
        if (message.m_messageName == Nodes::GenericButton::OnActivate.GetName() && message.m_messageParameters.IsArray())
        {
            // "Edit Anyway": the row is treated as agreeing from now on.
            node->m_allEntriesMatch = true;
            // The flag holds until EvaluateAllEntriesMatch next runs on this node or the tree is
            // rebuilt.
            node = GetNodeAtPath(rowPath);
            if (node)
            {
                // The whole merged row: the aggregate row alone would take the row's shown child rows out of the view.
                NotifyContentsChanged(Dom::Patch{ Dom::PatchOperation::ReplaceOperation(rowPath, GetValueHierarchyForNode(node)) });
            }
        }
        return Dom::Value();
    }

    // Calls whatever a message attribute holds: a bound message, a marshalled attribute object, or
    // an array, whose elements are called in turn with the last result counting. A plain value is
    // returned as it is.
    Dom::Value RowAggregateAdapter::InvokeForwarded(const Dom::Value& attribute, const Dom::Value& parameters)
    {
        if (std::optional<BoundAdapterMessage> bound = BoundAdapterMessage::TryMarshalFromDom(attribute))
        {
            return (*bound)(parameters);
        }
        if (attribute.IsObject())
        {
            const auto type = attribute.FindMember(VQStd::string_view(Attribute::TypeField));
            if (type != attribute.MemberEnd() && type->second.IsString() && type->second.GetString() == "VQ::Attribute")
            {
                Attribute* const legacy = Internal::LegacyAttributeOf(attribute);
                Dom::Value arguments(Dom::Type::Array);
                if (attribute.HasMember(VQStd::string_view(Attribute::InstanceField)))
                {
                    // The instance comes before the message's own parameters: with two parameters
                    // the callable gets three arguments.
                    arguments.ArrayPushBack(attribute[VQStd::string_view(Attribute::InstanceField)]);
                }
                if (parameters.IsArray())
                {
                    for (const Dom::Value& parameter : parameters.GetArray())
                    {
                        arguments.ArrayPushBack(parameter);
                    }
                }
                if (legacy && legacy->IsCallable() && legacy->CanInvokeWithDomArguments(arguments))
                {
                    return legacy->InvokeWithDomArguments(arguments);
                }
                VQ_Assert(false, "message attribute is not invokable!");
                return Dom::Value();
            }
        }
        if (attribute.IsArray())
        {
            Dom::Value result;
            for (const Dom::Value& element : attribute.GetArray())
            {
                result = InvokeForwarded(element, parameters);
            }
            return result;
        }
        return attribute;
    }

    // Gives the text of the first label, or an empty view when there is no label or it has no
    // text; later labels are not looked at. The view may point into rowValue, so it must not
    // outlive it.
    VQStd::string_view LabeledRowAggregateAdapter::GetFirstLabel(const Dom::Value& rowValue)
    {
        if (!rowValue.IsNode() && !rowValue.IsArray())
        {
            return {};
        }
        for (const Dom::Value& element : rowValue.GetArray())
        {
            if (element.IsNode() && element.GetNodeName() == GetNodeTypeName<Nodes::Label>())
            {
                return Nodes::Label::Value.ReadFromNode(element).value_or(VQStd::string_view());
            }
        }
        return {};
    }

    // These are the messages that GenerateAggregateRow redirects and HandleMessage lets through;
    // one list for both keeps them in step.
    VQStd::vector<Name> LabeledRowAggregateAdapter::GetMessagesToForward()
    {
        return { Nodes::PropertyEditor::OnChanged.GetName(), Nodes::PropertyEditor::ChangeNotify.GetName(),
            Nodes::PropertyEditor::ChangeValidate.GetName(), Nodes::PropertyEditor::RequestTreeUpdate.GetName(),
            Nodes::GenericButton::OnActivate.GetName() };
    }

    // Takes the first source's row and rebinds its editors' handlers to this aggregate, so that an
    // edit arrives at HandleMessage instead of going to that one source.
    Dom::Value LabeledRowAggregateAdapter::GenerateAggregateRow(AggregateNode* matchingNode)
    {
        Dom::Value row = GetComparisonRow(matchingNode);
        const VQStd::vector<Name> names = GetMessagesToForward();
        Dom::Path path = GetPathForNode(matchingNode);
        VQ_Assert(path.Size() != 0, "shouldn't be generating an aggregate row for a non-matching node!");
        if (!row.IsNode())
        {
            return row;
        }
        for (std::size_t index = 0; index < row.ArraySize(); ++index)
        {
            Dom::Value& element = row.MutableArrayAt(index);
            if (!element.IsNode() || element.GetNodeName() != GetNodeTypeName<Nodes::PropertyEditor>())
            {
                continue;
            }
            for (const Name& name : names)
            {
                // Only handlers the source row already has are replaced; none are added.
                if (element.HasMember(name))
                {
                    BoundAdapterMessage message;
                    message.m_adapter = this;
                    message.m_messageName = name;
                    // The index counts the row's own children, since GetComparisonRow removed the
                    // child rows. In the finished merged row the editor may sit further back, but
                    // HandleMessage expects this number, not that position.
                    message.m_messageOrigin = path / static_cast<u64>(index);
                    element[name] = message.MarshalToDom();
                }
            }
        }
        return row;
    }

    // Builds a row of the sources' shared label, a notice and a button with which the user can
    // edit the row regardless.
    Dom::Value LabeledRowAggregateAdapter::GenerateValuesDifferRow(AggregateNode* mismatchNode)
    {
        // The outermost node adds nothing to the path, so the row itself sits at this path and its
        // children at 0, 1 and 2. The button's message therefore has the row's path followed by 2
        // as its origin.
        m_builder.SetCurrentPath(GetPathForNode(mismatchNode));
        m_builder.BeginRow();
        // The view may point into the temporary comparison row, which lives until this statement
        // ends; Label has stored the text by then.
        m_builder.Label(GetFirstLabel(GetComparisonRow(mismatchNode)));
        m_builder.Label("Values Differ");
        m_builder.BeginPropertyEditor(Nodes::GenericButton::Name, Dom::Value());
        m_builder.Attribute(Nodes::PropertyEditor::SharePriorColumn, true);
        m_builder.Attribute(Nodes::Button::ButtonText, "Edit Anyway");
        m_builder.AddMessageHandler(this, Nodes::GenericButton::OnActivate.GetName(), Dom::Value());
        m_builder.EndPropertyEditor();
        m_builder.EndRow();
        return m_builder.FinishAndTakeResult();
    }

    // Rows pair by their first label alone. Two rows without a label both give an empty text and
    // so count as the same row.
    bool LabeledRowAggregateAdapter::SameRow(const Dom::Value& newRow, const Dom::Value& existingRow)
    {
        return GetFirstLabel(newRow) == GetFirstLabel(existingRow);
    }

    // Compares the value of the first property editor in each row; further editors have no say. A
    // null value on the left never matches, not even another null.
    bool LabeledRowAggregateAdapter::ValuesMatch(const Dom::Value& left, const Dom::Value& right)
    {
        const auto valueOf = [](const Dom::Value& row) -> Dom::Value
        {
            if (!row.IsNode())
            {
                return Dom::Value();
            }
            // A row without a label has its editor first: skipping that child would make equal values differ.
            for (std::size_t index = 0; index < row.ArraySize(); ++index)
            {
                const Dom::Value& element = row[index];
                if (element.IsNode() && element.GetNodeName() == GetNodeTypeName<Nodes::PropertyEditor>())
                {
                    return Nodes::PropertyEditor::Value.ReadFromNode(element).value_or(Dom::Value());
                }
            }
            return Dom::Value();
        };
        const Dom::Value leftValue = valueOf(left);
        return !leftValue.IsNull() && Dom::Utils::DeepCompareIsEqual(leftValue, valueOf(right));
    }
} // namespace VQ::DocumentPropertyEditor
