#pragma once
// Per-thread call-stack records of a bus. Every connect, disconnect, dispatch
// and enumerating query pushes one on the caller's stack; a disconnection
// walks them so that running dispatches step past the removed handler.

#include <VqCore/EBus/Internal/HandlerList.h>
#include <VqCore/base.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace VQ::Internal
{
    class CallstackEntryRoot;

    //! The native id of the calling thread.
    u64 EBusCurrentThreadId();
    //! A mark no other walk over handlers or routers has had, on any thread.
    u64 EBusNextWalkMark();

    //! True the first time a walk with this mark comes to the node: walks call each handler once, also one
    //! that left and joined again behind the position (two doing so would otherwise keep a walk going for ever).
    inline bool EBusFirstCallInWalk(EBusHandlerNode& node, u64 mark)
    {
        if (node.m_calledBy.load(std::memory_order_relaxed) == mark)
        {
            return false;
        }
        node.m_calledBy.store(mark, std::memory_order_relaxed);
        return true;
    }

    //! The call-stack bookkeeping of one bus context.
    class EBusCallstackState
    {
    public:
        using BusNameFn = const char* (*)();

        EBusCallstackState();
        ~EBusCallstackState();
        EBusCallstackState(const EBusCallstackState&) = delete;
        EBusCallstackState& operator=(const EBusCallstackState&) = delete;

        //! The root of `threadId`, created when `create` is set; null otherwise when absent.
        CallstackEntryRoot* FindRoot(u64 threadId, bool create);
        //! The single root of a bus without a lock: the first thread's, shared by all.
        CallstackEntryRoot* GetSharedRoot(bool create);

        //! Unique over the process life, so per-thread caches never mistake a new context for a freed one.
        const u64 m_generation;
        //! Live records on all threads.
        std::atomic<s32> m_dispatchCount{ 0 };

    private:
        std::mutex m_rootsMutex; // guards only the roots map, never held across a call
        std::unordered_map<u64, std::unique_ptr<CallstackEntryRoot>> m_roots;
        std::atomic<CallstackEntryRoot*> m_sharedRoot{ nullptr };
    };

    class CallstackEntryBase
    {
    public:
        CallstackEntryBase(const void* busId, EBusCallstackState* state, u64 threadId)
            : m_busId(busId)
            , m_state(state)
            , m_threadId(threadId)
        {
        }
        virtual ~CallstackEntryBase() = default;
        CallstackEntryBase(const CallstackEntryBase&) = delete;
        CallstackEntryBase& operator=(const CallstackEntryBase&) = delete;

        //! `node` is about to leave its store.
        virtual void OnRemoveHandler(const EBusHandlerNode* node) = 0;
        virtual void OnPostRemoveHandler() = 0;
        virtual void SetRouterProcessingState(int state) = 0;
        virtual bool IsRoutingQueuedEvent() const = 0;
        virtual bool IsRoutingReverseEvent() const = 0;

        const void* m_busId; //!< the id dispatched to, null for none
        CallstackEntryBase* m_prev = nullptr;
        EBusCallstackState* m_state;
        u64 m_threadId;
    };

    //! The bottom of one thread's stack; its `m_prev` is the thread's top record.
    class CallstackEntryRoot final : public CallstackEntryBase
    {
    public:
        CallstackEntryRoot(EBusCallstackState* state, u64 threadId)
            : CallstackEntryBase(nullptr, state, threadId)
        {
        }
        void OnRemoveHandler(const EBusHandlerNode* node) override;
        void OnPostRemoveHandler() override;
        void SetRouterProcessingState(int state) override;
        bool IsRoutingQueuedEvent() const override { return false; }
        bool IsRoutingReverseEvent() const override { return false; }
    };

    //! A plain record, pushed on construction and popped on destruction.
    class CallstackEntry : public CallstackEntryBase
    {
    public:
        CallstackEntry(CallstackEntryRoot* root, const void* busId, EBusCallstackState::BusNameFn busName);
        ~CallstackEntry() override;

        void OnRemoveHandler(const EBusHandlerNode* node) override;
        void OnPostRemoveHandler() override;
        void SetRouterProcessingState(int state) override { VQ_UNUSED(state); }
        bool IsRoutingQueuedEvent() const override { return false; }
        bool IsRoutingReverseEvent() const override { return false; }

    private:
        CallstackEntryRoot* m_root;
        bool m_linked = false;
    };

    //! A dispatch over one handler store: keeps its position valid when handlers leave.
    class MidDispatchDisconnectFixer final : public CallstackEntry
    {
    public:
        MidDispatchDisconnectFixer(CallstackEntryRoot* root, const void* busId, EBusCallstackState::BusNameFn busName,
            EBusHandlerList& list)
            : CallstackEntry(root, busId, busName)
            , m_position(list.Begin())
            , m_end(list.End())
            , m_endValue(list.End())
        {
        }
        void OnRemoveHandler(const EBusHandlerNode* node) override;
        void OnPostRemoveHandler() override;

        EBusHandlerNode* m_position;
        EBusHandlerNode* m_end;
        const u64 m_walkMark = EBusNextWalkMark();

    private:
        EBusHandlerNode* m_endValue;
    };

    //! Routing of one call through the routers, with its processing state.
    class RouterCallstackEntry final : public CallstackEntry
    {
    public:
        RouterCallstackEntry(CallstackEntryRoot* root, const void* busId, EBusCallstackState::BusNameFn busName,
            EBusHandlerList& routers, bool isQueued, bool isReverse)
            : CallstackEntry(root, busId, busName)
            , m_position(routers.Begin())
            , m_end(routers.End())
            , m_isQueued(isQueued)
            , m_isReverse(isReverse)
        {
        }
        void OnRemoveHandler(const EBusHandlerNode* node) override;
        void SetRouterProcessingState(int state) override { m_processingState = state; }
        bool IsRoutingQueuedEvent() const override { return m_isQueued; }
        bool IsRoutingReverseEvent() const override { return m_isReverse; }

        EBusHandlerNode* m_position;
        EBusHandlerNode* m_end;
        const u64 m_walkMark = EBusNextWalkMark();
        int m_processingState = 0;

    private:
        bool m_isQueued;
        bool m_isReverse;
    };
} // namespace VQ::Internal
