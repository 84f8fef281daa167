/*
 * Gives read access to a spawnable's alias list for as long as a visitor holds its share of the
 * read lock. The lock is a count in the owner's m_shareState, negative while there are readers,
 * and a non-null list pointer means that this visitor still has one share to give back. Moving
 * passes that share on, and destruction or assignment returns it. Calls on a visitor without a
 * list are reported and act as if there were no aliases.
 */
#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Debug/Report.h>

#include <unordered_set>

namespace VqFramework
{
    namespace
    {
        // The range an invalid visitor iterates.
        const Spawnable::EntityAliasList s_noAliases;
    } // namespace

    using ConstVisitor = Spawnable::EntityAliasConstVisitor;

    ConstVisitor::EntityAliasConstVisitor(const Spawnable& owner, const EntityAliasList* entityAliasList)
        : m_owner(&owner)
        , m_entityAliasList(entityAliasList)
    {
    }

    ConstVisitor::EntityAliasConstVisitor(EntityAliasConstVisitor&& rhs) noexcept
        : m_owner(rhs.m_owner)
        , m_entityAliasList(rhs.m_entityAliasList)
    {
        // Leaves the source without a share, so its destructor does not return the same one twice.
        rhs.m_entityAliasList = nullptr;
    }

    ConstVisitor& ConstVisitor::operator=(EntityAliasConstVisitor&& rhs) noexcept
    {
        if (this != &rhs)
        {
            // The share held so far goes back to the old owner before m_owner is overwritten.
            Release();
            m_owner = rhs.m_owner;
            m_entityAliasList = rhs.m_entityAliasList;
            rhs.m_entityAliasList = nullptr;
        }
        return *this;
    }

    ConstVisitor::~EntityAliasConstVisitor() { Release(); }

    // Returns one share by adding 1: with two readers the state goes from -2 to -1, and the last
    // one brings it to 0. Clearing the pointer makes a second call do nothing.
    void ConstVisitor::Release()
    {
        if (!m_entityAliasList)
        {
            return;
        }
        const VQ::s32 state = m_owner->m_shareState.load();
        VQ_Assert(state < 0, "Attempting to unlock a read shared spawnable that was not in a read shared mode (%i).", state);
        m_owner->m_shareState.fetch_add(1);
        m_entityAliasList = nullptr;
    }

    bool ConstVisitor::ReportInvalid() const
    {
        if (m_entityAliasList)
        {
            return false;
        }
        VQ_Assert(false, "Attempting to visit entity aliases on a spawnable that wasn't locked.");
        return true;
    }

    bool ConstVisitor::HasAliases() const { return !ReportInvalid() && !m_entityAliasList->empty(); }

    bool ConstVisitor::AreAllSpawnablesReady() const
    {
        if (ReportInvalid())
        {
            return false;
        }
        for (const EntityAlias& alias : *m_entityAliasList)
        {
            if (RequiresLoadedTarget(alias))
            {
                const VQ::Data::AssetData* data = alias.m_spawnable.GetData();
                // A target that failed to load counts as settled; waiting for it would keep a
                // spawn command requeued.
                if (!data || (!data->IsReady() && !data->IsError()))
                {
                    return false;
                }
            }
        }
        return true;
    }

    Spawnable::EntityAliasList::const_iterator ConstVisitor::begin() const
    {
        return ReportInvalid() ? s_noAliases.begin() : m_entityAliasList->begin();
    }

    // Does not report, since begin already does so for the same loop. Both fall back to the same
    // empty list, so the range is valid.
    Spawnable::EntityAliasList::const_iterator ConstVisitor::end() const
    {
        return m_entityAliasList ? m_entityAliasList->end() : s_noAliases.end();
    }

    void ConstVisitor::ListTargetSpawnables(const ListTargetSpawanblesCallback& callback) const
    {
        if (ReportInvalid())
        {
            return;
        }
        // Several aliases may share a target asset; the callback gets each asset id once per call.
        std::unordered_set<VQ::Data::AssetId> seen;
        for (const EntityAlias& alias : *m_entityAliasList)
        {
            if (alias.m_spawnable.GetId().m_guid.IsNull() || !seen.insert(alias.m_spawnable.GetId()).second)
            {
                continue;
            }
            callback(alias.m_spawnable);
            if (!m_entityAliasList)
            {
                // The callback gave this visitor away, and with it the read lock that kept the list still.
                return;
            }
        }
    }

    void ConstVisitor::ListTargetSpawnables(VQ::Crc32 tag, const ListTargetSpawanblesCallback& callback) const
    {
        if (ReportInvalid())
        {
            return;
        }
        std::unordered_set<VQ::Data::AssetId> seen;
        for (const EntityAlias& alias : *m_entityAliasList)
        {
            // The tag is tested first, so an asset seen under another tag is not recorded and can
            // still be listed for this one.
            if (alias.m_tag != tag || alias.m_spawnable.GetId().m_guid.IsNull() || !seen.insert(alias.m_spawnable.GetId()).second)
            {
                continue;
            }
            callback(alias.m_spawnable);
            if (!m_entityAliasList)
            {
                // The callback gave this visitor away, and with it the read lock that kept the list still.
                return;
            }
        }
    }
} // namespace VqFramework
