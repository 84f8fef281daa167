#pragma once
// The event bus. A bus is declared by an interface class and its traits
// (Policies.h); handlers derive from the bus's `Handler` and connect, callers
// dispatch with `Broadcast` and `Event` without knowing any handler. The state
// of a bus (its context) is created by the first connection, router
// connection or queued call, and lives for the process; while a bus
// environment is active on a thread, that thread works on the environment's
// own context. Handlers may disconnect themselves or each other during a
// dispatch; routers see every call first and may stop it.
//
// Everything that does not depend on the interface (handler lists, call-stack
// records, environments, the shared-dispatch lock) is compiled once in the
// library; this header only generates the typed glue.

#include <VqCore/Debug/Report.h>
#include <VqCore/EBus/EBusEnvironment.h>
#include <VqCore/EBus/EBusSharedDispatchMutex.h>
#include <VqCore/EBus/Internal/CallstackEntry.h>
#include <VqCore/EBus/Internal/HandlerList.h>
#include <VqCore/EBus/Policies.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

#include <atomic>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace VQ
{
    template<class Interface, class Traits = Interface>
    class EBus;

    namespace Internal
    {
        template<class Bus>
        class NonIdHandler;
        template<class Bus>
        class IdHandler;
        template<class Bus>
        class MultiHandler;
        template<class Bus>
        class EBusRouter;

        //! Serialises the creation of global bus contexts.
        std::mutex& EBusContextCreationMutex();
        void EBusReportQueueingDisabled();
        void EBusReportExecuteWhileInactive();

        template<class Traits, class BusIdType>
        struct AddressOrderCompareOf
        {
            using Type = std::less<BusIdType>;
        };
        template<class Traits, class BusIdType>
            requires requires { typename Traits::AddressOrderCompare; }
        struct AddressOrderCompareOf<Traits, BusIdType>
        {
            using Type = typename Traits::AddressOrderCompare;
        };

        template<class Traits>
        struct HandlerOrderCompareOf
        {
            using Type = void;
        };
        template<class Traits>
            requires requires { typename Traits::HandlerOrderCompare; }
        struct HandlerOrderCompareOf<Traits>
        {
            using Type = typename Traits::HandlerOrderCompare;
        };

        struct EBusNoStorage
        {
        };

        //! Tells which bus type (and module) a process-wide bus context variable belongs to.
        struct EBusContextVariableHeader
        {
            const void* m_busTypeTag;
            const void* m_moduleTag;
        };
        inline constexpr std::size_t EBusContextVariableAlignment = 64;
        inline constexpr u32 EBusContextIdAttempts = 64;
    } // namespace Internal

    template<class Interface, class Traits>
    class EBus
    {
    public:
        using InterfaceType = Interface;
        using TraitsType = Traits;
        using BusIdType = typename Traits::BusIdType;
        using MutexType = typename Traits::MutexType;
        using QueueMutexType = typename Traits::QueueMutexType;
        using AddressOrderCompare = typename Internal::AddressOrderCompareOf<Traits, BusIdType>::Type;
        using HandlerOrderCompare = typename Internal::HandlerOrderCompareOf<Traits>::Type;
        using ProcessingState = EBusRouterPolicy::EventProcessingState;

        static constexpr EBusAddressPolicy AddressPolicy = Traits::AddressPolicy;
        static constexpr EBusHandlerPolicy HandlerPolicy = Traits::HandlerPolicy;
        static constexpr bool HasId = AddressPolicy != EBusAddressPolicy::Single;
        static constexpr bool HasLock = !std::is_same_v<MutexType, NullMutex>;
        static constexpr bool IsSharedDispatch = std::is_same_v<MutexType, EBusSharedDispatchMutex>;
        //! A lock its holder cannot take again: a thread inside a dispatch already holds it.
        static constexpr bool IsPlainExclusiveLock = std::is_same_v<MutexType, std::mutex> || std::is_same_v<MutexType, std::timed_mutex>;
        static constexpr bool DispatchWithoutLock = Traits::DispatchWithoutLock;
        static constexpr bool QueueingEnabled = Traits::QueueingEnabled;

        static_assert(HandlerPolicy != EBusHandlerPolicy::MultipleOrdered || !std::is_void_v<HandlerOrderCompare>,
            "A bus whose handlers are ordered must declare HandlerOrderCompare in its traits");

        class Context;

        //! One address: its id, its handlers and the references that keep it alive.
        struct HandlerHolder
        {
            BusIdType m_busId{};
            Internal::EBusHandlerList m_handlers;
            std::atomic<s32> m_refCount{ 0 };
            //! The context the address belongs to: a handler leaves the context it joined,
            //! whichever environment is active when it disconnects.
            Context* m_context = nullptr;
            //! The addresses of a hashed bus in creation order: a broadcast walks these
            //! links, because the hash table reorders itself when it grows under the walk.
            HandlerHolder* m_previousAddress = nullptr;
            HandlerHolder* m_nextAddress = nullptr;
        };

        //! A handler's link into a holder's store.
        struct HandlerNode : Internal::EBusHandlerNode
        {
            HandlerHolder* m_holder = nullptr;
        };

        //! A counted handle on one address: keeps it alive and reaches it without a look-up.
        class BusPtr
        {
        public:
            BusPtr() = default;
            BusPtr(const BusPtr& rhs)
                : m_holder(rhs.m_holder)
            {
                if (m_holder)
                {
                    m_holder->m_refCount.fetch_add(1, std::memory_order_relaxed);
                }
            }
            BusPtr(BusPtr&& rhs) noexcept
                : m_holder(std::exchange(rhs.m_holder, nullptr))
            {
            }
            BusPtr& operator=(BusPtr rhs) noexcept
            {
                std::swap(m_holder, rhs.m_holder);
                return *this;
            }
            ~BusPtr() { reset(); }

            void reset()
            {
                if (HandlerHolder* holder = std::exchange(m_holder, nullptr))
                {
                    EBus::ReleaseBusPtr(*holder);
                }
            }
            explicit operator bool() const { return m_holder != nullptr; }
            HandlerHolder* get() const { return m_holder; }

        private:
            friend class EBus;
            //! The context is the holder's: the holder outlives a context destroyed under this handle.
            HandlerHolder* m_holder = nullptr;
        };

        using Handler = std::conditional_t<HasId, Internal::IdHandler<EBus>, Internal::NonIdHandler<EBus>>;
        using MultiHandler = Internal::MultiHandler<EBus>;
        using Router = Internal::EBusRouter<EBus>;
        using RouterCallstackEntry = Internal::RouterCallstackEntry;

    private:
        using AddressMap = std::conditional_t<AddressPolicy == EBusAddressPolicy::ById,
            std::unordered_map<BusIdType, HandlerHolder*>, std::map<BusIdType, HandlerHolder*, AddressOrderCompare>>;
        using AddressStore = std::conditional_t<HasId, AddressMap, HandlerHolder>;

        struct QueueState
        {
            bool m_accepting = Traits::QueueActiveAtStart;
            std::deque<VQStd::function<void()>> m_calls;
            //! Counts the times the queue was dropped: a run under way learns from it that its remaining calls went too.
            std::atomic<u64> m_drops{ 0 };
            QueueMutexType m_mutex;
        };
        using QueueStore = std::conditional_t<QueueingEnabled, QueueState, Internal::EBusNoStorage>;

    public:
        class Context : public Internal::ContextBase
        {
        public:
            Context() { SetSingleAddressContext(); }
            explicit Context(EBusEnvironment* environment)
                : Internal::ContextBase(environment)
            {
                SetSingleAddressContext();
            }
            Context(const Context&) = delete;
            Context& operator=(const Context&) = delete;
            ~Context() override
            {
                // Handlers that outlive their context (an environment destroyed
                // under them) end up disconnected instead of dangling.
                if constexpr (HasId)
                {
                    for (auto& entry : m_addresses)
                    {
                        HandlerHolder* holder = entry.second;
                        // Each connected handler holds one reference; bound handles hold the rest and
                        // keep the holder, now of no context, until the last of them lets go.
                        const s32 handlerReferences = static_cast<s32>(holder->m_handlers.Size());
                        DetachAll(*holder);
                        const s32 handleReferences = holder->m_refCount.load() - handlerReferences;
                        if (handleReferences > 0)
                        {
                            holder->m_refCount.store(handleReferences);
                            holder->m_context = nullptr;
                            holder->m_previousAddress = nullptr;
                            holder->m_nextAddress = nullptr;
                        }
                        else
                        {
                            delete holder;
                        }
                    }
                }
                else
                {
                    DetachAll(m_addresses);
                }
                m_routers.UnlinkAll();
            }

            AddressStore m_addresses;
            //! Ends of the creation-order links of a hashed bus's addresses.
            HandlerHolder* m_firstAddress = nullptr;
            HandlerHolder* m_lastAddress = nullptr;
            MutexType m_mutex;
            [[no_unique_address]] QueueStore m_queue;
            Internal::EBusHandlerList m_routers;
            Internal::EBusCallstackState m_callstack;

        private:
            void SetSingleAddressContext()
            {
                if constexpr (!HasId)
                {
                    m_addresses.m_context = this;
                }
            }
            static void DetachAll(HandlerHolder& holder)
            {
                for (Internal::EBusHandlerNode* node = holder.m_handlers.Begin(); node != holder.m_handlers.End();
                     node = node->m_next)
                {
                    static_cast<HandlerNode*>(node)->m_holder = nullptr;
                }
                holder.m_handlers.UnlinkAll();
            }
        };

        //! A readable name of the bus for messages: this function's full signature.
        static const char* GetName() { return VQ_FUNCTION_SIGNATURE; }

        // Contexts ------------------------------------------------------------

        //! The context in use on this thread, or null when none exists yet.
        static Context* GetContext(bool trackCallstack = true)
        {
            Context* global = GlobalContext(false);
            if (!global)
            {
                return nullptr;
            }
            Context* context = RedirectToEnvironment(*global, false);
            if (context && trackCallstack)
            {
                CurrentRoot(*context, true);
            }
            return context;
        }

        //! The context in use on this thread, created when absent.
        static Context& GetOrCreateContext(bool trackCallstack = true)
        {
            Context* context = RedirectToEnvironment(*GlobalContext(true), true);
            if (trackCallstack)
            {
                CurrentRoot(*context, true);
            }
            return *context;
        }

        // Connection (used by the handler classes) ---------------------------

        //! `runHook` false leaves out the connection policy's hook: a handler's copy and move constructors connect an
        //! object whose derived part does not exist yet, and which takes its state from its source instead.
        static void Connect(HandlerNode& node, Interface* handler, const BusIdType& id, bool runHook = true)
        {
            Context& context = GetOrCreateContext(true);
            ConnectLock lock(context);
            ConnectInternal(context, node, handler, id, runHook);
        }

        //! Expects the context lock to be held.
        static void ConnectInternal(Context& context, HandlerNode& node, Interface* handler, const BusIdType& id, bool runHook = true)
        {
            if (node.m_interface)
            {
                return;
            }
            if constexpr (DispatchWithoutLock)
            {
                VQ_Assert(context.m_callstack.m_dispatchCount.load() == 0,
                    "It is not safe to connect during dispatch on a lockless dispatch EBus");
            }
            HandlerHolder& holder = FindOrCreateHolder(context, id);
            // The new handler's reference keeps the address alive while a replaced handler leaves it.
            holder.m_refCount.fetch_add(1, std::memory_order_relaxed);
            node.m_holder = &holder;
            node.m_interface = handler;
            // The ordering comparisons and the hook run outside code that may disconnect this handler and the
            // others of the address: the address their records name must outlive them.
            holder.m_refCount.fetch_add(1, std::memory_order_relaxed);
            if constexpr (HandlerPolicy == EBusHandlerPolicy::Single)
            {
                if (!holder.m_handlers.Empty())
                {
                    VQ_Assert(false, "Bus already connected to!");
                    DisconnectInternal(context, *static_cast<HandlerNode*>(holder.m_handlers.Begin()));
                }
                holder.m_handlers.PushBack(node);
            }
            else if constexpr (HandlerPolicy == EBusHandlerPolicy::Multiple)
            {
                holder.m_handlers.PushBack(node);
            }
            else if (!holder.m_handlers.InsertOrdered(node, &HandlerLess))
            {
                // Placing the handler asked the handlers' order, and that code took this handler off the bus
                // again (its disconnection gave the reference back) or connected it itself: nothing is left to do.
                ReleaseHolder(context, holder, true);
                return;
            }
            {
                Internal::CallstackEntry record(CurrentRoot(context, true), HasId ? &holder.m_busId : nullptr, &GetName);
                if (runHook)
                {
                    Traits::ConnectionPolicy::Connect(handler, id);
                }
            }
            ReleaseHolder(context, holder, true);
        }

        static void Disconnect(HandlerNode& node)
        {
            Context* context = node.m_holder ? node.m_holder->m_context : nullptr;
            if (!context)
            {
                node.m_interface = nullptr;
                return;
            }
            CurrentRoot(*context, true);
            ConnectLock lock(*context);
            DisconnectInternal(*context, node);
        }

        //! Expects the context lock to be held.
        static void DisconnectInternal(Context& context, HandlerNode& node)
        {
            if (!node.m_interface || !node.m_holder)
            {
                node.m_interface = nullptr;
                return;
            }
            if constexpr (DispatchWithoutLock)
            {
                VQ_Assert(context.m_callstack.m_dispatchCount.load() == 0,
                    "It is not safe to disconnect during dispatch on a lockless dispatch EBus");
            }
            Internal::CallstackEntryBase* top = ThisThreadTop(context);
            if (top)
            {
                top->OnRemoveHandler(&node);
            }
            HandlerHolder* holder = node.m_holder;
            {
                Internal::CallstackEntry record(CurrentRoot(context, true), HasId ? &holder->m_busId : nullptr, &GetName);
                holder->m_handlers.Remove(node);
                if (top)
                {
                    top->OnPostRemoveHandler();
                }
                node.m_interface = nullptr;
            }
            node.m_holder = nullptr;
            ReleaseHolder(context, *holder, true);
        }

        // Routers (used by the router class) ----------------------------------

        static void RouterConnect(Internal::EBusRouterNode& node, Interface* router)
        {
            Context& context = GetOrCreateContext(true);
            ConnectLock lock(context);
            if (node.m_interface)
            {
                return;
            }
            VQ_Assert(!IsInDispatchThisThread(&context), "Current we don't allow router connect while in a message on the bus!");
            node.m_interface = router;
            node.m_context = &context;
            context.m_routers.InsertOrdered(node, &RouterLess);
        }

        static void RouterDisconnect(Internal::EBusRouterNode& node)
        {
            Context* context = node.m_interface ? static_cast<Context*>(node.m_context) : nullptr;
            if (!context)
            {
                return;
            }
            CurrentRoot(*context, true);
            ConnectLock lock(*context);
            if (!node.m_interface)
            {
                return;
            }
            VQ_Assert(!IsInDispatchThisThread(context), "Current we don't allow router disconnect while in a message on the bus!");
            if (Internal::CallstackEntryBase* top = ThisThreadTop(*context))
            {
                top->OnRemoveHandler(&node);
            }
            context->m_routers.Remove(node);
            node.m_interface = nullptr;
        }

        static void SetRouterProcessingState(ProcessingState state)
        {
            if (Internal::CallstackEntryBase* top = CurrentRecord())
            {
                top->SetRouterProcessingState(static_cast<int>(state));
            }
        }
        static bool IsRoutingQueuedEvent()
        {
            Internal::CallstackEntryBase* top = CurrentRecord();
            return top && top->IsRoutingQueuedEvent();
        }
        static bool IsRoutingReverseEvent()
        {
            Internal::CallstackEntryBase* top = CurrentRecord();
            return top && top->IsRoutingReverseEvent();
        }

        // Queries -------------------------------------------------------------

        static size_t GetTotalNumOfEventHandlers()
        {
            Context* context = GetContext(false);
            if (!context)
            {
                return 0;
            }
            DispatchLock lock(*context);
            size_t count = 0;
            ForEachHolder(*context, [&](HandlerHolder& holder) { count += static_cast<size_t>(holder.m_handlers.Size()); });
            return count;
        }

        static bool HasHandlers()
        {
            Context* context = GetContext(false);
            if (!context)
            {
                return false;
            }
            DispatchLock lock(*context);
            bool found = false;
            ForEachHolder(*context, [&](HandlerHolder& holder) { found = found || !holder.m_handlers.Empty(); });
            return found;
        }

        static bool HasHandlers(const BusIdType& id)
            requires HasId
        {
            return FindFirstHandler(id) != nullptr;
        }

        //! Points `ptr` at the address `id`, creating the address when absent.
        static void Bind(BusPtr& ptr, const BusIdType& id)
            requires HasId
        {
            Context& context = GetOrCreateContext(true);
            HandlerHolder* holder = nullptr;
            {
                ConnectLock lock(context);
                holder = &FindOrCreateHolder(context, id);
                holder->m_refCount.fetch_add(1, std::memory_order_relaxed);
            }
            BusPtr bound;
            bound.m_holder = holder;
            ptr = std::move(bound);
        }

        static bool HasHandlers(const BusPtr& ptr)
            requires HasId
        {
            return FindFirstHandler(ptr) != nullptr;
        }

        static Interface* FindFirstHandler(const BusPtr& ptr)
            requires HasId
        {
            if (!ptr || !ptr.m_holder->m_context)
            {
                return nullptr;
            }
            DispatchLock lock(*ptr.m_holder->m_context);
            return FirstOf(*ptr.m_holder);
        }

        //! The first handler of the single address, or null.
        static Interface* FindFirstHandler()
            requires(!HasId)
        {
            Context* context = GetContext(false);
            if (!context)
            {
                return nullptr;
            }
            DispatchLock lock(*context);
            return FirstOf(context->m_addresses);
        }

        //! The first handler at `id`, or null.
        static Interface* FindFirstHandler(const BusIdType& id)
            requires HasId
        {
            Context* context = GetContext(false);
            if (!context)
            {
                return nullptr;
            }
            DispatchLock lock(*context);
            auto found = context->m_addresses.find(id);
            return found == context->m_addresses.end() ? nullptr : FirstOf(*found->second);
        }

        //! The id of the innermost dispatch on this thread, or null.
        static const BusIdType* GetCurrentBusId()
        {
            Internal::CallstackEntryBase* top = CurrentRecord();
            return top ? static_cast<const BusIdType*>(top->m_busId) : nullptr;
        }

        //! Some thread is inside the bus.
        static bool IsInDispatch(Context* context = GetContext(false))
        {
            return context && context->m_callstack.m_dispatchCount.load(std::memory_order_acquire) != 0;
        }

        //! The calling thread is inside the bus.
        static bool IsInDispatchThisThread(Context* context = GetContext(false))
        {
            return context && ThisThreadTop(*context) != nullptr;
        }

        //! The calling thread's records name `id` at least twice (single address: two records).
        static bool HasReentrantEBusUseThisThread(const BusIdType* id = nullptr)
        {
            Context* context = GetContext(false);
            if (!context || (HasId && !id))
            {
                return false;
            }
            int uses = 0;
            for (Internal::CallstackEntryBase* record = ThisThreadTop(*context); record; record = record->m_prev)
            {
                if constexpr (HasId)
                {
                    const auto* recordId = static_cast<const BusIdType*>(record->m_busId);
                    uses += (recordId && *recordId == *id) ? 1 : 0;
                }
                else
                {
                    ++uses;
                }
                if (uses >= 2)
                {
                    return true;
                }
            }
            return false;
        }

        // Dispatch ------------------------------------------------------------

        //! Calls `fn` on every handler at every address.
        template<class Fn, class... Args>
        static void Broadcast(Fn&& fn, Args&&... args)
        {
            DispatchAll(nullptr, [&](Interface* handler) { std::invoke(fn, handler, args...); }, fn, args...);
        }

        //! As `Broadcast`; each handler's value is assigned to `result` in turn.
        template<class Result, class Fn, class... Args>
        static void BroadcastResult(Result& result, Fn&& fn, Args&&... args)
        {
            DispatchAll(nullptr, [&](Interface* handler) { result = std::invoke(fn, handler, args...); }, fn, args...);
        }

        //! Calls `fn` on every handler at `id`; nothing when the address does not exist.
        template<class Fn, class... Args>
        static void Event(const BusIdType& id, Fn&& fn, Args&&... args)
            requires HasId
        {
            DispatchAt(id, [&](Interface* handler) { std::invoke(fn, handler, args...); }, fn, args...);
        }

        template<class Result, class Fn, class... Args>
        static void EventResult(Result& result, const BusIdType& id, Fn&& fn, Args&&... args)
            requires HasId
        {
            DispatchAt(id, [&](Interface* handler) { result = std::invoke(fn, handler, args...); }, fn, args...);
        }

        //! Calls `fn` on every handler at the bound address.
        template<class Fn, class... Args>
        static void Event(const BusPtr& ptr, Fn&& fn, Args&&... args)
            requires HasId
        {
            DispatchAtHolder(ptr, [&](Interface* handler) { std::invoke(fn, handler, args...); }, fn, args...);
        }

        template<class Result, class Fn, class... Args>
        static void EventResult(Result& result, const BusPtr& ptr, Fn&& fn, Args&&... args)
            requires HasId
        {
            DispatchAtHolder(ptr, [&](Interface* handler) { result = std::invoke(fn, handler, args...); }, fn, args...);
        }

        //! Calls `callback` (Interface*) for each handler in dispatch order while it returns true.
        template<class Callback>
        static void EnumerateHandlers(Callback&& callback)
        {
            Context* context = GetContext(true);
            if (!context)
            {
                return;
            }
            DispatchLock lock(*context);
            bool goOn = true;
            ForEachHolderDispatching(*context, [&](HandlerHolder& holder) {
                if (goOn)
                {
                    Walk(*context, holder, [&](Interface* handler) { goOn = goOn && callback(handler); });
                }
            });
        }

        // Queued calls ----------------------------------------------------------

        //! Stores `function` to run at the next `ExecuteQueuedEvents`.
        template<class Function>
        static void QueueFunction(Function&& function)
        {
            static_assert(QueueingEnabled, "The bus does not declare QueueingEnabled");
            Context& context = GetOrCreateContext(false);
            bool accepted = false;
            {
                std::lock_guard lock(context.m_queue.m_mutex);
                if (context.m_queue.m_accepting)
                {
                    context.m_queue.m_calls.emplace_back(std::forward<Function>(function));
                    accepted = true;
                }
            }
            if (!accepted)
            {
                Internal::EBusReportQueueingDisabled();
            }
        }

        //! Stores a broadcast with copies of its arguments.
        template<class Fn, class... Args>
        static void QueueBroadcast(Fn&& fn, Args&&... args)
        {
            QueueFunction([fn, ... copies = std::decay_t<Args>(std::forward<Args>(args))]() { Broadcast(fn, copies...); });
        }

        //! Stores an event to `id` with copies of its arguments.
        template<class Fn, class... Args>
        static void QueueEvent(const BusIdType& id, Fn&& fn, Args&&... args)
            requires HasId
        {
            QueueFunction([id, fn, ... copies = std::decay_t<Args>(std::forward<Args>(args))]() { Event(id, fn, copies...); });
        }

        //! Sets whether calls may be queued; switching it off drops what is queued.
        static void AllowFunctionQueuing(bool allowed)
        {
            static_assert(QueueingEnabled, "The bus does not declare QueueingEnabled");
            Context& context = GetOrCreateContext(false);
            std::deque<VQStd::function<void()>> dropped;
            {
                std::lock_guard lock(context.m_queue.m_mutex);
                context.m_queue.m_accepting = allowed;
                if (!allowed)
                {
                    dropped.swap(context.m_queue.m_calls);
                    context.m_queue.m_drops.fetch_add(1, std::memory_order_acq_rel);
                }
            }
        }

        //! Drops every queued call without running it.
        static void ClearQueuedEvents()
        {
            static_assert(QueueingEnabled, "The bus does not declare QueueingEnabled");
            Context* context = GetContext(false);
            if (!context)
            {
                return;
            }
            std::deque<VQStd::function<void()>> dropped;
            std::lock_guard lock(context->m_queue.m_mutex);
            dropped.swap(context->m_queue.m_calls);
            context->m_queue.m_drops.fetch_add(1, std::memory_order_acq_rel);
        }

        //! Whether no call waits in the queue.
        static bool IsQueueEmpty()
        {
            static_assert(QueueingEnabled, "The bus does not declare QueueingEnabled");
            Context* context = GetContext(false);
            if (!context)
            {
                return true;
            }
            std::lock_guard lock(context->m_queue.m_mutex);
            return context->m_queue.m_calls.empty();
        }

        //! Runs the calls queued so far, front to back; calls queued meanwhile wait for the next run. A call that
        //! clears the queue or switches it off drops the calls of this run still to come as well.
        static void ExecuteQueuedEvents()
        {
            static_assert(QueueingEnabled, "The bus does not declare QueueingEnabled");
            Context* context = GetContext(false);
            if (!context)
            {
                return;
            }
            std::deque<VQStd::function<void()>> calls;
            bool accepting = true;
            u64 drops = 0;
            {
                std::lock_guard lock(context->m_queue.m_mutex);
                accepting = context->m_queue.m_accepting;
                calls.swap(context->m_queue.m_calls);
                drops = context->m_queue.m_drops.load(std::memory_order_acquire);
            }
            if (!accepting)
            {
                Internal::EBusReportExecuteWhileInactive();
            }
            while (!calls.empty())
            {
                if (calls.front())
                {
                    try
                    {
                        calls.front()();
                    }
                    catch (...)
                    {
                        // The calls after the one that threw are not lost with it: unless the queue was dropped
                        // meanwhile, they wait for the next run, ahead of the calls queued during this one.
                        calls.pop_front();
                        {
                            std::lock_guard lock(context->m_queue.m_mutex);
                            if (context->m_queue.m_accepting && context->m_queue.m_drops.load(std::memory_order_acquire) == drops)
                            {
                                context->m_queue.m_calls.insert(context->m_queue.m_calls.begin(), std::make_move_iterator(calls.begin()),
                                    std::make_move_iterator(calls.end()));
                            }
                        }
                        throw;
                    }
                }
                else
                {
                    VQ_Assert(false, "Bad function call!");
                }
                calls.pop_front();
                if (context->m_queue.m_drops.load(std::memory_order_acquire) != drops)
                {
                    calls.clear();
                }
            }
        }

    private:
        template<class Bus>
        friend class Internal::IdHandler;
        template<class Bus>
        friend class Internal::MultiHandler;

        //! What the process-wide variable of a bus holds: the context behind a
        //! header that tells whose it is. Every such variable has the same
        //! alignment, so the header of any of them can be read at the same place.
        struct alignas(Internal::EBusContextVariableAlignment) ContextVariable
        {
            Internal::EBusContextVariableHeader m_header{ BusTypeTag(), Internal::GetModuleTag() };
            Context m_context;
        };
        static_assert(alignof(Context) <= Internal::EBusContextVariableAlignment, "Bus context over-aligned");

        //! Unique to this bus type within a module.
        static const void* BusTypeTag()
        {
            static const char s_tag = 0;
            return &s_tag;
        }

        //! The one place that decides where a bus's global context lives: a
        //! process-wide environment variable whose id comes from the bus's name,
        //! so every module shares it.
        static Context* GlobalContext(bool create)
        {
            static std::atomic<Context*> s_context{ nullptr };
            Context* context = s_context.load(std::memory_order_acquire);
            if (context)
            {
                return context;
            }
            // The context's constructor needs the shared accessors: find them before
            // the process environment's lock is held for the new variable.
            if (create)
            {
                Internal::GetEBusEnvironmentTLSAccessors();
            }
            std::lock_guard lock(Internal::EBusContextCreationMutex());
            context = s_context.load(std::memory_order_acquire);
            if (context)
            {
                return context;
            }
            // Never released: handlers in other statics may disconnect while the process exits.
            static auto* const s_variable = new EnvironmentVariable<ContextVariable>();
            // Another variable can hold the id: one of another type (whose name has the same
            // CRC-32), which the environment refuses to hand out as ours, or that of a type of
            // internal linkage in another file of this module with the same name, which only
            // the header tells apart. Either belongs to someone else; try the next id.
            u32 id = Internal::EnvironmentVariableNameToId(GetName());
            for (u32 attempt = 0; attempt < Internal::EBusContextIdAttempts; ++attempt, ++id)
            {
                Internal::EnvironmentVariableResult result = Internal::EnvironmentVariableResult::NotFound;
                EnvironmentVariable<ContextVariable> variable = Internal::FindVariableChecked<ContextVariable>(id, nullptr, &result);
                if (!variable.IsConstructed())
                {
                    if (result == Internal::EnvironmentVariableResult::Mismatched)
                    {
                        continue;
                    }
                    if (!create)
                    {
                        return nullptr;
                    }
                    // Empty when another type took the id meanwhile, or out of memory.
                    variable = Internal::CreateVariableChecked<ContextVariable>(id, nullptr, true, true, &result);
                    if (!variable.IsConstructed())
                    {
                        continue;
                    }
                }
                const auto* header = reinterpret_cast<const Internal::EBusContextVariableHeader*>(&variable.Get());
                if (header->m_busTypeTag == BusTypeTag() || header->m_moduleTag != Internal::GetModuleTag())
                {
                    *s_variable = std::move(variable);
                    context = &s_variable->Get().m_context;
                    s_context.store(context, std::memory_order_release);
                    return context;
                }
            }
            VQ_Assert(false, "No free context id for bus %s", GetName());
            // Degrade to a context of this module alone rather than fail the bus.
            context = new Context();
            s_context.store(context, std::memory_order_release);
            return context;
        }

        static Context* RedirectToEnvironment(Context& global, bool create)
        {
            if (!global.m_ebusEnvironmentGetter)
            {
                return &global;
            }
            EBusEnvironment* environment = global.m_ebusEnvironmentGetter();
            if (!environment)
            {
                return &global;
            }
            const int index = global.m_ebusEnvironmentIndex;
            if (Internal::ContextBase* found = environment->FindContext(index))
            {
                return static_cast<Context*>(found);
            }
            if (!create)
            {
                return nullptr;
            }
            Context* context = new Context(environment);
            environment->InsertContext(index, context, true);
            return context;
        }

        //! The calling thread's call-stack root in `context`.
        static Internal::CallstackEntryRoot* CurrentRoot(Context& context, bool create)
        {
            if constexpr (!HasLock)
            {
                return context.m_callstack.GetSharedRoot(create);
            }
            else
            {
                struct Cache
                {
                    u64 m_generation = 0;
                    Internal::CallstackEntryRoot* m_root = nullptr;
                };
                static thread_local Cache t_cache;
                if (t_cache.m_generation == context.m_callstack.m_generation)
                {
                    return t_cache.m_root;
                }
                Internal::CallstackEntryRoot* root = context.m_callstack.FindRoot(Internal::EBusCurrentThreadId(), create);
                if (root)
                {
                    t_cache = { context.m_callstack.m_generation, root };
                }
                return root;
            }
        }

        //! The calling thread's innermost record in `context`, or null.
        static Internal::CallstackEntryBase* ThisThreadTop(Context& context)
        {
            Internal::CallstackEntryRoot* root = CurrentRoot(context, false);
            Internal::CallstackEntryBase* top = root ? root->m_prev : nullptr;
            return (top && top->m_threadId == Internal::EBusCurrentThreadId()) ? top : nullptr;
        }

        static Internal::CallstackEntryBase* CurrentRecord()
        {
            Context* context = GetContext(false);
            if (!context || context->m_callstack.m_dispatchCount.load(std::memory_order_acquire) == 0)
            {
                return nullptr;
            }
            return ThisThreadTop(*context);
        }

        static bool HandlerLess(const Internal::EBusHandlerNode& left, const Internal::EBusHandlerNode& right)
        {
            if constexpr (std::is_void_v<HandlerOrderCompare>)
            {
                VQ_UNUSED(left);
                VQ_UNUSED(right);
                return false;
            }
            else
            {
                return HandlerOrderCompare()(static_cast<Interface*>(left.m_interface), static_cast<Interface*>(right.m_interface));
            }
        }

        static bool RouterLess(const Internal::EBusHandlerNode& left, const Internal::EBusHandlerNode& right)
        {
            return static_cast<const Internal::EBusRouterNode&>(left).m_order < static_cast<const Internal::EBusRouterNode&>(right).m_order;
        }

        static Interface* FirstOf(HandlerHolder& holder)
        {
            return holder.m_handlers.Empty() ? nullptr : static_cast<Interface*>(holder.m_handlers.Begin()->m_interface);
        }

        static HandlerHolder& FindOrCreateHolder(Context& context, const BusIdType& id)
        {
            if constexpr (HasId)
            {
                auto found = context.m_addresses.find(id);
                if (found != context.m_addresses.end())
                {
                    return *found->second;
                }
                auto* holder = new HandlerHolder();
                holder->m_busId = id;
                holder->m_context = &context;
                context.m_addresses.emplace(id, holder);
                if constexpr (AddressPolicy == EBusAddressPolicy::ById)
                {
                    holder->m_previousAddress = context.m_lastAddress;
                    (context.m_lastAddress ? context.m_lastAddress->m_nextAddress : context.m_firstAddress) = holder;
                    context.m_lastAddress = holder;
                }
                return *holder;
            }
            else
            {
                VQ_UNUSED(id);
                return context.m_addresses;
            }
        }

        //! Drops one reference; the last one removes the address. Expects the context lock.
        static void ReleaseHolder(Context& context, HandlerHolder& holder, bool mayShrink)
        {
            if constexpr (HasId)
            {
                if (holder.m_refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
                {
                    return;
                }
                context.m_addresses.erase(holder.m_busId);
                if constexpr (AddressPolicy == EBusAddressPolicy::ById)
                {
                    (holder.m_previousAddress ? holder.m_previousAddress->m_nextAddress : context.m_firstAddress) = holder.m_nextAddress;
                    (holder.m_nextAddress ? holder.m_nextAddress->m_previousAddress : context.m_lastAddress) = holder.m_previousAddress;
                }
                delete &holder;
                if constexpr (AddressPolicy == EBusAddressPolicy::ById)
                {
                    // Shrinking rehashes; never under a running walk of the table.
                    if (mayShrink && context.m_addresses.empty() && context.m_callstack.m_dispatchCount.load() == 0)
                    {
                        context.m_addresses.rehash(0);
                    }
                }
                else
                {
                    VQ_UNUSED(mayShrink);
                }
            }
            else
            {
                VQ_UNUSED(context);
                VQ_UNUSED(holder);
                VQ_UNUSED(mayShrink);
            }
        }

        template<class Visit>
        static void ForEachHolder(Context& context, Visit&& visit)
        {
            if constexpr (HasId)
            {
                for (auto& entry : context.m_addresses)
                {
                    visit(*entry.second);
                }
            }
            else
            {
                visit(context.m_addresses);
            }
        }

        //! Visits every address while handlers may connect and disconnect anywhere.
        template<class Visit>
        static void ForEachHolderDispatching(Context& context, Visit&& visit)
        {
            if constexpr (AddressPolicy == EBusAddressPolicy::ById)
            {
                // The reference keeps the visited address linked; the next one is read
                // after the visit, which may have added or removed any other address.
                for (HandlerHolder* holder = context.m_firstAddress; holder;)
                {
                    holder->m_refCount.fetch_add(1, std::memory_order_relaxed);
                    visit(*holder);
                    HandlerHolder* next = holder->m_nextAddress;
                    ReleaseHolder(context, *holder, false);
                    holder = next;
                }
            }
            else if constexpr (HasId)
            {
                auto& addresses = context.m_addresses;
                for (auto it = addresses.begin(); it != addresses.end();)
                {
                    HandlerHolder& holder = *it->second;
                    holder.m_refCount.fetch_add(1, std::memory_order_relaxed);
                    visit(holder);
                    // The reference kept the holder in the ordered store, whose positions never move.
                    it = addresses.find(holder.m_busId);
                    ++it;
                    ReleaseHolder(context, holder, false);
                }
            }
            else
            {
                visit(context.m_addresses);
            }
        }

        //! Calls `call` for each handler of `holder`, stepping past handlers that leave.
        template<class Call>
        static void Walk(Context& context, HandlerHolder& holder, Call&& call)
        {
            Internal::MidDispatchDisconnectFixer record(
                CurrentRoot(context, true), HasId ? &holder.m_busId : nullptr, &GetName, holder.m_handlers);
            while (record.m_position != record.m_end)
            {
                Internal::EBusHandlerNode* node = record.m_position;
                record.m_position = node->m_next;
                if (Internal::EBusFirstCallInWalk(*node, record.m_walkMark))
                {
                    call(static_cast<Interface*>(node->m_interface));
                }
            }
        }

        //! Runs the routers; true when the handlers are to be skipped.
        template<class Fn, class... Args>
        static bool RouteEvent(Context& context, const BusIdType* id, bool isQueued, bool isReverse, Fn& fn, Args&... args)
        {
            RouterCallstackEntry record(CurrentRoot(context, true), id, &GetName, context.m_routers, isQueued, isReverse);
            while (record.m_position != record.m_end)
            {
                Internal::EBusHandlerNode* node = record.m_position;
                record.m_position = node->m_next;
                if (!Internal::EBusFirstCallInWalk(*node, record.m_walkMark))
                {
                    continue;
                }
                std::invoke(fn, static_cast<Interface*>(node->m_interface), args...);
                if (record.m_processingState == static_cast<int>(ProcessingState::SkipRoutersAndHandlers))
                {
                    return true;
                }
            }
            return record.m_processingState != static_cast<int>(ProcessingState::Continue);
        }

        template<class Call, class Fn, class... Args>
        static void DispatchAll(const BusIdType* id, Call&& call, Fn& fn, Args&... args)
        {
            Context* context = GetContext(true);
            if (!context)
            {
                return;
            }
            DispatchLock lock(*context);
            if (!context->m_routers.Empty() && RouteEvent(*context, id, false, false, fn, args...))
            {
                return;
            }
            ForEachHolderDispatching(*context, [&](HandlerHolder& holder) { Walk(*context, holder, call); });
        }

        template<class Call, class Fn, class... Args>
        static void DispatchAt(const BusIdType& id, Call&& call, Fn& fn, Args&... args)
        {
            Context* context = GetContext(true);
            if (!context)
            {
                return;
            }
            DispatchLock lock(*context);
            if (!context->m_routers.Empty() && RouteEvent(*context, &id, false, false, fn, args...))
            {
                return;
            }
            auto found = context->m_addresses.find(id);
            if (found == context->m_addresses.end())
            {
                return;
            }
            HandlerHolder& holder = *found->second;
            holder.m_refCount.fetch_add(1, std::memory_order_relaxed);
            Walk(*context, holder, call);
            ReleaseHolder(*context, holder, false);
        }

        template<class Call, class Fn, class... Args>
        static void DispatchAtHolder(const BusPtr& ptr, Call&& call, Fn& fn, Args&... args)
        {
            // An address whose context is gone has no handlers left.
            if (!ptr || !ptr.m_holder->m_context)
            {
                return;
            }
            Context& context = *ptr.m_holder->m_context;
            CurrentRoot(context, true);
            DispatchLock lock(context);
            HandlerHolder& holder = *ptr.m_holder;
            if (!context.m_routers.Empty() && RouteEvent(context, &holder.m_busId, false, false, fn, args...))
            {
                return;
            }
            holder.m_refCount.fetch_add(1, std::memory_order_relaxed);
            Walk(context, holder, call);
            ReleaseHolder(context, holder, false);
        }

        static void ReleaseBusPtr(HandlerHolder& holder)
        {
            Context* owner = holder.m_context;
            if (!owner)
            {
                // Left behind by a destroyed context for the handles still on it: the last one frees it.
                if (holder.m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
                {
                    delete &holder;
                }
                return;
            }
            Context& context = *owner;
            // A thread inside the bus already holds its lock (handlers releasing a
            // bound address from a call must not wait for themselves).
            if (IsInDispatchThisThread(&context))
            {
                ReleaseHolder(context, holder, false);
                return;
            }
            ConnectLock lock(context);
            ReleaseHolder(context, holder, true);
        }

        //! The lock of a connect or disconnect: the exclusive side of the context lock.
        class ConnectLock
        {
        public:
            explicit ConnectLock(Context& context)
                : m_context(context)
            {
                if constexpr (IsSharedDispatch)
                {
                    if (IsInDispatchThisThread(&context))
                    {
                        // Waiting for our own shared hold would never end: report and go on unlocked.
                        VQ_Assert(false, "Can't connect/disconnect while inside an event dispatch.");
                        return;
                    }
                }
                else if constexpr (IsPlainExclusiveLock)
                {
                    if (IsInDispatchThisThread(&context))
                    {
                        // This thread holds the lock for the dispatch it is in: taking it again would wait for
                        // itself for ever. Held by us, it already keeps every other thread out.
                        return;
                    }
                }
                m_context.m_mutex.lock();
                m_locked = true;
            }
            ~ConnectLock()
            {
                if (m_locked)
                {
                    m_context.m_mutex.unlock();
                }
            }
            ConnectLock(const ConnectLock&) = delete;
            ConnectLock& operator=(const ConnectLock&) = delete;

        private:
            Context& m_context;
            bool m_locked = false;
        };

        //! The lock of a dispatch: none, shared, or the whole context lock.
        class DispatchLock
        {
        public:
            explicit DispatchLock(Context& context)
                : m_context(context)
            {
                if constexpr (DispatchWithoutLock)
                {
                    return;
                }
                else if constexpr (IsSharedDispatch)
                {
                    if (!IsInDispatchThisThread(&context))
                    {
                        m_context.m_mutex.lock_shared();
                        m_locked = true;
                    }
                }
                else
                {
                    if constexpr (IsPlainExclusiveLock)
                    {
                        if (IsInDispatchThisThread(&context))
                        {
                            // A dispatch from inside a handler: this thread holds the lock already, as the
                            // recursive locks let it do.
                            return;
                        }
                    }
                    m_context.m_mutex.lock();
                    m_locked = true;
                }
            }
            ~DispatchLock()
            {
                if (!m_locked)
                {
                    return;
                }
                if constexpr (IsSharedDispatch)
                {
                    m_context.m_mutex.unlock_shared();
                }
                else
                {
                    m_context.m_mutex.unlock();
                }
            }
            DispatchLock(const DispatchLock&) = delete;
            DispatchLock& operator=(const DispatchLock&) = delete;

        private:
            Context& m_context;
            bool m_locked = false;
        };
    };
} // namespace VQ

#include <VqCore/EBus/Internal/Handlers.h>
