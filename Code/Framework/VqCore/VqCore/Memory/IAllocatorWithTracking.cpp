/*
 * Keeps two separate accounts of an allocator's memory: an atomic byte counter, and a set of
 * records keyed by address under a spin lock. Adding or removing a record leaves the counter
 * alone, so the code that tracks a block has to update both. Faults and listings are printed from
 * copies once the lock is released, so trace output that allocates through the tracked allocator
 * does not spin on a lock its own thread holds.
 */
#include <VqCore/Memory/IAllocatorWithTracking.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/parallel/spin_mutex.h>

#include <atomic>
#include <mutex>
#include <new>
#include <set>

namespace VQ
{
    // Kept out of line so that it has a stack frame of its own, which the + 1 below skips; if it
    // were inlined, that skip would drop a caller's frame instead.
    __attribute__((noinline)) void AllocationRecord::Create(
        void* address, u64 requested, u64 allocated, u64 alignment, unsigned int stackSuppressCount)
    {
        m_address = address;
        m_requested = requested;
        m_allocated = allocated;
        m_alignment = alignment;
        // The recorder writes straight into the array, so the vector needs its full length first.
        // With 7 frames captured it is cut to 7 and asked to give up the spare room, since a
        // record lasts as long as its block.
        m_allocationStackTrace.resize(MaxStackFrames);
        const unsigned int captured = Debug::StackRecorder::Record(m_allocationStackTrace.data(), MaxStackFrames, stackSuppressCount + 1);
        m_allocationStackTrace.resize(captured);
        m_allocationStackTrace.shrink_to_fit();
    }

    void AllocationRecord::Print() const
    {
        VQ_Printf("Memory", "  Allocation Addr: 0%p, Requested: %zu, Allocated: %zu, Alignment: %zu\n", m_address,
            static_cast<std::size_t>(m_requested), static_cast<std::size_t>(m_allocated), static_cast<std::size_t>(m_alignment));
        if (m_allocationStackTrace.empty())
        {
            return;
        }
        Debug::SymbolStorage::StackLine lines[MaxStackFrames];
        const auto numFrames = static_cast<unsigned int>(m_allocationStackTrace.size());
        Debug::SymbolStorage::DecodeFrames(m_allocationStackTrace.data(), numFrames, lines);
        for (unsigned int i = 0; i < numFrames; ++i)
        {
            if (lines[i][0] != '\0')
            {
                VQ_Printf("Memory", "    %s\n", lines[i]);
            }
        }
    }

    struct IAllocatorWithTracking::TrackingData
    {
        using RecordSet = std::set<AllocationRecord, std::less<AllocationRecord>,
            VQStd::allocator_adapter<AllocationRecord, VQStd::stateless_allocator>>;

        std::atomic<u64> m_allocatedBytes{ 0 };
        mutable VQStd::spin_mutex m_mutex;
        RecordSet m_records;
    };

    IAllocatorWithTracking::IAllocatorWithTracking()
        : m_data(new (VQStd::stateless_allocator().allocate(sizeof(TrackingData), alignof(TrackingData))) TrackingData())
    {
    }

    IAllocatorWithTracking::~IAllocatorWithTracking()
    {
        // Placement new built this object, so it is destroyed by hand; that frees the records'
        // nodes before the block holding the set goes back.
        m_data->~TrackingData();
        VQStd::stateless_allocator().deallocate(m_data);
    }

    u64 IAllocatorWithTracking::GetRequested() const
    {
        std::lock_guard<VQStd::spin_mutex> lock(m_data->m_mutex);
        u64 requested = 0;
        for (const AllocationRecord& record : m_data->m_records)
        {
            requested += record.m_requested;
        }
        return requested;
    }

    u64 IAllocatorWithTracking::GetAllocated() const
    {
        return m_data->m_allocatedBytes.load();
    }

    // With 64 bytes counted and 50 requested the result is 14. The two reads are not one atomic
    // step, so allocations on other threads can skew it.
    u64 IAllocatorWithTracking::GetFragmented() const
    {
        return GetAllocated() - GetRequested();
    }

    u64 IAllocatorWithTracking::GetAllocationCount() const
    {
        std::lock_guard<VQStd::spin_mutex> lock(m_data->m_mutex);
        return m_data->m_records.size();
    }

    void IAllocatorWithTracking::AddAllocated(u64 bytes)
    {
        m_data->m_allocatedBytes += bytes;
    }

    void IAllocatorWithTracking::RemoveAllocated(u64 bytes)
    {
        m_data->m_allocatedBytes -= bytes;
    }

    void IAllocatorWithTracking::AddAllocationRecord(void* address, u64 requested, u64 allocated, u64 alignment, unsigned int stackSuppressCount)
    {
        AllocationRecord record;
        // The stack is captured before locking to keep that work out of the spin lock; the + 1
        // skips this function's frame.
        record.Create(address, requested, allocated, alignment, stackSuppressCount + 1);
        m_data->m_mutex.lock();
        auto inserted = m_data->m_records.insert(record);
        if (inserted.second)
        {
            m_data->m_mutex.unlock();
            return;
        }
        // Copied under the lock, because another thread may erase the element as soon as it is
        // released.
        const AllocationRecord existing = *inserted.first;
        m_data->m_mutex.unlock();
        VQ_Assert(false, "Allocation with address 0%p already exists", address);
        VQ_Printf("Memory", "Trying to replace this record:");
        existing.Print();
        VQ_Printf("Memory", "with this one:");
        record.Print();
    }

    void IAllocatorWithTracking::RemoveAllocationRecord(void* address, u64 requested, u64 allocated)
    {
        // Records compare by address alone, so a key with no sizes or stack finds the match.
        AllocationRecord key;
        key.m_address = address;
        m_data->m_mutex.lock();
        auto it = m_data->m_records.find(key);
        if (it == m_data->m_records.end())
        {
            m_data->m_mutex.unlock();
            VQ_Assert(false, "Allocation with address 0%p was not found", address);
            return;
        }
        // Saved first because erase invalidates the iterator. A size mismatch is reported only
        // after the record is gone, so the block is untracked either way.
        const u64 recordedRequested = it->m_requested;
        const u64 recordedAllocated = it->m_allocated;
        m_data->m_records.erase(it);
        m_data->m_mutex.unlock();
        VQ_Assert(requested == 0 || requested == recordedRequested, "Mismatch on requested size");
        VQ_Assert(allocated == 0 || allocated == recordedAllocated, "Mismatch on allocated size");
    }

    std::vector<AllocationRecord> IAllocatorWithTracking::GetAllocationRecords() const
    {
        std::lock_guard<VQStd::spin_mutex> lock(m_data->m_mutex);
        return std::vector<AllocationRecord>(m_data->m_records.begin(), m_data->m_records.end());
    }

    void IAllocatorWithTracking::PrintAllocations() const
    {
        const std::vector<AllocationRecord> records = GetAllocationRecords();
        if (records.empty())
        {
            VQ_Printf("Memory", "There are no allocations in allocator 0%p (%s)\n", static_cast<const IAllocator*>(this), GetName());
            return;
        }
        VQ_Error("Memory", false, "There are %zu allocations in allocator 0%p (%s):\n", records.size(), static_cast<const IAllocator*>(this),
            GetName());
        for (const AllocationRecord& record : records)
        {
            record.Print();
        }
    }
} // namespace VQ
