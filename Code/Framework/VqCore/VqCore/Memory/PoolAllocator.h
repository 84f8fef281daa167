/*
 * Joins the counting and profiling wrapper to the two pool schemas. Construction has two phases:
 * the helper's constructor builds an empty schema and stores the three sizes, then the constructor
 * of the concrete class calls CreatePools, which gives the schema its pools. Until that second
 * phase has run, the schema answers allocations with an empty address.
 */
#pragma once
// The registered pool allocators: PoolAllocator for users that serialise
// their calls, ThreadPoolAllocator with one pool per thread.

#include <VqCore/Memory/PoolSchema.h>
#include <VqCore/Memory/SimpleSchemaAllocator.h>

namespace VQ
{
    namespace Internal
    {
        // The extra constructor arguments go to the schema unchanged: PoolSchema takes none,
        // ThreadPoolSchema takes its getter and setter.
        template<class Schema>
        class PoolAllocatorHelper : public SimpleSchemaAllocator<Schema>
        {
        public:
            template<class... SchemaArgs>
            explicit PoolAllocatorHelper(IAllocator::size_type pageSize, IAllocator::size_type minAllocationSize,
                IAllocator::size_type maxAllocationSize, SchemaArgs&&... schemaArgs)
                : SimpleSchemaAllocator<Schema>(std::forward<SchemaArgs>(schemaArgs)...)
                , m_pageSize(pageSize)
                , m_minAllocationSize(minAllocationSize)
                , m_maxAllocationSize(maxAllocationSize)
            {
            }

            AllocatorDebugConfig GetDebugConfig() override { return AllocatorDebugConfig().StackRecordLevels(3); }

        protected:
            //! Runs the second construction phase, then creates the pools.
            void CreatePools()
            {
                this->PostCreate();
                // The result can be ignored because Create returns false only for a schema that
                // already has its pools, and each constructor below calls this once on a new
                // schema.
                this->GetSchemaObject().Create(m_pageSize, m_minAllocationSize, m_maxAllocationSize);
            }

        private:
            IAllocator::size_type m_pageSize;
            IAllocator::size_type m_minAllocationSize;
            IAllocator::size_type m_maxAllocationSize;
        };
    } // namespace Internal

    class PoolAllocator : public Internal::PoolAllocatorHelper<PoolSchema>
    {
    public:
        VQ_RTTI(PoolAllocator, "{D3DC61AF-0949-4BFA-87E0-62FA03A4C025}", AllocatorBase);

        explicit PoolAllocator(size_type pageSize = PoolSchema::DefaultPageSize, size_type minAllocationSize = PoolSchema::DefaultMinAllocationSize,
            size_type maxAllocationSize = PoolSchema::DefaultMaxAllocationSize)
            : PoolAllocatorHelper(pageSize, minAllocationSize, maxAllocationSize)
        {
            // Called from this body and not from the helper's constructor, because virtual calls
            // such as GetName reach this class's overrides only once its bases are constructed. A
            // further class derived from the helper must make the same call itself.
            CreatePools();
        }
        const char* GetName() const override { return "PoolAllocator"; }
    };

    class ThreadPoolAllocator : public Internal::PoolAllocatorHelper<ThreadPoolSchema>
    {
    public:
        VQ_RTTI(ThreadPoolAllocator, "{05B4857F-CD06-4942-99FD-CA6A7BAE855A}", AllocatorBase);

        // The getter and setter are instantiated with this class, so its thread-local slot is
        // separate from that of any other allocator type, while all ThreadPoolAllocator objects
        // share it.
        explicit ThreadPoolAllocator(size_type pageSize = PoolSchema::DefaultPageSize,
            size_type minAllocationSize = PoolSchema::DefaultMinAllocationSize, size_type maxAllocationSize = PoolSchema::DefaultMaxAllocationSize)
            : PoolAllocatorHelper(pageSize, minAllocationSize, maxAllocationSize, &ThreadPoolSchemaHelper<ThreadPoolAllocator>::GetThreadPoolData,
                  &ThreadPoolSchemaHelper<ThreadPoolAllocator>::SetThreadPoolData)
        {
            CreatePools();
        }
        const char* GetName() const override { return "ThreadPoolAllocator"; }
    };
} // namespace VQ
