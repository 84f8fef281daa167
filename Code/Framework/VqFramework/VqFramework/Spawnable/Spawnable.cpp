/*
 * Implements the spawnable asset's ordering of aliases, its serialized layout and the lock on its
 * alias list. Both TryGet methods work on one counter, m_shareState: 0 means free, 1 a writer, and
 * a negative value the number of readers, so -3 stands for three. Neither waits for the other kind
 * of user; when refused, they return a visitor with a null list.
 */
#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    // A strict order, false for equal aliases: source index 2 with type value 3 comes before index
    // 3 with type value 0, and the type decides only when the indices are equal.
    bool Spawnable::EntityAlias::HasLowerIndex(const EntityAlias& other) const
    {
        if (m_sourceIndex != other.m_sourceIndex)
        {
            return m_sourceIndex < other.m_sourceIndex;
        }
        return static_cast<VQ::u8>(m_aliasType) < static_cast<VQ::u8>(other.m_aliasType);
    }

    bool Spawnable::RequiresLoadedTarget(const EntityAlias& alias)
    {
        // Without m_queueLoad the answer is false for every alias type.
        return alias.m_queueLoad &&
            (alias.m_aliasType == EntityAliasType::Replace || alias.m_aliasType == EntityAliasType::Additional ||
                alias.m_aliasType == EntityAliasType::Merge);
    }

    Spawnable::Spawnable(const VQ::Data::AssetId& id, VQ::Data::AssetStatus status)
        : VQ::Data::AssetData(id, status)
    {
    }

    Spawnable::~Spawnable()
    {
        // Entities first, then the aliases (each releases its target), then the metadata.
        m_entities.clear();
        m_entityAliases.clear();
    }

    void Spawnable::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EntityAlias>()
                ->Version(1)
                ->Field("Spawnable", &EntityAlias::m_spawnable)
                ->Field("Tag", &EntityAlias::m_tag)
                ->Field("Source Index", &EntityAlias::m_sourceIndex)
                ->Field("Target Index", &EntityAlias::m_targetIndex)
                ->Field("Alias Type", &EntityAlias::m_aliasType)
                ->Field("Queue Load", &EntityAlias::m_queueLoad);
            serialize->Class<Spawnable, VQ::Data::AssetData>()
                ->Version(2)
                ->Field("Meta data", &Spawnable::m_metaData)
                ->Field("Entity aliases", &Spawnable::m_entityAliases)
                ->Field("Entities", &Spawnable::m_entities);
        }
    }

    Spawnable::EntityAliasVisitor Spawnable::TryGetAliases()
    {
        VQ::s32 expected = 0;
        // Succeeds only from 0, so another writer or a single reader is enough to refuse it.
        const bool locked = m_shareState.compare_exchange_strong(expected, 1);
        return EntityAliasVisitor(*this, locked ? &m_entityAliases : nullptr);
    }

    Spawnable::EntityAliasConstVisitor Spawnable::TryGetAliasesConst() const
    {
        // Starts by guessing that the lock is free. If two readers hold it, the first exchange
        // fails and sets this to -2, and the next one tries to go from -2 to -3.
        VQ::s32 expected = 0;
        // A failed exchange leaves the observed state in expected; readers retry among
        // themselves and give up only when a writer holds the lock.
        while (!m_shareState.compare_exchange_strong(expected, expected - 1))
        {
            if (expected > 0)
            {
                return EntityAliasConstVisitor(*this, nullptr);
            }
        }
        return EntityAliasConstVisitor(*this, &m_entityAliases);
    }
} // namespace VqFramework
