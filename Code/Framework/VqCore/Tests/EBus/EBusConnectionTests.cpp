/*
 * Checks how handlers join, leave, replace, copy, move and order themselves on event buses, and
 * which misuse the bus reports. Each group defines an interface whose traits choose the address,
 * handler and locking rules, then handlers that leave a trace of their calls, then tests that
 * connect them, send through Broadcast or Event and compare the result. Tests on EBusFixture share
 * its m_log and m_trace; those that need reports without the fixture create their own
 * RecordingTrace. A bus and its context are found through types, not objects, so a handler left
 * connected would show up in later counts, and the tests take their handlers off before they end.
 */
#include "EBusTestFixture.h"

#include <Common/PoisonFreedMemory.h>

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// Stands outside the unnamed namespaces on purpose: declared inside one, the name would mean a
// separate internal function with no definition, and the link to the other bus's count would be
// lost.
int VqTestCountSameNameBusHandlersOfDispatchTests();

namespace
{
    using VqTest::EBusFixture;

    // Single address, handlers in connection order.
    struct LogEvents : VQ::EBusTraits
    {
        virtual ~LogEvents() = default;
        virtual void Log(std::vector<std::string>& log) = 0;
    };
    using LogBus = VQ::EBus<LogEvents>;

    // Logs its own name, so the log shows both who was called and in which order.
    struct NamedLogger : LogBus::Handler
    {
        explicit NamedLogger(std::string name)
            : m_name(std::move(name))
        {
        }
        void Log(std::vector<std::string>& log) override { log.push_back(m_name); }
        std::string m_name;
    };

    // Single address, one handler.
    struct SoloEvents : VQ::EBusTraits
    {
        // With Single, a second handler does not queue up behind the first: it takes the place and
        // the bus raises an assert.
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        virtual ~SoloEvents() = default;
        virtual void Log(std::vector<std::string>& log) = 0;
    };
    using SoloBus = VQ::EBus<SoloEvents>;
    struct SoloHandler : SoloBus::Handler
    {
        explicit SoloHandler(std::string name)
            : m_name(std::move(name))
        {
        }
        void Log(std::vector<std::string>& log) override { log.push_back(m_name); }
        std::string m_name;
    };

    // Single address, handlers ordered by a value.
    struct OrderedEvents : VQ::EBusTraits
    {
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::MultipleOrdered;
        struct HandlerOrderCompare
        {
            // Must stay a strict less-than. Two handlers of order 1000 then compare false both
            // ways and count as equal, which lets them keep connection order; with <= each would
            // claim to come before the other.
            bool operator()(const OrderedEvents* left, const OrderedEvents* right) const { return left->Order() < right->Order(); }
        };
        virtual ~OrderedEvents() = default;
        virtual int Order() const = 0;
        virtual void Log(std::vector<std::string>& log) = 0;
    };
    using OrderedBus = VQ::EBus<OrderedEvents>;
    struct OrderedHandler : OrderedBus::Handler
    {
        OrderedHandler(std::string name, int order)
            : m_name(std::move(name))
            , m_order(order)
        {
        }
        // Asked by the comparison while handlers are being placed, so m_order has to hold its
        // value before BusConnect; the constructor sees to that.
        int Order() const override { return m_order; }
        void Log(std::vector<std::string>& log) override { log.push_back(m_name); }
        std::string m_name;
        int m_order;
    };

    // Addressed by int; connection policy records what connected.
    struct AddressedEvents : VQ::EBusTraits
    {
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = int;
        struct ConnectionPolicy
        {
            // Only declared here, because the body uses AddressedBus, which can be named only
            // after this interface is complete.
            static void Connect(AddressedEvents* handler, const int& id);
        };
        virtual ~AddressedEvents() = default;
        virtual void Log(std::vector<std::string>& log) = 0;
        std::vector<int> m_connectedIds; // filled by the connection policy
        // One entry per run of the connection policy: the bus's current id at that moment, or -1
        // if there was none.
        std::vector<int> m_currentIdsSeen;
    };
    using AddressedBus = VQ::EBus<AddressedEvents>;

    void AddressedEvents::ConnectionPolicy::Connect(AddressedEvents* handler, const int& id)
    {
        handler->m_connectedIds.push_back(id);
        // The current id comes as a pointer that may be null, so it is checked before it is read.
        const int* current = AddressedBus::GetCurrentBusId();
        handler->m_currentIdsSeen.push_back(current ? *current : -1);
    }

    struct AddressedHandler : AddressedBus::Handler
    {
        explicit AddressedHandler(std::string name)
            : m_name(std::move(name))
        {
        }
        // Reads the current id without a null check, so this must be reached through a dispatch on
        // the bus and not called directly. Handler "h" reached at id 2 logs "h@2".
        void Log(std::vector<std::string>& log) override { log.push_back(m_name + "@" + std::to_string(*AddressedBus::GetCurrentBusId())); }
        std::string m_name;
    };
    // One object can sit at several ids, so the id in the log text is what tells its calls apart.
    struct AddressedMulti : AddressedBus::MultiHandler
    {
        void Log(std::vector<std::string>& log) override { log.push_back("multi@" + std::to_string(*AddressedBus::GetCurrentBusId())); }
    };

    TEST_F(EBusFixture, QueriesBeforeAnyConnectionCreateNoContext)
    {
        // None of these calls has a handler to find. They must answer false, zero or null, and the
        // broadcast must do nothing, without building a context just to look.
        EXPECT_FALSE(LogBus::HasHandlers());
        EXPECT_EQ(LogBus::GetTotalNumOfEventHandlers(), 0u);
        EXPECT_FALSE(AddressedBus::HasHandlers(3));
        EXPECT_EQ(AddressedBus::FindFirstHandler(3), nullptr);
        LogBus::Broadcast(&LogEvents::Log, m_log);
        // Checked after the queries and the broadcast, so a context created by one of those on
        // either bus would be caught here.
        EXPECT_EQ(LogBus::GetContext(false), nullptr);
        EXPECT_EQ(AddressedBus::GetContext(false), nullptr);
        EXPECT_TRUE(m_log.empty());
    }

    TEST_F(EBusFixture, ConnectingTwiceLeavesOneConnection)
    {
        NamedLogger a("a"), b("b");
        b.BusDisconnect(); // not connected: nothing happens
        a.BusConnect();
        // The repeated connect must neither add an entry nor raise an assert: the total below is
        // 2, not 3, and "a" is logged once.
        a.BusConnect();
        b.BusConnect();
        EXPECT_EQ(LogBus::GetTotalNumOfEventHandlers(), 2u);
        LogBus::Broadcast(&LogEvents::Log, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "a", "b" }));
        a.BusDisconnect();
        b.BusDisconnect();
        EXPECT_FALSE(LogBus::HasHandlers());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EBusFixture, OrderedHandlersRunBySmallestOrderWithTiesInConnectionOrder)
    {
        // Connected in the sequence 2000, 1000, 5, 1000, 1000, so neither connection order nor its
        // reverse gives the expected log. Sorted, 5 comes first, the three ties follow as A, B, C,
        // and 2000 is last.
        OrderedHandler late("late", 2000), tieA("tieA", 1000), early("early", 5), tieB("tieB", 1000), tieC("tieC", 1000);
        for (OrderedHandler* handler : { &late, &tieA, &early, &tieB, &tieC })
        {
            handler->BusConnect();
        }
        OrderedBus::Broadcast(&OrderedEvents::Log, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "early", "tieA", "tieB", "tieC", "late" }));
        for (OrderedHandler* handler : { &late, &tieA, &early, &tieB, &tieC })
        {
            handler->BusDisconnect();
        }
    }

    TEST_F(EBusFixture, SecondHandlerOnSingleHandlerBusReplacesTheFirst)
    {
        SoloHandler first("first"), second("second");
        first.BusConnect();
        // Two things must follow: the assert is raised, and the connect is still carried out,
        // leaving "second" as the sole receiver.
        second.BusConnect();
        EXPECT_TRUE(m_trace.HasAssert("Bus already connected to!"));
        SoloBus::Broadcast(&SoloEvents::Log, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "second" }));
        // The first handler has to learn that it was thrown out. If it still believed itself
        // connected, its own BusDisconnect below could remove whoever now holds the place.
        EXPECT_FALSE(first.BusIsConnected());
        first.BusDisconnect(); // must not take the second one with it
        EXPECT_TRUE(second.BusIsConnected());
        EXPECT_EQ(SoloBus::FindFirstHandler(), &second);
        second.BusDisconnect();
    }

    TEST_F(EBusFixture, IdHandlerMovedToAnotherIdWithoutDisconnectingEndsAtTheNewIdOnly)
    {
        AddressedHandler handler("h");
        handler.BusConnect(1);
        // The connection policy does not run again either, which is why m_connectedIds ends as 1,
        // 2 and not 1, 1, 2.
        handler.BusConnect(1); // same id: nothing
        EXPECT_TRUE(m_trace.Asserts().empty());
        // Reported as misuse but carried out as a move: the handler leaves id 1 before it counts
        // as connected at id 2.
        handler.BusConnect(2);
        EXPECT_TRUE(m_trace.HasAssert("Connecting to a different id on this bus without disconnecting first!"));
        EXPECT_FALSE(AddressedBus::HasHandlers(1));
        EXPECT_TRUE(handler.BusIsConnectedId(2));
        // Nobody is left at id 1, so this call adds nothing and the log holds just the entry from
        // id 2.
        AddressedBus::Event(1, &AddressedEvents::Log, m_log);
        AddressedBus::Event(2, &AddressedEvents::Log, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "h@2" }));
        // The connection hook ran inside a record carrying the id.
        EXPECT_EQ(handler.m_connectedIds, (std::vector<int>{ 1, 2 }));
        // No -1 in the list: the current id was readable each time the policy ran, and it was the
        // id being connected.
        EXPECT_EQ(handler.m_currentIdsSeen, (std::vector<int>{ 1, 2 }));
        handler.BusDisconnect();
        EXPECT_FALSE(AddressedBus::HasHandlers());
    }

    TEST_F(EBusFixture, AddressDisappearsWithItsLastHandler)
    {
        AddressedHandler a("a"), b("b");
        a.BusConnect(7);
        b.BusConnect(7);
        // With two handlers at one id, the one connected first is found first. Once it leaves, the
        // address stays and the lookup moves on to the next.
        EXPECT_EQ(AddressedBus::FindFirstHandler(7), &a);
        a.BusDisconnect();
        EXPECT_TRUE(AddressedBus::HasHandlers(7));
        EXPECT_EQ(AddressedBus::FindFirstHandler(7), &b);
        // Disconnecting by id works for a plain handler too when the id is the one it holds. As it
        // was the last one there, the address goes as well.
        b.BusDisconnect(7);
        EXPECT_FALSE(AddressedBus::HasHandlers(7));
        EXPECT_EQ(AddressedBus::GetTotalNumOfEventHandlers(), 0u);
    }

    TEST_F(EBusFixture, MultiHandlerServesManyIdsAndLeavesThemOneByOne)
    {
        AddressedMulti multi;
        multi.BusConnect(1);
        multi.BusConnect(2);
        multi.BusConnect(2);
        // The total counts connections, not objects: one handler at ids 1 and 2 gives 2, and the
        // repeated connect to id 2 adds nothing.
        EXPECT_EQ(AddressedBus::GetTotalNumOfEventHandlers(), 2u);
        AddressedBus::Event(1, &AddressedEvents::Log, m_log);
        AddressedBus::Event(2, &AddressedEvents::Log, m_log);
        multi.BusDisconnect(1);
        AddressedBus::Event(1, &AddressedEvents::Log, m_log);
        EXPECT_TRUE(multi.BusIsConnectedId(2));
        EXPECT_FALSE(multi.BusIsConnectedId(1));
        // Without an id, a multi-handler leaves whatever ids remain, here id 2. The two events
        // sent after their id was left add nothing, so the log stays at two entries.
        multi.BusDisconnect();
        AddressedBus::Event(2, &AddressedEvents::Log, m_log);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "multi@1", "multi@2" }));
        EXPECT_FALSE(multi.BusIsConnected());
    }

    TEST_F(EBusFixture, CopiedAndMovedHandlersTakeTheConnection)
    {
        AddressedHandler source("src");
        source.BusConnect(4);
        AddressedHandler copy(source); // copy: both connected
        EXPECT_TRUE(copy.BusIsConnectedId(4));
        AddressedHandler moved(std::move(source));
        // Looking at the moved-from object is intended: the move must leave it unconnected, or
        // both objects would answer at id 4.
        EXPECT_FALSE(source.BusIsConnected());
        EXPECT_TRUE(moved.BusIsConnectedId(4));
        // The two connections are those of copy and moved; source gave its own away.
        EXPECT_EQ(AddressedBus::GetTotalNumOfEventHandlers(), 2u);
        copy.BusDisconnect();
        moved.BusDisconnect();

        NamedLogger a("a");
        a.BusConnect();
        NamedLogger b("b");
        // Move assignment into a handler that was never connected. The connection changes hands,
        // so the total below stays at 1.
        b = std::move(a);
        EXPECT_FALSE(a.BusIsConnected());
        EXPECT_TRUE(b.BusIsConnected());
        EXPECT_EQ(LogBus::GetTotalNumOfEventHandlers(), 1u);
        b.BusDisconnect();
    }

    // Addressed by int, one handler per id.
    struct SoloAddressedEvents : VQ::EBusTraits
    {
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = int;
        virtual ~SoloAddressedEvents() = default;
        virtual void Log(std::vector<std::string>& log) = 0;
    };
    using SoloAddressedBus = VQ::EBus<SoloAddressedEvents>;
    // Combines the two rules that clash on a move: one object at several ids, and room for one
    // handler at each id. Connecting the target before the source has left would look like a
    // second handler arriving.
    struct SoloAddressedMulti : SoloAddressedBus::MultiHandler
    {
        explicit SoloAddressedMulti(std::string name)
            : m_name(std::move(name))
        {
        }
        void Log(std::vector<std::string>& log) override
        {
            log.push_back(m_name + "@" + std::to_string(*SoloAddressedBus::GetCurrentBusId()));
        }
        std::string m_name;
    };

    // A move hands the connections over: on a bus with one handler per id the source is not a rival to replace.
    TEST_F(EBusFixture, MovingAMultiHandlerOnAOneHandlerBusHandsItsIdsOverWithoutAReport)
    {
        SoloAddressedMulti source("source");
        source.BusConnect(1);
        source.BusConnect(2);
        // Covers move construction; the assignment below covers the other way of moving, with a
        // target that has a connection of its own.
        SoloAddressedMulti constructed(std::move(source));
        SoloAddressedMulti assigned("assigned");
        assigned.BusConnect(3);
        // The target first loses id 3, then takes over ids 1 and 2. The event sent to id 3
        // therefore finds nobody, and the log has two entries for three events.
        assigned = std::move(constructed);
        for (const SoloAddressedMulti* handler : { &source, &constructed })
        {
            EXPECT_FALSE(handler->BusIsConnected());
        }
        EXPECT_TRUE(assigned.BusIsConnectedId(1));
        EXPECT_TRUE(assigned.BusIsConnectedId(2));
        EXPECT_FALSE(assigned.BusIsConnectedId(3));
        for (int id : { 1, 2, 3 })
        {
            SoloAddressedBus::Event(id, &SoloAddressedEvents::Log, m_log);
        }
        // The name moved along with the connections.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "source@1", "source@2" }));
        EXPECT_EQ(SoloAddressedBus::GetTotalNumOfEventHandlers(), 2u);
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list. The same holds for the other checks written this way.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    //! Any handler class of the buses above, logging its own name so that a copy can be told from its source.
    template<class Base>
    struct CopyLogger : Base
    {
        void Log(std::vector<std::string>& log) override { log.push_back(m_name); }
        // A copy takes this name along with the rest of the state, so it has to be renamed before
        // its calls can be told from the source's.
        std::string m_name = "source";
    };

    template<class Bus, class Handler>
    void ConnectTo(Handler& handler, const std::vector<int>& ids)
    {
        // On a bus without ids the numbers are ignored and only their count matters: one plain
        // BusConnect per entry. The branch is chosen at compile time because BusConnect takes an
        // id on one kind of bus and nothing on the other.
        for (int id : ids)
        {
            if constexpr (Bus::HasId)
            {
                handler.BusConnect(id);
            }
            else
            {
                VQ_UNUSED(id);
                handler.BusConnect();
            }
        }
    }

    template<class Bus>
    std::vector<std::string> LogAt(const std::vector<int>& ids)
    {
        // Sends one call per entry and collects the names in a fresh log. Without ids each entry
        // becomes a full broadcast, so a list of one entry is needed to hear each handler once.
        std::vector<std::string> log;
        for (int id : ids)
        {
            if constexpr (Bus::HasId)
            {
                Bus::Event(id, &Bus::InterfaceType::Log, log);
            }
            else
            {
                VQ_UNUSED(id);
                Bus::Broadcast(&Bus::InterfaceType::Log, log);
            }
        }
        return log;
    }

    //! Copies (or assigns) a connected handler and checks where the copy ended, who receives the calls, and that the
    //! copy's end leaves the source where it was.
    template<class Bus, class Base>
    void CheckCopiedHandler(bool assign, bool copyConnects, const VqTest::RecordingTrace& trace)
    {
        using Handler = CopyLogger<Base>;
        // A plain handler can hold one id, so it is tried with one. A multi-handler is tried with
        // two, to show that a copy takes over the whole set and not just the first id.
        constexpr bool isMulti = std::is_same_v<Base, typename Bus::MultiHandler>;
        const std::vector<int> ids = isMulti ? std::vector<int>{ 1, 2 } : std::vector<int>{ 1 };
        // Must not be among the ids above. Otherwise the check that the target let go of it would
        // find the source there.
        constexpr int targetsOwnId = 3;
        Handler source;
        ConnectTo<Bus>(source, ids);
        const size_t sourceConnections = Bus::GetTotalNumOfEventHandlers();
        // A fatal check, which returns from this helper at once: the counts further down are
        // multiples of this number and mean nothing if it is wrong.
        ASSERT_EQ(sourceConnections, ids.size());
        {
            // Held in an optional so that both ways of copying can fill the same variable, and so
            // that it is destroyed at the end of the inner block while possibly still connected.
            // That destruction is part of the test: it must take the copy off the bus and leave
            // the source alone.
            std::optional<Handler> copy;
            if (assign)
            {
                copy.emplace();
                if constexpr (Bus::HasId)
                {
                    // Assigning first lets go of whatever the target was connected to.
                    copy->BusConnect(targetsOwnId);
                }
                *copy = source;
                if constexpr (Bus::HasId)
                {
                    // Holds even where the copy ends unconnected: the assignment drops the
                    // target's old connection whether or not it gains a new one.
                    EXPECT_FALSE(Bus::HasHandlers(targetsOwnId));
                }
            }
            else
            {
                copy.emplace(source);
            }
            // Done after the copying, since copying has just set the name to "source".
            copy->m_name = "copy";
            EXPECT_EQ(copy->BusIsConnected(), copyConnects);
            EXPECT_TRUE(source.BusIsConnected());
            std::vector<std::string> expected;
            for (size_t i = 0; i < ids.size(); ++i)
            {
                // The source connected earlier, so it comes first at each id. For ids 1 and 2 with
                // a connecting copy this builds source, copy, source, copy; without one, source,
                // source.
                expected.push_back("source");
                if (copyConnects)
                {
                    expected.push_back("copy");
                }
            }
            EXPECT_EQ(LogAt<Bus>(ids), expected);
            // A multi-handler at two ids whose copy connects gives 2 * 2 = 4; one whose copy stays
            // out leaves 2.
            EXPECT_EQ(Bus::GetTotalNumOfEventHandlers(), sourceConnections * (copyConnects ? 2 : 1));
        }
        EXPECT_TRUE(source.BusIsConnected());
        // The copy is gone by now, so one "source" per id must remain: neither the copying nor the
        // copy's end may cost the source a connection.
        EXPECT_EQ(LogAt<Bus>(ids), std::vector<std::string>(ids.size(), "source"));
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        source.BusDisconnect();
        EXPECT_FALSE(Bus::HasHandlers());
    }

    // A copy connects beside its source where an address takes more than one handler; where it takes one, connecting
    // the copy would throw out the source, which never asked to go, so the copy starts (or ends) unconnected.
    TEST_F(EBusFixture, CopiedHandlersConnectBesideTheirSourceOnlyWhereTheAddressTakesAnother)
    {
        struct Case
        {
            const char* m_name;
            // Points to an instance of CheckCopiedHandler; the bus and handler types are fixed
            // there, which lets one table hold different buses.
            void (*m_check)(bool assign, bool copyConnects, const VqTest::RecordingTrace& trace);
            bool m_copyConnects;
        };
        const Case cases[] = {
            { "single address, many handlers", &CheckCopiedHandler<LogBus, LogBus::Handler>, true },
            { "single address, one handler", &CheckCopiedHandler<SoloBus, SoloBus::Handler>, false },
            { "id handler, many handlers per id", &CheckCopiedHandler<AddressedBus, AddressedBus::Handler>, true },
            { "id handler, one handler per id", &CheckCopiedHandler<SoloAddressedBus, SoloAddressedBus::Handler>, false },
            { "multi-handler, many handlers per id", &CheckCopiedHandler<AddressedBus, AddressedBus::MultiHandler>, true },
            { "multi-handler, one handler per id", &CheckCopiedHandler<SoloAddressedBus, SoloAddressedBus::MultiHandler>, false },
        };
        for (const Case& c : cases)
        {
            for (bool assign : { false, true })
            {
                SCOPED_TRACE(std::string(c.m_name) + (assign ? ", copy-assigned" : ", copy-constructed"));
                c.m_check(assign, c.m_copyConnects, m_trace);
                // The helper expects an empty list of asserts, so one left over from this round
                // would fail the next.
                m_trace.Clear();
            }
        }
    }

    // Buses on the global contexts, for the tests that use several threads.
    struct LocklessEvents : VQ::EBusTraits
    {
        virtual ~LocklessEvents() = default;
        virtual void Wait() = 0;
    };
    using LocklessBus = VQ::EBus<LocklessEvents>;

    // The first call announces itself and then waits to be released; later calls just count. That
    // keeps one thread inside the dispatch for as long as the test needs, while a second call can
    // pass through.
    struct BlockingHandler : LocklessBus::Handler
    {
        void Wait() override
        {
            // The atomic increment lets exactly one call in. A second one would wait for a release
            // that comes only after it returns, and the promise and its future can be used only
            // once.
            if (m_calls++ == 0)
            {
                m_entered.set_value();
                m_release.get_future().wait();
            }
        }
        std::atomic<int> m_calls{ 0 };
        std::promise<void> m_entered;
        std::promise<void> m_release;
    };

    TEST(EBusThreads, SecondThreadOnALocklessBusIsReported)
    {
        VqTest::RecordingTrace trace;
        BlockingHandler handler;
        handler.BusConnect();
        std::thread first([] { LocklessBus::Broadcast(&LocklessEvents::Wait); });
        // Without this wait the broadcast below could run before the thread has entered the
        // handler, and there would be no overlap to report.
        handler.m_entered.get_future().wait();
        LocklessBus::Broadcast(&LocklessEvents::Wait); // overlaps the first thread's dispatch
        // Has to come before join: the thread is still waiting inside the handler and would never
        // finish.
        handler.m_release.set_value();
        first.join();
        EXPECT_TRUE(trace.HasAssert("has multiple threads in its callstack records")) << "no report of the overlap";
        // The overlap is reported, not blocked: both calls reached the handler.
        EXPECT_EQ(handler.m_calls.load(), 2);
        handler.BusDisconnect();
    }

    struct SharedEvents : VQ::EBusSharedDispatchTraits
    {
        virtual ~SharedEvents() = default;
        // The first counter holds how many threads are in the handler now, the second the highest
        // number seen so far.
        virtual void Meet(std::atomic<int>& inside, std::atomic<int>& maxInside) = 0;
    };
    using SharedBus = VQ::EBus<SharedEvents>;
    struct MeetingHandler : SharedBus::Handler
    {
        void Meet(std::atomic<int>& inside, std::atomic<int>& maxInside) override
        {
            const int now = ++inside;
            int seen = maxInside.load();
            // Raises the maximum without losing another thread's update. A failed exchange reloads
            // seen, so the loop ends as soon as the stored value is at least now; with now 1 and a
            // stored 2 it is not entered.
            while (now > seen && !maxInside.compare_exchange_weak(seen, now))
            {
            }
            // Wait (bounded) for the other thread to come in as well.
            for (int i = 0; i < 2000 && maxInside.load() < 2; ++i)
            {
                // At most 2000 sleeps of a millisecond or more, so a bus that lets one thread in
                // at a time makes the test fail on the maximum and not hang. The loop watches the
                // maximum, which never drops, so a thread that leaves early does not keep the
                // other waiting.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            --inside;
        }
    };

    TEST(EBusThreads, SharedDispatchLetsThreadsDispatchTogetherAndRefusesConnectInside)
    {
        VqTest::RecordingTrace trace;
        MeetingHandler handler;
        handler.BusConnect();
        std::atomic<int> inside{ 0 }, maxInside{ 0 };
        std::thread other([&] { SharedBus::Broadcast(&SharedEvents::Meet, inside, maxInside); });
        SharedBus::Broadcast(&SharedEvents::Meet, inside, maxInside);
        other.join();
        // Reaches 2 only if both broadcasts were inside the handler at the same time.
        EXPECT_EQ(maxInside.load(), 2);

        // Connects another handler from within its own call, which is what a shared dispatch must
        // report.
        struct Connector : SharedBus::Handler
        {
            void Meet(std::atomic<int>&, std::atomic<int>&) override { m_late.BusConnect(); }
            MeetingHandler m_late;
        } connector;
        handler.BusDisconnect();
        connector.BusConnect();
        // The maximum is already 2 from the first part, so Meet on the late handler, if it were
        // called here, would return without waiting.
        SharedBus::Broadcast(&SharedEvents::Meet, inside, maxInside);
        EXPECT_TRUE(trace.HasAssert("Can't connect/disconnect while inside an event dispatch."));
        // The connect is reported and still takes effect, so the late handler needs its own
        // disconnect before connector is destroyed.
        EXPECT_TRUE(connector.m_late.BusIsConnected());
        connector.m_late.BusDisconnect();
        connector.BusDisconnect();
    }

    struct LockedEvents : VQ::EBusTraits
    {
        using MutexType = std::recursive_mutex;
        virtual ~LockedEvents() = default;
        // Has a body so that LockedBus::Handler can be created directly, without a derived class.
        virtual void Nothing() {}
    };
    using LockedBus = VQ::EBus<LockedEvents>;

    TEST_F(EBusFixture, DestroyingAConnectedHandlerOnALockedBusIsReportedAndDisconnects)
    {
        {
            LockedBus::Handler handler;
            // Left connected on purpose: the block ends here and the destructor must both report
            // it and take the handler off. The buses in CheckCopiedHandler set no MutexType, and
            // there the same ending is expected to raise no assert.
            handler.BusConnect();
        }
        EXPECT_TRUE(m_trace.HasAssert("EBus handlers must be disconnected prior to destruction"));
        EXPECT_FALSE(LockedBus::HasHandlers());
    }
} // namespace

namespace
{
    // Same name as a bus in another test file, different interface: the two must not share a context.
    struct SameNameEvents : VQ::EBusTraits
    {
        virtual ~SameNameEvents() = default;
        virtual void Log(std::vector<std::string>& log, const char* text) = 0;
    };
    using SameNameBus = VQ::EBus<SameNameEvents>;
    struct SameNameLogger : SameNameBus::Handler
    {
        void Log(std::vector<std::string>& log, const char* text) override { log.push_back(text); }
    };

    TEST(EBusContexts, BusesOfInternalLinkageWithTheSameNameKeepSeparateContexts)
    {
        SameNameLogger logger;
        logger.BusConnect();
        // Called while logger is connected. If the two buses shared a context, logger would be
        // counted on the other side too.
        EXPECT_EQ(VqTestCountSameNameBusHandlersOfDispatchTests(), 1);
        std::vector<std::string> log;
        SameNameBus::Broadcast(&SameNameEvents::Log, log, "mine");
        EXPECT_EQ(log, (std::vector<std::string>{ "mine" }));
        // The same check from this side: the call above must not have left a handler on this bus.
        EXPECT_EQ(SameNameBus::GetTotalNumOfEventHandlers(), 1u);
        logger.BusDisconnect();
    }
} // namespace

namespace
{
    // A variable of another type already holds the id that this bus's name gives.
    struct SquattedEvents : VQ::EBusTraits
    {
        virtual ~SquattedEvents() = default;
        virtual void Ping(int& count) = 0;
    };
    using SquattedBus = VQ::EBus<SquattedEvents>;
    struct SquattedHandler : SquattedBus::Handler
    {
        void Ping(int& count) override { ++count; }
    };

    TEST(EBusContexts, AVariableOfAnotherTypeUnderTheBusIdIsLeftAloneAndTheBusStillWorks)
    {
        VqTest::RecordingTrace trace;
        // Has to be created before the bus is first used, so that the id is already taken when the
        // bus looks for its context. The 7 is there to show later whether someone wrote over it.
        VQ::EnvironmentVariable<int> squatter =
            VQ::Environment::CreateVariable<int>(VQ::Internal::EnvironmentVariableNameToId(SquattedBus::GetName()), 7);
        ASSERT_TRUE(squatter.IsConstructed());
        // The lookup must find no context, and not hand back the int's memory as if it were one.
        EXPECT_EQ(SquattedBus::GetContext(false), nullptr);
        SquattedHandler handler;
        handler.BusConnect();
        int count = 0;
        SquattedBus::Broadcast(&SquattedEvents::Ping, count);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(SquattedBus::GetTotalNumOfEventHandlers(), 1u);
        handler.BusDisconnect();
        // Still 7 after connecting, dispatching and disconnecting, so the bus kept its own state
        // elsewhere.
        EXPECT_EQ(*squatter, 7);
        EXPECT_TRUE(trace.Reports().empty());
    }
} // namespace

namespace
{
    struct UnlockedDispatchEvents : VQ::EBusTraits
    {
        using MutexType = std::mutex;
        // Handlers run without the bus mutex held. That matters with std::mutex, which a thread
        // may not lock again while it holds it, as a connect from inside a handler would.
        static constexpr bool DispatchWithoutLock = true;
        virtual ~UnlockedDispatchEvents() = default;
        virtual void Run() = 0;
    };
    using UnlockedDispatchBus = VQ::EBus<UnlockedDispatchEvents>;
    struct Joiner : UnlockedDispatchBus::Handler
    {
        void Run() override
        {
            ++m_calls;
            // Null for a handler that has nobody to bring in, such as second, so a call that
            // reached it would go no further.
            if (m_other)
            {
                m_other->BusConnect(); // would deadlock if the dispatch held the lock
                m_other->BusDisconnect();
            }
        }
        int m_calls = 0;
        Joiner* m_other = nullptr;
    };

    using VqTest::EBusFixture;

    TEST_F(EBusFixture, ConnectingDuringALockFreeDispatchIsReportedAndCarriedOut)
    {
        Joiner first, second;
        first.m_other = &second;
        first.BusConnect();
        // In this one broadcast first connects second and removes it again. Both steps are
        // reported and both are carried out, so second ends unconnected and first has run once.
        UnlockedDispatchBus::Broadcast(&UnlockedDispatchEvents::Run);
        EXPECT_TRUE(m_trace.HasAssert("It is not safe to connect during dispatch on a lockless dispatch EBus"));
        EXPECT_TRUE(m_trace.HasAssert("It is not safe to disconnect during dispatch on a lockless dispatch EBus"));
        EXPECT_EQ(first.m_calls, 1);
        EXPECT_FALSE(second.BusIsConnected());
        first.BusDisconnect();
    }
} // namespace

namespace
{
    // Addressed by int; the connection hook runs whatever the test hands it.
    struct HookedEvents : VQ::EBusTraits
    {
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = int;
        struct ConnectionPolicy
        {
            static void Connect(HookedEvents* handler, const int& id);
        };
        virtual ~HookedEvents() = default;
        // Not pure, so the bus's own Handler and MultiHandler types can be used directly in the
        // test.
        virtual void Ping() {}
        std::function<void(const int&)> m_onConnect; // run once, from inside the hook
    };
    using HookedBus = VQ::EBus<HookedEvents>;

    void HookedEvents::ConnectionPolicy::Connect(HookedEvents* handler, const int& id)
    {
        // Takes the function out of the handler before calling it. It then runs once even if it
        // leads to another connect, and the local copy stays alive whatever the call does to the
        // field. An empty function skips the call.
        if (auto onConnect = std::exchange(handler->m_onConnect, nullptr))
        {
            onConnect(id);
        }
    }

    using VqTest::EBusFixture;

    TEST_F(EBusFixture, AHandlerLeavingFromItsConnectionHookKeepsTheHooksAddressReadable)
    {
        HookedBus::Handler plain;
        HookedBus::MultiHandler multi;
        HookedBus::Handler other;
        struct Case
        {
            const char* name;
            std::function<void()> connect;
            std::function<void()> leave;
        };
        const Case cases[] = {
            { "id handler", [&] { plain.BusConnect(5); }, [&] { plain.BusDisconnect(); } },
            { "multi handler", [&] { multi.BusConnect(5); }, [&] { multi.BusDisconnect(5); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            std::vector<int> seen;
            // Leaves the bus while the connect that called it is still under way, then reads the
            // current id. If the address of id 5 were released too early, id 7 could take its
            // memory and the read would give 7 or garbage.
            auto hook = [&](const int&) {
                c.leave();
                // A new address of the same size takes the memory of one freed under the hook.
                other.BusConnect(7);
                const int* current = HookedBus::GetCurrentBusId();
                seen.push_back(current ? *current : -1);
            };
            // Set on both handlers, though a case connects just one of them; the other keeps its
            // hook unused until it is cleared below.
            plain.m_onConnect = hook;
            multi.m_onConnect = hook;
            c.connect();
            // The hook refers to seen and c, which end with this round of the loop. Left in the
            // handler not used by this case, it would run in the next round with dangling
            // references.
            plain.m_onConnect = nullptr;
            multi.m_onConnect = nullptr;
            // One entry, and it is 5: the hook ran once and still saw the id it was called for,
            // although its handler had already left.
            EXPECT_EQ(seen, (std::vector<int>{ 5 }));
            EXPECT_FALSE(HookedBus::HasHandlers(5));
            EXPECT_FALSE(plain.BusIsConnected());
            EXPECT_FALSE(multi.BusIsConnected());
            EXPECT_TRUE(HookedBus::HasHandlers(7));
            other.BusDisconnect();
            EXPECT_FALSE(HookedBus::HasHandlers());
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace

namespace
{
    // Addressed by int; the connection hook greets the new handler through a pure operation.
    struct GreetedEvents : VQ::EBusTraits
    {
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = int;
        struct ConnectionPolicy
        {
            // Calls a pure operation, so the handler must be fully built. While a base constructor
            // runs, the derived Greet is not yet in place, and such a call is undefined in C++.
            static void Connect(GreetedEvents* handler, const int& id) { handler->Greet(id); }
        };
        virtual ~GreetedEvents() = default;
        virtual void Greet(int id) = 0;
    };
    using GreetedBus = VQ::EBus<GreetedEvents>;

    template<class Base>
    struct Greeted : Base
    {
        void Greet(int id) override { m_greetings.push_back(id); }
        std::vector<int> m_greetings;
    };

    using VqTest::EBusFixture;

    // A copy or a moved-to handler is not finished when its base connects it: the hook must not call into it.
    TEST_F(EBusFixture, CopiedAndMovedHandlersTakeTheirConnectionWithoutAGreetingIntoAHalfBuiltObject)
    {
        Greeted<GreetedBus::Handler> plain;
        plain.BusConnect(3);
        Greeted<GreetedBus::MultiHandler> multi;
        multi.BusConnect(4);
        multi.BusConnect(5);
        // Sets the baseline: an ordinary BusConnect greets once per id. These lists are what the
        // copies and moves below must carry over unchanged.
        EXPECT_EQ(plain.m_greetings, (std::vector<int>{ 3 }));
        EXPECT_EQ(multi.m_greetings, (std::vector<int>{ 4, 5 }));

        Greeted<GreetedBus::Handler> plainCopy(plain);
        Greeted<GreetedBus::MultiHandler> multiCopy(multi);
        Greeted<GreetedBus::Handler> plainMoved(std::move(plain));
        Greeted<GreetedBus::MultiHandler> multiMoved(std::move(multi));
        Greeted<GreetedBus::MultiHandler> multiAssigned;
        // Here the target is fully built, yet its connections are taken over in the same way, with
        // no assert.
        multiAssigned = multiCopy;
        EXPECT_TRUE(plainCopy.BusIsConnectedId(3));
        EXPECT_TRUE(plainMoved.BusIsConnectedId(3));
        EXPECT_FALSE(plain.BusIsConnected());
        for (int id : { 4, 5 })
        {
            EXPECT_TRUE(multiCopy.BusIsConnectedId(id));
            EXPECT_TRUE(multiMoved.BusIsConnectedId(id));
            EXPECT_TRUE(multiAssigned.BusIsConnectedId(id));
        }
        EXPECT_FALSE(multi.BusIsConnected());
        // The copied state is the source's, greetings included.
        EXPECT_EQ(plainCopy.m_greetings, (std::vector<int>{ 3 }));
        // A greeting during the move would have to go into m_greetings before that member exists;
        // the list is exactly the source's, with nothing added.
        EXPECT_EQ(multiMoved.m_greetings, (std::vector<int>{ 4, 5 }));
        // One each for plainCopy and plainMoved, two each for multiCopy, multiMoved and
        // multiAssigned: 1 + 1 + 2 + 2 + 2 = 8. The moved-from plain and multi add none.
        EXPECT_EQ(GreetedBus::GetTotalNumOfEventHandlers(), 8u);
        plainCopy.BusDisconnect();
        plainMoved.BusDisconnect();
        multiCopy.BusDisconnect();
        multiMoved.BusDisconnect();
        multiAssigned.BusDisconnect();
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace

namespace
{
    // Addressed, handlers ordered by a value that a handler may compute with code of its own.
    struct AddressedOrderedEvents : VQ::EBusTraits
    {
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::MultipleOrdered;
        using BusIdType = int;
        struct HandlerOrderCompare
        {
            bool operator()(const AddressedOrderedEvents* left, const AddressedOrderedEvents* right) const
            {
                // Runs handler code in the middle of a connect, so either call may change the bus
                // before the comparison returns.
                return left->Order() < right->Order();
            }
        };
        virtual ~AddressedOrderedEvents() = default;
        virtual int Order() const = 0;
        virtual void Log(std::vector<std::string>& log) = 0;
    };
    using AddressedOrderedBus = VQ::EBus<AddressedOrderedEvents>;
    struct AskedHandler : AddressedOrderedBus::Handler
    {
        AskedHandler(std::string name, int order)
            : m_name(std::move(name))
            , m_order(order)
        {
        }
        int Order() const override
        {
            // Emptied before the call, so the action runs for one question only and a nested
            // question gets just the number.
            if (auto once = std::exchange(m_whenAsked, {}))
            {
                once();
            }
            return m_order;
        }
        void Log(std::vector<std::string>& log) override { log.push_back(m_name); }
        std::string m_name;
        int m_order;
        // Mutable because Order is const but has to use it up.
        mutable std::function<void()> m_whenAsked;
    };

    // Placing a handler asks the others' order; that code may take every handler of the address off the bus,
    // the one being placed included, which empties the address while the placing still walks its list.
    TEST_F(EBusFixture, AnOrderQuestionThatEmptiesTheAddressLeavesTheBusSound)
    {
        // Declared first, so it is destroyed last and stays in force while the handlers below
        // connect, leave and are destroyed.
        const VqTest::ScopedFreedMemoryPoison poison;
        AskedHandler present("present", 5);
        AskedHandler placed("placed", 1);
        present.BusConnect(1);
        // Set after present has connected, so it waits for the comparison that placing the second
        // handler brings.
        present.m_whenAsked = [&]
        {
            present.BusDisconnect();
            placed.BusDisconnect();
        };
        // Placing order 1 beside order 5 asks present for its order. That question removes both
        // handlers, so this connect has to notice that its own handler and the address are gone,
        // and end with nobody connected.
        placed.BusConnect(1);
        EXPECT_FALSE(placed.BusIsConnected());
        EXPECT_FALSE(present.BusIsConnected());
        EXPECT_FALSE(AddressedOrderedBus::HasHandlers(1));
        std::vector<std::string> log;
        AddressedOrderedBus::Event(1, &AddressedOrderedEvents::Log, log);
        EXPECT_TRUE(log.empty());
        // The action has been used up and the address is empty, so this connect must go through
        // normally and build id 1 anew.
        placed.BusConnect(1);
        AddressedOrderedBus::Event(1, &AddressedOrderedEvents::Log, log);
        EXPECT_EQ(log, std::vector<std::string>{ "placed" });
        placed.BusDisconnect();
    }
} // namespace
