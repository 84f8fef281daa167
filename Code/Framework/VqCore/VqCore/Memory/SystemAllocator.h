#pragma once
// The default allocator of everything outside the memory system's own
// bookkeeping; every container of the container layer ends up here. Blocks
// come from the C library; one byte counter is shared by all objects of the class.
// The HPHA heap it owns only receives garbage collection and destruction.

#include <VqCore/Memory/AllocatorBase.h>

namespace VQ
{
    class HphaSchema;

    class SystemAllocator : public AllocatorBase
    {
    public:
        VQ_RTTI(SystemAllocator, "{607C9CDF-B81F-4C5F-B493-2AD9C49023B7}", AllocatorBase);

        SystemAllocator();
        ~SystemAllocator() override;

        //! Replaces the owned heap schema with a fresh one.
        bool Create();

        //! Returns the requested size; the counter grows by the usable size.
        AllocateAddress allocate(size_type byteSize, align_type alignment) override;
        //! Takes the block's usable size off the counter, the amount it was counted
        //! with; a non-zero byteSize is what the over-release check compares;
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

        //! Forwards to the owned heap schema, which serves none of this
        //! allocator's blocks; this is the only call it receives from here.
        void GarbageCollect() override;
        HphaSchema* GetSchema() const { return m_schema; }

        // This allocator keeps no records of its own.
        void AddRecord(void* address, size_type byteSize, align_type alignment);
        void RemoveRecord(void* address, size_type byteSize, align_type alignment);
        void GetSizeAndAlignment(void* address, size_type& byteSize, align_type& alignment);

    private:
        void SubtractFromCounter(size_type namedSize, size_type countedSize);
        static HphaSchema* CreateSchema();
        static void DestroySchema(HphaSchema* schema);

        HphaSchema* m_schema = nullptr;
    };
} // namespace VQ
