/*
 * Exercises the tick bus: the order in which handlers run, functions queued for later, and
 * handlers that act on the bus during a tick. The bus is shared by the whole process, so every
 * handler connected here is disconnected before its test ends. Ticker writes to the fixture's log,
 * while OrderedTicker runs a callback and ties its connection to its lifetime.
 */
#include <VqCore/Component/TickBus.h>

#include "../EBus/EBusTestFixture.h"

#include <Tests/Support/CallbackMatrix.h>

#include <functional>
#include <memory>

namespace
{
    struct Ticker : VQ::TickBus::Handler
    {
        // The log is held by reference and must outlive the ticker.
        Ticker(std::vector<std::string>& log, std::string name)
            : m_log(log)
            , m_name(std::move(name))
        {
        }
        // std::to_string prints six decimals, so a delta of 0.5 is logged as "default1:0.500000".
        void OnTick(float deltaTime, VQ::ScriptTimePoint) override { m_log.push_back(m_name + ":" + std::to_string(deltaTime)); }
        std::vector<std::string>& m_log;
        std::string m_name;
    };
    struct EarlyTicker : Ticker
    {
        using Ticker::Ticker;
        // 500 is below the default order, which puts this handler ahead of plain Tickers.
        int GetTickOrder() override { return 500; }
    };

    using TickBusFixture = VqTest::EBusFixture;

    TEST_F(TickBusFixture, HandlersTickByTheirOrderAndTheDeprecatedFieldStillCountsWithAWarning)
    {
        Ticker first(m_log, "default1"), second(m_log, "default2"), legacy(m_log, "legacy");
        EarlyTicker early(m_log, "early");
        // Set before connecting, so that the bus can take the order from the field. 2000 places
        // this handler after the default ones.
        legacy.m_tickOrder = 2000;
        // The cast on early is needed because a braced list must have a single element type.
        // Connecting legacy second and early third makes the connection order differ from the
        // expected tick order.
        for (Ticker* ticker : { static_cast<Ticker*>(&first), &legacy, static_cast<Ticker*>(&early), &second })
        {
            ticker->BusConnect();
        }
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.5f, VQ::ScriptTimePoint());
        // default1 and default2 share an order and run as they were connected.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "early:0.500000", "default1:0.500000", "default2:0.500000", "legacy:0.500000" }));
        // Without this check the loop below would pass on an empty list.
        EXPECT_FALSE(m_trace.Warnings().empty());
        for (const std::string& warning : m_trace.Warnings())
        {
            EXPECT_EQ(warning, "TickBus: TickBus::Handler::m_tickOrder has been deprecated, implement GetTickOrder() instead.");
        }
        for (Ticker* ticker : { static_cast<Ticker*>(&first), &legacy, static_cast<Ticker*>(&early), &second })
        {
            ticker->BusDisconnect();
        }
    }

    TEST_F(TickBusFixture, QueuedFunctionsRunWhenTheQueueIsExecuted)
    {
        int runs = 0;
        // The lambda refers to the local counter, so the queue has to be executed before the test
        // returns.
        VQ::TickBus::QueueFunction([&] { ++runs; });
        EXPECT_EQ(runs, 0);
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(runs, 1);
    }

    //! A tick handler of a chosen order that calls back.
    struct OrderedTicker : VQ::TickBus::Handler
    {
        OrderedTicker(int order, std::function<void()> callback)
            : m_order(order)
            , m_callback(std::move(callback))
        {
            // Connects last, once m_order is set, since the bus asks GetTickOrder for the
            // handler's place.
            BusConnect();
        }
        // Disconnects while the members still exist, so destroying the object is enough to
        // unsubscribe it.
        ~OrderedTicker() override { BusDisconnect(); }
        void OnTick(float, VQ::ScriptTimePoint) override
        {
            // A copy: the handler may disconnect and destroy itself from inside.
            const std::function<void()> callback = m_callback;
            callback();
        }
        int GetTickOrder() override { return m_order; }
        int m_order;
        std::function<void()> m_callback;
    };

    //! The bus is the process's: nothing of it can be destroyed from inside a tick.
    struct TickRound
    {
    };

    // What a tick handler does from inside the tick, with the handler that acts ticking before the other and after it.
    TEST_F(TickBusFixture, WhatATickHandlerDoesFromInsideTheTickLeavesTheBusTicking)
    {
        // One below and one above the default order place the acting handler on either side of the
        // other, which uses the default.
        for (const int actorOrder : { VQ::TickEvents::DefaultTickOrder - 1, VQ::TickEvents::DefaultTickOrder + 1 })
        {
            SCOPED_TRACE(actorOrder < VQ::TickEvents::DefaultTickOrder ? "acting first" : "acting last");
            bool actorSubscribed = false;
            VqTest::CallbackCalls<TickRound> calls;
            // Resets the flag for each new round, so that the next subscriber is again the acting
            // one.
            calls.make = [&actorSubscribed]
            {
                actorSubscribed = false;
                return std::make_unique<TickRound>();
            };
            // std::exchange returns the old flag and sets it: the first call sees false and takes
            // actorOrder, later calls see true and take the default order.
            calls.subscribe = [&actorSubscribed, actorOrder](TickRound&, std::function<void()> callback)
            {
                // The first subscriber of a row is the one that acts.
                const int order = std::exchange(actorSubscribed, true) ? VQ::TickEvents::DefaultTickOrder : actorOrder;
                // shared_ptr<void> keeps the deleter of the real type, so dropping the handle runs
                // ~OrderedTicker and disconnects it.
                return std::shared_ptr<void>(std::make_shared<OrderedTicker>(order, std::move(callback)));
            };
            calls.trigger = [](TickRound&) { VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.5f, VQ::ScriptTimePoint()); };
            calls.ask = [](TickRound&) { EXPECT_GE(VQ::TickBus::GetTotalNumOfEventHandlers(), 1u); };
            calls.destroyableFromInside = false;
            VqTest::RunCallbackMatrix(calls);
        }
        // No handler may stay connected once the matrix has dropped its handles, or it would tick
        // in later tests.
        EXPECT_EQ(VQ::TickBus::GetTotalNumOfEventHandlers(), 0u);
    }
} // namespace
