// How a slice reference makes, copies, takes back and drops its instances.
// Creation always ends in `FinalizeCreateInstance`, which gives the copied
// entities their instance ids and records base id to new id; a failed creation
// leaves no instance behind.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>
#include <VqCore/Slice/SliceBus.h>
#include <VqCore/Slice/SliceComponentWatch.h>

#include <algorithm>
#include <cstring>

namespace VQ
{
    using SliceReference = SliceComponent::SliceReference;
    using SliceInstance = SliceComponent::SliceInstance;
    using InstantiatedContainer = SliceComponent::InstantiatedContainer;

    namespace
    {
        SliceInstance& Mutable(const SliceInstance& instance)
        {
            // The set keys instances by their id, which nothing here changes.
            return const_cast<SliceInstance&>(instance);
        }

        // Only tells whether the asset holds data, not whether that data is ready.
        // PrepareCreateInstance checks readiness itself; a caller that has not gone through its
        // checks must test the result for null.
        SliceComponent* ReferencedComponent(const Data::Asset<SliceAsset>& asset)
        {
            return asset.Get() ? asset.Get()->GetComponent() : nullptr;
        }
    } // namespace

    // Builds the instance in place inside m_instances, so the caller gets one that is already
    // registered and must take it out again if a later step fails. An id already in use leaves the
    // older instance as it was.
    SliceInstance* SliceReference::CreateEmptyInstance(const SliceInstanceId& instanceId)
    {
        const auto [element, inserted] = m_instances.emplace(instanceId);
        if (!inserted)
        {
            VQ_Assert(false,
                "SliceComponent::SliceReference::CreateEmptyInstance: Attempted to CreateEmptyInstance using an already registered "
                "SliceInstanceId. Returning a null SliceInstance");
            return nullptr;
        }
        return &Mutable(*element);
    }

    // Registers an empty instance, then checks that this reference can fill it, and removes it
    // again if not. After success in an instantiated reference, the owner and the referenced
    // component are known to exist; the create methods below dereference them without a test.
    SliceInstance* SliceReference::PrepareCreateInstance(const SliceInstanceId& instanceId, bool allowUninstantiated)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::PrepareCreateInstance");
        SliceInstance* instance = CreateEmptyInstance(instanceId);
        if (!instance)
        {
            return nullptr;
        }
        // The checks are left out only when the reference is not instantiated and the caller
        // allows that. CreateInstance then gets a bare instance, which SliceReference::Instantiate
        // can fill later; CreateInstanceFromExistingEntities passes false and so always goes
        // through them.
        if (m_instantiated || !allowUninstantiated)
        {
            const char* window = "SliceComponent::SliceReference::PrepareCreateInstance";
            const char* failure = nullptr;
            const SliceAsset* referenced = m_asset.Get();
            if (!m_instantiated)
            {
                failure = "Unable to create new slice instance due to caller of PrepareCreateInstance requiring owning slice reference to be "
                          "instantiated";
            }
            else if (!m_owner)
            {
                failure = "SliceComponent is invalid. Unable to complete Slice Instance Creation";
            }
            else if (!referenced || !referenced->IsReady() || !referenced->GetComponent())
            {
                failure = "If we are in an instantiated state, dependent asset should be ready. Unable to complete Slice Instance Creation";
            }
            if (failure)
            {
                VQ_Error(window, false, "%s", failure);
                RemoveInstance(instance);
                return nullptr;
            }
        }
        return instance;
    }

    // Gives the copied object ids of its own in two passes, then indexes the instance and
    // announces its metadata entities. remapObject may be the whole container or just its metadata
    // list; entities outside it keep their ids. After a null return the caller must not use its
    // instance pointer again.
    SliceInstance* SliceReference::FinalizeCreateInstance(
        SliceInstance& instance, void* remapObject, const Uuid& remapTypeId, SerializeContext* context, const IdMapper& customMapper,
        bool adoptedEntities)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::FinalizeCreateInstance");
        const char* window = "SliceComponent::SliceReference::FinalizeCreateInstance";
        const char* failure = nullptr;
        if (!remapObject)
        {
            failure = "Invalid Remap Container provided. Unable to proceed with finalizing the new Slice Instance";
        }
        else if (!context)
        {
            failure = "Invalid SerializeContext provided. Unable to proceed with finalizing the new Slice Instance";
        }
        else if (!instance.m_container || instance.m_container->m_metadataEntities.empty())
        {
            failure = "Metadata Entities must exist at slice instantiation time. Unable to proceed with finalizing the new Slice Instance";
        }
        if (failure)
        {
            VQ_Error(window, false, "%s", failure);
            // Adopted entities belong to the caller until creation succeeds. Emptying the list
            // first takes them out of the container, so that removing the instance does not
            // destroy them along with the cloned metadata.
            if (adoptedEntities && instance.m_container)
            {
                instance.m_container->m_entities.clear();
            }
            RemoveInstance(&instance);
            return nullptr;
        }

        EntityIdToEntityIdMap& baseToNew = instance.m_baseToNewIdMap;
        // The first pass sets the entities' own ids and fills the map. emplace keeps a pair that
        // is already there: if the map holds 5 to 90 and the generator makes 91, 90 is returned
        // and 91 discarded. For an unmapped 7 the new id is stored and used.
        IdUtils::Remapper<EntityId>::RemapIds(remapObject, remapTypeId,
            [&baseToNew, &customMapper](const EntityId& originalId, bool isEntityId, const IdUtils::Remapper<EntityId>::IdGenerator& generator)
            {
                const EntityId newId = customMapper ? customMapper(originalId, isEntityId, generator) : generator();
                return baseToNew.emplace(originalId, newId).first->second;
            },
            context, true);
        // References are rewritten only once the map is complete, since an entity may refer to one
        // that comes later in the container. An id without an entry points outside the remapped
        // object and stays as it is.
        IdUtils::Remapper<EntityId>::RemapIds(remapObject, remapTypeId,
            [&baseToNew](const EntityId& originalId, bool, const IdUtils::Remapper<EntityId>::IdGenerator&)
            {
                const auto found = baseToNew.find(originalId);
                return found != baseToNew.end() ? found->second : originalId;
            },
            context, false);

        if (m_owner && !m_owner->m_entityInfoMap.empty())
        {
            AddInstanceToEntityInfoMap(instance);
        }
        // Listeners run inside this call and may remove the instance or destroy the reference.
        // After a false result neither the instance nor a member may be touched, so null is
        // returned at once.
        return FixUpMetadataEntityForSliceInstance(&instance) ? &instance : nullptr;
    }

    // An instantiated reference gives back a full copy of the referenced slice's entities, any
    // other an empty registered instance without a container. Without a context, or if the clone
    // fails, the null container makes FinalizeCreateInstance remove the instance again.
    SliceInstance* SliceReference::CreateInstance(const IdMapper& customMapper, const SliceInstanceId& instanceId)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::CreateInstance");
        SliceInstance* instance = PrepareCreateInstance(instanceId, true);
        if (!instance || !m_instantiated)
        {
            return instance;
        }
        SliceComponent* referenced = ReferencedComponent(m_asset);
        SerializeContext* context = referenced->GetSerializeContext();
        {
            // Borrows the referenced slice's entities so that they can be cloned as one object
            // together with the metadata entities. Ownership is released below even when no clone
            // was made, because the originals must outlive this container.
            InstantiatedContainer source(referenced, false);
            if (context)
            {
                instance->m_container = static_cast<InstantiatedContainer*>(context->CloneObject(&source, VqTypeInfo<InstantiatedContainer>::Uuid()));
            }
            source.ClearAndReleaseOwnership();
        }
        return FinalizeCreateInstance(*instance, instance->m_container, VqTypeInfo<InstantiatedContainer>::Uuid(), context, customMapper);
    }

    // Wraps entities that are already live instead of copying the slice's own. Only the metadata
    // entities are cloned and given new ids; the live ones keep theirs, and assetToLiveIdMap says
    // which base id each live id stands for.
    SliceInstance* SliceReference::CreateInstanceFromExistingEntities(
        const EntityList& entities, const EntityIdToEntityIdMap& assetToLiveIdMap, const SliceInstanceId& instanceId)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::CreateInstanceFromExistingEntities");
        SliceInstance* instance = PrepareCreateInstance(instanceId, false);
        if (!instance)
        {
            return nullptr;
        }
        SliceComponent* referenced = ReferencedComponent(m_asset);
        instance->m_container = new InstantiatedContainer(true);
        EntityList referencedMetadata;
        referenced->GetAllInstanceMetadataEntities(referencedMetadata);
        referencedMetadata.push_back(referenced->GetMetadataEntity());
        SerializeContext* ownerContext = m_owner->GetSerializeContext();
        // Without a context the metadata list stays empty. FinalizeCreateInstance treats that as a
        // failure, so the call ends with null and the caller keeps its entities.
        if (ownerContext)
        {
            ownerContext->CloneObjectInplace(&instance->m_container->m_metadataEntities, &referencedMetadata, SerializeGenericTypeInfo<SliceComponent::EntityList>::GetClassTypeId());
        }
        instance->m_container->m_entities = entities;
        // Must be set before finalizing: the first remap pass adds the metadata ids to this map
        // and respects the pairs it finds there.
        instance->m_baseToNewIdMap = assetToLiveIdMap;
        return FinalizeCreateInstance(*instance, &instance->m_container->m_metadataEntities, SerializeGenericTypeInfo<SliceComponent::EntityList>::GetClassTypeId(),
            referenced->GetSerializeContext(), nullptr, true);
    }

    // Copies an instance of this reference under a random instance id. Pairs the caller supplies
    // in the map choose the clone's entity ids while those are free. On return the map holds
    // source id to clone id, from which the clone's own maps are derived.
    SliceInstance* SliceReference::CloneInstance(SliceInstance* instance, EntityIdToEntityIdMap& sourceToCloneEntityIdMap)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::CloneInstance");
        // Compares addresses, not ids, so another object that merely carries the same instance id
        // is refused. The pointer is not followed before it has been found here.
        const bool ours = instance && std::any_of(m_instances.begin(), m_instances.end(),
            [instance](const SliceInstance& element) { return &element == instance; });
        if (!ours)
        {
            VQ_Error("Slice", false, "SliceInstance %p doesn't belong to this SliceReference %p!", static_cast<void*>(instance),
                static_cast<void*>(this));
            return nullptr;
        }
        SliceInstance* clone = CreateEmptyInstance(Uuid::CreateRandom());
        if (!clone)
        {
            return nullptr;
        }
        if (!m_instantiated)
        {
            VQ_Assert(false, "todo regenerate the entity map id and copy data flags");
            clone->m_dataPatch = instance->m_dataPatch;
            return clone;
        }

        const SliceComponent* referenced = ReferencedComponent(m_asset);
        SerializeContext* context = referenced ? referenced->GetSerializeContext() : nullptr;
        // An id the caller's map names is kept only while no other instance holds it: a map reused from an
        // earlier clone names that clone's entities, and two instances sharing ids would take each other's
        // entries in the entity info map (removing one would unindex the other's entities).
        const auto heldElsewhere = [this, clone](const EntityId& id)
        {
            const auto holds = [clone, &id](const SliceReference& reference)
            {
                return std::any_of(reference.m_instances.begin(), reference.m_instances.end(),
                    [clone, &id](const SliceInstance& other)
                    {
                        return &other != clone &&
                            std::any_of(other.m_baseToNewIdMap.begin(), other.m_baseToNewIdMap.end(),
                                [&id](const auto& entry) { return entry.second == id; });
                    });
            };
            if (!m_owner)
            {
                return holds(*this);
            }
            return std::any_of(m_owner->m_slices.begin(), m_owner->m_slices.end(), holds);
        };
        // Pruning comes before the copy, which makes a fresh id for an entity without a pair. If
        // the map still says 10 to 50 from an earlier clone that is alive, the pair goes and
        // entity 10 gets a new id.
        for (auto entry = sourceToCloneEntityIdMap.begin(); entry != sourceToCloneEntityIdMap.end();)
        {
            entry = heldElsewhere(entry->second) ? sourceToCloneEntityIdMap.erase(entry) : std::next(entry);
        }
        if (instance->m_container)
        {
            clone->m_container = IdUtils::Remapper<EntityId>::CloneObjectAndGenerateNewIdsAndFixRefs(
                instance->m_container, sourceToCloneEntityIdMap, context);
        }

        if (instance->m_newToBaseCache.empty())
        {
            instance->BuildReverseLookUp();
        }
        // Joins two maps through the source id. If the source holds base 1 as 10 and the copy
        // turned 10 into 50, the clone records 1 to 50 and 50 back to 1, and 50 takes over the
        // flags of 10.
        for (const auto& [sourceId, cloneId] : sourceToCloneEntityIdMap)
        {
            const auto base = instance->m_newToBaseCache.find(sourceId);
            if (base == instance->m_newToBaseCache.end())
            {
                VQ_Assert(false, "An entity cloned (id: %s) couldn't be found in the source slice instance!",
                    ("[" + std::to_string(static_cast<u64>(sourceId)) + "]").c_str());
                continue;
            }
            clone->m_baseToNewIdMap.emplace(base->second, cloneId);
            clone->m_newToBaseCache.emplace(cloneId, base->second);
            clone->m_dataFlags.SetEntityDataFlags(cloneId, instance->m_dataFlags.GetEntityDataFlags(sourceId));
        }

        if (m_owner && !m_owner->m_entityInfoMap.empty())
        {
            AddInstanceToEntityInfoMap(*clone);
        }
        return clone;
    }

    // Puts an instance that was taken out earlier back under its old id. The set holds an element
    // of its own, so the work below goes to `restored`, and the object passed in stays outside the
    // set.
    void SliceReference::RestoreAndClearCachedInstance(SliceInstance& instance)
    {
        const auto [element, inserted] = m_instances.insert(instance);
        if (!inserted)
        {
            // Another instance took this id meanwhile and keeps it; the cached one keeps its container,
            // so that its entities go with it instead of living on where nothing reaches them.
            return;
        }
        SliceInstance& restored = Mutable(*element);
        restored.TakeEntitiesFrom(instance);
        // Entered only into built maps: a map holding just this instance would hide every other entity from lookups.
        if (m_owner && !m_owner->m_entityInfoMap.empty())
        {
            AddInstanceToEntityInfoMap(restored);
        }
        restored.BuildReverseLookUp();
    }

    // Compares the raw bytes of the id with each instance in turn. Null is a normal answer:
    // FixUpMetadataEntityForSliceInstance uses this search to learn whether an instance survived a
    // listener.
    SliceInstance* SliceReference::FindInstance(const SliceInstanceId& instanceId)
    {
        for (const SliceInstance& instance : m_instances)
        {
            if (std::memcmp(instance.GetId().m_data, instanceId.m_data, sizeof(instanceId.m_data)) == 0)
            {
                return &Mutable(instance);
            }
        }
        return nullptr;
    }

    // Returns false and changes nothing when the pointer is null or is not an element of this set.
    // It must point to a live object, because the lookup reads its id.
    bool SliceReference::RemoveInstance(SliceInstance* instance)
    {
        VQ_Assert(instance, "Invalid instance provided to SliceReference::RemoveInstance");
        if (!instance)
        {
            return false;
        }
        // Only this very instance: another object under the same id (the copy a restore leaves outside, an
        // instance of another reference) would otherwise take this reference's instance and its entities with it.
        const auto found = m_instances.find(*instance);
        if (found == m_instances.end() || &*found != instance)
        {
            return false;
        }
        RemoveInstance(found);
        return true;
    }

    SliceComponent::SliceInstances::iterator SliceReference::RemoveInstance(SliceInstances::iterator instanceIterator)
    {
        RemoveInstanceFromEntityInfoMap(Mutable(*instanceIterator));
        // Out of the set before it is destroyed: its entities' destruction runs outside code, which may change
        // the set or destroy the component that holds it, while the set's own erase would still be at work.
        const auto next = std::next(instanceIterator);
        // Nothing keeps the node handle that extract returns, so the instance is destroyed at the
        // end of this statement, when the set no longer contains it. The next position is taken
        // beforehand because the removed iterator cannot be advanced.
        m_instances.extract(instanceIterator);
        return next;
    }

    // Takes one entity out of an instance's container, flags and id maps. Only m_entities is
    // searched, so the id of a metadata entity gives false. Without an instance argument the owner
    // is asked which one holds the entity.
    bool SliceReference::RemoveEntity(EntityId entityId, bool deleteEntity, SliceInstance* instance)
    {
        if (!instance)
        {
            instance = m_owner ? m_owner->FindSlice(entityId).GetInstance() : nullptr;
            if (!instance)
            {
                return false;
            }
        }
        if (!instance->m_container)
        {
            return false;
        }
        SliceComponent::EntityList& entities = instance->m_container->m_entities;
        const auto found = std::find_if(entities.begin(), entities.end(), [entityId](const Entity* entity) { return entity->GetId() == entityId; });
        if (found == entities.end())
        {
            return false;
        }
        Entity* entity = *found;
        entities.erase(found);

        if (instance->m_dataFlags.IsValidEntity(entityId))
        {
            instance->m_dataFlags.ClearEntityDataFlags(entityId);
        }
        // Rebuilt first because the reverse map may be empty, and the base id is found only
        // through it. Both directions are then erased together, so that neither still names the
        // removed entity.
        instance->BuildReverseLookUp();
        const auto base = instance->m_newToBaseCache.find(entityId);
        if (base != instance->m_newToBaseCache.end())
        {
            instance->m_baseToNewIdMap.erase(base->second);
            instance->m_newToBaseCache.erase(base);
        }
        // With deleteEntity false the entity lives on outside the container, so the caller must
        // already hold a pointer to it and see to its destruction.
        if (deleteEntity)
        {
            delete entity;
        }
        return true;
    }

    // The metadata list also holds the entities of nested instances. The instance's own is the one
    // whose id is the new id of the referenced slice's metadata entity, so the base to new map
    // must be filled before this runs.
    bool SliceReference::FixUpMetadataEntityForSliceInstance(SliceInstance* instance)
    {
        EntityId metadataId;
        if (const SliceComponent* referenced = ReferencedComponent(m_asset))
        {
            const auto mapped = instance->m_baseToNewIdMap.find(const_cast<SliceComponent*>(referenced)->GetMetadataEntity()->GetId());
            if (mapped != instance->m_baseToNewIdMap.end())
            {
                metadataId = mapped->second;
            }
        }
        VQ_Assert(metadataId.IsValid(), "Must have a valid entity ID.");

        // The listeners are outside code: one may remove the instance, with its container, remove this reference
        // (or destroy its owner, and the reference with it), or change the list of metadata entities. Each step
        // reads the list again, and ends once the instance is no longer here.
        const SliceInstanceId instanceId = instance->GetId();
        const SliceInternal::ComponentWatch referenceWatch(static_cast<const void*>(this));
        for (std::size_t index = 0; instance->m_container && index < instance->m_container->m_metadataEntities.size(); ++index)
        {
            Entity* metadataEntity = instance->m_container->m_metadataEntities[index];
            if (metadataEntity->GetId() == metadataId)
            {
                VQ_Assert(!instance->m_metadataEntity, "Multiple metadata entities associated with this instance found.");
                instance->m_metadataEntity = metadataEntity;
            }
            SliceInstanceNotificationBus::Broadcast(
                &SliceInstanceEvents::OnMetadataEntityCreated, SliceComponent::SliceInstanceAddress(this, instance), *metadataEntity);
            // The watch is asked first, because FindInstance reads members of this reference and
            // must not run once it is destroyed. The instance pointer is only compared here, and
            // followed again only after the lookup has confirmed it.
            if (referenceWatch.Destroyed() || FindInstance(instanceId) != instance)
            {
                return false;
            }
        }
        VQ_Assert(instance->m_metadataEntity, "Instance requires an attached metadata entity!");
        return true;
    }
} // namespace VQ
