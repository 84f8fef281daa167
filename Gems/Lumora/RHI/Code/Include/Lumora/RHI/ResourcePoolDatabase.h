#pragma once
// The device pools of one Device, sorted by kind, so the frame scheduler and
// the scopes can walk every pool of a kind. Pools attach themselves when they
// initialise and detach when they shut down; nothing here is counted. Lists
// change under the exclusive side of the lock; the walkers below read them
// under the shared side and call back without it, holding the pool (of a
// resolver, its owner) by a reference through the call: a pool's owner does
// not see the walks of its device's database, and may let the pool go on
// another thread meanwhile.

#include <VqCore/std/containers.h>
#include <VqCore/std/parallel/shared_spin_mutex.h>

#include <algorithm>
#include <optional>
#include <shared_mutex>
#include <utility>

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
            Walk(m_pools, callback);
        }
        template<class Callback>
        void ForEachBufferPool(Callback&& callback) const
        {
            Walk(m_bufferPools, callback);
        }
        template<class Callback>
        void ForEachImagePool(Callback&& callback) const
        {
            Walk(m_imagePools, callback);
        }
        template<class Callback>
        void ForEachPoolResolver(Callback&& callback) const
        {
            Walk(m_resolvers, callback);
        }

    private:
        //! The reference a walk holds on the pool it calls back, let go once the call returns (which may shut the
        //! pool down and free it). Empty for a pool that no reference counts: its owner keeps it.
        class HeldPool
        {
        public:
            HeldPool() = default;
            explicit HeldPool(DeviceResourcePool* pool)
                : m_pool(pool)
            {
            }
            HeldPool(HeldPool&& other) noexcept
                : m_pool(std::exchange(other.m_pool, nullptr))
            {
            }
            HeldPool(const HeldPool&) = delete;
            HeldPool& operator=(const HeldPool&) = delete;
            HeldPool& operator=(HeldPool&&) = delete;
            ~HeldPool();

        private:
            DeviceResourcePool* m_pool = nullptr;
        };

        //! Under the shared lock: holds the listed pool, or the owner of the listed resolver. False for one whose
        //! last reference is being let go: it is on its way out of the lists, and is not called back.
        bool HoldLocked(DeviceResourcePool* pool, std::optional<HeldPool>& held) const;
        bool HoldLocked(DeviceBufferPoolBase* pool, std::optional<HeldPool>& held) const;
        bool HoldLocked(DeviceImagePoolBase* pool, std::optional<HeldPool>& held) const;
        bool HoldLocked(ResourcePoolResolver* resolver, std::optional<HeldPool>& held) const;

        //! Calls the callback for the entries listed when the walk begins, without the lock held: a callback
        //! may shut a pool down or initialise one, which changes the lists under the exclusive lock. An entry
        //! that has left the list by the time the walk reaches it is skipped.
        template<class T, class Callback>
        void Walk(const VQStd::vector<T*>& list, Callback& callback) const
        {
            VQStd::vector<T*> snapshot;
            {
                std::shared_lock lock(m_databaseMutex);
                snapshot = list;
            }
            for (T* entry : snapshot)
            {
                // Declared before the lock, let go after the call.
                std::optional<HeldPool> held;
                {
                    std::shared_lock lock(m_databaseMutex);
                    if (std::find(list.begin(), list.end(), entry) == list.end() || !HoldLocked(entry, held))
                    {
                        continue;
                    }
                }
                callback(entry);
            }
        }

        mutable VQStd::shared_spin_mutex m_databaseMutex;
        VQStd::vector<DeviceResourcePool*> m_pools;
        VQStd::vector<DeviceBufferPoolBase*> m_bufferPools;
        VQStd::vector<DeviceImagePoolBase*> m_imagePools;
        VQStd::vector<ResourcePoolResolver*> m_resolvers;
    };
} // namespace VQ::RHI
