#pragma once
// An allocator with its own name and byte count whose blocks come from a
// parent allocator's global instance. Named children are declared with
// VQ_CHILD_ALLOCATOR_WITH_NAME.

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorBase.h>
#include <VqCore/Memory/AllocatorInstance.h>

#include <atomic>
#include <cstddef>

namespace VQ
{
    class ChildAllocatorSchemaBase : public AllocatorBase
    {
    public:
        VQ_RTTI(ChildAllocatorSchemaBase, "{AF5C2C64-EED4-4BF7-BBD9-3328A81BBC00}", AllocatorBase);

        //! The parent allocator's global instance.
        virtual IAllocator* GetParentAllocator() const = 0;
    };

    template<class ParentAllocator>
    class ChildAllocatorSchema : public ChildAllocatorSchemaBase
    {
    public:
        using Parent = ParentAllocator;

        // The parent exists before the child registers, so no later call made
        // under the manager's lock ever has to create it. PostCreate runs in
        // the named child's constructor, once GetName answers with the child's
        // own name.
        ChildAllocatorSchema() { AllocatorInstance<ParentAllocator>::Get(); }
        ~ChildAllocatorSchema() override { PreDestroy(); }

        IAllocator* GetParentAllocator() const override { return &AllocatorInstance<ParentAllocator>::Get(); }

        AllocateAddress allocate(size_type byteSize, align_type alignment) override
        {
            IAllocator* parent = GetParentAllocator();
            AllocateAddress result = parent->allocate(byteSize, alignment);
            // A refused request still carries its size; only memory handed out counts. What counts is what the
            // parent holds for the block, the same amount whatever size its free names later: the size a parent
            // answers with may be the one asked for, and a container frees without naming one.
            if (result.GetAddress())
            {
                m_numAllocatedBytes += static_cast<difference_type>(parent->get_allocated_size(result.GetAddress(), alignment));
            }
            return result;
        }

        size_type deallocate(pointer ptr, size_type byteSize = 0, align_type alignment = 0) override
        {
            IAllocator* parent = GetParentAllocator();
            const size_type held = ptr ? parent->get_allocated_size(ptr, alignment) : 0;
            const size_type released = parent->deallocate(ptr, byteSize, alignment);
            m_numAllocatedBytes -= static_cast<difference_type>(held);
            return released;
        }

        AllocateAddress reallocate(pointer ptr, size_type newSize, align_type alignment) override
        {
            IAllocator* parent = GetParentAllocator();
            const size_type oldSize = parent->get_allocated_size(ptr, alignment);
            AllocateAddress result = parent->reallocate(ptr, newSize, alignment);
            if (result.GetAddress())
            {
                m_numAllocatedBytes += static_cast<difference_type>(parent->get_allocated_size(result.GetAddress(), alignment)) -
                    static_cast<difference_type>(oldSize);
            }
            return result;
        }

        size_type get_allocated_size(pointer ptr, align_type alignment = 1) const override
        {
            return GetParentAllocator()->get_allocated_size(ptr, alignment);
        }

        void GarbageCollect() override { GetParentAllocator()->GarbageCollect(); }

        size_type NumAllocatedBytes() const override
        {
            const difference_type count = m_numAllocatedBytes.load();
            VQ_Assert(count >= 0,
                "Child Allocator \"%s\": Total allocated bytes is less than zero with a value of %td. Was deallocate() invoked with an "
                "address that is not associated with this allocator? This should never occur",
                GetName(), static_cast<std::ptrdiff_t>(count));
            return static_cast<size_type>(count);
        }

    private:
        std::atomic<difference_type> m_numAllocatedBytes{ 0 };
    };
} // namespace VQ

//! Declares a child allocator class named _Name over the allocator type _Parent.
#define VQ_CHILD_ALLOCATOR_WITH_NAME(_Class, _Name, _Parent)                  \
    class _Class : public ::VQ::ChildAllocatorSchema<_Parent>                 \
    {                                                                         \
    public:                                                                   \
        static const char* ChildAllocatorName() { return _Name; }             \
        _Class() { PostCreate(); }                                            \
        const char* GetName() const override { return _Name; }               \
    };
