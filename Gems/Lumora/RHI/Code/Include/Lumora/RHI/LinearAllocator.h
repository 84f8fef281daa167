#pragma once
// A bump pointer over a range, emptied wholesale: every (latency + 1)-th
// GarbageCollect, or at once by GarbageCollectForce. Single addresses are
// never given back.

#include <Lumora/RHI/Allocator.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

namespace VQ::RHI
{
    class LinearAllocator final : public Allocator
    {
    public:
        VQ_CLASS_ALLOCATOR(LinearAllocator, ::VQ::SystemAllocator);

        struct Descriptor : Allocator::Descriptor
        {
        };

        void Init(const Descriptor& descriptor);

        void Shutdown() override;
        //! Aligned to the argument alone (a power of two); Null when the aligned end passes the capacity.
        VirtualAddress Allocate(size_t byteCount, size_t byteAlignment) override;
        void DeAllocate(VirtualAddress) override {}
        void GarbageCollect() override;
        void GarbageCollectForce() override;
        size_t GetAllocatedByteCount() const override { return static_cast<size_t>(m_nextOffset); }
        const Allocator::Descriptor& GetDescriptor() const override { return m_descriptor; }

    private:
        Descriptor m_descriptor;
        uint64_t m_nextOffset = 0;
        uint64_t m_cycleCount = 0;
    };
} // namespace VQ::RHI
