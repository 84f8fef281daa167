#include <VqFramework/InstancePool/InstancePoolManager.h>

#include <VqCore/Interface/Interface.h>

namespace VQ
{
    InstancePoolManager::InstancePoolManager()
        : m_poolMap(1)
    {
        m_poolMap.max_load_factor(4.0f);
        Interface<InstancePoolManagerInterface>::Register(this);
    }

    InstancePoolManager::~InstancePoolManager()
    {
        if (Interface<InstancePoolManagerInterface>::Get() == this)
        {
            Interface<InstancePoolManagerInterface>::Unregister(this);
        }
        // A pool may ask the manager about its peers as it goes (drop one, look one up): the map is
        // emptied before any pool is released, so that no call finds it half torn down.
        decltype(m_poolMap) pools;
        pools.swap(m_poolMap);
        pools.clear();
    }

    bool InstancePoolManager::AddPool(const Name& name, std::shared_ptr<InstancePoolBase> pool)
    {
        if (!pool)
        {
            return false;
        }
        return m_poolMap.emplace(name, std::move(pool)).second;
    }

    std::shared_ptr<InstancePoolBase> InstancePoolManager::FindPool(const Name& name) const
    {
        const auto found = m_poolMap.find(name);
        return found != m_poolMap.end() ? found->second : nullptr;
    }

    void InstancePoolManager::RemovePool(const Name& name)
    {
        m_poolMap.erase(name);
    }
} // namespace VQ
