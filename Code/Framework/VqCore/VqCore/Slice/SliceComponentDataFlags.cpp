// Data flags as the slice component sees them: each entity's flags live in
// one bundle (its instance's, or the slice's own), a merged cache shows this
// slice's flags to the slices that instantiate it, and the effect at one field
// combines the flags along the field's address and the entity's ancestry.

#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>

#include <atomic>

namespace VQ
{
    namespace
    {
        const char* const NotInstantiated = "Data flag access is only permitted after slice is instantiated.";

        // Flag changes of every slice, counted. A slice's merged flags take its bases' merged flags, which take
        // theirs: a change any number of levels down has to reach it, and a base does not know who merged it.
        // A merge built at an older count is built again.
        std::atomic<u64> s_dataFlagsChanges{ 0 };

        DataPatch::Flags FlagsAt(const SliceComponent::DataFlagsPerEntity& bundle, EntityId entityId, const DataPatch::AddressType& address)
        {
            return bundle.GetEntityDataFlagsAtAddress(entityId, address);
        }
    } // namespace

    const SliceComponent::DataFlagsPerEntity* SliceComponent::GetCorrectBundleOfDataFlags(EntityId entityId) const
    {
        return const_cast<SliceComponent*>(this)->GetCorrectBundleOfDataFlags(entityId);
    }

    SliceComponent::DataFlagsPerEntity* SliceComponent::GetCorrectBundleOfDataFlags(EntityId entityId)
    {
        if (!IsInstantiated())
        {
            VQ_Assert(false, "%s", NotInstantiated);
            return nullptr;
        }
        const EntityInfoMap& entityInfoMap = GetEntityInfoMap();
        const auto found = entityInfoMap.find(entityId);
        if (found == entityInfoMap.end())
        {
            return nullptr;
        }
        auto* instance = const_cast<SliceInstance*>(found->second.m_sliceAddress.GetInstance());
        return instance ? &instance->m_dataFlags : &m_dataFlagsForNewEntities;
    }

    const DataPatch::FlagsMap& SliceComponent::GetEntityDataFlags(EntityId entityId) const
    {
        static const DataPatch::FlagsMap s_none;
        const DataFlagsPerEntity* bundle = GetCorrectBundleOfDataFlags(entityId);
        return bundle ? bundle->GetEntityDataFlags(entityId) : s_none;
    }

    bool SliceComponent::SetEntityDataFlags(EntityId entityId, const DataPatch::FlagsMap& dataFlags)
    {
        DataFlagsPerEntity* bundle = GetCorrectBundleOfDataFlags(entityId);
        return bundle && bundle->SetEntityDataFlags(entityId, dataFlags) && InvalidateDataFlagsForInstances();
    }

    DataPatch::Flags SliceComponent::GetEntityDataFlagsAtAddress(EntityId entityId, const DataPatch::AddressType& dataAddress) const
    {
        const DataFlagsPerEntity* bundle = GetCorrectBundleOfDataFlags(entityId);
        return bundle ? FlagsAt(*bundle, entityId, dataAddress) : DataPatch::Flags(0);
    }

    bool SliceComponent::SetEntityDataFlagsAtAddress(EntityId entityId, const DataPatch::AddressType& dataAddress, DataPatch::Flags flags)
    {
        DataFlagsPerEntity* bundle = GetCorrectBundleOfDataFlags(entityId);
        return bundle && bundle->SetEntityDataFlagsAtAddress(entityId, dataAddress, flags) && InvalidateDataFlagsForInstances();
    }

    bool SliceComponent::InvalidateDataFlagsForInstances()
    {
        // The merged flags are what the slices instantiating this one read: built from flags that have
        // changed since, they would go on answering with the old ones.
        std::lock_guard<std::recursive_mutex> lock(m_instantiateMutex);
        m_cachedDataFlagsValid = false;
        ++s_dataFlagsChanges;
        return true;
    }

    void SliceComponent::BuildDataFlagsForInstances() const
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::BuildDataFlagsForInstances");
        std::lock_guard<std::recursive_mutex> lock(m_instantiateMutex);
        // Read before the bases are: a change made while this merge is built makes the next query build again.
        const u64 changes = s_dataFlagsChanges.load();
        if (m_cachedDataFlagsValid && m_cachedDataFlagsChange == changes)
        {
            return;
        }
        VQ_Assert(IsInstantiated(), "Slice must be instantiated before the ancestry of its data flags can be calculated.");
        m_cachedDataFlagsForInstances.CopyDataFlagsFrom(m_dataFlagsForNewEntities);
        for (const SliceReference& reference : m_slices)
        {
            const SliceAsset* baseAsset = reference.m_asset.Get();
            const SliceComponent* base = baseAsset ? baseAsset->GetComponent() : nullptr;
            for (const SliceInstance& instance : reference.m_instances)
            {
                if (base)
                {
                    const DataFlagsPerEntity& baseFlags = base->GetDataFlagsForInstances();
                    m_cachedDataFlagsForInstances.ImportDataFlagsFrom(baseFlags, &instance.m_baseToNewIdMap, &DataPatch::GetEffectOfSourceFlagsOnThisAddress);
                }
                // The instance's own flags are keyed by its entities' ids, which are this slice's ids already.
                m_cachedDataFlagsForInstances.ImportDataFlagsFrom(instance.m_dataFlags);
            }
        }
        m_cachedDataFlagsChange = changes;
        m_cachedDataFlagsValid = true;
    }

    const SliceComponent::DataFlagsPerEntity& SliceComponent::GetDataFlagsForInstances() const
    {
        // The validity is read under the lock that its writers hold: the build checks it first.
        BuildDataFlagsForInstances();
        return m_cachedDataFlagsForInstances;
    }

    DataPatch::Flags SliceComponent::GetEffectOfEntityDataFlagsAtAddress(EntityId entityId, const DataPatch::AddressType& dataAddress) const
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::GetEffectOfEntityDataFlagsAtAddress");
        if (!IsInstantiated())
        {
            VQ_Assert(false, "%s", NotInstantiated);
            return 0;
        }
        const EntityInfoMap& entityInfoMap = GetEntityInfoMap();
        const auto found = entityInfoMap.find(entityId);
        if (found == entityInfoMap.end())
        {
            return 0;
        }

        const DataFlagsPerEntity* ownSource = &m_dataFlagsForNewEntities;
        const DataFlagsPerEntity* ancestorSource = nullptr;
        EntityId ancestorId;
        const SliceInstanceAddress& address = found->second.m_sliceAddress;
        if (const SliceInstance* instance = address.GetInstance())
        {
            ownSource = &instance->m_dataFlags;
            const EntityIdToEntityIdMap& newToBase = instance->GetEntityIdToBaseMap();
            const auto base = newToBase.find(entityId);
            const SliceAsset* baseAsset = address.GetReference()->m_asset.Get();
            if (base != newToBase.end() && baseAsset && baseAsset->GetComponent())
            {
                ancestorSource = &baseAsset->GetComponent()->GetDataFlagsForInstances();
                ancestorId = base->second;
            }
        }

        DataPatch::Flags flags = 0;
        DataPatch::AddressType prefix;
        prefix.reserve(dataAddress.size());
        for (std::size_t depth = 0;; ++depth)
        {
            if (ancestorSource)
            {
                if (const DataPatch::Flags ancestorFlags = FlagsAt(*ancestorSource, ancestorId, prefix))
                {
                    flags |= DataPatch::GetEffectOfSourceFlagsOnThisAddress(ancestorFlags);
                }
            }
            if (const DataPatch::Flags ownFlags = FlagsAt(*ownSource, entityId, prefix))
            {
                flags |= DataPatch::GetEffectOfTargetFlagsOnThisAddress(ownFlags);
            }
            if (depth == dataAddress.size())
            {
                return flags;
            }
            prefix.push_back(dataAddress[depth]);
            if (flags != 0)
            {
                flags |= DataPatch::GetEffectOfParentFlagsOnThisAddress(flags);
            }
        }
    }
} // namespace VQ
