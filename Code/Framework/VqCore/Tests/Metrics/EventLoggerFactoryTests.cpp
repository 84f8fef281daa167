/*
 * Checks with GoogleTest how an event logger factory keeps loggers by id, and how the Utility
 * functions find a logger there and record into it. Stub loggers write down the calls that reach
 * them and count their deletions through a pointer to the test's own counter, so a test can tell
 * an owned logger from a borrowed one. The harder cases call back into the factory from a logger's
 * destructor, from a visitor, or from another thread while a record is open. Calls that could
 * block for good run in a child process, so a hang fails one test instead of stopping the run. The
 * last two tests hand the factory to shared matrices as sets of small functions.
 */
#include <VqCore/Interface/Interface.h>
#include <VqCore/Metrics/EventLoggerFactoryImpl.h>
#include <VqCore/Metrics/EventLoggerUtils.h>

#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    using namespace VQ::Metrics;

    //! Remembers its name and what was recorded; counts its destruction.
    class StubLogger : public IEventLogger
    {
    public:
        // The counter belongs to the test and must outlive the logger, since the destructor writes
        // through it. Null means that nobody counts this logger.
        explicit StubLogger(std::string name, int* destroyed = nullptr)
            : m_name(std::move(name))
            , m_destroyed(destroyed)
        {
        }
        ~StubLogger() override
        {
            if (m_destroyed)
            {
                ++*m_destroyed;
            }
        }

        void SetName(std::string_view name) override { m_name = name; }
        std::string_view GetName() const override { return m_name; }
        void Flush() override { m_recorded += "flush;"; }
        // Each record method notes a letter of its own and upper and lower case differ, so "B" is
        // the begin of a duration and "b" the start of an async event. A record sent to the wrong
        // method therefore shows up in m_recorded.
        ResultOutcome RecordDurationEventBegin(const DurationArgs&) override { return Note("B"); }
        ResultOutcome RecordDurationEventEnd(const DurationArgs&) override { return Note("E"); }
        ResultOutcome RecordCompleteEvent(const CompleteArgs&) override { return Note("X"); }
        ResultOutcome RecordInstantEvent(const InstantArgs&) override { return Note("i"); }
        ResultOutcome RecordCounterEvent(const CounterArgs&) override { return Note("C"); }
        ResultOutcome RecordAsyncEventStart(const AsyncArgs&) override { return Note("b"); }
        ResultOutcome RecordAsyncEventInstant(const AsyncArgs&) override { return Note("n"); }
        ResultOutcome RecordAsyncEventEnd(const AsyncArgs&) override { return Note("e"); }

        std::string m_recorded;

    private:
        // Appends the phase and a semicolon, so m_recorded keeps the order of calls as well as
        // their kind: an instant event followed by a flush reads "i;flush;".
        ResultOutcome Note(const char* phase)
        {
            m_recorded += phase;
            m_recorded += ';';
            return ResultOutcome::Success();
        }

        std::string m_name;
        int* m_destroyed;
    };

    // Collects names in the order of the visit. The name is added before the count is compared, so
    // stopAfter = 1 gives one name and then ends the visit; the default SIZE_MAX lets it run to
    // the end. The names are copied into strings and stay valid after their loggers are gone.
    std::vector<std::string> VisitedNames(const IEventLoggerFactory& factory, size_t stopAfter = SIZE_MAX)
    {
        std::vector<std::string> names;
        factory.VisitEventLoggers(
            [&names, stopAfter](IEventLogger& logger)
            {
                names.emplace_back(logger.GetName());
                return names.size() < stopAfter;
            });
        return names;
    }

    TEST(EventLoggerFactory, LoggersAreVisitedInIdOrderUntilTheVisitorStops)
    {
        EventLoggerFactoryImpl factory;
        // The ids go in as 9, 2, 5, an order that is neither sorted nor reversed, so the expected
        // 2, 5, 9 can come only from ordering by id and not from the order of registration.
        for (VQ::u32 id : { 9u, 2u, 5u })
        {
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(id), std::make_unique<StubLogger>(std::to_string(id))).IsSuccess());
        }
        EXPECT_EQ((std::vector<std::string>{ "2", "5", "9" }), VisitedNames(factory));
        EXPECT_EQ((std::vector<std::string>{ "2" }), VisitedNames(factory, 1));
        EXPECT_TRUE(factory.IsRegistered(EventLoggerId(5)));
        // Id 4 lies between two registered ids and id 10 above the highest, so a search that stops
        // at the nearest entry, or runs past the last one, would give a wrong answer here.
        EXPECT_FALSE(factory.IsRegistered(EventLoggerId(4)));
        EXPECT_EQ(nullptr, factory.FindEventLogger(EventLoggerId(10)));
    }

    TEST(EventLoggerFactory, ARefusedLoggerComesBackUndeleted)
    {
        EventLoggerFactoryImpl factory;
        int destroyed = 0;
        ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(5), std::make_unique<StubLogger>("first", &destroyed)).IsSuccess());
        // The id is taken, so the outcome carries the logger back as its error. As `refused` holds
        // that pointer until the test ends, the count must still be 0 below, and the first logger
        // must still be the one found under id 5.
        auto refused = factory.RegisterEventLogger(EventLoggerId(5), std::make_unique<StubLogger>("second", &destroyed));
        ASSERT_FALSE(refused.IsSuccess());
        ASSERT_NE(nullptr, refused.GetError());
        EXPECT_EQ("second", refused.GetError()->GetName());
        EXPECT_EQ(0, destroyed);
        EXPECT_EQ("first", factory.FindEventLogger(EventLoggerId(5))->GetName());

        StubLogger borrowed("borrowed");
        // The overload taking a reference answers with a plain bool, as there is no ownership to
        // hand back.
        EXPECT_FALSE(factory.RegisterEventLogger(EventLoggerId(5), borrowed));
        // Id 6 is free, so here it is the null pointer that is refused and not the id.
        EXPECT_FALSE(factory.RegisterEventLogger(EventLoggerId(6), std::unique_ptr<IEventLogger>()).IsSuccess());
    }

    TEST(EventLoggerFactory, OnlyOwnedLoggersAreDeleted)
    {
        int destroyed = 0;
        // Declared outside the block, so it outlives the factory that borrows it. Its own
        // destructor adds to the counter only when the test returns, after the last check.
        StubLogger borrowed("borrowed", &destroyed);
        {
            EventLoggerFactoryImpl factory;
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(1), borrowed));
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(2), std::make_unique<StubLogger>("owned", &destroyed)).IsSuccess());
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(3), std::make_unique<StubLogger>("kept", &destroyed)).IsSuccess());
            EXPECT_TRUE(factory.UnregisterEventLogger(EventLoggerId(1)));
            // Unregistering the borrowed logger leaves the count at 0, while unregistering the
            // owned one raises it to 1 before the call returns. A second unregister of id 2 finds
            // nothing and answers false.
            EXPECT_EQ(0, destroyed);
            EXPECT_TRUE(factory.UnregisterEventLogger(EventLoggerId(2)));
            EXPECT_EQ(1, destroyed);
            EXPECT_FALSE(factory.UnregisterEventLogger(EventLoggerId(2)));
        }
        // The factory's destruction deletes the logger it still owns.
        EXPECT_EQ(2, destroyed);
    }

    // A logger the factory owns may use that factory while it is being deleted (a logger that
    // tears down loggers it registered, or hands its work to a new one): the unregistering that
    // deletes it must not be walking its list at that moment.
    TEST(EventLoggerFactory, ALoggerBeingDeletedMayUseTheFactory)
    {
        // Runs a given action on the factory from its destructor, which puts that action in the
        // middle of the unregister call that deletes the logger.
        class ReentrantLogger : public StubLogger
        {
        public:
            ReentrantLogger(EventLoggerFactoryImpl& factory, std::function<void(EventLoggerFactoryImpl&)> onDelete)
                : StubLogger("2")
                , m_factory(factory)
                , m_onDelete(std::move(onDelete))
            {
            }
            // The body of a destructor runs before the members are destroyed, so the function and
            // the factory reference can still be used here.
            ~ReentrantLogger() override { m_onDelete(m_factory); }

        private:
            EventLoggerFactoryImpl& m_factory;
            std::function<void(EventLoggerFactoryImpl&)> m_onDelete;
        };
        struct Case
        {
            const char* m_name;
            std::function<void(EventLoggerFactoryImpl&)> m_onDelete;
            // Names expected in the factory afterwards, in id order. Logger 2 is in none of these
            // lists, since it is the one being deleted.
            std::vector<std::string> m_left;
        };
        // The last case fixes the order inside the unregister: the entry of id 2 must be gone from
        // the list before its logger is deleted, otherwise the lookup would return a logger whose
        // destructor is already running.
        const Case cases[] = {
            { "unregister another", [](EventLoggerFactoryImpl& f) { EXPECT_TRUE(f.UnregisterEventLogger(EventLoggerId(9))); }, { "5" } },
            { "register many",
                [](EventLoggerFactoryImpl& f) {
                    // Forty additions, ids 100 to 139, make it likely that the factory's storage
                    // has to grow while the outer unregister has not yet returned.
                    for (VQ::u32 id = 100; id < 140; ++id)
                    {
                        EXPECT_TRUE(f.RegisterEventLogger(EventLoggerId(id), std::make_unique<StubLogger>(std::to_string(id))).IsSuccess());
                    }
                },
                [] {
                    // Loggers 5 and 9 stay and the forty new ones follow them, 42 names in all.
                    // The new ids are higher than 9, so appending them keeps the list in id order.
                    std::vector<std::string> left{ "5", "9" };
                    for (VQ::u32 id = 100; id < 140; ++id)
                    {
                        left.push_back(std::to_string(id));
                    }
                    return left;
                }() },
            { "ask for itself", [](EventLoggerFactoryImpl& f) { EXPECT_EQ(nullptr, f.FindEventLogger(EventLoggerId(2))); }, { "5", "9" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            EventLoggerFactoryImpl factory;
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(2), std::make_unique<ReentrantLogger>(factory, c.m_onDelete)).IsSuccess());
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(5), std::make_unique<StubLogger>("5")).IsSuccess());
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(9), std::make_unique<StubLogger>("9")).IsSuccess());
            // The action of the case runs inside this call. The list is compared only after it
            // returns, so both the outer unregister and the nested calls have taken effect.
            EXPECT_TRUE(factory.UnregisterEventLogger(EventLoggerId(2)));
            EXPECT_EQ(c.m_left, VisitedNames(factory));
        }
    }

    // The factory's own destruction deletes its loggers one by one; a logger whose destructor uses the factory then
    // meets a factory that still works, and whatever it registers there is deleted too.
    TEST(EventLoggerFactory, ALoggerDeletedWithTheFactoryMayUseIt)
    {
        // Differs from the logger of the test before in that the action also gets the deletion
        // counter, so loggers registered during the factory's destruction can be counted too.
        class ReentrantLogger : public StubLogger
        {
        public:
            ReentrantLogger(EventLoggerFactoryImpl& factory, std::function<void(EventLoggerFactoryImpl&, int&)> onDelete, int& destroyed)
                : StubLogger("2", &destroyed)
                , m_factory(factory)
                , m_onDelete(std::move(onDelete))
                , m_counter(destroyed)
            {
            }
            // Runs the action first; the base destructor then counts this logger. The counter is
            // reached through a reference to the test's variable, which outlives the factory.
            ~ReentrantLogger() override { m_onDelete(m_factory, m_counter); }

        private:
            EventLoggerFactoryImpl& m_factory;
            std::function<void(EventLoggerFactoryImpl&, int&)> m_onDelete;
            int& m_counter;
        };
        struct Case
        {
            const char* m_name;
            std::function<void(EventLoggerFactoryImpl&, int&)> m_onDelete;
            // Deletions expected once the factory is gone: 3 for loggers 2, 5 and 9, and 43 when
            // the destructor of logger 2 registers forty more.
            int m_destroyed;
        };
        // The first case ignores the answer of the unregister: whether logger 9 is still there
        // depends on the order in which the factory deletes its loggers, and the total is 3 either
        // way.
        const Case cases[] = {
            { "unregister another", [](EventLoggerFactoryImpl& f, int&) { f.UnregisterEventLogger(EventLoggerId(9)); }, 3 },
            { "register many",
                [](EventLoggerFactoryImpl& f, int& destroyed) {
                    for (VQ::u32 id = 100; id < 140; ++id)
                    {
                        EXPECT_TRUE(f.RegisterEventLogger(EventLoggerId(id), std::make_unique<StubLogger>(std::to_string(id), &destroyed)).IsSuccess());
                    }
                },
                43 },
            { "visit the rest", [](EventLoggerFactoryImpl& f, int&) { VisitedNames(f); }, 3 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Lives outside the block because the loggers write to it while the factory is
            // destroyed at the closing brace.
            int destroyed = 0;
            {
                EventLoggerFactoryImpl factory;
                ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(2), std::make_unique<ReentrantLogger>(factory, c.m_onDelete, destroyed)).IsSuccess());
                ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(5), std::make_unique<StubLogger>("5", &destroyed)).IsSuccess());
                ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(9), std::make_unique<StubLogger>("9", &destroyed)).IsSuccess());
            }
            EXPECT_EQ(c.m_destroyed, destroyed);
        }
    }

    // A visitor runs with the factory's lock held and may use the factory: every call of the table, made while
    // logger 5 of 2, 5 and 9 is visited, finishes, and the visit goes on by id from the logger it was at.
    TEST(EventLoggerFactory, AVisitorMayUseTheFactoryItVisits)
    {
        struct Case
        {
            const char* m_name;
            // Gets the owning pointer itself and not just the factory, so that a case can destroy
            // the factory from inside its visit by resetting the pointer.
            std::function<void(std::unique_ptr<EventLoggerFactoryImpl>&, int& destroyed)> m_atFive;
            std::vector<std::string> m_visited;
            int m_destroyedAfterVisit;
        };
        // The visit continues by id and not by position. Logger 5 may unregister itself and 9 is
        // still reached, whereas 9 unregistered from there is not visited any more. When the
        // factory is destroyed the visit ends after 5, with its three loggers deleted by the time
        // the visit has returned.
        const Case cases[] = {
            { "ask", [](auto& f, int&) { EXPECT_TRUE(f->IsRegistered(EventLoggerId(9))); EXPECT_NE(nullptr, f->FindEventLogger(EventLoggerId(2))); },
                { "2", "5", "9" }, 0 },
            { "visit again", [](auto& f, int&) { EXPECT_EQ((std::vector<std::string>{ "2", "5", "9" }), VisitedNames(*f)); },
                { "2", "5", "9" }, 0 },
            { "register above and below",
                [](auto& f, int& destroyed) {
                    // Id 7 lies ahead of the visit, which is at 5, so it is still reached; id 3
                    // lies behind and is not. That gives 2, 5, 7, 9.
                    EXPECT_TRUE(f->RegisterEventLogger(EventLoggerId(7), std::make_unique<StubLogger>("7", &destroyed)).IsSuccess());
                    EXPECT_TRUE(f->RegisterEventLogger(EventLoggerId(3), std::make_unique<StubLogger>("3", &destroyed)).IsSuccess());
                },
                { "2", "5", "7", "9" }, 0 },
            { "unregister itself", [](auto& f, int&) { EXPECT_TRUE(f->UnregisterEventLogger(EventLoggerId(5))); }, { "2", "5", "9" }, 1 },
            { "unregister another", [](auto& f, int&) { EXPECT_TRUE(f->UnregisterEventLogger(EventLoggerId(9))); }, { "2", "5" }, 1 },
            { "destroy the factory", [](auto& f, int&) { f.reset(); }, { "2", "5" }, 3 },
            { "destroy the factory after a visit of its own failed",
                [](auto& f, int&) {
                    // The inner visit throws at its first logger and the exception leaves through
                    // the factory while the outer visit is still running. The outer visit must
                    // nevertheless notice that the factory is destroyed by the next statement, and
                    // end without reaching 9.
                    EXPECT_THROW(f->VisitEventLoggers([](IEventLogger&) -> bool { throw std::runtime_error("visitor failed"); }), std::runtime_error);
                    f.reset();
                },
                { "2", "5" }, 3 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Builds a new factory, visits it and returns what was seen together with the factory.
            // It is called twice for each case, once in the child process and once in this one, so
            // it keeps no state between calls.
            auto visit = [&c](int& destroyed) {
                auto factory = std::make_unique<EventLoggerFactoryImpl>();
                for (VQ::u32 id : { 9u, 2u, 5u })
                {
                    // An ASSERT cannot stand here: it returns without a value, and this lambda
                    // returns a pair.
                    EXPECT_TRUE(factory->RegisterEventLogger(EventLoggerId(id), std::make_unique<StubLogger>(std::to_string(id), &destroyed)).IsSuccess());
                }
                std::vector<std::string> visited;
                // Taken before the visit because the visitor may empty the owning pointer. In
                // those cases the reference dangles afterwards and must not be used again.
                const IEventLoggerFactory& visitedFactory = *factory;
                visitedFactory.VisitEventLoggers([&](IEventLogger& logger) {
                    // The name is copied before the case acts, as the action may delete the logger
                    // it came from.
                    visited.emplace_back(logger.GetName());
                    if (visited.back() == "5")
                    {
                        c.m_atFive(factory, destroyed);
                    }
                    // The visitor never asks to stop, so a list that ends early, such as 2, 5, is
                    // the doing of the factory.
                    return true;
                });
                // The pointer is null here if the case destroyed the factory. Otherwise the
                // factory moves to the caller with its remaining loggers, which keeps them out of
                // the deletion count for now.
                return std::make_pair(visited, std::move(factory));
            };
            // A call that waits for the lock the visit holds would hang: the child process gives up after a while.
            ASSERT_EXIT(
                {
                    alarm(20);
                    int destroyed = 0;
                    visit(destroyed);
                    std::_Exit(0);
                },
                testing::ExitedWithCode(0), "")
                << "the visit did not finish";
            // The child only proves that the visit finishes: it exits with 0 whatever its
            // expectations found, and nothing it counted comes back. The visit is therefore
            // repeated in this process to compare the results. The counter is declared before the
            // factory so that it outlives the loggers writing to it.
            int destroyed = 0;
            auto [visited, factory] = visit(destroyed);
            EXPECT_EQ(c.m_visited, visited);
            EXPECT_EQ(c.m_destroyedAfterVisit, destroyed);
            if (factory)
            {
                // The factory works as before after the visit.
                EXPECT_TRUE(factory->RegisterEventLogger(EventLoggerId(1), std::make_unique<StubLogger>("1", &destroyed)).IsSuccess());
                // Id 1 is lower than the ids used by the cases, so the new logger has to come
                // first.
                EXPECT_EQ("1", VisitedNames(*factory).front());
            }
        }
    }

    TEST(EventLoggerUtility, RecordsReachTheLoggerOfTheirIdAndPhase)
    {
        EventLoggerFactoryImpl factory;
        StubLogger logger("stub");
        ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(3), logger));

        // The phase selects the method of the logger and the argument structure has to match it:
        // DurationEnd arrives as "E", Complete as "X" and AsyncInstant as "n".
        EXPECT_TRUE(Utility::RecordEvent(EventLoggerId(3), EventPhase::DurationEnd, DurationArgs{}, &factory).IsSuccess());
        EXPECT_TRUE(Utility::RecordEvent(EventLoggerId(3), EventPhase::Complete, CompleteArgs{}, &factory).IsSuccess());
        EXPECT_TRUE(Utility::RecordEvent(EventLoggerId(3), EventPhase::AsyncInstant, AsyncArgs{}, &factory).IsSuccess());
        EXPECT_TRUE(Utility::RecordInstantEvent(EventLoggerId(3), InstantArgs{}, &factory).IsSuccess());
        Utility::Flush(EventLoggerId(3), &factory);
        // Nothing is registered under id 4, so this flush reaches no logger; the expected text
        // holds a single "flush;".
        Utility::Flush(EventLoggerId(4), &factory);
        EXPECT_EQ("E;X;n;i;flush;", logger.m_recorded);
    }

    TEST(EventLoggerUtility, FailuresNameWhatWasMissingOrMismatched)
    {
        EventLoggerFactoryImpl factory;
        StubLogger logger("stub");
        ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(3), logger));

        // DurationBegin needs DurationArgs. The message names the phase by its letter, 'B', and
        // the structure by its type.
        const auto mismatch = Utility::RecordEvent(EventLoggerId(3), EventPhase::DurationBegin, CompleteArgs{}, &factory);
        ASSERT_FALSE(mismatch.IsSuccess());
        EXPECT_EQ("Event phase type 'B' is not compatible with the CompleteArgs event structure", std::string_view(mismatch.GetError()));
        EXPECT_FALSE(Utility::RecordEvent(EventLoggerId(3), EventPhase::FlowStart, AsyncArgs{}, &factory).IsSuccess());

        const auto missing = Utility::RecordInstantEvent(EventLoggerId(42), InstantArgs{}, &factory);
        ASSERT_FALSE(missing.IsSuccess());
        EXPECT_EQ("EventLogger with Id 42 is not registered found with the EventLoggerFactory. Cannot record instant event",
                  std::string_view(missing.GetError()));
        // The refused records must not have reached the logger in part, so its text is still empty
        // after the failures above.
        EXPECT_TRUE(logger.m_recorded.empty());

        // Without a factory argument the function falls back to the one registered globally. The
        // check is made only when this process has none, since with one registered the message
        // would be a different one.
        if (!VQ::Interface<IEventLoggerFactory>::Get())
        {
            const auto noFactory = Utility::RecordAsyncEventEnd(EventLoggerId(3), AsyncArgs{});
            ASSERT_FALSE(noFactory.IsSuccess());
            EXPECT_EQ("Cannot record async end event. There is no globally registered Event Logger Factory with the "
                      "VQ::Interface<IEventLoggerFactory>",
                      std::string_view(noFactory.GetError()));
        }
    }
    //! Holds an instant event open until told to finish it.
    class HeldLogger : public StubLogger
    {
    public:
        HeldLogger(int* destroyed, std::atomic<bool>& entered, std::atomic<bool>& finish)
            : StubLogger("held", destroyed)
            , m_entered(entered)
            , m_finish(finish)
        {
        }
        ResultOutcome RecordInstantEvent(const InstantArgs&) override
        {
            // Only the flags, which outlive this logger, are touched once the event is open.
            std::atomic<bool>& finish = m_finish;
            // Tells the test that the record is open. The test unregisters the logger only after
            // seeing this, so the unregister is sure to meet a logger in use.
            m_entered = true;
            while (!finish)
            {
                std::this_thread::yield();
            }
            return ResultOutcome::Success();
        }

    private:
        std::atomic<bool>& m_entered;
        std::atomic<bool>& m_finish;
    };

    TEST(EventLoggerUtility, ALoggerUnregisteredWhileItRecordsOutlivesTheRecord)
    {
        // An owned logger must not be deleted while it records, and for a borrowed one the
        // unregister must not return while it records. The same steps check both.
        for (const bool owned : { true, false })
        {
            SCOPED_TRACE(owned ? "owned" : "registered by reference");
            EventLoggerFactoryImpl factory;
            int destroyed = 0;
            std::atomic<bool> entered{ false };
            std::atomic<bool> finish{ false };
            std::atomic<bool> unregistered{ false };
            // When the factory takes ownership this pointer is empty afterwards. In the other case
            // it keeps the logger until the end of the iteration, after both threads have been
            // joined.
            auto logger = std::make_unique<HeldLogger>(&destroyed, entered, finish);
            if (owned)
            {
                ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(7), std::unique_ptr<IEventLogger>(std::move(logger))).IsSuccess());
            }
            else
            {
                ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(7), *logger));
            }

            // A plain bool is enough: the recorder writes it and this thread reads it only after
            // the join.
            bool recorded = false;
            std::thread recorder([&] { recorded = Utility::RecordInstantEvent(EventLoggerId(7), InstantArgs{}, &factory).IsSuccess(); });
            while (!entered)
            {
                std::this_thread::yield();
            }
            // Needs a thread of its own, because for a borrowed logger the call waits for the
            // record to end, and the record ends only when this thread sets `finish`.
            std::thread unregisterer(
                [&]
                {
                    EXPECT_TRUE(factory.UnregisterEventLogger(EventLoggerId(7)));
                    unregistered = true;
                });
            // Gives the unregister time to delete the logger or to return too early. Both values
            // are then copied before `finish` is set, because from that moment on deleting and
            // returning are allowed.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const int destroyedWhileRecording = destroyed;
            const bool returnedWhileRecording = unregistered;
            finish = true;
            recorder.join();
            unregisterer.join();

            EXPECT_TRUE(recorded);
            EXPECT_EQ(0, destroyedWhileRecording);
            // The owner of a borrowed logger may free it as soon as the unregister returns.
            EXPECT_TRUE(owned || !returnedWhileRecording);
            // With both threads joined, the owned logger has been deleted exactly once. The
            // borrowed one still belongs to the local pointer, so its count is 0.
            EXPECT_EQ(owned ? 1 : 0, destroyed);
            EXPECT_FALSE(factory.IsRegistered(EventLoggerId(7)));
        }
    }

    //! Runs a hook from inside an instant event.
    class HookedLogger : public StubLogger
    {
    public:
        // The hook runs on the thread that records, while the factory counts the logger as in use,
        // which lets a test place a factory call inside an open record.
        explicit HookedLogger(std::function<void()> hook)
            : StubLogger("hooked")
            , m_hook(std::move(hook))
        {
        }
        ResultOutcome RecordInstantEvent(const InstantArgs&) override
        {
            m_hook();
            return ResultOutcome::Success();
        }

    private:
        std::function<void()> m_hook;
    };

    // The wait for a borrowed logger in use must not become a hang: a visit holds the factory's mutex, and the
    // thread recording into the logger may be waiting for that mutex.
    TEST(EventLoggerUtility, AVisitorUnregisteringABorrowedLoggerInUseDoesNotWaitForever)
    {
        // The child exits with 0 only if the unregister returned, the recorder could be joined and
        // the id is free. A deadlock leaves the child without that exit code.
        ASSERT_EXIT(
            {
                const VqTest::Deadline deadline("an unregister from inside a visit", std::chrono::seconds(5));
                EventLoggerFactoryImpl factory;
                std::atomic<bool> entered{ false };
                std::atomic<bool> visiting{ false };
                HookedLogger logger(
                    [&]
                    {
                        entered = true;
                        // Holds the record open until the visit has begun, so that the lookup
                        // below asks for a mutex the visiting thread already has.
                        while (!visiting)
                        {
                            std::this_thread::yield();
                        }
                        factory.IsRegistered(EventLoggerId(7)); // waits for the visit's mutex
                    });
                factory.RegisterEventLogger(EventLoggerId(7), logger);
                std::thread recorder([&] { Utility::RecordInstantEvent(EventLoggerId(7), InstantArgs{}, &factory); });
                while (!entered)
                {
                    std::this_thread::yield();
                }
                factory.VisitEventLoggers(
                    [&](IEventLogger&)
                    {
                        visiting = true;
                        // Gives the recorder time to reach its lookup and block there. The
                        // unregister that follows then meets the full circle: the logger is in use
                        // by a thread that waits for this one.
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        factory.UnregisterEventLogger(EventLoggerId(7));
                        // Ends the visit and with it the hold on the mutex. Only then can the
                        // recorder finish its lookup, so the join has to come after the visit.
                        return false;
                    });
                recorder.join();
                std::exit(factory.IsRegistered(EventLoggerId(7)) ? 1 : 0);
            },
            testing::ExitedWithCode(0), "");
    }

    // Registering a logger under an id is the factory's start; unregistering it the stop. The state reads what a
    // caller can learn of the id: registered or not, and what its logger has recorded since.
    TEST(EventLoggerFactoryMatrix, RegisteringAndUnregisteringALoggerInEveryOrderKeepsOneLoggerPerId)
    {
        const auto id = EventLoggerId(4);
        VqTest::LifecycleCalls<EventLoggerFactoryImpl> calls;
        calls.make = [] { return std::make_unique<EventLoggerFactoryImpl>(); };
        // Answers false if the id is taken. The new logger then comes back in the outcome and is
        // deleted with it, so the logger registered first stays with its record.
        calls.start = [id](EventLoggerFactoryImpl& factory)
        { return factory.RegisterEventLogger(id, std::make_unique<StubLogger>("four")).IsSuccess(); };
        calls.stop = [id](EventLoggerFactoryImpl& factory) { factory.UnregisterEventLogger(id); };
        // Puts what can be seen into one text: "free" for an empty factory, "registered four []"
        // after a start, and "registered four [i;flush;]" after one use. A second logger kept by
        // mistake would add another name.
        calls.state = [id](EventLoggerFactoryImpl& factory)
        {
            std::string state = factory.IsRegistered(id) ? "registered" : "free";
            for (const std::string& name : VisitedNames(factory))
            {
                state += " " + name;
            }
            // The cast holds because these functions register nothing but StubLogger objects.
            if (auto* logger = static_cast<StubLogger*>(factory.FindEventLogger(id)))
            {
                state += " [" + logger->m_recorded + "]";
            }
            return state;
        };
        // A refused registration: nothing to register.
        calls.failingStart = [id](EventLoggerFactoryImpl& factory)
        { return factory.RegisterEventLogger(id, std::unique_ptr<IEventLogger>()).IsSuccess(); };
        // Expects the record to succeed, so it is meant to be called only while a logger is
        // registered under the id.
        calls.use = [id](EventLoggerFactoryImpl& factory)
        {
            EXPECT_TRUE(Utility::RecordInstantEvent(id, InstantArgs{}, &factory).IsSuccess());
            Utility::Flush(id, &factory);
        };
        VqTest::RunLifecycleMatrix(calls);
    }

    //! Hands the visit's callback of each logger to the subscriber it was registered for.
    class CallbackLogger : public StubLogger
    {
    public:
        explicit CallbackLogger(std::function<void()> callback)
            : StubLogger("callback")
            , m_callback(std::move(callback))
        {
        }
        // Public so that the trigger can copy it out of the logger before calling it.
        std::function<void()> m_callback;
    };

    //! The factory of the callback matrix, with a flag that tells the subscriptions whether it is still there.
    struct WatchedFactory
    {
        // The body runs before the members are destroyed, so the flag is already false when the
        // factory itself goes. Tokens share the flag and can still read it afterwards.
        ~WatchedFactory() { *m_alive = false; }
        EventLoggerFactoryImpl m_factory;
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
        VQ::u32 m_nextId = 1;
    };

    // Every logger a visit reaches is a subscriber: what it may do from inside the visit, down to destroying the
    // factory, leaves a factory whose next visit reaches each logger once.
    TEST(EventLoggerFactoryMatrix, WhatAVisitedLoggerDoesFromInsideTheVisitLeavesTheFactoryWorking)
    {
        VqTest::CallbackCalls<WatchedFactory> calls;
        calls.make = [] { return std::make_unique<WatchedFactory>(); };
        // Registers a logger for the callback and returns a token that unregisters it. The token
        // is given the flag too, because the factory pointer it captures is valid only while the
        // flag is true.
        calls.subscribe = [](WatchedFactory& watched, std::function<void()> callback) -> std::shared_ptr<void>
        {
            // Ids count up from 1 and are not reused, so subscribers are visited in the order in
            // which they subscribed.
            const auto id = EventLoggerId(watched.m_nextId++);
            // Borrowed, so that a factory destroyed from inside a visit does not take the running callback with it.
            auto logger = std::make_shared<CallbackLogger>(std::move(callback));
            EXPECT_TRUE(watched.m_factory.RegisterEventLogger(id, *logger));
            // The token keeps the logger until it is dropped.
            return VqTest::UnsubscribingToken(watched.m_alive, [logger, factory = &watched.m_factory, id] { factory->UnregisterEventLogger(id); });
        };
        calls.trigger = [](WatchedFactory& watched)
        {
            watched.m_factory.VisitEventLoggers(
                [](IEventLogger& logger)
                {
                    // A copy: the subscriber may unregister itself, which ends its logger's callback.
                    const std::function<void()> callback = static_cast<CallbackLogger&>(logger).m_callback;
                    // May destroy the logger, or the factory with it, so nothing after this line
                    // touches either of them.
                    callback();
                    return true;
                });
        };
        calls.ask = [](WatchedFactory& watched) { EXPECT_TRUE(watched.m_factory.IsRegistered(EventLoggerId(1))); };
        calls.clear = [](WatchedFactory& watched)
        {
            // Goes through the ids handed out so far. Some may already be free; unregistering
            // those just answers false, which is ignored.
            for (VQ::u32 id = 1; id < watched.m_nextId; ++id)
            {
                watched.m_factory.UnregisterEventLogger(EventLoggerId(id));
            }
        };
        VqTest::RunCallbackMatrix(calls);
    }
} // namespace
