/*
 * Sits between callers and a schema held by value. Requests grow by the guard size on the way in,
 * and the sizes the schema reports back, not those the caller named, drive the counter. Allocation
 * and release must therefore report the same size for a block, or the total drifts.
 */
#pragma once
// A registered allocator wrapped around one allocation schema: it counts the
// bytes the schema hands out, adds the memory guard size to every request and
// feeds its allocation records while profiling is on.

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorBase.h>

#include <atomic>
#include <cstddef>
#include <utility>

namespace VQ
{
    class SimpleSchemaAllocatorBase : public AllocatorBase
    {
    public:
        using AllocatorBase::AllocatorBase;
        // Lets code that does not know the schema's type reach it through the plain interface.
        virtual IAllocator* GetSchema() = 0;
    };

    template<class Schema>
    class SimpleSchemaAllocator : public SimpleSchemaAllocatorBase
    {
    public:
        //! Profiling starts on; the arguments construct the schema.
        template<class... SchemaArgs>
        explicit SimpleSchemaAllocator(SchemaArgs&&... schemaArgs)
            : SimpleSchemaAllocatorBase(true)
            , m_schema(std::forward<SchemaArgs>(schemaArgs)...)
        {
        }
        // Runs in the destructor body, while m_schema still exists; members are destroyed only
        // afterwards.
        ~SimpleSchemaAllocator() override { PreDestroy(); }

        IAllocator* GetSchema() override { return &m_schema; }

        AllocateAddress allocate(size_type byteSize, align_type alignment) override
        {
            // Zero is passed on as zero, so an empty request does not become a block of guard
            // bytes. With a guard size of 16, a request for 20 asks the schema for 36.
            AllocateAddress result = m_schema.allocate(byteSize ? byteSize + GetMemoryGuardSize() : 0, alignment);
            m_numAllocatedBytes += static_cast<difference_type>(result.GetAllocatedBytes());
            if (result.GetAddress())
            {
                // The record holds the caller's size, without the guard.
                ProfileAllocation(result.GetAddress(), byteSize, alignment, 1);
            }
            return result;
        }

        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0) override
        {
            // The record goes first: once the schema has the block back, another thread may
            // receive the same address and record it anew.
            ProfileDeallocation(ptr, byteSize, alignment);
            const size_type released = m_schema.deallocate(ptr, byteSize ? byteSize + GetMemoryGuardSize() : 0, alignment);
            // Subtracts what the schema says it released, so an address it refuses with 0 changes
            // nothing.
            m_numAllocatedBytes -= static_cast<difference_type>(released);
            return released;
        }

        AllocateAddress reallocate(pointer, size_type, align_type) override
        {
            VQ_Assert(false, "Not supported!");
            return {};
        }

        size_type get_allocated_size(pointer ptr, align_type alignment = 1) const override
        {
            const size_type size = m_schema.get_allocated_size(ptr, alignment);
            // Takes the guard off again, so a 64-byte element with a 16-byte guard reports 48. An
            // unknown address stays 0 instead of wrapping round to a huge size.
            return size ? size - GetMemoryGuardSize() : 0;
        }

        void GarbageCollect() override { m_schema.GarbageCollect(); }

        size_type NumAllocatedBytes() const override
        {
            const difference_type count = m_numAllocatedBytes.load();
            VQ_Assert(count >= 0,
                "SchemaAllocator \"%s\": Total allocated bytes is less than zero with a value of %td. Was deallocate() invoked with an address "
                "that is not associated with the allocator? This should never occur",
                GetName(), static_cast<std::ptrdiff_t>(count));
            return static_cast<size_type>(count);
        }

    protected:
        Schema& GetSchemaObject() { return m_schema; }

    private:
        Schema m_schema;
        // Signed, so that releasing more than was allocated shows as a negative total, which
        // NumAllocatedBytes checks for.
        std::atomic<difference_type> m_numAllocatedBytes{ 0 };
    };
} // namespace VQ
