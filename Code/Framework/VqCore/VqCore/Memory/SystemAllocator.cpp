#include <VqCore/Memory/SystemAllocator.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AlignedBlock.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/HphaSchema.h>
#include <VqCore/Memory/OSAllocator.h>

#include <atomic>
#include <new>

namespace VQ
{
    namespace
    {
        std::atomic<IAllocator::size_type> s_numAllocatedBytes{ 0 };

        bool IsPowerOfTwoOrZero(IAllocator::align_type value)
        {
            return (value & (value - 1)) == 0;
        }
    } // namespace

    SystemAllocator::SystemAllocator()
    {
        // The OS allocator must exist before this one.
        AllocatorInstance<OSAllocator>::Get();
        m_schema = CreateSchema();
        PostCreate();
    }

    SystemAllocator::~SystemAllocator()
    {
        PreDestroy();
        Destroy();
        DestroySchema(m_schema);
        m_schema = nullptr;
    }

    HphaSchema* SystemAllocator::CreateSchema()
    {
        void* storage = AllocatorInstance<OSAllocator>::Get().allocate(sizeof(HphaSchema), alignof(HphaSchema));
        VQ_Assert(storage != nullptr, "SystemAllocator: Failed to allocate %zu bytes aligned on %zu!", sizeof(HphaSchema), alignof(HphaSchema));
        return storage ? new (storage) HphaSchema() : nullptr;
    }

    void SystemAllocator::DestroySchema(HphaSchema* schema)
    {
        if (schema)
        {
            schema->~HphaSchema();
            AllocatorInstance<OSAllocator>::Get().deallocate(schema, sizeof(HphaSchema), alignof(HphaSchema));
        }
    }

    bool SystemAllocator::Create()
    {
        HphaSchema* previous = m_schema;
        m_schema = CreateSchema();
        DestroySchema(previous);
        return true;
    }

    void SystemAllocator::GarbageCollect()
    {
        if (m_schema)
        {
            m_schema->GarbageCollect();
        }
    }

    AllocateAddress SystemAllocator::allocate(size_type byteSize, align_type alignment)
    {
        if (byteSize == 0)
        {
            return {};
        }
        VQ_Assert(IsPowerOfTwoOrZero(alignment), "Alignment must be power of 2!");
        void* address = Internal::AlignedAlloc(byteSize, alignment);
        if (!address)
        {
            VQ_Assert(false, "SystemAllocator: Failed to allocate %zu bytes aligned on %zu!", static_cast<size_t>(byteSize),
                static_cast<size_t>(alignment));
            return { nullptr, byteSize };
        }
        s_numAllocatedBytes += Internal::UsableSize(address);
        return { address, byteSize };
    }

    void SystemAllocator::SubtractFromCounter(size_type byteSize)
    {
        // Read without a lock: concurrent deallocations may all pass the check.
        VQ_Assert(s_numAllocatedBytes.load() >= byteSize, "SystemAllocator: Deallocating more memory than allocated!");
        s_numAllocatedBytes -= byteSize;
    }

    SystemAllocator::size_type SystemAllocator::deallocate(pointer ptr, size_type byteSize, align_type)
    {
        if (!ptr)
        {
            return 0;
        }
        SubtractFromCounter(byteSize != 0 ? byteSize : Internal::UsableSize(ptr));
        Internal::AlignedFree(ptr);
        return byteSize;
    }

    AllocateAddress SystemAllocator::reallocate(pointer ptr, size_type newSize, align_type alignment)
    {
        const size_type oldUsable = Internal::UsableSize(ptr);
        void* newAddress = Internal::AlignedRealloc(ptr, newSize, alignment);
        if (!newAddress)
        {
            // The old block is untouched and stays counted.
            return {};
        }
        SubtractFromCounter(oldUsable);
        const size_type newUsable = Internal::UsableSize(newAddress);
        s_numAllocatedBytes += newUsable;
        return { newAddress, newUsable };
    }

    SystemAllocator::size_type SystemAllocator::get_allocated_size(pointer ptr, align_type) const
    {
        return Internal::UsableSize(ptr);
    }

    SystemAllocator::size_type SystemAllocator::NumAllocatedBytes() const
    {
        return s_numAllocatedBytes.load();
    }

    void SystemAllocator::AddRecord(void*, size_type, align_type) {}
    void SystemAllocator::RemoveRecord(void*, size_type, align_type) {}
    void SystemAllocator::GetSizeAndAlignment(void*, size_type&, align_type&) {}
} // namespace VQ
