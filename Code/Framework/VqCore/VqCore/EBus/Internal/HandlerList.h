#pragma once
// The intrusive handler store of one bus address: a circular doubly linked
// list around a sentinel, kept in connection order or sorted by a comparison
// (equal keys keep connection order). Nodes live in the handlers, so
// connecting allocates nothing; the sentinel is the fixed end of every walk.

#include <VqCore/base.h>

#include <atomic>

namespace VQ::Internal
{
    struct EBusHandlerNode
    {
        EBusHandlerNode* m_prev = nullptr;
        EBusHandlerNode* m_next = nullptr;
        //! The handler's interface (as `void*`); null while disconnected.
        void* m_interface = nullptr;
        //! The mark of the walk that called this handler last (EBusNextWalkMark). A handler that leaves and joins
        //! again during a walk lands behind the walk's position; by its mark the walk knows it has had its call.
        std::atomic<u64> m_calledBy{ 0 };

        bool IsLinked() const { return m_next != nullptr; }
    };

    //! A router's node: routers are kept by ascending order value.
    class ContextBase;

    struct EBusRouterNode : EBusHandlerNode
    {
        int m_order = 0;
        //! The context the router joined; valid while connected.
        ContextBase* m_context = nullptr;
    };

    class EBusHandlerList
    {
    public:
        using Less = bool (*)(const EBusHandlerNode& left, const EBusHandlerNode& right);

        EBusHandlerList();
        EBusHandlerList(const EBusHandlerList&) = delete;
        EBusHandlerList& operator=(const EBusHandlerList&) = delete;

        EBusHandlerNode* Begin() { return m_head.m_next; }
        EBusHandlerNode* End() { return &m_head; }
        const EBusHandlerNode* Begin() const { return m_head.m_next; }
        const EBusHandlerNode* End() const { return &m_head; }
        bool Empty() const { return m_count == 0; }
        u64 Size() const { return m_count; }

        void PushBack(EBusHandlerNode& node);
        //! Inserts after every node that `node` is not less than; false, leaving it out, when a comparison took
        //! `node` away (cleared its interface) or linked it by a connection of its own.
        bool InsertOrdered(EBusHandlerNode& node, Less less);
        void Remove(EBusHandlerNode& node);
        //! Unlinks every node and clears its interface pointer.
        void UnlinkAll();

    private:
        void InsertBefore(EBusHandlerNode& position, EBusHandlerNode& node);

        EBusHandlerNode m_head;
        u64 m_count = 0;
        //! Counts every link and unlink, so that a walk that ran outside code learns the list changed under it.
        u64 m_changes = 0;
    };
} // namespace VQ::Internal
