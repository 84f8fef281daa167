// Instantiation: the persisted references of a slice become live instances.
// The referenced slice is instantiated first (recursively); each instance is a
// clone of the referenced slice's entities, patched with the instance's data
// patch and flags when it has one, with every id replaced by the instance's id
// for it. The chain of slices being instantiated detects cyclic references.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceBus.h>
#include <VqCore/Slice/SliceRootLoading.h>

#include <algorithm>

namespace VQ
{
    using SliceReference = SliceComponent::SliceReference;
    using SliceInstance = SliceComponent::SliceInstance;
    using InstantiatedContainer = SliceComponent::InstantiatedContainer;

    namespace
    {
        // Used for messages only. Without an owner asset or a running asset manager it gives the
        // text of an empty asset reference, so that reporting a failure needs neither.
        VQStd::string OwnerAssetText(const Data::AssetData* ownerAsset)
        {
            if (ownerAsset && Data::AssetManager::IsReady())
            {
                return Data::AssetManager::Instance().FindAsset(ownerAsset->GetId(), Data::AssetLoadBehavior::QueueLoad).ToString();
            }
            return Data::Asset<SliceAsset>().ToString();
        }

        //! The components this thread is instantiating. The lock is recursive, so a listener of the entities-loaded
        //! notification that asks the same component anything reaches Instantiate again on this thread; running the
        //! walk a second time there would drop the instances the first walk has not filled yet as empty, and could
        //! erase references the first walk still stands on.
        thread_local VQStd::vector<const SliceComponent*> t_instantiating;

        // Ties the entry to the scope, so that each way out of Instantiate removes it. Nested
        // instantiations end in reverse order, which makes pop_back remove the right component; a
        // copy would pop a second time, so copying is disabled.
        struct InstantiatingScope
        {
            explicit InstantiatingScope(const SliceComponent* component) { t_instantiating.push_back(component); }
            ~InstantiatingScope() { t_instantiating.pop_back(); }
            InstantiatingScope(const InstantiatingScope&) = delete;
            InstantiatingScope& operator=(const InstantiatingScope&) = delete;
        };

        // Sees this thread's list alone. Another thread that asks for the same component waits at
        // its mutex before it gets here.
        bool IsInstantiating(const SliceComponent* component)
        {
            return std::find(t_instantiating.begin(), t_instantiating.end(), component) != t_instantiating.end();
        }
    } // namespace

    // Sets the entities' own ids first and rewrites the references afterwards, so that the mapper
    // can answer the second pass from what it decided in the first. It gets an empty generator for
    // references and must not call it then. The result counts both kinds of replacement; a null
    // container gives 0.
    unsigned int SliceReference::ReplaceContainerEntityIds(InstantiatedContainer* container, const IdMapper& mapper, SerializeContext* context)
    {
        if (!container)
        {
            return 0;
        }
        unsigned int replaced = 0;
        const IdUtils::Remapper<EntityId>::IdGenerator generator = &Entity::MakeId;
        for (SliceComponent::EntityList* list : { &container->m_entities, &container->m_metadataEntities })
        {
            for (Entity* entity : *list)
            {
                entity->SetId(mapper(entity->GetId(), true, generator));
                ++replaced;
            }
        }
        replaced += IdUtils::Remapper<EntityId>::RemapIds(container, VqTypeInfo<InstantiatedContainer>::Uuid(),
            [&mapper](const EntityId& id, bool, const IdUtils::Remapper<EntityId>::IdGenerator&) { return mapper(id, false, {}); }, context,
            false);
        return replaced;
    }

    // Gathers a component's entities into one object that can be cloned or patched as a whole,
    // with the slice's own metadata entity last. The entities are still the component's, so the
    // callers here pass false and release them when done. A null component gives an empty
    // container.
    InstantiatedContainer::InstantiatedContainer(SliceComponent* component, bool deleteEntitiesOnDestruction)
        : m_ownsEntities(deleteEntitiesOnDestruction)
    {
        if (component)
        {
            component->GetEntities(m_entities);
            component->GetAllInstanceMetadataEntities(m_metadataEntities);
            m_metadataEntities.push_back(component->GetMetadataEntity());
        }
    }

    // Brings each reference to life, drops what turned out empty, and then settles failures. The
    // mutex is held throughout, so other threads wait for the finished result. With partial
    // instantiation allowed, a failure can be returned although m_slicesInstantiated is true; a
    // later call then answers Succeeded at the first test.
    SliceComponent::InstantiateResult SliceComponent::Instantiate(SerializeContext* context, SliceAssetToSliceAssetPathMap* sliceAssetPathMap)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::Instantiate");
        std::lock_guard<std::recursive_mutex> lock(m_instantiateMutex);
        if (m_slicesInstantiated.load())
        {
            return InstantiateResult::Succeeded;
        }
        if (IsInstantiating(this))
        {
            // Asked from inside its own instantiation: the walk under way finishes the job and gives the result;
            // the question is answered with what is instantiated so far.
            return InstantiateResult::Succeeded;
        }
        const InstantiatingScope instantiating(this);
        m_dataFlagsForNewEntities.SetIsValidEntityFunction([this](EntityId entityId) { return IsNewEntity(entityId); });
        if (m_ownerAsset)
        {
            PushInstantiateCycle(m_ownerAsset->GetId());
        }

        InstantiateResult result = InstantiateResult::Succeeded;
        const ObjectStream::FilterDescriptor filter(m_assetLoadFilter, m_assetLoadFilterFlags);
        for (SliceReference& reference : m_slices)
        {
            reference.m_owner = this;
            // This slice's own id was pushed above, so a reference that leads back to it is
            // caught: if A holds B and B holds A, the walk through B stops at A. Too great a depth
            // is reported as a cycle too.
            if (CheckContainsInstantiateCycle(reference.m_asset.GetId()) || CheckExceedsInstantiateDepth(reference.m_asset.GetId()))
            {
                result = InstantiateResult::DependencyCycle;
                continue;
            }
            if (!reference.Instantiate(filter, context, sliceAssetPathMap))
            {
                result = InstantiateResult::DependencyMissing;
                continue;
            }
            // Runs only for references that were instantiated; a failed one skips it and keeps its
            // instances for the handling below. An instance whose clone failed has no container
            // and is dropped here.
            for (auto instance = reference.m_instances.begin(); instance != reference.m_instances.end();)
            {
                const bool empty = !instance->m_container || instance->m_container->m_entities.empty();
                instance = empty ? reference.RemoveInstance(instance) : std::next(instance);
            }
        }
        // A reference without instances no longer contributes anything, so the slice also stops
        // listening to that asset. The disconnect comes before the erase because the id is read
        // from the reference.
        for (auto reference = m_slices.begin(); reference != m_slices.end();)
        {
            if (reference->m_instances.empty())
            {
                Data::AssetBus::MultiHandler::BusDisconnect(reference->m_asset.GetId());
                reference = m_slices.erase(reference);
            }
            else
            {
                ++reference;
            }
        }
        if (m_ownerAsset)
        {
            PopInstantiateCycle(m_ownerAsset->GetId());
        }

        m_slicesInstantiated.store(result == InstantiateResult::Succeeded);
        if (result != InstantiateResult::Succeeded)
        {
            // All or nothing: one failed reference takes the live entities of the others down too.
            // The references stay in m_slices with their id maps and patches, so a later call can
            // try again.
            if (!m_allowPartialInstantiation)
            {
                for (SliceReference& reference : m_slices)
                {
                    reference.UnInstantiate();
                }
            }
            else
            {
                // One instantiated reference is enough to count the slice as instantiated. Failed
                // ones are removed with a warning; if none is left over, the flag stays false and
                // the metadata entity is not set up.
                for (auto reference = m_slices.begin(); reference != m_slices.end();)
                {
                    if (reference->m_instantiated)
                    {
                        m_slicesInstantiated.store(true);
                        ++reference;
                        continue;
                    }
                    VQ_Warning("Slice", false,
                        "Removing %d instances of slice asset %s from parent asset %s due to failed instantiation. Saving parent asset will "
                        "result in loss of slice data.",
                        static_cast<int>(reference->m_instances.size()), reference->m_asset.ToString().c_str(), OwnerAssetText(m_ownerAsset).c_str());
                    Data::AssetBus::MultiHandler::BusDisconnect(reference->m_asset.GetId());
                    // A reference lost to a missing dependency is copied to m_invalidSlices before
                    // the erase, so its data is still at hand. After a cycle it is just removed.
                    if (result == InstantiateResult::DependencyMissing)
                    {
                        m_invalidSlices.push_back(*reference);
                    }
                    reference = m_slices.erase(reference);
                }
            }
        }

        if (m_slicesInstantiated.load())
        {
            VQStd::string name = "No Asset Association";
            // A slice without an owner asset keeps the fixed text as its name. With one, the name
            // becomes what the catalog returns for the asset id, starting from an empty string.
            if (m_ownerAsset)
            {
                name.clear();
                Data::AssetCatalogRequestBus::BroadcastResult(name, &Data::AssetCatalogRequests::GetAssetPathById, m_ownerAsset->GetId());
            }
            m_metadataEntity.SetName(name);
            InitMetadata();
        }
        return result;
    }

    // Finds the referenced slice's component, instantiates that slice and then each instance of
    // this reference. With both a context and a path map the slice is read from a file; otherwise
    // it comes from the asset, waiting for a load under way. On false the reference stays
    // uninstantiated and keeps its instances.
    bool SliceReference::Instantiate(
        const ObjectStream::FilterDescriptor& filterDescriptor, SerializeContext* context, SliceAssetToSliceAssetPathMap* sliceAssetPathMap)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::Instantiate");
        if (m_instantiated)
        {
            return true;
        }
        const auto owningSlice = [this]()
        {
            return m_owner && m_owner->m_ownerAsset ? OwnerAssetText(m_owner->m_ownerAsset) : VQStd::string("[Could not find owning slice]");
        };

        SliceComponent* dependent = nullptr;
        SliceAsset* referenced = m_asset.Get();
        if (context && sliceAssetPathMap)
        {
            const char* window = "SliceReference::Instantiate";
            // The index operator answers an unknown hint with an empty path, so a missing entry
            // and an empty one are both treated as not found.
            const VQStd::string& path = (*sliceAssetPathMap)[m_asset.GetHint()];
            if (path.empty())
            {
                VQ_Error(window, false, "Failed to find Slice relative path from %s", m_asset.GetHint().c_str());
                return false;
            }
            Entity* root = EntityUtils::LoadRootEntityFromSlicePath(path.c_str(), context);
            auto* component = root ? RttiCast<SliceComponent>(EntityUtils::FindFirstDerivedComponent(root, SliceComponent::RTTI_Type())) : nullptr;
            // Until SetData accepts the loaded root entity it belongs to this function, so a
            // failure in any of the three tests deletes it. The root may be null here, which
            // delete allows.
            if (!component || !referenced || !referenced->SetData(root, component, false))
            {
                delete root;
                VQ_Error(window, false, "Failed to get SliceComponent from %s", m_asset.GetHint().c_str());
                return false;
            }
            // Read outside the asset manager, the slice has no context of its own; without one its instances
            // could not be copied and would be dropped as empty.
            if (!component->GetSerializeContext())
            {
                component->SetSerializeContext(context);
            }
            dependent = component;
        }
        else if (referenced && referenced->IsReady())
        {
            dependent = referenced->GetComponent();
        }
        else if (referenced && referenced->IsLoading(true) && Data::AssetManager::IsReady())
        {
            Data::AssetManager::Instance().BlockUntilLoadComplete(m_asset);
            dependent = referenced->IsReady() ? referenced->GetComponent() : nullptr;
        }
        if (!dependent)
        {
            VQ_Error("Slice", false,
                "Instantiation of %d slice instance(s) of asset %s failed - asset not ready or not found during instantiation of owning slice "
                "%s!Saving owning slice will lose data for these instances.",
                static_cast<int>(m_instances.size()), m_asset.ToString().c_str(), owningSlice().c_str());
            return false;
        }

        const InstantiateResult result = dependent->Instantiate(context, sliceAssetPathMap);
        if (result != InstantiateResult::Succeeded)
        {
            VQ_Error("Slice", false,
                "Instantiation of %d slice instance(s) of asset %s failed - asset ready and available, but unable to instantiate for owning "
                "slice %s! Saving owning slice will lose data for these instances.",
                static_cast<int>(m_instances.size()), m_asset.ToString().c_str(), owningSlice().c_str());
            // Only a cycle stops this reference. If A refers to B and B refers to a C that cannot
            // be found, B reports DependencyMissing, but A's instances of B are still built from
            // the entities B has, and this call returns true.
            if (result == InstantiateResult::DependencyCycle)
            {
                return false;
            }
        }

        // Set before the instances are built, because listeners run during that work: a call that
        // comes back into this function returns at the top instead of building them twice.
        m_instantiated = true;
        for (const SliceInstance& instance : m_instances)
        {
            InstantiateInstance(const_cast<SliceInstance&>(instance), filterDescriptor);
        }
        return true;
    }

    // Builds the container of one instance. A new instance is a plain clone that gets fresh ids;
    // one with an id map is rebuilt with its patch and its recorded ids. If no container can be
    // made, m_container stays null and SliceComponent::Instantiate drops the instance.
    void SliceReference::InstantiateInstance(SliceInstance& instance, const ObjectStream::FilterDescriptor& filterDescriptor)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::InstantiateInstance");
        instance.m_dataFlags.SetIsValidEntityFunction(SliceInstance::GenerateValidEntityFunction(&instance));
        SliceComponent* dependent = m_asset.Get()->GetComponent();
        InstantiatedContainer source(dependent, false);
        EntityIdSet metadataIds;
        dependent->GetMetadataEntityIds(metadataIds);
        SerializeContext* context = dependent->m_serializeContext;
        if (!context)
        {
            context = EntityUtils::GetApplicationSerializeContext();
        }

        EntityIdToEntityIdMap& baseToNew = instance.m_baseToNewIdMap;
        // An empty map marks an instance that has not been given ids yet. The clone call fills the
        // map with the base to new pairs, and there is no patch to apply.
        if (baseToNew.empty())
        {
            VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::InstantiateInstance:FreshInstanceClone");
            VQ_Assert(instance.m_dataPatch.GetTargetClassId().IsNull(), "Data patch is valid for slice instance, but entity Id map is not!");
            instance.m_container = IdUtils::Remapper<EntityId>::CloneObjectAndGenerateNewIdsAndFixRefs(&source, baseToNew, context);
            if (!instance.m_container)
            {
                source.ClearAndReleaseOwnership();
                return;
            }
        }
        else
        {
            VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::InstantiateInstance:CloneAndApplyDataPatches");
            VQ_Assert(!instance.m_dataPatch.GetTargetClassId().IsNull(), "Data patch is not valid for existing slice instance!");
            const DataPatch::FlagsMap sourceFlags = dependent->GetDataFlagsForInstances().GetDataFlagsForPatching();
            const DataPatch::FlagsMap targetFlags = instance.m_dataFlags.GetDataFlagsForPatching(&instance.GetEntityIdToBaseMap());
            InstantiatedContainer* patched = nullptr;
            // A patch made for another type is not applied. That case and a failed Apply both fall
            // back to a plain clone, so the instance appears without its overrides; without a
            // context there is no clone either.
            if (instance.m_dataPatch.GetTargetClassId() == VqTypeInfo<InstantiatedContainer>::Uuid())
            {
                patched = instance.m_dataPatch.Apply(&source, context, filterDescriptor, sourceFlags, targetFlags);
            }
            if (!patched)
            {
                VQ_Error("SliceComponent", false,
                    "Failed to Apply override(s) to instance of slice: %s. Instantiation will complete without applying override(s)\n",
                    m_asset.GetHint().c_str());
                patched = context ? static_cast<InstantiatedContainer*>(context->CloneObject(&source, VqTypeInfo<InstantiatedContainer>::Uuid()))
                                  : nullptr;
            }
            instance.m_container = patched;
            // The ids already given to the container's entities: a persisted map that sends two base ids to one
            // id would otherwise make two live entities share it, and every lookup by id would find only one.
            VQStd::unordered_set<EntityId> given;
            // Suppose the map sends both 1 and 2 to 90. Entity 1 takes 90; entity 2 finds it
            // given, gets a fresh 91, and the map is corrected to 2 to 91. References are asked
            // for afterwards, so one to 2 becomes 91. A reference without an entry stays
            // unchanged.
            ReplaceContainerEntityIds(patched,
                [&baseToNew, &given](const EntityId& originalId, bool isEntityId, const IdUtils::Remapper<EntityId>::IdGenerator& generator)
                {
                    auto found = baseToNew.find(originalId);
                    if (found != baseToNew.end() && found->second.IsValid() && (!isEntityId || given.insert(found->second).second))
                    {
                        return found->second;
                    }
                    if (!isEntityId)
                    {
                        return originalId;
                    }
                    EntityId fresh = generator();
                    while (!given.insert(fresh).second)
                    {
                        fresh = generator();
                    }
                    baseToNew[originalId] = fresh;
                    return fresh;
                },
                context);
            // Equal counts are taken to mean that there is nothing to prune. With 5 pairs but only
            // 3 entities and 1 metadata entity, each pair is checked and erased if the referenced
            // slice no longer has the base id. A base entity that is merely absent from the
            // patched container keeps its pair.
            if (patched && baseToNew.size() != patched->m_entities.size() + patched->m_metadataEntities.size())
            {
                const EntityInfoMap& dependentEntities = dependent->GetEntityInfoMap();
                for (auto entry = baseToNew.begin(); entry != baseToNew.end();)
                {
                    const bool kept = metadataIds.count(entry->first) != 0 || dependentEntities.count(entry->first) != 0;
                    entry = kept ? std::next(entry) : baseToNew.erase(entry);
                }
            }
        }

        const auto mappedMetadata = baseToNew.find(dependent->m_metadataEntity.GetId());
        VQ_Assert(mappedMetadata != baseToNew.end(), "Dependent Metadata Entity ID was not remapped properly.");
        if (instance.m_container && mappedMetadata != baseToNew.end())
        {
            for (Entity* metadataEntity : instance.m_container->m_metadataEntities)
            {
                if (metadataEntity->GetId() == mappedMetadata->second)
                {
                    instance.m_metadataEntity = metadataEntity;
                    break;
                }
            }
        }
        VQ_Assert(instance.m_metadataEntity, "Instance requires an attached metadata entity!");
        // The base to new map may have changed above, so the reverse map is emptied; CloneInstance
        // rebuilds it when it finds it empty.
        instance.m_newToBaseCache.clear();

        // Sent once the ids are final and the metadata entity is known, so listeners see the
        // entities as they will stay. Empty instances are not announced.
        if (instance.m_container && !instance.m_container->m_entities.empty())
        {
            VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::InstantiateInstance:OnSliceEntitiesLoaded");
            SliceAssetSerializationNotificationBus::Broadcast(
                &SliceAssetSerializationNotifications::OnSliceEntitiesLoaded, instance.m_container->m_entities);
        }
        // The source only borrowed the referenced slice's entities.
        source.ClearAndReleaseOwnership();
    }

    // Destroys the live entities but keeps each instance with its id map, patch and flags, so that
    // a later Instantiate can build it again under the same ids. The metadata entity lies in the
    // deleted container, so its pointer is cleared too.
    void SliceReference::UnInstantiate()
    {
        if (!m_instantiated)
        {
            return;
        }
        // Cleared before the deletions, so that code run by an entity's destruction finds the
        // reference uninstantiated, and a nested call returns at once instead of deleting again.
        m_instantiated = false;
        for (const SliceInstance& element : m_instances)
        {
            auto& instance = const_cast<SliceInstance&>(element);
            delete instance.m_container;
            instance.m_container = nullptr;
            instance.m_metadataEntity = nullptr;
        }
    }
} // namespace VQ
