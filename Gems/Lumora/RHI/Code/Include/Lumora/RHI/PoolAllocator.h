#pragma once
// Equal-sized elements of a range from a stack of free element indices:
// constant-time allocation and release. Elements are first handed out in
// ascending address order; a freed element is handed out again before
// untouched ones.

#include <Lumora/RHI/Allocator.h>
#include <Lumora/RHI/RHISystemAllocator.h>

#include <VqCore/Memory/ClassAllocator.h>

#include <deque>
#include <vector>

namespace VQ::RHI
{
    class PoolAllocator final : public Allocator
    {
    public:
        VQ_CLASS_ALLOCATOR(PoolAllocator, RHISystemAllocator);

        struct Descriptor : Allocator::Descriptor
        {
            uint32_t m_elementSize = 0;
        };

        struct Garbage
        {
            uint32_t m_index = 0;
            uint32_t m_cycleCount = 0;
        };

        void Init(const Descriptor& descriptor);

        void Shutdown() override;
        //! A byte count above the element size, or an alignment that not every element meets, is the caller's fault
        //! and is reported.
        VirtualAddress Allocate(size_t byteCount, size_t byteAlignment) override;
        void DeAllocate(VirtualAddress address) override;
        void GarbageCollect() override;
        void GarbageCollectForce() override;
        size_t GetAllocationCount() const override { return m_allocationCount; }
        size_t GetAllocatedByteCount() const override { return static_cast<size_t>(m_descriptor.m_elementSize) * m_allocationCount; }
        const Allocator::Descriptor& GetDescriptor() const override { return m_descriptor; }

        bool IsGarbageReady(const Garbage& garbage) const;

    private:
        void Release(const Garbage& garbage);

        Descriptor m_descriptor;
        uint32_t m_elementCount = 0;
        std::deque<Garbage> m_pendingReleases;
        std::vector<uint32_t> m_freeIndices;
        //! Per element, whether a holder has it (not while its release waits for collection): a second release
        //! of one element would put it on the free stack twice and hand it to two holders.
        std::vector<bool> m_held;
        uint32_t m_cycleCount = 0;
        uint32_t m_allocationCount = 0;
    };
} // namespace VQ::RHI
