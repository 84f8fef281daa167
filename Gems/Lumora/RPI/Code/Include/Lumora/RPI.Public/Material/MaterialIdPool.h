#pragma once
// Small non-negative ids handed out densely and taken back: a released id is
// reused before a new one is made, and releasing the highest ids moves the
// next id back down past every trailing free id, so tables sized by the next
// id shrink when the highest users go (it is 0 once every id is back).

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RPI
{
    class MaterialIdPool
    {
    public:
        int32_t Allocate();
        //! The id must have been allocated and not yet released.
        void Release(int32_t id);
        //! One past the highest id in use.
        int32_t GetNextId() const { return m_nextId; }
        void Reset();

    private:
        VQStd::vector<int32_t> m_freeIds;
        //! True while the free ids are in ascending order, so trimming can pop from the back.
        bool m_freeIdsSorted = true;
        int32_t m_nextId = 0;
    };
} // namespace VQ::RPI
