#pragma once
// The value types clients exchange with the streamer: request status,
// priority, deadlines, the stack's recommendations and the memory allocator
// interface of reads that get their buffer from the streamer.

#include <VqCore/base.h>

#include <atomic>
#include <chrono>
#include <limits>

namespace VQ
{
    class IAllocator;
}

namespace VQ::IO::IStreamerTypes
{
    enum class RequestStatus : u32
    {
        Pending = 0,
        Queued = 1,
        Processing = 2,
        Completed = 3,
        Canceled = 4,
        Failed = 5,
    };

    using Priority = u8;
    //! Microseconds from now; the largest count means no deadline.
    using Deadline = std::chrono::duration<s64, std::micro>;
    static constexpr Deadline s_noDeadline = Deadline::max();

    using ClockType = std::chrono::steady_clock;
    using TimePoint = ClockType::time_point;

    enum class ClaimMemory : u8
    {
        No = 0,
        Yes = 1,
    };

    enum class ReportType : u32
    {
        Config = 0,
        FileLocks = 1,
    };

    struct Recommendations
    {
        //! The read size plus the offset's misalignment, rounded up to the size alignment.
        u64 CalculateRecommendedMemorySize(u64 readSize, u64 readOffset) const;

        u64 m_memoryAlignment = 1;
        u64 m_sizeAlignment = 1;
        u64 m_granularity = 0;
        u16 m_maxConcurrentRequests = 0;
    };

    struct RequestMemoryAllocatorResult
    {
        void* m_address = nullptr;
        u64 m_size = 0;
        u8 m_type = 0;
    };

    //! Hands out the buffers of reads that were made without one. Locked while
    //! the streamer may still allocate from it for a queued read.
    class RequestMemoryAllocator
    {
    public:
        virtual ~RequestMemoryAllocator() = default;
        virtual void LockAllocator() = 0;
        virtual void UnlockAllocator() = 0;
        virtual RequestMemoryAllocatorResult Allocate(u64 minimalSize, u64 recommendedSize, u64 alignment) = 0;
        virtual void Release(void* address) = 0;
    };

    //! Allocates request buffers of the recommended size from an allocator (the
    //! system allocator by default). Counts locks and outstanding allocations and
    //! reports either left over when destroyed; it frees nothing itself.
    class DefaultRequestMemoryAllocator : public RequestMemoryAllocator
    {
    public:
        DefaultRequestMemoryAllocator();
        explicit DefaultRequestMemoryAllocator(IAllocator& allocator);
        ~DefaultRequestMemoryAllocator() override;

        void LockAllocator() override;
        void UnlockAllocator() override;
        RequestMemoryAllocatorResult Allocate(u64 minimalSize, u64 recommendedSize, u64 alignment) override;
        void Release(void* address) override;

        int GetNumLocks() const { return m_lockCounter.load(); }
        int GetNumAllocations() const { return m_allocationCounter.load(); }

    private:
        std::atomic_int m_lockCounter{ 0 };
        std::atomic_int m_allocationCounter{ 0 };
        IAllocator& m_allocator;
    };
} // namespace VQ::IO::IStreamerTypes
