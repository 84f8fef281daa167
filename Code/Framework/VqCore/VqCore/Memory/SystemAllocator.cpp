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
        // Each thread owns a slot with the bytes it allocated and the bytes it
        // freed, both only growing, and changes them with a plain load and
        // store; a slot's amount past FoldLimit moves into the shared totals,
        // and a thread's slot moves in whole when the thread ends. Threads
        // beyond the slots count on the shared totals directly. The sum is
        // exact whenever no allocation runs.
        //
        // A block is often freed on another thread than the one that allocated
        // it while a third one sums, and a sum that saw the free but not the
        // allocation would take a sound free for an over-release. So the sum
        // reads every freed amount before any allocated one, with acquire loads
        // against the release stores of frees and moves: whatever free it
        // sees, it then sees that block's allocation as well. A move adds to
        // the shared total before it takes from the slot for allocations and
        // after it for frees; read as slot then total for allocations and total
        // then slot for frees, no allocation is missed and no free counted
        // twice. The sum may stand above what is live for a moment, never below.
        constexpr std::uint64_t FoldLimit = 16 * 1024;
        constexpr std::size_t SlotCount = 128;

        struct alignas(64) CounterSlot
        {
            std::atomic<std::uint64_t> m_allocated{ 0 };
            std::atomic<std::uint64_t> m_freed{ 0 };
            std::atomic<bool> m_taken{ false };
        };

        std::atomic<std::uint64_t> s_foldedAllocated{ 0 };
        std::atomic<std::uint64_t> s_foldedFreed{ 0 };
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

        //! Moves the allocated amount of a slot into the shared total: added
        //! there before it leaves the slot.
        void FoldAllocated(CounterSlot& slot, std::uint64_t amount)
        {
            s_foldedAllocated.fetch_add(amount, std::memory_order_relaxed);
            slot.m_allocated.store(slot.m_allocated.load(std::memory_order_relaxed) - amount, std::memory_order_release);
        }

        //! Moves the freed amount of a slot into the shared total: taken from the
        //! slot before it is added there.
        void FoldFreed(CounterSlot& slot, std::uint64_t amount)
        {
            slot.m_freed.store(slot.m_freed.load(std::memory_order_relaxed) - amount, std::memory_order_relaxed);
            s_foldedFreed.fetch_add(amount, std::memory_order_release);
        }

        // Gives the slot back when its thread ends, its counts moved into the totals.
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
            FoldAllocated(*m_slot, m_slot->m_allocated.load(std::memory_order_relaxed));
            FoldFreed(*m_slot, m_slot->m_freed.load(std::memory_order_relaxed));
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

        void CountAllocated(std::uint64_t bytes)
        {
            CounterSlot* slot = ThreadSlot();
            if (!slot)
            {
                s_foldedAllocated.fetch_add(bytes, std::memory_order_relaxed);
                return;
            }
            // Only the owning thread writes its slot, so no read-modify-write is needed.
            const std::uint64_t held = slot->m_allocated.load(std::memory_order_relaxed) + bytes;
            slot->m_allocated.store(held, std::memory_order_relaxed);
            if (held > FoldLimit)
            {
                FoldAllocated(*slot, held);
            }
        }

        void CountFreed(std::uint64_t bytes)
        {
            CounterSlot* slot = ThreadSlot();
            if (!slot)
            {
                s_foldedFreed.fetch_add(bytes, std::memory_order_release);
                return;
            }
            const std::uint64_t held = slot->m_freed.load(std::memory_order_relaxed) + bytes;
            slot->m_freed.store(held, std::memory_order_release);
            if (held > FoldLimit)
            {
                FoldFreed(*slot, held);
            }
        }

        //! Everything freed so far, read before what was allocated (see above).
        std::uint64_t FreedBytes()
        {
            std::uint64_t sum = s_foldedFreed.load(std::memory_order_acquire);
            const std::size_t used = s_slotsEverUsed.load(std::memory_order_acquire);
            for (std::size_t index = 0; index < used; ++index)
            {
                sum += s_slots[index].m_freed.load(std::memory_order_acquire);
            }
            return sum;
        }

        std::uint64_t AllocatedBytes()
        {
            std::uint64_t sum = 0;
            const std::size_t used = s_slotsEverUsed.load(std::memory_order_acquire);
            for (std::size_t index = 0; index < used; ++index)
            {
                sum += s_slots[index].m_allocated.load(std::memory_order_acquire);
            }
            return sum + s_foldedAllocated.load(std::memory_order_acquire);
        }

        IAllocator::size_type CountedBytes()
        {
            const std::uint64_t freed = FreedBytes();
            return static_cast<IAllocator::size_type>(AllocatedBytes() - freed);
        }

        //! Whether the count holds at least byteSize. A slot holds less than
        //! FoldLimit of frees that are not in the shared total, so only a count
        //! near byteSize needs the full sum.
        bool CountHolds(IAllocator::size_type byteSize)
        {
            const std::uint64_t freed = s_foldedFreed.load(std::memory_order_acquire);
            const std::int64_t folded = static_cast<std::int64_t>(s_foldedAllocated.load(std::memory_order_acquire) - freed);
            const std::int64_t spread = (s_slotsInUse.load(std::memory_order_relaxed) + 1) * static_cast<std::int64_t>(FoldLimit);
            if (byteSize < static_cast<IAllocator::size_type>(INT64_MAX / 2) && folded - spread >= static_cast<std::int64_t>(byteSize))
            {
                return true;
            }
            return static_cast<std::int64_t>(CountedBytes()) >= static_cast<std::int64_t>(byteSize);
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
        CountAllocated(Internal::UsableSize(address));
        return { address, byteSize };
    }

    void SystemAllocator::SubtractFromCounter(size_type namedSize, size_type countedSize)
    {
        // Read without a lock: concurrent deallocations may all pass the check.
        VQ_Assert(CountHolds(namedSize), "SystemAllocator: Deallocating more memory than allocated!");
        CountFreed(countedSize);
    }

    SystemAllocator::size_type SystemAllocator::deallocate(pointer ptr, size_type byteSize, align_type)
    {
        if (!ptr)
        {
            return 0;
        }
        // The block was counted with its usable size, and a free that names the size asked for (a class
        // allocator's delete does) takes that off as well: the named size only checks for an over-release.
        const size_type usable = Internal::UsableSize(ptr);
        SubtractFromCounter(byteSize != 0 ? byteSize : usable, usable);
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
        SubtractFromCounter(oldUsable, oldUsable);
        const size_type newUsable = Internal::UsableSize(newAddress);
        CountAllocated(newUsable);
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
