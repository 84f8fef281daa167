#pragma once
// The shared record behind interned names: the text, the hash it is stored
// under and an interlocked use count. When the count drops to 0 the owning
// dictionary is asked to release the record; -1 marks a record it claimed. A
// record that outlived its dictionary frees itself with its last reference.

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <cstddef>
#include <string_view>
#include <utility>

namespace VQ
{
    class NameDictionary;

    namespace Internal
    {
        class NameData
        {
        public:
            using Hash = u32;

            NameData(VQStd::string&& name, Hash hash)
                : m_name(std::move(name))
                , m_hash(hash)
            {
            }
            NameData(const NameData&) = delete;
            NameData& operator=(const NameData&) = delete;

            // Records come from the system allocator.
            static void* operator new(std::size_t size);
            static void operator delete(void* address, std::size_t size);

            std::string_view GetName() const { return m_name; }
            Hash GetHash() const { return m_hash; }
            s32 GetUseCount() const { return m_useCount.load(std::memory_order_acquire); }
            bool IsHashCollision() const { return m_hashCollision.load(std::memory_order_acquire); }
            NameDictionary* GetNameDictionary() const { return m_nameDictionary; }

            void add_ref();
            void release();

        private:
            friend class VQ::NameDictionary;

            std::atomic<s32> m_useCount{ 0 };
            VQStd::string m_name;
            Hash m_hash;
            std::atomic<bool> m_hashCollision{ false };
            NameDictionary* m_nameDictionary = nullptr;
        };

        //! Counted pointer to a record: copying adds a reference, destruction
        //! or reset releases one.
        class NameDataPtr
        {
        public:
            NameDataPtr() = default;
            explicit NameDataPtr(NameData* data)
                : m_data(data)
            {
                if (m_data)
                {
                    m_data->add_ref();
                }
            }
            NameDataPtr(const NameDataPtr& other)
                : NameDataPtr(other.m_data)
            {
            }
            NameDataPtr(NameDataPtr&& other) noexcept
                : m_data(std::exchange(other.m_data, nullptr))
            {
            }
            ~NameDataPtr() { reset(); }

            NameDataPtr& operator=(const NameDataPtr& other)
            {
                NameDataPtr copy(other);
                std::swap(m_data, copy.m_data);
                return *this;
            }
            NameDataPtr& operator=(NameDataPtr&& other) noexcept
            {
                NameDataPtr taken(std::move(other));
                std::swap(m_data, taken.m_data);
                return *this;
            }

            void reset()
            {
                if (NameData* data = std::exchange(m_data, nullptr))
                {
                    data->release();
                }
            }

            NameData* get() const { return m_data; }
            NameData* operator->() const { return m_data; }
            explicit operator bool() const { return m_data != nullptr; }
            bool operator==(const NameDataPtr& other) const { return m_data == other.m_data; }

        private:
            NameData* m_data = nullptr;
        };
    } // namespace Internal
} // namespace VQ
