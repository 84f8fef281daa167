/*
 * Keeps one record for each entity a viewport reports, sorted by id, and answers indexed reads
 * from those records. CalculateVisibleEntityDatas compares the viewport's report with the last one
 * and, when they differ, drops the records that left, queries the services for the new ones and
 * sorts again. Between rebuilds, bus handlers find the record of the entity an event concerns by
 * binary search and overwrite a single field in it. The sort order and the one-record-per-id rule
 * therefore carry both paths, and code that adds records has to restore them before it returns. A
 * cache that was moved from has no storage and acts as empty.
 */
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>

#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/Viewport/ViewportMessages.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <iterator>

namespace VqToolsFramework
{
    // Storage behind the cache's unique_ptr. A move hands over the whole block and leaves the
    // source with null, which is why several methods test m_impl first.
    struct EditorVisibleEntityDataCacheImpl
    {
        // A rebuild assigns this list afresh, then sorts it and removes duplicates before reading
        // it, so its order need not hold between rebuilds.
        VQStd::vector<VQ::EntityId> m_sortedVisibleEntityIds;
        // The last report exactly as the viewport gave it, with its order and repeats, so that the
        // next one can be compared without sorting.
        VQStd::vector<VQ::EntityId> m_foundVisibleEntityIds;
        // Sorted by EntityDataLess with one entry per id whenever a public method returns. Lookups
        // search it by halves and would miss entries if the order were broken.
        VQStd::vector<EntityData> m_visibleEntityDatas;
    };

    namespace
    {
        bool EntityDataLess(const EntityData& lhs, const EntityData& rhs)
        {
            // Ids are ordered by their numeric value. The idLess lambda in
            // CalculateVisibleEntityDatas has to give the same order, because it is applied to ids
            // taken from entries sorted with this one.
            return static_cast<VQ::u64>(lhs.m_entityId) < static_cast<VQ::u64>(rhs.m_entityId);
        }

        //! An entry that only names the entity, to search the sorted entries with.
        EntityData EntityDataWithId(VQ::EntityId entityId)
        {
            // The other fields keep their defaults; EntityDataLess reads only the id, so they
            // cannot affect a search.
            EntityData key;
            key.m_entityId = entityId;
            return key;
        }

        bool IsEntityIconHidden(VQ::EntityId entityId)
        {
            bool iconHidden = false;
            EditorEntityIconComponentRequestBus::EventResult(iconHidden, entityId, &EditorEntityIconComponentRequests::IsEntityIconHiddenInViewport);
            return iconHidden;
        }

        bool IsInFocusSubTree(const FocusModeInterface& focusMode, VQ::EntityId entityId)
        {
            return focusMode.IsInFocusSubTree(entityId);
        }

        VQStd::vector<VQ::EntityId> GetAllDescendants(VQ::EntityId entityId)
        {
            VQStd::vector<VQ::EntityId> descendants;
            VQ::TransformBus::EventResult(descendants, entityId, &VQ::TransformInterface::GetAllDescendants);
            return descendants;
        }

        // Builds a complete entry by querying the services. It serves new entries and the refresh
        // after undo or redo; the notification handlers change single fields instead.
        EntityData EntityDataFromEntityId(VQ::EntityId entityId)
        {
            EntityData entityData;
            entityData.m_entityId = entityId;

            bool editorEntity = false;
            EditorEntityContextRequestBus::BroadcastResult(editorEntity, &EditorEntityContextRequests::IsEditorEntity, entityId);
            if (editorEntity)
            {
                // Starting values for the two queries below: unless an answer overwrites them, the
                // entity counts as not visible and so cannot be individually selected.
                entityData.m_visible = false;
                entityData.m_locked = false;
                EditorEntityInfoRequestBus::EventResult(entityData.m_visible, entityId, &EditorEntityInfoRequests::IsVisible);
                EditorEntityInfoRequestBus::EventResult(entityData.m_locked, entityId, &EditorEntityInfoRequests::IsLocked);
                entityData.m_iconHidden = IsEntityIconHidden(entityId);
            }
            else
            {
                // Not ours to edit: an entry that is never individually selectable.
                entityData.m_visible = true;
                // The lock is what rules selection out here, since the visible flag stays true.
                entityData.m_locked = true;
                entityData.m_iconHidden = true;
            }

            const auto* focusMode = VQ::Interface<FocusModeInterface>::Get();
            // The two services default in opposite directions: without a focus service the entity
            // is out of focus and not selectable, while without a container service nothing counts
            // as closed off.
            entityData.m_inFocus = focusMode && IsInFocusSubTree(*focusMode, entityId);

            const auto* containerEntity = VQ::Interface<ContainerEntityInterface>::Get();
            entityData.m_descendantOfClosedContainer = containerEntity && containerEntity->IsUnderClosedContainerEntity(entityId);

            entityData.m_worldFromLocal = VQ::Transform::CreateIdentity();
            VQ::TransformBus::EventResult(entityData.m_worldFromLocal, entityId, &VQ::TransformInterface::GetWorldTM);

            entityData.m_selected = false;
            ToolsApplicationRequestBus::BroadcastResult(entityData.m_selected, &ToolsApplicationRequests::IsSelected, entityId);

            // No service is asked for the accent. A built entry starts at None and gets its accent
            // from OnAccentTypeChanged.
            entityData.m_accent = ComponentEntityAccentType::None;
            return entityData;
        }
    } // namespace

    EditorVisibleEntityDataCache::EditorVisibleEntityDataCache()
        : m_impl(std::make_unique<EditorVisibleEntityDataCacheImpl>())
    {
        Connect();
    }

    // Disconnects while m_impl still exists, since the handlers write into the entries it owns.
    EditorVisibleEntityDataCache::~EditorVisibleEntityDataCache()
    {
        Disconnect();
    }

    // The entries move across without being queried again. Bus connections belong to the object
    // and not to m_impl, so the source is disconnected and this object connects itself.
    EditorVisibleEntityDataCache::EditorVisibleEntityDataCache(EditorVisibleEntityDataCache&& other) noexcept
        : m_impl(std::move(other.m_impl))
    {
        other.Disconnect();
        Connect();
    }

    EditorVisibleEntityDataCache& EditorVisibleEntityDataCache::operator=(EditorVisibleEntityDataCache&& other) noexcept
    {
        // Self-assignment leaves both the entries and the connections as they are.
        if (this != &other)
        {
            m_impl = std::move(other.m_impl);
            other.Disconnect();
            Connect();
        }
        return *this;
    }

    void EditorVisibleEntityDataCache::Connect()
    {
        EditorEntityVisibilityNotificationBus::Router::BusRouterConnect();
        EditorEntityLockComponentNotificationBus::Router::BusRouterConnect();
        VQ::TransformNotificationBus::Router::BusRouterConnect();
        EditorComponentSelectionNotificationsBus::Router::BusRouterConnect();
        EntitySelectionEventsBus::Router::BusRouterConnect();
        EditorEntityIconComponentNotificationBus::Router::BusRouterConnect();
        // Connecting is idempotent, so a move into a listening cache does not connect it twice.
        if (!ToolsApplicationEventBus::Handler::BusIsConnected())
        {
            ToolsApplicationEventBus::Handler::BusConnect();
        }
        // The container and focus buses are addressed by entity context, unlike the routers above,
        // which connect without an id.
        const VQ::Uuid entityContextId = GetEntityContextId();
        ContainerEntityNotificationBus::Handler::BusConnect(entityContextId);
        FocusModeNotificationBus::Handler::BusConnect(entityContextId);
    }

    // Undoes Connect in reverse order. It does not touch m_impl, so it also works on a cache that
    // was moved from.
    void EditorVisibleEntityDataCache::Disconnect()
    {
        FocusModeNotificationBus::Handler::BusDisconnect();
        ContainerEntityNotificationBus::Handler::BusDisconnect();
        ToolsApplicationEventBus::Handler::BusDisconnect();
        EditorEntityIconComponentNotificationBus::Router::BusRouterDisconnect();
        EntitySelectionEventsBus::Router::BusRouterDisconnect();
        EditorComponentSelectionNotificationsBus::Router::BusRouterDisconnect();
        VQ::TransformNotificationBus::Router::BusRouterDisconnect();
        EditorEntityLockComponentNotificationBus::Router::BusRouterDisconnect();
        EditorEntityVisibilityNotificationBus::Router::BusRouterDisconnect();
    }

    size_t EditorVisibleEntityDataCache::VisibleEntityDataCount() const
    {
        // Zero for a cache that was moved from, so a loop bounded by this count never reaches the
        // getters below, which dereference m_impl without a test.
        return m_impl ? m_impl->m_visibleEntityDatas.size() : 0;
    }

    VQ::Vector3 EditorVisibleEntityDataCache::GetVisibleEntityPosition(size_t index) const
    {
        return m_impl->m_visibleEntityDatas.at(index).m_worldFromLocal.GetTranslation();
    }

    // The reference points into the entry vector. CalculateVisibleEntityDatas and AddEntityIds may
    // move or reallocate entries, so copy the transform to keep it across those calls.
    const VQ::Transform& EditorVisibleEntityDataCache::GetVisibleEntityTransform(size_t index) const
    {
        return m_impl->m_visibleEntityDatas.at(index).m_worldFromLocal;
    }

    VQ::EntityId EditorVisibleEntityDataCache::GetVisibleEntityId(size_t index) const
    {
        return m_impl->m_visibleEntityDatas.at(index).m_entityId;
    }

    ComponentEntityAccentType EditorVisibleEntityDataCache::GetVisibleEntityAccent(size_t index) const
    {
        return m_impl->m_visibleEntityDatas.at(index).m_accent;
    }

    bool EditorVisibleEntityDataCache::IsVisibleEntityLocked(size_t index) const
    {
        return m_impl->m_visibleEntityDatas.at(index).m_locked;
    }

    bool EditorVisibleEntityDataCache::IsVisibleEntityVisible(size_t index) const
    {
        return m_impl->m_visibleEntityDatas.at(index).m_visible;
    }

    bool EditorVisibleEntityDataCache::IsVisibleEntitySelected(size_t index) const
    {
        return m_impl->m_visibleEntityDatas.at(index).m_selected;
    }

    bool EditorVisibleEntityDataCache::IsVisibleEntityIconHidden(size_t index) const
    {
        return m_impl->m_visibleEntityDatas.at(index).m_iconHidden;
    }

    bool EditorVisibleEntityDataCache::IsVisibleEntityIndividuallySelectableInViewport(size_t index) const
    {
        const EntityData& entityData = m_impl->m_visibleEntityDatas.at(index);
        // The icon state plays no part: an entity with a hidden icon can still be selectable.
        return entityData.m_visible && !entityData.m_locked && entityData.m_inFocus && !entityData.m_descendantOfClosedContainer;
    }

    bool EditorVisibleEntityDataCache::IsVisibleEntityInFocusSubTree(size_t index) const
    {
        return m_impl->m_visibleEntityDatas.at(index).m_inFocus;
    }

    std::optional<size_t> EditorVisibleEntityDataCache::GetVisibleEntityIndexFromId(VQ::EntityId entityId) const
    {
        if (!m_impl)
        {
            return std::nullopt;
        }
        const auto& datas = m_impl->m_visibleEntityDatas;
        const auto range = std::equal_range(datas.begin(), datas.end(), EntityDataWithId(entityId), &EntityDataLess);
        // An empty range means the id is absent. With entries 3, 5 and 9, id 5 gives index 1,
        // while id 6 gives an empty range in front of 9 and so no index.
        if (range.first == range.second)
        {
            return std::nullopt;
        }
        return static_cast<size_t>(std::distance(datas.begin(), range.first));
    }

    // The pointer is good only until entries are added, removed or sorted. A null m_impl is
    // covered too, because the index lookup then returns nothing.
    EntityData* EditorVisibleEntityDataCache::FindEntry(VQ::EntityId entityId)
    {
        const std::optional<size_t> index = GetVisibleEntityIndexFromId(entityId);
        return index ? &m_impl->m_visibleEntityDatas[*index] : nullptr;
    }

    // The notifications for one entity do not carry its id as an argument, so it is read from the
    // bus that is dispatching. An entity without an entry yields null and the handler ignores the
    // event.
    template<class Bus>
    EntityData* EditorVisibleEntityDataCache::RoutedEntry()
    {
        const VQ::EntityId* entityId = Bus::GetCurrentBusId();
        return entityId ? FindEntry(*entityId) : nullptr;
    }

    void EditorVisibleEntityDataCache::CalculateVisibleEntityDatas(const VqFramework::ViewportInfo& viewportInfo)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "EditorVisibleEntityDataCache::CalculateVisibleEntityDatas");
        if (!m_impl)
        {
            return;
        }

        // Filled locally so that the previous report survives for the comparison below.
        VQStd::vector<VQ::EntityId> foundEntityIds;
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "CalculateVisibleEntityDatas::FindVisibleEntities");
            ViewportInteraction::EditorEntityViewportInteractionRequestBus::Event(viewportInfo.m_viewportId,
                &ViewportInteraction::EditorEntityViewportInteractionRequests::FindVisibleEntities, foundEntityIds);
        }

        {
            VQ_PROFILE_SCOPE(VqToolsFramework, "CalculateVisibleEntityDatas::EntityIdListsEqual");
            // The comparison depends on order. The same ids in another order go through the
            // rebuild, which then finds nothing to add or remove and leaves the entries unchanged.
            if (foundEntityIds == m_impl->m_foundVisibleEntityIds)
            {
                return;
            }
        }

        VQ_PROFILE_SCOPE(VqToolsFramework, "CalculateVisibleEntityDatas::RebuildVisibleEntityDatas");
        auto& impl = *m_impl;
        // Copied before the next line moves the report away.
        impl.m_sortedVisibleEntityIds = foundEntityIds;
        impl.m_foundVisibleEntityIds = std::move(foundEntityIds);
        const auto idLess = [](VQ::EntityId lhs, VQ::EntityId rhs) { return static_cast<VQ::u64>(lhs) < static_cast<VQ::u64>(rhs); };
        std::sort(impl.m_sortedVisibleEntityIds.begin(), impl.m_sortedVisibleEntityIds.end(), idLess);
        // A viewport may name an entity once per visible part; one entry serves them all, and a second
        // one would miss the notifications that find the first.
        impl.m_sortedVisibleEntityIds.erase(
            std::unique(impl.m_sortedVisibleEntityIds.begin(), impl.m_sortedVisibleEntityIds.end()), impl.m_sortedVisibleEntityIds.end());

        // Taken from the entries and not from the last report, because AddEntityIds may have added
        // ids that no report named. They are already sorted, as set_difference requires.
        VQStd::vector<VQ::EntityId> cachedIds;
        cachedIds.reserve(impl.m_visibleEntityDatas.size());
        for (const EntityData& entityData : impl.m_visibleEntityDatas)
        {
            cachedIds.push_back(entityData.m_entityId);
        }

        // With entries 2, 5, 9 and a report of 9, 3, 5, 5, the sorted list is 3, 5, 9; added
        // becomes 3 and removed becomes 2.
        VQStd::vector<VQ::EntityId> added;
        std::set_difference(impl.m_sortedVisibleEntityIds.begin(), impl.m_sortedVisibleEntityIds.end(), cachedIds.begin(), cachedIds.end(),
            std::back_inserter(added), idLess);
        VQStd::vector<VQ::EntityId> removed;
        std::set_difference(cachedIds.begin(), cachedIds.end(), impl.m_sortedVisibleEntityIds.begin(), impl.m_sortedVisibleEntityIds.end(),
            std::back_inserter(removed), idLess);

        // Entries that stay are not queried again and keep the state the notifications gave them,
        // accent included.
        impl.m_visibleEntityDatas.erase(std::remove_if(impl.m_visibleEntityDatas.begin(), impl.m_visibleEntityDatas.end(),
                                            [&removed, &idLess](const EntityData& entityData)
                                            { return std::binary_search(removed.begin(), removed.end(), entityData.m_entityId, idLess); }),
            impl.m_visibleEntityDatas.end());

        for (VQ::EntityId entityId : added)
        {
            impl.m_visibleEntityDatas.push_back(EntityDataFromEntityId(entityId));
        }
        // New entries were appended at the end, so the order has to be restored before the next
        // lookup.
        std::sort(impl.m_visibleEntityDatas.begin(), impl.m_visibleEntityDatas.end(), &EntityDataLess);
    }

    // Leaves m_foundVisibleEntityIds alone: while the viewport repeats its last report these
    // entries stay, and a changed report drops those it does not name.
    void EditorVisibleEntityDataCache::AddEntityIds(const VQStd::vector<VQ::EntityId>& entityIds)
    {
        if (!m_impl)
        {
            return;
        }
        auto& impl = *m_impl;
        impl.m_sortedVisibleEntityIds.insert(impl.m_sortedVisibleEntityIds.end(), entityIds.begin(), entityIds.end());
        impl.m_visibleEntityDatas.reserve(impl.m_visibleEntityDatas.size() + entityIds.size());
        // Marks the end of the sorted part. Entries appended in the loop lie behind it unsorted,
        // so they are searched one by one. With 4 and 8 held, adding 8, 6, 6 finds 8 in the sorted
        // part, appends 6, and finds the second 6 in the tail.
        const size_t cached = impl.m_visibleEntityDatas.size();
        for (VQ::EntityId entityId : entityIds)
        {
            // Ids already held, or named twice, keep the one entry they have.
            const auto held = [entityId](const EntityData& entityData) { return entityData.m_entityId == entityId; };
            const auto first = impl.m_visibleEntityDatas.begin();
            if (!std::binary_search(first, first + cached, EntityDataWithId(entityId), &EntityDataLess) &&
                std::none_of(first + cached, impl.m_visibleEntityDatas.end(), held))
            {
                impl.m_visibleEntityDatas.push_back(EntityDataFromEntityId(entityId));
            }
        }
        std::sort(impl.m_visibleEntityDatas.begin(), impl.m_visibleEntityDatas.end(), &EntityDataLess);
    }

    // Queries every entry again in place. The ids do not change, so no sort is needed.
    void EditorVisibleEntityDataCache::AfterUndoRedo()
    {
        if (!m_impl)
        {
            return;
        }
        for (EntityData& entityData : m_impl->m_visibleEntityDatas)
        {
            entityData = EntityDataFromEntityId(entityData.m_entityId);
        }
    }

    void EditorVisibleEntityDataCache::OnEntityVisibilityChanged(bool visibility)
    {
        if (EntityData* entityData = RoutedEntry<EditorEntityVisibilityNotificationBus>())
        {
            entityData->m_visible = visibility;
        }
    }

    void EditorVisibleEntityDataCache::OnEntityLockChanged(bool locked)
    {
        if (EntityData* entityData = RoutedEntry<EditorEntityLockComponentNotificationBus>())
        {
            entityData->m_locked = locked;
        }
    }

    void EditorVisibleEntityDataCache::OnTransformChanged(const VQ::Transform& /*local*/, const VQ::Transform& world)
    {
        if (EntityData* entityData = RoutedEntry<VQ::TransformNotificationBus>())
        {
            // The entry stores the world transform, so the local one is ignored.
            entityData->m_worldFromLocal = world;
        }
    }

    void EditorVisibleEntityDataCache::OnAccentTypeChanged(ComponentEntityAccentType accent)
    {
        if (EntityData* entityData = RoutedEntry<EditorComponentSelectionNotificationsBus>())
        {
            entityData->m_accent = accent;
        }
    }

    void EditorVisibleEntityDataCache::OnSelected()
    {
        if (EntityData* entityData = RoutedEntry<EntitySelectionEventsBus>())
        {
            entityData->m_selected = true;
        }
    }

    void EditorVisibleEntityDataCache::OnDeselected()
    {
        if (EntityData* entityData = RoutedEntry<EntitySelectionEventsBus>())
        {
            entityData->m_selected = false;
        }
    }

    void EditorVisibleEntityDataCache::OnEntityIconChanged(const VQ::Data::AssetId& /*entityIconAssetId*/)
    {
        if (EntityData* entityData = RoutedEntry<EditorEntityIconComponentNotificationBus>())
        {
            // The event names an icon asset and not whether the icon is hidden, so that is asked
            // again.
            entityData->m_iconHidden = IsEntityIconHidden(entityData->m_entityId);
        }
    }

    // The open flag is not enough to set the field: a descendant of a container that just opened
    // may still sit under another closed one. Each cached descendant is therefore asked about
    // separately.
    void EditorVisibleEntityDataCache::OnContainerEntityStatusChanged(VQ::EntityId containerEntityId, bool /*open*/)
    {
        const auto* containerEntity = VQ::Interface<ContainerEntityInterface>::Get();
        if (!containerEntity)
        {
            return;
        }
        for (VQ::EntityId descendantId : GetAllDescendants(containerEntityId))
        {
            if (EntityData* entityData = FindEntry(descendantId))
            {
                entityData->m_descendantOfClosedContainer = containerEntity->IsUnderClosedContainerEntity(descendantId);
            }
        }
    }

    void EditorVisibleEntityDataCache::OnEditorFocusChanged(VQ::EntityId previousFocusEntityId, VQ::EntityId newFocusEntityId)
    {
        const auto* focusMode = VQ::Interface<FocusModeInterface>::Get();
        if (!focusMode || !m_impl)
        {
            return;
        }

        // An invalid id has no subtree to walk, so every entry is checked again.
        if (!previousFocusEntityId.IsValid() || !newFocusEntityId.IsValid())
        {
            for (EntityData& entityData : m_impl->m_visibleEntityDatas)
            {
                if (entityData.m_entityId.IsValid())
                {
                    entityData.m_inFocus = IsInFocusSubTree(*focusMode, entityData.m_entityId);
                }
            }
            return;
        }

        // Only the two focus roots and their descendants can change. The set keeps an entity from
        // being handled twice when one root lies inside the other: from 10 with descendants 11 and
        // 12 to 11 with descendant 12, it holds 10, 11 and 12.
        VQStd::unordered_set<VQ::EntityId> affected{ previousFocusEntityId, newFocusEntityId };
        for (VQ::EntityId focusRoot : { previousFocusEntityId, newFocusEntityId })
        {
            for (VQ::EntityId descendantId : GetAllDescendants(focusRoot))
            {
                affected.insert(descendantId);
            }
        }
        for (VQ::EntityId entityId : affected)
        {
            if (EntityData* entityData = FindEntry(entityId))
            {
                entityData->m_inFocus = IsInFocusSubTree(*focusMode, entityId);
            }
        }
    }
} // namespace VqToolsFramework
