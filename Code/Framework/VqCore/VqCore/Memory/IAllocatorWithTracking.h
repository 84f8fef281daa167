#pragma once
// An allocator interface with tracking built in: an ordered set of records,
// one per live block with its requested and allocated sizes and the stack
// that allocated it, and a counter of allocated bytes. Its bookkeeping lives
// in one block of the stateless allocator, apart from the memory it tracks.

#include <VqCore/Debug/StackTracer.h>
#include <VqCore/Memory/IAllocator.h>
#include <VqCore/std/allocator_adapter.h>
#include <VqCore/std/allocator_stateless.h>

#include <vector>

namespace VQ
{
    struct AllocationRecord
    {
        static constexpr unsigned int MaxStackFrames = 20;
        using StackFrames = std::vector<Debug::StackFrame, VQStd::allocator_adapter<Debug::StackFrame, VQStd::stateless_allocator>>;

        //! Records at most 20 frames, skipping the suppress count + 1.
        void Create(void* address, u64 requested, u64 allocated, u64 alignment, unsigned int stackSuppressCount);
        //! Prints the record and its decoded stack in the window "Memory".
        void Print() const;

        bool operator<(const AllocationRecord& other) const { return m_address < other.m_address; }

        void* m_address = nullptr;
        u64 m_requested = 0;
        u64 m_allocated = 0;
        u64 m_alignment = 0;
        StackFrames m_allocationStackTrace;
    };

    class IAllocatorTrackingRecorder
    {
    public:
        VQ_RTTI(IAllocatorTrackingRecorder, "{6032884F-6F81-4FD8-AE82-40AF3B78D8F7}");

        virtual ~IAllocatorTrackingRecorder() = default;

        virtual u64 GetRequested() const = 0;
        virtual u64 GetAllocated() const = 0;
        virtual u64 GetFragmented() const = 0;
        virtual void PrintAllocations() const = 0;
        virtual u64 GetAllocationCount() const = 0;
    };

    class IAllocatorWithTracking
        : public IAllocator
        , public IAllocatorTrackingRecorder
    {
    public:
        VQ_RTTI(IAllocatorWithTracking, "{FACD0B30-2983-46CB-8D48-EFB0E0637510}", IAllocator, IAllocatorTrackingRecorder);

        IAllocatorWithTracking();
        ~IAllocatorWithTracking() override;

        size_type NumAllocatedBytes() const override { return GetAllocated(); }

        //! Sum of the records' requested sizes.
        u64 GetRequested() const override;
        u64 GetAllocated() const override;
        //! Allocated minus requested.
        u64 GetFragmented() const override;
        void PrintAllocations() const override;
        u64 GetAllocationCount() const override;

        void AddAllocated(u64 bytes);
        void RemoveAllocated(u64 bytes);
        //! A second record at the same address is reported; the first one stays.
        void AddAllocationRecord(void* address, u64 requested, u64 allocated, u64 alignment, unsigned int stackSuppressCount = 0);
        //! Sizes of 0 are not checked.
        void RemoveAllocationRecord(void* address, u64 requested = 0, u64 allocated = 0);
        //! A copy of every record in address order.
        std::vector<AllocationRecord> GetAllocationRecords() const;

    private:
        struct TrackingData;
        TrackingData* m_data;
    };
} // namespace VQ
