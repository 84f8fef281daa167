/*
 * Keeps a tree of match nodes beside the source document and uses it to hide rows that fail the
 * filter. A row gets a node and a non-row child a null entry, so an index in the source is the
 * same index in the tree. When the filter or the source changes, match states are recomputed, a
 * flip climbs to the parents, and the tree is walked to turn the flips into a patch for listeners.
 * The frame counter marks one such round: it must go up before states are recomputed for an
 * incremental patch, because each node keeps whether it was shown when the round began. Path
 * mapping in both directions counts shown siblings in the same tree, and a retained copy of the
 * source lets incoming patches be replayed one operation at a time.
 */
#include <VqFramework/DocumentPropertyEditor/FilterAdapter.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ::DocumentPropertyEditor
{
    namespace
    {
        constexpr const char* Window = "FilterAdapter";

        bool EntryShown(const std::unique_ptr<RowFilterAdapter::MatchInfoNode>& entry)
        {
            // A null entry is a child that is not a row; the filter never hides those, so it
            // counts as shown.
            return !entry || entry->IsMatch();
        }

        //! Drops a detached subtree from a set of nodes waiting for re-evaluation.
        void ForgetSubtree(std::unordered_set<RowFilterAdapter::MatchInfoNode*>& queued, RowFilterAdapter::MatchInfoNode* node)
        {
            // A detached node is no longer among its parent's children, so no source path could be
            // worked out for it when the queue is processed. Its descendants may have been queued
            // by earlier operations and have to go too.
            queued.erase(node);
            for (const auto& child : node->m_children)
            {
                if (child)
                {
                    ForgetSubtree(queued, child.get());
                }
            }
        }
    } // namespace

    // Hands ownership to the caller and shifts later siblings down by one. The parent's
    // m_matchingChildren is not touched and may still name the removed node until UpdateMatchState
    // prunes it, so the node has to outlive that.
    std::unique_ptr<RowFilterAdapter::MatchInfoNode> RowFilterAdapter::MatchInfoNode::RemoveChildAtIndex(std::size_t index)
    {
        VQ_Assert(index < m_children.size(), "MatchInfoNode child out of bounds!");
        if (index >= m_children.size())
        {
            return nullptr;
        }
        std::unique_ptr<MatchInfoNode> removed = std::move(m_children[index]);
        m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
        return removed;
    }

    RowFilterAdapter::~RowFilterAdapter() = default;

    // Takes ownership of what NewMatchInfoNode returns. The node starts as stamped in the given
    // frame and not shown at its start, so a row created during a round that ends up matching goes
    // out as an added row.
    std::unique_ptr<RowFilterAdapter::MatchInfoNode> RowFilterAdapter::MakeNewNode(MatchInfoNode* parentNode, u32 updateFrame) const
    {
        std::unique_ptr<MatchInfoNode> node(NewMatchInfoNode());
        node->m_parentNode = parentNode;
        node->m_lastUpdateFrame = updateFrame;
        node->m_shownAtFrameStart = false;
        return node;
    }

    void RowFilterAdapter::Stamp(MatchInfoNode* node, bool wasShown) const
    {
        // Only the first flip in a frame is recorded. If a shown row is hidden and then shown
        // again within frame 7, the first call stores true and the second changes nothing, so the
        // row ends as shown before and shown now and needs no patch operation.
        if (node->m_lastUpdateFrame != m_updateFrame)
        {
            node->m_shownAtFrameStart = wasShown;
            node->m_lastUpdateFrame = m_updateFrame;
        }
    }

    // Switches between the full and the filtered document and tells listeners only the difference:
    // removals of hidden rows when turning on, additions of them when turning off. Setting the
    // current state again does nothing, and an empty patch is not sent.
    void RowFilterAdapter::SetFilterActive(bool active)
    {
        if (active == m_filterActive)
        {
            return;
        }
        m_filterActive = active;
        Dom::Patch patch;
        if (active)
        {
            if (m_root)
            {
                // A tree kept from an earlier activation still has the shape of the source,
                // because HandleDomChange and HandleReset drop it when the source changes while
                // the filter is off. Only its match states may be stale, so they are recomputed
                // without rebuilding.
                UpdateMatchDescendants(m_root.get());
            }
            else
            {
                GenerateFullTree();
            }
            GeneratePatch(PatchType::FilterApplied, patch);
        }
        else
        {
            GeneratePatch(PatchType::FilterRemoved, patch);
        }
        if (patch.Size() != 0)
        {
            NotifyContentsChanged(patch);
        }
    }

    void RowFilterAdapter::InvalidateFilter()
    {
        VQ_Assert(m_filterActive, "InvalidateFilter is meaningless if the filter is inactive! (m_filterActive == false)");
        if (!m_filterActive || !m_root)
        {
            return;
        }
        // The new frame has to start before any state is recomputed. Otherwise nodes stamped in
        // the previous round would keep that round's starting state, and the incremental patch
        // would be worked out against rows the listeners no longer have.
        ++m_updateFrame;
        UpdateMatchDescendants(m_root.get());
        Dom::Patch patch;
        GeneratePatch(PatchType::Incremental, patch);
        if (patch.Size() != 0)
        {
            NotifyContentsChanged(patch);
        }
    }

    void RowFilterAdapter::SetIncludeAllMatchDescendants(bool includeAll)
    {
        m_includeAllMatchDescendants = includeAll;
        if (!m_root)
        {
            return;
        }
        // Every node is evaluated again because inclusion by an ancestor depends on the flag. With
        // the filter off, a kept tree is still brought up to date, but nothing is sent since
        // listeners see the whole document anyway.
        ++m_updateFrame;
        UpdateMatchDescendants(m_root.get());
        if (m_filterActive)
        {
            // The rows shown change with the flag: a view must hear it like any other change.
            Dom::Patch patch;
            GeneratePatch(PatchType::Incremental, patch);
            if (patch.Size() != 0)
            {
                NotifyContentsChanged(patch);
            }
        }
    }

    // Builds the tree for the whole source document. The root stands for the document itself and
    // is never tested against the filter; its children are the top-level entries. The tree must be
    // empty beforehand, so callers reset m_root first.
    void RowFilterAdapter::GenerateFullTree()
    {
        VQ_Assert(!m_root, "GenerateFullTree must only be called on an empty tree!");
        if (m_root || !GetSourceAdapter())
        {
            return;
        }
        m_root = MakeNewNode(nullptr, m_updateFrame);
        const Dom::Value contents = GetSourceAdapter()->GetContents();
        // HandleDomChange replays the next patch from this copy, so it has to match the document
        // the tree was built from.
        m_sourceDocument = contents;
        for (std::size_t index = 0; index < contents.ArraySize(); ++index)
        {
            if (IsRow(contents[index]))
            {
                PopulateNodesAtPath(Dom::Path({ Dom::PathEntry(index) }), true, contents);
            }
            else
            {
                // The placeholder keeps indices aligned: contents of row, non-row, row give the
                // entries node, null, node, and source index 2 still finds the second row.
                m_root->m_children.emplace_back();
            }
        }
    }

    // Inserts a node for the row at sourcePath, with its whole subtree, and returns it. The
    // document must already contain the row. An entry already at that index is moved up, not
    // replaced, so a caller that replaces a row removes the old entry first. Returns null, leaving
    // the tree alone, if the path does not end in an index, the value is missing or not a row, or
    // the parent has no node.
    RowFilterAdapter::MatchInfoNode* RowFilterAdapter::PopulateNodesAtPath(
        const Dom::Path& sourcePath, bool updateMatchState, const Dom::Value& document)
    {
        if (sourcePath.Size() == 0 || !sourcePath.Back().IsIndex())
        {
            return nullptr;
        }
        Dom::Path parentPath = sourcePath;
        parentPath.Pop();
        // A match node stands for a row whose ancestors are all rows: the parent has one only then.
        MatchInfoNode* parent = GetMatchNodeAtPath(parentPath);
        const Dom::Value* value = document.FindChild(sourcePath);
        if (!parent || !value || !IsRow(*value))
        {
            return nullptr;
        }
        const std::size_t index = std::min(sourcePath.Back().GetIndex(), parent->m_children.size());
        auto inserted = parent->m_children.insert(
            parent->m_children.begin() + static_cast<std::ptrdiff_t>(index), MakeNewNode(parent, m_updateFrame));
        MatchInfoNode* node = inserted->get();
        PopulateChildren(node, *value, updateMatchState);
        return node;
    }

    void RowFilterAdapter::PopulateChildren(MatchInfoNode* node, const Dom::Value& value, bool updateMatchState)
    {
        // The info is cached before the node is evaluated, because MatchesFilter is handed only
        // the node and not the DOM value.
        CacheDomInfoForNode(value, node);
        const std::size_t childCount = value.IsNode() || value.IsArray() ? value.ArraySize() : 0;
        node->m_children.resize(childCount);
        for (std::size_t index = 0; index < childCount; ++index)
        {
            const Dom::Value& child = value[index];
            if (IsRow(child))
            {
                node->m_children[index] = MakeNewNode(node, m_updateFrame);
                PopulateChildren(node->m_children[index].get(), child, updateMatchState);
            }
        }
        if (updateMatchState)
        {
            // Children are evaluated before their parent, so at that moment they cannot yet know
            // whether this node matches. If it then turns out to match and descendants of matches
            // are included, UpdateMatchState goes over them again.
            UpdateMatchState(node);
        }
    }

    // Recomputes a node's own match, its set of matching children and its inclusion by an
    // ancestor. If the node flips between shown and hidden, the change is carried up until an
    // ancestor's state stays the same. The DOM info cached for the node must be current.
    void RowFilterAdapter::UpdateMatchState(MatchInfoNode* node)
    {
        const bool wasShown = node->IsMatch();
        const bool matchesSelf = MatchesFilter(node);
        const bool selfChanged = matchesSelf != node->m_matchesSelf;
        node->m_matchesSelf = matchesSelf;
        if (selfChanged && m_includeAllMatchDescendants)
        {
            // Runs after m_matchesSelf has its new value, since each descendant finds out whether
            // it is included by reading that field on its ancestors.
            UpdateMatchDescendants(node);
        }

        // Drops set members that are no longer children, such as rows detached by a patch. The
        // stale pointers are only compared, never followed.
        std::unordered_set<MatchInfoNode*> children;
        for (const auto& child : node->m_children)
        {
            children.insert(child.get());
        }
        std::erase_if(node->m_matchingChildren, [&children](MatchInfoNode* child) { return !children.contains(child); });

        // Cleared first so that turning the flag off, or losing the last matching ancestor, takes
        // the inclusion away. One matching ancestor at any height is enough.
        node->m_includedByAncestor = false;
        if (m_includeAllMatchDescendants)
        {
            for (const MatchInfoNode* ancestor = node->m_parentNode; ancestor; ancestor = ancestor->m_parentNode)
            {
                if (ancestor->m_matchesSelf)
                {
                    node->m_includedByAncestor = true;
                    break;
                }
            }
        }

        // With the shown state unchanged, the parent's set already holds the right answer for this
        // node, so nothing above needs to change.
        if (node->IsMatch() == wasShown)
        {
            return;
        }
        MatchInfoNode* current = node;
        Stamp(current, wasShown);
        // Each parent records the child's new state and is then checked for a flip of its own. If
        // hidden row B inside hidden row A starts to match, B enters A's set; if that makes A
        // shown, A is stamped and enters its own parent's set. If A was shown already, the climb
        // ends at A.
        while (MatchInfoNode* parent = current->m_parentNode)
        {
            const bool parentWasShown = parent->IsMatch();
            if (current->IsMatch())
            {
                parent->m_matchingChildren.insert(current);
            }
            else
            {
                parent->m_matchingChildren.erase(current);
            }
            if (parent->IsMatch() == parentWasShown)
            {
                break;
            }
            Stamp(parent, parentWasShown);
            current = parent;
        }
    }

    // Evaluates everything below the node but not the node itself, which suits the root. A child
    // goes before its own descendants, because they look up at its m_matchesSelf.
    void RowFilterAdapter::UpdateMatchDescendants(MatchInfoNode* node)
    {
        for (const auto& child : node->m_children)
        {
            if (child)
            {
                UpdateMatchState(child.get());
                UpdateMatchDescendants(child.get());
            }
        }
    }

    // The source contents, with hidden rows removed while the filter is on. Without a source
    // adapter the result is an empty value.
    Dom::Value RowFilterAdapter::GenerateContents()
    {
        if (!GetSourceAdapter())
        {
            return Dom::Value();
        }
        Dom::Value contents = GetSourceAdapter()->GetContents();
        if (m_filterActive && m_root)
        {
            CullUnmatchedChildRows(contents, m_root.get());
        }
        return contents;
    }

    void RowFilterAdapter::CullUnmatchedChildRows(Dom::Value& value, const MatchInfoNode* node) const
    {
        const std::size_t childCount = value.IsNode() || value.IsArray() ? value.ArraySize() : 0;
        VQ_Assert(childCount == node->m_children.size(), "DOM value and cached match node should have the same number of children!");
        // On a mismatch the level is left whole, since the entries could not be paired with the
        // right children. The zero case also covers values that are neither node nor array, for
        // which GetMutableArray must not be reached.
        if (childCount != node->m_children.size() || childCount == 0)
        {
            return;
        }
        // One pass that slides the kept children down and drops the tail: erasing each culled row where it
        // stands would move every later sibling once per culled row, quadratic in a wide level.
        Dom::ArrayContainer& children = value.GetMutableArray();
        std::size_t kept = 0;
        for (std::size_t index = 0; index < childCount; ++index)
        {
            const MatchInfoNode* entry = node->m_children[index].get();
            if (entry && !entry->IsMatch())
            {
                continue;
            }
            if (entry)
            {
                // The row is culled while it still stands at its source index, before it slides
                // down. With children a, b, c, d and b hidden, c moves to 1 and d to 2, kept ends
                // at 3 and the last slot is erased.
                CullUnmatchedChildRows(children[index], entry);
            }
            if (kept != index)
            {
                children[kept] = std::move(children[index]);
            }
            ++kept;
        }
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(kept), children.end());
    }

    // Appends to output without clearing it: HandleDomChange passes a patch that already holds
    // operations, and these must come after them.
    void RowFilterAdapter::GeneratePatch(PatchType type, Dom::Patch& output) const
    {
        if (!m_root || !GetSourceAdapter())
        {
            return;
        }
        GeneratePatchLevel(type, m_root.get(), GetSourceAdapter()->GetContents(), Dom::Path(), output);
    }

    // Walks source and tree together. filteredIndex is the position in the listeners' document
    // after the operations emitted so far. For an incremental patch over A still shown, B newly
    // hidden and C newly shown: A takes index 0, B is removed at 1 without advancing, and C is
    // added at 1, leaving A, C.
    void RowFilterAdapter::GeneratePatchLevel(
        PatchType type, const MatchInfoNode* node, const Dom::Value& sourceValue, const Dom::Path& filteredPath, Dom::Patch& output) const
    {
        const std::size_t childCount = sourceValue.IsNode() || sourceValue.IsArray() ? sourceValue.ArraySize() : 0;
        VQ_Assert(childCount == node->m_children.size(), "MatchInfoNode and sourceValue structure must match!");
        if (childCount != node->m_children.size())
        {
            return;
        }
        u64 filteredIndex = 0;
        for (std::size_t index = 0; index < childCount; ++index)
        {
            const MatchInfoNode* child = node->m_children[index].get();
            const Dom::Value& sourceChild = sourceValue[index];
            const Dom::Path childPath = filteredPath / filteredIndex;
            if (!child)
            {
                ++filteredIndex;
            }
            else if (child->IsMatch())
            {
                if (type == PatchType::Incremental && !ShownBeforeThisFrame(child))
                {
                    // A row that has just become shown is sent whole, minus its own hidden rows.
                    // There is no descent into it, because the value sent already carries
                    // everything shown below.
                    Dom::Value culled = sourceChild;
                    CullUnmatchedChildRows(culled, child);
                    output.PushBack(Dom::PatchOperation::AddOperation(childPath, std::move(culled)));
                }
                else
                {
                    GeneratePatchLevel(type, child, sourceChild, childPath, output);
                }
                ++filteredIndex;
            }
            else if (type == PatchType::FilterRemoved)
            {
                // The row goes out with its full subtree, since nothing below it is filtered any
                // longer.
                output.PushBack(Dom::PatchOperation::AddOperation(childPath, sourceChild));
                ++filteredIndex;
            }
            else if (type == PatchType::FilterApplied || ShownBeforeThisFrame(child))
            {
                output.PushBack(Dom::PatchOperation::RemoveOperation(childPath));
            }
        }
    }

    void RowFilterAdapter::HandleReset()
    {
        ++m_updateFrame;
        m_root.reset();
        if (m_filterActive)
        {
            // Rebuilt before the listeners are told, so that contents they read in response are
            // already filtered. With the filter off the tree stays empty until SetFilterActive
            // builds it.
            GenerateFullTree();
        }
        NotifyResetDocument(DocumentResetType::HardReset);
    }

    // Finds the last row node along the path and how many entries led to it. If entry 2 is a row
    // whose child 1 is not a row, path 2, 1 gives the node of row 2 with depth 1. A depth equal to
    // the path size means the path names a row; one less, with an index last, means a non-row
    // child directly inside the node found.
    RowFilterAdapter::NodeAndDepth RowFilterAdapter::DeepestNode(const Dom::Path& sourcePath) const
    {
        NodeAndDepth result{ m_root.get(), 0 };
        for (const Dom::PathEntry& entry : sourcePath)
        {
            if (!result.m_node || !entry.IsIndex() || entry.GetIndex() >= result.m_node->m_children.size() ||
                !result.m_node->m_children[entry.GetIndex()])
            {
                break;
            }
            result.m_node = result.m_node->m_children[entry.GetIndex()].get();
            ++result.m_depth;
        }
        return result;
    }

    // Replays the source's patch on the tree and builds the one for listeners. Changes to non-row
    // content and removals are translated at once. Rows that appear or flip are left to the
    // incremental patch at the end, when all match states are settled. With the filter off, paths
    // are the same on both sides, so the patch passes through and the tree is dropped.
    void RowFilterAdapter::HandleDomChange(const Dom::Patch& patch)
    {
        ++m_updateFrame;
        if (!m_filterActive)
        {
            m_root.reset();
            NotifyContentsChanged(patch);
            return;
        }
        if (!m_root || !GetSourceAdapter())
        {
            return;
        }
        const Dom::Value contents = GetSourceAdapter()->GetContents();
        // The source already reflects the whole patch, so an early operation's path may name
        // something else there. If X and then Y are added at index 0, the source has X at 1, while
        // this replayed copy has X at 0 right after the first operation.
        Dom::Value document = m_sourceDocument;
        Dom::Patch output;
        std::unordered_set<MatchInfoNode*> queued;
        // Removed nodes live until the patch is handled, so no address is reused while sets still name them.
        std::vector<std::unique_ptr<MatchInfoNode>> discarded;

        const auto detachRowAt = [&](const Dom::Path& path, MatchInfoNode* rowNode)
        {
            VQ_Assert(path.Back().IsIndex(), "this removal entry must be an index!");
            MatchInfoNode* parent = rowNode->m_parentNode;
            ForgetSubtree(queued, rowNode);
            discarded.push_back(parent->RemoveChildAtIndex(path.Back().GetIndex()));
            queued.insert(parent);
        };

        for (const Dom::PatchOperation& operation : patch)
        {
            const Dom::Path& path = operation.GetDestinationPath();
            // Looked up before the operation touches the tree, so it describes what stands at the
            // path now. For an add that is the row about to move up, which is why that case does
            // its own lookup.
            const NodeAndDepth deepest = DeepestNode(path);
            const bool rowNodeAtPath = path.Size() != 0 && deepest.m_depth == path.Size();
            // A direct child of a row (or of the root) that is not itself a row node.
            const bool directChild = path.Size() != 0 && deepest.m_depth + 1 == path.Size() && path.Back().IsIndex();
            // An operation on the whole document leaves no row of the tree standing where it was, and the filtered
            // document has no path of its own for it: both are made anew, as after a failed operation.
            if (path.Size() == 0 ||
                !Dom::Patch{ operation }.ApplyInPlace(document, &Dom::PatchApplicationStrategy::HaltOnFailure).IsSuccess())
            {
                // The tree no longer mirrors the source: built anew, and the listeners read the document again.
                m_root.reset();
                GenerateFullTree();
                NotifyResetDocument(DocumentResetType::HardReset);
                return;
            }
            // For an add or replace this is the new value. After a removal the path may name the
            // next sibling or nothing, so that case does not use it.
            const Dom::Value* sourceValue = document.FindChild(path);

            switch (operation.GetType())
            {
            case Dom::PatchOperation::Type::Remove:
                {
                    // Mapped while the row still has its entry in the tree. An empty result means
                    // the listeners did not have it, so there is nothing to remove on their side.
                    const Dom::Path filtered = MapSourcePathAsListenersHaveIt(path, false);
                    if (filtered.Size() != 0)
                    {
                        output.PushBack(Dom::PatchOperation::RemoveOperation(filtered));
                    }
                    if (rowNodeAtPath)
                    {
                        detachRowAt(path, deepest.m_node);
                    }
                    else
                    {
                        if (directChild && path.Back().GetIndex() < deepest.m_node->m_children.size())
                        {
                            // The null entry goes together with the child, or the following
                            // siblings would be paired with the wrong source values.
                            deepest.m_node->m_children.erase(
                                deepest.m_node->m_children.begin() + static_cast<std::ptrdiff_t>(path.Back().GetIndex()));
                        }
                        queued.insert(deepest.m_node);
                    }
                    break;
                }
            case Dom::PatchOperation::Type::Replace:
                {
                    // True when the new value is a row in a place where the tree can hold a node:
                    // where a row stood before, or directly inside a row or the root.
                    const bool rowNow = sourceValue && IsRow(*sourceValue) && (rowNodeAtPath || directChild);
                    const Dom::Path filtered = MapSourcePathAsListenersHaveIt(path, false);
                    if (!rowNow && !rowNodeAtPath)
                    {
                        if (filtered.Size() != 0 && sourceValue)
                        {
                            output.PushBack(Dom::PatchOperation::ReplaceOperation(filtered, *sourceValue));
                        }
                        // A changed label or value may change whether its row matches.
                        queued.insert(deepest.m_node);
                        break;
                    }
                    if (filtered.Size() != 0)
                    {
                        // When a row is involved, listeners get only the removal here. A new row
                        // has a node not shown at the start of the frame, so the closing
                        // incremental patch adds it if it matches.
                        output.PushBack(Dom::PatchOperation::RemoveOperation(filtered));
                    }
                    MatchInfoNode* parent = rowNodeAtPath ? deepest.m_node->m_parentNode : deepest.m_node;
                    if (rowNodeAtPath)
                    {
                        detachRowAt(path, deepest.m_node);
                    }
                    else if (path.Back().GetIndex() < parent->m_children.size())
                    {
                        // The non-row child's entry makes way for the new row's.
                        parent->m_children.erase(parent->m_children.begin() + static_cast<std::ptrdiff_t>(path.Back().GetIndex()));
                    }
                    if (rowNow)
                    {
                        if (MatchInfoNode* added = PopulateNodesAtPath(path, true, document))
                        {
                            queued.insert(added);
                        }
                        queued.insert(parent);
                    }
                    else
                    {
                        const std::size_t index = std::min<std::size_t>(path.Back().GetIndex(), parent->m_children.size());
                        // The row's node is gone, and a null entry takes its place so that later
                        // siblings keep their indices.
                        parent->m_children.emplace(parent->m_children.begin() + static_cast<std::ptrdiff_t>(index));
                        if (filtered.Size() != 0 && sourceValue)
                        {
                            output.PushBack(Dom::PatchOperation::AddOperation(filtered, *sourceValue));
                        }
                        queued.insert(parent);
                    }
                    break;
                }
            case Dom::PatchOperation::Type::Add:
                {
                    // An add addresses the slot it opens: what the tree holds there now moves up.
                    Dom::Path parentPath = path;
                    if (parentPath.Size() != 0)
                    {
                        parentPath.Pop();
                    }
                    const NodeAndDepth container = DeepestNode(parentPath);
                    const bool directChild =
                        path.Size() != 0 && container.m_depth == parentPath.Size() && path.Back().IsIndex();
                    // Nothing is written to output for a row. If it matches, the closing
                    // incremental patch adds it, and UpdateMatchState has already passed its match
                    // up to the parents.
                    if (directChild && sourceValue && IsRow(*sourceValue))
                    {
                        // The new row's own rows are filtered too, as a fresh filter of the document would.
                        if (MatchInfoNode* added = PopulateNodesAtPath(path, true, document))
                        {
                            queued.insert(added);
                        }
                        break;
                    }
                    const Dom::Path filtered = MapSourcePathAsListenersHaveIt(path, true);
                    if (filtered.Size() != 0 && sourceValue)
                    {
                        output.PushBack(Dom::PatchOperation::AddOperation(filtered, *sourceValue));
                    }
                    if (directChild)
                    {
                        const std::size_t index = std::min<std::size_t>(path.Back().GetIndex(), container.m_node->m_children.size());
                        // A non-row child needs its null entry as well. Without it the child
                        // counts of tree and source would differ, and GeneratePatchLevel would
                        // skip the level.
                        container.m_node->m_children.emplace(container.m_node->m_children.begin() + static_cast<std::ptrdiff_t>(index));
                    }
                    queued.insert(container.m_node);
                    break;
                }
            case Dom::PatchOperation::Type::Move:
            case Dom::PatchOperation::Type::Copy:
                // Rows taken to or brought in at another place (a sort below reorders this way): the tree is built
                // anew and the listeners read the document again, as after an operation on the whole document.
                m_root.reset();
                GenerateFullTree();
                NotifyResetDocument(DocumentResetType::HardReset);
                return;
            case Dom::PatchOperation::Type::Test:
                // Changes nothing.
                break;
            default:
                VQ_Error(Window, false, "patch operation not supported yet");
                break;
            }
        }

        // The tree now has the shape of the final document, so paths taken from it are valid in
        // contents, and the next patch is replayed from here.
        m_sourceDocument = contents;
        for (MatchInfoNode* node : queued)
        {
            // The root stands for the document and is not a row, so it has no match of its own to
            // evaluate.
            if (node == m_root.get())
            {
                continue;
            }
            const Dom::Value* value = contents.FindChild(GetSourcePathForNode(node));
            if (value)
            {
                CacheDomInfoForNode(*value, node);
            }
            UpdateMatchState(node);
        }
        // Comes after the translated operations because its indices assume they have been applied.
        GeneratePatch(PatchType::Incremental, output);
        if (output.Size() != 0)
        {
            NotifyContentsChanged(output);
        }
    }

    // An empty result means that the row or one of its ancestors is hidden, or that the path is
    // invalid. The empty source path maps to itself, so callers who need to tell these apart must
    // check their input.
    Dom::Path RowFilterAdapter::MapFromSourcePath(const Dom::Path& sourcePath) const
    {
        return MapSourcePath(sourcePath, false);
    }

    Dom::Path RowFilterAdapter::MapSourcePathAsListenersHaveIt(const Dom::Path& sourcePath, bool lastIsSlot) const
    {
        // Rows added or flipped earlier in this frame reach the listeners only with the incremental patch that
        // ends it: the operations before it are applied to the rows the listeners had when the frame began.
        return MapSourcePath(sourcePath, lastIsSlot, [this](const std::unique_ptr<MatchInfoNode>& entry)
            { return !entry || ShownBeforeThisFrame(entry.get()); });
    }

    Dom::Path RowFilterAdapter::MapSourcePath(const Dom::Path& sourcePath, bool lastIsSlot) const
    {
        return MapSourcePath(sourcePath, lastIsSlot, EntryShown);
    }

    // Turns each index into the number of shown siblings before it, as judged by the given test.
    // With children shown, hidden, non-row, shown: index 3 maps to 2, and index 1 gives an empty
    // path. As the slot of an add, index 1 maps to 1 and index 4, one past the end, maps to 3.
    template<class Shown>
    Dom::Path RowFilterAdapter::MapSourcePath(const Dom::Path& sourcePath, bool lastIsSlot, Shown&& shown) const
    {
        if (!m_filterActive || !m_root)
        {
            return sourcePath;
        }
        Dom::Path filtered;
        const MatchInfoNode* node = m_root.get();
        for (std::size_t position = 0; position < sourcePath.Size(); ++position)
        {
            const Dom::PathEntry& entry = sourcePath[position];
            if (!node || !entry.IsIndex())
            {
                // Below a key or a non-row child there are no rows to hide: the rest maps unchanged.
                filtered.Push(entry);
                node = nullptr;
                continue;
            }
            const std::size_t index = entry.GetIndex();
            // An add's last entry is the slot it opens, before whatever stands there now, shown or not.
            const bool slot = lastIsSlot && position + 1 == sourcePath.Size();
            if (index > node->m_children.size() || (index == node->m_children.size() && !slot))
            {
                VQ_Warning(Window, false, "Invalid sourcePath path sent to MapFromSourcePath!");
                return Dom::Path();
            }
            if (!slot && !shown(node->m_children[index]))
            {
                return Dom::Path();
            }
            const u64 shownBefore = static_cast<u64>(
                std::count_if(node->m_children.begin(), node->m_children.begin() + static_cast<std::ptrdiff_t>(index), shown));
            filtered.Push(shownBefore);
            node = slot ? nullptr : node->m_children[index].get();
        }
        return filtered;
    }

    // The reverse of MapFromSourcePath, going by the current match states: at each level it steps
    // over hidden rows until the wanted number of shown entries has passed. With children hidden,
    // non-row, shown, filtered index 1 becomes source index 2.
    Dom::Path RowFilterAdapter::MapToSourcePath(const Dom::Path& filteredPath) const
    {
        if (!m_filterActive || !m_root)
        {
            return filteredPath;
        }
        Dom::Path source;
        const MatchInfoNode* node = m_root.get();
        for (const Dom::PathEntry& entry : filteredPath)
        {
            if (!node || !entry.IsIndex())
            {
                source.Push(entry);
                node = nullptr;
                continue;
            }
            const std::size_t wanted = entry.GetIndex();
            std::size_t shown = 0;
            bool found = false;
            for (std::size_t index = 0; index < node->m_children.size(); ++index)
            {
                if (!EntryShown(node->m_children[index]))
                {
                    continue;
                }
                if (shown == wanted)
                {
                    source.Push(static_cast<u64>(index));
                    node = node->m_children[index].get();
                    found = true;
                    break;
                }
                ++shown;
            }
            if (!found && shown != wanted)
            {
                VQ_Warning(Window, false, "Invalid filter path sent to MapToSourcePath!");
                return Dom::Path();
            }
        }
        return source;
    }

    // Unlike DeepestNode, this gives null as soon as the path leaves the rows, and
    // PopulateNodesAtPath relies on that to refuse a row inside a non-row. The empty path gives
    // the root.
    RowFilterAdapter::MatchInfoNode* RowFilterAdapter::GetMatchNodeAtPath(const Dom::Path& sourcePath) const
    {
        MatchInfoNode* node = m_root.get();
        for (const Dom::PathEntry& entry : sourcePath)
        {
            if (!node || !entry.IsIndex() || entry.GetIndex() >= node->m_children.size())
            {
                return nullptr;
            }
            node = node->m_children[entry.GetIndex()].get();
        }
        return node;
    }

    // Searches the siblings for the node's index at each level on the way up, then reverses the
    // list. The root gives an empty path. The node must still be attached: a detached one is not
    // found, and its index would come out as the sibling count.
    Dom::Path RowFilterAdapter::GetSourcePathForNode(const MatchInfoNode* node) const
    {
        std::vector<u64> indices;
        for (; node && node->m_parentNode; node = node->m_parentNode)
        {
            const auto& siblings = node->m_parentNode->m_children;
            const auto found = std::find_if(siblings.begin(), siblings.end(), [node](const auto& child) { return child.get() == node; });
            indices.push_back(static_cast<u64>(found - siblings.begin()));
        }
        Dom::Path path;
        for (auto index = indices.rbegin(); index != indices.rend(); ++index)
        {
            path.Push(*index);
        }
        return path;
    }
} // namespace VQ::DocumentPropertyEditor
