#pragma once
// The allocator every DOM container, shared string and opaque box comes from,
// so that document memory is accounted apart from the rest of the process.

#include <VqCore/Memory/ChildAllocatorSchema.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Memory/VQStdAlloc.h>
#include <VqCore/std/allocator_adapter.h>

#include <memory>
#include <utility>
#include <vector>

namespace VQ::Dom
{
    VQ_CHILD_ALLOCATOR_WITH_NAME(ValueAllocator, "ValueAllocator", VQ::SystemAllocator);

    template<class T>
    using ValueAllocatorAdapter = VQStd::allocator_adapter<T, VQ::VQStdAlloc<ValueAllocator>>;

    template<class T>
    using DomVector = std::vector<T, ValueAllocatorAdapter<T>>;

    //! One block holding the object and its reference count.
    template<class T, class... Args>
    std::shared_ptr<T> MakeDomShared(Args&&... args)
    {
        return std::allocate_shared<T>(ValueAllocatorAdapter<T>(), std::forward<Args>(args)...);
    }
} // namespace VQ::Dom
