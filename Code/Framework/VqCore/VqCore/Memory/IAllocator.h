#pragma once
// The one interface every source of memory implements. Allocators proper
// derive from AllocatorBase; allocation schemas implement this interface
// directly and are owned by an allocator.
//
// Contract: allocate and reallocate return the address with the number of
// bytes the allocator accounts for the block (null and 0 on failure);
// deallocate accepts 0 for an unknown size or alignment and returns the bytes
// it released. Nothing here throws.

#include <VqCore/Memory/AllocateAddress.h>
#include <VqCore/RTTI/RTTI.h>

namespace VQ
{
    namespace Debug
    {
        class AllocationRecords;
    } // namespace Debug

    //! How the allocation records of an allocator are set up. All zero means
    //! records without stack frames, no guards and no marking.
    struct AllocatorDebugConfig
    {
        AllocatorDebugConfig& StackRecordLevels(u32 levels)
        {
            m_stackRecordLevels = levels;
            return *this;
        }
        AllocatorDebugConfig& ExcludeFromDebugging(bool exclude = true)
        {
            m_excludeFromDebugging = exclude;
            return *this;
        }
        AllocatorDebugConfig& UsesMemoryGuards(bool use = true)
        {
            m_usesMemoryGuards = use;
            return *this;
        }
        AllocatorDebugConfig& MarksUnallocatedMemory(bool mark = true)
        {
            m_marksUnallocatedMemory = mark;
            return *this;
        }

        u32 m_stackRecordLevels = 0; //!< the records take the low 8 bits
        bool m_excludeFromDebugging = false;
        bool m_usesMemoryGuards = false;
        bool m_marksUnallocatedMemory = false;
    };

    class IAllocator
    {
    public:
        // Type identity comes first so its six operations take the first slots.
        VQ_RTTI(IAllocator, "{0A3C59AE-169C-45F6-9423-3B8C89245E2E}");

        using pointer = void*;
        using size_type = u64;
        using align_type = u64;
        using difference_type = s64;

        //! The largest single allocation an allocator promises unless it says otherwise.
        static constexpr size_type DefaultMaxSize = 0x200000000ull;

        IAllocator() = default;
        virtual ~IAllocator() = default;
        IAllocator(const IAllocator&) = delete;
        IAllocator& operator=(const IAllocator&) = delete;

        virtual AllocateAddress allocate(size_type byteSize, align_type alignment) = 0;
        //! byteSize and alignment may be 0 when unknown; returns the bytes released.
        virtual size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0) = 0;
        //! A null ptr acts as an allocation.
        virtual AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment) = 0;
        virtual size_type max_size() const { return DefaultMaxSize; }
        //! Bytes the allocator holds for the block, 0 if unknown.
        virtual size_type get_allocated_size(pointer ptr, align_type alignment = 1) const = 0;

        //! Releases cached, unused memory.
        virtual void GarbageCollect() {}
        //! The name that identifies the allocator in dumps, statistics and tracking.
        virtual const char* GetName() const { return RTTI_GetTypeName(); }
        virtual size_type NumAllocatedBytes() const { return 0; }
        virtual AllocatorDebugConfig GetDebugConfig() { return {}; }
        virtual Debug::AllocationRecords* GetRecords() { return nullptr; }
        virtual void SetRecords(Debug::AllocationRecords* records) { VQ_UNUSED(records); }
        virtual bool IsReady() const { return true; }
        virtual void SetProfilingActive(bool active) { VQ_UNUSED(active); }
        virtual bool IsProfilingActive() const { return false; }
        //! Second construction phase, run once the object is fully constructed.
        virtual void PostCreate() {}
        //! First destruction phase.
        virtual void PreDestroy() {}
        //! Releases the allocator's own resources.
        virtual void Destroy() {}
    };
} // namespace VQ
