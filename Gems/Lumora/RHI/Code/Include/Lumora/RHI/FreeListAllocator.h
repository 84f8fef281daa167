#pragma once
// Hands out offsets inside [base, base + capacity) from a free list: first fit
// or best fit, every offset a multiple of the larger of the requested and the
// descriptor's alignment. A freed block is queued as garbage of the current
// collection cycle and returns to the free list once the latency's number of
// cycles has passed (GarbageCollect) or at once (GarbageCollectForce), so the
// GPU may still read it for a few frames. Not thread-safe.

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace VQ::RHI
{
    struct VirtualAddress
    {
        static constexpr uint64_t NullValue = std::numeric_limits<uint64_t>::max();

        static constexpr VirtualAddress CreateNull() { return VirtualAddress{ NullValue }; }
        constexpr bool IsNull() const { return m_ptr == NullValue; }
        constexpr bool operator==(const VirtualAddress& other) const { return m_ptr == other.m_ptr; }

        uint64_t m_ptr = NullValue;
    };

    class FreeListAllocator
    {
    public:
        enum class Policy : uint32_t
        {
            FirstFit = 0,
            BestFit
        };

        struct Descriptor
        {
            VirtualAddress m_addressBase{ 0 };
            uint64_t m_alignmentInBytes = 256;
            uint64_t m_capacityInBytes = 0;
            uint32_t m_garbageCollectLatency = 0;
            Policy m_policy = Policy::FirstFit;
        };

        //! Drops any earlier state and makes the whole range one free block.
        void Init(const Descriptor& descriptor);

        //! Null for a size of 0 or when no block fits.
        VirtualAddress Allocate(uint64_t byteCount, uint64_t byteAlignment);

        //! Queues the block as garbage; a null address is ignored, one outside the range is reported.
        void DeAllocate(VirtualAddress address);

        //! Ends a collection cycle, freeing the garbage that is old enough.
        void GarbageCollect();
        void GarbageCollectForce();

        //! Live blocks, garbage not included.
        size_t GetAllocationCount() const { return m_allocations.size(); }

        //! 1 minus the largest free block over the free bytes; 0 when nothing or everything is allocated.
        float ComputeFragmentation() const;

        void Shutdown();

        const Descriptor& GetDescriptor() const { return m_descriptor; }

    private:
        struct Garbage
        {
            uint64_t m_offset;
            uint64_t m_size;
            uint64_t m_cycle;
        };

        void Free(uint64_t offset, uint64_t size);

        Descriptor m_descriptor;
        std::map<uint64_t, uint64_t> m_freeBlocks; //!< offset to size, coalesced
        std::map<uint64_t, uint64_t> m_allocations; //!< offset to size
        std::vector<Garbage> m_garbage;
        uint64_t m_cycle = 0;
    };
} // namespace VQ::RHI
