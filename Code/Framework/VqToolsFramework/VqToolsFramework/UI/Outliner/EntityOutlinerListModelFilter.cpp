// The entity outliner's search: which entities pass the typed text and the
// picked state and component-type filters, the expansion remembered from
// before the search, and the selection a search hid.

#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>

#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>

#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/std/containers.h>

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>

namespace VqToolsFramework
{
    namespace
    {
        // The bit positions follow m_globalVal: PassesOwnFilter shifts 1 by that value, so 0 gives
        // Unlocked and 2 gives Visible. Reordering these entries would change what a picked filter
        // means.
        enum StateFilter : unsigned
        {
            Unlocked = 1u << 0,
            Locked = 1u << 1,
            Visible = 1u << 2,
            Hidden = 1u << 3,
        };

        // Empty when nothing is selected and also when nobody answers the request.
        EntityIdList CurrentSelection()
        {
            EntityIdList selection;
            ToolsApplicationRequestBus::BroadcastResult(selection, &ToolsApplicationRequests::GetSelectedEntities);
            return selection;
        }

        bool Contains(const EntityIdList& list, const VQ::EntityId& entityId)
        {
            return std::find(list.begin(), list.end(), entityId) != list.end();
        }
    } // namespace

    // Compares the new text with m_filterString, which holds the old text until near the end. That
    // tells the start of a search from its refinement and its end.
    void EntityOutlinerListModel::SearchStringChanged(const VQStd::string& filter)
    {
        m_isFilterDirty = true;
        if (!filter.empty())
        {
            // Taken only when going from no text to some. Typing "a" and then "ab" keeps the
            // expansion from before the "a", not the one the search produced.
            if (m_filterString.empty())
            {
                m_entityExpansionStateBeforeFilter = m_entityExpansionState;
            }
            // Must run before the filter is recomputed: it reads which entities the previous
            // filter hid, and the new one may hide selected rows.
            if (ShouldOverrideUnfilteredSelection())
            {
                m_unfilteredSelectionEntityIds = CurrentSelection();
            }
        }
        else if (!m_filterString.empty())
        {
            // Moved out and cleared, so the next search begins with an empty snapshot. Entities
            // that are not in the snapshot keep their present expansion.
            const auto snapshot = std::move(m_entityExpansionStateBeforeFilter);
            m_entityExpansionStateBeforeFilter.clear();
            for (const auto& [entityId, expanded] : snapshot)
            {
                QueueEntityToExpand(entityId, expanded);
            }
        }
        m_filterString = filter;
        InvalidateFilter();
        // Comes after InvalidateFilter, because it selects just those entities that the fresh
        // result no longer hides.
        RestoreSelectionIfAppropriate();
    }

    // Remembers the selection as a text search does but takes no expansion snapshot; that belongs
    // to the text alone.
    void EntityOutlinerListModel::SearchFilterChanged(const VQStd::vector<ComponentTypeValue>& componentFilters)
    {
        m_isFilterDirty = true;
        if (!componentFilters.empty() && ShouldOverrideUnfilteredSelection())
        {
            m_unfilteredSelectionEntityIds = CurrentSelection();
        }
        m_componentFilters = componentFilters;
        InvalidateFilter();
        RestoreSelectionIfAppropriate();
    }

    void EntityOutlinerListModel::InvalidateFilter()
    {
        // The invalid id stands for the root above the top level, so the walk covers the entire
        // hierarchy.
        FilterEntity(VQ::EntityId());
        m_isFilterDirty = false;
    }

    // Judges the entity alone, without its children. Text, lock state, visibility and component
    // types must all agree, though among several types one match is enough.
    bool EntityOutlinerListModel::PassesOwnFilter(const VQ::EntityId& entityId)
    {
        bool passes = true;
        if (!m_filterString.empty())
        {
            VQStd::string name;
            EditorEntityInfoRequestBus::EventResult(name, entityId, &EditorEntityInfoRequests::GetName);
            // The largest 64-bit number has 20 digits, so 32 characters hold it with its
            // terminator.
            char idText[32];
            std::snprintf(idText, sizeof idText, "%" PRIu64, VQ::u64(entityId));
            // A name matches on any part, an id only as a whole: "12" finds an entity named
            // "Box12" but not the one with id 123.
            passes = VQ::StringFunc::Find(name, m_filterString) != VQStd::string::npos || m_filterString == idText;
            if (passes)
            {
                QueueEntityUpdate(entityId);
            }
        }

        if (passes)
        {
            unsigned states = 0;
            bool hasTypeFilter = false;
            for (const ComponentTypeValue& filter : m_componentFilters)
            {
                if (filter.m_globalVal >= 0)
                {
                    // Values of 4 and above set no bit and so do not restrict the result. The test
                    // also keeps the shift within the width of the type.
                    states |= filter.m_globalVal < 4 ? (1u << filter.m_globalVal) : 0u;
                }
                else
                {
                    hasTypeFilter = true;
                }
            }
            // Asking for both sides of a state asks for neither.
            if ((states & (Unlocked | Locked)) == (Unlocked | Locked))
            {
                states &= ~(Unlocked | Locked);
            }
            if ((states & (Visible | Hidden)) == (Visible | Hidden))
            {
                states &= ~(Visible | Hidden);
            }
            // At most one bit of each pair is left by now, so testing one of them settles which
            // side was asked for.
            if (states & (Unlocked | Locked))
            {
                // An entity that gives no answer counts as unlocked. In the same way it counts as
                // hidden in the visibility test below.
                bool locked = false;
                EditorLockComponentRequestBus::EventResult(locked, entityId, &EditorLockComponentRequests::GetLocked);
                passes = (states & Locked) ? locked : !locked;
            }
            if (passes && (states & (Visible | Hidden)))
            {
                bool visible = false;
                EditorVisibilityRequestBus::EventResult(visible, entityId, &EditorVisibilityRequests::GetVisibilityFlag);
                passes = (states & Visible) ? visible : !visible;
            }
            if (passes && hasTypeFilter)
            {
                passes = std::any_of(m_componentFilters.begin(), m_componentFilters.end(),
                    [&entityId](const ComponentTypeValue& filter)
                    { return filter.m_globalVal < 0 && EntityHasComponentOfType(entityId, filter.m_uuid, true, true); });
            }
        }
        return passes;
    }

    // Returns whether the entity or any descendant passes, and records the state of each entity it
    // meets. A parent of a match thus stays visible: with A above B above C and a match on C
    // alone, all three pass.
    bool EntityOutlinerListModel::FilterEntity(const VQ::EntityId& entityId)
    {
        // A stack of its own rather than recursion: a hierarchy as deep as a long imported chain of joints must not
        // run out of the thread's stack. Each entity is met once, so a parent loop (parent links come from stored
        // data) ends the walk instead of trapping it. The order is that of a recursive walk: an entity's own test
        // before its children's, its result recorded after theirs.
        struct Frame
        {
            VQ::EntityId m_entity;
            bool m_passes = false;
            EntityIdList m_children;
            std::size_t m_next = 0;
        };
        VQStd::unordered_set<VQ::EntityId> seen;
        VQStd::vector<Frame> pending;
        // Marks the entity as seen on entry, before its children are looked at, so a loop back to
        // it finds it already there.
        const auto enter = [this, &seen, &pending](const VQ::EntityId& entity)
        {
            seen.insert(entity);
            Frame frame;
            frame.m_entity = entity;
            frame.m_passes = PassesOwnFilter(entity);
            EditorEntityInfoRequestBus::EventResult(frame.m_children, entity, &EditorEntityInfoRequests::GetChildren);
            pending.push_back(std::move(frame));
        };
        enter(entityId);
        bool passes = false;
        while (!pending.empty())
        {
            Frame& frame = pending.back();
            if (frame.m_next < frame.m_children.size())
            {
                // Every child is visited, so each one's state is recorded.
                const VQ::EntityId child = frame.m_children[frame.m_next++];
                if (!seen.count(child))
                {
                    // Pushing may reallocate the stack and leave the frame reference dangling.
                    // That is why the child is held by value and the loop starts over afterwards.
                    enter(child);
                }
                continue;
            }
            const VQ::EntityId entity = frame.m_entity;
            passes = frame.m_passes;
            pending.pop_back();
            // Read before the new state overwrites it; it tells an entity that has just reappeared
            // from one that was visible all along.
            const bool wasFilteredOut = IsFiltered(entity);
            m_entityFilteredState[entity] = !passes;
            if (passes && wasFilteredOut && IsExpanded(entity))
            {
                QueueEntityToExpand(entity, true);
            }
            if (!pending.empty())
            {
                // Hands a pass up to the parent frame. The starting entity is popped last, so
                // passes ends up as its result.
                pending.back().m_passes = pending.back().m_passes || passes;
            }
        }
        return passes;
    }

    // Tells a new selection from one that merely shrank because rows were hidden. With A and B
    // cached and B hidden, a selection of A changes nothing. An empty selection while A is still
    // visible cannot come from hiding, so the cache is outdated.
    bool EntityOutlinerListModel::ShouldOverrideUnfilteredSelection()
    {
        const EntityIdList current = CurrentSelection();
        const EntityIdList& cached = m_unfilteredSelectionEntityIds;
        if (current.size() > cached.size())
        {
            return true;
        }
        for (const VQ::EntityId& entityId : current)
        {
            if (!Contains(cached, entityId))
            {
                return true;
            }
        }
        if (current.empty() && !cached.empty())
        {
            return std::any_of(cached.begin(), cached.end(), [this](const VQ::EntityId& entityId) { return !IsFiltered(entityId); });
        }
        return false;
    }

    void EntityOutlinerListModel::CacheSelectionIfAppropriate()
    {
        if (ShouldOverrideUnfilteredSelection())
        {
            m_unfilteredSelectionEntityIds = CurrentSelection();
        }
    }

    void EntityOutlinerListModel::RestoreSelectionIfAppropriate()
    {
        if (!m_unfilteredSelectionEntityIds.empty())
        {
            // A copy, because selecting can clear the member through AfterEntitySelectionChanged
            // in the middle of the loop.
            const EntityIdList cached = m_unfilteredSelectionEntityIds;
            for (const VQ::EntityId& entityId : cached)
            {
                if (!IsFiltered(entityId))
                {
                    ToolsApplicationRequestBus::Broadcast(&ToolsApplicationRequests::MarkEntitySelected, entityId);
                }
            }
            // Selecting may have cleared the cache through AfterEntitySelectionChanged.
            m_unfilteredSelectionEntityIds = cached;
        }
        // Without a filter the cache has done its work; kept longer, it could bring an old
        // selection back in a later search.
        if (!HasActiveFilter())
        {
            m_unfilteredSelectionEntityIds.clear();
        }
    }

    // Ignores both lists and compares the live selection with the cache, so changes that filtering
    // itself explains leave the cache alone.
    void EntityOutlinerListModel::AfterEntitySelectionChanged(const EntityIdList&, const EntityIdList&)
    {
        if (!m_unfilteredSelectionEntityIds.empty() && ShouldOverrideUnfilteredSelection())
        {
            m_unfilteredSelectionEntityIds.clear();
        }
    }
} // namespace VqToolsFramework
