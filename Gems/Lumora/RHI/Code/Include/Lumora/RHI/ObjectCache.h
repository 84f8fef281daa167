#pragma once
// A bounded least-recently-used cache of counted renderer objects under 64-bit
// keys. The cache holds one reference on each cached object and releases it
// when the item leaves (evicted, erased, cleared). Finding a key makes its
// item the most recently used; inserting into a full cache evicts the least
// recently used item first. A key is inserted once: updating a present key is
// not supported and is reported. Not thread-safe; the owner serialises use.

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/PoolAllocator.h>
#include <VqCore/std/containers.h>
#include <Lumora/RHI/Ptr.h>

#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace VQ::RHI
{
    //! The eviction callback of every cache here: nothing to do when an item leaves.
    template<class ObjectType>
    struct ObjectCacheEvictionCallbackNull
    {
        void operator()(ObjectType&) const {}
    };

    template<class ObjectType, class KeyType = uint64_t, class EvictionCallback = ObjectCacheEvictionCallbackNull<ObjectType>>
    class ObjectCache
    {
    public:
        ObjectCache() = default;
        ObjectCache(const ObjectCache&) = delete;
        ObjectCache& operator=(const ObjectCache&) = delete;
        ~ObjectCache() { Clear(); }

        //! 0 is refused. A cache whose capacity was never set is unbounded. Lowered below the items held, the
        //! least recently used are evicted at once: an insertion evicts only one, so the cache would otherwise
        //! stay above its bound for good.
        void SetCapacity(uint64_t capacity)
        {
            if (capacity == 0)
            {
                VQ_Assert(false, "Capacity cannot be 0.");
                return;
            }
            m_capacity = capacity;
            while (m_count > m_capacity)
            {
                EvictLeastRecentlyUsed();
            }
        }

        uint64_t GetCapacity() const { return m_capacity; }
        uint64_t GetSize() const { return m_count; }

        void Insert(KeyType key, Ptr<ObjectType>&& object)
        {
            // An evicted object's destructor may insert into this cache itself: evicting once would then leave the
            // cache one above its bound, and every later insertion evicts only one. It may insert this very key,
            // so the key is asked for again after each eviction: linked beside the other item of its key, the new
            // one would be found by no key, and evicting either would take the key of the other out of the map.
            while (true)
            {
                if (m_keyMap.find(key) != m_keyMap.end())
                {
                    VQ_Assert(false, "Updating an existing key is currently unsupported.");
                    return;
                }
                if (m_count < m_capacity || m_back == nullptr)
                {
                    break;
                }
                EvictLeastRecentlyUsed();
            }
            void* memory = VQ::AllocatorInstance<VQ::ThreadPoolAllocator>::Get().allocate(sizeof(CacheItem), alignof(CacheItem));
            CacheItem* item = new (memory) CacheItem{ nullptr, nullptr, key, std::move(object) };
            LinkFront(item);
            m_keyMap.emplace(key, item);
        }

        //! The cached object, now the most recently used, or null.
        ObjectType* Find(KeyType key)
        {
            auto found = m_keyMap.find(key);
            if (found == m_keyMap.end())
            {
                return nullptr;
            }
            CacheItem* item = found->second;
            Unlink(item);
            LinkFront(item);
            return item->m_object.get();
        }

        //! Releases the item of the key; an absent key is ignored.
        void EraseItem(KeyType key)
        {
            auto found = m_keyMap.find(key);
            if (found == m_keyMap.end())
            {
                return;
            }
            CacheItem* item = found->second;
            m_keyMap.erase(found);
            Unlink(item);
            Destroy(item);
        }

        void Clear()
        {
            while (m_back != nullptr)
            {
                EvictLeastRecentlyUsed();
            }
        }

    private:
        struct CacheItem
        {
            CacheItem* m_previous;
            CacheItem* m_next;
            KeyType m_key;
            Ptr<ObjectType> m_object;
        };

        void EvictLeastRecentlyUsed()
        {
            CacheItem* item = m_back;
            if (item == nullptr)
            {
                return;
            }
            m_keyMap.erase(item->m_key);
            Unlink(item);
            if (item->m_object)
            {
                EvictionCallback()(*item->m_object);
            }
            Destroy(item);
        }

        void LinkFront(CacheItem* item)
        {
            item->m_previous = nullptr;
            item->m_next = m_front;
            if (m_front != nullptr)
            {
                m_front->m_previous = item;
            }
            m_front = item;
            if (m_back == nullptr)
            {
                m_back = item;
            }
            ++m_count;
        }

        void Unlink(CacheItem* item)
        {
            (item->m_previous != nullptr ? item->m_previous->m_next : m_front) = item->m_next;
            (item->m_next != nullptr ? item->m_next->m_previous : m_back) = item->m_previous;
            item->m_previous = item->m_next = nullptr;
            --m_count;
        }

        static void Destroy(CacheItem* item)
        {
            item->~CacheItem();
            VQ::AllocatorInstance<VQ::ThreadPoolAllocator>::Get().deallocate(item, sizeof(CacheItem), alignof(CacheItem));
        }

        uint64_t m_capacity = std::numeric_limits<uint64_t>::max();
        VQStd::unordered_map<KeyType, CacheItem*> m_keyMap;
        CacheItem* m_front = nullptr;
        CacheItem* m_back = nullptr;
        uint64_t m_count = 0;
    };
} // namespace VQ::RHI
