/*
 * Drives VQ::Event and VQ::EventHandler with an int payload and checks who is called, in what
 * order, and what each side reports afterwards. Handlers made by the fixture append "name:value"
 * to one log, so a single vector comparison proves order, arguments and the absence of extra
 * calls. The early tests cover connection, slot reuse, moves and destruction from outside a signal
 * or by simple callbacks. The later ones destroy or move the event while its own Signal is still
 * on the stack, then run a shared callback matrix over the same operations.
 */
#include <VqCore/EBus/Event.h>

#include "Common/RecordingTrace.h"
#include <Tests/Support/CallbackMatrix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using IntEvent = VQ::Event<int>;
    using IntHandler = VQ::EventHandler<int>;

    // Handlers that log "name:value" into one shared call log.
    struct EventFixture : ::testing::Test
    {
        // The name is captured by value because callers pass temporaries. The callback also keeps
        // the fixture pointer, so it may run only while the fixture is alive; handlers local to a
        // test body meet that.
        IntHandler::Callback Logger(const std::string& name)
        {
            return [this, name](int value) { m_log.push_back(name + ":" + std::to_string(value)); };
        }
        VqTest::RecordingTrace m_trace;
        std::vector<std::string> m_log;
    };

    TEST_F(EventFixture, SignalCallsHandlersInConnectionOrderWithArguments)
    {
        IntEvent event;
        IntHandler a(Logger("a")), b(Logger("b"));
        a.Connect(event);
        b.Connect(event);
        event.Signal(7);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "a:7", "b:7" }));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EventFixture, DisconnectingALaterHandlerDuringSignalSkipsItAndFreesItsSlot)
    {
        IntEvent event;
        IntHandler b(Logger("b"));
        // Captures b by reference, so b has to be declared first. By the time the walk would reach
        // the second slot, b has left it, and the walk must go on to c instead of stopping at the
        // gap.
        IntHandler a([&](int value) { m_log.push_back("a:" + std::to_string(value)); b.Disconnect(); });
        IntHandler c(Logger("c")), d(Logger("d"));
        a.Connect(event);
        b.Connect(event);
        c.Connect(event);
        event.Signal(1);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "a:1", "c:1" }));
        EXPECT_FALSE(b.IsConnected());

        // The freed slot (b's, the second) is reused: d is called second.
        a.Disconnect();
        // The old callback would disconnect b again on the next signal, so a plain logger replaces
        // it while a is disconnected.
        a = IntHandler(Logger("a"));
        a.Connect(event); // takes a's freed slot, the first
        d.Connect(event); // takes b's slot
        m_log.clear();
        event.Signal(2);
        // Calls follow slot order, not connection age: c never left the third slot, so d comes
        // before it although d connected last.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "a:2", "d:2", "c:2" }));
    }

    TEST_F(EventFixture, HandlerConnectedDuringSignalJoinsTheNextSignal)
    {
        IntEvent event;
        IntHandler late(Logger("late"));
        IntHandler a([&](int value) {
            m_log.push_back("a:" + std::to_string(value));
            // This callback runs again for the second signal, when late is already connected;
            // connecting it twice would raise an assert.
            if (!late.IsConnected())
            {
                late.Connect(event);
            }
        });
        a.Connect(event);
        event.Signal(1);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "a:1" }));
        EXPECT_TRUE(late.IsConnected());
        event.Signal(2);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "a:1", "a:2", "late:2" }));
    }

    TEST_F(EventFixture, HandlerConnectedAndDisconnectedDuringSignalIsNeverCalled)
    {
        IntEvent event;
        IntHandler late(Logger("late"));
        // Runs once per signal, so late joins and leaves twice. Its connection is still waiting
        // for the next signal when it is withdrawn, and neither the current walk nor the following
        // one may find a trace of it.
        IntHandler a([&](int) {
            late.Connect(event);
            late.Disconnect();
        });
        a.Connect(event);
        event.Signal(1);
        event.Signal(2);
        EXPECT_TRUE(m_log.empty());
        EXPECT_FALSE(late.IsConnected());
    }

    TEST_F(EventFixture, SlotOfDisconnectedMiddleHandlerIsTakenByTheNextConnection)
    {
        IntEvent event;
        IntHandler a(Logger("a")), b(Logger("b")), c(Logger("c")), d(Logger("d"));
        a.Connect(event);
        b.Connect(event);
        c.Connect(event);
        b.Disconnect();
        d.Connect(event);
        event.Signal(3);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "a:3", "d:3", "c:3" }));
    }

    TEST_F(EventFixture, MisuseIsReportedAndLeavesAConsistentState)
    {
        IntEvent first, second;
        IntHandler empty;
        // A handler without a callback is refused at connection time, so a signal never meets an
        // empty function.
        empty.Connect(first);
        EXPECT_FALSE(empty.IsConnected());
        EXPECT_TRUE(m_trace.HasAssert("Handler callback is null"));

        IntHandler a(Logger("a"));
        a.Connect(first);
        // Connecting to a second event reports the misuse but still takes effect: the handler
        // leaves first and joins second. That is why Signal(1) logs nothing and Signal(2) logs
        // "a:2".
        a.Connect(second);
        EXPECT_TRUE(m_trace.HasAssert("Handler is already registered to an event"));
        // The handler ends in exactly one event, so its destruction leaves no dangling slot.
        first.Signal(1);
        second.Signal(2);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "a:2" }));
        EXPECT_FALSE(first.HasHandlerConnected());
    }

    TEST_F(EventFixture, MovedHandlerIsCalledInPlaceOfItsSource)
    {
        IntEvent event;
        IntHandler source(Logger("moved"));
        source.Connect(event);
        // The move happens while connected, so the event's slot has to be redirected from source
        // to the new object; otherwise the signal below would call a handler that no longer holds
        // the callback.
        auto target = std::make_unique<IntHandler>(std::move(source));
        EXPECT_FALSE(source.IsConnected());
        EXPECT_TRUE(target->IsConnected());
        event.Signal(4);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "moved:4" }));
        target.reset();
        EXPECT_FALSE(event.HasHandlerConnected());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EventFixture, MovedEventKeepsItsHandlersAndTheirBackPointers)
    {
        IntHandler a(Logger("a"));
        auto target = std::make_unique<IntEvent>();
        {
            // The inner scope destroys the source event before the target is used. If a still
            // pointed at the source, the Disconnect below would reach a dead object and the target
            // would keep its slot.
            IntEvent source;
            a.Connect(source);
            *target = std::move(source);
            EXPECT_FALSE(source.HasHandlerConnected());
        }
        target->Signal(5);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "a:5" }));
        a.Disconnect();
        EXPECT_FALSE(target->HasHandlerConnected());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EventFixture, DestroyingEitherSideDisconnects)
    {
        auto event = std::make_unique<IntEvent>();
        IntHandler survivor(Logger("s"));
        {
            IntHandler shortLived(Logger("x"));
            shortLived.Connect(*event);
            survivor.Connect(*event);
        }
        event->Signal(6);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "s:6" }));
        event.reset();
        EXPECT_FALSE(survivor.IsConnected());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(EventFixture, HandlerDisconnectingAllHandlersDuringSignalEndsTheWalk)
    {
        IntEvent event;
        IntHandler b(Logger("b"));
        // Removes the running handler along with b, which has not been reached yet. The walk must
        // notice that nothing is left, and the event must accept c afterwards.
        IntHandler a([&](int) { event.DisconnectAllHandlers(); });
        a.Connect(event);
        b.Connect(event);
        event.Signal(1);
        EXPECT_TRUE(m_log.empty());
        EXPECT_FALSE(a.IsConnected());
        EXPECT_FALSE(b.IsConnected());
        IntHandler c(Logger("c"));
        c.Connect(event);
        event.Signal(2);
        EXPECT_EQ(m_log, (std::vector<std::string>{ "c:2" }));
    }
} // namespace

namespace
{
    // The owner of an event may go away from inside one of its handlers (an
    // object destroyed by its own notification): the signal ends there.
    TEST_F(EventFixture, EventDestroyedByItsHandlerEndsTheSignal)
    {
        // Without nesting, the handler destroys the event in Signal(1). With nesting, Signal(1)
        // calls Signal(2), whose handler destroys it, so two walks have to unwind without touching
        // the event. In both cases later is never called.
        for (bool nested : { false, true })
        {
            SCOPED_TRACE(nested);
            m_log.clear();
            auto event = std::make_unique<IntEvent>();
            IntHandler destroyer([&](int value) {
                m_log.push_back("destroyer:" + std::to_string(value));
                if (nested && value == 1)
                {
                    event->Signal(2);
                }
                else
                {
                    event.reset();
                }
            });
            IntHandler later(Logger("later"));
            destroyer.Connect(*event);
            later.Connect(*event);
            event->Signal(1);
            const std::vector<std::string> expected =
                nested ? std::vector<std::string>{ "destroyer:1", "destroyer:2" } : std::vector<std::string>{ "destroyer:1" };
            EXPECT_EQ(m_log, expected);
            EXPECT_FALSE(destroyer.IsConnected());
            EXPECT_FALSE(later.IsConnected());
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace

namespace
{
    // An event can move while one of its handlers runs: its owner is move-assigned, or the vector holding it
    // grows. The signal ends on the object it was called on; the event in its new place works as any other.
    TEST_F(EventFixture, EventMovedWhileSignallingKeepsWorkingInItsNewPlace)
    {
        enum class Move
        {
            Assign,
            VectorGrows,
        };
        for (const Move move : { Move::Assign, Move::VectorGrows })
        {
            SCOPED_TRACE(static_cast<int>(move));
            m_log.clear();
            std::vector<IntEvent> events(1);
            events.reserve(1);
            IntEvent assigned;
            IntEvent* target = nullptr;
            IntHandler joinedDuringSignal(Logger("joined"));
            IntHandler mover([&](int value) {
                m_log.push_back("mover:" + std::to_string(value));
                // Only the first signal moves the event; signals 2 to 4 just log.
                if (value != 1)
                {
                    return;
                }
                // Connected before the move and during the walk, so this connection is still
                // pending when the event changes place. It has to travel along, which "joined:2"
                // without a "joined:1" shows.
                joinedDuringSignal.Connect(events[0]);
                if (move == Move::Assign)
                {
                    assigned = std::move(events[0]);
                    target = &assigned;
                }
                else
                {
                    // Growing past the capacity relocates the element and destroys the old one
                    // while its Signal is still running. The address is therefore read again only
                    // after the growth.
                    events.emplace_back();
                    target = &events[0];
                }
            });
            mover.Connect(events[0]);
            events[0].Signal(1);
            ASSERT_NE(target, nullptr);
            EXPECT_TRUE(joinedDuringSignal.IsConnected());

            IntHandler connectedAfter(Logger("after"));
            connectedAfter.Connect(*target);
            target->Signal(2);
            EXPECT_EQ(m_log, (std::vector<std::string>{ "mover:1", "mover:2", "joined:2", "after:2" }));

            // The event in its new place signals inside its own handlers as before.
            IntHandler late(Logger("late"));
            // Checks that the moved event no longer believes it is inside the interrupted signal,
            // yet still defers connections made in a new one: late joins during signal 3 and is
            // first called by signal 4.
            IntHandler connector([&](int) {
                if (!late.IsConnected())
                {
                    late.Connect(*target);
                }
            });
            connector.Connect(*target);
            target->Signal(3);
            target->Signal(4);
            EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "late:4"), 1);
            EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "late:3"), 0);
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace

namespace
{
    TEST(EventMatrix, WhatAHandlerDoesFromInsideASignalLeavesTheEventWorking)
    {
        VqTest::RecordingTrace trace;
        VqTest::CallbackCalls<IntEvent> calls;
        calls.make = [] { return std::make_unique<IntEvent>(); };
        calls.subscribe = [](IntEvent& event, std::function<void()> callback) -> std::shared_ptr<void>
        {
            // Adapts the matrix's argument-free callback to the int signature. The returned
            // shared_ptr<void> hides the type but still destroys an IntHandler, so releasing the
            // last reference also disconnects it.
            auto handler = std::make_shared<IntHandler>([callback = std::move(callback)](int) { callback(); });
            handler->Connect(event);
            return handler;
        };
        calls.trigger = [](IntEvent& event) { event.Signal(1); };
        // Holds only while at least one handler is connected, since it expects a positive answer.
        calls.ask = [](IntEvent& event) { EXPECT_TRUE(event.HasHandlerConnected()); };
        calls.clear = [](IntEvent& event) { event.DisconnectAllHandlers(); };
        VqTest::RunCallbackMatrix(calls);
        EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    }
} // namespace
