#include <VqCore/Memory/SystemAllocator.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AlignedBlock.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/HphaSchema.h>
#include <VqCore/Memory/OSAllocator.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace VQ
{
    namespace
    {
        // The byte count is kept per thread and summed when asked: one counter
        // updated by every thread made that cache line the allocator's hot spot.
        // Each thread owns a slot and changes it with a plain load and store; a
        // slot that strays more than FoldLimit from zero folds into the shared
        // total, and a thread's slot folds in when the thread ends. The sum is
        // exact whenever no allocation runs; threads beyond the slots count on
        // the shared total directly.
        constexpr std::int64_t FoldLimit = 16 * 1024;
        constexpr std::size_t SlotCount = 128;

        struct alignas(64) CounterSlot
        {
            std::atomic<std::int64_t> m_bytes{ 0 };
            std::atomic<bool> m_taken{ false };
        };

        std::atomic<std::int64_t> s_foldedBytes{ 0 };
        std::atomic<std::int64_t> s_slotsInUse{ 0 };
        std::atomic<std::size_t> s_slotsEverUsed{ 0 }; //!< slots past this one were never claimed and hold 0
        CounterSlot s_slots[SlotCount];

        CounterSlot* ClaimSlot()
        {
            for (std::size_t index = 0; index < SlotCount; ++index)
            {
                CounterSlot& slot = s_slots[index];
                bool expected = false;
                if (!slot.m_taken.load(std::memory_order_relaxed) &&
                    slot.m_taken.compare_exchange_strong(expected, true, std::memory_order_acquire))
                {
                    s_slotsInUse.fetch_add(1, std::memory_order_relaxed);
                    std::size_t used = s_slotsEverUsed.load(std::memory_order_relaxed);
                    while (used <= index && !s_slotsEverUsed.compare_exchange_weak(used, index + 1, std::memory_order_relaxed))
                    {
                    }
                    return &slot;
                }
            }
            return nullptr;
        }

        // Gives the slot back when its thread ends, its count folded into the total.
        struct SlotRelease
        {
            CounterSlot* m_slot = nullptr;
            ~SlotRelease();
        };

        enum class SlotState : unsigned char
        {
            Unclaimed,
            Owned,
            Shared, //!< no slot was free, or the thread is ending: count on the total
        };

        thread_local CounterSlot* t_slot = nullptr;
        thread_local SlotState t_slotState = SlotState::Unclaimed;

        SlotRelease::~SlotRelease()
        {
            t_slot = nullptr;
            t_slotState = SlotState::Shared;
            s_foldedBytes.fetch_add(m_slot->m_bytes.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
            s_slotsInUse.fetch_sub(1, std::memory_order_relaxed);
            m_slot->m_taken.store(false, std::memory_order_release);
        }

        CounterSlot* ThreadSlot()
        {
            if (CounterSlot* slot = t_slot)
            {
                return slot;
            }
            if (t_slotState == SlotState::Unclaimed)
            {
                t_slot = ClaimSlot();
                t_slotState = t_slot ? SlotState::Owned : SlotState::Shared;
                if (t_slot)
                {
                    thread_local SlotRelease release{ t_slot };
                }
            }
            return t_slot;
        }

        void AddToCount(std::int64_t bytes)
        {
            CounterSlot* slot = ThreadSlot();
            if (!slot)
            {
                s_foldedBytes.fetch_add(bytes, std::memory_order_relaxed);
                return;
            }
            // Only the owning thread writes its slot, so no read-modify-write is needed.
            const std::int64_t held = slot->m_bytes.load(std::memory_order_relaxed) + bytes;
            if (held > FoldLimit || held < -FoldLimit)
            {
                slot->m_bytes.store(0, std::memory_order_relaxed);
                s_foldedBytes.fetch_add(held, std::memory_order_relaxed);
            }
            else
            {
                slot->m_bytes.store(held, std::memory_order_relaxed);
            }
        }

        IAllocator::size_type CountedBytes()
        {
            std::int64_t sum = s_foldedBytes.load(std::memory_order_relaxed);
            const std::size_t used = s_slotsEverUsed.load(std::memory_order_relaxed);
            for (std::size_t index = 0; index < used; ++index)
            {
                sum += s_slots[index].m_bytes.load(std::memory_order_relaxed);
            }
            return static_cast<IAllocator::size_type>(sum);
        }

        //! Whether the count holds at least byteSize. The slots together differ from
        //! the folded total by less than FoldLimit each, so only a count near
        //! byteSize needs the full sum.
        bool CountHolds(IAllocator::size_type byteSize)
        {
            const std::int64_t folded = s_foldedBytes.load(std::memory_order_relaxed);
            const std::int64_t spread = (s_slotsInUse.load(std::memory_order_relaxed) + 1) * FoldLimit;
            if (byteSize < static_cast<IAllocator::size_type>(INT64_MAX / 2) && folded - spread >= static_cast<std::int64_t>(byteSize))
            {
                return true;
            }
            return CountedBytes() >= byteSize;
        }

        bool IsPowerOfTwoOrZero(IAllocator::align_type value)
        {
            return (value & (value - 1)) == 0;
        }
    } // namespace

    SystemAllocator::SystemAllocator()
    {
        // The OS allocator must exist before this one.
        AllocatorInstance<OSAllocator>::Get();
        m_schema = CreateSchema();
        PostCreate();
    }

    SystemAllocator::~SystemAllocator()
    {
        PreDestroy();
        Destroy();
        DestroySchema(m_schema);
        m_schema = nullptr;
    }

    HphaSchema* SystemAllocator::CreateSchema()
    {
        void* storage = AllocatorInstance<OSAllocator>::Get().allocate(sizeof(HphaSchema), alignof(HphaSchema));
        VQ_Assert(storage != nullptr, "SystemAllocator: Failed to allocate %zu bytes aligned on %zu!", sizeof(HphaSchema), alignof(HphaSchema));
        return storage ? new (storage) HphaSchema() : nullptr;
    }

    void SystemAllocator::DestroySchema(HphaSchema* schema)
    {
        if (schema)
        {
            schema->~HphaSchema();
            AllocatorInstance<OSAllocator>::Get().deallocate(schema, sizeof(HphaSchema), alignof(HphaSchema));
        }
    }

    bool SystemAllocator::Create()
    {
        HphaSchema* previous = m_schema;
        m_schema = CreateSchema();
        DestroySchema(previous);
        return true;
    }

    void SystemAllocator::GarbageCollect()
    {
        if (m_schema)
        {
            m_schema->GarbageCollect();
        }
    }

    AllocateAddress SystemAllocator::allocate(size_type byteSize, align_type alignment)
    {
        if (byteSize == 0)
        {
            return {};
        }
        VQ_Assert(IsPowerOfTwoOrZero(alignment), "Alignment must be power of 2!");
        void* address = Internal::AlignedAlloc(byteSize, alignment);
        if (!address)
        {
            VQ_Assert(false, "SystemAllocator: Failed to allocate %zu bytes aligned on %zu!", static_cast<size_t>(byteSize),
                static_cast<size_t>(alignment));
            return { nullptr, byteSize };
        }
        AddToCount(static_cast<std::int64_t>(Internal::UsableSize(address)));
        return { address, byteSize };
    }

    void SystemAllocator::SubtractFromCounter(size_type byteSize)
    {
        // Read without a lock: concurrent deallocations may all pass the check.
        VQ_Assert(CountHolds(byteSize), "SystemAllocator: Deallocating more memory than allocated!");
        AddToCount(-static_cast<std::int64_t>(byteSize));
    }

    SystemAllocator::size_type SystemAllocator::deallocate(pointer ptr, size_type byteSize, align_type)
    {
        if (!ptr)
        {
            return 0;
        }
        SubtractFromCounter(byteSize != 0 ? byteSize : Internal::UsableSize(ptr));
        Internal::AlignedFree(ptr);
        return byteSize;
    }

    AllocateAddress SystemAllocator::reallocate(pointer ptr, size_type newSize, align_type alignment)
    {
        const size_type oldUsable = Internal::UsableSize(ptr);
        void* newAddress = Internal::AlignedRealloc(ptr, newSize, alignment);
        if (!newAddress)
        {
            // The old block is untouched and stays counted.
            return {};
        }
        SubtractFromCounter(oldUsable);
        const size_type newUsable = Internal::UsableSize(newAddress);
        AddToCount(static_cast<std::int64_t>(newUsable));
        return { newAddress, newUsable };
    }

    SystemAllocator::size_type SystemAllocator::get_allocated_size(pointer ptr, align_type) const
    {
        return Internal::UsableSize(ptr);
    }

    SystemAllocator::size_type SystemAllocator::NumAllocatedBytes() const
    {
        return CountedBytes();
    }

    void SystemAllocator::AddRecord(void*, size_type, align_type) {}
    void SystemAllocator::RemoveRecord(void*, size_type, align_type) {}
    void SystemAllocator::GetSizeAndAlignment(void*, size_type&, align_type&) {}
} // namespace VQ
