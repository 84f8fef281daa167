#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/Slice/SliceComponentWatch.h>

#include <VqCore/Slice/SliceBus.h>

#include <algorithm>

#include <utility>

namespace VQ
{
    Uuid SliceComponent::AssetEventsTypeId()
    {
        static const Uuid s_id = Uuid::CreateString("{5EA1F709-A268-4C60-BEC0-7CFEED3BA114}");
        return s_id;
    }

    void SliceComponent::RTTI_EnumHierarchy(RTTI_EnumCallback callback, void* userData)
    {
        callback(RTTI_Type(), userData);
        callback(AssetEventsTypeId(), userData);
        Component::RTTI_EnumHierarchy(callback, userData);
    }

    const void* SliceComponent::RTTI_AddressOf(const Uuid& id) const
    {
        if (id == RTTI_Type())
        {
            return this;
        }
        if (id == AssetEventsTypeId())
        {
            return static_cast<const Data::AssetEvents*>(this);
        }
        return static_cast<const Component*>(this)->Component::RTTI_AddressOf(id);
    }

    SliceComponent::SliceComponent()
    {
        // One bucket to start: most slices are small, and the maps are built only when asked.
        m_entityInfoMap.rehash(1);
        m_entityInfoMap.max_load_factor(4.0f);
        m_metadataEntityInfoMap.rehash(1);
        m_metadataEntityInfoMap.max_load_factor(4.0f);
    }

    namespace SliceInternal
    {
        namespace
        {
            thread_local std::vector<ComponentWatch*> t_watches;
        } // namespace

        ComponentWatch::ComponentWatch(const SliceComponent& component)
            : ComponentWatch(static_cast<const void*>(&component))
        {
        }

        ComponentWatch::ComponentWatch(const void* object)
            : m_component(object)
        {
            t_watches.push_back(this);
        }

        ComponentWatch::~ComponentWatch()
        {
            t_watches.erase(std::find(t_watches.begin(), t_watches.end(), this));
        }

        void ComponentWatch::MarkDestroyed(const SliceComponent& component)
        {
            MarkDestroyed(static_cast<const void*>(&component));
        }

        void ComponentWatch::MarkDestroyed(const void* object)
        {
            for (ComponentWatch* watch : t_watches)
            {
                if (watch->m_component == object)
                {
                    watch->m_destroyed = true;
                }
            }
        }
    } // namespace SliceInternal

    SliceComponent::~SliceComponent()
    {
        SliceInternal::ComponentWatch::MarkDestroyed(*this);
        // The entities leave the lists and the maps before they are deleted: whoever is told of their
        // destruction, or of the metadata entity's, and asks this component must not be handed one of them.
        EntityList owned;
        owned.swap(m_entities);
        m_entityInfoMap.clear();
        m_metadataEntityInfoMap.clear();
        for (Entity* entity : owned)
        {
            delete entity;
        }
        if (m_metadataEntity.GetState() == Entity::State::Active)
        {
            SliceInstanceNotificationBus::Broadcast(&SliceInstanceEvents::OnMetadataEntityDestroyed, m_metadataEntity.GetId());
        }
        Data::AssetBus::MultiHandler::BusDisconnect();
        // The references go one at a time, each out of its list before its instances' entities are destroyed: game
        // code told of their destruction that asks this component, or removes from it, walks no freed node.
        for (SliceList* references : { &m_slices, &m_cachedSlices, &m_invalidSlices })
        {
            while (!references->empty())
            {
                SliceList removed;
                removed.splice(removed.begin(), *references, references->begin());
                SliceInstances& instances = removed.front().m_instances;
                while (!instances.empty())
                {
                    instances.extract(instances.begin());
                }
            }
        }
        while (!m_cachedInstances.empty())
        {
            CachedInstanceMap::node_type cached = m_cachedInstances.extract(m_cachedInstances.begin());
            SliceInstances& instances = cached.mapped();
            while (!instances.empty())
            {
                instances.extract(instances.begin());
            }
        }
        // The metadata entity goes now, with the other members.
    }

    SliceComponent::InstantiatedContainer::InstantiatedContainer(bool deleteEntitiesOnDestruction)
        : m_ownsEntities(deleteEntitiesOnDestruction)
    {
    }

    SliceComponent::InstantiatedContainer::~InstantiatedContainer()
    {
        if (m_ownsEntities)
        {
            DeleteEntities();
        }
    }

    void SliceComponent::InstantiatedContainer::DeleteEntities()
    {
        // The lists are emptied before anything is deleted: whoever is told that a metadata entity goes may
        // remove its instance, which deletes this container, or have it delete again. Neither then finds an
        // entity that is already gone, and nothing of this container is touched after the first announcement.
        EntityList entities;
        entities.swap(m_entities);
        EntityList metadataEntities;
        metadataEntities.swap(m_metadataEntities);
        for (Entity* entity : entities)
        {
            delete entity;
        }
        for (Entity* metadataEntity : metadataEntities)
        {
            if (metadataEntity && metadataEntity->GetState() == Entity::State::Active)
            {
                SliceInstanceNotificationBus::Broadcast(&SliceInstanceEvents::OnMetadataEntityDestroyed, metadataEntity->GetId());
            }
            delete metadataEntity;
        }
    }

    void SliceComponent::InstantiatedContainer::ClearAndReleaseOwnership()
    {
        m_entities.clear();
        m_metadataEntities.clear();
    }

    SliceComponent::SliceInstance::SliceInstance(const SliceInstanceId& id)
        : m_instanceId(id)
    {
    }

    // A copy takes the ids, the patch and the flags, never the entities: the container has one owner, and the
    // metadata entity lives in it. Whoever hands the entities over to a copy moves them explicitly.
    SliceComponent::SliceInstance::SliceInstance(const SliceInstance& rhs)
        : m_newToBaseCache(rhs.m_newToBaseCache)
        , m_baseToNewIdMap(rhs.m_baseToNewIdMap)
        , m_dataPatch(rhs.m_dataPatch)
        , m_instanceId(rhs.m_instanceId)
    {
        m_dataFlags.CopyDataFlagsFrom(rhs.m_dataFlags);
    }

    SliceComponent::SliceInstance& SliceComponent::SliceInstance::operator=(const SliceInstance& rhs)
    {
        if (this != &rhs)
        {
            // The entities this instance held are described by nothing it keeps.
            delete std::exchange(m_container, nullptr);
            m_metadataEntity = nullptr;
            m_newToBaseCache = rhs.m_newToBaseCache;
            m_baseToNewIdMap = rhs.m_baseToNewIdMap;
            m_dataPatch = rhs.m_dataPatch;
            m_dataFlags.CopyDataFlagsFrom(rhs.m_dataFlags);
            m_instanceId = rhs.m_instanceId;
        }
        return *this;
    }

    void SliceComponent::SliceInstance::TakeEntitiesFrom(SliceInstance& rhs)
    {
        if (this != &rhs)
        {
            delete std::exchange(m_container, std::exchange(rhs.m_container, nullptr));
            m_metadataEntity = std::exchange(rhs.m_metadataEntity, nullptr);
        }
    }

    SliceComponent::SliceInstance::SliceInstance(SliceInstance&& rhs) noexcept
        : m_container(rhs.m_container)
        , m_newToBaseCache(std::move(rhs.m_newToBaseCache))
        , m_baseToNewIdMap(std::move(rhs.m_baseToNewIdMap))
        , m_dataPatch(std::move(rhs.m_dataPatch))
        , m_instanceId(rhs.m_instanceId)
        , m_metadataEntity(rhs.m_metadataEntity)
    {
        rhs.m_container = nullptr;
        rhs.m_instanceId = Uuid();
        m_dataFlags.CopyDataFlagsFrom(std::move(rhs.m_dataFlags));
    }

    SliceComponent::SliceInstance::~SliceInstance()
    {
        delete m_container;
    }

    void SliceComponent::SliceInstance::BuildReverseLookUp() const
    {
        m_newToBaseCache.clear();
        for (const auto& [baseId, newId] : m_baseToNewIdMap)
        {
            m_newToBaseCache.emplace(newId, baseId);
        }
    }

    bool SliceComponent::SliceInstance::IsValidEntity(EntityId entityId) const
    {
        return GetEntityIdToBaseMap().count(entityId) != 0;
    }

    SliceComponent::IsValidEntityFunction SliceComponent::SliceInstance::GenerateValidEntityFunction(const SliceInstance* instance)
    {
        return [instance](EntityId entityId) { return instance->IsValidEntity(entityId); };
    }

    SliceComponent::SliceReference::SliceReference()
        : m_asset(Data::AssetLoadBehavior::Default)
    {
    }

    SliceComponent::SliceReference::~SliceReference()
    {
        SliceInternal::ComponentWatch::MarkDestroyed(static_cast<const void*>(this));
    }
} // namespace VQ
