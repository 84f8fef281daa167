/*
 * Keeps what the model knows of one entity: parent, children, sort index, name, flags and how it
 * differs from its slice ancestor. Connect reads this from the entity's components and joins the
 * entity's buses. From then on handlers update the cached value and announce it, and API setters
 * change the entity itself inside an undo batch. Override handlers compare the live entity with a
 * private clone of its ancestor and, when the entity gains its first or loses its last override,
 * tell the entries above through the model's request bus. Listeners may destroy an entry during an
 * announcement, so handlers that continue afterwards watch for that.
 */
#include <VqToolsFramework/Entity/EditorEntityModel.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>
#include <VqToolsFramework/Slice/SliceUtilities.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponent.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqFramework/Entity/SliceEntityOwnershipServiceBus.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>
#include <VqCore/Slice/SliceAsset.h>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        // Lets the hash tables hold four elements per bucket on average before they grow, so 40
        // children fit in 10 buckets. That keeps the tables of each entry small at the price of
        // longer chains.
        constexpr float MaxHashLoadFactor = 4.0f;
        // The bits UpdateSliceInfo clears and derives again on each run. Override bits must stay
        // outside this mask, or a refresh would drop them without telling the ancestors.
        constexpr VQ::u8 SliceInstanceFlags = 0x07;

        // If nothing answers for the entity, the default-constructed address comes back, so a
        // caller must check it before following its reference or instance.
        VQ::SliceComponent::SliceInstanceAddress GetOwningSlice(VQ::EntityId entityId)
        {
            VQ::SliceComponent::SliceInstanceAddress address;
            VqFramework::SliceEntityRequestBus::EventResult(address, entityId, &VqFramework::SliceEntityRequests::GetOwningSlice);
            return address;
        }

        // Two empty addresses are not the same instance: their references compare equal, but the
        // null instances make the result false. Instances are compared by id, not by pointer.
        bool SameSliceInstance(const VQ::SliceComponent::SliceInstanceAddress& lhs, const VQ::SliceComponent::SliceInstanceAddress& rhs)
        {
            return lhs.GetReference() == rhs.GetReference() && lhs.GetInstance() && rhs.GetInstance()
                && lhs.GetInstance()->GetId() == rhs.GetInstance()->GetId();
        }

        void RefreshHostVisualization(VQ::EntityId entityId)
        {
            ComponentEntityEditorRequestBus::Event(entityId, &ComponentEntityEditorRequests::RefreshVisualization);
        }

        void RefreshPropertyDisplay(PropertyModificationRefreshLevel level)
        {
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::InvalidatePropertyDisplay, level);
        }
    } // namespace

    EditorEntityModel::EditorEntityModelEntry::~EditorEntityModelEntry()
    {
        // Must come first: a handler further up the stack may be waiting on this flag to learn
        // that its entry is gone and that it may not touch members again.
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileCalling);
        Disconnect();
    }

    // Can be run again on a connected entry, because it drops the old connections first and reads
    // everything anew. The order matters: the parent id is needed for the slice and sort lookups,
    // and the entity and serialize context must be known before UpdateSliceInfo can clone and
    // compare the ancestor.
    void EditorEntityModel::EditorEntityModelEntry::Connect()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::EditorEntityModelEntry::Connect()");
        Disconnect();
        m_childrenWithOverrides.max_load_factor(MaxHashLoadFactor);
        m_childPositions.max_load_factor(MaxHashLoadFactor);
        m_componentExpanded.max_load_factor(MaxHashLoadFactor);

        // Reads the parent and flags and starts answering info requests ahead of the other buses,
        // so queries made during the rest of the setup already reach this entry.
        EntityInfoRequestConnect();
        // Nor the selection: with no host to answer, a reconnected entry is not selected.
        m_isSelected = false;
        ToolsApplicationRequestBus::BroadcastResult(m_isSelected, &ToolsApplicationRequests::IsSelected, m_id);

        // Cleared first because an unanswered broadcast leaves the result untouched, which would
        // keep a pointer from an earlier connection. The root entry finds no entity and so gets an
        // empty name.
        m_entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(m_entity, &VQ::ComponentApplicationRequests::FindEntity, m_id);
        m_name = m_entity ? m_entity->GetName() : VQStd::string();

        m_serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        VQ_Error("EditorEntityModelEntry", m_serializeContext, "Could not retrieve application serialize context.");

        VQ::EntityBus::Handler::BusConnect(m_id);
        EditorEntityLockComponentNotificationBus::Handler::BusConnect(m_id);
        EditorEntityVisibilityNotificationBus::Handler::BusConnect(m_id);
        EntitySelectionEventsBus::Handler::BusConnect(m_id);
        EditorEntityAPIBus::Handler::BusConnect(m_id);
        EditorInspectorComponentNotificationBus::Handler::BusConnect(m_id);
        PropertyEditorEntityChangeNotificationBus::Handler::BusConnect(m_id);

        UpdateSliceInfo();
        // Takes the current sort index silently; connecting is not a reorder, so listeners get no
        // begin and end pair.
        UpdateOrderInfo(false);
        // Set only after the state is complete. SetName relies on this flag to see whether the
        // entry was disconnected while listeners ran.
        m_isConnected = true;
        RefreshHostVisualization(m_id);
    }

    // Stops the entry from hearing and answering, but keeps its children and their positions, so
    // an entry connected again still lists them.
    void EditorEntityModel::EditorEntityModelEntry::Disconnect()
    {
        m_isConnected = false;
        // Forgetting the source id forces the next UpdateSliceInfo to clone the ancestor and
        // detect overrides again, even if the ancestor is the same entity as before.
        m_ancestorCloneSourceId = VQ::EntityId();
        PropertyEditorEntityChangeNotificationBus::Handler::BusDisconnect();
        EditorInspectorComponentNotificationBus::Handler::BusDisconnect();
        EditorEntityInfoRequestBus::Handler::BusDisconnect();
        EditorEntityAPIBus::Handler::BusDisconnect();
        EntitySelectionEventsBus::Handler::BusDisconnect();
        EditorEntityVisibilityNotificationBus::Handler::BusDisconnect();
        EditorEntityLockComponentNotificationBus::Handler::BusDisconnect();
        VQ::EntityBus::Handler::BusDisconnect();
    }

    void EditorEntityModel::EditorEntityModelEntry::EntityInfoRequestConnect()
    {
        // Stays invalid when no transform answers, which places the entity at the top level.
        m_parentId = VQ::EntityId();
        VQ::TransformBus::EventResult(m_parentId, m_id, &VQ::TransformInterface::GetParentId);
        // Unanswered, the flags are those of an entity without these components, not the ones read last time.
        m_isVisible = true;
        m_isLocked = false;
        EditorVisibilityRequestBus::EventResult(m_isVisible, m_id, &EditorVisibilityRequests::GetVisibilityFlag);
        EditorLockComponentRequestBus::EventResult(m_isLocked, m_id, &EditorLockComponentRequests::GetLocked);
        // Joined only after the values above are read, so a first query cannot see those of an
        // earlier connection.
        EditorEntityInfoRequestBus::Handler::BusConnect(m_id);
    }

    bool EditorEntityModel::EditorEntityModelEntry::HasChild(VQ::EntityId childId) const
    {
        return m_childPositions.count(childId) != 0;
    }

    // Positions below the index are still right after an insertion or removal there, so only the
    // tail is rewritten. Every change of m_children has to be followed by this, since lookups
    // trust m_childPositions.
    void EditorEntityModel::EditorEntityModelEntry::RefreshPositionsFrom(VQ::u64 index)
    {
        for (VQ::u64 i = index; i < m_children.size(); ++i)
        {
            m_childPositions[m_children[i]] = i;
        }
    }

    // Keeps m_children ascending by numeric id, which is not the order shown to the user; that
    // comes from the sort components. Adding 5 to [3, 8] finds position 1, gives [3, 5, 8] and
    // rewrites the positions of 5 and 8 to 1 and 2. Adding a listed child changes nothing.
    void EditorEntityModel::EditorEntityModelEntry::AddChild(VQ::EntityId childId)
    {
        if (HasChild(childId))
        {
            return;
        }
        const auto position = std::upper_bound(m_children.begin(), m_children.end(), childId,
            [](const VQ::EntityId& lhs, const VQ::EntityId& rhs) { return VQ::u64(lhs) < VQ::u64(rhs); });
        const VQ::u64 index = static_cast<VQ::u64>(position - m_children.begin());
        m_children.insert(position, childId);
        RefreshPositionsFrom(index);
    }

    void EditorEntityModel::EditorEntityModelEntry::RemoveChild(VQ::EntityId childId)
    {
        const auto found = m_childPositions.find(childId);
        if (found == m_childPositions.end())
        {
            VQ_Assert(false, "Attempted to remove an unknown child");
            return;
        }
        // Copied before the erase, which invalidates the iterator. Removing 5 from [3, 5, 8] uses
        // index 1, and the refresh then moves 8 from position 2 to 1.
        const VQ::u64 index = found->second;
        m_childPositions.erase(found);
        m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
        RefreshPositionsFrom(index);
    }

    VQ::EntityId EditorEntityModel::EditorEntityModelEntry::GetChild(VQ::u64 index) const
    {
        // An index past the end yields the invalid id, so callers can probe without checking the
        // count.
        return index < m_children.size() ? m_children[index] : VQ::EntityId();
    }

    // For a child that is not listed, returns the index AddChild would give it: 5 asked of [3, 8]
    // yields 1. A caller can thus name the row before the insertion, but must use HasChild to
    // learn whether the child is there.
    VQ::u64 EditorEntityModel::EditorEntityModelEntry::GetChildIndex(VQ::EntityId childId) const
    {
        if (const auto found = m_childPositions.find(childId); found != m_childPositions.end())
        {
            return found->second;
        }
        const auto position = std::upper_bound(m_children.begin(), m_children.end(), childId,
            [](const VQ::EntityId& lhs, const VQ::EntityId& rhs) { return VQ::u64(lhs) < VQ::u64(rhs); });
        return static_cast<VQ::u64>(position - m_children.begin());
    }

    // Asks the sort component responsible for the parent, so m_parentId must be up to date.
    // Without an answer the index is 0, which cannot be told from a real first place.
    VQ::u64 EditorEntityModel::EditorEntityModelEntry::GetIndexForSorting() const
    {
        VQ::u64 index = 0;
        EditorEntitySortRequestBus::EventResult(
            index, GetEntityIdForSortInfo(m_parentId), &EditorEntitySortRequests::GetChildEntityIndex, m_id);
        return index;
    }

    // Brackets a changed index with two announcements: during the first, m_sortIndex still holds
    // the old value, and during the second the new one. With notify false, or an unchanged index,
    // the value is stored without a word.
    void EditorEntityModel::EditorEntityModelEntry::UpdateOrderInfo(bool notify)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::EditorEntityModelEntry::UpdateOrderInfo(bool)");
        const VQ::u64 oldIndex = m_sortIndex;
        const VQ::u64 newIndex = GetIndexForSorting();
        const bool changed = notify && newIndex != oldIndex;
        if (changed)
        {
            const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
            EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedOrderBegin, m_parentId, m_id, oldIndex);
            // The listener destroyed this entry, so even storing the index would write to freed
            // memory.
            if (watch.Destroyed())
            {
                return;
            }
        }
        m_sortIndex = newIndex;
        if (changed)
        {
            // Needs no watch, since no member is touched after it.
            EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedOrderEnd, m_parentId, m_id, newIndex);
        }
    }

    // Hands the children over in id order, the order of m_children; where each one lands in the
    // sort order is up to the helper.
    void EditorEntityModel::EditorEntityModelEntry::UpdateChildOrderInfo(bool forceAddToBack)
    {
        for (const VQ::EntityId& childId : m_children)
        {
            AddEntityIdToSortInfo(m_id, childId, forceAddToBack);
        }
    }

    // True only for the topmost entity of an instance that is not itself nested. A nested root
    // carries the subslice bit too and is reported by IsSubsliceRoot instead, so the two never
    // hold at once.
    bool EditorEntityModel::EditorEntityModelEntry::IsSliceRoot() const
    {
        return (m_sliceFlags & SliceFlagEntity) && (m_sliceFlags & SliceFlagRoot) && !(m_sliceFlags & SliceFlagSubslice);
    }

    bool EditorEntityModel::EditorEntityModelEntry::IsSubsliceRoot() const
    {
        return (m_sliceFlags & SliceInstanceFlags) == SliceInstanceFlags;
    }

    // Combines overrides of descendants, recorded by id, with this entity's own changed child
    // list.
    bool EditorEntityModel::EditorEntityModelEntry::HasSliceChildrenOverrides() const
    {
        return !m_childrenWithOverrides.empty() || HasSliceEntityAnyChildrenAddedOrDeleted();
    }

    bool EditorEntityModel::EditorEntityModelEntry::HasSliceAnyOverrides() const
    {
        return HasSliceEntityOverrides() || HasSliceChildrenOverrides();
    }

    // The listed ids are slice roots further down that UpdateCyclicDependencyInfo found in
    // conflict with an ancestor. This entry is part of the cycle only if one of them comes from
    // the same asset: a root of "a.slice" with another "a.slice" root in its list answers true,
    // while an entry merely lying between the two does not.
    bool EditorEntityModel::EditorEntityModelEntry::HasCyclicDependency() const
    {
        if (!IsSliceRoot())
        {
            return false;
        }
        for (const VQ::EntityId& entityId : m_cyclicDependencies)
        {
            VQStd::string sliceAssetName;
            EditorEntityInfoRequestBus::EventResult(sliceAssetName, entityId, &EditorEntityInfoRequests::GetSliceAssetName);
            if (sliceAssetName == m_sliceAssetName)
            {
                return true;
            }
        }
        return false;
    }

    // Keeps each id once, so that a single removal is enough to clear it.
    void EditorEntityModel::EditorEntityModelEntry::AddToCyclicDependencyList(const VQ::EntityId entityId)
    {
        if (std::find(m_cyclicDependencies.begin(), m_cyclicDependencies.end(), entityId) == m_cyclicDependencies.end())
        {
            m_cyclicDependencies.push_back(entityId);
        }
    }

    void EditorEntityModel::EditorEntityModelEntry::RemoveFromCyclicDependencyList(const VQ::EntityId entityId)
    {
        const auto found = std::find(m_cyclicDependencies.begin(), m_cyclicDependencies.end(), entityId);
        if (found != m_cyclicDependencies.end())
        {
            m_cyclicDependencies.erase(found);
        }
    }

    EditorEntityStartStatus EditorEntityModel::EditorEntityModelEntry::GetStartStatus() const
    {
        // Editor-only wins over the entity's own start flag, which may still say active or
        // inactive underneath.
        bool isEditorOnly = false;
        EditorOnlyEntityComponentRequestBus::EventResult(isEditorOnly, m_id, &EditorOnlyEntityComponentRequests::IsEditorOnlyEntity);
        if (isEditorOnly)
        {
            return EditorEntityStartStatus::EditorOnly;
        }
        // The root entry and entries whose entity was not found start active: they have no flag of their own.
        return !m_entity || m_entity->IsRuntimeActiveByDefault() ? EditorEntityStartStatus::StartActive : EditorEntityStartStatus::StartInactive;
    }

    bool EditorEntityModel::EditorEntityModelEntry::IsComponentExpanded(VQ::ComponentId componentId) const
    {
        const auto found = m_componentExpanded.find(componentId);
        // Expanded is the default. Only collapsed components are stored, so an unknown component
        // id answers true and expanding one simply erases its record.
        return found == m_componentExpanded.end() || found->second;
    }

    void EditorEntityModel::EditorEntityModelEntry::SetComponentExpanded(VQ::ComponentId componentId, bool expanded)
    {
        if (expanded)
        {
            m_componentExpanded.erase(componentId);
        }
        else
        {
            m_componentExpanded[componentId] = false;
        }
    }

    void EditorEntityModel::EditorEntityModelEntry::SetName(VQStd::string name)
    {
        if (!m_entity)
        {
            // Only an entity has a name to change; the root entry has none.
            return;
        }
        ScopedUndoBatch undo("Rename Entity via API");
        // Held apart from m_entity so the check below can tell whether the entry still stands for
        // the same entity once listeners of the rename have run.
        VQ::Entity* const renamed = m_entity;
        renamed->SetName(name);
        ScopedUndoBatch::MarkEntityDirty(m_id);
        // A listener of the new name may have taken the entity away (the entry is disconnected then).
        if (m_isConnected && m_entity == renamed && GetEntityById(m_id) == renamed)
        {
            // Does nothing if the entity's own notification has already brought the new name here,
            // because the handler ignores a name equal to the cached one.
            OnEntityNameChanged(renamed->GetName());
        }
    }

    void EditorEntityModel::EditorEntityModelEntry::SetParent(VQ::EntityId parentId)
    {
        const VQ::EntityId oldParentId = GetParent();
        // Checked before the undo batch opens, so setting the same parent leaves no empty step in
        // the undo history.
        if (parentId == oldParentId)
        {
            return;
        }
        ScopedUndoBatch undo("Reparent Entities via API");
        // Both parents are marked along with the entity because a move concerns the child order of
        // each. The helper maps a parent to the entity that keeps that order, which also covers
        // the top level, where the parent id is invalid.
        ScopedUndoBatch::MarkEntityDirty(GetEntityIdForSortInfo(parentId));
        ScopedUndoBatch::MarkEntityDirty(GetEntityIdForSortInfo(oldParentId));
        ScopedUndoBatch::MarkEntityDirty(m_id);
        // Only the transform is asked to change; the cached m_parentId is not written here.
        VQ::TransformBus::Event(m_id, &VQ::TransformInterface::SetParent, parentId);
        // The entity takes over the visibility setting of its new parent, whatever its own was:
        // moved under a parent set to hidden, a visible entity is hidden as well.
        SetEntityVisibility(m_id, IsEntitySetToBeVisible(parentId));
        RefreshHostVisualization(m_id);
        RefreshPropertyDisplay(RefreshValues);
    }

    void EditorEntityModel::EditorEntityModelEntry::SetLockState(bool locked)
    {
        ScopedUndoBatch undo("Set Entity Lock State via API");
        SetEntityLockState(m_id, locked);
    }

    void EditorEntityModel::EditorEntityModelEntry::SetVisibilityState(bool visible)
    {
        ScopedUndoBatch undo("Set Entity Visibility via API");
        SetEntityVisibility(m_id, visible);
    }

    // Editor-only and the start flag are stored separately. Choosing active or inactive also
    // clears editor-only, while choosing editor-only leaves the start flag as it is. An unknown
    // value is reported and changes nothing.
    void EditorEntityModel::EditorEntityModelEntry::SetStartStatus(EditorEntityStartStatus status)
    {
        switch (status)
        {
        case EditorEntityStartStatus::StartActive:
        case EditorEntityStartStatus::StartInactive:
            SetStartActiveStatus(status == EditorEntityStartStatus::StartActive);
            break;
        case EditorEntityStartStatus::EditorOnly:
        {
            {
                // The inner block closes the undo batch before anyone is told, so changes made by
                // listeners do not end up in it.
                ScopedUndoBatch undo("Set EditorOnly via API");
                EditorOnlyEntityComponentRequestBus::Event(m_id, &EditorOnlyEntityComponentRequests::SetIsEditorOnlyEntity, true);
            }
            const bool activeByDefault = !m_entity || m_entity->IsRuntimeActiveByDefault();
            // The start flag has not changed; its present value is sent again so that listeners
            // look at the entity's start state once more.
            EditorEntityRuntimeActivationChangeNotificationBus::Broadcast(
                &EditorEntityRuntimeActivationChangeNotifications::OnEntityRuntimeActivationChanged, m_id, activeByDefault);
            RefreshPropertyDisplay(RefreshEntireTree);
            break;
        }
        default:
            VQ_Error("EditorEntityModel", false, "Invalid Editor Entity Start Status.");
            break;
        }
    }

    void EditorEntityModel::EditorEntityModelEntry::SetStartActiveStatus(bool active)
    {
        {
            ScopedUndoBatch undo("Set Start Status via API");
            // Cleared first, since GetStartStatus would otherwise go on answering editor-only
            // whatever the start flag says.
            EditorOnlyEntityComponentRequestBus::Event(m_id, &EditorOnlyEntityComponentRequests::SetIsEditorOnlyEntity, false);
            if (GetEntityById(m_id))
            {
                // A local copy, because listeners of the broadcast may also destroy this entry,
                // and m_id with it.
                const VQ::EntityId id = m_id;
                EditorEntityRuntimeActivationChangeNotificationBus::Broadcast(
                    &EditorEntityRuntimeActivationChangeNotifications::OnEntityRuntimeActivationChanged, id, active);
                // A listener told of the change may have taken the entity away.
                if (VQ::Entity* entity = GetEntityById(id))
                {
                    // Set after the broadcast, so listeners that need the new state must take it
                    // from the argument; the entity still holds the old one while they run.
                    entity->SetRuntimeActiveByDefault(active);
                }
            }
        }
        RefreshPropertyDisplay(RefreshEntireTree);
    }

    // Reached from the entity's notification, from SetName and from DetectInitialOverrides. The
    // comparison with the cached name makes a repeated call harmless, and the name is stored
    // before the broadcast so that listeners who query the entry get the new one.
    void EditorEntityModel::EditorEntityModelEntry::OnEntityNameChanged(const VQStd::string& name)
    {
        if (name == m_name)
        {
            return;
        }
        m_name = name;
        {
            // A listener may reset the model (a level change), which takes this entry with it.
            const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
            EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedName, m_id, m_name);
            if (watch.Destroyed())
            {
                return;
            }
        }
        if (IsSliceEntity() && m_serializeContext && m_entity && m_ancestorClone)
        {
            // Taken before the bit changes, because ModifyParentsOverriddenChildren works from the
            // difference between the old and the current flags.
            const VQ::u8 previousFlags = m_sliceFlags;
            if (m_name != m_ancestorClone->GetName())
            {
                m_sliceFlags |= SliceFlagNameOverridden;
            }
            else
            {
                m_sliceFlags &= static_cast<VQ::u8>(~SliceFlagNameOverridden);
            }
            ModifyParentsOverriddenChildren(m_id, previousFlags, (m_sliceFlags & SliceFlagOverridesMask) != 0);
        }
    }

    void EditorEntityModel::EditorEntityModelEntry::OnEntityLockFlagChanged(bool locked)
    {
        if (locked == m_isLocked)
        {
            return;
        }
        // Stored before anyone is told, so a listener that asks gets the new state and a repeated
        // notification ends at the check above.
        m_isLocked = locked;
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedLocked, m_id, locked);
        if (watch.Destroyed())
        {
            return;
        }
        // Listeners of this one entity hear of the change after those of the whole model, and only
        // if the entry survived the first round.
        EditorEntityLockComponentNotificationBus::Event(m_id, &EditorEntityLockComponentNotifications::OnEntityLockChanged, locked);
    }

    void EditorEntityModel::EditorEntityModelEntry::OnEntityVisibilityFlagChanged(bool visible)
    {
        if (visible == m_isVisible)
        {
            return;
        }
        // Same order as for the lock flag: store, announce to all, then tell the entity's own
        // listeners if the entry still exists.
        m_isVisible = visible;
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileCalling);
        EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedVisibility, m_id, visible);
        if (watch.Destroyed())
        {
            return;
        }
        EditorEntityVisibilityNotificationBus::Event(m_id, &EditorEntityVisibilityNotifications::OnEntityVisibilityChanged, visible);
    }

    void EditorEntityModel::EditorEntityModelEntry::OnSelected()
    {
        if (!m_isSelected)
        {
            // Nothing of the entry is used after the broadcast, so a listener may destroy it
            // without a watch being needed here.
            m_isSelected = true;
            EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedSelection, m_id, true);
        }
    }

    void EditorEntityModel::EditorEntityModelEntry::OnDeselected()
    {
        if (m_isSelected)
        {
            m_isSelected = false;
            EditorEntityInfoNotificationBus::Broadcast(&EditorEntityInfoNotifications::OnEntityInfoUpdatedSelection, m_id, false);
        }
    }

    // Every override handler depends on this: it vouches for the entity, clone and serialize
    // context pointers they follow. It is false for entities outside a slice and for slice
    // entities whose ancestor could not be cloned.
    bool EditorEntityModel::EditorEntityModelEntry::CanProcessOverrides() const
    {
        return IsSliceEntity() && m_serializeContext && m_entity && m_ancestorClone;
    }

    // The component order is stored in the inspector component, so a new order is treated as a
    // property change of that component. The editor-only and transform handlers below do the same
    // with theirs, and an entity lacking the component is left alone.
    void EditorEntityModel::EditorEntityModelEntry::OnComponentOrderChanged()
    {
        if (!CanProcessOverrides())
        {
            return;
        }
        if (const VQ::Component* inspector = m_entity->FindComponent<Components::EditorInspectorComponent>())
        {
            OnEntityComponentPropertyChanged(inspector->GetId());
        }
    }

    void EditorEntityModel::EditorEntityModelEntry::OnEditorOnlyChanged(bool /*isEditorOnly*/)
    {
        if (!CanProcessOverrides())
        {
            return;
        }
        if (const VQ::Component* editorOnly = m_entity->FindComponent<Components::EditorOnlyEntityComponent>())
        {
            OnEntityComponentPropertyChanged(editorOnly->GetId());
        }
    }

    void EditorEntityModel::EditorEntityModelEntry::OnTransformChanged()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::EditorEntityModelEntry::OnTransformChanged()");
        if (!CanProcessOverrides())
        {
            return;
        }
        if (const VQ::Component* transform = m_entity->FindComponent<Components::TransformComponent>())
        {
            OnEntityComponentPropertyChanged(transform->GetId());
        }
    }

    void EditorEntityModel::EditorEntityModelEntry::OnEntityRuntimeActivationChanged(bool activeOnStart)
    {
        if (!CanProcessOverrides())
        {
            return;
        }
        const VQ::u8 previousFlags = m_sliceFlags;
        // Compares the argument rather than the entity's flag, because the notification is sent
        // before that flag changes.
        if (activeOnStart != m_ancestorClone->IsRuntimeActiveByDefault())
        {
            m_sliceFlags |= SliceFlagStartStateOverridden;
        }
        else
        {
            m_sliceFlags &= static_cast<VQ::u8>(~SliceFlagStartStateOverridden);
        }
        ModifyParentsOverriddenChildren(m_id, previousFlags, (m_sliceFlags & SliceFlagOverridesMask) != 0);
    }

    void EditorEntityModel::EditorEntityModelEntry::OnComponentCompositionChanged(
        const VQ::ComponentId componentId, ComponentCompositionAction action)
    {
        if (!CanProcessOverrides())
        {
            return;
        }
        switch (action)
        {
        case ComponentCompositionAction::Enabled:
        case ComponentCompositionAction::Disabled:
            // Enabling or disabling may create a difference or undo one, so the component is
            // compared with the ancestor's again.
            OnEntityComponentPropertyChanged(componentId);
            break;
        case ComponentCompositionAction::Removed:
            // Dropping a component already on record takes it off the record. One without a
            // recorded difference falls through and is recorded, as its absence now sets the
            // entity apart from its ancestor.
            if (m_overriddenComponents.count(componentId))
            {
                RemoveOverriddenComponent(componentId);
                break;
            }
            [[fallthrough]];
        case ComponentCompositionAction::Added:
            AddOverriddenComponent(componentId);
            break;
        default:
            VQ_Warning("EditorEntityModelEntry", false, "Unknown entity component composition action received");
            break;
        }
    }

    // Call it after updating m_sliceFlags, with the flags from before. Ancestors are told only
    // when the entity goes from no overrides to some or back: with the name already overridden, an
    // overridden component changes nothing for them and the call returns early.
    void EditorEntityModel::EditorEntityModelEntry::ModifyParentsOverriddenChildren(
        VQ::EntityId entityId, VQ::u8 previousFlags, bool hasOverrides)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework,
            "void VqToolsFramework::EditorEntityModel::EditorEntityModelEntry::ModifyParentsOverriddenChildren(VQ::EntityId, VQ::u8, bool)");
        const bool hadOwnOverrides = (previousFlags & SliceFlagOverridesMask) != 0;
        const bool hasOwnOverrides = (m_sliceFlags & SliceFlagOverridesMask) != 0;
        if (hadOwnOverrides == hasOwnOverrides)
        {
            return;
        }
        EntityIdList ancestors;
        // Follows the transforms' parents, not the model's recorded ones. For C under B under A
        // this collects B and A. Meeting the entity itself means the chain is a loop, and the walk
        // ends there.
        VisitParentChain(GetTransformParentId(entityId), GetTransformParentId,
            [&ancestors, entityId](const VQ::EntityId& ancestorId)
            {
                if (ancestorId == entityId)
                {
                    return false;
                }
                ancestors.push_back(ancestorId);
                return true;
            });
        if (hasOverrides)
        {
            EditorEntityModelRequestBus::Broadcast(&EditorEntityModelRequests::AddToChildrenWithOverrides, ancestors, entityId);
        }
        else
        {
            EditorEntityModelRequestBus::Broadcast(&EditorEntityModelRequests::RemoveFromChildrenWithOverrides, ancestors, entityId);
        }
    }

    void EditorEntityModel::EditorEntityModelEntry::AddOverriddenComponent(VQ::ComponentId componentId)
    {
        const VQ::u8 previousFlags = m_sliceFlags;
        m_overriddenComponents.insert(componentId);
        m_sliceFlags |= SliceFlagComponentsOverridden;
        ModifyParentsOverriddenChildren(m_id, previousFlags, true);
        RefreshPropertyDisplay(RefreshValues);
    }

    // The flag stands for the whole set, so it falls only with the last component: after removing
    // one of two, the entity still counts as overridden. Removing an id that is not recorded
    // leaves the set as it was.
    void EditorEntityModel::EditorEntityModelEntry::RemoveOverriddenComponent(VQ::ComponentId componentId)
    {
        const VQ::u8 previousFlags = m_sliceFlags;
        m_overriddenComponents.erase(componentId);
        if (m_overriddenComponents.empty())
        {
            m_sliceFlags &= static_cast<VQ::u8>(~SliceFlagComponentsOverridden);
        }
        ModifyParentsOverriddenChildren(m_id, previousFlags, (m_sliceFlags & SliceFlagOverridesMask) != 0);
        RefreshPropertyDisplay(RefreshValues);
    }

    void EditorEntityModel::EditorEntityModelEntry::RemoveChildAddedDeleted(VQ::ComponentId componentId)
    {
        const VQ::u8 previousFlags = m_sliceFlags;
        m_childAddedDeletedComponents.erase(componentId);
        if (m_childAddedDeletedComponents.empty())
        {
            m_sliceFlags &= static_cast<VQ::u8>(~SliceFlagChildrenAddedOrDeleted);
        }
        ModifyParentsOverriddenChildren(m_id, previousFlags, (m_sliceFlags & SliceFlagOverridesMask) != 0);
        RefreshPropertyDisplay(RefreshValues);
    }

    void EditorEntityModel::EditorEntityModelEntry::OnEntityComponentPropertyChanged(VQ::ComponentId componentId)
    {
        if (!CanProcessOverrides())
        {
            return;
        }
        VQ_PROFILE_SCOPE(VqToolsFramework,
            "void VqToolsFramework::EditorEntityModel::EditorEntityModelEntry::OnEntityComponentPropertyChanged(VQ::ComponentId)");
        const VQ::Component* component = m_entity->FindComponent(componentId);
        const VQ::Component* ancestorComponent = m_ancestorClone->FindComponent(componentId);
        if (SliceUtilities::DoesComponentDifferFromAncestor(component, ancestorComponent, IsSliceRoot(), m_serializeContext))
        {
            const VQ::u8 previousFlags = m_sliceFlags;
            m_overriddenComponents.insert(componentId);
            m_sliceFlags |= SliceFlagComponentsOverridden;
            ModifyParentsOverriddenChildren(m_id, previousFlags, true);
            RefreshPropertyDisplay(RefreshValues);
        }
        else
        {
            // Also reached when the component never differed; the erase then finds nothing and the
            // ancestors hear nothing.
            RemoveOverriddenComponent(componentId);
        }
    }

    // A changed child list counts as children added or deleted, kept apart from the component
    // overrides and under the sort component's id. Without a sort component on both sides there is
    // nothing to compare, and the record stays as it was.
    void EditorEntityModel::EditorEntityModelEntry::OnChildSortOrderChanged()
    {
        if (!CanProcessOverrides())
        {
            return;
        }
        auto* sort = m_entity->FindComponent<Components::EditorEntitySortComponent>();
        if (!sort)
        {
            return;
        }
        auto* ancestorSort = VQ::RttiCast<Components::EditorEntitySortComponent>(m_ancestorClone->FindComponent(sort->GetId()));
        if (!ancestorSort)
        {
            return;
        }
        const EntityOrderArray order = sort->GetChildEntityOrderArray();
        const EntityOrderArray ancestorOrder = ancestorSort->GetChildEntityOrderArray();
        const VQ::SliceComponent::SliceInstanceAddress address = GetOwningSlice(m_id);
        // Lists of different length differ without a look at the ids. The valid address is part of
        // the condition because the loop's map is read from its instance.
        bool matches = address.IsValid() && order.size() == ancestorOrder.size();
        if (matches)
        {
            // The live order holds live ids, the ancestor's the asset's: compare through the instance's map.
            const VQ::SliceComponent::EntityIdToEntityIdMap& liveToAsset = address.GetInstance()->GetEntityIdToBaseMap();
            for (std::size_t i = 0; i < order.size() && matches; ++i)
            {
                if (order[i] != ancestorOrder[i])
                {
                    const auto found = liveToAsset.find(order[i]);
                    // With live order [7, 9], ancestor order [1, 2] and a map of 7 to 1 and 9 to
                    // 2, the lists match; [9, 7] fails at the first element. A child missing from
                    // the map was not in the asset and counts as a difference.
                    matches = found != liveToAsset.end() && found->second == ancestorOrder[i];
                }
            }
        }
        if (matches)
        {
            RemoveChildAddedDeleted(sort->GetId());
        }
        else
        {
            const VQ::u8 previousFlags = m_sliceFlags;
            m_childAddedDeletedComponents.insert(sort->GetId());
            m_sliceFlags |= SliceFlagChildrenAddedOrDeleted;
            ModifyParentsOverriddenChildren(m_id, previousFlags, true);
            RefreshPropertyDisplay(RefreshValues);
        }
    }

    // Builds the override record from nothing, whereas the handlers adjust it one change at a
    // time. UpdateSliceInfo runs it whenever it has made a new ancestor clone. Entities outside a
    // slice return quietly, but a slice entity that cannot be compared is an error.
    void EditorEntityModel::EditorEntityModelEntry::DetectInitialOverrides()
    {
        if (!IsSliceEntity())
        {
            return;
        }
        if (!CanProcessOverrides())
        {
            VQ_Error("EditorEntityModelEntry", false, "Failed to build internal override cache for slice entity %s", m_name.c_str());
            return;
        }
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::EditorEntityModelEntry::DetectInitialOverrides()");
        // Kept for the last step, which has to compare the finished result with what the ancestors
        // were told before the reset.
        const VQ::u8 previousFlags = m_sliceFlags;
        m_sliceFlags &= static_cast<VQ::u8>(~SliceFlagOverridesMask);
        m_overriddenComponents.clear();
        m_childAddedDeletedComponents.clear();

        // Emptying the cached name makes the handler compare the name against the ancestor's.
        m_name.clear();
        OnEntityNameChanged(m_entity->GetName());

        // Already includes the outcome of the name check. If the name is overridden, a differing
        // start state is no transition and the ancestors are not told a second time.
        const VQ::u8 beforeStartState = m_sliceFlags;
        if (m_entity->IsRuntimeActiveByDefault() != m_ancestorClone->IsRuntimeActiveByDefault())
        {
            m_sliceFlags |= SliceFlagStartStateOverridden;
        }
        ModifyParentsOverriddenChildren(m_id, beforeStartState, (m_sliceFlags & SliceFlagOverridesMask) != 0);

        // Components are paired by id, and each pair found is taken out of this map. With ancestor
        // components T and S and live components T and X, X has no partner and is recorded as
        // added, T is compared, and S is left over at the end and recorded as removed.
        VQStd::unordered_map<VQ::ComponentId, const VQ::Component*> ancestorComponents;
        for (const VQ::Component* component : m_ancestorClone->GetComponents())
        {
            ancestorComponents[component->GetId()] = component;
        }
        for (const VQ::Component* component : m_entity->GetComponents())
        {
            const auto found = ancestorComponents.find(component->GetId());
            if (found == ancestorComponents.end())
            {
                m_overriddenComponents.insert(component->GetId()); // added to the instance
                continue;
            }
            if (SliceUtilities::DoesComponentDifferFromAncestor(component, found->second, IsSliceRoot(), m_serializeContext))
            {
                m_overriddenComponents.insert(component->GetId());
            }
            ancestorComponents.erase(found);
        }
        for (const auto& [componentId, component] : ancestorComponents)
        {
            m_overriddenComponents.insert(componentId); // removed from the instance
        }
        if (!m_overriddenComponents.empty())
        {
            m_sliceFlags |= SliceFlagComponentsOverridden;
        }
        // Measured against the flags from before the reset, so overrides that have vanished are
        // reported too. If only the name was overridden and now matches, the steps above went from
        // cleared to cleared and said nothing; this call has the ancestors drop the entity.
        ModifyParentsOverriddenChildren(m_id, previousFlags, (m_sliceFlags & SliceFlagOverridesMask) != 0);
    }

    // Derives the entity's place in its slice from the owning instance and the parent's, so
    // m_parentId must be current. Override bits survive unless the ancestor is cloned anew. For an
    // entity in no slice, the instance bits simply stay cleared.
    void EditorEntityModel::EditorEntityModelEntry::UpdateSliceInfo()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::EditorEntityModelEntry::UpdateSliceInfo()");
        m_sliceFlags &= static_cast<VQ::u8>(~SliceInstanceFlags);
        m_sliceAssetName.clear();

        const VQ::SliceComponent::SliceInstanceAddress address = GetOwningSlice(m_id);
        if (address.IsValid())
        {
            m_sliceFlags |= SliceFlagEntity;
            const VQ::Data::Asset<VQ::SliceAsset>& sliceAsset = address.GetReference()->GetSliceAsset();
            VQ::Data::AssetCatalogRequestBus::BroadcastResult(
                m_sliceAssetName, &VQ::Data::AssetCatalogRequests::GetAssetPathById, sliceAsset.GetId());
            // The catalog knows no path for the asset, so the hint stored with the reference
            // serves as the name that HasCyclicDependency compares.
            if (m_sliceAssetName.empty())
            {
                m_sliceAssetName = sliceAsset.GetHint();
            }

            // The entity is topmost in its instance if its parent belongs to another instance or
            // to none; a parent without a slice has a null instance, which never counts as the
            // same.
            if (!SameSliceInstance(address, GetOwningSlice(m_parentId)))
            {
                m_sliceFlags |= SliceFlagRoot;
            }

            VQ::SliceComponent::EntityAncestorList ancestors;
            address.GetReference()->GetInstanceEntityAncestry(m_id, ancestors, 8);
            // The subslice bit was cleared above, so this asks only whether the root bit was just
            // set. The top of an instance needs no search for nested slices.
            if (!IsSliceRoot())
            {
                for (const VQ::SliceComponent::Ancestor& ancestor : ancestors)
                {
                    // An ancestor from a different slice asset reference means the entity came in
                    // through a nested slice. If it is also the root there, both bits are set,
                    // IsSubsliceRoot becomes true, and further ancestors cannot add anything.
                    if (ancestor.m_sliceAddress.IsValid() && ancestor.m_sliceAddress.GetReference() != address.GetReference())
                    {
                        m_sliceFlags |= SliceFlagSubslice;
                    }
                    if (ancestor.m_entity && SliceUtilities::IsRootEntity(*ancestor.m_entity))
                    {
                        m_sliceFlags |= SliceFlagRoot | SliceFlagSubslice;
                        break;
                    }
                }
            }

            // The clone is made again only for a different ancestor entity. Otherwise the existing
            // clone and the override record, kept current by the handlers, are left as they are.
            if (!ancestors.empty() && ancestors.front().m_entity && ancestors.front().m_entity->GetId() != m_ancestorCloneSourceId)
            {
                const VQ::Entity& ancestorEntity = *ancestors.front().m_entity;
                std::unique_ptr<VQ::Entity> clone = m_serializeContext
                    ? SliceUtilities::CloneSliceEntityForComparison(ancestorEntity, *address.GetInstance(), *m_serializeContext)
                    : nullptr;
                // The entry owns this second copy; the comparison clone is destroyed at the end of
                // the block.
                VQ::Entity* copy = clone ? static_cast<VQ::Entity*>(m_serializeContext->CloneObject(clone.get(), VQ::VqTypeInfo<VQ::Entity>::Uuid()))
                                         : nullptr;
                if (copy)
                {
                    // Both must be in place before detection runs, since CanProcessOverrides
                    // requires the clone.
                    m_ancestorCloneSourceId = ancestorEntity.GetId();
                    m_ancestorClone.reset(copy);
                    DetectInitialOverrides();
                }
                else
                {
                    // Leaves no source on record, so the next UpdateSliceInfo tries the clone
                    // again.
                    m_ancestorCloneSourceId = VQ::EntityId();
                    VQ_Error("EditorEntityModelEntry", false, "Failed to build internal override cache for slice entity %s", m_name.c_str());
                }
            }
        }

        UpdateCyclicDependencyInfo();
    }

    // Walks up the model's recorded parents to the nearest slice root that this entity's slice may
    // not be placed under. Every entry passed, that root included, then lists this entity: for C
    // under B under A with the conflict at A, both B and A list C. Without a conflict nobody is
    // told. It only adds ids; taking them out is left to RemoveFromCyclicDependencyList.
    void EditorEntityModel::EditorEntityModelEntry::UpdateCyclicDependencyInfo()
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "void VqToolsFramework::EditorEntityModel::EditorEntityModelEntry::UpdateCyclicDependencyInfo()");
        if (!IsSliceRoot())
        {
            return;
        }
        const VQ::SliceComponent::SliceInstanceAddress address = GetOwningSlice(m_id);
        EntityIdList visited;
        VisitParentChain(m_parentId, GetModelParentId,
            [this, &address, &visited](const VQ::EntityId& ancestorId)
            {
                // The chain has led back to this entity, so it is a loop; going on would visit the
                // same entries again.
                if (ancestorId == m_id)
                {
                    return false;
                }
                // Recorded before the test, so that the conflicting ancestor itself is among those
                // told.
                visited.push_back(ancestorId);
                bool isSliceRoot = false;
                EditorEntityInfoRequestBus::EventResult(isSliceRoot, ancestorId, &EditorEntityInfoRequests::IsSliceRoot);
                if (isSliceRoot && !SliceUtilities::CheckSliceAdditionCyclicDependencySafe(address, GetOwningSlice(ancestorId)))
                {
                    for (const VQ::EntityId& visitedId : visited)
                    {
                        EditorEntityInfoRequestBus::Event(visitedId, &EditorEntityInfoRequests::AddToCyclicDependencyList, m_id);
                    }
                    return false;
                }
                return true;
            });
    }
} // namespace VqToolsFramework
