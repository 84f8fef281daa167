#pragma once
// The result of an allocator's allocate and reallocate, kept apart from the
// allocator interface so the container layer can name it without pulling in
// type identity.

#include <VqCore/base.h>

namespace VQ
{
    //! Result of allocate and reallocate; usable wherever the address is wanted.
    struct AllocateAddress
    {
        AllocateAddress() = default;
        AllocateAddress(void* address, u64 byteSize)
            : m_value(address)
            , m_size(byteSize)
        {
        }

        operator void*() const { return m_value; }
        void* GetAddress() const { return m_value; }
        u64 GetAllocatedBytes() const { return m_size; }

        void* m_value = nullptr;
        u64 m_size = 0;
    };

} // namespace VQ
