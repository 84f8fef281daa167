/*
 * Keeps a list of the attached pools plus side lists of the buffer pools, the image pools and the
 * resolvers. AttachPool and DetachPool change the lists under an exclusive lock and must pair up
 * for a pool, since the destructor asserts that nothing is left. The HoldLocked overloads decide
 * whether a listed entry may be used and, where they can, take a reference that HeldPool later
 * gives back.
 */
#include <Lumora/RHI/DeviceBufferPoolBase.h>
#include <Lumora/RHI/DeviceImagePoolBase.h>
#include <Lumora/RHI/DeviceResourcePool.h>
#include <Lumora/RHI/ResourcePoolDatabase.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <mutex>

namespace VQ::RHI
{
    namespace
    {
        template<class T>
        void EraseOrAssert(VQStd::vector<T*>& list, const T* entry, const char* message)
        {
            // Takes out the first match only; a missing entry leaves the list as it was once the
            // assert has reported it.
            const auto found = std::find(list.begin(), list.end(), entry);
            VQ_Assert(found != list.end(), "%s", message);
            if (found != list.end())
            {
                list.erase(found);
            }
        }
    } // namespace

    // The reference was already taken by try_add_ref in HoldLocked, so it is only given back here.
    ResourcePoolDatabase::HeldPool::~HeldPool()
    {
        if (m_pool != nullptr)
        {
            m_pool->release();
        }
    }

    // True does not mean that held is filled: a pool with a count of 0 passes without a reference,
    // so the result alone does not allow held to be dereferenced.
    bool ResourcePoolDatabase::HoldLocked(DeviceResourcePool* pool, std::optional<HeldPool>& held) const
    {
        if (pool == nullptr)
        {
            return false;
        }
        if (pool->try_add_ref())
        {
            held.emplace(pool);
            return true;
        }
        // A count of 0 is a pool its owner keeps by other means; below it, the pool's last release is under way.
        return pool->GetUseCount() == 0;
    }

    bool ResourcePoolDatabase::HoldLocked(DeviceBufferPoolBase* pool, std::optional<HeldPool>& held) const
    {
        // The cast picks the base overload; passing the pool as it is would choose this one again
        // and recurse without end.
        return HoldLocked(static_cast<DeviceResourcePool*>(pool), held);
    }

    bool ResourcePoolDatabase::HoldLocked(DeviceImagePoolBase* pool, std::optional<HeldPool>& held) const
    {
        return HoldLocked(static_cast<DeviceResourcePool*>(pool), held);
    }

    bool ResourcePoolDatabase::HoldLocked(ResourcePoolResolver* resolver, std::optional<HeldPool>& held) const
    {
        // The pool that returns this resolver is held in its stead. The search reads m_pools
        // without locking, so the caller must already hold m_databaseMutex.
        const auto owner = std::find_if(m_pools.begin(), m_pools.end(), [resolver](DeviceResourcePool* pool) { return pool->GetResolver() == resolver; });
        return owner != m_pools.end() && HoldLocked(*owner, held);
    }

    ResourcePoolDatabase::~ResourcePoolDatabase()
    {
        VQ_Assert(m_pools.empty(), "Pool container is not empty!");
        VQ_Assert(m_resolvers.empty(), "Pool resolver container is not empty!");
        VQ_Assert(m_bufferPools.empty(), "Buffer pool container is not empty!");
        VQ_Assert(m_imagePools.empty(), "Image pool container is not empty!");
    }

    void ResourcePoolDatabase::AttachPool(DeviceResourcePool* pool)
    {
        std::unique_lock lock(m_databaseMutex);
        if (auto* bufferPool = RttiCast<DeviceBufferPoolBase>(pool))
        {
            m_bufferPools.push_back(bufferPool);
        }
        else if (auto* imagePool = RttiCast<DeviceImagePoolBase>(pool))
        {
            m_imagePools.push_back(imagePool);
        }
        m_pools.push_back(pool);
        if (ResourcePoolResolver* resolver = pool->GetResolver())
        {
            m_resolvers.push_back(resolver);
        }
    }

    void ResourcePoolDatabase::DetachPool(DeviceResourcePool* pool)
    {
        std::unique_lock lock(m_databaseMutex);
        if (auto* bufferPool = RttiCast<DeviceBufferPoolBase>(pool))
        {
            EraseOrAssert(m_bufferPools, bufferPool, "Buffer pool does not exist in database.");
        }
        else if (auto* imagePool = RttiCast<DeviceImagePoolBase>(pool))
        {
            EraseOrAssert(m_imagePools, imagePool, "Image pool does not exist in database.");
        }
        else
        {
            // A pool detached from its own destructor no longer tells its derived type: a buffer or image pool is
            // found by its address as a pool (an upcast, which reads nothing of the object).
            const auto samePool = [pool](auto* listed) { return static_cast<DeviceResourcePool*>(listed) == pool; };
            std::erase_if(m_bufferPools, samePool);
            std::erase_if(m_imagePools, samePool);
        }
        EraseOrAssert(m_pools, pool, "Pool does not exist in database.");
        // The pool is asked again, so it must still return the resolver it had when attached;
        // otherwise the old entry stays in m_resolvers.
        if (ResourcePoolResolver* resolver = pool->GetResolver())
        {
            EraseOrAssert(m_resolvers, resolver, "Pool resolver does not exist in database.");
        }
    }
} // namespace VQ::RHI
