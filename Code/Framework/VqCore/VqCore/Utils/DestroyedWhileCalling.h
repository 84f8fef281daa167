#pragma once
// For an object that calls outside code which may destroy it: the call holds
// a watch on a slot of the object, the object's destructor marks the watch in
// that slot, and the call (and every call of the object it is nested in) then
// returns without touching the object again. One thread calls the object.

#include <utility>

namespace VQ
{
    class DestroyedWhileCalling
    {
    public:
        //! Watches through `slot`, a member of the object that starts null.
        explicit DestroyedWhileCalling(bool*& slot)
            : m_slot(slot)
            , m_outer(std::exchange(slot, &m_destroyed))
        {
        }
        ~DestroyedWhileCalling()
        {
            if (!m_destroyed)
            {
                m_slot = m_outer;
            }
            else if (m_outer)
            {
                *m_outer = true;
            }
        }
        DestroyedWhileCalling(const DestroyedWhileCalling&) = delete;
        DestroyedWhileCalling& operator=(const DestroyedWhileCalling&) = delete;

        //! True once the object was destroyed: nothing of it may be used.
        bool Destroyed() const { return m_destroyed; }

        //! Called by the object's destructor with its slot.
        static void MarkDestroyed(bool* slot)
        {
            if (slot)
            {
                *slot = true;
            }
        }

    private:
        bool*& m_slot;
        bool* const m_outer;
        bool m_destroyed = false;
    };
} // namespace VQ
