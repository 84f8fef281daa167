/*
 * Keeps a hash map from entity id to a plain pointer to the owning instance, and publishes itself
 * through VQ::Interface from construction to destruction. The map owns nothing, so an instance
 * must unregister its entities before it dies, or a later lookup would follow a dangling pointer.
 */
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapper.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    InstanceEntityMapper::InstanceEntityMapper()
    {
        auto registered = VQ::Interface<InstanceEntityMapperInterface>::Register(this);
        VQ_Assert(registered.IsSuccess(), "%s", registered.GetError().c_str());
    }

    InstanceEntityMapper::~InstanceEntityMapper()
    {
        auto unregistered = VQ::Interface<InstanceEntityMapperInterface>::Unregister(this);
        VQ_Assert(unregistered.IsSuccess(), "%s", unregistered.GetError().c_str());
    }

    InstanceOptionalReference InstanceEntityMapper::FindOwningInstance(const VQ::EntityId& entityId) const
    {
        std::lock_guard lock(m_mutex);
        auto found = m_entityToInstanceMap.find(entityId);
        if (found == m_entityToInstanceMap.end())
        {
            return std::nullopt;
        }
        return *found->second;
    }

    bool InstanceEntityMapper::RegisterEntityToInstance(const VQ::EntityId& entityId, Instance& instance)
    {
        // Filled under the lock and used after it, because the map entry may change or vanish once
        // the lock is released.
        VQStd::string ownerPath;
        {
            std::lock_guard lock(m_mutex);
            // An entry that exists already is left untouched: if id 7 belongs to A, registering it
            // for B returns false and 7 still maps to A.
            auto [entry, added] = m_entityToInstanceMap.emplace(entityId, &instance);
            if (added)
            {
                return true;
            }
            ownerPath = entry->second->GetTemplateSourcePath().c_str();
        }
        // Reported with the lock released: whoever listens to warnings may ask this mapper in turn.
        VQ_Warning("Prefab", false, "Entity with id '%llu' is already registered to an instance whose source path is '%s'.",
            IdForPrint(static_cast<VQ::u64>(entityId)), ownerPath.c_str());
        return false;
    }

    bool InstanceEntityMapper::UnregisterEntity(const VQ::EntityId& entityId)
    {
        std::lock_guard lock(m_mutex);
        return m_entityToInstanceMap.erase(entityId) != 0;
    }
} // namespace VqToolsFramework::Prefab
