#include <VqFramework/Asset/AssetSystemComponent.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Asset/LegacyAssetEventBus.h>
#include <VqFramework/Network/DazazIredizireConnection.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/FreePort.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/LoopbackPeer.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/ScopedSettingsRegistry.h>
#include <Tests/Support/WaitFor.h>

#include <VqCore/Math/Crc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <algorithm>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <vector>

namespace
{
    using namespace VqFramework::AssetSystem;
    using VqFramework::SocketConnection;
    using VqFrameworkTest::LoopbackPeer;

    //! An asset processor that knows two assets, reports readiness after a
    //! number of asks, and records the status requests it gets.
    class FakeProcessor
    {
    public:
        explicit FakeProcessor(int notReadyAnswers = 0)
            : m_notReadyAnswers(notReadyAnswers)
            , m_peer([this](LoopbackPeer& peer, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
                  { Handle(peer, header, payload); })
        {
        }

        VQ::u16 Port() const { return m_peer.Port(); }

        std::vector<RequestAssetStatus> StatusRequests()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_statusRequests;
        }

    private:
        void Handle(LoopbackPeer& peer, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
        {
            if (header.m_type == NegotiationMessage::MessageType)
            {
                peer.AnswerNegotiation(header, payload);
            }
            else if (header.m_type == RequestDazazIredizireStatus::MessageType)
            {
                ResponseDazazIredizireStatus response;
                response.m_isDazazIredizireReady = m_notReadyAnswers-- <= 0;
                peer.Answer(header, response);
            }
            else if (header.m_type == RequestPing::MessageType)
            {
                peer.Answer(header, ResponsePing());
            }
            else if (header.m_type == RequestAssetStatus::MessageType)
            {
                RequestAssetStatus request;
                UnpackMessage(payload.data(), payload.size(), request);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_statusRequests.push_back(request);
                }
                ResponseAssetStatus response;
                response.m_assetStatus = request.m_searchTerm == "Assets/good.usda" ? AssetStatus_Compiled : AssetStatus_Failed;
                peer.Answer(header, response);
            }
        }

        std::atomic<int> m_notReadyAnswers;
        std::mutex m_mutex;
        std::vector<RequestAssetStatus> m_statusRequests;
        LoopbackPeer m_peer;
    };

    class AssetSystemComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_component.Init();
            m_component.Activate();
        }
        void TearDown() override { m_component.Deactivate(); }

        ConnectionSettings Settings(VQ::u16 port)
        {
            ConnectionSettings settings;
            settings.projectName = "Robots";
            settings.branchToken = "0xABCDEF01";
            settings.connectionIdentifier = "Importer";
            settings.processorPort = port;
            settings.launchOnFailedConnect = false;
            settings.connectTimeout = 10.0f;
            settings.readyTimeout = 10.0f;
            settings.progressCallback = [this](VQStd::string_view text)
            {
                std::lock_guard<std::mutex> lock(m_progressMutex);
                m_progress.emplace_back(text);
            };
            return settings;
        }

        std::vector<std::string> Progress()
        {
            std::lock_guard<std::mutex> lock(m_progressMutex);
            return m_progress;
        }

        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::ScopedSettingsRegistry m_registry;
        AssetSystemComponent m_component;
        std::mutex m_progressMutex;
        std::vector<std::string> m_progress;
    };

    TEST_F(AssetSystemComponentTest, PublishesItsConnectionWhileActive)
    {
        SocketConnection* published = SocketConnection::GetInstance();
        ASSERT_NE(published, nullptr);
        EXPECT_TRUE(published->RTTI_IsTypeOf(VqFramework::AssetSystem::DazazIredizireConnection::RTTI_Type()));

        AssetSystemComponent second;
        second.Init();
        second.Activate(); // the first stays the process-wide one
        EXPECT_EQ(SocketConnection::GetInstance(), published);
        ASSERT_FALSE(m_trace.Asserts().empty());
        EXPECT_EQ(m_trace.Asserts()[0], "You can only have one VQ::SocketConnection");
        second.Deactivate();
        EXPECT_EQ(SocketConnection::GetInstance(), published);

        m_component.Deactivate();
        EXPECT_EQ(SocketConnection::GetInstance(), nullptr);
        m_component.Activate();
        EXPECT_EQ(SocketConnection::GetInstance(), published); // the same owned connection again
    }

    TEST(AssetSystemComponentLifecycle, ActivateAndDeactivateInEveryOrderLeaveOnePublishedConnectionAndOneHandlerOrNone)
    {
        VqFrameworkTest::MessageContext context;
        VqTest::RecordingTrace trace;
        VqFrameworkTest::ScopedSettingsRegistry registry;
        struct InfoCount : AssetSystemInfoBus::Handler
        {
            void OnInfoText3(const VQStd::string&) override { ++m_count; }
            std::atomic<int> m_count{ 0 };
        } info;
        info.BusConnect();
        // The component's own connection, as it publishes it: what it still has installed there shows even while
        // it is not published.
        std::map<const AssetSystemComponent*, DazazIredizireConnection*> connections;
        VqTest::LifecycleCalls<AssetSystemComponent> calls;
        calls.make = [&connections]
        {
            auto component = std::make_unique<AssetSystemComponent>();
            component->Init();
            connections[component.get()] = nullptr;
            return component;
        };
        calls.start = [&connections](AssetSystemComponent& component)
        {
            component.Activate();
            if (SocketConnection* published = SocketConnection::GetInstance())
            {
                connections[&component] = VQ::RttiCast<DazazIredizireConnection>(published);
            }
            return SocketConnection::GetInstance() != nullptr;
        };
        calls.stop = [](AssetSystemComponent& component) { component.Deactivate(); };
        calls.state = [&info, &connections](AssetSystemComponent& component)
        {
            // A notification the connection receives is handled as many times as handlers are installed.
            DazazIredizireConnection* connection = connections[&component];
            info.m_count = 0;
            if (connection)
            {
                AssetNotificationMessage message("hello", AssetNotificationMessage::NotificationType::InfoText3, VQ::Uuid(), "pc");
                VQStd::vector<VQ::u8> bytes;
                EXPECT_TRUE(PackMessage(message, bytes));
                connection->InvokeMessageHandler(AssetNotificationMessage::MessageType, 0, bytes.data(), static_cast<VQ::u32>(bytes.size()));
            }
            return std::string(connection && SocketConnection::GetInstance() == connection ? "published" : "not published") + ", " +
                std::to_string(info.m_count.load()) + " deliveries, requests " + (AssetSystemRequestBus::HasHandlers() ? "answered" : "unanswered");
        };
        VqTest::RunLifecycleMatrix(calls);
        info.BusDisconnect();
        EXPECT_EQ(SocketConnection::GetInstance(), nullptr);
    }

    TEST_F(AssetSystemComponentTest, SystemTickRunsTheQueuedLegacyFileEvents)
    {
        struct Listener : VqFramework::LegacyAssetEventBus::Handler
        {
            void LegacyFileChanged(const VQStd::string& path) override { m_events.push_back(std::string("changed ") + path.c_str()); }
            void LegacyFileRemoved(const VQStd::string& path) override { m_events.push_back(std::string("removed ") + path.c_str()); }
            std::vector<std::string> m_events;
        } listener;
        const VQ::u32 usda = VQ::Crc32(std::string_view("usda"));
        listener.BusConnect(usda);
        std::thread([usda]() {
            // The texts die with this thread; the queue holds copies.
            VQStd::string changed("importer/a.usda"), removed("importer/b.usda");
            VqFramework::LegacyAssetEventBus::QueueEvent(usda, &VqFramework::LegacyAssetEvents::LegacyFileChanged, changed);
            VqFramework::LegacyAssetEventBus::QueueEvent(usda, &VqFramework::LegacyAssetEvents::LegacyFileRemoved, removed);
        }).join();
        EXPECT_TRUE(listener.m_events.empty()); // only queued

        VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
        EXPECT_EQ(listener.m_events, (std::vector<std::string>{ "changed importer/a.usda", "removed importer/b.usda" }));
        listener.BusDisconnect();
    }

    TEST(AssetSystemComponentDescriptor, ProvidesTheConnectionServiceOnce)
    {
        VQ::ComponentDescriptor* descriptor = AssetSystemComponent::CreateDescriptor();
        ASSERT_NE(descriptor, nullptr);
        EXPECT_STREQ(descriptor->GetName(), "AssetSystemComponent");
        VQ::ComponentDescriptor::DependencyArrayType provided, incompatible, required;
        descriptor->GetProvidedServices(provided, nullptr);
        descriptor->GetIncompatibleServices(incompatible, nullptr);
        descriptor->GetRequiredServices(required, nullptr);
        // The service id is a fixed constant; it is not recomputed from any name.
        const VQ::ComponentDescriptor::DependencyArrayType connection = { VQ::Crc32(0xf0cd75cdu) };
        EXPECT_EQ(provided, connection);
        EXPECT_EQ(incompatible, connection);
        EXPECT_TRUE(required.empty());
        descriptor->ReleaseDescriptor();
    }

    TEST_F(AssetSystemComponentTest, EstablishedConnectionCompilesThroughTheBus)
    {
        FakeProcessor processor;
        bool established = false;
        AssetSystemRequestBus::BroadcastResult(established, &AssetSystemRequests::EstablishDazazIredizireConnection, Settings(processor.Port()));
        ASSERT_TRUE(established);
        EXPECT_EQ(Progress(), (std::vector<std::string>{ "连接 Pavane...\n", "处理资产中...\r" }));

        AssetStatus status = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync_FlushIO, VQStd::string("Assets/good.usda"));
        EXPECT_EQ(status, AssetStatus_Compiled);
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSync, VQStd::string("Assets/bad.usda"));
        EXPECT_EQ(status, AssetStatus_Failed);
        AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::GetAssetStatusSearchType, VQStd::string("Assets/bad.usda"), 3);

        const std::vector<RequestAssetStatus> requests = processor.StatusRequests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_TRUE(requests[0].RequireFencing()); // the _FlushIO form
        EXPECT_FALSE(requests[0].m_isStatusRequest);
        EXPECT_FALSE(requests[1].RequireFencing());
        EXPECT_TRUE(requests[2].m_isStatusRequest);
        EXPECT_EQ(requests[2].m_searchType, 3);
        EXPECT_GT(m_component.GetDazazIredizirePingTimeMilliseconds(), 0.0f);
    }

    TEST_F(AssetSystemComponentTest, SeveralThreadsWaitForAnswersAtOnce)
    {
        // The peer holds back the answer for "slow" until it has answered "fast".
        std::mutex mutex;
        std::optional<LoopbackPeer::Header> heldBack;
        std::atomic<bool> slowArrived{ false };
        LoopbackPeer peer(
            [&](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                if (self.AnswerHandshake(header, payload))
                {
                    return;
                }
                RequestAssetStatus request;
                UnpackMessage(payload.data(), payload.size(), request);
                ResponseAssetStatus response;
                if (request.m_searchTerm == "slow")
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    heldBack = header;
                    slowArrived = true;
                    return;
                }
                response.m_assetStatus = AssetStatus_Compiled;
                self.Answer(header, response);
                std::lock_guard<std::mutex> lock(mutex);
                response.m_assetStatus = AssetStatus_Failed;
                self.Answer(*heldBack, response);
            });
        ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(Settings(peer.Port())));

        AssetStatus slow = AssetStatus_Unknown;
        std::thread waiting(
            [&slow]() { AssetSystemRequestBus::BroadcastResult(slow, &AssetSystemRequests::GetAssetStatus, VQStd::string("slow")); });
        ASSERT_TRUE(VqFrameworkTest::WaitFor([&]() { return slowArrived.load(); }));
        AssetStatus fast = AssetStatus_Unknown;
        AssetSystemRequestBus::BroadcastResult(fast, &AssetSystemRequests::GetAssetStatus, VQStd::string("fast"));
        waiting.join();
        EXPECT_EQ(fast, AssetStatus_Compiled);
        EXPECT_EQ(slow, AssetStatus_Failed);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A request waits for its answer without a time limit, on the request bus. Deactivated meanwhile, the component
    // left that bus first, which waited for the answer: from a processor that never answers, for good (and the
    // request with it, as the connection was only to be taken down after).
    TEST_F(AssetSystemComponentTest, DeactivatingEndsARequestThatWaitsForAnAnswer)
    {
        std::mutex mutex;
        std::optional<LoopbackPeer::Header> heldBack;
        LoopbackPeer peer(
            [&](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                if (!self.AnswerHandshake(header, payload))
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    heldBack = header;
                }
            });
        ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(Settings(peer.Port())));
        AssetStatus status = AssetStatus_Compiled;
        std::future<void> waiting = std::async(std::launch::async,
            [&status]() { AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::GetAssetStatus, VQStd::string("held back")); });
        ASSERT_TRUE(VqFrameworkTest::WaitFor(
            [&]()
            {
                std::lock_guard<std::mutex> lock(mutex);
                return heldBack.has_value();
            }));
        std::future<void> deactivating = std::async(std::launch::async, [this]() { m_component.Deactivate(); });
        if (deactivating.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the deactivation waits for the answer";
            ResponseAssetStatus response; // the answer after all, so that the test ends
            std::lock_guard<std::mutex> lock(mutex);
            peer.Answer(*heldBack, response);
        }
        deactivating.get();
        waiting.get();
        EXPECT_EQ(status, AssetStatus_Unknown) << "no answer came";
        EXPECT_EQ(SocketConnection::GetInstance(), nullptr);
        m_component.Activate();
    }

    TEST_F(AssetSystemComponentTest, WaitsUntilTheProcessorReportsReady)
    {
        FakeProcessor processor(2);
        EXPECT_TRUE(m_component.EstablishDazazIredizireConnection(Settings(processor.Port())));
        EXPECT_TRUE(m_component.DazazIredizireIsReady());
        // A zero wait pings and returns without polling, ready or not.
        EXPECT_FALSE(m_component.WaitUntilDazazIredizireReady(0.0f));
    }

    TEST_F(AssetSystemComponentTest, NobodyAnsweringFailsWithoutLaunching)
    {
        ConnectionSettings settings = Settings(VqFrameworkTest::FreeLoopbackPort());
        settings.connectTimeout = 0.3f;
        EXPECT_FALSE(m_component.EstablishDazazIredizireConnection(settings));
        EXPECT_EQ(Progress(), (std::vector<std::string>{ "连接 Pavane...\n" })); // no elapsed time: nothing was launched

        // Not connected: no request goes out and the answer is "unknown".
        EXPECT_EQ(m_component.CompileAssetSync("Assets/good.usda"), AssetStatus_Unknown);
        EXPECT_FALSE(m_component.DazazIredizireIsReady());
        VQ::u32 byId = 7, byPath = 7;
        m_component.GetUnresolvedProductReferences(VQ::Data::AssetId(), byId, byPath);
        EXPECT_EQ(byId + byPath, 0u);
        EXPECT_FALSE(m_component.SaveCatalog());
    }

    TEST_F(AssetSystemComponentTest, RefusedConnectEndsTheConnectWaitWhenALaunchFollows)
    {
        using Clock = std::chrono::steady_clock;
        struct Case
        {
            const char* m_what;
            bool m_silentPeer; //!< accepts and never answers; otherwise nobody listens
            bool m_launchOnFailedConnect;
            float m_connectTimeout;
            bool m_endsAtOnce;
        };
        const Case cases[] = {
            { "refused: waiting on cannot help, the launch should follow", false, true, 3.0f, true },
            { "refused, no launch: the caller may be starting the processor itself", false, false, 0.5f, false },
            { "accepted, never answered: the peer may just be slow", true, true, 0.5f, false },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_what);
            std::optional<LoopbackPeer> silent;
            if (test.m_silentPeer)
            {
                silent.emplace([](LoopbackPeer&, const LoopbackPeer::Header&, const std::vector<VQ::u8>&) {});
            }
            ConnectionSettings settings = Settings(silent ? silent->Port() : VqFrameworkTest::FreeLoopbackPort());
            settings.launchOnFailedConnect = test.m_launchOnFailedConnect;
            settings.connectTimeout = test.m_connectTimeout;
            const Clock::time_point start = Clock::now();
            // The connect step alone: what follows it would launch a real processor.
            EXPECT_FALSE(m_component.ConnectToDazazIredizire(settings));
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (test.m_endsAtOnce)
            {
                EXPECT_LT(seconds, 1.0);
            }
            else
            {
                EXPECT_GE(seconds, test.m_connectTimeout);
            }
            m_component.StartDisconnectingDazazIredizire();
            ASSERT_TRUE(m_component.WaitUntilDazazIredizireDisconnected(10.0f));
        }
    }

    TEST_F(AssetSystemComponentTest, WaitingForConnectKeepsTryingUntilTheProcessorComes)
    {
        const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
        ConnectionSettings settings = Settings(port);
        settings.connectTimeout = 0.1f;
        settings.waitForConnect = true;
        bool established = false;
        std::thread connecting([&]() { established = m_component.EstablishDazazIredizireConnection(settings); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the first attempt has failed by now
        auto peer = std::make_unique<LoopbackPeer>(
            [](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload) { self.AnswerHandshake(header, payload); },
            port);
        connecting.join();
        EXPECT_TRUE(established);
        m_component.StartDisconnectingDazazIredizire();
    }

    // Deactivated (the application shutting down) while a caller waits for the processor to come: the
    // connection is taken down, nothing can connect any more, and the wait must end instead of trying for good.
    TEST_F(AssetSystemComponentTest, WaitingForConnectEndsWhenTheComponentIsDeactivated)
    {
        ConnectionSettings settings = Settings(VqFrameworkTest::FreeLoopbackPort());
        settings.connectTimeout = 0.1f;
        settings.waitForConnect = true;
        std::future<bool> established = std::async(std::launch::async, [&]() { return m_component.EstablishDazazIredizireConnection(settings); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the first attempt has failed by now
        m_component.Deactivate();
        if (established.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the wait goes on after the deactivation";
            settings.waitForConnect = false; // the caller's own way out, so that the test ends
        }
        EXPECT_FALSE(established.get());
        const std::vector<std::string> warnings = m_trace.Warnings();
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Importer: Stopped waiting for the asset processor: the asset system was deactivated"),
            warnings.end());
        m_component.Activate();
    }

    TEST_F(AssetSystemComponentTest, CompileRequestsCanBeSwitchedOff)
    {
        m_component.Deactivate();
        m_registry->Set("/ZENO/AssetSystem/AllowSyncRequests", false);
        m_component.Activate();
        FakeProcessor processor;
        ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(Settings(processor.Port())));
        EXPECT_EQ(m_component.CompileAssetSync_FlushIO("Assets/good.usda"), AssetStatus_Unknown);
        EXPECT_EQ(m_component.GetAssetStatus_FlushIO("Assets/good.usda"), AssetStatus_Compiled);
        EXPECT_EQ(processor.StatusRequests().size(), 1u); // only the status request went out
    }

    TEST_F(AssetSystemComponentTest, SettersRefuseWhileConnectedAndChangesNeedConfiguring)
    {
        FakeProcessor processor;
        ASSERT_TRUE(m_component.EstablishDazazIredizireConnection(Settings(processor.Port())));
        EXPECT_FALSE(m_component.SetDazazIredizireIP("127.0.0.2"));
        EXPECT_FALSE(m_component.SetDazazIredizirePort(1));
        EXPECT_FALSE(m_component.ConfigureSocketConnection());

        m_component.StartDisconnectingDazazIredizire();
        ASSERT_TRUE(m_component.WaitUntilDazazIredizireDisconnected(20.0f));
        m_component.SetDazazIredizirePlatform("linux");
        EXPECT_FALSE(m_component.StartConnectToDazazIredizire()); // not configured after the change
        EXPECT_TRUE(m_component.ConfigureSocketConnection());
        EXPECT_TRUE(m_component.StartConnectToDazazIredizire());
    }

    // An answer cut off at its end still carries the status bytes, but it was not understood: the helper warns,
    // and the caller must not take the half-read status for the processor's answer.
    TEST_F(AssetSystemComponentTest, AStatusAnswerThatCannotBeDecodedIsNoAnswer)
    {
        std::atomic<size_t> cut{ 0 };
        LoopbackPeer peer([&cut](LoopbackPeer& p, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload) {
            if (p.AnswerHandshake(header, payload))
            {
                return;
            }
            if (header.m_type == RequestAssetStatus::MessageType)
            {
                ResponseAssetStatus response;
                response.m_assetStatus = AssetStatus_Compiled;
                VQStd::vector<VQ::u8> bytes;
                ASSERT_TRUE(PackMessage(response, bytes));
                p.Send(header.m_type, header.m_serial | VqFramework::MessageFrame::ResponseFlag, bytes.data(), static_cast<VQ::u32>(bytes.size() - cut.load()));
            }
        });
        bool established = false;
        AssetSystemRequestBus::BroadcastResult(established, &AssetSystemRequests::EstablishDazazIredizireConnection, Settings(peer.Port()));
        ASSERT_TRUE(established);
        const struct
        {
            size_t m_cut;
            AssetStatus m_status;
        } cases[] = { { 0, AssetStatus_Compiled }, { 2, AssetStatus_Unknown }, { 3, AssetStatus_Unknown } };
        for (const auto& c : cases)
        {
            cut = c.m_cut;
            const size_t warningsBefore = m_trace.Warnings().size();
            AssetStatus status = AssetStatus_Failed;
            AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::GetAssetStatus, VQStd::string("Assets/good.usda"));
            EXPECT_EQ(status, c.m_status) << "cut by " << c.m_cut;
            status = AssetStatus_Failed;
            AssetSystemRequestBus::BroadcastResult(status, &AssetSystemRequests::CompileAssetSyncById, VQ::Data::AssetId(VQ::Uuid::CreateName("good"), 0));
            EXPECT_EQ(status, c.m_status) << "cut by " << c.m_cut;
            EXPECT_EQ(m_trace.Warnings().size() > warningsBefore, c.m_cut != 0) << "cut by " << c.m_cut;
        }
    }
} // namespace
