#pragma once
// The device pools of one Device, sorted by kind, so the frame scheduler and
// the scopes can walk every pool of a kind. Pools attach themselves when they
// initialise and detach when they shut down; nothing here is counted. Lists
// change under the exclusive side of the lock; the walkers below hold the
// shared side while they call back.

#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>

#include <shared_mutex>

namespace VQ::RHI
{
    class DeviceBufferPoolBase;
    class DeviceImagePoolBase;
    class DeviceResourcePool;
    class ResourcePoolResolver;

    class ResourcePoolDatabase
    {
    public:
        ResourcePoolDatabase() = default;
        //! Asserts for every list that still holds pools.
        ~ResourcePoolDatabase();
        ResourcePoolDatabase(const ResourcePoolDatabase&) = delete;
        ResourcePoolDatabase& operator=(const ResourcePoolDatabase&) = delete;

        //! Lists the pool by kind and among all pools, and its resolver if it has one.
        void AttachPool(DeviceResourcePool* pool);
        //! Removes the pool from the same lists; one missing from a list is asserted.
        void DetachPool(DeviceResourcePool* pool);

        template<class Callback>
        void ForEachPool(Callback&& callback) const
        {
            std::shared_lock lock(m_databaseMutex);
            for (DeviceResourcePool* pool : m_pools)
            {
                callback(pool);
            }
        }
        template<class Callback>
        void ForEachBufferPool(Callback&& callback) const
        {
            std::shared_lock lock(m_databaseMutex);
            for (DeviceBufferPoolBase* pool : m_bufferPools)
            {
                callback(pool);
            }
        }
        template<class Callback>
        void ForEachImagePool(Callback&& callback) const
        {
            std::shared_lock lock(m_databaseMutex);
            for (DeviceImagePoolBase* pool : m_imagePools)
            {
                callback(pool);
            }
        }
        template<class Callback>
        void ForEachPoolResolver(Callback&& callback) const
        {
            std::shared_lock lock(m_databaseMutex);
            for (ResourcePoolResolver* resolver : m_resolvers)
            {
                callback(resolver);
            }
        }

    private:
        mutable VQStd::shared_spin_mutex m_databaseMutex;
        VQStd::vector<DeviceResourcePool*> m_pools;
        VQStd::vector<DeviceBufferPoolBase*> m_bufferPools;
        VQStd::vector<DeviceImagePoolBase*> m_imagePools;
        VQStd::vector<ResourcePoolResolver*> m_resolvers;
    };
} // namespace VQ::RHI
