#pragma once
// Lets the standard containers allocate through a container-layer allocator
// (VQStd::allocator, VQStd::stateless_allocator, VQ::VQStdAlloc<A>).
// The containers cannot take a null block, so a failed allocation is reported
// and ends the process instead of corrupting it.

#include <VqCore/std/allocator.h>

#include <cstddef>
#include <type_traits>

namespace VQStd
{
    namespace Internal
    {
        [[noreturn]] void ReportContainerAllocationFailure(std::size_t byteSize);
        //! The report alone, for a container whose owner can go on without the block.
        void NoteContainerAllocationFailure(std::size_t byteSize);
    } // namespace Internal

    template<class T, class RawAllocator = VQStd::allocator>
    class allocator_adapter
    {
    public:
        using value_type = T;
        using size_type = std::size_t;
        using difference_type = std::ptrdiff_t;
        using propagate_on_container_move_assignment = std::true_type;
        using is_always_equal = std::true_type;

        allocator_adapter() = default;
        template<class U>
        allocator_adapter(const allocator_adapter<U, RawAllocator>&) noexcept
        {
        }

        T* allocate(size_type count)
        {
            const size_type byteSize = count * sizeof(T);
            void* address = RawAllocator().allocate(byteSize, alignof(T));
            if (!address && byteSize != 0)
            {
                Internal::ReportContainerAllocationFailure(byteSize);
            }
            return static_cast<T*>(address);
        }

        // Size 0 lets the allocator account the block's real size.
        void deallocate(T* address, size_type) noexcept { RawAllocator().deallocate(address, 0, alignof(T)); }

        template<class U>
        bool operator==(const allocator_adapter<U, RawAllocator>&) const noexcept
        {
            return true;
        }
    };
} // namespace VQStd
