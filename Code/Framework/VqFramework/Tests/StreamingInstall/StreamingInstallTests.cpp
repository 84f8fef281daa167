/*
 * Checks from C++ how requests and reports travel over the streaming install buses. Requests are
 * broadcast to the component, which is on the request bus between Activate and Deactivate. Reports
 * enter through the static functions of Implementation, wait in the tick bus queue and reach the
 * listeners when ExecuteQueuedEvents runs. Chunk reports go by chunk id, while package progress
 * goes to both package listeners. The listeners connect when built and disconnect when destroyed,
 * so they have to exist while the queue runs.
 */
#include <VqFramework/StreamingInstall/StreamingInstall.h>

#include <VqCore/Component/TickBus.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqFramework::StreamingInstall;
    using Implementation = StreamingInstallSystemComponent::Implementation;

    // Makes Activate and Deactivate public, so a test can drive the component without an entity.
    struct ExposedComponent : StreamingInstallSystemComponent
    {
        using StreamingInstallSystemComponent::Activate;
        using StreamingInstallSystemComponent::Deactivate;
    };

    struct ChunkListener : StreamingInstallChunkNotificationBus::Handler
    {
        explicit ChunkListener(const char* chunk) { BusConnect(VQStd::string(chunk)); }
        ~ChunkListener() override { BusDisconnect(); }
        void OnQueryChunkInstalled(const VQStd::string& chunkId, bool installed) override
        {
            m_events.push_back(std::string(chunkId.c_str()) + (installed ? " installed" : " missing"));
        }
        void OnChunkProgressChanged(const VQStd::string& chunkId, float progress) override
        {
            // Progress is kept as a whole percentage with the decimals cut off: 0.5 for level2 is
            // recorded as "level2 50".
            m_events.push_back(std::string(chunkId.c_str()) + " " + std::to_string(static_cast<int>(progress * 100)));
        }
        std::vector<std::string> m_events;
    };

    struct PackageListener : StreamingInstallPackageNotificationBus::Handler
    {
        PackageListener() { BusConnect(); }
        ~PackageListener() override { BusDisconnect(); }
        void OnPackageProgressChanged(float progress) override { m_progress.push_back(progress); }
        std::vector<float> m_progress;
    };

    TEST(StreamingInstall, WithoutAPlatformImplementationEveryRequestDoesNothing)
    {
        ExposedComponent component;
        component.Activate();
        EXPECT_FALSE(component.HasImplementation());
        ChunkListener listener("level1");
        StreamingInstallRequestBus::Broadcast(&StreamingInstallRequests::BroadcastChunkProgress, "level1");
        StreamingInstallRequestBus::Broadcast(&StreamingInstallRequests::ChangeChunkPriority, VQStd::vector<const char*>{});
        // With no implementation behind the component, even a null chunk id has to pass without
        // effect.
        StreamingInstallRequestBus::Broadcast(&StreamingInstallRequests::IsChunkInstalled, nullptr);
        StreamingInstallRequestBus::Broadcast(&StreamingInstallRequests::BroadcastOverallProgress);
        // A report would show up in the listener only after the queue has run, so this comes
        // before the check for an empty list.
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_TRUE(listener.m_events.empty());
        // The component answers on the bus even without an implementation; only Deactivate takes
        // it off.
        EXPECT_TRUE(StreamingInstallRequestBus::HasHandlers());
        component.Deactivate();
        EXPECT_FALSE(StreamingInstallRequestBus::HasHandlers());
    }

    TEST(StreamingInstall, ReportsReachTheirChunkOrEveryPackageListenerOnceTheTickQueueRuns)
    {
        // The switch is shared by the whole process, and the reports below have to be queued to
        // arrive at all.
        VQ::TickBus::AllowFunctionQueuing(true);
        ChunkListener level1("level1");
        ChunkListener level2("level2");
        PackageListener first;
        PackageListener second;
        Implementation::OnQueryChunkInstalled("level1", true);
        Implementation::OnChunkProgressChanged("level2", 0.5f);
        Implementation::OnPackageProgressChanged(0.25f);
        EXPECT_TRUE(level1.m_events.empty()) << "nothing arrives on the reporting thread";
        VQ::TickBus::ExecuteQueuedEvents();
        EXPECT_EQ(level1.m_events, (std::vector<std::string>{ "level1 installed" }));
        EXPECT_EQ(level2.m_events, (std::vector<std::string>{ "level2 50" }));
        EXPECT_EQ(first.m_progress, (std::vector<float>{ 0.25f }));
        EXPECT_EQ(second.m_progress, (std::vector<float>{ 0.25f }));
    }
} // namespace
