#include <VqCore/Component/TickBus.h>

#include "../EBus/EBusTestFixture.h"

namespace
{
    struct Ticker : VQ::TickBus::Handler
    {
        Ticker(std::vector<std::string>& log, std::string name)
            : m_log(log)
            , m_name(std::move(name))
        {
        }
        void OnTick(float deltaTime, VQ::ScriptTimePoint) override { m_log.push_back(m_name + ":" + std::to_string(deltaTime)); }
        std::vector<std::string>& m_log;
        std::string m_name;
    };
    struct EarlyTicker : Ticker
    {
        using Ticker::Ticker;
        int GetTickOrder() override { return 500; }
    };

    using TickBusFixture = VqTest::EBusFixture;

    TEST_F(TickBusFixture, HandlersTickByTheirOrderAndTheDeprecatedFieldStillCountsWithAWarning)
    {
        Ticker first(m_log, "default1"), second(m_log, "default2"), legacy(m_log, "legacy");
        EarlyTicker early(m_log, "early");
        legacy.m_tickOrder = 2000;
        for (Ticker* ticker : { static_cast<Ticker*>(&first), &legacy, static_cast<Ticker*>(&early), &second })
        {
            ticker->BusConnect();
        }
        VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, 0.5f, VQ::ScriptTimePoint());
        EXPECT_EQ(m_log, (std::vector<std::string>{ "early:0.500000", "default1:0.500000", "default2:0.500000", "legacy:0.500000" }));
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
        VQ::TickBus::QueueFunction([&] { ++runs; });
        EXPECT_EQ(runs, 0);
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(runs, 1);
    }
} // namespace
