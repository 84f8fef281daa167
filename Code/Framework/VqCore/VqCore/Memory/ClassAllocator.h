/*
 * Routes single-object new and delete of a class through one macro, so that size and alignment
 * travel with the request and again with the matching free. A new-expression passes the size
 * check, then the allocator, then a null test that turns a refusal into an exception, and the
 * constructor runs after that. Delete goes the other way: the destructor has already run when the
 * operator gives the block back. Both ends look up the allocator instance on each call, so objects
 * carry no allocator pointer and do not grow.
 */
#pragma once
// Binds a class's operator new and delete to the global instance of an
// allocator type. Array forms are refused: new[] hides a size header that
// makes the alignment impossible to honour without tracking.

#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>

#include <cstddef>
#include <new>

namespace VQ::ClassAllocatorDetail
{
    // A throwing operator new must never hand null to its new-expression: the
    // constructor would run at address zero. Exhaustion is thrown instead.
    inline void* OrThrow(void* address)
    {
        // The two throwing forms of operator new in the macro pass their result through here; the
        // nothrow form and the raw allocation helper skip it and hand null on. A new-expression
        // tests for null by itself only when its operator new is declared noexcept, so for the
        // throwing forms the test has to happen before the address leaves the operator.
        if (address == nullptr)
        {
            // Leaves the new-expression before the constructor starts, so there is no object to
            // destroy and no block to give back. Code that creates such a class has to expect
            // std::bad_alloc, as with the global operator new; testing the result of a plain new
            // for null does not detect exhaustion.
            throw std::bad_alloc();
        }
        // The address goes back unchanged, which matters because operator delete later hands the
        // same pointer to deallocate; an offset added here would present the allocator with an
        // address it did not give out.
        return address;
    }
} // namespace VQ::ClassAllocatorDetail

// Shared by the three new[] forms and delete[] below. The adjacent literals join into one string,
// so a line added here needs its own closing newline to stay separate from the next. The text
// stands where the other assertions pass a format with %d, so a literal percent sign would have to
// be doubled. It is expanded wherever a class uses VQ_CLASS_ALLOCATOR, so it must stay defined
// after this header ends.
#define VQ_CLASS_ALLOCATOR_ARRAY_MESSAGE                                                                                   \
    "We DO NOT support array operators, because it's really hard/impossible to handle alignment without proper tracking!\n" \
    "new[] inserts a header (platform dependent) to keep track of the array size!\n"                                        \
    "Use VQStd::vector,VQStd::array,VQStd::fixed_vector or placement new and it's your responsibility!"

// Goes inside the class body; the members take the access in force at that point. A class that
// declares operator new hides the global forms, hence the placement pair here, whose delete is
// empty because the caller owns the storage. Derived classes inherit these operators: with a base
// of 32 bytes and a derived class of 48, new asks for 48 and the check against 32 fails. The two
// helpers at the end handle raw memory: no constructor or destructor runs, and the first can
// return null. Comments inside must use the block form, since a line comment would swallow the
// joined lines after it.
#define VQ_CLASS_ALLOCATOR(_Class, _Allocator)                                                                                   \
    static void* operator new(std::size_t size)                                                                                  \
    {                                                                                                                            \
        VQ_Assert(size == sizeof(_Class), "Size mismatch! Did you forget to declare the macro in derived class? Size: %d sizeof(_Class): %d", \
            static_cast<int>(size), static_cast<int>(sizeof(_Class)));                                                           \
        return ::VQ::ClassAllocatorDetail::OrThrow(::VQ::AllocatorInstance<_Allocator>::Get().allocate(size, alignof(_Class)));  \
    }                                                                                                                            \
    static void* operator new(std::size_t size, std::align_val_t alignment)                                                      \
    {                                                                                                                            \
        VQ_Assert(size == sizeof(_Class), "Size mismatch! Did you forget to declare the macro in derived class? Size: %d sizeof(%s): %d", \
            static_cast<int>(size), #_Class, static_cast<int>(sizeof(_Class)));                                                  \
        return ::VQ::ClassAllocatorDetail::OrThrow(                                                                              \
            ::VQ::AllocatorInstance<_Allocator>::Get().allocate(size, static_cast<std::size_t>(alignment)));                     \
    }                                                                                                                            \
    /* The one form allowed to answer null; the others throw, as a new-expression would otherwise construct at null. */         \
    static void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept                      \
    {                                                                                                                            \
        VQ_Assert(size == sizeof(_Class), "Size mismatch! Did you forget to declare the macro in derived class? Size: %d sizeof(%s): %d", \
            static_cast<int>(size), #_Class, static_cast<int>(sizeof(_Class)));                                                  \
        return ::VQ::AllocatorInstance<_Allocator>::Get().allocate(size, static_cast<std::size_t>(alignment));                   \
    }                                                                                                                            \
    static void* operator new(std::size_t, void* place) noexcept { return place; }                                              \
    static void operator delete(void*, void*) noexcept {}                                                                        \
    static void operator delete(void* address, std::size_t size)                                                                 \
    {                                                                                                                            \
        if (address)                                                                                                             \
        {                                                                                                                        \
            ::VQ::AllocatorInstance<_Allocator>::Get().deallocate(address, size, alignof(_Class));                               \
        }                                                                                                                        \
    }                                                                                                                            \
    static void operator delete(void* address, std::size_t size, std::align_val_t alignment)                                     \
    {                                                                                                                            \
        if (address)                                                                                                             \
        {                                                                                                                        \
            ::VQ::AllocatorInstance<_Allocator>::Get().deallocate(address, size, static_cast<std::size_t>(alignment));           \
        }                                                                                                                        \
    }                                                                                                                            \
    /* Declared noexcept so a new-expression gets null and constructs nothing. */                                                \
    static void* operator new[](std::size_t) noexcept                                                                            \
    {                                                                                                                            \
        VQ_Assert(false, VQ_CLASS_ALLOCATOR_ARRAY_MESSAGE);                                                                      \
        return nullptr;                                                                                                          \
    }                                                                                                                            \
    static void* operator new[](std::size_t, std::align_val_t) noexcept                                                          \
    {                                                                                                                            \
        VQ_Assert(false, VQ_CLASS_ALLOCATOR_ARRAY_MESSAGE);                                                                      \
        return nullptr;                                                                                                          \
    }                                                                                                                            \
    static void* operator new[](std::size_t, std::align_val_t, const std::nothrow_t&) noexcept                                   \
    {                                                                                                                            \
        VQ_Assert(false, VQ_CLASS_ALLOCATOR_ARRAY_MESSAGE);                                                                      \
        return nullptr;                                                                                                          \
    }                                                                                                                            \
    static void operator delete[](void*) noexcept { VQ_Assert(false, VQ_CLASS_ALLOCATOR_ARRAY_MESSAGE); }                       \
    static void* VQ_CLASS_ALLOCATOR_Allocate()                                                                                   \
    {                                                                                                                            \
        return ::VQ::AllocatorInstance<_Allocator>::Get().allocate(sizeof(_Class), alignof(_Class));                             \
    }                                                                                                                            \
    static void VQ_CLASS_ALLOCATOR_DeAllocate(void* address)                                                                     \
    {                                                                                                                            \
        ::VQ::AllocatorInstance<_Allocator>::Get().deallocate(address, sizeof(_Class), alignof(_Class));                         \
    }
