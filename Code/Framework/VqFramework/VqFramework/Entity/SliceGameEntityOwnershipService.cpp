#include <VqFramework/Entity/SliceGameEntityOwnershipService.h>

#include <VqFramework/Components/TransformComponent.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>

#include <algorithm>

namespace VqFramework
{
    namespace
    {
        const char* const Window = "SliceGameEntityOwnershipService";
        constexpr VQ::u32 ScopeAttribute = 0x00AF55D3;
    } // namespace

    SliceGameEntityOwnershipService::SliceGameEntityOwnershipService(const EntityContextId& entityContextId, VQ::SerializeContext* serializeContext)
        : SliceEntityOwnershipService(entityContextId, serializeContext)
    {
        m_instantiatingDynamicSlices.max_load_factor(4.0f);
        m_dynamicSlicesToDestroy.max_load_factor(4.0f);
        SliceGameEntityOwnershipServiceRequestBus::Handler::BusConnect();
    }

    SliceGameEntityOwnershipService::~SliceGameEntityOwnershipService()
    {
        *m_alive = false;
        SliceGameEntityOwnershipServiceRequestBus::Handler::BusDisconnect();
        m_dynamicSlicesToDestroy.clear();
        m_instantiatingDynamicSlices.clear();
        SliceInstantiationResultBus::MultiHandler::BusDisconnect();
    }

    void SliceGameEntityOwnershipService::Reflect(VQ::ReflectContext* context)
    {
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->EBus<SliceGameEntityOwnershipServiceRequestBus>("SliceGameEntityOwnershipServiceRequestBus")
                ->Attribute(VQ::Crc32(Attributes::Module), static_cast<const char*>("entity"))
                ->Attribute(VQ::Crc32(ScopeAttribute), Attributes::ScopeFlags::Common)
                ->Event("DestroyDynamicSliceByEntity", &SliceGameEntityOwnershipServiceRequests::DestroyDynamicSliceByEntity);
        }
    }

    void SliceGameEntityOwnershipService::Reset()
    {
        // Only what was pending before the reset goes with it: a listener of the reset may spawn the new world's
        // first slices, whose requests must stay.
        VQStd::vector<SliceInstantiationTicket> before;
        before.reserve(m_instantiatingDynamicSlices.size());
        for (const auto& [ticket, info] : m_instantiatingDynamicSlices)
        {
            before.push_back(ticket);
        }
        // A listener of the reset may destroy the game's context, and this service with it (a game shut down, or
        // its context restarted, from there): nothing of it is touched then.
        const std::shared_ptr<bool> alive = m_alive;
        SliceEntityOwnershipService::Reset();
        if (!*alive)
        {
            return;
        }
        for (const SliceInstantiationTicket& ticket : before)
        {
            m_instantiatingDynamicSlices.erase(ticket);
            SliceInstantiationResultBus::MultiHandler::BusDisconnect(ticket);
        }
    }

    void SliceGameEntityOwnershipService::CreateRootSlice()
    {
        VQ::SliceAsset* rootAsset = GetRootAsset().Get();
        if (!rootAsset)
        {
            VQ_Assert(false, "Root slice asset has not been created yet.");
            return;
        }
        if (rootAsset->GetEntity())
        {
            // The instances these marks name go with the old root.
            m_dynamicSlicesToDestroy.clear();
        }
        SliceEntityOwnershipService::CreateRootSlice(rootAsset);
        if (VQ::SliceComponent* rootSlice = rootAsset->GetComponent())
        {
            rootSlice->Instantiate();
        }
    }

    SliceInstantiationTicket SliceGameEntityOwnershipService::InstantiateDynamicSlice(const VQ::Data::Asset<VQ::Data::AssetData>& sliceAsset,
        const VQ::Transform& worldTransform, const VQ::IdUtils::Remapper<VQ::EntityId>::IdMapper& customIdMapper)
    {
        if (sliceAsset.GetId().m_guid.IsNull())
        {
            return SliceInstantiationTicket();
        }
        const SliceInstantiationTicket ticket = InstantiateSlice(sliceAsset, customIdMapper, nullptr);
        if (!ticket.IsValid())
        {
            return SliceInstantiationTicket();
        }
        InstantiatingDynamicSliceInfo& info = m_instantiatingDynamicSlices[ticket];
        info.m_asset = sliceAsset;
        info.m_transform = worldTransform;
        if (!SliceInstantiationResultBus::MultiHandler::BusIsConnectedId(ticket))
        {
            SliceInstantiationResultBus::MultiHandler::BusConnect(ticket);
        }
        return ticket;
    }

    void SliceGameEntityOwnershipService::CancelDynamicSliceInstantiation(const SliceInstantiationTicket& ticket)
    {
        CancelSliceInstantiation(ticket);
    }

    void SliceGameEntityOwnershipService::OnSlicePreInstantiate(
        const VQ::Data::AssetId& sliceAssetId, const VQ::SliceComponent::SliceInstanceAddress& sliceAddress)
    {
        VQ_UNUSED(sliceAssetId);
        const SliceInstantiationTicket* ticket = SliceInstantiationResultBus::GetCurrentBusId();
        const auto pending = ticket ? m_instantiatingDynamicSlices.find(*ticket) : m_instantiatingDynamicSlices.end();
        if (pending == m_instantiatingDynamicSlices.end() || !sliceAddress.GetInstance() || !sliceAddress.GetInstance()->GetInstantiated())
        {
            return;
        }
        const EntityList& entities = sliceAddress.GetInstance()->GetInstantiated()->m_entities;

        // References from the slice to level entities follow the ids the level was given when it was loaded.
        const EntityIdToEntityIdMap& loadedIds = GetLoadedEntityIdMap();
        if (!loadedIds.empty())
        {
            VQ::EntityUtils::SerializableEntityContainer references;
            references.m_entities = entities;
            VQ::IdUtils::Remapper<VQ::EntityId>::RemapIds(
                &references, VQ::VqTypeInfo<VQ::EntityUtils::SerializableEntityContainer>::Uuid(),
                [&loadedIds, &entities](const VQ::EntityId& id, bool, const VQ::IdUtils::Remapper<VQ::EntityId>::IdGenerator&) -> VQ::EntityId
                {
                    const bool ownId = std::any_of(entities.begin(), entities.end(), [&id](const VQ::Entity* entity) { return entity->GetId() == id; });
                    if (ownId)
                    {
                        return id;
                    }
                    const auto found = loadedIds.find(id);
                    return found != loadedIds.end() ? found->second : id;
                },
                GetSerializeContext(), false);
        }

        for (VQ::Entity* entity : entities)
        {
            auto* transform = entity->FindComponent<TransformComponent>();
            if (transform && !transform->GetParentId().IsValid())
            {
                transform->SetWorldTM(pending->second.m_transform * transform->GetLocalTM());
            }
        }
    }

    void SliceGameEntityOwnershipService::OnSliceInstantiated(
        const VQ::Data::AssetId& sliceAssetId, const VQ::SliceComponent::SliceInstanceAddress& sliceAddress)
    {
        FinishPendingSlice(
            [&](const SliceInstantiationTicket& ticket)
            {
                SliceGameEntityOwnershipServiceNotificationBus::Broadcast(
                    &SliceGameEntityOwnershipServiceNotifications::OnSliceInstantiated, sliceAssetId, sliceAddress, ticket);
            });
    }

    void SliceGameEntityOwnershipService::OnSliceInstantiationFailed(const VQ::Data::AssetId& sliceAssetId)
    {
        FinishPendingSlice(
            [&](const SliceInstantiationTicket& ticket)
            {
                SliceGameEntityOwnershipServiceNotificationBus::Broadcast(
                    &SliceGameEntityOwnershipServiceNotifications::OnSliceInstantiationFailed, sliceAssetId, ticket);
            });
    }

    void SliceGameEntityOwnershipService::FinishPendingSlice(const VQStd::function<void(const SliceInstantiationTicket&)>& notifyGame)
    {
        const SliceInstantiationTicket* current = SliceInstantiationResultBus::GetCurrentBusId();
        if (!current)
        {
            return;
        }
        // Copied: the address goes with the disconnection below.
        const SliceInstantiationTicket ticket = *current;
        // Game code told of the outcome may end the game's context, and this service with it (a level change set
        // off by the spawn): its destructor has left every ticket then, and nothing of it is touched.
        const std::shared_ptr<bool> alive = m_alive;
        if (m_instantiatingDynamicSlices.erase(ticket) > 0)
        {
            notifyGame(ticket);
        }
        if (!*alive)
        {
            return;
        }
        SliceInstantiationResultBus::MultiHandler::BusDisconnect(ticket);
    }

    bool SliceGameEntityOwnershipService::DestroyDynamicSliceByEntity(const VQ::EntityId& id)
    {
        VQ::SliceComponent* rootSlice = GetRootSlice();
        if (!rootSlice)
        {
            return false;
        }
        const VQ::SliceComponent::SliceInstanceAddress address = rootSlice->FindSlice(id);
        if (!address.IsValid())
        {
            return false;
        }
        // Walked by id: game code told of a deactivation may destroy other entities of the instance (a part that
        // goes with its holder), which leave the list and are deleted, and with the last of them the instance.
        const VQ::SliceComponent::SliceInstanceId instanceId = address.GetInstance()->GetId();
        VQStd::vector<VQ::EntityId> entityIds;
        if (const VQ::SliceComponent::InstantiatedContainer* container = address.GetInstance()->GetInstantiated())
        {
            entityIds.reserve(container->m_entities.size());
            for (const VQ::Entity* entity : container->m_entities)
            {
                entityIds.push_back(entity->GetId());
            }
        }
        // Game code told of a deactivation may also end the context, and this service with it, or start its world
        // anew: the instance is then gone with the service or the old root, and nothing is left to mark.
        const std::shared_ptr<bool> living = m_alive;
        for (const VQ::EntityId& entityId : entityIds)
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            if (!entity)
            {
                continue;
            }
            // Marked first: its own deactivation may take the entity with it.
            entity->SetRuntimeActiveByDefault(false);
            if (entity->GetState() == VQ::Entity::State::Active)
            {
                entity->Deactivate();
                if (!*living || GetRootSlice() != rootSlice)
                {
                    return true;
                }
            }
        }
        m_dynamicSlicesToDestroy.insert(instanceId);
        std::weak_ptr<bool> alive = m_alive;
        VQ::TickBus::QueueFunction(
            [this, alive]()
            {
                const std::shared_ptr<bool> stillAlive = alive.lock();
                if (stillAlive && *stillAlive)
                {
                    FlushDynamicSliceDeletionList();
                }
            });
        return true;
    }

    void SliceGameEntityOwnershipService::MarkEntityForNoActivation(VQ::EntityId entityId)
    {
        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        if (!entity)
        {
            VQ_Error(Window, false, "Failed to locate entity with id [%llu]. It is either not yet Initialized, or the Id is invalid.",
                static_cast<unsigned long long>(static_cast<VQ::u64>(entityId)));
            return;
        }
        entity->SetRuntimeActiveByDefault(false);
    }

    void SliceGameEntityOwnershipService::FlushDynamicSliceDeletionList()
    {
        // Taken out first, and each instance found again by its id: one may have gone since it was marked (destroying
        // its entities one by one takes it with the last of them), and removing one destroys entities whose
        // components may mark more.
        VQStd::unordered_set<VQ::SliceComponent::SliceInstanceId> marked;
        marked.swap(m_dynamicSlicesToDestroy);
        VQ::SliceComponent* rootSlice = GetRootSlice();
        if (!rootSlice)
        {
            return;
        }
        // Game code told of the entities' destruction may start its world anew (a new root, and the marked
        // instances gone with the old one) or end it, and this service with it: the flush then ends at once.
        const std::shared_ptr<bool> alive = m_alive;
        for (const VQ::SliceComponent::SliceInstanceId& instanceId : marked)
        {
            for (VQ::SliceComponent::SliceReference& reference : rootSlice->GetSlices())
            {
                if (VQ::SliceComponent::SliceInstance* instance = reference.FindInstance(instanceId))
                {
                    rootSlice->RemoveSliceInstance(VQ::SliceComponent::SliceInstanceAddress(&reference, instance));
                    break;
                }
            }
            if (!*alive || GetRootSlice() != rootSlice)
            {
                return;
            }
        }
    }
} // namespace VqFramework
