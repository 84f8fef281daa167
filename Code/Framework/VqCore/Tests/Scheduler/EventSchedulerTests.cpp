/*
 * Drives the event scheduler with a clock the tests set by hand and ticks they send themselves,
 * then checks which callbacks ran, in what order, and what is left in the queue and the handle
 * pool. A test enqueues events, moves the clock and ticks; callbacks that come due append to a run
 * log or count their calls. Some events belong to the test, others are bare callbacks whose events
 * the scheduler owns. Several later tests act from inside a running callback: they destroy its
 * event, deactivate or destroy the scheduler, or tick again. The last test has no fixture and no
 * scheduler.
 */
#include <VqCore/Component/EventSchedulerSystemComponent.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Time/TimeSystem.h>

#include "Console/ConsoleFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VQ::ScheduledEvent;
    using VQ::TimeMs;

    // The fake time in microseconds. It lives outside the fixture because TestClock is a plain
    // function with no object to read it from; SetUp puts it back to 0 for each test.
    VQ::s64 s_clockUs = 0;
    VQ::s64 TestClock() { return s_clockUs; }

    //! A scheduler on a time system whose clock the test sets in milliseconds,
    //! with a console, a logger at info level and a name dictionary.
    class EventSchedulerFixture : public VqTests::ConsoleFixture
    {
    protected:
        // The order matters: the dictionary exists before any event is named, and the time system
        // on the fake clock before the scheduler that is to be timed by it.
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            m_logger->SetLogLevel(VQ::LogLevel::Info);
            VQ::NameDictionary::Create();
            s_clockUs = 0;
            m_time = std::make_unique<VQ::TimeSystem>(&TestClock);
            m_scheduler = std::make_unique<VQ::EventSchedulerSystemComponent>();
            m_scheduler->Activate();
        }
        void TearDown() override
        {
            // Taken down in reverse: the scheduler goes while the clock and the names it worked
            // with still exist. It may already be null here, since one test destroys it from a
            // callback; resetting a null pointer does nothing.
            m_scheduler.reset();
            m_time.reset();
            VQ::NameDictionary::Destroy();
            // The budget tests change this setting through the console, so it is put back before
            // the base fixture goes and cannot carry over into the next test.
            m_console->PerformCommand("bg_maxScheduledEventProcessTimeMs 0");
            ConsoleFixture::TearDown();
        }

        // Milliseconds become the clock's microseconds, so 90 is stored as 90000. The largest
        // value that does not overflow is the s64 maximum divided by 1000.
        static void SetNowMs(VQ::s64 ms) { s_clockUs = ms * 1000; }
        // Goes through the bus rather than to the scheduler, so it can be sent with the scheduler
        // inactive or destroyed. Due times follow the fake clock, not the 0.016 passed here.
        static void Tick() { VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.016f, VQ::ScriptTimePoint()); }
        void TickAt(VQ::s64 ms)
        {
            SetNowMs(ms);
            Tick();
        }

        //! An event that records its name in the run log.
        std::unique_ptr<ScheduledEvent> MakeEvent(const std::string& name)
        {
            // The name is captured by copy, but the run log is reached through the fixture. Tests
            // hold these events in locals, so they are gone before TearDown starts.
            return std::make_unique<ScheduledEvent>([this, name] { m_runs.push_back(name); }, VQ::Name(name));
        }

        //! The logged lines of the stats command (the console also logs its echo).
        std::vector<std::string> StatsLines() const
        {
            std::vector<std::string> lines;
            for (const std::string& message : LoggedMessages())
            {
                // Searching backwards from position 0 can only match at the start, which makes
                // this a prefix test. The typed command has a dot after the component name, not a
                // double colon, so its text does not pass.
                if (message.rfind("EventSchedulerSystemComponent::", 0) == 0)
                {
                    lines.push_back(message);
                }
            }
            return lines;
        }

        std::unique_ptr<VQ::TimeSystem> m_time;
        // Can be null within a test: a callback may reset it in the middle of a tick.
        std::unique_ptr<VQ::EventSchedulerSystemComponent> m_scheduler;
        // One entry per run, in the order the callbacks ran, so a repeat shows up as a second
        // entry.
        std::vector<std::string> m_runs;
    };

    TEST_F(EventSchedulerFixture, DueEventsRunEarliestDeadlineFirst)
    {
        auto a = MakeEvent("A");
        auto b = MakeEvent("B");
        a->Enqueue(TimeMs{ 100 });
        SetNowMs(90);
        // Enqueued at 90 with a delay of 10, B is due at 100, the same moment as A. The deadline
        // lies one more interval past the due time, so it is the short interval that puts B first,
        // not the order of enqueueing.
        b->Enqueue(TimeMs{ 10 });
        EXPECT_EQ(b->GetEventName().GetStringView(), "B");
        EXPECT_TRUE(a->IsScheduled());
        EXPECT_EQ(m_scheduler->GetQueueSize(), 2u);

        TickAt(99);
        EXPECT_TRUE(m_runs.empty());
        TickAt(100); // both due; B's deadline 110 is before A's 200
        EXPECT_EQ(m_runs, (std::vector<std::string>{ "B", "A" }));
        EXPECT_FALSE(a->IsScheduled());
        EXPECT_FALSE(b->IsScheduled());
        // Both handles are back on the free list once their one-shot events have run.
        EXPECT_EQ(m_scheduler->GetFreeHandleCount(), 2u);

        TickAt(500);
        EXPECT_EQ(m_runs.size(), 2u) << "a one-shot event runs once";
    }

    TEST_F(EventSchedulerFixture, DelaysBelowOneRunOnTheNextTick)
    {
        for (VQ::s64 delay : { 0, -25 })
        {
            m_runs.clear();
            auto event = MakeEvent("now");
            event->Enqueue(TimeMs{ delay });
            // Even with no delay left, Enqueue does not call back by itself; the event waits for a
            // tick. The clock stays at 0 throughout, so the tick alone sets it off.
            EXPECT_TRUE(m_runs.empty());
            Tick();
            EXPECT_EQ(m_runs.size(), 1u) << delay;
        }
    }

    // The due time is the current time plus the delay, and here that sum does not fit in 64 bits.
    // Wrapped around, it would be negative and the event would be due at once; these tests require
    // that it stays in the queue instead.
    TEST_F(EventSchedulerFixture, DelaysPastTheEndOfTheClockNeverComeDue)
    {
        SetNowMs(10);
        auto event = MakeEvent("never");
        event->Enqueue(TimeMs{ std::numeric_limits<VQ::s64>::max() });
        // Slightly below the maximum still overflows: with the clock at 10, the sum ends 5 past
        // the largest value.
        m_scheduler->AddCallback(
            [this] { m_runs.push_back("callback"); }, VQ::Name("never"), TimeMs{ std::numeric_limits<VQ::s64>::max() - 5 });
        TickAt(11);
        // The furthest point SetNowMs can set without overflowing its own multiplication.
        TickAt(std::numeric_limits<VQ::s64>::max() / 1000);
        EXPECT_TRUE(m_runs.empty());
        EXPECT_TRUE(event->IsScheduled());
    }

    // The next delay is the interval less the lateness, and never below 0. Due at 100 and fired at
    // 130, the event waits 100 - 30 = 70 and is due at 200, so lateness does not add up. Fired at
    // 350 it would need 100 - 250, which is held at 0: it is due at 350 again, yet that tick runs
    // it only once.
    TEST_F(EventSchedulerFixture, AutoRequeueKeepsTheGridOfItsInterval)
    {
        struct Case
        {
            VQ::s64 m_firedAt;
            VQ::s64 m_nextDue;
        };
        // Interval 100 enqueued at 0: 30 late gives a delay of 70, 250 late a delay of 0.
        for (const Case& c : { Case{ 130, 200 }, Case{ 350, 350 } })
        {
            SetNowMs(0);
            m_runs.clear();
            auto event = MakeEvent("repeat");
            event->Enqueue(TimeMs{ 100 }, true);
            // Read after the enqueue, because the first case leaves an orphaned handle in the
            // queue and the second case then needs another one.
            const std::size_t handles = m_scheduler->GetHandleCount();
            TickAt(c.m_firedAt);
            ASSERT_EQ(m_runs.size(), 1u);
            EXPECT_TRUE(event->IsScheduled());
            EXPECT_EQ(static_cast<VQ::s64>(event->GetIntervalMs()), 100);
            // What is left is the time to the next due point, not the interval.
            EXPECT_EQ(static_cast<VQ::s64>(event->RemainingTimeInQueueMs()), c.m_nextDue - c.m_firedAt) << c.m_firedAt;
            // With a delay of 0 there is no waiting stretch to look at. For the other case, 20
            // remain at 180, and a tick at 199 must not run it yet.
            if (c.m_nextDue > c.m_firedAt)
            {
                SetNowMs(c.m_nextDue - 20);
                EXPECT_EQ(static_cast<VQ::s64>(event->RemainingTimeInQueueMs()), 20) << c.m_firedAt;
                TickAt(c.m_nextDue - 1);
                EXPECT_EQ(m_runs.size(), 1u) << c.m_firedAt;
            }
            TickAt(c.m_nextDue);
            EXPECT_EQ(m_runs.size(), 2u) << c.m_firedAt;
            EXPECT_EQ(m_scheduler->GetHandleCount(), handles) << "the requeued event keeps its handle";
            // Taking the event off the queue also ends its repeating, as the flag check below
            // shows.
            event->RemoveFromQueue();
            EXPECT_FALSE(event->GetAutoRequeue());
        }
    }

    TEST_F(EventSchedulerFixture, TimeInQueueAndRemainingTime)
    {
        auto event = MakeEvent("timed");
        // Asking is allowed before the event has ever been enqueued, and gives 0.
        EXPECT_EQ(static_cast<VQ::s64>(event->RemainingTimeInQueueMs()), 0);
        SetNowMs(10);
        // Enqueued at 10, it is due at 110: at 40 it has waited 30 and has 70 to go. No tick is
        // sent in this test, so the times come from the clock alone and the event stays queued to
        // the end.
        event->Enqueue(TimeMs{ 100 });
        SetNowMs(40);
        EXPECT_EQ(static_cast<VQ::s64>(event->TimeInQueueMs()), 30);
        EXPECT_EQ(static_cast<VQ::s64>(event->RemainingTimeInQueueMs()), 70);
        SetNowMs(109);
        EXPECT_EQ(static_cast<VQ::s64>(event->RemainingTimeInQueueMs()), 1);
        SetNowMs(110);
        EXPECT_EQ(static_cast<VQ::s64>(event->RemainingTimeInQueueMs()), 0);
    }

    // Removal is lazy. The event lets go of its handle, but the handle keeps its place in the
    // queue until its due time, when a tick finds no event behind it and puts it on the free list.
    // Queue size therefore counts orphaned handles too.
    TEST_F(EventSchedulerFixture, RemovedOrDestroyedEventsNeverRunAndTheirHandlesAreRecycled)
    {
        for (bool destroy : { false, true })
        {
            m_runs.clear();
            SetNowMs(0);
            auto event = MakeEvent("gone");
            // Repeating on purpose: an orphaned handle must not be queued again either.
            event->Enqueue(TimeMs{ 50 }, true);
            // Read after the enqueue, which in the second pass takes the handle freed by the
            // first.
            const std::size_t freeBefore = m_scheduler->GetFreeHandleCount();
            if (destroy)
            {
                event.reset();
            }
            else
            {
                event->RemoveFromQueue();
                EXPECT_FALSE(event->IsScheduled());
            }
            EXPECT_EQ(m_scheduler->GetQueueSize(), 1u) << "the orphaned handle waits for its time";
            TickAt(50);
            EXPECT_TRUE(m_runs.empty()) << destroy;
            EXPECT_EQ(m_scheduler->GetQueueSize(), 0u);
            EXPECT_EQ(m_scheduler->GetFreeHandleCount(), freeBefore + 1) << destroy;
        }
    }

    // A callback whose owner lets go of its event from inside it (a one-shot event of an object
    // destroyed by what the event does), with or without requeueing, runs to its end with its
    // own captures; the scheduler goes on with the others.
    TEST_F(EventSchedulerFixture, ACallbackThatDestroysItsOwnEventFinishesWithItsCaptures)
    {
        for (const bool autoRequeue : { false, true })
        {
            SCOPED_TRACE(autoRequeue);
            m_runs.clear();
            SetNowMs(0);
            // Statics, so the callback can still reach them if its captures are gone. The weak
            // pointer is asked first, and the captured token is read only if the string it points
            // to is still alive.
            static std::weak_ptr<std::string> s_watch;
            static bool s_alive = false;
            s_alive = false;
            auto token = std::make_shared<std::string>("captured");
            s_watch = token;
            std::unique_ptr<ScheduledEvent> event;
            // The closure gets the address of the owning pointer, because the event it will
            // destroy has not been made yet.
            std::unique_ptr<ScheduledEvent>* owner = &event;
            event = std::make_unique<ScheduledEvent>(
                [token, owner]
                {
                    owner->reset();
                    s_alive = !s_watch.expired() && *token == "captured";
                },
                VQ::Name("self"));
            // Drops the test's own reference. From here only the callback keeps the string alive,
            // so the weak pointer expires as soon as the captures are freed.
            token.reset();
            auto other = MakeEvent("other");
            event->Enqueue(TimeMs{ 10 }, autoRequeue);
            other->Enqueue(TimeMs{ 10 });
            TickAt(10);
            EXPECT_TRUE(s_alive) << "the callback's captures were freed while it ran";
            EXPECT_EQ(event, nullptr);
            EXPECT_EQ(m_runs, std::vector<std::string>{ "other" });
            // A repeating event would be due again at 10 + 10 = 20; the empty queue shows that
            // nothing was put back for the destroyed one.
            TickAt(20);
            EXPECT_EQ(m_scheduler->GetQueueSize(), 0u);
        }
    }

    TEST_F(EventSchedulerFixture, ScheduledAgainWhileWaitingOrRunningRunsOncePerSchedule)
    {
        // Rescheduling a waiting event moves it; the old entry is recycled, not run.
        auto moved = MakeEvent("moved");
        moved->Enqueue(TimeMs{ 10 });
        // The queue now holds two entries for one event, at 10 and at 30. The tick at 10 meets the
        // old one and must not run the event through it.
        moved->Requeue(TimeMs{ 30 });
        TickAt(10);
        EXPECT_TRUE(m_runs.empty());
        TickAt(30);
        EXPECT_EQ(m_runs, (std::vector<std::string>{ "moved" }));
        TickAt(100);
        EXPECT_EQ(m_runs.size(), 1u);

        // An event that requeues itself from its callback keeps its handle in the queue.
        m_runs.clear();
        int runs = 0;
        // The first two runs requeue and the third does not. Enqueued at 100, it runs at 120, 140
        // and 160, and the ticks at 180 and 200 find nothing. The steady handle count shows that
        // requeueing from inside the callback takes no new handle.
        ScheduledEvent self([&] { ++runs < 3 ? self.Requeue(TimeMs{ 20 }) : void(); }, VQ::Name("self"));
        self.Enqueue(TimeMs{ 20 });
        const std::size_t handles = m_scheduler->GetHandleCount();
        for (VQ::s64 t : { 120, 140, 160, 180, 200 })
        {
            TickAt(t);
            EXPECT_EQ(m_scheduler->GetHandleCount(), handles);
        }
        EXPECT_EQ(runs, 3);
        EXPECT_FALSE(self.IsScheduled());
    }

    TEST_F(EventSchedulerFixture, CallbacksAreOneShotAndTheirEventsAreRecycled)
    {
        m_scheduler->DumpStats({});
        const std::vector<std::string> zeros = {
            "EventSchedulerSystemComponent::HandleCount = 0", "EventSchedulerSystemComponent::FreeHandleCount = 0",
            "EventSchedulerSystemComponent::OwnedEventCount = 0", "EventSchedulerSystemComponent::FreeEventCount = 0",
            "EventSchedulerSystemComponent::QueueSize = 0",
        };
        EXPECT_EQ(StatsLines(), zeros);

        int calls = 0;
        // Once this has run, its handle and its event can be used again. That is why the dump
        // after the second callback shows one handle and one owned event rather than two, with
        // both free lists at 0.
        m_scheduler->AddCallback([&] { ++calls; }, VQ::Name("first"), TimeMs{ 5 });
        TickAt(5);
        TickAt(10);
        EXPECT_EQ(calls, 1);
        // Adds 10 rather than 1, so the total tells the callbacks apart: 11 means each ran once.
        m_scheduler->AddCallback([&] { calls += 10; }, VQ::Name("second"), TimeMs{ 0 });

        // Drops the lines of the first dump, so only the command's output is compared.
        m_logged.clear();
        EXPECT_TRUE(m_console->PerformCommand("EventSchedulerSystemComponent.DumpStats").IsSuccess());
        EXPECT_EQ(StatsLines(), (std::vector<std::string>{ "EventSchedulerSystemComponent::HandleCount = 1",
                                        "EventSchedulerSystemComponent::FreeHandleCount = 0",
                                        "EventSchedulerSystemComponent::OwnedEventCount = 1",
                                        "EventSchedulerSystemComponent::FreeEventCount = 0", "EventSchedulerSystemComponent::QueueSize = 1" }));
        Tick();
        EXPECT_EQ(calls, 11);

        m_logged.clear();
        m_logger->SetLogLevel(VQ::LogLevel::Warn);
        m_scheduler->DumpStats({});
        EXPECT_TRUE(StatsLines().empty()) << "stats are info-level";
    }

    TEST_F(EventSchedulerFixture, TheBudgetLeavesEventsForTheNextTickWhereTheyRunFirst)
    {
        ASSERT_TRUE(m_console->PerformCommand("bg_maxScheduledEventProcessTimeMs 5").IsSuccess());
        // Clears what the console logged for the command, so the count of one below is the
        // scheduler's warning alone.
        m_logged.clear();
        std::vector<std::unique_ptr<ScheduledEvent>> events;
        for (const char* name : { "one", "two", "three" })
        {
            events.push_back(std::make_unique<ScheduledEvent>(
                [this, name]
                {
                    m_runs.push_back(name);
                    // Each callback uses up 3 ms of the fake clock. Against a budget of 5, "two"
                    // still starts with 3 spent, but after it 6 are spent and "three" has to wait.
                    s_clockUs += 3000;
                },
                VQ::Name(name)));
        }
        events[0]->Enqueue(TimeMs{ 10 });
        events[1]->Enqueue(TimeMs{ 11 });
        events[2]->Enqueue(TimeMs{ 12 });
        auto late = MakeEvent("late");
        // Not yet due when the first tick ends at 26, so it is not among the events the warning
        // counts.
        late->Enqueue(TimeMs{ 40 });

        TickAt(20);
        EXPECT_EQ(m_runs, (std::vector<std::string>{ "one", "two" }));
        ASSERT_EQ(m_logged.size(), 1u);
        EXPECT_EQ(m_logged[0].m_level, VQ::LogLevel::Warn);
        EXPECT_EQ(m_logged[0].m_message, "Failed to trigger all pending scheduled events, 1 events remain on the pending queue");

        // "three" is left from the previous tick and goes ahead of "late". It uses 3 of the 5 ms,
        // so "late" still fits into the same tick.
        TickAt(60);
        EXPECT_EQ(m_runs, (std::vector<std::string>{ "one", "two", "three", "late" }));
    }

    TEST_F(EventSchedulerFixture, ABudgetBelowOneNeverStallsTheQueue)
    {
        // Typed at the console, a negative budget would otherwise be spent before the first event of
        // every tick: nothing would run again, and every tick would warn.
        ASSERT_TRUE(m_console->PerformCommand("bg_maxScheduledEventProcessTimeMs -1").IsSuccess());
        // Empties the log of the command's own lines; whatever is there at the end comes from the
        // ticks.
        m_logged.clear();
        auto first = MakeEvent("first");
        auto second = MakeEvent("second");
        first->Enqueue(TimeMs{ 5 });
        second->Enqueue(TimeMs{ 6 });
        TickAt(10);
        EXPECT_EQ(m_runs, (std::vector<std::string>{ "first", "second" }));
        EXPECT_TRUE(m_logged.empty());
    }

    TEST_F(EventSchedulerFixture, DeactivateDropsEverythingAndDetachesCallerEvents)
    {
        auto event = MakeEvent("dropped");
        event->Enqueue(TimeMs{ 10 }, true);
        m_scheduler->AddCallback([this] { m_runs.push_back("callback"); }, VQ::Name("callback"), TimeMs{ 10 });
        m_scheduler->Deactivate();
        // Deactivating reaches into events the caller owns and unlinks them, so none keeps
        // pointing at a handle that has been released.
        EXPECT_FALSE(event->IsScheduled());
        EXPECT_EQ(m_scheduler->GetHandleCount(), 0u);
        EXPECT_EQ(m_scheduler->GetQueueSize(), 0u);
        TickAt(20);
        event->RemoveFromQueue(); // must not touch the released pool

        // Scheduled while inactive: it waits, since the tick no longer reaches the scheduler.
        event->Enqueue(TimeMs{ 5 });
        TickAt(30);
        EXPECT_TRUE(m_runs.empty());
        // The entry made while inactive was due at 25 and is kept through activation, so the tick
        // at 40 runs it. The single entry in the log shows that the schedule from before the
        // shutdown did not come back.
        m_scheduler->Activate();
        TickAt(40);
        EXPECT_EQ(m_runs, (std::vector<std::string>{ "dropped" }));
    }

    // Shutting the scheduler down from one of its own callbacks (a "quit after" timer)
    // releases the pools while the tick still runs that callback's handle and event.
    TEST_F(EventSchedulerFixture, DeactivatingFromACallbackDropsTheRestOfTheTickSafely)
    {
        // Read by the callback after it deactivated the scheduler, through statics only,
        // so that the check itself touches nothing the release may have freed.
        static VQ::EventSchedulerSystemComponent* s_scheduler;
        static std::weak_ptr<std::string> s_captured;
        static bool s_capturesAliveAfterDeactivate;
        s_scheduler = m_scheduler.get();
        s_capturesAliveAfterDeactivate = false;

        auto event = MakeEvent("caller-owned");
        event->Enqueue(TimeMs{ 10 });
        auto captured = std::make_shared<std::string>("captured by the running callback");
        s_captured = captured;
        // The string is moved into the closure, leaving the test without a reference. It expires
        // when the last copy of the closure is destroyed, which must be after the callback returns
        // but before the tick is over.
        m_scheduler->AddCallback(
            [captured = std::move(captured)] {
                s_scheduler->Deactivate();
                s_capturesAliveAfterDeactivate = !s_captured.expired();
            },
            VQ::Name("quit"), TimeMs{ 5 });
        // Due by the same tick but with a later deadline than "quit" (16 against 10), so it is
        // still pending when the pools are released.
        m_scheduler->AddCallback([this] { m_runs.push_back("same tick"); }, VQ::Name("same tick"), TimeMs{ 8 });
        TickAt(20);
        EXPECT_TRUE(s_capturesAliveAfterDeactivate) << "the running callback was destroyed under itself";
        EXPECT_TRUE(s_captured.expired()) << "the released callback still holds what it captured";
        EXPECT_TRUE(m_runs.empty());
        EXPECT_FALSE(event->IsScheduled());
        EXPECT_EQ(m_scheduler->GetHandleCount(), 0u);
        EXPECT_EQ(m_scheduler->GetQueueSize(), 0u);

        // The scheduler can be used again after such a shutdown, and the caller's event can be
        // enqueued anew: due at 25, run at 30.
        m_scheduler->Activate();
        event->Enqueue(TimeMs{ 5 });
        TickAt(30);
        EXPECT_EQ(m_runs, (std::vector<std::string>{ "caller-owned" }));
    }

    TEST_F(EventSchedulerFixture, DestroyingTheSchedulerFromACallbackEndsTheTickSafely)
    {
        // An application that shuts down from a scheduled callback destroys the scheduler under
        // its own tick: the rest of the tick must touch neither the scheduler nor its pools.
        for (const bool quitByCallerEvent : { false, true })
        {
            // The first pass ended with the scheduler destroyed, so the second needs a new one.
            if (!m_scheduler)
            {
                m_scheduler = std::make_unique<VQ::EventSchedulerSystemComponent>();
                m_scheduler->Activate();
            }
            m_runs.clear();
            auto later = MakeEvent("later");
            later->Enqueue(TimeMs{ 10 });
            ScheduledEvent quit([this] { m_scheduler.reset(); }, VQ::Name("quit"));
            if (quitByCallerEvent)
            {
                // Repeating, so that after the callback returns the tick would have an event to
                // queue again, in a scheduler that no longer exists.
                quit.Enqueue(TimeMs{ 5 }, true);
            }
            else
            {
                m_scheduler->AddCallback([this] { m_scheduler.reset(); }, VQ::Name("quit"), TimeMs{ 5 });
            }
            m_scheduler->AddCallback([this] { m_runs.push_back("same tick"); }, VQ::Name("same tick"), TimeMs{ 8 });
            // The clock is not set back between passes. The second starts at 20, its events are
            // due at 25, 28 and 30, and the tick comes at 120.
            TickAt(20 + (quitByCallerEvent ? 100 : 0));
            EXPECT_FALSE(m_scheduler) << quitByCallerEvent;
            EXPECT_TRUE(m_runs.empty()) << quitByCallerEvent;
            // The caller's events outlive the scheduler, so its destruction has to detach them as
            // well as clear the registered interface.
            EXPECT_FALSE(later->IsScheduled()) << quitByCallerEvent;
            EXPECT_FALSE(quit.IsScheduled()) << quitByCallerEvent;
            EXPECT_EQ(VQ::Interface<VQ::IEventScheduler>::Get(), nullptr) << quitByCallerEvent;
        }
    }

    TEST_F(EventSchedulerFixture, ATickRunFromACallbackNeverRecyclesTheRunningHandleTwice)
    {
        // A callback that schedules its own event again and then ticks the scheduler itself lets
        // the inner tick run and recycle the very handle the outer tick is still running; the
        // callback may even hand that handle to another event before it returns.
        for (const bool handOutAgain : { false, true })
        {
            SCOPED_TRACE(handOutAgain ? "handle handed out again" : "handle left free");
            m_runs.clear();
            auto bystander = MakeEvent("bystander");
            // Stops the recursion: without it each run would schedule itself and tick again
            // without end.
            bool nested = false;
            ScheduledEvent reentrant(
                [&] {
                    m_runs.push_back("reentrant");
                    if (nested)
                    {
                        return;
                    }
                    nested = true;
                    // A delay of 0 makes the event due at once, so the inner tick below runs it a
                    // second time while the first run is still on the stack.
                    m_scheduler->AddEvent(&reentrant, TimeMs{ 0 });
                    Tick();
                    if (handOutAgain)
                    {
                        // Enqueued and dropped at once, this leaves an orphaned entry due at 15 in
                        // the queue when the outer tick resumes. The tick at 20 has to drain it
                        // too.
                        bystander->Enqueue(TimeMs{ 5 });
                        bystander->RemoveFromQueue();
                    }
                },
                VQ::Name("reentrant"));
            SetNowMs(0);
            reentrant.Enqueue(TimeMs{ 5 });
            TickAt(10);
            EXPECT_EQ(m_runs, (std::vector<std::string>{ "reentrant", "reentrant" }));

            // Two events scheduled afterwards must get two handles of their own and both run.
            m_runs.clear();
            auto first = MakeEvent("first");
            auto second = MakeEvent("second");
            first->Enqueue(TimeMs{ 5 });
            second->Enqueue(TimeMs{ 6 });
            TickAt(20);
            EXPECT_EQ(m_runs, (std::vector<std::string>{ "first", "second" }));
            // With nothing scheduled, each handle must be free exactly once. If one were listed
            // twice, two events could be given the same handle and only one of them would run.
            EXPECT_EQ(m_scheduler->GetFreeHandleCount(), m_scheduler->GetHandleCount()) << "a handle sits twice on the free list";
            EXPECT_EQ(m_scheduler->GetQueueSize(), 0u);
        }
    }

    TEST_F(EventSchedulerFixture, HandlesOfForeignOrMissingEventsDoNotRunThem)
    {
        auto event = MakeEvent("foreign");
        // Handles built directly, outside the scheduler's pool. With no event behind it, Notify
        // has nothing to run and returns false.
        VQ::ScheduledEventHandle orphan(TimeMs{ 0 }, TimeMs{ 0 }, nullptr, false);
        EXPECT_FALSE(orphan.Notify());

        // This handle points at the event, but the event was never enqueued and does not point
        // back. Notify requires the link to hold both ways, so it warns and does not run the
        // callback.
        VQ::ScheduledEventHandle stranger(TimeMs{ 0 }, TimeMs{ 0 }, event.get(), false);
        m_logger->SetLogLevel(VQ::LogLevel::Warn);
        EXPECT_FALSE(stranger.Notify());
        EXPECT_TRUE(m_runs.empty());
        EXPECT_EQ(LoggedMessages(),
            (std::vector<std::string>{ "ScheduledEventHandle event pointer doesn't match to the pointer of handle to the event." }));

        stranger.Clear();
        EXPECT_EQ(stranger.GetScheduledEvent(), nullptr);
    }

    TEST(EventSchedulerAbsent, EventsStayUnscheduledWithoutAScheduler)
    {
        // Makes sure that no earlier test has left a scheduler registered, which would make the
        // checks below meaningless.
        ASSERT_EQ(VQ::Interface<VQ::IEventScheduler>::Get(), nullptr);
        int runs = 0;
        ScheduledEvent event([&] { ++runs; }, VQ::Name());
        event.Enqueue(TimeMs{ 0 });
        event.Requeue(TimeMs{ 5 });
        event.Requeue();
        EXPECT_FALSE(event.IsScheduled());
        // Notify on the event calls the function directly and needs no scheduler. The count of 1
        // is from this call, so the enqueue and both requeues ran nothing.
        event.Notify();
        EXPECT_EQ(runs, 1);
    }
} // namespace
