#include <VqCore/Interface/Interface.h>
#include <VqCore/Metrics/EventLoggerFactoryImpl.h>
#include <VqCore/Metrics/EventLoggerUtils.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::Metrics;

    //! Remembers its name and what was recorded; counts its destruction.
    class StubLogger : public IEventLogger
    {
    public:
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
        ResultOutcome Note(const char* phase)
        {
            m_recorded += phase;
            m_recorded += ';';
            return ResultOutcome::Success();
        }

        std::string m_name;
        int* m_destroyed;
    };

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
        for (VQ::u32 id : { 9u, 2u, 5u })
        {
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(id), std::make_unique<StubLogger>(std::to_string(id))).IsSuccess());
        }
        EXPECT_EQ((std::vector<std::string>{ "2", "5", "9" }), VisitedNames(factory));
        EXPECT_EQ((std::vector<std::string>{ "2" }), VisitedNames(factory, 1));
        EXPECT_TRUE(factory.IsRegistered(EventLoggerId(5)));
        EXPECT_FALSE(factory.IsRegistered(EventLoggerId(4)));
        EXPECT_EQ(nullptr, factory.FindEventLogger(EventLoggerId(10)));
    }

    TEST(EventLoggerFactory, ARefusedLoggerComesBackUndeleted)
    {
        EventLoggerFactoryImpl factory;
        int destroyed = 0;
        ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(5), std::make_unique<StubLogger>("first", &destroyed)).IsSuccess());
        auto refused = factory.RegisterEventLogger(EventLoggerId(5), std::make_unique<StubLogger>("second", &destroyed));
        ASSERT_FALSE(refused.IsSuccess());
        ASSERT_NE(nullptr, refused.GetError());
        EXPECT_EQ("second", refused.GetError()->GetName());
        EXPECT_EQ(0, destroyed);
        EXPECT_EQ("first", factory.FindEventLogger(EventLoggerId(5))->GetName());

        StubLogger borrowed("borrowed");
        EXPECT_FALSE(factory.RegisterEventLogger(EventLoggerId(5), borrowed));
        EXPECT_FALSE(factory.RegisterEventLogger(EventLoggerId(6), std::unique_ptr<IEventLogger>()).IsSuccess());
    }

    TEST(EventLoggerFactory, OnlyOwnedLoggersAreDeleted)
    {
        int destroyed = 0;
        StubLogger borrowed("borrowed", &destroyed);
        {
            EventLoggerFactoryImpl factory;
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(1), borrowed));
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(2), std::make_unique<StubLogger>("owned", &destroyed)).IsSuccess());
            ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(3), std::make_unique<StubLogger>("kept", &destroyed)).IsSuccess());
            EXPECT_TRUE(factory.UnregisterEventLogger(EventLoggerId(1)));
            EXPECT_EQ(0, destroyed);
            EXPECT_TRUE(factory.UnregisterEventLogger(EventLoggerId(2)));
            EXPECT_EQ(1, destroyed);
            EXPECT_FALSE(factory.UnregisterEventLogger(EventLoggerId(2)));
        }
        // The factory's destruction deletes the logger it still owns.
        EXPECT_EQ(2, destroyed);
    }

    TEST(EventLoggerUtility, RecordsReachTheLoggerOfTheirIdAndPhase)
    {
        EventLoggerFactoryImpl factory;
        StubLogger logger("stub");
        ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(3), logger));

        EXPECT_TRUE(Utility::RecordEvent(EventLoggerId(3), EventPhase::DurationEnd, DurationArgs{}, &factory).IsSuccess());
        EXPECT_TRUE(Utility::RecordEvent(EventLoggerId(3), EventPhase::Complete, CompleteArgs{}, &factory).IsSuccess());
        EXPECT_TRUE(Utility::RecordEvent(EventLoggerId(3), EventPhase::AsyncInstant, AsyncArgs{}, &factory).IsSuccess());
        EXPECT_TRUE(Utility::RecordInstantEvent(EventLoggerId(3), InstantArgs{}, &factory).IsSuccess());
        Utility::Flush(EventLoggerId(3), &factory);
        Utility::Flush(EventLoggerId(4), &factory);
        EXPECT_EQ("E;X;n;i;flush;", logger.m_recorded);
    }

    TEST(EventLoggerUtility, FailuresNameWhatWasMissingOrMismatched)
    {
        EventLoggerFactoryImpl factory;
        StubLogger logger("stub");
        ASSERT_TRUE(factory.RegisterEventLogger(EventLoggerId(3), logger));

        const auto mismatch = Utility::RecordEvent(EventLoggerId(3), EventPhase::DurationBegin, CompleteArgs{}, &factory);
        ASSERT_FALSE(mismatch.IsSuccess());
        EXPECT_EQ("Event phase type 'B' is not compatible with the CompleteArgs event structure", std::string_view(mismatch.GetError()));
        EXPECT_FALSE(Utility::RecordEvent(EventLoggerId(3), EventPhase::FlowStart, AsyncArgs{}, &factory).IsSuccess());

        const auto missing = Utility::RecordInstantEvent(EventLoggerId(42), InstantArgs{}, &factory);
        ASSERT_FALSE(missing.IsSuccess());
        EXPECT_EQ("EventLogger with Id 42 is not registered found with the EventLoggerFactory. Cannot record instant event",
                  std::string_view(missing.GetError()));
        EXPECT_TRUE(logger.m_recorded.empty());

        if (!VQ::Interface<IEventLoggerFactory>::Get())
        {
            const auto noFactory = Utility::RecordAsyncEventEnd(EventLoggerId(3), AsyncArgs{});
            ASSERT_FALSE(noFactory.IsSuccess());
            EXPECT_EQ("Cannot record async end event. There is no globally registered Event Logger Factory with the "
                      "VQ::Interface<IEventLoggerFactory>",
                      std::string_view(noFactory.GetError()));
        }
    }
} // namespace
