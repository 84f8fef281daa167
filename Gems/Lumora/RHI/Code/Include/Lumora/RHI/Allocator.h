#pragma once
// The interface of the allocators that hand out addresses inside a range
// without touching the memory. Released addresses are queued and become
// reusable only once the owner has collected garbage as often as the
// release latency asks, so the GPU may still read them for a few frames.
// No allocator locks: its owner serialises the calls.

#include <Lumora/RHI/VirtualAddress.h>

#include <cstddef>
#include <cstdint>

namespace VQ::RHI
{
    class Allocator
    {
    public:
        struct Descriptor
        {
            VirtualAddress m_baseAddress{ 0 };
            uint64_t m_minimumAlignment = 256;
            uint64_t m_capacity = 0;
            //! GarbageCollect cycles a release waits before its memory is reusable.
            uint64_t m_releaseLatency = 0;
        };

        virtual ~Allocator() = default;

        virtual void Shutdown() = 0;
        //! Null for 0 bytes or when the range is exhausted; exhaustion is not reported.
        virtual VirtualAddress Allocate(size_t byteCount, size_t byteAlignment) = 0;
        virtual void DeAllocate(VirtualAddress address) = 0;
        virtual void GarbageCollect() = 0;
        //! Makes everything released reusable at once, without advancing the cycle.
        virtual void GarbageCollectForce() = 0;
        virtual size_t GetAllocationCount() const { return 0; }
        virtual size_t GetAllocatedByteCount() const = 0;
        virtual const Descriptor& GetDescriptor() const = 0;
        virtual float ComputeFragmentation() const { return 0.0f; }
        //! Copies this allocator's state into another of the same kind.
        virtual void Clone(Allocator* target);
    };
} // namespace VQ::RHI
