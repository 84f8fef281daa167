#include <VqFramework/Spawnable/Spawnable.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <limits>

namespace VqFramework
{
    using Visitor = Spawnable::EntityAliasVisitor;
    using AliasType = Spawnable::EntityAliasType;

    namespace
    {
        constexpr VQ::u8 NoType = 255;

        bool SpawnsOrSuppressesBase(VQ::u8 type)
        {
            return type == VQ::u8(AliasType::Keep) || type == VQ::u8(AliasType::Disable) || type == VQ::u8(AliasType::Replace);
        }
    } // namespace

    Visitor::EntityAliasVisitor(Spawnable& owner, EntityAliasList* entityAliasList)
        : m_owner(&owner)
        , m_entityAliasList(entityAliasList)
    {
    }

    Visitor::EntityAliasVisitor(EntityAliasVisitor&& rhs) noexcept
        : m_owner(rhs.m_owner)
        , m_entityAliasList(rhs.m_entityAliasList)
        , m_dirty(rhs.m_dirty)
    {
        rhs.m_entityAliasList = nullptr;
        rhs.m_dirty = false;
    }

    Visitor& Visitor::operator=(EntityAliasVisitor&& rhs) noexcept
    {
        if (this != &rhs)
        {
            Release();
            m_owner = rhs.m_owner;
            m_entityAliasList = rhs.m_entityAliasList;
            m_dirty = rhs.m_dirty;
            rhs.m_entityAliasList = nullptr;
            rhs.m_dirty = false;
        }
        return *this;
    }

    Visitor::~EntityAliasVisitor() { Release(); }

    void Visitor::Release()
    {
        if (!m_entityAliasList)
        {
            return;
        }
        Optimize();
        const VQ::s32 state = m_owner->m_shareState.load();
        VQ_Assert(state == 1, "Attempting to unlock a spawnable that's not in the locked state (%i).", state);
        m_owner->m_shareState.exchange(0);
        m_entityAliasList = nullptr;
    }

    bool Visitor::ReportInvalid() const
    {
        if (m_entityAliasList)
        {
            return false;
        }
        VQ_Assert(false, "Attempting to visit entity aliases on a spawnable that wasn't locked.");
        return true;
    }

    void Visitor::AddAlias(VQ::Data::Asset<Spawnable> targetSpawnable, VQ::Crc32 tag, VQ::u32 sourceIndex, VQ::u32 targetIndex,
        EntityAliasType aliasType, bool queueLoad)
    {
        if (ReportInvalid())
        {
            return;
        }
        VQ_Assert(sourceIndex < m_owner->GetEntities().size(), "Invalid source index (%i) for entity alias", sourceIndex);
        if (const Spawnable* target = targetSpawnable.Get(); target && target->IsReady())
        {
            VQ_Assert(targetIndex < target->GetEntities().size(), "Invalid target index (%i) for entity alias '%s'", targetIndex,
                targetSpawnable.GetHint().c_str());
        }
        EntityAlias alias;
        alias.m_spawnable = std::move(targetSpawnable);
        alias.m_tag = tag;
        alias.m_sourceIndex = sourceIndex;
        alias.m_targetIndex = targetIndex;
        alias.m_aliasType = aliasType;
        alias.m_queueLoad = queueLoad;
        m_entityAliasList->push_back(std::move(alias));
        m_dirty = true;
    }

    void Visitor::ListSpawnablesRequiringLoad(const ListSpawnablesRequiringLoadCallback& callback)
    {
        if (ReportInvalid())
        {
            return;
        }
        // By index over the aliases there are now, each handed as a copy that is stored back: a callback may add
        // aliases, which moves the list.
        const size_t count = m_entityAliasList->size();
        for (size_t i = 0; i < count && i < m_entityAliasList->size(); ++i)
        {
            const EntityAlias& alias = (*m_entityAliasList)[i];
            if (!RequiresLoadedTarget(alias))
            {
                continue;
            }
            const VQ::Data::AssetData* data = alias.m_spawnable.GetData();
            if (data && (data->IsLoading(true) || data->IsReady() || data->IsError()))
            {
                continue;
            }
            VQ::Data::Asset<Spawnable> target = alias.m_spawnable;
            callback(target);
            if (!m_entityAliasList)
            {
                // The callback gave this visitor away: the list is no longer this visitor's to walk or write.
                return;
            }
            if (i < m_entityAliasList->size())
            {
                (*m_entityAliasList)[i].m_spawnable = std::move(target);
            }
        }
    }

    void Visitor::UpdateAliases(const UpdateCallback& callback)
    {
        if (ReportInvalid())
        {
            return;
        }
        UpdateEach(nullptr, callback);
        if (m_entityAliasList)
        {
            m_dirty = true;
        }
    }

    void Visitor::UpdateAliases(VQ::Crc32 tag, const UpdateCallback& callback)
    {
        if (ReportInvalid())
        {
            return;
        }
        UpdateEach(&tag, callback);
    }

    bool Visitor::UpdateEach(const VQ::Crc32* tag, const UpdateCallback& callback)
    {
        // By index over the aliases there are now, with the type and flag handed as copies that are stored back:
        // a callback may add aliases, which moves the list.
        bool called = false;
        const size_t count = m_entityAliasList->size();
        for (size_t i = 0; i < count && i < m_entityAliasList->size(); ++i)
        {
            const EntityAlias& alias = (*m_entityAliasList)[i];
            if (tag && alias.m_tag != *tag)
            {
                continue;
            }
            const EntityAliasType typeBefore = alias.m_aliasType;
            const bool queueLoadBefore = alias.m_queueLoad;
            EntityAliasType type = typeBefore;
            bool queueLoad = queueLoadBefore;
            // Marked before the call: a callback that gives this visitor away (moves it out) hands the mark on with
            // the lock, so the aliases changed so far are still optimized when the new holder lets go.
            m_dirty = true;
            callback(type, queueLoad, alias.m_spawnable, alias.m_tag, alias.m_sourceIndex, alias.m_targetIndex);
            called = true;
            if (!m_entityAliasList)
            {
                // Given away: the list is no longer this visitor's to walk or write, so what the callback handed
                // back for this alias has nowhere to go.
                return called;
            }
            if (i < m_entityAliasList->size())
            {
                EntityAlias& stored = (*m_entityAliasList)[i];
                if (type != typeBefore)
                {
                    stored.m_aliasType = type;
                }
                if (queueLoad != queueLoadBefore)
                {
                    stored.m_queueLoad = queueLoad;
                }
            }
        }
        return called;
    }

    void Visitor::UpdateAliasType(VQ::u32 index, EntityAliasType newType)
    {
        if (ReportInvalid())
        {
            return;
        }
        if (index >= m_entityAliasList->size())
        {
            VQ_Assert(false, "Unable to update entity alias at index %i as there are only %zu aliases in spawnable.", index,
                m_entityAliasList->size());
            return;
        }
        (*m_entityAliasList)[index].m_aliasType = newType;
        m_dirty = true;
    }

    void Visitor::Optimize()
    {
        if (ReportInvalid() || !m_dirty)
        {
            return;
        }
        EntityAliasList& list = *m_entityAliasList;
        std::stable_sort(list.begin(), list.end(), [](const EntityAlias& lhs, const EntityAlias& rhs) { return lhs.HasLowerIndex(rhs); });

        VQ::u8 previousType = NoType;
        VQ::u32 previousSource = std::numeric_limits<VQ::u32>::max();
        size_t i = 0;
        while (i < list.size())
        {
            const EntityAlias& current = list[i];
            const VQ::u8 type = VQ::u8(current.m_aliasType);
            if (previousType == VQ::u8(AliasType::Keep) && current.m_sourceIndex != previousSource)
            {
                // A Keep with nothing after it for its source changes nothing.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i - 1));
                --i;
                previousType = NoType;
                previousSource = std::numeric_limits<VQ::u32>::max();
                continue;
            }
            if (SpawnsOrSuppressesBase(type))
            {
                if (current.m_sourceIndex == previousSource && SpawnsOrSuppressesBase(previousType))
                {
                    // The later alias wins: the higher type, or of equal types the one added last.
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i - 1));
                    --i;
                }
                previousType = type;
                previousSource = list[i].m_sourceIndex;
                ++i;
            }
            else if (type == VQ::u8(AliasType::Additional) || type == VQ::u8(AliasType::Merge))
            {
                if (current.m_sourceIndex != previousSource)
                {
                    // The base entity still spawns in front of what is added to it.
                    EntityAlias keep;
                    keep.m_sourceIndex = current.m_sourceIndex;
                    keep.m_targetIndex = current.m_sourceIndex;
                    keep.m_aliasType = AliasType::Keep;
                    previousSource = current.m_sourceIndex;
                    list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), std::move(keep));
                    ++i;
                }
                previousType = type;
                ++i;
            }
            else
            {
                // Unknown to the spawner, so it is dropped rather than acted on.
                VQ_Error("Spawnables", false, "Invalid Spawnable entity alias type found during asset loading: %i", static_cast<int>(type));
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (!list.empty() && list.back().m_aliasType == AliasType::Keep)
        {
            list.pop_back();
        }
        list.shrink_to_fit();
        m_dirty = false;
    }
} // namespace VqFramework
