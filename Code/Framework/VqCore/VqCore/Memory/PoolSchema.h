#pragma once
// Allocation schemas that serve small blocks of a few fixed sizes from pages
// of the system allocator. PoolSchema has no lock: its users serialise.
// ThreadPoolSchema keeps one pool per thread; a block freed by another thread
// goes back through its owner's lock-free stack.

#include <VqCore/Memory/IAllocator.h>

namespace VQ
{
    class PoolSchemaImpl;
    class ThreadPoolSchemaImpl;
    struct ThreadPoolData;

    class PoolSchema : public IAllocator
    {
    public:
        static constexpr size_type DefaultPageSize = 4096;
        static constexpr size_type DefaultMinAllocationSize = 8;
        static constexpr size_type DefaultMaxAllocationSize = 512;

        PoolSchema() = default;
        ~PoolSchema() override;

        bool Create() { return Create(DefaultPageSize, DefaultMinAllocationSize, DefaultMaxAllocationSize); }
        //! A schema is created once.
        bool Create(size_type pageSize, size_type minAllocationSize, size_type maxAllocationSize);
        void Destroy() override;

        //! Returns the element size the request was rounded up to.
        AllocateAddress allocate(size_type byteSize, align_type alignment) override;
        //! Size and alignment are not needed; 0 for an address the pool did not hand out.
        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0) override;
        //! Not offered: reported, nothing moves.
        AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment) override;
        size_type get_allocated_size(pointer ptr, align_type alignment = 1) const override;
        void GarbageCollect() override;
        size_type NumAllocatedBytes() const override;

    private:
        PoolSchemaImpl* m_impl = nullptr;
    };

    class ThreadPoolSchema : public IAllocator
    {
    public:
        using GetThreadPoolData = ThreadPoolData* (*)();
        using SetThreadPoolData = void (*)(ThreadPoolData*);

        //! The setter is told each thread's newest pool. The schema finds a thread's pool by a table of its own:
        //! the owner's storage is one slot per allocator type, shared by every schema of that type.
        ThreadPoolSchema(GetThreadPoolData getThreadPoolData, SetThreadPoolData setThreadPoolData);
        ~ThreadPoolSchema() override;

        bool Create()
        {
            return Create(PoolSchema::DefaultPageSize, PoolSchema::DefaultMinAllocationSize, PoolSchema::DefaultMaxAllocationSize);
        }
        bool Create(size_type pageSize, size_type minAllocationSize, size_type maxAllocationSize);
        //! No thread may use the schema while it is destroyed.
        void Destroy() override;

        AllocateAddress allocate(size_type byteSize, align_type alignment) override;
        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0) override;
        AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment) override;
        size_type get_allocated_size(pointer ptr, align_type alignment = 1) const override;
        //! Releases the shared free pages and the calling thread's unused pages;
        //! other threads' pools are changed only by their owners.
        void GarbageCollect() override;
        size_type NumAllocatedBytes() const override;

    private:
        GetThreadPoolData m_getThreadPoolData;
        SetThreadPoolData m_setThreadPoolData;
        ThreadPoolSchemaImpl* m_impl = nullptr;
    };

    //! Thread-local storage of each thread's pool for one allocator type.
    template<class Allocator>
    struct ThreadPoolSchemaHelper
    {
        static ThreadPoolData* GetThreadPoolData() { return s_threadPoolData; }
        static void SetThreadPoolData(ThreadPoolData* data) { s_threadPoolData = data; }

    private:
        static inline thread_local ThreadPoolData* s_threadPoolData = nullptr;
    };
} // namespace VQ
