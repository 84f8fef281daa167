/*
 * Caches one parent id per entity in a hash map for prefab undo. UpdateCache samples the live
 * parent over the transform bus, Store writes a parent the caller already knows, and Retrieve
 * hands the value out and erases it. Initialize has to run before UpdateCache can store anything,
 * because it fetches the mapper that UpdateCache uses to tell whether a prefab instance owns the
 * entity.
 */
#include <VqToolsFramework/Prefab/PrefabUndoCache.h>

#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/InstanceToTemplateInterface.h>

#include <VqFramework/VqFrameworkBudget.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Console/ILogger.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <cstring>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        VQ::HashValue32 PrefabUndoLogTag()
        {
            static const VQ::HashValue32 s_tag = []
            {
                // The quotation marks are part of the hashed text, so 13 characters go into the
                // hash; without them the tag would be a different one.
                constexpr const char* tag = "\"Prefab Undo\"";
                return VQ::TypeHash32(reinterpret_cast<const VQ::u8*>(tag), std::strlen(tag));
            }();
            return s_tag;
        }
    } // namespace

    PrefabUndoCache::EntityIdToParentMap PrefabUndoCache::MakeEmptyMap()
    {
        // Starts from a single bucket and allows four entries per bucket on average, so 100
        // entries need at least 25 buckets.
        EntityIdToParentMap map(1);
        map.max_load_factor(4.0f);
        return map;
    }

    PrefabUndoCache::PrefabUndoCache()
        : m_parentEntityCache(MakeEmptyMap())
    {
    }

    PrefabUndoCache::~PrefabUndoCache()
    {
        // Only this cache's own registration: another one registered in the meantime stays.
        if (VQ::Interface<UndoSystem::UndoCacheInterface>::Get() == this)
        {
            VQ::Interface<UndoSystem::UndoCacheInterface>::Unregister(this);
        }
    }

    void PrefabUndoCache::Initialize()
    {
        // Not used by the cache itself: asked for so that a host lacking it hears so when prefab editing starts.
        VQ_Assert(VQ::Interface<InstanceToTemplateInterface>::Get(), "PrefabUndoCache - Could not retrieve instance of InstanceToTemplateInterface");
        // Borrowed, not owned. If the service is absent the pointer stays null and UpdateCache
        // stores nothing.
        m_instanceEntityMapperInterface = VQ::Interface<InstanceEntityMapperInterface>::Get();
        VQ_Assert(m_instanceEntityMapperInterface, "PrefabUndoCache - Could not retrieve instance of InstanceEntityMapperInterface");

        // Registered last, so that whoever reaches the cache through the interface finds the
        // mapper already set.
        const auto registered = VQ::Interface<UndoSystem::UndoCacheInterface>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.IsSuccess() ? "" : registered.GetError().c_str());
    }

    void PrefabUndoCache::Destroy()
    {
        // Once this has succeeded, the destructor no longer finds this cache registered and does
        // not unregister it a second time.
        const auto unregistered = VQ::Interface<UndoSystem::UndoCacheInterface>::Unregister(this);
        VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.IsSuccess() ? "" : unregistered.GetError().c_str());
    }

    void PrefabUndoCache::UpdateCache(const VQ::EntityId& entityId)
    {
        VQ_PROFILE_SCOPE(VqFramework, "virtual void VqToolsFramework::Prefab::PrefabUndoCache::UpdateCache(const VQ::EntityId &)");

        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        if (entity == nullptr)
        {
            VQ_Warning("Undo", false,
                "PrefabUndoCache was told to update the cache for entity of id %llu, but that entity is not available in FindEntity",
                static_cast<unsigned long long>(static_cast<VQ::u64>(entityId)));
            return;
        }

        // An early return here or above leaves an older entry for the entity as it was.
        if (m_instanceEntityMapperInterface == nullptr || !m_instanceEntityMapperInterface->FindOwningInstance(entityId).has_value())
        {
            return;
        }

        // Starts as a default id, which is what gets cached if no transform handler writes an
        // answer.
        VQ::EntityId parentId;
        VQ::TransformBus::EventResult(parentId, entityId, &VQ::TransformInterface::GetParentId);
        // A repeated update overwrites: an entity cached under parent A, then moved to B and
        // updated again, yields B.
        m_parentEntityCache.insert_or_assign(entityId, parentId);

        if (VQ::ILogger* logger = VQ::Interface<VQ::ILogger>::Get(); logger && logger->IsTagEnabled(PrefabUndoLogTag()))
        {
            logger->LogFormatted(VQ::LogLevel::Notice, "Correctly cached parent id for entity id %llu (%s)", __FILE__, "UpdateCache", __LINE__,
                static_cast<unsigned long long>(static_cast<VQ::u64>(entityId)), entity->GetName().c_str());
        }
    }

    void PrefabUndoCache::PurgeCache(const VQ::EntityId& entityId)
    {
        m_parentEntityCache.erase(entityId);
    }

    void PrefabUndoCache::Clear()
    {
        // Assigning a new map, unlike clear(), also gives up the buckets the old one had grown to.
        m_parentEntityCache = MakeEmptyMap();
    }

    void PrefabUndoCache::Validate(const VQ::EntityId& /*entityId*/)
    {
    }

    // On a miss parentId is left untouched. A second call for the same entity misses unless
    // UpdateCache or Store ran in between.
    bool PrefabUndoCache::Retrieve(const VQ::EntityId& entityId, VQ::EntityId& parentId)
    {
        auto entry = m_parentEntityCache.find(entityId);
        if (entry == m_parentEntityCache.end())
        {
            return false;
        }
        // Read before the erase, which invalidates the iterator.
        parentId = entry->second;
        m_parentEntityCache.erase(entry);
        return true;
    }

    void PrefabUndoCache::Store(const VQ::EntityId& entityId, const VQ::EntityId& parentId)
    {
        // Unlike UpdateCache, this checks neither that the entity exists nor that an instance owns
        // it.
        m_parentEntityCache.insert_or_assign(entityId, parentId);
    }
} // namespace VqToolsFramework::Prefab
