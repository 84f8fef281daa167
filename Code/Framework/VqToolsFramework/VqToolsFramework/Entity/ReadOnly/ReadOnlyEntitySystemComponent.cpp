#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntitySystemComponent.h>

#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityBus.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqToolsFramework
{
    ReadOnlyEntitySystemComponent::~ReadOnlyEntitySystemComponent()
    {
        // Destroyed while active: the published pointers would outlive the component.
        if (VQ::Interface<ReadOnlyEntityPublicInterface>::Get() == this)
        {
            VQ::Interface<ReadOnlyEntityPublicInterface>::Unregister(this);
        }
        if (VQ::Interface<ReadOnlyEntityQueryInterface>::Get() == this)
        {
            VQ::Interface<ReadOnlyEntityQueryInterface>::Unregister(this);
        }
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
    }

    void ReadOnlyEntitySystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ReadOnlyEntitySystemComponent, VQ::Component>()->Version(1);
        }
    }

    void ReadOnlyEntitySystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32("ReadOnlyEntityService"));
    }

    void ReadOnlyEntitySystemComponent::Activate()
    {
        // A refusal leaves the slot to the instance that holds it.
        VQ::Interface<ReadOnlyEntityQueryInterface>::Register(this);
        VQ::Interface<ReadOnlyEntityPublicInterface>::Register(this);
        EditorEntityContextNotificationBus::Handler::BusConnect();
    }

    void ReadOnlyEntitySystemComponent::Deactivate()
    {
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        VQ::Interface<ReadOnlyEntityPublicInterface>::Unregister(this);
        VQ::Interface<ReadOnlyEntityQueryInterface>::Unregister(this);
        // Stopped, the component hears neither a level's reset nor a decider's refresh (it is unpublished), so
        // what it cached so far may be wrong by the next activation: that one asks afresh.
        VQStd::unordered_map<VQ::EntityId, bool>().swap(m_readOnlyStates);
        ++m_resets;
    }

    bool ReadOnlyEntitySystemComponent::IsReadOnly(const VQ::EntityId& entityId)
    {
        if (!entityId.IsValid())
        {
            return false;
        }
        if (const auto cached = m_readOnlyStates.find(entityId); cached != m_readOnlyStates.end())
        {
            return cached->second;
        }
        // Not read-only until the deciders say so: a decider that asks about the same entity meanwhile gets
        // that answer instead of asking the deciders again, and again, without end.
        m_readOnlyStates.emplace(entityId, false);
        return QueryReadOnlyStateForEntity(entityId);
    }

    void ReadOnlyEntitySystemComponent::RefreshReadOnlyState(const EntityIdList& entityIds)
    {
        // A decider or listener may reset the context meanwhile: the rest of the ids are the old level's, and
        // caching them would answer for the next level without asking.
        const VQ::u64 resets = m_resets;
        for (const VQ::EntityId& entityId : entityIds)
        {
            if (m_resets != resets)
            {
                return;
            }
            RefreshEntity(entityId);
        }
    }

    void ReadOnlyEntitySystemComponent::RefreshReadOnlyStateForAllEntities()
    {
        // The ids are taken first: a decider or listener that asks about a new
        // entity meanwhile adds to the cache, which must not move under the walk.
        EntityIdList cachedIds;
        cachedIds.reserve(m_readOnlyStates.size());
        for (const auto& [entityId, readOnly] : m_readOnlyStates)
        {
            cachedIds.push_back(entityId);
        }
        RefreshReadOnlyState(cachedIds);
    }

    struct ReadOnlyEntitySystemComponent::Announcement
    {
        VQ::EntityId m_entityId;
        Announcement* m_outer = nullptr;
        bool m_overtaken = false;
    };

    void ReadOnlyEntitySystemComponent::RefreshEntity(const VQ::EntityId& entityId)
    {
        const bool wasReadOnly = m_readOnlyStates.try_emplace(entityId, false).first->second;
        const VQ::u64 resets = m_resets;
        const bool isReadOnly = QueryReadOnlyStateForEntity(entityId);
        if (m_resets == resets && isReadOnly != wasReadOnly)
        {
            Announcement announcement{ entityId, m_innermostAnnouncement };
            for (Announcement* outer = m_innermostAnnouncement; outer; outer = outer->m_outer)
            {
                outer->m_overtaken = outer->m_overtaken || outer->m_entityId == entityId;
            }
            m_innermostAnnouncement = &announcement;
            ReadOnlyEntityPublicNotificationBus::Broadcast(
                [&announcement, isReadOnly](ReadOnlyEntityPublicNotifications* handler)
                {
                    if (!announcement.m_overtaken)
                    {
                        handler->OnReadOnlyEntityStatusChanged(announcement.m_entityId, isReadOnly);
                    }
                });
            m_innermostAnnouncement = announcement.m_outer;
        }
    }

    void ReadOnlyEntitySystemComponent::OnPrepareForContextReset()
    {
        VQStd::unordered_map<VQ::EntityId, bool>().swap(m_readOnlyStates);
        ++m_resets;
    }

    bool ReadOnlyEntitySystemComponent::QueryReadOnlyStateForEntity(const VQ::EntityId& entityId)
    {
        bool isReadOnly = false;
        const VQ::u64 resets = m_resets;
        ReadOnlyEntityQueryRequestBus::Broadcast(&ReadOnlyEntityQueryRequests::IsReadOnly, entityId, isReadOnly);
        if (m_resets == resets)
        {
            m_readOnlyStates[entityId] = isReadOnly;
        }
        return isReadOnly;
    }
} // namespace VqToolsFramework
