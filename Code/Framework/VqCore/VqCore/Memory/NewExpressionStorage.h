#pragma once
// Storage for one T from the very allocation function a new-expression of T
// uses (T's own operator new when it declares one, the global one otherwise,
// the aligned form for over-aligned types), and its return through the
// matching operator delete. An object built in such storage by placement new
// may be destroyed with a delete-expression, and an object made by a
// new-expression may be given back here: code that hands objects over to
// owners who delete them needs exactly that. Allocation failure yields null.

#include <cstddef>
#include <new>

namespace VQ
{
    template<class T>
    struct NewExpressionStorage
    {
        static void* Allocate() noexcept
        {
            if constexpr (requires { T::operator new(sizeof(T)); })
            {
                return T::operator new(sizeof(T));
            }
            else if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            {
                return ::operator new(sizeof(T), std::align_val_t(alignof(T)), std::nothrow);
            }
            else
            {
                return ::operator new(sizeof(T), std::nothrow);
            }
        }

        static void Deallocate(void* address) noexcept
        {
            if (!address)
            {
                return;
            }
            if constexpr (requires { T::operator delete(address, sizeof(T)); })
            {
                T::operator delete(address, sizeof(T));
            }
            else if constexpr (requires { T::operator delete(address); })
            {
                T::operator delete(address);
            }
            // The unsized global forms: Clang declares the sized ones only
            // with -fsized-deallocation, and both free the same way.
            else if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            {
                ::operator delete(address, std::align_val_t(alignof(T)));
            }
            else
            {
                ::operator delete(address);
            }
        }
    };
} // namespace VQ
