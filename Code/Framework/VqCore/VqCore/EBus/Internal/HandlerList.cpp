#include <VqCore/EBus/Internal/HandlerList.h>

namespace VQ::Internal
{
    EBusHandlerList::EBusHandlerList()
    {
        m_head.m_prev = &m_head;
        m_head.m_next = &m_head;
    }

    void EBusHandlerList::InsertBefore(EBusHandlerNode& position, EBusHandlerNode& node)
    {
        node.m_next = &position;
        node.m_prev = position.m_prev;
        position.m_prev->m_next = &node;
        position.m_prev = &node;
        ++m_count;
        ++m_changes;
    }

    void EBusHandlerList::PushBack(EBusHandlerNode& node)
    {
        InsertBefore(m_head, node);
    }

    bool EBusHandlerList::InsertOrdered(EBusHandlerNode& node, Less less)
    {
        // Walk back from the end: the common case (equal or growing keys) stops at once.
        EBusHandlerNode* position = &m_head;
        // Comparisons that change the list on every question would restart the walk for ever: past this many
        // restarts the node goes to the end.
        int restartsLeft = 16;
        while (position->m_prev != &m_head && restartsLeft >= 0)
        {
            const u64 changes = m_changes;
            const bool before = less(node, *position->m_prev);
            if (changes != m_changes)
            {
                // The comparison runs the handlers' own code, which may connect and disconnect handlers: the
                // nodes this walk stood on may be gone, so it starts again from the end of the list as it is now.
                if (!node.m_interface || node.IsLinked())
                {
                    return false;
                }
                position = &m_head;
                --restartsLeft;
                continue;
            }
            if (!node.m_interface)
            {
                return false;
            }
            if (!before)
            {
                break;
            }
            position = position->m_prev;
        }
        InsertBefore(*position, node);
        return true;
    }

    void EBusHandlerList::Remove(EBusHandlerNode& node)
    {
        if (!node.IsLinked())
        {
            return;
        }
        node.m_prev->m_next = node.m_next;
        node.m_next->m_prev = node.m_prev;
        node.m_prev = nullptr;
        node.m_next = nullptr;
        --m_count;
        ++m_changes;
    }

    void EBusHandlerList::UnlinkAll()
    {
        EBusHandlerNode* node = m_head.m_next;
        while (node != &m_head)
        {
            EBusHandlerNode* next = node->m_next;
            node->m_prev = nullptr;
            node->m_next = nullptr;
            node->m_interface = nullptr;
            node = next;
        }
        m_head.m_prev = &m_head;
        m_head.m_next = &m_head;
        m_count = 0;
        ++m_changes;
    }
} // namespace VQ::Internal
