#pragma once
// An allocator that counts the blocks it hands out, so that a test can see
// where a library's memory came from and that all of it went back. It can be
// told to refuse, as a full heap would, once it has handed out a number of
// blocks: that is how a test reaches a start whose allocation fails.

#include <VqCore/Memory/IAllocator.h>

#include <cstdlib>
#include <vector>

namespace VqTest
{
    class CountingAllocator : public VQ::IAllocator
    {
    public:
        //! Hands out no block once m_handedOut reaches this; negative never refuses.
        static constexpr int NeverRefuse = -1;

        VQ::AllocateAddress allocate(size_type byteSize, align_type alignment) override
        {
            if (m_refuseAfter >= 0 && m_handedOut >= m_refuseAfter)
            {
                ++m_refused;
                return {};
            }
            m_alignments.push_back(alignment);
            ++m_live;
            ++m_handedOut;
            return { std::malloc(byteSize), byteSize };
        }
        size_type deallocate(pointer ptr, size_type byteSize, align_type) override
        {
            --m_live;
            std::free(ptr);
            return byteSize;
        }
        VQ::AllocateAddress reallocate(pointer ptr, size_type newSize, align_type) override { return { std::realloc(ptr, newSize), newSize }; }
        size_type get_allocated_size(pointer, align_type) const override { return 0; }

        //! Blocks handed out and not yet given back.
        int m_live = 0;
        //! Blocks handed out in all.
        int m_handedOut = 0;
        int m_refuseAfter = NeverRefuse;
        int m_refused = 0;
        std::vector<align_type> m_alignments;
    };
} // namespace VqTest
