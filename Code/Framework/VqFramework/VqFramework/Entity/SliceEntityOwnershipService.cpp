#include <VqFramework/Entity/SliceEntityOwnershipService.h>

#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/TickBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceMetadataInfoComponent.h>

#include <algorithm>

namespace VqFramework
{
    namespace
    {
        const char* const Window = "SliceEntityOwnershipService";
        constexpr VQ::u32 ScopeAttribute = 0x00AF55D3;
    } // namespace

    SliceEntityOwnershipService::SliceEntityOwnershipService(const EntityContextId& entityContextId, VQ::SerializeContext* serializeContext)
        : m_entityContextId(entityContextId)
        , m_serializeContext(serializeContext ? serializeContext : VQ::EntityUtils::GetApplicationSerializeContext())
    {
        VQ_Assert(m_serializeContext, "Failed to retrieve application serialization context.");
    }

    SliceEntityOwnershipService::~SliceEntityOwnershipService()
    {
        // Functions still queued on the tick bus find the service gone.
        *m_alive = false;
        SliceEntityRequestBus::MultiHandler::BusDisconnect();
        SliceEntityOwnershipServiceRequestBus::Handler::BusDisconnect();
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();
    }

    void SliceEntityOwnershipService::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SliceInstantiationTicket>()->Version(0);
        }
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            behavior->Class<SliceInstantiationTicket>("SliceInstantiationTicket")
                ->Attribute(VQ::Crc32(ScopeAttribute), Attributes::ScopeFlags::Common)
                ->Attribute(VQ::Crc32(Attributes::Module), "entity")
                ->Attribute(VQ::Crc32(Attributes::Storage), Attributes::StorageType::Value)
                ->Method("Equal", &SliceInstantiationTicket::operator==)
                ->Attribute(VQ::Crc32(Attributes::Operator), Attributes::OperatorType::Equal)
                ->Method("ToString", &SliceInstantiationTicket::ToString)
                ->Attribute(VQ::Crc32(Attributes::Operator), Attributes::OperatorType::ToString)
                ->Attribute(VQ::Crc32(Attributes::ExcludeFrom), Attributes::ExcludeFlags::ListAndDocumentation)
                ->Method("IsValid", &SliceInstantiationTicket::IsValid);
        }
    }

    void SliceEntityOwnershipService::Initialize()
    {
        if (IsInitialized())
        {
            // A second root slice would delete the first with every entity in it, unannounced: the context
            // would keep answering for entities that are gone. Reset is the way to empty the service.
            return;
        }
        if (VQ::Data::AssetManager::IsReady())
        {
            const VQ::Data::AssetId rootId(VQ::Uuid::CreateRandom(), 0);
            if (rootId != m_rootAsset.GetId())
            {
                m_rootAsset = VQ::Data::AssetManager::Instance().FindOrCreateAsset(
                    rootId, VQ::VqTypeInfo<VQ::SliceAsset>::Uuid(), VQ::Data::AssetLoadBehavior::Default);
            }
            VQ::Data::AssetBus::MultiHandler::BusConnect(m_rootAsset.GetId());
            SliceEntityOwnershipServiceRequestBus::Handler::BusConnect(m_entityContextId);
        }
        CreateRootSlice();
    }

    bool SliceEntityOwnershipService::IsInitialized()
    {
        return m_rootAsset.GetData() != nullptr;
    }

    void SliceEntityOwnershipService::Destroy()
    {
        if (!IsInitialized())
        {
            return;
        }
        // What the root goes with goes here too: a request left queued would complete into the next root, and
        // an entity's handler would make one of the same id look present after the next Initialize.
        // A requester told of the failure may destroy this service: its flag, held here, says so.
        const std::shared_ptr<bool> alive = m_alive;
        ++m_rootGeneration;
        m_ending = true;
        while (!m_queuedSliceInstantiations.empty())
        {
            const InstantiatingSliceInfo request = m_queuedSliceInstantiations.back();
            m_queuedSliceInstantiations.pop_back();
            SendFailure(request.m_ticket, request.m_asset.GetId(), true);
            if (!*alive)
            {
                return;
            }
        }
        m_ending = false;
        SliceEntityRequestBus::MultiHandler::BusDisconnect();
        SliceEntityOwnershipServiceRequestBus::Handler::BusDisconnect();
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();
        m_rootAsset = VQ::Data::Asset<VQ::SliceAsset>();
    }

    void SliceEntityOwnershipService::CreateRootSlice()
    {
        VQ::SliceAsset* rootAsset = m_rootAsset.Get();
        if (!rootAsset)
        {
            VQ_Assert(false, "Root slice asset has not been created yet.");
            return;
        }
        CreateRootSlice(rootAsset);
    }

    void SliceEntityOwnershipService::CreateRootSlice(VQ::SliceAsset* rootSliceAsset)
    {
        VQ_PROFILE_SCOPE(VqFramework, "SliceEntityOwnershipService::CreateRootSlice");
        if (!m_rootAsset.GetData() || !rootSliceAsset)
        {
            VQ_Assert(false, "Root slice asset has not been created yet.");
            return;
        }
        auto* rootEntity = new VQ::Entity("");
        auto* component = new VQ::SliceComponent();
        if (!rootEntity->AddComponent(component))
        {
            delete component;
        }
        VQ::SliceComponent* rootSlice = rootEntity->FindComponent<VQ::SliceComponent>();
        rootSliceAsset->SetData(rootEntity, rootSlice, true);
        if (!rootSlice)
        {
            return;
        }
        rootSlice->InitMetadata();
        rootSlice->SetOwnerAsset(rootSliceAsset);
        rootSlice->SetSerializeContext(m_serializeContext);
        rootSlice->ListenForAssetChanges();
        rootSlice->SetIsDynamic(true);
        if (auto* info = rootSlice->GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>())
        {
            info->MarkAsPersistent(true);
        }
        OnRootSliceCreated(rootSlice);
    }

    VQ::SliceComponent* SliceEntityOwnershipService::RootSliceForUse()
    {
        VQ::SliceComponent* rootSlice = m_rootAsset.Get() ? m_rootAsset.Get()->GetComponent() : nullptr;
        VQ_Assert(rootSlice, "SliceEntityOwnershipService - Attempt to use the root asset component, but slice has not yet been created.");
        return rootSlice;
    }

    void SliceEntityOwnershipService::Reset()
    {
        if (!IsInitialized())
        {
            return;
        }
        // Whoever hears of the reset, of a failed request or of a removed entity may destroy this service (a
        // level closed from there): its flag, held here, says so, and nothing of it is touched then.
        const std::shared_ptr<bool> alive = m_alive;
        // They may also end the root (Destroy) or reset it themselves: this reset is then over, and the root it
        // would go on with is gone or new.
        const VQ::u64 generation = ++m_rootGeneration;
        const auto goOn = [&alive, this, generation] { return *alive && m_rootGeneration == generation; };
        EntityOwnershipServiceNotificationBus::Event(m_entityContextId, &EntityOwnershipServiceNotifications::PrepareForEntityOwnershipServiceReset);
        if (!goOn())
        {
            return;
        }
        // Newest first, and only the requests queued before the reset: a requester that asks again on hearing
        // of its failure asks of the new root, and failing that request too would go on for as long as it asks.
        VQStd::vector<SliceInstantiationTicket> before;
        before.reserve(m_queuedSliceInstantiations.size());
        for (auto request = m_queuedSliceInstantiations.rbegin(); request != m_queuedSliceInstantiations.rend(); ++request)
        {
            before.push_back(request->m_ticket);
            VQ::Data::AssetBus::MultiHandler::BusDisconnect(request->m_asset.GetId());
        }
        for (const SliceInstantiationTicket& ticket : before)
        {
            // Looked up again: a listener may have canceled it meanwhile.
            const auto request = std::find_if(m_queuedSliceInstantiations.begin(), m_queuedSliceInstantiations.end(),
                [&ticket](const InstantiatingSliceInfo& queued) { return queued.m_ticket == ticket; });
            if (request == m_queuedSliceInstantiations.end())
            {
                continue;
            }
            const VQ::Data::AssetId assetId = request->m_asset.GetId();
            m_queuedSliceInstantiations.erase(request);
            SendFailure(ticket, assetId, true);
            if (!goOn())
            {
                return;
            }
        }

        EntityList entities;
        VQ::SliceComponent* rootSlice = m_rootAsset.Get()->GetComponent();
        VQ_Assert(rootSlice, "Root slice component has not been created.");
        if (rootSlice)
        {
            VQ_Assert(rootSlice->IsInstantiated(), "Root slice has not been instantiated yet");
            if (rootSlice->IsInstantiated())
            {
                entities = rootSlice->GetNewEntities();
                for (const VQ::SliceComponent::SliceReference& reference : rootSlice->GetSlices())
                {
                    for (const VQ::SliceComponent::SliceInstance& instance : reference.GetInstances())
                    {
                        if (instance.GetInstantiated())
                        {
                            const EntityList& instanceEntities = instance.GetInstantiated()->m_entities;
                            entities.insert(entities.end(), instanceEntities.begin(), instanceEntities.end());
                        }
                    }
                }
            }
        }
        // Each removal is told to the context, whose listeners may destroy other entities of the root: they
        // are looked up again by id, and one already gone is skipped instead of destroyed a second time.
        EntityIdList entityIds;
        entityIds.reserve(entities.size());
        for (const VQ::Entity* entity : entities)
        {
            entityIds.push_back(entity->GetId());
        }
        for (const VQ::EntityId& entityId : entityIds)
        {
            VQ::SliceComponent* current = m_rootAsset.Get() ? m_rootAsset.Get()->GetComponent() : nullptr;
            if (VQ::Entity* entity = current ? current->FindEntity(entityId) : nullptr)
            {
                DestroyEntity(entity);
                if (!goOn())
                {
                    return;
                }
            }
        }
        // Whoever heard of a removal may have added an entity in its place (a spawner that keeps its spot filled).
        // It was announced as added and is not among those destroyed: deleted with the old root it would be gone
        // unannounced while the context holds it, so it goes on in the new root.
        EntityList joined;
        if (VQ::SliceComponent* current = GetRootSlice())
        {
            for (VQ::Entity* entity : current->GetNewEntities())
            {
                if (entity && std::find(entityIds.begin(), entityIds.end(), entity->GetId()) == entityIds.end())
                {
                    joined.push_back(entity);
                }
            }
            for (VQ::Entity* entity : joined)
            {
                current->RemoveEntity(entity->GetId(), false, false);
            }
        }
        CreateRootSlice();
        if (VQ::SliceComponent* fresh = GetRootSlice())
        {
            for (VQ::Entity* entity : joined)
            {
                fresh->AddEntity(entity);
            }
        }
        EntityOwnershipServiceNotificationBus::Event(m_entityContextId, &EntityOwnershipServiceNotifications::OnEntityOwnershipServiceReset);
    }

    void SliceEntityOwnershipService::AddEntity(VQ::Entity* entity)
    {
        VQ::SliceComponent* rootSlice = RootSliceForUse();
        if (!rootSlice || !AdmitToRoot(*rootSlice, entity))
        {
            return;
        }
        HandleEntitiesAdded(EntityList{ entity });
    }

    void SliceEntityOwnershipService::AddEntities(const EntityList& entities)
    {
        VQ::SliceComponent* rootSlice = RootSliceForUse();
        if (!rootSlice)
        {
            return;
        }
        EntityList added;
        added.reserve(entities.size());
        for (VQ::Entity* entity : entities)
        {
            if (AdmitToRoot(*rootSlice, entity))
            {
                added.push_back(entity);
            }
        }
        HandleEntitiesAdded(added);
    }

    bool SliceEntityOwnershipService::AdmitToRoot(VQ::SliceComponent& rootSlice, VQ::Entity* entity)
    {
        // One already present is left where it is: listed twice, the root slice would delete it twice. What the root
        // holds decides, not the entity's connection, which outlasts a removal by id.
        if (entity && rootSlice.FindEntity(entity->GetId()))
        {
            VQ_Assert(false, "Entity already present.");
            return false;
        }
        rootSlice.AddEntity(entity);
        return entity != nullptr;
    }

    bool SliceEntityOwnershipService::DestroyEntity(VQ::Entity* entity)
    {
        if (!entity)
        {
            return false;
        }
        const VQ::EntityId entityId = entity->GetId();
        SliceEntityRequestBus::MultiHandler::BusDisconnect(entityId);
        const bool held = Holds(entityId);
        const bool hadRoot = GetRootSlice() != nullptr;
        const std::shared_ptr<bool> alive = m_alive;
        // Called through a copy: the callback may replace itself, or destroy this service, from inside its call.
        if (const OnEntitiesRemovedCallback removed = m_entitiesRemovedCallback)
        {
            removed(EntityIdList{ entityId });
        }
        // The one told of the removal may have destroyed the entity already (or reset the root, or destroyed this
        // service with the root and the entity): it is gone all the same, and it was this service's.
        if (!*alive)
        {
            return held;
        }
        // A root that the callback ended (Destroy from inside it) took the entity along: that is no misuse to report.
        VQ::SliceComponent* rootSlice = hadRoot ? GetRootSlice() : RootSliceForUse();
        const bool removed = rootSlice && rootSlice->RemoveEntity(entityId, true, true);
        return removed || held;
    }

    bool SliceEntityOwnershipService::DestroyEntityById(VQ::EntityId entityId)
    {
        VQ_Assert(m_entitiesRemovedCallback, "Callback function m_entitiesRemovedCallback for DestroyEntityById has not been set.");
        const bool held = Holds(entityId);
        const bool hadRoot = GetRootSlice() != nullptr;
        const std::shared_ptr<bool> alive = m_alive;
        // Called through a copy: the callback may replace itself, or destroy this service, from inside its call.
        if (const OnEntitiesRemovedCallback removed = m_entitiesRemovedCallback)
        {
            removed(EntityIdList{ entityId });
        }
        if (!*alive)
        {
            return held;
        }
        VQ::SliceComponent* rootSlice = hadRoot ? GetRootSlice() : RootSliceForUse();
        const bool removed = rootSlice && rootSlice->RemoveEntity(entityId, false, true);
        return removed || held;
    }

    bool SliceEntityOwnershipService::Holds(const VQ::EntityId& entityId)
    {
        VQ::SliceComponent* rootSlice = GetRootSlice();
        return rootSlice && rootSlice->FindEntity(entityId) != nullptr;
    }

    void SliceEntityOwnershipService::GetNonPrefabEntities(EntityList& entities)
    {
        VQ::SliceComponent* rootSlice = GetRootSlice();
        if (!rootSlice)
        {
            VQ_Error(Window, false, "Root slice is not available.");
            return;
        }
        const EntityList& own = rootSlice->GetNewEntities();
        entities.insert(entities.end(), own.begin(), own.end());
    }

    bool SliceEntityOwnershipService::GetAllEntities(EntityList& entities)
    {
        VQ::SliceComponent* rootSlice = GetRootSlice();
        return rootSlice && rootSlice->GetEntities(entities);
    }

    void SliceEntityOwnershipService::InstantiateAllPrefabs()
    {
        if (VQ::SliceComponent* rootSlice = GetRootSlice())
        {
            rootSlice->Instantiate();
        }
    }

    void SliceEntityOwnershipService::HandleEntitiesAdded(const EntityList& entities)
    {
        VQ_Assert(m_entitiesAddedCallback, "Callback function for AddEntity has not been set.");
        for (const VQ::Entity* entity : entities)
        {
            SliceEntityRequestBus::MultiHandler::BusConnect(entity->GetId());
        }
        // Called through a copy: the callback may replace itself, or destroy this service, from inside its call.
        if (const OnEntitiesAddedCallback added = m_entitiesAddedCallback)
        {
            added(entities);
        }
    }

    bool SliceEntityOwnershipService::LoadFromStream(
        VQ::IO::GenericStream& stream, bool remapIds, EntityIdToEntityIdMap* idRemapTable, const VQ::ObjectStream::FilterDescriptor& filterDesc)
    {
        if (!IsInitialized())
        {
            VQ_Assert(false, "The entity ownership service has not been initialized.");
            return false;
        }
        VQ::Entity* rootEntity = VQ::Utils::LoadObjectFromStream<VQ::Entity>(stream, m_serializeContext, filterDesc);
        // Taken before the asset events go out: whoever hears them may end the level, and this service with it.
        const std::shared_ptr<bool> alive = m_alive;
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::DispatchEvents();
        }
        if (!*alive)
        {
            delete rootEntity;
            return false;
        }
        const bool loaded = HandleRootEntityReloadedFromStream(rootEntity, remapIds, idRemapTable);
        if (!*alive)
        {
            // Destroyed from inside by a listener: a root it had taken over went with it, one it had not is here.
            if (!loaded)
            {
                delete rootEntity;
            }
            return loaded;
        }
        // A root that was not taken over is not anyone's: it goes here. One taken over is the root asset's, also
        // when a listener of the load has since reset or ended the root, which deleted it.
        if (!loaded && rootEntity && (!m_rootAsset.Get() || m_rootAsset.Get()->GetEntity() != rootEntity))
        {
            delete rootEntity;
        }
        return loaded;
    }

    void SliceEntityOwnershipService::SetEntitiesAddedCallback(OnEntitiesAddedCallback onEntitiesAddedCallback)
    {
        m_entitiesAddedCallback = std::move(onEntitiesAddedCallback);
    }

    void SliceEntityOwnershipService::SetEntitiesRemovedCallback(OnEntitiesRemovedCallback onEntitiesRemovedCallback)
    {
        m_entitiesRemovedCallback = std::move(onEntitiesRemovedCallback);
    }

    void SliceEntityOwnershipService::SetValidateEntitiesCallback(ValidateEntitiesCallback validateEntitiesCallback)
    {
        m_validateEntitiesCallback = std::move(validateEntitiesCallback);
    }

    void SliceEntityOwnershipService::HandleEntityBeingDestroyed(const VQ::EntityId& entityId)
    {
        VQ_Assert(m_entitiesRemovedCallback, "Callback function for entity removal has not been set.");
        const std::shared_ptr<bool> alive = m_alive;
        const bool hadRoot = GetRootSlice() != nullptr;
        // Called through a copy: the callback may replace itself, or destroy this service, from inside its call.
        if (const OnEntitiesRemovedCallback removed = m_entitiesRemovedCallback)
        {
            removed(EntityIdList{ entityId });
        }
        if (!*alive)
        {
            return;
        }
        // A root that the callback ended took the entity along: that is no misuse to report.
        if (VQ::SliceComponent* rootSlice = hadRoot ? GetRootSlice() : RootSliceForUse())
        {
            rootSlice->RemoveEntity(entityId, false, true);
        }
    }

    VQ::SliceComponent::SliceInstanceAddress SliceEntityOwnershipService::GetOwningSlice()
    {
        const VQ::EntityId* entityId = SliceEntityRequestBus::GetCurrentBusId();
        return entityId ? GetOwningSlice(*entityId) : VQ::SliceComponent::SliceInstanceAddress();
    }

    VQ::SliceComponent::SliceInstanceAddress SliceEntityOwnershipService::GetOwningSlice(VQ::EntityId entityId)
    {
        VQ::SliceComponent* rootSlice = RootSliceForUse();
        return rootSlice ? rootSlice->FindSlice(entityId) : VQ::SliceComponent::SliceInstanceAddress();
    }

    VQ::Data::AssetId SliceEntityOwnershipService::CurrentlyInstantiatingSlice()
    {
        return m_instantiatingAssetId;
    }

    bool SliceEntityOwnershipService::HandleRootEntityReloadedFromStream(VQ::Entity* rootEntity, bool remapIds, EntityIdToEntityIdMap* idRemapTable)
    {
        VQ_PROFILE_SCOPE(VqFramework, "SliceEntityOwnershipService::HandleRootEntityReloadedFromStream");
        if (!rootEntity)
        {
            return false;
        }
        // Whoever hears the asset events, of the reset or of the load may destroy this service: until the root is
        // taken over that answers false (the caller keeps the root), afterwards true (the root went with the service).
        const std::shared_ptr<bool> alive = m_alive;
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::AssetManager::DispatchEvents();
        }
        if (!*alive)
        {
            return false;
        }
        auto* newRoot = VQ::RttiCast<VQ::SliceComponent>(VQ::EntityUtils::FindFirstDerivedComponent(rootEntity, VQ::SliceComponent::RTTI_Type()));
        if (!newRoot)
        {
            VQ_Error(Window, false, "Loaded root entity is not a slice.");
            return false;
        }
        if (!m_rootAsset.Get())
        {
            VQ_Assert(false, "The entity ownership service has not been initialized.");
            return false;
        }
        Reset();
        // A listener of the reset may also have ended the root (Destroy): there is nothing to take the level over.
        if (!*alive || !m_rootAsset.Get())
        {
            return false;
        }
        m_rootAsset.Get()->SetData(rootEntity, newRoot, true);
        // Whoever hears of the load may reset or end the root it was loaded into: the loaded root and its entities
        // are then deleted, and the load goes no further with them.
        const VQ::u64 generation = m_rootGeneration;
        const auto rootKept = [this, &alive, generation] { return *alive && m_rootGeneration == generation; };
        newRoot->SetOwnerAsset(m_rootAsset.Get());
        newRoot->SetSerializeContext(m_serializeContext);
        newRoot->ListenForAssetChanges();

        m_loadedEntityIdMap.clear();
        if (remapIds)
        {
            newRoot->GenerateNewEntityIds(&m_loadedEntityIdMap);
            if (idRemapTable && idRemapTable != &m_loadedEntityIdMap)
            {
                *idRemapTable = m_loadedEntityIdMap;
            }
        }
        EntityList entities;
        newRoot->GetEntities(entities);
        if (!remapIds)
        {
            for (const VQ::Entity* entity : entities)
            {
                m_loadedEntityIdMap.emplace(entity->GetId(), entity->GetId());
            }
        }
        auto* info = newRoot->GetMetadataEntity()->FindComponent<VQ::SliceMetadataInfoComponent>();
        if (!info)
        {
            VQ_Assert(false, "Root metadata entity must have a valid info component");
            return false;
        }
        info->MarkAsPersistent(true);

        EntityOwnershipServiceNotificationBus::Event(m_entityContextId, &EntityOwnershipServiceNotifications::OnEntitiesReloadedFromStream, entities);
        if (!rootKept())
        {
            return true;
        }
        HandleEntitiesAdded(entities);
        if (!rootKept())
        {
            return true;
        }
        OnRootSliceCreated(newRoot);
        VQ::Data::AssetBus::MultiHandler::BusConnect(m_rootAsset.GetId());
        return true;
    }

    VQ::SliceComponent* SliceEntityOwnershipService::GetRootSlice()
    {
        return m_rootAsset.Get() ? m_rootAsset.Get()->GetComponent() : nullptr;
    }

    const EntityIdToEntityIdMap& SliceEntityOwnershipService::GetLoadedEntityIdMap()
    {
        return m_loadedEntityIdMap;
    }

    VQ::EntityId SliceEntityOwnershipService::FindLoadedEntityIdMapping(const VQ::EntityId& staticId) const
    {
        const auto found = m_loadedEntityIdMap.find(staticId);
        return found != m_loadedEntityIdMap.end() ? found->second : VQ::EntityId();
    }

    SliceInstantiationTicket SliceEntityOwnershipService::InstantiateSlice(const VQ::Data::Asset<VQ::Data::AssetData>& asset,
        const VQ::IdUtils::Remapper<VQ::EntityId>::IdMapper& customIdMapper, const VQ::Data::AssetFilterCB& assetLoadFilter)
    {
        if (asset.GetId().m_guid.IsNull())
        {
            return SliceInstantiationTicket();
        }
        if (m_ending)
        {
            // Asked by a requester told that its request failed because the root is going: it would be failed too.
            VQ_Error(Window, false, "Slice instantiation requested while the entity ownership service is being destroyed.");
            return SliceInstantiationTicket();
        }
        const SliceInstantiationTicket ticket = GenerateSliceInstantiationTicket();
        m_queuedSliceInstantiations.push_back(InstantiatingSliceInfo{ asset, ticket, customIdMapper });
        VQ::Data::Asset<VQ::Data::AssetData> queued = asset;
        if (VQ::Data::AssetManager::IsReady())
        {
            VQ::Data::Asset<VQ::Data::AssetData> loading = VQ::Data::AssetManager::Instance().GetAsset(
                asset.GetId(), asset.GetType(), asset.GetAutoLoadBehavior(), VQ::Data::AssetLoadParameters(assetLoadFilter));
            // A load that cannot even start answers without the id; the request keeps its own, so that the
            // asset's events still find it.
            if (loading.GetId() == asset.GetId())
            {
                queued = loading;
                m_queuedSliceInstantiations.back().m_asset = queued;
            }
        }
        VQ::Data::AssetBus::MultiHandler::BusConnect(asset.GetId());
        // The asset bus tells only of changes to come: an asset that is already there is handled now, and its
        // outcome still arrives from the tick.
        if (queued.IsReady())
        {
            OnAssetReady(queued);
        }
        else if (queued.IsError())
        {
            OnAssetError(queued);
        }
        return ticket;
    }

    VQ::SliceComponent::SliceInstanceAddress SliceEntityOwnershipService::CloneSliceInstance(
        VQ::SliceComponent::SliceInstanceAddress sourceInstance, EntityIdToEntityIdMap& sourceToCloneEntityIdMap)
    {
        VQ_PROFILE_SCOPE(VqFramework, "SliceEntityOwnershipService::CloneSliceInstance");
        if (!sourceInstance.IsValid())
        {
            VQ_Assert(false, "Source slice instance is invalid.");
            return {};
        }
        VQ::SliceComponent::SliceReference* reference = sourceInstance.GetReference();
        VQ::SliceComponent::SliceInstance* clone = reference->CloneInstance(sourceInstance.GetInstance(), sourceToCloneEntityIdMap);
        return VQ::SliceComponent::SliceInstanceAddress(reference, clone);
    }

    void SliceEntityOwnershipService::CancelSliceInstantiation(const SliceInstantiationTicket& ticket)
    {
        for (auto request = m_queuedSliceInstantiations.begin(); request != m_queuedSliceInstantiations.end(); ++request)
        {
            if (request->m_ticket == ticket)
            {
                const VQ::Data::AssetId assetId = request->m_asset.GetId();
                m_queuedSliceInstantiations.erase(request);
                SendFailure(ticket, assetId, true);
                return;
            }
        }
    }

    SliceInstantiationTicket SliceEntityOwnershipService::GenerateSliceInstantiationTicket()
    {
        return SliceInstantiationTicket(m_entityContextId, ++m_nextSliceTicket);
    }

    void SliceEntityOwnershipService::SetIsDynamic(bool isDynamic)
    {
        if (VQ::SliceComponent* rootSlice = GetRootSlice())
        {
            rootSlice->SetIsDynamic(isDynamic);
        }
    }

    const VQ::Data::Asset<VQ::SliceAsset>& SliceEntityOwnershipService::GetRootAsset() const
    {
        return m_rootAsset;
    }

    void SliceEntityOwnershipService::OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        VQ_PROFILE_SCOPE(VqFramework, "SliceEntityOwnershipService::OnAssetReady");
        if (!VQ::RttiCast<VQ::SliceAsset>(asset.GetData()))
        {
            VQ_Assert(false, "OnAssetReady : Asset %s (%s) is not a slice!", asset.GetId().ToString().c_str(), asset.GetHint().c_str());
            return;
        }
        if (asset.GetId() == m_rootAsset.GetId())
        {
            return;
        }
        VQ::Data::AssetBus::MultiHandler::BusDisconnect(asset.GetId());
        std::weak_ptr<bool> alive = m_alive;
        VQ::TickBus::QueueFunction(
            [this, alive, asset]()
            {
                const std::shared_ptr<bool> stillAlive = alive.lock();
                if (stillAlive && *stillAlive)
                {
                    InstantiateQueued(asset);
                }
            });
    }

    void SliceEntityOwnershipService::InstantiateQueued(const VQ::Data::Asset<VQ::Data::AssetData>& asset)
    {
        // Walked from the front again after each request: the result handlers may queue or cancel requests.
        // They may also destroy this service: its flag, held here, says so, and nothing of it is touched then.
        const std::shared_ptr<bool> alive = m_alive;
        // Only the requests queued before the walk are its own. One that a handler makes from inside a result (a
        // spawner asking again, a retry after a failure) completes on a later tick like any other: taken into this
        // walk, it would keep the walk, and the tick, going for as long as the handler keeps asking.
        VQStd::vector<SliceInstantiationTicket> due;
        for (const InstantiatingSliceInfo& info : m_queuedSliceInstantiations)
        {
            if (info.m_asset.GetId() == asset.GetId())
            {
                due.push_back(info.m_ticket);
            }
        }
        for (;;)
        {
            auto request = std::find_if(m_queuedSliceInstantiations.begin(), m_queuedSliceInstantiations.end(),
                [&asset, &due](const InstantiatingSliceInfo& info)
                { return info.m_asset.GetId() == asset.GetId() && std::find(due.begin(), due.end(), info.m_ticket) != due.end(); });
            if (request == m_queuedSliceInstantiations.end())
            {
                return;
            }
            due.erase(std::find(due.begin(), due.end(), request->m_ticket));
            const VQ::Data::Asset<VQ::SliceAsset> sliceAsset = request->m_asset;
            const SliceInstantiationTicket ticket = request->m_ticket;
            const VQ::IdUtils::Remapper<VQ::EntityId>::IdMapper mapper = request->m_customIdMapper;
            const VQ::Data::AssetId assetId = request->m_asset.GetId();
            m_instantiatingAssetId = assetId;
            m_queuedSliceInstantiations.erase(request);

            bool instantiated = false;
            // A listener may reset the service (a level closed from there): the new instance goes with the old root,
            // and the request ends as those the reset cancels.
            bool canceled = false;
            const VQ::u64 generation = m_rootGeneration;
            const auto rootReplaced = [this, generation]() { return m_rootGeneration != generation; };
            VQ::SliceComponent* rootSlice = RootSliceForUse();
            VQ::SliceComponent::SliceInstanceAddress address =
                rootSlice ? rootSlice->AddSlice(sliceAsset, mapper, VQ::Uuid::CreateRandom()) : VQ::SliceComponent::SliceInstanceAddress();
            if (address.IsValid())
            {
                VQ::SliceComponent::InstantiatedContainer* container = address.GetInstance()->GetInstantiated();
                VQ_Assert(container, "Failed to instantiate root slice!");
                const EntityList entities = container ? container->m_entities : EntityList();
                const ValidateEntitiesCallback validate = m_validateEntitiesCallback; // may replace itself from inside its call
                const bool accepted = container && (!validate || validate(entities));
                // The game may close the level from inside its say, and this service with it.
                if (!*alive)
                {
                    return;
                }
                canceled = rootReplaced();
                // The game may also have taken the instance's entities out before it answered, and the instance,
                // left empty, with them: there is nothing left to announce, nor to take out again.
                const bool emptied = !canceled && !InstantiatedEntities(*rootSlice, address);
                canceled = canceled || (accepted && emptied);
                if (accepted && !canceled)
                {
                    SliceInstantiationResultBus::Event(ticket, &SliceInstantiationResults::OnSlicePreInstantiate, assetId, address);
                    if (!*alive)
                    {
                        return;
                    }
                    canceled = rootReplaced();
                    // Told of the instance, a listener may have taken entities of it out again, or all of them
                    // and the instance with them: only what the instance still holds joins the context.
                    const EntityList* held = canceled ? nullptr : InstantiatedEntities(*rootSlice, address);
                    canceled = canceled || !held;
                    if (!canceled)
                    {
                        // A copy: whoever hears of the new entities may change the instance in turn.
                        const EntityList joining = *held;
                        HandleEntitiesAdded(joining);
                        if (!*alive)
                        {
                            return;
                        }
                        // The context may destroy the new entities at once, and the instance left empty with them.
                        canceled = rootReplaced() || !InstantiatedEntities(*rootSlice, address);
                    }
                    if (!canceled)
                    {
                        SliceInstantiationResultBus::Event(ticket, &SliceInstantiationResults::OnSliceInstantiated, assetId, address);
                        if (!*alive)
                        {
                            return;
                        }
                        instantiated = true;
                    }
                }
                else if (!canceled && !emptied)
                {
                    rootSlice->RemoveSliceInstance(address);
                }
            }
            if (!instantiated)
            {
                SendFailure(ticket, assetId, canceled);
                if (!*alive)
                {
                    return;
                }
            }
            m_instantiatingAssetId = VQ::Data::AssetId();
        }
    }

    const EntityList* SliceEntityOwnershipService::InstantiatedEntities(
        const VQ::SliceComponent& rootSlice, const VQ::SliceComponent::SliceInstanceAddress& address)
    {
        for (const VQ::SliceComponent::SliceReference& reference : rootSlice.GetSlices())
        {
            if (&reference != address.GetReference())
            {
                continue;
            }
            for (const VQ::SliceComponent::SliceInstance& instance : reference.GetInstances())
            {
                if (&instance == address.GetInstance())
                {
                    return instance.GetInstantiated() ? &instance.GetInstantiated()->m_entities : nullptr;
                }
            }
        }
        return nullptr;
    }

    void SliceEntityOwnershipService::OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        if (asset.GetId() == m_rootAsset.GetId())
        {
            return;
        }
        VQ::Data::AssetBus::MultiHandler::BusDisconnect(asset.GetId());
        for (auto request = m_queuedSliceInstantiations.begin(); request != m_queuedSliceInstantiations.end();)
        {
            if (request->m_asset.GetId() != asset.GetId())
            {
                ++request;
                continue;
            }
            const SliceInstantiationTicket ticket = request->m_ticket;
            const VQ::Data::AssetId assetId = asset.GetId();
            VQ::TickBus::QueueFunction(
                [ticket, assetId]()
                {
                    SliceInstantiationResultBus::Event(ticket, &SliceInstantiationResults::OnSliceInstantiationFailed, assetId);
                    SliceInstantiationResultBus::Event(ticket, &SliceInstantiationResults::OnSliceInstantiationFailedOrAborted, assetId, false);
                });
            request = m_queuedSliceInstantiations.erase(request);
        }
    }

    void SliceEntityOwnershipService::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        if (asset.GetId() != m_rootAsset.GetId() || asset.GetData() == m_rootAsset.GetData())
        {
            return;
        }
        VQ_PROFILE_SCOPE(VqFramework, "SliceEntityOwnershipService::OnAssetReloaded");
        // Whoever hears of the reset may destroy this service (a level closed from there): the reloaded root then
        // has nobody to take it over, and nothing of the service is touched.
        const std::shared_ptr<bool> alive = m_alive;
        Reset();
        // Nor may it take the asset over when a listener ended the root (Destroy): the service is off its buses,
        // and a root taken then would make the next Initialize a no-op.
        if (!*alive || !IsInitialized())
        {
            return;
        }
        m_rootAsset = asset;
        VQ::SliceComponent* rootSlice = GetRootSlice();
        if (!rootSlice)
        {
            return;
        }
        rootSlice->ListenForAssetChanges();
        OnRootSliceCreated(rootSlice);
        EntityList entities;
        rootSlice->GetEntities(entities);
        // The context told of the entities may reset or end this root, and the reloaded root slice goes with it.
        const VQ::u64 generation = m_rootGeneration;
        HandleEntitiesAdded(entities);
        if (!*alive || m_rootGeneration != generation)
        {
            return;
        }
        rootSlice->ListenForDependentAssetChanges();
    }

    void SliceEntityOwnershipService::SendFailure(const SliceInstantiationTicket& ticket, const VQ::Data::AssetId& assetId, bool canceled)
    {
        SliceInstantiationResultBus::Event(ticket, &SliceInstantiationResults::OnSliceInstantiationFailed, assetId);
        SliceInstantiationResultBus::Event(ticket, &SliceInstantiationResults::OnSliceInstantiationFailedOrAborted, assetId, canceled);
    }
} // namespace VqFramework
