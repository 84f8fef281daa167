#pragma once
// The default allocator of everything outside the memory system's own
// bookkeeping; every container of the container layer ends up here. Blocks
// come from the C library; one byte counter is shared by all objects of the class.

#include <VqCore/Memory/AllocatorBase.h>

namespace VQ
{
    class SystemAllocator : public AllocatorBase
    {
    public:
        SystemAllocator();
        ~SystemAllocator() override;

        bool Create() { return true; }

        //! Returns the requested size; the counter grows by the usable size.
        AllocateAddress allocate(size_type byteSize, align_type alignment) override;
        //! Takes byteSize off the counter, or the usable size when byteSize is 0;
        //! returns byteSize as given.
        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0) override;
        AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment) override;
        size_type get_allocated_size(pointer ptr, align_type alignment = 1) const override;
        size_type NumAllocatedBytes() const override;
        const char* GetName() const override { return "SystemAllocator"; }
        AllocatorDebugConfig GetDebugConfig() override
        {
            return AllocatorDebugConfig().StackRecordLevels(3).UsesMemoryGuards().MarksUnallocatedMemory();
        }

        // This allocator keeps no records of its own.
        void AddRecord(void* address, size_type byteSize, align_type alignment);
        void RemoveRecord(void* address, size_type byteSize, align_type alignment);
        void GetSizeAndAlignment(void* address, size_type& byteSize, align_type& alignment);

    private:
        void SubtractFromCounter(size_type byteSize);
    };
} // namespace VQ
