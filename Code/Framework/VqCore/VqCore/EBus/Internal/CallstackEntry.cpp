/*
 * Maintains, for each bus context, stacks of records that show which dispatches are running. A
 * record links itself on top of its thread's root when constructed and unlinks when destroyed. A
 * removal is announced to the top record and handed down through m_prev, so each walk standing on
 * the leaving node can step past it. Buses without a lock share one root, and there the thread id
 * in the top record exposes use from two threads at once.
 */
#include <VqCore/EBus/Internal/CallstackEntry.h>

#include <VqCore/Debug/Report.h>

#include <pthread.h>

namespace VQ::Internal
{
    namespace
    {
        std::atomic<u64> s_nextGeneration{ 1 };
    } // namespace

    u64 EBusCurrentThreadId()
    {
        return static_cast<u64>(pthread_self());
    }

    u64 EBusNextWalkMark()
    {
        // Each thread takes a block of marks once, so that no dispatch touches a counter shared by all threads.
        static std::atomic<u64> s_nextBlock{ 1 };
        // Block 1 yields marks from 2^40 + 1 upwards, block 2 from 2^41 + 1, so threads do not
        // collide. No block starts at 0, the value a node holds before its first call.
        thread_local u64 t_next = s_nextBlock.fetch_add(1, std::memory_order_relaxed) << 40;
        return ++t_next;
    }

    EBusCallstackState::EBusCallstackState()
        : m_generation(s_nextGeneration.fetch_add(1, std::memory_order_relaxed))
    {
        m_roots.max_load_factor(4.0f);
    }

    // Defined here because destroying the map's unique_ptrs needs the complete CallstackEntryRoot,
    // which the header only declares ahead of this class.
    EBusCallstackState::~EBusCallstackState() = default;

    CallstackEntryRoot* EBusCallstackState::FindRoot(u64 threadId, bool create)
    {
        std::lock_guard lock(m_rootsMutex);
        auto found = m_roots.find(threadId);
        if (found != m_roots.end())
        {
            // The pointer outlives the lock: roots are heap objects that a rehash does not move,
            // and none is erased before the state itself goes.
            return found->second.get();
        }
        if (!create)
        {
            return nullptr;
        }
        auto root = std::make_unique<CallstackEntryRoot>(this, threadId);
        CallstackEntryRoot* result = root.get();
        m_roots.emplace(threadId, std::move(root));
        return result;
    }

    CallstackEntryRoot* EBusCallstackState::GetSharedRoot(bool create)
    {
        CallstackEntryRoot* root = m_sharedRoot.load(std::memory_order_acquire);
        if (root || !create)
        {
            return root;
        }
        root = FindRoot(EBusCurrentThreadId(), true);
        CallstackEntryRoot* expected = nullptr;
        if (!m_sharedRoot.compare_exchange_strong(expected, root, std::memory_order_acq_rel))
        {
            // Another thread published its root first, and the failed exchange stored that root in
            // `expected`. This thread's own root stays in the map.
            return expected;
        }
        return root;
    }

    // The oldest record has a null m_prev rather than a pointer to the root, so a notification
    // passed down the stack ends before it gets here.
    void CallstackEntryRoot::OnRemoveHandler(const EBusHandlerNode* node)
    {
        VQ_UNUSED(node);
        VQ_Assert(false, "Callstack root should never attempt to handle the removal of a bus handler");
    }

    void CallstackEntryRoot::OnPostRemoveHandler()
    {
        VQ_Assert(false, "Callstack root should never attempt to handle the removal of a bus handler");
    }

    void CallstackEntryRoot::SetRouterProcessingState(int state)
    {
        VQ_UNUSED(state);
        VQ_Assert(false, "Callstack root should never attempt to alter router processing state");
    }

    CallstackEntry::CallstackEntry(CallstackEntryRoot* root, const void* busId, EBusCallstackState::BusNameFn busName)
        : CallstackEntryBase(busId, root ? root->m_state : nullptr, EBusCurrentThreadId())
        , m_root(root)
    {
        if (!root)
        {
            return;
        }
        CallstackEntryBase* top = root->m_prev;
        if (top && top->m_threadId != m_threadId)
        {
            VQ_Assert(false, "Bus %s has multiple threads in its callstack records. Configure MutexType on the bus, or don't send to it from multiple threads",
                busName ? busName() : "<unknown>");
            // The record stays unlinked with a null m_prev, so its destructor leaves the other
            // thread's stack and the dispatch count untouched.
            return;
        }
        m_prev = top;
        root->m_prev = this;
        m_linked = true;
        m_state->m_dispatchCount.fetch_add(1, std::memory_order_acq_rel);
    }

    CallstackEntry::~CallstackEntry()
    {
        if (m_linked)
        {
            m_state->m_dispatchCount.fetch_sub(1, std::memory_order_acq_rel);
            // Restores the previous top, which is right only if records go in reverse order of
            // creation, as objects on the caller's stack do.
            m_root->m_prev = m_prev;
        }
    }

    void CallstackEntry::OnRemoveHandler(const EBusHandlerNode* node)
    {
        if (m_prev)
        {
            m_prev->OnRemoveHandler(node);
        }
    }

    void CallstackEntry::OnPostRemoveHandler()
    {
        if (m_prev)
        {
            m_prev->OnPostRemoveHandler();
        }
    }

    void MidDispatchDisconnectFixer::OnRemoveHandler(const EBusHandlerNode* node)
    {
        if (m_position != m_end && m_position == node)
        {
            // Reads the node's m_next, so the notification has to come before the node is
            // unlinked. In a list A, B, C, removing B moves the position to C; removing C moves it
            // to the sentinel, which ends the walk.
            m_position = m_position->m_next;
        }
        CallstackEntry::OnRemoveHandler(node);
    }

    void MidDispatchDisconnectFixer::OnPostRemoveHandler()
    {
        // m_end can be written from outside the record, so it is put back to the list's sentinel
        // from the private copy once a removal is done.
        m_end = m_endValue;
        CallstackEntry::OnPostRemoveHandler();
    }

    void RouterCallstackEntry::OnRemoveHandler(const EBusHandlerNode* node)
    {
        // A router removed while routing (reported by the caller) must not leave the walk on a dead node.
        if (m_position != m_end && m_position == node)
        {
            m_position = m_position->m_next;
        }
        CallstackEntry::OnRemoveHandler(node);
    }
} // namespace VQ::Internal
