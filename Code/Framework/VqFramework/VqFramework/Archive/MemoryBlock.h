#pragma once
// A reference-counted block of bytes: its address and size, freed with the block.

#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

namespace VQ::IO
{
    class MemoryBlock : public VQStd::intrusive_base
    {
    public:
        explicit MemoryBlock(std::size_t size = 0)
            : m_data(size)
        {
        }

        void* GetAddress() { return m_data.data(); }
        const void* GetAddress() const { return m_data.data(); }
        std::size_t GetSize() const { return m_data.size(); }

    private:
        VQStd::vector<char> m_data;
    };
    using MemoryBlockPtr = VQStd::intrusive_ptr<MemoryBlock>;
} // namespace VQ::IO
