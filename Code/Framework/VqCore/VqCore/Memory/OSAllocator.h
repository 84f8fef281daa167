/*
 * Declares an allocator that sits below the others: SystemAllocator obtains it first and places
 * its heap schema object in a block taken from here. It has no schema and its one data member is
 * the byte counter, so Destroy has nothing to undo.
 */
#pragma once
// Aligned blocks straight from the C library. Serves the framework's own
// bookkeeping; counts the usable sizes of its live blocks.

#include <VqCore/Memory/AllocatorBase.h>

#include <atomic>

namespace VQ
{
    class OSAllocator : public AllocatorBase
    {
    public:
        VQ_RTTI(OSAllocator, "{9F835EE3-F23C-454E-B4E3-011E2F3C8118}", AllocatorBase);

        OSAllocator();
        ~OSAllocator() override;

        bool Create();
        void Destroy() override {}

        AllocateAddress allocate(size_type byteSize, align_type alignment) override;
        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0) override;
        AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment) override;
        size_type get_allocated_size(pointer ptr, align_type alignment = 1) const override;
        size_type NumAllocatedBytes() const override { return m_numAllocatedBytes.load(); }
        const char* GetName() const override { return "OSAllocator"; }
        AllocatorDebugConfig GetDebugConfig() override
        {
            return AllocatorDebugConfig().StackRecordLevels(3).UsesMemoryGuards().MarksUnallocatedMemory();
        }

    private:
        // Atomic so that NumAllocatedBytes can read it without a lock while other threads
        // allocate; the result is a snapshot and may be out of date when the caller uses it.
        std::atomic<size_type> m_numAllocatedBytes{ 0 };
    };
} // namespace VQ
