#pragma once
// An order of the slot numbers 0..n-1 from least to most recently used, as
// one doubly linked list through two index arrays. At least two entries are
// needed, so that front and back are distinct.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>

namespace VQ::IO
{
    class RecentlyUsedIndex
    {
    public:
        static constexpr u32 None = 0xFFFFFFFF;

        explicit RecentlyUsedIndex(u32 size);

        void Touch(u32 index);
        u32 TouchLeastRecentlyUsed();
        void FlushEntry(u32 index);
        void Reset();

        u32 GetFront() const { return m_front; }
        u32 GetBack() const { return m_back; }
        u32 GetSize() const { return m_size; }
        //! The next more recently used index, or None after the back.
        u32 GetNext(u32 index) const { return m_next[index]; }

    private:
        //! Fewer than two entries cannot be linked without passing through None.
        bool IsUsable() const { return m_size >= 2; }

        VQStd::vector<u32> m_previous;
        VQStd::vector<u32> m_next;
        u32 m_size;
        u32 m_front = None;
        u32 m_back = None;
    };
} // namespace VQ::IO
