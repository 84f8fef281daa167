// Instance overrides as data patches, and where an instance entity came from.
// A patch compares the referenced slice's entities with the live ones, both
// under base ids: the live entities take their base ids for the comparison and
// get their own back afterwards. Entities added after instantiation have no
// base id and keep theirs, so the patch records them as additions.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>

namespace VQ
{
    using SliceReference = SliceComponent::SliceReference;
    using SliceInstance = SliceComponent::SliceInstance;
    using InstantiatedContainer = SliceComponent::InstantiatedContainer;

    void SliceReference::ComputeDataPatch()
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::SliceReference::ComputeDataPatch");
        SliceComponent* referenced = m_asset.Get() ? m_asset.Get()->GetComponent() : nullptr;
        if (!referenced)
        {
            return;
        }
        InstantiatedContainer source(referenced, false);
        for (const SliceInstance& instance : m_instances)
        {
            if (instance.m_container)
            {
                ComputeDataPatchForInstanceKnownToReference(const_cast<SliceInstance&>(instance), referenced->GetSerializeContext(), source);
            }
        }
        source.ClearAndReleaseOwnership();
    }

    void SliceReference::ComputeDataPatch(SliceInstance* instance)
    {
        const bool ours = instance && std::any_of(m_instances.begin(), m_instances.end(),
            [instance](const SliceInstance& element) { return &element == instance; });
        SliceComponent* referenced = m_asset.Get() ? m_asset.Get()->GetComponent() : nullptr;
        if (!ours || !referenced)
        {
            VQ_Error("SliceComponent", ours, "Cannot compute data patch for a slice instance that is not associated with this slice reference.");
            return;
        }
        InstantiatedContainer source(referenced, false);
        ComputeDataPatchForInstanceKnownToReference(*instance, referenced->GetSerializeContext(), source);
        source.ClearAndReleaseOwnership();
    }

    void SliceReference::ComputeDataPatchForInstanceKnownToReference(SliceInstance& instance, SerializeContext* context, InstantiatedContainer& source)
    {
        // An instance that is not instantiated has no live entities to compare: the patch it was loaded with is all
        // there is of its overrides, and it stays.
        if (!instance.m_container)
        {
            return;
        }
        const EntityIdToEntityIdMap& newToBase = instance.GetEntityIdToBaseMap();
        const EntityIdToEntityIdMap& baseToNew = instance.m_baseToNewIdMap;

        // An entity added after instantiation keeps its own id through the comparison, but when that id is one
        // of the instance's base ids the copy switched to it would share it, and the way back would rename the
        // added entity to the copy's live id. Such an entity takes an id of its own for the comparison instead.
        EntityIdToEntityIdMap aside;
        EntityIdToEntityIdMap back;
        for (const auto* entities : { &instance.m_container->m_entities, &instance.m_container->m_metadataEntities })
        {
            for (const Entity* entity : *entities)
            {
                const EntityId id = entity->GetId();
                if (newToBase.count(id) == 0 && baseToNew.count(id) != 0 && aside.count(id) == 0)
                {
                    EntityId temporary = Entity::MakeId();
                    while (!temporary.IsValid() || baseToNew.count(temporary) || newToBase.count(temporary) || back.count(temporary))
                    {
                        temporary = Entity::MakeId();
                    }
                    aside.emplace(id, temporary);
                    back.emplace(temporary, id);
                }
            }
        }
        const auto through = [](const EntityIdToEntityIdMap& first, const EntityIdToEntityIdMap& map)
        {
            return [&first, &map](const EntityId& id, bool, const IdUtils::Remapper<EntityId>::IdGenerator&)
            {
                if (const auto found = first.find(id); found != first.end())
                {
                    return found->second;
                }
                const auto found = map.find(id);
                return found != map.end() ? found->second : id;
            };
        };

        ReplaceContainerEntityIds(instance.m_container, through(aside, newToBase), context);
        const SliceComponent* referenced = m_asset.Get()->GetComponent();
        const DataPatch::FlagsMap sourceFlags = referenced->GetDataFlagsForInstances().GetDataFlagsForPatching();
        EntityIdToEntityIdMap flagIds;
        if (!aside.empty())
        {
            flagIds = newToBase;
            flagIds.insert(aside.begin(), aside.end());
        }
        const DataPatch::FlagsMap targetFlags = instance.m_dataFlags.GetDataFlagsForPatching(aside.empty() ? &newToBase : &flagIds);
        instance.m_dataPatch.Create(&source, VqTypeInfo<InstantiatedContainer>::Uuid(), instance.m_container,
            VqTypeInfo<InstantiatedContainer>::Uuid(), sourceFlags, targetFlags, context);
        ReplaceContainerEntityIds(instance.m_container, through(back, baseToNew), context);
        instance.m_dataFlags.Cleanup(instance.m_container->m_entities);
    }

    bool SliceReference::GetInstanceEntityAncestry(EntityId instanceEntityId, EntityAncestorList& ancestors, u32 maxLevels) const
    {
        maxLevels = std::max(maxLevels, 1u);
        if (ancestors.size() == maxLevels)
        {
            return true;
        }
        for (const SliceInstance& instance : m_instances)
        {
            const EntityIdToEntityIdMap& newToBase = instance.GetEntityIdToBaseMap();
            const auto base = newToBase.find(instanceEntityId);
            if (base == newToBase.end())
            {
                continue;
            }
            const SliceComponent* referenced = m_asset.Get() ? m_asset.Get()->GetComponent() : nullptr;
            if (!referenced)
            {
                return true;
            }
            const EntityInfoMap& referencedEntities = referenced->GetEntityInfoMap();
            const auto entry = referencedEntities.find(base->second);
            if (entry == referencedEntities.end())
            {
                return true;
            }
            ancestors.emplace_back(entry->second.m_entity,
                SliceInstanceAddress(const_cast<SliceReference*>(this), const_cast<SliceInstance*>(&instance)));
            if (const SliceReference* deeper = entry->second.m_sliceAddress.GetReference())
            {
                return deeper->GetInstanceEntityAncestry(base->second, ancestors, maxLevels);
            }
            return true;
        }
        return false;
    }

    void SliceComponent::PrepareSave()
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::PrepareSave");
        if (IsInstantiated())
        {
            for (SliceReference& reference : m_slices)
            {
                reference.ComputeDataPatch();
            }
        }
        m_dataFlagsForNewEntities.Cleanup(m_entities);
    }
} // namespace VQ
