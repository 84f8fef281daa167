/*
 * Keeps data-patch flags per entity, each entity's flags in a map keyed by address inside that
 * entity, and turns them into the flat map that patching takes. Edits through the set and clear
 * calls first ask an optional validity function about the entity; copying, importing, remapping,
 * the undo setter and cleanup do not. For patching, each inner address is put behind a prefix
 * naming the entity, its id translated first if a map is given. A slice instance stores its flags
 * under its own entity ids and hands them out under the ids of its base entities.
 */
#include <VqCore/Slice/SliceComponent.h>

#include <VqCore/Debug/Budget.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Math/Crc.h>

namespace VQ
{
    using DataFlagsPerEntity = SliceComponent::DataFlagsPerEntity;

    namespace
    {
        // With entity 7, a flag at address [a, b] goes out at [entities, 7, a, b], so equal inner
        // addresses of different entities stay apart. An entity without flags adds nothing.
        void AppendUnderEntity(DataPatch::FlagsMap& out, EntityId entityId, const DataPatch::FlagsMap& entityFlags)
        {
            const DataPatch::AddressType prefix = DataFlagsPerEntity::GetContainerAddressPrefix(entityId);
            for (const auto& [address, flags] : entityFlags)
            {
                DataPatch::AddressType containerAddress = prefix;
                containerAddress.insert(containerAddress.end(), address.begin(), address.end());
                // `emplace` keeps what is there: if two source ids are translated to one target,
                // an address flagged under both keeps the flags walked first. They are not
                // combined, unlike in `ImportDataFlagsFrom`.
                out.emplace(std::move(containerAddress), flags);
            }
        }
    } // namespace

    DataFlagsPerEntity::DataFlagsPerEntity(const IsValidEntityFunction& isValidEntityFunction)
        : m_isValidEntityFunction(isValidEntityFunction)
    {
    }

    void DataFlagsPerEntity::SetIsValidEntityFunction(const IsValidEntityFunction& isValidEntityFunction)
    {
        m_isValidEntityFunction = isValidEntityFunction;
    }

    bool DataFlagsPerEntity::IsValidEntity(EntityId entityId) const
    {
        // Without a function installed every id counts as valid, so edits are never refused.
        if (!m_isValidEntityFunction)
        {
            return true;
        }
        // Asked through a copy: a function that installs its successor from inside its own call (one that works
        // out a cheaper test on first use) would otherwise free the closure it is running in.
        const IsValidEntityFunction isValid = m_isValidEntityFunction;
        return isValid(entityId);
    }

    // Replaces all flags held here, and leaves the validity function of this object as it was: it
    // belongs to the holder, not to the flags.
    void DataFlagsPerEntity::CopyDataFlagsFrom(const DataFlagsPerEntity& rhs)
    {
        if (&rhs != this)
        {
            m_entityToDataFlags = rhs.m_entityToDataFlags;
        }
    }

    void DataFlagsPerEntity::CopyDataFlagsFrom(DataFlagsPerEntity&& rhs)
    {
        if (&rhs != this)
        {
            m_entityToDataFlags = std::move(rhs.m_entityToDataFlags);
        }
    }

    // Merges into the flags already here instead of replacing them. With a remap given, an entity
    // missing from it is left out; without one, ids stay as they are.
    void DataFlagsPerEntity::ImportDataFlagsFrom(
        const DataFlagsPerEntity& from, const EntityIdToEntityIdMap* remapFromIdToId, const DataFlagsTransformFunction& dataFlagsTransformFn)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::DataFlagsPerEntity::ImportDataFlagsFrom");
        // Walked from a copy when importing from itself, whose new entries would rehash the map being walked, and
        // when a transform is given: that is outside code, which may change or clear the source under the walk. The
        // import takes the flags as they were when it began.
        const EntityToDataFlags* walked = &from.m_entityToDataFlags;
        EntityToDataFlags snapshot;
        if (&from == this || dataFlagsTransformFn)
        {
            snapshot = from.m_entityToDataFlags;
            walked = &snapshot;
        }
        for (const auto& [fromId, fromFlags] : *walked)
        {
            EntityId entityId = fromId;
            if (remapFromIdToId)
            {
                const auto found = remapFromIdToId->find(fromId);
                if (found == remapFromIdToId->end())
                {
                    continue;
                }
                entityId = found->second;
            }
            for (const auto& [address, fromByte] : fromFlags)
            {
                const DataPatch::Flags flags = dataFlagsTransformFn ? dataFlagsTransformFn(fromByte) : fromByte;
                // Tested before the `operator[]` below, which would otherwise create an empty
                // entry for an entity whose flags the transform all turned to 0.
                if (flags != 0)
                {
                    // Bits add up: 1 held here and 2 imported give 3. The same happens when the
                    // remap sends two source entities to one id.
                    m_entityToDataFlags[entityId][address] |= flags;
                }
            }
        }
    }

    DataPatch::FlagsMap DataFlagsPerEntity::GetDataFlagsForPatching(const EntityIdToEntityIdMap* remapFromIdToId) const
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::DataFlagsPerEntity::GetDataFlagsForPatching");
        DataPatch::FlagsMap result;
        for (const auto& [fromId, entityFlags] : m_entityToDataFlags)
        {
            EntityId entityId = fromId;
            if (remapFromIdToId)
            {
                const auto found = remapFromIdToId->find(fromId);
                if (found == remapFromIdToId->end())
                {
                    continue;
                }
                entityId = found->second;
            }
            AppendUnderEntity(result, entityId, entityFlags);
        }
        return result;
    }

    // Entities absent from the remap lose their flags. If two ids map to one, the whole flag map
    // of the one walked last stays, with no merging.
    void DataFlagsPerEntity::RemapEntityIds(const EntityIdToEntityIdMap& remapFromIdToId)
    {
        // Filled apart from the old map, so that ids may trade places: with 1 to 2 and 2 to 1,
        // writing in place would overwrite flags not yet moved.
        EntityToDataFlags remapped;
        for (auto& [entityId, entityFlags] : m_entityToDataFlags)
        {
            const auto found = remapFromIdToId.find(entityId);
            if (found != remapFromIdToId.end())
            {
                remapped[found->second] = std::move(entityFlags);
            }
        }
        m_entityToDataFlags = std::move(remapped);
    }

    const DataPatch::FlagsMap& DataFlagsPerEntity::GetEntityDataFlags(EntityId entityId) const
    {
        // Shared by all lookups that find nothing, so that a reference can be returned without
        // adding an entry.
        static const DataPatch::FlagsMap s_none;
        const auto found = m_entityToDataFlags.find(entityId);
        return found != m_entityToDataFlags.end() ? found->second : s_none;
    }

    // False means only that the entity was refused; the given flags replace the entity's earlier
    // ones entirely.
    bool DataFlagsPerEntity::SetEntityDataFlags(EntityId entityId, const DataPatch::FlagsMap& dataFlags)
    {
        if (!IsValidEntity(entityId))
        {
            return false;
        }
        SetEntityDataFlagsForUndo(entityId, dataFlags);
        return true;
    }

    void DataFlagsPerEntity::SetEntityDataFlagsForUndo(EntityId entityId, const DataPatch::FlagsMap& dataFlags)
    {
        // An empty map is stored as no entry at all, the same state that clearing the last address
        // leaves behind.
        if (dataFlags.empty())
        {
            m_entityToDataFlags.erase(entityId);
        }
        else
        {
            m_entityToDataFlags[entityId] = dataFlags;
        }
    }

    // True also when the entity had no flags to clear.
    bool DataFlagsPerEntity::ClearEntityDataFlags(EntityId entityId)
    {
        if (!IsValidEntity(entityId))
        {
            return false;
        }
        m_entityToDataFlags.erase(entityId);
        return true;
    }

    DataPatch::Flags DataFlagsPerEntity::GetEntityDataFlagsAtAddress(EntityId entityId, const DataPatch::AddressType& dataAddress) const
    {
        const DataPatch::FlagsMap& entityFlags = GetEntityDataFlags(entityId);
        const auto found = entityFlags.find(dataAddress);
        return found != entityFlags.end() ? found->second : DataPatch::Flags(0);
    }

    bool DataFlagsPerEntity::SetEntityDataFlagsAtAddress(EntityId entityId, const DataPatch::AddressType& dataAddress, DataPatch::Flags flags)
    {
        if (!IsValidEntity(entityId))
        {
            return false;
        }
        // Flags of 0 mean "none" and are stored by removing the address. The removal looks up with
        // `find`, so clearing an unknown entity creates nothing.
        if (flags != 0)
        {
            m_entityToDataFlags[entityId][dataAddress] = flags;
            return true;
        }
        const auto found = m_entityToDataFlags.find(entityId);
        if (found != m_entityToDataFlags.end())
        {
            found->second.erase(dataAddress);
            if (found->second.empty())
            {
                m_entityToDataFlags.erase(found);
            }
        }
        return true;
    }

    // Drops the flags of every entity not in the list; null pointers in it are skipped, and an
    // empty list drops everything.
    void DataFlagsPerEntity::Cleanup(const EntityList& validEntities)
    {
        VQ_PROFILE_SCOPE(VqCore, "SliceComponent::DataFlagsPerEntity::Cleanup");
        EntityIdSet validIds;
        for (const Entity* entity : validEntities)
        {
            if (entity)
            {
                validIds.insert(entity->GetId());
            }
        }
        for (auto it = m_entityToDataFlags.begin(); it != m_entityToDataFlags.end();)
        {
            it = validIds.count(it->first) ? std::next(it) : m_entityToDataFlags.erase(it);
        }
    }

    DataPatch::AddressType DataFlagsPerEntity::GetContainerAddressPrefix(EntityId entityId)
    {
        using Element = DataPatch::AddressTypeElement;
        DataPatch::AddressType prefix;
        prefix.emplace_back(Crc32("entities"), nullptr, nullptr, Element::ElementType::Legacy);
        prefix.emplace_back(static_cast<u64>(entityId), nullptr, nullptr, Element::ElementType::Legacy);
        return prefix;
    }

    // If base entity 5 was instantiated as 90, the flags stored for 90 come out under 5. Flags of
    // an entity outside the id map are not handed out.
    DataPatch::FlagsMap SliceComponent::SliceInstance::GetDataFlagsForPatching() const
    {
        DataPatch::FlagsMap result;
        for (const auto& [baseId, newId] : m_baseToNewIdMap)
        {
            AppendUnderEntity(result, baseId, m_dataFlags.GetEntityDataFlags(newId));
        }
        return result;
    }
} // namespace VQ
