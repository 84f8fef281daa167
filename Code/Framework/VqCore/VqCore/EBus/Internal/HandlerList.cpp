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
    }

    void EBusHandlerList::PushBack(EBusHandlerNode& node)
    {
        InsertBefore(m_head, node);
    }

    void EBusHandlerList::InsertOrdered(EBusHandlerNode& node, Less less)
    {
        // Walk back from the end: the common case (equal or growing keys) stops at once.
        EBusHandlerNode* position = &m_head;
        while (position->m_prev != &m_head && less(node, *position->m_prev))
        {
            position = position->m_prev;
        }
        InsertBefore(*position, node);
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
    }
} // namespace VQ::Internal
