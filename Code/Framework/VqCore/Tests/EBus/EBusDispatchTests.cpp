#include "EBusTestFixture.h"

#include <Tests/Support/Deadline.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>

namespace
{
    using VqTest::EBusFixture;

    // Handlers run an optional action (disconnect someone, dispatch again...) when called.
    struct ActionEvents : VQ::EBusTraits
    {
        virtual ~ActionEvents() = default;
        virtual void Run(std::vector<std::string>& log) = 0;
        virtual int Value() = 0;
    };
    using ActionBus = VQ::EBus<ActionEvents>;

    struct ActionHandler : ActionBus::Handler
    {
        ActionHandler(std::string name, int value = 0)
            : m_name(std::move(name))
            , m_value(value)
        {
        }
        void Run(std::vector<std::string>& log) override
        {
            log.push_back(m_name);
            if (m_action)
            {
                m_action();
            }
        }
        int Value() override { return m_value; }
        std::string m_name;
        int m_value;
        std::function<void()> m_action;
    };

    struct RemovalCase
    {
        const char* name;
        int disconnectedByFirst; // index of the handler the first one disconnects
        std::vector<std::string> expected;
    };

    TEST_F(EBusFixture, HandlersLeavingDuringBroadcastAreSteppedOver)
    {
        const RemovalCase cases[] = {
            { "itself", 0, { "h0", "h1", "h2" } },
            { "the next", 1, { "h0", "h2" } },
            { "the last", 2, { "h0", "h1" } },
        };
        for (const RemovalCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            ActionHandler handlers[] = { { "h0" }, { "h1" }, { "h2" } };
            for (auto& handler : handlers)
            {
                handler.BusConnect();
            }
            handlers[0].m_action = [&] { handlers[c.disconnectedByFirst].BusDisconnect(); };
            m_log.clear();
            ActionBus::Broadcast(&ActionEvents::Run, m_log);
            EXPECT_EQ(m_log, c.expected);
            EXPECT_FALSE(handlers[c.disconnectedByFirst].BusIsConnected());
            for (auto& handler : handlers)
            {
                handler.BusDisconnect();
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A handler that leaves and joins again during a broadcast lands behind the position, where the
    // broadcast would reach it once more; two doing so would pass the position back and forth for ever.
    // Calls are capped so that a broadcast repeating itself shows as a long log, not a hang.
    TEST_F(EBusFixture, HandlersJoiningAgainDuringBroadcastAreCalledOnce)
    {
        struct Case
        {
            const char* name;
            std::vector<int> rejoining; // handlers that leave and join again when called
            bool firstConnectsANewHandler;
            std::vector<std::string> expected;
        };
        const Case cases[] = {
            { "each joins itself again", { 0, 1 }, false, { "h0", "h1" } },
            { "the first joins itself again", { 0 }, false, { "h0", "h1" } },
            { "the second makes the first join again", { 1 }, false, { "h0", "h1" } },
            { "a handler new to the broadcast is still called", { 0, 1 }, true, { "h0", "h1", "late" } },
        };
        constexpr std::size_t CallCap = 50;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ActionHandler handlers[] = { { "h0" }, { "h1" } };
            ActionHandler late("late");
            for (auto& handler : handlers)
            {
                handler.BusConnect();
            }
            for (int index : c.rejoining)
            {
                // The second one moves the first in the third case, itself otherwise.
                ActionHandler& moved = (c.rejoining.size() == 1 && index == 1) ? handlers[0] : handlers[index];
                handlers[index].m_action = [&] {
                    if (m_log.size() < CallCap)
                    {
                        moved.BusDisconnect();
                        moved.BusConnect();
                    }
                };
            }
            if (c.firstConnectsANewHandler)
            {
                auto rejoin = handlers[0].m_action;
                handlers[0].m_action = [&late, rejoin] {
                    rejoin();
                    late.BusConnect();
                };
            }
            m_log.clear();
            ActionBus::Broadcast(&ActionEvents::Run, m_log);
            EXPECT_EQ(m_log, c.expected);
            // The next broadcast calls each connected handler once again.
            for (auto& handler : handlers)
            {
                handler.m_action = nullptr;
            }
            m_log.clear();
            ActionBus::Broadcast(&ActionEvents::Run, m_log);
            EXPECT_EQ(m_log.size(), c.expected.size());
            late.BusDisconnect();
            for (auto& handler : handlers)
            {
                handler.BusDisconnect();
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EBusFixture, NestedDispatchesAreRepairedWhenAHandlerLeaves)
    {
        ActionHandler outer("outer"), victim("victim"), inner("inner");
        bool nested = false;
        outer.BusConnect();
        victim.BusConnect();
        inner.BusConnect();
        // The inner broadcast (from `inner`) removes `victim`, which the outer broadcast has passed
        // and the inner one has not reached yet on its second round.
        inner.m_action = [&] {
            if (!nested)
            {
                nested = true;
                outer.m_action = [&] { victim.BusDisconnect(); };
                ActionBus::Broadcast(&ActionEvents::Run, m_log);
            }
        };
        ActionBus::Broadcast(&ActionEvents::Run, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "outer", "victim", "inner", "outer", "inner" }));
        outer.BusDisconnect();
        inner.BusDisconnect();
    }

    TEST_F(EBusFixture, ResultsKeepTheLastValueOrCollectEveryValue)
    {
        int untouched = -1;
        ActionBus::BroadcastResult(untouched, &ActionEvents::Value);
        EXPECT_EQ(untouched, -1);

        ActionHandler a("a", 1), b("b", 2), c("c", 3);
        a.BusConnect();
        b.BusConnect();
        c.BusConnect();
        int last = 0;
        ActionBus::BroadcastResult(last, &ActionEvents::Value);
        EXPECT_EQ(last, 3);
        VQ::EBusAggregateResults<int> all;
        ActionBus::BroadcastResult(all, &ActionEvents::Value);
        EXPECT_EQ(all.values, (VQStd::vector<int>{ 1, 2, 3 }));
        VQ::EBusReduceResult<int, std::plus<int>> sum(10);
        ActionBus::BroadcastResult(sum, &ActionEvents::Value);
        EXPECT_EQ(sum.value, 16);

        int seen = 0;
        ActionBus::EnumerateHandlers([&](ActionEvents* handler) { seen += handler->Value(); return seen < 3; });
        EXPECT_EQ(seen, 3) << "enumeration must stop when the callback answers false";
        a.BusDisconnect();
        b.BusDisconnect();
        c.BusDisconnect();
    }

    // Addressed buses, hashed and ordered.
    template<VQ::EBusAddressPolicy Policy>
    struct IdEvents : VQ::EBusTraits
    {
        static constexpr VQ::EBusAddressPolicy AddressPolicy = Policy;
        using BusIdType = int;
        virtual ~IdEvents() = default;
        virtual void Run(std::vector<std::string>& log) = 0;
    };
    using OrderedIdEvents = IdEvents<VQ::EBusAddressPolicy::ByOrderedId>;
    using OrderedIdBus = VQ::EBus<OrderedIdEvents>;
    using HashedIdEvents = IdEvents<VQ::EBusAddressPolicy::ById>;
    using HashedIdBus = VQ::EBus<HashedIdEvents>;

    template<class Bus>
    struct IdHandler : Bus::Handler
    {
        void Run(std::vector<std::string>& log) override
        {
            log.push_back(std::to_string(*Bus::GetCurrentBusId()));
            if (m_action)
            {
                m_action();
            }
        }
        std::function<void()> m_action;
    };

    TEST_F(EBusFixture, OrderedAddressesBroadcastInAscendingIdOrder)
    {
        IdHandler<OrderedIdBus> handlers[4];
        const int ids[] = { 30, 10, 40, 20 };
        for (int i = 0; i < 4; ++i)
        {
            handlers[i].BusConnect(ids[i]);
        }
        // A handler that leaves during the broadcast takes its address with it; the walk goes on.
        handlers[1].m_action = [&] { handlers[1].BusDisconnect(); };
        OrderedIdBus::Broadcast(&OrderedIdEvents::Run, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "10", "20", "30", "40" }));
        EXPECT_FALSE(OrderedIdBus::HasHandlers(10));
        for (auto& handler : handlers)
        {
            handler.BusDisconnect();
        }
        EXPECT_FALSE(OrderedIdBus::HasHandlers());
    }

    TEST_F(EBusFixture, AddressEmptiedDuringItsEventSurvivesUntilTheEventEnds)
    {
        IdHandler<HashedIdBus> first, second;
        first.BusConnect(5);
        second.BusConnect(5);
        IdHandler<HashedIdBus> other;
        other.BusConnect(6);
        bool idStillReadable = false;
        first.m_action = [&] {
            first.BusDisconnect();
            second.BusDisconnect();
            // The address's holder (and the id it carries) lives on while the event runs.
            const int* current = HashedIdBus::GetCurrentBusId();
            idStillReadable = current && *current == 5;
        };
        HashedIdBus::Event(5, &HashedIdEvents::Run, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "5" }));
        EXPECT_TRUE(idStillReadable);
        EXPECT_FALSE(HashedIdBus::HasHandlers(5));
        EXPECT_TRUE(HashedIdBus::HasHandlers(6));
        HashedIdBus::Event(5, &HashedIdEvents::Run, m_log); // no address: nothing
        EXPECT_EQ(m_log.size(), 1u);
        other.BusDisconnect();
    }

    // Routers.
    struct RoutedEvents : VQ::EBusTraits
    {
        virtual ~RoutedEvents() = default;
        virtual void Run(std::vector<std::string>& log) = 0;
    };
    using RoutedBus = VQ::EBus<RoutedEvents>;
    using State = VQ::EBusRouterPolicy::EventProcessingState;

    struct LoggingRouter : RoutedBus::Router
    {
        LoggingRouter(std::string name, State state)
            : m_name(std::move(name))
            , m_state(state)
        {
        }
        void Run(std::vector<std::string>& log) override
        {
            log.push_back(m_name);
            EXPECT_FALSE(RoutedBus::IsRoutingQueuedEvent());
            EXPECT_FALSE(RoutedBus::IsRoutingReverseEvent());
            if (m_state != State::Continue)
            {
                RoutedBus::SetRouterProcessingState(m_state);
            }
        }
        std::string m_name;
        State m_state;
    };
    struct RoutedHandler : RoutedBus::Handler
    {
        void Run(std::vector<std::string>& log) override { log.push_back("handler"); }
    };

    TEST_F(EBusFixture, RoutersRunFirstInOrderAndMayStopTheCall)
    {
        struct Case
        {
            State first;
            std::vector<std::string> expected;
        };
        const Case cases[] = {
            { State::Continue, { "r1", "r2", "handler" } },
            { State::SkipHandlers, { "r1", "r2" } },
            { State::SkipRoutersAndHandlers, { "r1" } },
        };
        RoutedHandler handler;
        handler.BusConnect();
        for (const Case& c : cases)
        {
            LoggingRouter second("r2", State::Continue);
            LoggingRouter first("r1", c.first);
            second.BusRouterConnect(20); // connected first, runs second: order decides
            first.BusRouterConnect(10);
            m_log.clear();
            RoutedBus::Broadcast(&RoutedEvents::Run, m_log);
            EXPECT_EQ(m_log, c.expected);
        }
        // Routers left with their destruction: only the handler runs now.
        m_log.clear();
        RoutedBus::Broadcast(&RoutedEvents::Run, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "handler" }));
        handler.BusDisconnect();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EBusFixture, RouterConnectInsideADispatchIsReported)
    {
        LoggingRouter late("late", State::Continue);
        struct Connecting : RoutedBus::Handler
        {
            void Run(std::vector<std::string>&) override { m_router->BusRouterConnect(); }
            LoggingRouter* m_router = nullptr;
        } handler;
        handler.m_router = &late;
        handler.BusConnect();
        RoutedBus::Broadcast(&RoutedEvents::Run, m_log);
        EXPECT_TRUE(m_trace.HasAssert("Current we don't allow router connect while in a message on the bus!"));
        EXPECT_TRUE(late.BusRouterIsConnected());
        late.BusRouterDisconnect();
        handler.BusDisconnect();
    }

    // Joining again while routing is reported and carried out, and puts the router behind the position.
    TEST_F(EBusFixture, RoutersJoiningAgainWhileRoutingAreCalledOnce)
    {
        struct Rejoining : RoutedBus::Router
        {
            explicit Rejoining(std::string name)
                : m_name(std::move(name))
            {
            }
            void Run(std::vector<std::string>& log) override
            {
                log.push_back(m_name);
                if (log.size() < 50)
                {
                    BusRouterDisconnect();
                    BusRouterConnect(10);
                }
            }
            std::string m_name;
        };
        RoutedHandler handler;
        handler.BusConnect();
        Rejoining first("r1"), second("r2");
        first.BusRouterConnect(10);
        second.BusRouterConnect(10);
        RoutedBus::Broadcast(&RoutedEvents::Run, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "r1", "r2", "handler" }));
        EXPECT_TRUE(m_trace.HasAssert("Current we don't allow router connect while in a message on the bus!"));
        first.BusRouterDisconnect();
        second.BusRouterDisconnect();
        handler.BusDisconnect();
    }

    // A recursive lock lets a handler dispatch on its own bus.
    struct ReentrantEvents : VQ::EBusTraits
    {
        using MutexType = std::recursive_mutex;
        virtual ~ReentrantEvents() = default;
        virtual void Run(int depth, std::vector<bool>& reentrant) = 0;
    };
    using ReentrantBus = VQ::EBus<ReentrantEvents>;
    struct ReentrantHandler : ReentrantBus::Handler
    {
        void Run(int depth, std::vector<bool>& reentrant) override
        {
            reentrant.push_back(ReentrantBus::HasReentrantEBusUseThisThread());
            EXPECT_TRUE(ReentrantBus::IsInDispatchThisThread());
            if (depth > 0)
            {
                ReentrantBus::Broadcast(&ReentrantEvents::Run, depth - 1, reentrant);
            }
        }
    };

    TEST_F(EBusFixture, RecursiveLockAllowsDispatchFromInsideAHandler)
    {
        ReentrantHandler handler;
        handler.BusConnect();
        std::vector<bool> reentrant;
        ReentrantBus::Broadcast(&ReentrantEvents::Run, 1, reentrant);
        EXPECT_EQ(reentrant, (std::vector<bool>{ false, true }));
        EXPECT_FALSE(ReentrantBus::IsInDispatch());
        handler.BusDisconnect();
    }

    // A bus locked by a plain mutex: the thread inside a dispatch already holds the lock, and taking it again
    // for a nested dispatch or a connection from a handler would wait for itself for ever.
    struct PlainLockedEvents : VQ::EBusTraits
    {
        using MutexType = std::mutex;
        virtual ~PlainLockedEvents() = default;
        virtual void Run(int depth, std::vector<std::string>& log) = 0;
    };
    using PlainLockedBus = VQ::EBus<PlainLockedEvents>;
    struct PlainLockedHandler : PlainLockedBus::Handler
    {
        explicit PlainLockedHandler(std::string name)
            : m_name(std::move(name))
        {
        }
        void Run(int depth, std::vector<std::string>& log) override
        {
            log.push_back(m_name + std::to_string(depth));
            if (depth > 0)
            {
                if (m_joining)
                {
                    m_joining->BusConnect();
                }
                PlainLockedBus::Broadcast(&PlainLockedEvents::Run, depth - 1, log);
                PlainLockedBus::EnumerateHandlers([](PlainLockedEvents*) { return true; });
                if (m_joining)
                {
                    m_joining->BusDisconnect();
                }
            }
        }
        std::string m_name;
        PlainLockedHandler* m_joining = nullptr;
    };

    TEST_F(EBusFixture, PlainLockAllowsDispatchAndConnectionFromInsideAHandler)
    {
        const VqTest::Deadline deadline("a nested dispatch on a bus with a plain mutex");
        PlainLockedHandler first("a");
        PlainLockedHandler late("b");
        first.m_joining = &late;
        first.BusConnect();
        std::vector<std::string> log;
        PlainLockedBus::Broadcast(&PlainLockedEvents::Run, 1, log);
        EXPECT_EQ(log, (std::vector<std::string>{ "a1", "a0", "b0" }));
        EXPECT_FALSE(late.BusIsConnected());
        EXPECT_FALSE(PlainLockedBus::IsInDispatch());
        first.BusDisconnect();
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // Queued calls.
    struct QueuedEvents : VQ::EBusTraits
    {
        static constexpr bool QueueingEnabled = true;
        using QueueMutexType = std::recursive_mutex;
        virtual ~QueuedEvents() = default;
        virtual void Add(int value) = 0;
    };
    using QueuedBus = VQ::EBus<QueuedEvents>;
    struct Summer : QueuedBus::Handler
    {
        void Add(int value) override { m_values.push_back(value); }
        std::vector<int> m_values;
    };

    TEST_F(EBusFixture, QueuedCallsRunAtTheNextExecuteInOrder)
    {
        Summer summer;
        summer.BusConnect();
        int value = 1;
        QueuedBus::QueueBroadcast(&QueuedEvents::Add, value);
        value = 99; // the queued call holds a copy
        QueuedBus::QueueFunction([&] {
            summer.m_values.push_back(2);
            QueuedBus::QueueFunction([&] { summer.m_values.push_back(4); });
        });
        QueuedBus::QueueBroadcast(&QueuedEvents::Add, 3);
        EXPECT_TRUE(summer.m_values.empty());
        QueuedBus::ExecuteQueuedEvents();
        EXPECT_EQ(summer.m_values, (std::vector<int>{ 1, 2, 3 }));
        QueuedBus::ExecuteQueuedEvents();
        EXPECT_EQ(summer.m_values, (std::vector<int>{ 1, 2, 3, 4 }));
        summer.BusDisconnect();
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(EBusFixture, DisabledQueueDropsCallsWithAWarning)
    {
        int runs = 0;
        QueuedBus::QueueFunction([&] { ++runs; });
        QueuedBus::AllowFunctionQueuing(false); // drops what was queued
        QueuedBus::QueueFunction([&] { ++runs; });
        QueuedBus::ExecuteQueuedEvents();
        EXPECT_EQ(runs, 0);
        const auto warnings = m_trace.Warnings();
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_EQ(warnings[0].rfind("EBus: Unable to queue function onto EBus.", 0), 0u) << warnings[0];
        EXPECT_EQ(warnings[1].rfind("System: You are calling execute queued functions on a bus which has not activated", 0), 0u)
            << warnings[1];
        QueuedBus::AllowFunctionQueuing(true);
        QueuedBus::QueueFunction([&] { ++runs; });
        QueuedBus::ExecuteQueuedEvents();
        EXPECT_EQ(runs, 1);
    }

    TEST_F(EBusFixture, ACallThatDropsTheQueueDropsTheCallsOfItsOwnRunToo)
    {
        // A queued call that clears the queue or switches it off (a shutdown, say) means the calls after it not
        // to run: those of the run under way were queued as much as any, and may use what it tears down.
        struct Case
        {
            const char* name;
            std::function<void()> drop;
        };
        const Case cases[] = {
            { "cleared", [] { QueuedBus::ClearQueuedEvents(); } },
            { "switched off", [] { QueuedBus::AllowFunctionQueuing(false); } },
        };
        for (const Case& c : cases)
        {
            std::vector<int> runs;
            QueuedBus::QueueFunction([&] { runs.push_back(1); });
            QueuedBus::QueueFunction([&] {
                runs.push_back(2);
                c.drop();
            });
            QueuedBus::QueueFunction([&] { runs.push_back(3); });
            QueuedBus::ExecuteQueuedEvents();
            EXPECT_EQ(runs, (std::vector<int>{ 1, 2 })) << c.name;
            QueuedBus::AllowFunctionQueuing(true);
            QueuedBus::QueueFunction([&] { runs.push_back(4); });
            QueuedBus::ExecuteQueuedEvents();
            EXPECT_EQ(runs, (std::vector<int>{ 1, 2, 4 })) << c.name << ": the queue works on afterwards";
        }
    }

    TEST_F(EBusFixture, AQueuedCallThatQueuesOrRunsTheQueueAgainRunsEachCallOnce)
    {
        // From inside a queued call: a call queued then waits for the next run, and a nested run takes only what
        // is left, so nothing runs twice and nothing is lost.
        std::vector<int> runs;
        QueuedBus::QueueFunction([&] {
            runs.push_back(1);
            QueuedBus::QueueFunction([&] { runs.push_back(4); });
            QueuedBus::ExecuteQueuedEvents();
        });
        QueuedBus::QueueFunction([&] { runs.push_back(2); });
        QueuedBus::QueueFunction([&] { runs.push_back(3); });
        QueuedBus::ExecuteQueuedEvents();
        QueuedBus::ExecuteQueuedEvents();
        std::vector<int> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{ 1, 2, 3, 4 })) << "each queued call runs once";
        EXPECT_EQ(runs.front(), 1);
    }
} // namespace

namespace
{
    TEST_F(EBusFixture, BoundAddressIsReachedDirectlyAndLivesWhileBoundOrServed)
    {
        HashedIdBus::BusPtr ptr;
        HashedIdBus::Event(ptr, &HashedIdEvents::Run, m_log); // unbound: nothing
        HashedIdBus::Bind(ptr, 8);
        EXPECT_FALSE(HashedIdBus::HasHandlers(ptr));

        IdHandler<HashedIdBus> handler;
        handler.BusConnect(8);
        EXPECT_TRUE(HashedIdBus::HasHandlers(ptr));
        EXPECT_EQ(HashedIdBus::FindFirstHandler(ptr), &handler);
        HashedIdBus::Event(ptr, &HashedIdEvents::Run, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "8" }));

        // The handler leaves: the bound address stays, and a new handler joins the same address.
        handler.BusDisconnect();
        EXPECT_FALSE(HashedIdBus::HasHandlers(ptr));
        HashedIdBus::BusPtr copy = ptr;
        ptr.reset();
        handler.BusConnect(8);
        EXPECT_EQ(HashedIdBus::FindFirstHandler(copy), &handler);
        copy.reset();
        EXPECT_TRUE(HashedIdBus::HasHandlers(8));
        handler.BusDisconnect();
        EXPECT_EQ(HashedIdBus::GetContext(false)->m_addresses.size(), 0u) << "the address outlived its last handle";
    }
} // namespace

namespace
{
    // Shares its name with a bus of internal linkage in another test file.
    struct DispatchSameNameEvents : VQ::EBusTraits
    {
        virtual ~DispatchSameNameEvents() = default;
        virtual void Count(int& calls) = 0;
    };
    using DispatchSameNameBus = VQ::EBus<DispatchSameNameEvents>;
    struct SameNameCounter : DispatchSameNameBus::Handler
    {
        void Count(int& calls) override { ++calls; }
    };
} // namespace

int VqTestCountSameNameBusHandlersOfDispatchTests()
{
    SameNameCounter counter;
    counter.BusConnect();
    int calls = 0;
    DispatchSameNameBus::Broadcast(&DispatchSameNameEvents::Count, calls);
    counter.BusDisconnect();
    return calls;
}

namespace
{
    struct MultiAtIds : HashedIdBus::MultiHandler
    {
        void Run(std::vector<std::string>& log) override { log.push_back("multi@" + std::to_string(*HashedIdBus::GetCurrentBusId())); }
    };

    TEST_F(EBusFixture, LeavingOneAddressDoesNotSkipTheSameHandlerAtTheAddressBeingDispatched)
    {
        MultiAtIds multi;
        IdHandler<HashedIdBus> first;
        first.BusConnect(1);
        multi.BusConnect(1);
        multi.BusConnect(2);
        first.m_action = [&] { multi.BusDisconnect(2); };
        HashedIdBus::Event(1, &HashedIdEvents::Run, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "1", "multi@1" }));
        EXPECT_FALSE(HashedIdBus::HasHandlers(2));
        first.BusDisconnect();
        multi.BusDisconnect();
    }
} // namespace

namespace
{
    // A handler that makes many new addresses while a broadcast runs (a spawner, say)
    // grows the address table under the walk: every address that was there must
    // still be called exactly once, and so must the ones it made.
    TEST_F(EBusFixture, BroadcastCallsEveryAddressOnceWhileAHandlerAddsAddresses)
    {
        for (int existing : { 2, 8, 13, 30 })
        {
            SCOPED_TRACE(existing);
            std::vector<std::unique_ptr<IdHandler<HashedIdBus>>> handlers;
            for (int id = 0; id < existing; ++id)
            {
                handlers.push_back(std::make_unique<IdHandler<HashedIdBus>>());
                handlers.back()->BusConnect(id);
            }
            MultiAtIds spawned;
            bool spawnedAlready = false;
            for (auto& handler : handlers)
            {
                handler->m_action = [&] {
                    for (int id = 1000; id < 1400 && !spawnedAlready; ++id)
                    {
                        spawned.BusConnect(id);
                    }
                    spawnedAlready = true;
                };
            }
            m_log.clear();
            HashedIdBus::Broadcast(&HashedIdEvents::Run, m_log);
            for (int id = 0; id < existing; ++id)
            {
                EXPECT_EQ(std::count(m_log.begin(), m_log.end(), std::to_string(id)), 1) << "address " << id;
            }
            for (int id = 1000; id < 1400; ++id)
            {
                EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "multi@" + std::to_string(id)), 1) << "address " << id;
            }
            spawned.BusDisconnect();
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace

#include <Tests/Support/CallbackMatrix.h>

#include <map>

namespace
{
    // The callback matrix over each kind of dispatch: what a handler (or router) may do from inside its own call.
    // The object is the set of connected nodes; destroying it destroys every node, each leaving the bus.
    template<class Node>
    struct BusNodes
    {
        ~BusNodes() { *m_alive = false; }
        std::map<int, std::unique_ptr<Node>> m_nodes;
        int m_next = 0;
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };

    struct CallbackHandler : ActionBus::Handler
    {
        ~CallbackHandler() override { BusDisconnect(); }
        void Run(std::vector<std::string>&) override { m_callback(); }
        int Value() override { return 1; }
        void Join(int) { BusConnect(); }
        void Leave() { BusDisconnect(); }
        std::function<void()> m_callback;
    };

    template<class Bus>
    struct CallbackIdHandler : Bus::Handler
    {
        ~CallbackIdHandler() override { Bus::Handler::BusDisconnect(); }
        void Run(std::vector<std::string>&) override { m_callback(); }
        void Join(int key) { Bus::Handler::BusConnect(m_spread ? key % 3 : 3); }
        void Leave() { Bus::Handler::BusDisconnect(); }
        std::function<void()> m_callback;
        bool m_spread = true;
    };

    struct CallbackRouter : RoutedBus::Router
    {
        ~CallbackRouter() override { BusRouterDisconnect(); }
        void Run(std::vector<std::string>&) override { m_callback(); }
        void Join(int) { BusRouterConnect(); }
        void Leave() { BusRouterDisconnect(); }
        std::function<void()> m_callback;
    };

    template<class Node>
    VqTest::CallbackCalls<BusNodes<Node>> BusNodeCalls(std::function<void()> dispatch, std::function<void()> ask, bool spread = true)
    {
        using Nodes = BusNodes<Node>;
        VqTest::CallbackCalls<Nodes> calls;
        calls.make = [] { return std::make_unique<Nodes>(); };
        calls.subscribe = [spread](Nodes& nodes, std::function<void()> callback)
        {
            const int key = nodes.m_next++;
            auto node = std::make_unique<Node>();
            node->m_callback = std::move(callback);
            if constexpr (std::is_same_v<Node, CallbackIdHandler<HashedIdBus>> || std::is_same_v<Node, CallbackIdHandler<OrderedIdBus>>)
            {
                node->m_spread = spread;
            }
            node->Join(key);
            nodes.m_nodes[key] = std::move(node);
            Nodes* const owner = &nodes;
            return VqTest::UnsubscribingToken(nodes.m_alive, [owner, key] { owner->m_nodes.erase(key); });
        };
        calls.trigger = [dispatch](Nodes&) { dispatch(); };
        calls.ask = [ask](Nodes&) { ask(); };
        calls.clear = [](Nodes& nodes)
        {
            for (auto& [key, node] : nodes.m_nodes)
            {
                node->Leave();
            }
        };
        return calls;
    }

    TEST_F(EBusFixture, EveryDispatchSurvivesWhatItsHandlersDoFromInside)
    {
        std::vector<std::string> log;
        {
            SCOPED_TRACE("a broadcast");
            VqTest::RunCallbackMatrix(BusNodeCalls<CallbackHandler>(
                [&log] { ActionBus::Broadcast(&ActionEvents::Run, log); },
                [] { EXPECT_TRUE(ActionBus::HasHandlers()); }));
            EXPECT_FALSE(ActionBus::HasHandlers());
        }
        {
            SCOPED_TRACE("a broadcast over hashed addresses");
            VqTest::RunCallbackMatrix(BusNodeCalls<CallbackIdHandler<HashedIdBus>>(
                [&log] { HashedIdBus::Broadcast(&HashedIdEvents::Run, log); },
                [] { EXPECT_GT(HashedIdBus::GetTotalNumOfEventHandlers(), 0u); }));
            EXPECT_FALSE(HashedIdBus::HasHandlers());
        }
        {
            SCOPED_TRACE("a broadcast over ordered addresses");
            VqTest::RunCallbackMatrix(BusNodeCalls<CallbackIdHandler<OrderedIdBus>>(
                [&log] { OrderedIdBus::Broadcast(&OrderedIdEvents::Run, log); },
                [] { EXPECT_GT(OrderedIdBus::GetTotalNumOfEventHandlers(), 0u); }));
            EXPECT_FALSE(OrderedIdBus::HasHandlers());
        }
        {
            SCOPED_TRACE("an event at one address");
            VqTest::RunCallbackMatrix(BusNodeCalls<CallbackIdHandler<HashedIdBus>>(
                [&log] { HashedIdBus::Event(3, &HashedIdEvents::Run, log); },
                [] { EXPECT_TRUE(HashedIdBus::HasHandlers(3)); }, false));
            EXPECT_FALSE(HashedIdBus::HasHandlers());
        }
        // Handlers leave and are destroyed inside their own dispatch of an unlocked bus as they may: nothing is reported.
        EXPECT_TRUE(m_trace.Asserts().empty()) << (m_trace.Asserts().empty() ? std::string() : m_trace.Asserts().front());
        {
            SCOPED_TRACE("routers");
            RoutedHandler handler; // routers run in front of a call that reaches a handler
            handler.BusConnect();
            VqTest::RunCallbackMatrix(BusNodeCalls<CallbackRouter>(
                [&log] { RoutedBus::Broadcast(&RoutedEvents::Run, log); },
                [] { EXPECT_TRUE(RoutedBus::HasHandlers()); }));
            handler.BusDisconnect();
        }
        // A router leaving while routing is reported, and carried out (the rows above check that it is not called
        // again); nothing else is.
        const std::vector<std::string> asserts = m_trace.Asserts();
        EXPECT_FALSE(asserts.empty());
        for (const std::string& message : asserts)
        {
            EXPECT_EQ(message, "Current we don't allow router disconnect while in a message on the bus!");
        }
    }
} // namespace

namespace
{
    // An enumeration walks the handlers as a dispatch does, and its callback may do what a handler may.
    TEST_F(EBusFixture, AnEnumerationSurvivesWhatItsCallbackDoes)
    {
        std::vector<std::string> log;
        const auto runEach = [&log](auto* handler)
        {
            handler->Run(log);
            return true;
        };
        {
            SCOPED_TRACE("a single address");
            VqTest::RunCallbackMatrix(BusNodeCalls<CallbackHandler>(
                [&] { ActionBus::EnumerateHandlers([&](ActionEvents* handler) { return runEach(handler); }); },
                [] { EXPECT_TRUE(ActionBus::HasHandlers()); }));
            EXPECT_FALSE(ActionBus::HasHandlers());
        }
        {
            SCOPED_TRACE("ordered addresses");
            VqTest::RunCallbackMatrix(BusNodeCalls<CallbackIdHandler<OrderedIdBus>>(
                [&] { OrderedIdBus::EnumerateHandlers([&](OrderedIdEvents* handler) { return runEach(handler); }); },
                [] { EXPECT_GT(OrderedIdBus::GetTotalNumOfEventHandlers(), 0u); }));
            EXPECT_FALSE(OrderedIdBus::HasHandlers());
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << (m_trace.Asserts().empty() ? std::string() : m_trace.Asserts().front());
    }
} // namespace

#include <Tests/Support/LifecycleMatrix.h>

namespace
{
    // A handler's connect and disconnect in every order: one connection or none, and a destroyed handler with a
    // queued call for it still waiting is not reached by that call.
    TEST_F(EBusFixture, ConnectAndDisconnectInEveryOrderLeaveOneConnectionOrNone)
    {
        VqTest::LifecycleCalls<Summer> calls;
        calls.make = [] { return std::make_unique<Summer>(); };
        calls.start = [](Summer& summer)
        {
            summer.BusConnect();
            return summer.BusIsConnected();
        };
        calls.stop = [](Summer& summer) { summer.BusDisconnect(); };
        calls.state = [](Summer& summer)
        {
            // Whether a broadcast reaches the handler, and how often; the probe's values are taken back.
            const std::size_t before = summer.m_values.size();
            QueuedBus::Broadcast(&QueuedEvents::Add, 0);
            const std::size_t heard = summer.m_values.size() - before;
            summer.m_values.resize(before);
            return std::string(summer.BusIsConnected() ? "connected" : "not connected") + ", " +
                std::to_string(QueuedBus::GetTotalNumOfEventHandlers()) + " handlers, heard " + std::to_string(heard);
        };
        calls.launchWork = [](Summer&) { QueuedBus::QueueBroadcast(&QueuedEvents::Add, 5); };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_FALSE(QueuedBus::HasHandlers());

        // The call queued for the destroyed handler reaches only the handlers connected when it runs.
        Summer later;
        later.BusConnect();
        QueuedBus::ExecuteQueuedEvents();
        EXPECT_EQ(later.m_values, (std::vector<int>{ 5 }));
        later.BusDisconnect();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The same for a router: routed once while connected, not at all after.
    TEST_F(EBusFixture, RouterConnectAndDisconnectInEveryOrderLeaveOneRouterOrNone)
    {
        RoutedHandler handler; // a call is routed only on its way to a handler
        handler.BusConnect();
        VqTest::LifecycleCalls<LoggingRouter> calls;
        calls.make = [] { return std::make_unique<LoggingRouter>("router", State::Continue); };
        calls.start = [](LoggingRouter& router)
        {
            router.BusRouterConnect();
            return router.BusRouterIsConnected();
        };
        calls.stop = [](LoggingRouter& router) { router.BusRouterDisconnect(); };
        calls.state = [](LoggingRouter& router)
        {
            std::vector<std::string> log;
            RoutedBus::Broadcast(&RoutedEvents::Run, log);
            return std::string(router.BusRouterIsConnected() ? "connected" : "not connected") + ", routed " +
                std::to_string(std::count(log.begin(), log.end(), "router")) + " times, handled " +
                std::to_string(std::count(log.begin(), log.end(), "handler")) + " times";
        };
        VqTest::RunLifecycleMatrix(calls);
        std::vector<std::string> log;
        RoutedBus::Broadcast(&RoutedEvents::Run, log);
        EXPECT_EQ(log, (std::vector<std::string>{ "handler" })) << "a destroyed router is still routed to";
        handler.BusDisconnect();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace

namespace
{
    // A queued call that throws reaches the code that runs the queue; the calls queued after it are not lost with
    // it, they run at the next run.
    TEST_F(EBusFixture, AQueuedCallThatThrowsKeepsTheCallsAfterIt)
    {
        Summer summer;
        summer.BusConnect();
        QueuedBus::QueueBroadcast(&QueuedEvents::Add, 1);
        QueuedBus::QueueFunction([] { throw std::runtime_error("no room"); });
        QueuedBus::QueueBroadcast(&QueuedEvents::Add, 2);
        QueuedBus::QueueBroadcast(&QueuedEvents::Add, 3);
        EXPECT_THROW(QueuedBus::ExecuteQueuedEvents(), std::runtime_error);
        EXPECT_EQ(summer.m_values, (std::vector<int>{ 1 }));
        QueuedBus::QueueBroadcast(&QueuedEvents::Add, 4); // queued after the failed run: after its calls
        QueuedBus::ExecuteQueuedEvents();
        EXPECT_EQ(summer.m_values, (std::vector<int>{ 1, 2, 3, 4 }));
        summer.BusDisconnect();
    }
} // namespace
#include <atomic>
#include <thread>

namespace
{
    // Calls queued from several threads while another runs the queue are all run, each thread's in its order.
    // An environment remembers one previous environment, so it may be active on one thread only: the threads
    // share the buses' global contexts instead, left empty again at the end.
    TEST_F(EBusFixture, CallsQueuedFromThreadsWhileTheQueueRunsAreAllRun)
    {
        m_environment->DeactivateOnCurrentThread();
        Summer summer;
        summer.BusConnect();
        QueuedBus::AllowFunctionQueuing(true);
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back([t] {
                for (int i = 0; i < 5000; ++i)
                {
                    QueuedBus::QueueBroadcast(&QueuedEvents::Add, t * 10000 + i);
                }
            });
        }
        std::thread executor([&] {
            while (!stop)
            {
                QueuedBus::ExecuteQueuedEvents();
            }
        });
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        stop = true;
        executor.join();
        QueuedBus::ExecuteQueuedEvents();
        EXPECT_EQ(summer.m_values.size(), 20000u);
        // Each thread's calls in its own order.
        std::vector<int> last(4, -1);
        bool ordered = true;
        for (int v : summer.m_values)
        {
            const int t = v / 10000;
            ordered = ordered && v % 10000 > last[t];
            last[t] = v % 10000;
        }
        EXPECT_TRUE(ordered);
        summer.BusDisconnect();
        QueuedBus::AllowFunctionQueuing(false);
        m_environment->ActivateOnCurrentThread();
    }
}
