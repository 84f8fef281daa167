#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Network/DazazIredizireConnection.h>
#include <VqFramework/Network/EngineConnectionEvents.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/Deadline.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/ListeningPort.h>
#include <Tests/Support/FreePort.h>
#include <Tests/Support/LoopbackPeer.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/WaitFor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <memory>
#include <mutex>
#include <chrono>
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace
{
    using namespace VqFramework::AssetSystem;
    using VqFramework::SocketConnection;
    using VqFrameworkTest::LoopbackPeer;
    using VqFrameworkTest::WaitFor;
    using State = SocketConnection::ConnectionState;

    class ConnectionTest : public ::testing::Test
    {
    protected:
        void Configure(DazazIredizireConnection& connection)
        {
            connection.Configure("0xABCDEF01", "pc", "Importer", "Robots");
        }

        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
    };

    //! An asset processor that accepts the negotiation and answers status requests with 4.
    void CompilingPeer(LoopbackPeer& peer, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
    {
        if (header.m_type == NegotiationMessage::MessageType)
        {
            peer.AnswerNegotiation(header, payload);
        }
        else if (header.m_type == RequestAssetStatus::MessageType)
        {
            RequestAssetStatus request;
            UnpackMessage(payload.data(), payload.size(), request);
            ResponseAssetStatus response;
            response.m_assetStatus = request.m_searchTerm == "good.usda" ? 4 : 5;
            peer.Answer(header, response);
        }
    }

    TEST_F(ConnectionTest, NobodyListeningKeepsRetryingUntilDisconnected)
    {
        struct StateRecorder : VqFramework::EngineConnectionEventBus::Handler
        {
            void Connecting(SocketConnection*) override { Add(State::Connecting); }
            void Disconnecting(SocketConnection*) override { Add(State::Disconnecting); }
            void Disconnected(SocketConnection*) override { Add(State::Disconnected); }
            void Add(State state)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back(state);
            }
            std::vector<State> Seen()
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_seen;
            }
            std::mutex m_mutex;
            std::vector<State> m_seen;
        } recorder;
        recorder.BusConnect();

        DazazIredizireConnection connection;
        Configure(connection);
        connection.Connect("127.0.0.1", VqFrameworkTest::FreeLoopbackPort());
        ASSERT_TRUE(WaitFor([&]() { return connection.GetLastResult() != 0; }));
        // Each failed attempt hands over to the disconnect routine, which starts the next one.
        const std::vector<State> cycle = { State::Connecting, State::Disconnecting, State::Disconnected };
        ASSERT_TRUE(WaitFor([&]() { return recorder.Seen().size() >= 2 * cycle.size() + 1; }));
        const std::vector<State> seen = recorder.Seen();
        const std::vector<State> expected = { State::Disconnecting, State::Disconnected, State::Connecting, State::Disconnecting,
            State::Disconnected, State::Connecting };
        EXPECT_EQ(std::vector<State>(seen.begin(), seen.begin() + 6), expected);
        EXPECT_NE(connection.GetLastErrorMessage().find("Network connection attempt failure, Connect returned error"), VQStd::string::npos);
        EXPECT_TRUE(connection.ConnectRefused());
        EXPECT_FALSE(connection.IsConnected());

        // Not connected: a request is refused at once and never waits.
        ResponseAssetStatus response;
        EXPECT_FALSE(SendRequestToConnection(RequestAssetStatus("good.usda", false), response, &connection));

        connection.Disconnect(true);
        EXPECT_TRUE(connection.IsDisconnected());
        EXPECT_FALSE(connection.NegotiationFailed());
        recorder.BusDisconnect();
    }

    TEST_F(ConnectionTest, NegotiatedConnectionAnswersRequests)
    {
        LoopbackPeer peer(&CompilingPeer);
        DazazIredizireConnection connection;
        Configure(connection);
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));
        EXPECT_EQ(connection.GetLastResult(), 0);
        EXPECT_TRUE(connection.GetLastErrorMessage().empty());
        EXPECT_FALSE(connection.ConnectRefused());

        ResponseAssetStatus good;
        ASSERT_TRUE(SendRequestToConnection(RequestAssetStatus("good.usda", false), good, &connection));
        EXPECT_EQ(good.m_assetStatus, 4);
        ResponseAssetStatus bad;
        ASSERT_TRUE(SendRequestToConnection(RequestAssetStatus("bad.usda", false), bad, &connection));
        EXPECT_EQ(bad.m_assetStatus, 5);

        connection.Disconnect(true);
        EXPECT_TRUE(connection.IsDisconnected());
    }

    TEST_F(ConnectionTest, RefusedNegotiationStopsRetrying)
    {
        using namespace std::string_literals;
        struct Case
        {
            const char* m_identifier;
            std::string m_project;
            std::string m_branch = "0xabcdef01"; // case does not matter
        };
        const Case cases[] = {
            { "DAZAZIREDIZIRE ", "Robots" },
            { "dazaziredizire", "Robots" },
            { "DAZAZIREDIZIRE", "Other" },
            // A text is the whole of it, a NUL and what follows included.
            { "DAZAZIREDIZIRE", "Robots\0Other"s },
            { "DAZAZIREDIZIRE", "Robots", "0xabcdef01\0ff"s },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_identifier) + "/" + c.m_project + "/" + c.m_branch);
            LoopbackPeer peer(
                [&c](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>&)
                {
                    NegotiationMessage own;
                    own.m_identifier = c.m_identifier;
                    own.m_negotiationInfoMap[NegotiationMessage::InfoKeyBranchToken] = VQStd::string(c.m_branch.data(), c.m_branch.size());
                    own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = VQStd::string(c.m_project.data(), c.m_project.size());
                    VQStd::vector<VQ::u8> bytes;
                    PackMessage(own, bytes);
                    self.Send(header.m_type, header.m_serial, bytes.data(), static_cast<VQ::u32>(bytes.size()));
                });
            DazazIredizireConnection connection;
            Configure(connection);
            connection.Connect("127.0.0.1", peer.Port());
            ASSERT_TRUE(WaitFor([&]() { return connection.NegotiationFailed(); }));
            ASSERT_TRUE(WaitFor([&]() { return connection.IsDisconnected(); }));
            EXPECT_FALSE(connection.IsConnected());

            // Started again after the refusal, it connects to a processor that accepts it.
            LoopbackPeer accepting(&CompilingPeer);
            connection.Connect("127.0.0.1", accepting.Port());
            ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));
            EXPECT_FALSE(connection.NegotiationFailed());
            connection.Disconnect(true);
        }
        EXPECT_FALSE(m_trace.Warnings().empty());
    }

    //! A negotiation message as a peer of a protocol without a version number writes it: the class and fields of
    //! ours, "ApiVersion" left out.
    struct VersionlessNegotiation
    {
        VQ_TYPE_INFO(VersionlessNegotiation, "{BA6336E4-4DF5-49EF-A184-FE8F5BC73731}");
        VQStd::string m_identifier = DazazIredizireIdentifier;
        NegotiationMessage::NegotiationInfoMap m_info;
    };

    VQStd::vector<VQ::u8> PackVersionlessNegotiation()
    {
        VQ::SerializeContext context;
        context.Class<VersionlessNegotiation>()
            ->Field("Identifier", &VersionlessNegotiation::m_identifier)
            ->Field("NegotiationInfo", &VersionlessNegotiation::m_info);
        VersionlessNegotiation message;
        message.m_info[NegotiationMessage::InfoKeyBranchToken] = "0xABCDEF01";
        message.m_info[NegotiationMessage::InfoKeyProjectName] = "Robots";
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        EXPECT_TRUE(VQ::Utils::SaveObjectToStream(
            stream, VQ::DataStream::StreamBinary, &message, VQ::VqTypeInfo<VersionlessNegotiation>::Uuid(), &context));
        return bytes;
    }

    TEST_F(ConnectionTest, APeerThatNamesNoProtocolVersionIsRefused)
    {
        const VQStd::vector<VQ::u8> bytes = PackVersionlessNegotiation();
        NegotiationMessage unpacked;
        unpacked.m_apiVersion = 0;
        ASSERT_TRUE(UnpackMessage(bytes.data(), bytes.size(), unpacked));
        ASSERT_EQ(unpacked.m_identifier, DazazIredizireIdentifier); // all but the version reads as ours
        ASSERT_EQ(unpacked.m_apiVersion, 0);

        LoopbackPeer peer(
            [&bytes](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>&)
            { self.Send(header.m_type, header.m_serial, bytes.data(), static_cast<VQ::u32>(bytes.size())); });
        DazazIredizireConnection connection;
        Configure(connection);
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return connection.NegotiationFailed() || connection.IsConnected(); }));
        EXPECT_TRUE(connection.NegotiationFailed());
        EXPECT_FALSE(connection.IsConnected());
        connection.Disconnect(true);

        // Listening, the same message from the connecting processor.
        DazazIredizireConnection listening;
        Configure(listening);
        const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
        listening.Listen(port);
        ASSERT_TRUE(WaitFor([&]() { return listening.GetConnectionState() == State::Listening; }));
        VQ::VqSock::Startup();
        const int sock = VQ::VqSock::Socket();
        VQ::VqSock::VqSocketAddress address;
        address.SetAddress(0x7F000001u, port);
        ASSERT_EQ(VQ::VqSock::Connect(sock, address), 0);
        const VQStd::vector<VQ::u8> frame = VqFramework::MessageFrame::Build(
            NegotiationMessage::MessageType, VqFramework::MessageFrame::NegotiationSerial, bytes.data(), static_cast<VQ::u32>(bytes.size()));
        ASSERT_EQ(VQ::VqSock::Send(sock, reinterpret_cast<const char*>(frame.data()), static_cast<VQ::s32>(frame.size()), 0),
            static_cast<VQ::s32>(frame.size()));
        ASSERT_TRUE(WaitFor([&]() { return listening.NegotiationFailed() || listening.IsConnected(); }));
        EXPECT_TRUE(listening.NegotiationFailed());
        EXPECT_FALSE(listening.IsConnected());
        VQ::VqSock::CloseSocket(sock);
        VQ::VqSock::Cleanup();
        listening.Disconnect(true);
    }

    // The refusal is told on the connect thread; a listener may end the connection there, as it would anywhere.
    TEST_F(ConnectionTest, AListenerToARefusalMayDisconnectFromInsideIt)
    {
        LoopbackPeer peer(
            [](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>&)
            {
                NegotiationMessage own;
                own.m_identifier = "DAZAZIREDIZIRE";
                own.m_negotiationInfoMap[NegotiationMessage::InfoKeyBranchToken] = "0xABCDEF01";
                own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = "Other";
                VQStd::vector<VQ::u8> bytes;
                PackMessage(own, bytes);
                self.Send(header.m_type, header.m_serial, bytes.data(), static_cast<VQ::u32>(bytes.size()));
            });
        DazazIredizireConnection connection;
        Configure(connection);
        struct Listener : AssetSystemConnectionNotificationsBus::Handler
        {
            void NegotiationFailed() override
            {
                m_entered = true;
                m_disconnected = m_connection->Disconnect(true);
                m_returned = true;
            }
            DazazIredizireConnection* m_connection = nullptr;
            std::atomic<bool> m_entered{ false };
            std::atomic<bool> m_returned{ false };
            std::atomic<bool> m_disconnected{ false };
        } listener;
        listener.m_connection = &connection;
        listener.BusConnect();
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return listener.m_entered.load(); }));
        ASSERT_TRUE(WaitFor([&]() { return listener.m_returned.load(); }, std::chrono::seconds(5))) << "the disconnect never returned";
        EXPECT_TRUE(WaitFor([&]() { return connection.IsDisconnected(); }));
        EXPECT_TRUE(connection.NegotiationFailed());
        listener.BusDisconnect();
    }

    TEST_F(ConnectionTest, EmptyNegotiationAnswerIsNoRefusal)
    {
        std::atomic<int> negotiations{ 0 };
        LoopbackPeer peer(
            [&negotiations](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>&)
            {
                ++negotiations;
                self.Send(header.m_type, header.m_serial, nullptr, 0);
            });
        DazazIredizireConnection connection;
        Configure(connection);
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return negotiations.load() > 0 && connection.IsDisconnected(); }));
        EXPECT_FALSE(connection.NegotiationFailed());
        connection.Disconnect(true);
    }

    TEST_F(ConnectionTest, UnsolicitedFramesReachTheirHandlersInOrder)
    {
        constexpr VQ::u32 type = 0xd6191df5u;
        LoopbackPeer peer(
            [](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                if (header.m_type == NegotiationMessage::MessageType)
                {
                    self.AnswerNegotiation(header, payload);
                }
                else if (header.m_type == RequestPing::MessageType)
                {
                    // Two notifications, then the answer that tells the test they were sent.
                    const VQ::u8 note[] = { 42 };
                    self.Send(type, 0, note, 1);
                    self.Send(type, 0, note, 1);
                    self.Answer(header, ResponsePing());
                }
            });
        DazazIredizireConnection connection;
        Configure(connection);
        std::mutex mutex;
        std::vector<std::string> calls;
        VQ::u32 second = 0;
        const VQ::u32 first = connection.AddMessageHandler(type,
            [&](VQ::u32, VQ::u32, const void* data, VQ::u32 size)
            {
                std::lock_guard<std::mutex> lock(mutex);
                calls.push_back("first:" + std::to_string(size == 1 ? *static_cast<const VQ::u8*>(data) : -1));
                // Its owner may be gone once it is removed: it is not called again, in this dispatch either.
                connection.RemoveMessageHandler(type, second);
            });
        second = connection.AddMessageHandler(type,
            [&](VQ::u32, VQ::u32, const void*, VQ::u32)
            {
                std::lock_guard<std::mutex> lock(mutex);
                calls.push_back("second");
            });
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(second, 1u);
        EXPECT_EQ(connection.AddMessageHandler(type, {}), 0u);

        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));
        ResponsePing pong;
        ASSERT_TRUE(SendRequestToConnection(RequestPing(), pong, &connection));
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(calls, (std::vector<std::string>{ "first:42", "first:42" }));
        }
        connection.Disconnect(true);
    }

    // A handler that dispatches in turn: what the outer dispatch was told to leave out stays left out after the inner one.
    TEST_F(ConnectionTest, AHandlerRemovedAroundANestedDispatchIsNotCalledByTheOuterOne)
    {
        constexpr VQ::u32 type = 0x51u;
        constexpr VQ::u32 otherType = 0x52u;
        for (const bool removeFirst : { true, false })
        {
            SCOPED_TRACE(removeFirst ? "removed before the nested dispatch" : "removed after the nested dispatch");
            DazazIredizireConnection connection;
            std::vector<std::string> calls;
            VQ::u32 third = 0;
            connection.AddMessageHandler(type,
                [&](VQ::u32, VQ::u32, const void*, VQ::u32)
                {
                    calls.push_back("first");
                    if (removeFirst)
                    {
                        connection.RemoveMessageHandler(type, third);
                    }
                    connection.InvokeMessageHandler(otherType, 0, nullptr, 0);
                    if (!removeFirst)
                    {
                        connection.RemoveMessageHandler(type, third);
                    }
                });
            connection.AddMessageHandler(type, [&](VQ::u32, VQ::u32, const void*, VQ::u32) { calls.push_back("second"); });
            third = connection.AddMessageHandler(type, [&](VQ::u32, VQ::u32, const void*, VQ::u32) { calls.push_back("third"); });
            connection.InvokeMessageHandler(type, 0, nullptr, 0);
            connection.InvokeMessageHandler(type, 0, nullptr, 0);
            EXPECT_EQ(calls, (std::vector<std::string>{ "first", "second", "first", "second" }));
        }
    }

    // Handlers run on the receive thread while their owners remove them from another one, on their way out: once
    // the removal returns, the handler has returned too and is not called again, so the owner may go.
    TEST_F(ConnectionTest, ARemovalFromAnotherThreadWaitsForTheHandlerItFindsRunning)
    {
        constexpr VQ::u32 type = 0x53u;
        DazazIredizireConnection connection;
        std::atomic<int> calls{ 0 };
        std::atomic<bool> ownerGone{ false };
        std::atomic<bool> sawOwnerGone{ false };
        const VQ::u32 handle = connection.AddMessageHandler(type,
            [&](VQ::u32, VQ::u32, const void*, VQ::u32)
            {
                ++calls;
                // Still at work, as one reading a long notification is, when its owner goes.
                sawOwnerGone = WaitFor([&]() { return ownerGone.load(); }, std::chrono::milliseconds(300));
            });
        std::thread receiver([&]() { connection.InvokeMessageHandler(type, 0, nullptr, 0); });
        const bool entered = WaitFor([&]() { return calls.load() == 1; });
        connection.RemoveMessageHandler(type, handle);
        ownerGone = true;
        receiver.join();
        ASSERT_TRUE(entered);
        EXPECT_FALSE(sawOwnerGone.load());
        connection.InvokeMessageHandler(type, 0, nullptr, 0);
        EXPECT_EQ(calls.load(), 1);
    }

    TEST_F(ConnectionTest, ARequestFromInsideAHandlerIsRefusedInsteadOfStoppingTheReceiving)
    {
        // Handlers run on the receive thread, the one thread that delivers responses: a request made there
        // waited for an answer it kept from arriving, and the connection received nothing more until it ended.
        constexpr VQ::u32 type = 0xd6191df5u;
        LoopbackPeer peer(
            [](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                CompilingPeer(self, header, payload);
                if (header.m_type == NegotiationMessage::MessageType)
                {
                    const VQ::u8 note[] = { 1 };
                    self.Send(type, 0, note, 1);
                }
            });
        DazazIredizireConnection connection;
        Configure(connection);
        std::atomic<int> inside{ -1 };
        connection.AddMessageHandler(type,
            [&](VQ::u32, VQ::u32, const void*, VQ::u32)
            {
                WaitFor([&]() { return connection.IsConnected(); });
                ResponseAssetStatus response;
                inside = SendRequestToConnection(RequestAssetStatus("good.usda", false), response, &connection) ? 1 : 0;
            });
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));
        // Ended by the connection's destruction when the request still waits.
        ASSERT_TRUE(WaitFor([&]() { return inside.load() == 0; })) << inside.load();
        EXPECT_EQ(m_trace.Errors().size(), 1u);
        ResponseAssetStatus after;
        EXPECT_TRUE(SendRequestToConnection(RequestAssetStatus("good.usda", false), after, &connection)) << "the connection still receives";
        EXPECT_EQ(after.m_assetStatus, 4);
        connection.Disconnect(true);
    }

    // Other threads keep making requests while the receive thread runs a message handler: the answer
    // to such a request, arriving right after that handler, still reaches the caller.
    TEST_F(ConnectionTest, ARequestMadeWhileAHandlerRunsGetsItsAnswer)
    {
        constexpr VQ::u32 type = 0xd6191df5u;
        std::atomic<int> asked{ 0 };
        LoopbackPeer peer(
            [&asked](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                CompilingPeer(self, header, payload);
                if (header.m_type == NegotiationMessage::MessageType)
                {
                    const VQ::u8 note[] = { 1 };
                    self.Send(type, 0, note, 1);
                }
                else if (header.m_type == RequestAssetStatus::MessageType)
                {
                    ++asked; // answered already
                }
            });
        DazazIredizireConnection connection;
        Configure(connection);
        std::atomic<bool> inside{ false };
        std::atomic<bool> release{ false };
        connection.AddMessageHandler(type,
            [&](VQ::u32, VQ::u32, const void*, VQ::u32)
            {
                inside = true;
                WaitFor([&]() { return release.load(); });
            });
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected() && inside.load(); }));
        auto request = std::async(std::launch::async,
            [&connection]()
            {
                ResponseAssetStatus response;
                return SendRequestToConnection(RequestAssetStatus("good.usda", false), response, &connection) ? response.m_assetStatus : -1;
            });
        EXPECT_TRUE(WaitFor([&]() { return asked.load() == 1; }));
        release = true;
        EXPECT_EQ(request.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the request still waits for an answer that came";
        connection.Disconnect(true); // releases a request still waiting
        EXPECT_EQ(request.get(), 4);
    }

    // Two requests under one type and serial cannot both wait for an answer: the one found outstanding is
    // refused at once, and the other gets its answer; none waits for an answer that has no one to go to.
    TEST_F(ConnectionTest, ARequestUnderTheKeyOfAnOutstandingOneIsRefused)
    {
        constexpr VQ::u32 type = 0x5e11a1u;
        constexpr VQ::u32 serial = 77;
        std::mutex askedMutex;
        std::vector<LoopbackPeer::Header> asked;
        LoopbackPeer peer(
            [&](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                CompilingPeer(self, header, payload);
                if (header.m_type == type)
                {
                    std::lock_guard<std::mutex> lock(askedMutex);
                    asked.push_back(header);
                }
            });
        DazazIredizireConnection connection;
        Configure(connection);
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));

        const VQ::u8 body[] = { 1, 2, 3 };
        std::atomic<int> calls{ 0 };
        auto first = std::async(std::launch::async,
            [&]() { return connection.SendRequest(type, serial, body, 3, [&](VQ::u32, VQ::u32, const void*, VQ::u32) { ++calls; }); });
        ASSERT_TRUE(WaitFor([&]() { std::lock_guard<std::mutex> lock(askedMutex); return asked.size() == 1; }));
        auto second = std::async(std::launch::async,
            [&]() { return connection.SendRequest(type, serial, body, 3, [&](VQ::u32, VQ::u32, const void*, VQ::u32) { ++calls; }); });
        EXPECT_EQ(second.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the second request waits with no handler of its own";
        {
            std::lock_guard<std::mutex> lock(askedMutex);
            for (const LoopbackPeer::Header& header : asked)
            {
                peer.Send(type, header.m_serial | VqFramework::MessageFrame::ResponseFlag, body, 3);
            }
        }
        EXPECT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        connection.Disconnect(true); // releases whatever still waits
        EXPECT_TRUE(first.get());
        EXPECT_FALSE(second.get());
        EXPECT_EQ(calls.load(), 1);
    }

    // The answer is being handed to the request's callback when the connection starts going away: the
    // request waits for that callback, which writes into its caller's answer, instead of returning under it.
    TEST_F(ConnectionTest, ARequestEndingWithItsConnectionWaitsForTheCallbackItStarted)
    {
        LoopbackPeer peer(&CompilingPeer);
        DazazIredizireConnection connection;
        Configure(connection);
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));
        VQStd::vector<VQ::u8> payload;
        ASSERT_TRUE(PackMessage(RequestAssetStatus("good.usda", false), payload));
        std::atomic<bool> inside{ false };
        std::atomic<bool> release{ false };
        std::atomic<bool> finished{ false };
        auto request = std::async(std::launch::async,
            [&]()
            {
                return connection.SendRequest(RequestAssetStatus::MessageType, payload.data(), static_cast<VQ::u32>(payload.size()),
                    [&](VQ::u32, VQ::u32, const void*, VQ::u32)
                    {
                        inside = true;
                        WaitFor([&]() { return release.load(); });
                        finished = true;
                    });
            });
        ASSERT_TRUE(WaitFor([&]() { return inside.load(); }));
        // The routine waits for the receive thread, which runs the callback: it goes on another thread.
        auto disconnect = std::async(std::launch::async, [&connection]() { connection.Disconnect(false); });
        ASSERT_TRUE(WaitFor([&]() { return connection.GetConnectionState() != State::Connected; }));
        const bool returnedUnderTheCallback = request.wait_for(std::chrono::seconds(1)) == std::future_status::ready && !finished.load();
        release = true;
        const bool answered = request.get();
        disconnect.get();
        EXPECT_FALSE(returnedUnderTheCallback);
        EXPECT_TRUE(answered) << "its callback took the answer";
        EXPECT_TRUE(finished.load());
        connection.Disconnect(true);
    }

    TEST_F(ConnectionTest, AHandlerThatDisconnectsOrReconnectsLeavesAConnectionThatConnectsAgain)
    {
        // Handlers run on the receive thread: what they end or start there must leave one thread of each kind,
        // each joined before the next one starts. A stand-in processor takes one peer, so each connection
        // gets its own.
        constexpr VQ::u32 type = 0xd6191df5u;
        const auto notifying = [](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
        {
            CompilingPeer(self, header, payload);
            if (header.m_type == NegotiationMessage::MessageType)
            {
                const VQ::u8 note[] = { 1 };
                self.Send(type, 0, note, 1);
            }
        };
        const struct
        {
            const char* m_row;
            std::function<void(DazazIredizireConnection&, VQ::u16)> m_inside;
        } rows[] = {
            { "a disconnect", [](DazazIredizireConnection& connection, VQ::u16) { connection.Disconnect(false); } },
            { "a complete disconnect", [](DazazIredizireConnection& connection, VQ::u16) { connection.Disconnect(true); } },
            { "a connect elsewhere", [](DazazIredizireConnection& connection, VQ::u16 port) { connection.Connect("127.0.0.1", port); } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            LoopbackPeer first(notifying);
            LoopbackPeer elsewhere(&CompilingPeer);
            LoopbackPeer last(&CompilingPeer);
            DazazIredizireConnection connection;
            Configure(connection);
            std::atomic<bool> acted{ false };
            const VQ::u16 elsewherePort = elsewhere.Port();
            connection.AddMessageHandler(type,
                [&](VQ::u32, VQ::u32, const void*, VQ::u32)
                {
                    if (!acted.exchange(true))
                    {
                        row.m_inside(connection, elsewherePort);
                    }
                });
            connection.Connect("127.0.0.1", first.Port());
            ASSERT_TRUE(WaitFor([&]() { return acted.load(); }));
            connection.Disconnect(true);
            EXPECT_TRUE(connection.IsDisconnected());
            connection.Connect("127.0.0.1", last.Port());
            ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));
            ResponseAssetStatus response;
            EXPECT_TRUE(SendRequestToConnection(RequestAssetStatus("good.usda", false), response, &connection));
            EXPECT_EQ(response.m_assetStatus, 4);
            connection.Disconnect(true);
            EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        }
    }

    // A handler runs on the receive thread. Destroyed from inside a handler, the connection ends its threads but the
    // one it is destroyed on, which goes on to touch nothing of it (a second frame of the same read included).
    // Destroyed from another thread while a handler runs, it waits for the handler. A handler that disconnects while
    // its owner disconnects does not wait for the owner's routine, which waits for the handler. Run in a child: an
    // unjoined thread ends the process, a use of the freed connection may crash it, and a hang meets the deadline.
    TEST_F(ConnectionTest, AConnectionEndedFromInsideAHandlerOrWhileOneRunsEndsCleanly)
    {
        constexpr VQ::u32 type = 0xd6191df5u;
        const auto notifying = [](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
        {
            CompilingPeer(self, header, payload);
            if (header.m_type == NegotiationMessage::MessageType)
            {
                // Two frames in one write, so that the receive thread has the second in hand when the first's handler
                // returns.
                const VQ::u8 note[] = { 1 };
                VQStd::vector<VQ::u8> frames = VqFramework::MessageFrame::Build(type, 0, note, 1);
                const VQStd::vector<VQ::u8> second = VqFramework::MessageFrame::Build(type, 0, note, 1);
                frames.insert(frames.end(), second.begin(), second.end());
                self.SendRaw(frames.data(), frames.size());
            }
        };
        enum class Row
        {
            DestroyedInside,
            DestroyedWhileItRuns,
            DisconnectedInsideAndOutside,
        };
        for (const Row row : { Row::DestroyedInside, Row::DestroyedWhileItRuns, Row::DisconnectedInsideAndOutside })
        {
            SCOPED_TRACE(static_cast<int>(row));
            const auto run = [&]()
            {
                VqTest::Deadline deadline("ending a connection around a handler", std::chrono::seconds(10));
                LoopbackPeer peer(notifying);
                auto connection = std::make_unique<DazazIredizireConnection>();
                Configure(*connection);
                std::atomic<int> calls{ 0 };
                std::atomic<bool> inHandler{ false };
                std::atomic<bool> handlerDone{ false };
                connection->AddMessageHandler(type,
                    [&](VQ::u32, VQ::u32, const void*, VQ::u32)
                    {
                        if (calls.fetch_add(1) != 0)
                        {
                            return;
                        }
                        inHandler = true;
                        if (row == Row::DestroyedInside)
                        {
                            connection.reset();
                        }
                        else
                        {
                            // Long enough for the owner to be waiting for this thread.
                            std::this_thread::sleep_for(std::chrono::milliseconds(200));
                            if (row == Row::DisconnectedInsideAndOutside)
                            {
                                connection->Disconnect(false);
                            }
                        }
                        handlerDone = true;
                    });
                connection->Connect("127.0.0.1", peer.Port());
                bool sound = WaitFor([&]() { return inHandler.load(); });
                if (row == Row::DestroyedInside)
                {
                    sound = sound && WaitFor([&]() { return handlerDone.load(); });
                    // Time for the receive thread to reach what it would touch after the handler.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    sound = sound && calls.load() == 1;
                }
                else if (row == Row::DestroyedWhileItRuns)
                {
                    connection.reset();
                    sound = sound && handlerDone.load();
                }
                else
                {
                    connection->Disconnect(true);
                    sound = sound && handlerDone.load() && connection->IsDisconnected();
                }
                std::fprintf(stderr, "handler calls: %d\n", calls.load());
                for (const std::string& failure : m_trace.Asserts())
                {
                    std::fprintf(stderr, "assert: %s\n", failure.c_str());
                }
                std::_Exit(sound && m_trace.Asserts().empty() ? 0 : 4);
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << "exit code 4: a handler was called after the end, or never; a signal: "
                                                                   "an unjoined thread, freed memory or a hang";
        }
    }

    TEST_F(ConnectionTest, AConnectionDestroyedWhileItConnectsOrRetriesEndsItsThreads)
    {
        const struct
        {
            const char* m_row;
            std::chrono::milliseconds m_before;
        } rows[] = { { "at once", std::chrono::milliseconds(0) }, { "while it retries", std::chrono::milliseconds(50) } };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            VqTest::Deadline deadline(std::string("destroying a connection ") + row.m_row, std::chrono::seconds(20));
            auto connection = std::make_unique<DazazIredizireConnection>();
            Configure(*connection);
            connection->Connect("127.0.0.1", VqFrameworkTest::FreeLoopbackPort());
            connection->Connect("127.0.0.1", VqFrameworkTest::FreeLoopbackPort()); // a second start over the first
            std::this_thread::sleep_for(row.m_before);
            connection.reset();
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // The connection's events are raised on its own threads: a listener that lets go of the connection there (an
    // owner tearing down once it drops) destroys it on the very thread that raised the event, which can join
    // neither itself nor leave the routine it is in to touch what is gone.
    TEST_F(ConnectionTest, AListenerThatDestroysTheConnectionFromItsEventEndsItCleanly)
    {
        struct Listener : VqFramework::EngineConnectionEventBus::Handler
        {
            void Connecting(SocketConnection*) override { Act(State::Connecting); }
            void Disconnecting(SocketConnection*) override { Act(State::Disconnecting); }
            void Disconnected(SocketConnection*) override { Act(State::Disconnected); }
            void Act(State state)
            {
                // Armed once Connect has returned: the owner's own call is not under way when it lets go.
                if (state == m_on && m_armed && m_calls++ == 0)
                {
                    m_connection.reset();
                    m_destroyed = true;
                }
            }
            State m_on = State::Connecting;
            std::atomic<bool> m_armed{ false };
            std::unique_ptr<DazazIredizireConnection> m_connection;
            std::atomic<int> m_calls{ 0 };
            std::atomic<bool> m_destroyed{ false };
        };
        for (State on : { State::Connecting, State::Disconnecting, State::Disconnected })
        {
            SCOPED_TRACE(static_cast<int>(on));
            VqTest::Deadline deadline("a listener destroying its connection", std::chrono::seconds(20));
            Listener listener;
            listener.m_on = on;
            listener.m_connection = std::make_unique<DazazIredizireConnection>();
            Configure(*listener.m_connection);
            DazazIredizireConnection* connection = listener.m_connection.get();
            listener.BusConnect();
            connection->Connect("127.0.0.1", VqFrameworkTest::FreeLoopbackPort());
            listener.m_armed = true;
            EXPECT_TRUE(WaitFor([&]() { return listener.m_destroyed.load(); }));
            // Whatever the routine that raised the event still had to do must not run on the freed connection.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            listener.BusDisconnect();
        }

        // The same for a refused negotiation, told on the connect thread from inside the attempt.
        struct Refused : AssetSystemConnectionNotificationsBus::Handler
        {
            void NegotiationFailed() override
            {
                if (m_armed && m_calls++ == 0)
                {
                    m_connection.reset();
                    m_destroyed = true;
                }
            }
            std::unique_ptr<DazazIredizireConnection> m_connection;
            std::atomic<bool> m_armed{ false };
            std::atomic<int> m_calls{ 0 };
            std::atomic<bool> m_destroyed{ false };
        };
        LoopbackPeer refusing(
            [](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>&)
            {
                NegotiationMessage own;
                own.m_identifier = "DAZAZIREDIZIRE";
                own.m_negotiationInfoMap[NegotiationMessage::InfoKeyBranchToken] = "0xabcdef01";
                own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = "Other";
                VQStd::vector<VQ::u8> bytes;
                PackMessage(own, bytes);
                self.Send(header.m_type, header.m_serial, bytes.data(), static_cast<VQ::u32>(bytes.size()));
            });
        VqTest::Deadline deadline("a negotiation listener destroying its connection", std::chrono::seconds(20));
        Refused refused;
        refused.m_connection = std::make_unique<DazazIredizireConnection>();
        Configure(*refused.m_connection);
        refused.BusConnect();
        refused.m_connection->Connect("127.0.0.1", refusing.Port());
        refused.m_armed = true;
        EXPECT_TRUE(WaitFor([&]() { return refused.m_destroyed.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        refused.BusDisconnect();
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // Disconnecting and Disconnected are raised by the disconnect routine while it still runs; a listener
    // that ends the connection there (an owner giving up once it drops) must end it, not wait for the
    // routine it is called from.
    TEST_F(ConnectionTest, AListenerThatDisconnectsWhileTheConnectionEndsStopsTheRetries)
    {
        struct Listener : VqFramework::EngineConnectionEventBus::Handler
        {
            void Connecting(SocketConnection*) override { ++m_connecting; }
            void Disconnecting(SocketConnection*) override { Act(State::Disconnecting); }
            void Disconnected(SocketConnection*) override { Act(State::Disconnected); }
            void Act(State state)
            {
                if (state == m_on && m_calls++ == 0)
                {
                    m_connection->Disconnect(m_complete);
                    ++m_returned;
                }
            }
            State m_on = State::Disconnecting;
            bool m_complete = false;
            DazazIredizireConnection* m_connection = nullptr;
            std::atomic<int> m_calls{ 0 };
            std::atomic<int> m_returned{ 0 };
            std::atomic<int> m_connecting{ 0 };
        };
        const struct
        {
            const char* m_row;
            State m_on;
            bool m_complete;
        } rows[] = {
            { "a disconnect while disconnecting", State::Disconnecting, false },
            { "a complete disconnect while disconnecting", State::Disconnecting, true },
            { "a disconnect once disconnected", State::Disconnected, false },
            { "a complete disconnect once disconnected", State::Disconnected, true },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            VqTest::Deadline deadline(std::string("a listener's ") + row.m_row, std::chrono::seconds(20));
            Listener listener;
            listener.m_on = row.m_on;
            listener.m_complete = row.m_complete;
            {
                DazazIredizireConnection connection;
                Configure(connection);
                listener.m_connection = &connection;
                listener.BusConnect();
                connection.Connect("127.0.0.1", VqFrameworkTest::FreeLoopbackPort());
                ASSERT_TRUE(WaitFor([&]() { return listener.m_returned.load() == 1 && connection.IsDisconnected(); }));
                // Retry was cleared from inside the routine: no attempt follows it.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                EXPECT_TRUE(connection.IsDisconnected());
                EXPECT_EQ(listener.m_connecting.load(), 0);
            }
            listener.BusDisconnect();
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // A start made from a Connecting listener hands the attempt that raised it to a new disconnect routine
    // while that attempt goes on: it may still reach the peer and start its send and receive threads
    // after the routine has joined them. The routine must end those too, or they outlive the socket and
    // the next attempt starts its threads over them.
    TEST_F(ConnectionTest, AStartFromAConnectingListenerLeavesNoThreadOfTheOldAttempt)
    {
        struct Listener : VqFramework::EngineConnectionEventBus::Handler
        {
            void Connecting(SocketConnection*) override
            {
                if (m_calls++ == 0)
                {
                    m_connection->Connect("127.0.0.1", m_port);
                    // The routine started above now waits for this attempt, which goes on after the wait.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    m_acted = true;
                }
            }
            DazazIredizireConnection* m_connection = nullptr;
            VQ::u16 m_port = 0;
            std::atomic<int> m_calls{ 0 };
            std::atomic<bool> m_acted{ false };
        };
        VqTest::Deadline deadline("a start from a Connecting listener", std::chrono::seconds(30));
        LoopbackPeer peer(&CompilingPeer);
        Listener listener;
        listener.m_port = peer.Port();
        {
            DazazIredizireConnection connection;
            Configure(connection);
            listener.m_connection = &connection;
            listener.BusConnect();
            connection.Connect("127.0.0.1", peer.Port());
            ASSERT_TRUE(WaitFor([&]() { return listener.m_acted.load(); }));
            // Long enough for the routine to finish and for its retry to start the next attempt.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            connection.Disconnect(true);
            EXPECT_TRUE(connection.IsDisconnected());
            listener.BusDisconnect();
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(ConnectionTest, AConnectFromAnotherThreadWhileAnAttemptRunsLeadsToItsOwnPeer)
    {
        // The attempt reads where to connect on the connection's thread while the caller's thread may be giving it
        // somewhere else: a thread sanitizer build of this program shows any read that the write is not ordered with.
        struct Listener : VqFramework::EngineConnectionEventBus::Handler
        {
            void Connecting(SocketConnection*) override { m_connecting.fetch_add(1); }
            std::atomic<int> m_connecting{ 0 };
        };
        VqTest::Deadline deadline("a second Connect while the first attempt runs", std::chrono::seconds(30));
        LoopbackPeer first(&CompilingPeer);
        std::atomic<int> secondNegotiations{ 0 };
        LoopbackPeer second(
            [&](LoopbackPeer& peer, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                if (header.m_type == NegotiationMessage::MessageType)
                {
                    secondNegotiations.fetch_add(1);
                }
                CompilingPeer(peer, header, payload);
            });
        Listener listener;
        listener.BusConnect();
        {
            DazazIredizireConnection connection;
            Configure(connection);
            connection.Connect("127.0.0.1", first.Port());
            // No handshake with the attempt: it goes on to read the endpoint while the second Connect writes it.
            ASSERT_TRUE(WaitFor([&]() { return listener.m_connecting.load() > 0; }));
            connection.Connect("127.0.0.1", second.Port());
            ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected() && secondNegotiations.load() > 0; }));
            ResponseAssetStatus status;
            ASSERT_TRUE(SendRequestToConnection(RequestAssetStatus("good.usda", false), status, &connection));
            EXPECT_EQ(status.m_assetStatus, 4);
            connection.Disconnect(true);
            EXPECT_TRUE(connection.IsDisconnected());
        }
        listener.BusDisconnect();
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(ConnectionTest, PeerLeavingReleasesAWaitingRequest)
    {
        LoopbackPeer peer(
            [](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                if (header.m_type == NegotiationMessage::MessageType)
                {
                    self.AnswerNegotiation(header, payload);
                }
                else
                {
                    self.Close(); // never answers
                }
            });
        DazazIredizireConnection connection;
        Configure(connection);
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));
        ResponseAssetStatus response;
        EXPECT_FALSE(SendRequestToConnection(RequestAssetStatus("good.usda", false), response, &connection));
        EXPECT_EQ(response.m_assetStatus, 0);
        connection.Disconnect(true);
        EXPECT_TRUE(connection.IsDisconnected());
    }

    TEST_F(ConnectionTest, FrameOverThePayloadBoundEndsTheConnection)
    {
        constexpr VQ::u32 type = 0xd6191df5u;
        LoopbackPeer peer(
            [](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                if (header.m_type == NegotiationMessage::MessageType)
                {
                    self.AnswerNegotiation(header, payload);
                }
                else if (header.m_type == RequestPing::MessageType)
                {
                    // A frame at the bound is taken; then a header one byte over it, whose payload never comes.
                    const std::vector<VQ::u8> largest(DazazIredizireConnection::MaxPayloadSize, 7);
                    self.Send(type, 0, largest.data(), static_cast<VQ::u32>(largest.size()));
                    VQ::u8 oversized[VqFramework::MessageFrame::HeaderSize];
                    VqFramework::MessageFrame::WriteHeader({ type, DazazIredizireConnection::MaxPayloadSize + 1, 0 }, oversized);
                    self.SendRaw(oversized, sizeof(oversized));
                }
            });
        DazazIredizireConnection connection;
        Configure(connection);
        std::atomic<VQ::u32> received{ 0 };
        connection.AddMessageHandler(type, [&](VQ::u32, VQ::u32, const void*, VQ::u32 size) { received = size; });
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));

        // The request is released by the disconnect instead of waiting for a payload that is never buffered.
        ResponsePing pong;
        EXPECT_FALSE(SendRequestToConnection(RequestPing(), pong, &connection));
        EXPECT_EQ(received.load(), DazazIredizireConnection::MaxPayloadSize);
        EXPECT_FALSE(connection.IsConnected());
        const std::vector<std::string> warnings = m_trace.Warnings();
        EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "DazazIredizireConnection: Closing the connection to the asset processor: it sent a frame over 16777216 bytes."),
            warnings.end());
        connection.Disconnect(true);
        EXPECT_TRUE(connection.IsDisconnected());
    }

    TEST_F(ConnectionTest, AMessageOverThePayloadBoundIsRefusedInsteadOfSent)
    {
        constexpr VQ::u32 type = 0x5a17c0deu;
        std::mutex mutex;
        std::vector<VQ::u32> sizesSeen;
        LoopbackPeer peer(
            [&](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
            {
                if (header.m_type == NegotiationMessage::MessageType)
                {
                    self.AnswerNegotiation(header, payload);
                    return;
                }
                std::lock_guard<std::mutex> lock(mutex);
                sizesSeen.push_back(header.m_size);
            });
        DazazIredizireConnection connection;
        Configure(connection);
        connection.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));

        const std::vector<VQ::u8> payload(DazazIredizireConnection::MaxPayloadSize + 1u, 3);
        const VQ::u32 over = DazazIredizireConnection::MaxPayloadSize + 1u;
        // The peer closes the connection on a header over the bound: such a message is never one it takes.
        EXPECT_FALSE(connection.SendMsg(type, payload.data(), over));
        // A request so refused does not wait for an answer the peer never gives.
        std::future<bool> request = std::async(std::launch::async,
            [&]() { return connection.SendRequest(type, payload.data(), over, [](VQ::u32, VQ::u32, const void*, VQ::u32) {}); });
        const bool refusedAtOnce = request.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(refusedAtOnce) << "the request waits for an answer";
        if (!refusedAtOnce)
        {
            connection.Disconnect(true);
        }
        EXPECT_FALSE(request.get());
        ASSERT_TRUE(refusedAtOnce);
        EXPECT_TRUE(connection.SendMsg(type, payload.data(), DazazIredizireConnection::MaxPayloadSize));
        EXPECT_TRUE(connection.SendMsg(type, payload.data(), 1u));
        ASSERT_TRUE(WaitFor(
            [&]()
            {
                std::lock_guard<std::mutex> lock(mutex);
                return sizesSeen.size() >= 2u;
            }));
        {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(sizesSeen, (std::vector<VQ::u32>{ DazazIredizireConnection::MaxPayloadSize, 1u }));
        }
        EXPECT_TRUE(connection.IsConnected());
        connection.Disconnect(true);
        EXPECT_TRUE(connection.IsDisconnected());
    }

    TEST_F(ConnectionTest, ListeningSideNegotiatesWithTheConnectingProcessor)
    {
        DazazIredizireConnection connection;
        Configure(connection);
        const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
        connection.Listen(port);
        ASSERT_TRUE(WaitFor([&]() { return connection.GetConnectionState() == State::Listening; }));

        // The asset processor connects and speaks first, with the negotiation serial.
        VQ::VqSock::Startup();
        const int sock = VQ::VqSock::Socket();
        VQ::VqSock::VqSocketAddress address;
        address.SetAddress(0x7F000001u, port);
        ASSERT_EQ(VQ::VqSock::Connect(sock, address), 0);
        NegotiationMessage own;
        own.m_identifier = DazazIredizireIdentifier;
        own.m_negotiationInfoMap[NegotiationMessage::InfoKeyBranchToken] = "0xABCDEF01";
        own.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = "robots";
        VQStd::vector<VQ::u8> bytes;
        ASSERT_TRUE(PackMessage(own, bytes));
        const VQStd::vector<VQ::u8> frame = VqFramework::MessageFrame::Build(
            NegotiationMessage::MessageType, VqFramework::MessageFrame::NegotiationSerial, bytes.data(), static_cast<VQ::u32>(bytes.size()));
        ASSERT_EQ(VQ::VqSock::Send(sock, reinterpret_cast<const char*>(frame.data()), static_cast<VQ::s32>(frame.size()), 0),
            static_cast<VQ::s32>(frame.size()));

        // Its answer: our own negotiation message, one-way.
        VqFramework::MessageFrame::Assembler assembler;
        NegotiationMessage answer;
        bool answered = false;
        char chunk[1024];
        while (!answered)
        {
            const VQ::s32 received = VQ::VqSock::Recv(sock, chunk, sizeof(chunk), 0);
            ASSERT_GT(received, 0);
            assembler.Append(chunk, static_cast<std::size_t>(received),
                [&](const VqFramework::MessageFrame::Header& header, const VQ::u8* payload)
                {
                    EXPECT_EQ(header.m_serial, 0u);
                    answered = UnpackMessage(payload, header.m_size, answer);
                });
        }
        EXPECT_EQ(answer.m_identifier, "Importer");
        EXPECT_EQ(answer.GetInfo(NegotiationMessage::InfoKeyProjectName), "Robots");
        EXPECT_TRUE(WaitFor([&]() { return connection.IsConnected(); }));

        VQ::VqSock::CloseSocket(sock);
        VQ::VqSock::Cleanup();
        connection.Disconnect(true);
        EXPECT_TRUE(connection.IsDisconnected());
    }

    //! A connection that tells the tokens of its handlers when it is gone.
    struct WatchedConnection : DazazIredizireConnection
    {
        ~WatchedConnection() override { *m_alive = false; }
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };

    // What a message handler may do from inside its own dispatch, as the receive thread and the callers in the tree
    // dispatch: the same dispatch again, a question, removing itself or another, ending the connection, destroying it.
    TEST_F(ConnectionTest, WhatAMessageHandlerDoesFromInsideItsDispatchLeavesTheConnectionWorking)
    {
        constexpr VQ::u32 type = 0x61u;
        VqTest::CallbackCalls<WatchedConnection> calls;
        calls.make = [this]
        {
            auto connection = std::make_unique<WatchedConnection>();
            Configure(*connection);
            return connection;
        };
        calls.subscribe = [](WatchedConnection& connection, std::function<void()> callback)
        {
            const VQ::u32 handle = connection.AddMessageHandler(type,
                [callback = std::move(callback)](VQ::u32, VQ::u32, const void*, VQ::u32) { callback(); });
            return VqTest::UnsubscribingToken(connection.m_alive, [&connection, handle] { connection.RemoveMessageHandler(type, handle); });
        };
        calls.trigger = [](WatchedConnection& connection) { connection.InvokeMessageHandler(type, 0, nullptr, 0); };
        calls.ask = [](WatchedConnection& connection)
        {
            EXPECT_TRUE(connection.IsDisconnected());
            EXPECT_EQ(connection.GetLastResult(), 0);
        };
        calls.clear = [](WatchedConnection& connection) { connection.Disconnect(true); };
        VqTest::RunCallbackMatrix(calls);
    }

    // The answer to a request handed on by a caller, not by the receive thread: its callback may end the connection
    // for good, and the dispatch stops there.
    TEST_F(ConnectionTest, AResponseHandlerThatDestroysItsConnectionEndsTheDispatch)
    {
        constexpr VQ::u32 type = 0x62u;
        constexpr VQ::u32 serial = 7u;
        auto connection = std::make_unique<DazazIredizireConnection>();
        Configure(*connection);
        int calls = 0;
        connection->AddResponseHandler(type, serial,
            [&](VQ::u32, VQ::u32, const void*, VQ::u32)
            {
                ++calls;
                connection.reset();
            });
        connection->InvokeResponseHandler(type, serial, nullptr, 0);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(connection, nullptr);
    }

    // A listener that ends the connection from inside the news of an attempt has every listener told the end: none
    // is told, after it, of the attempt that no longer holds.
    TEST_F(ConnectionTest, AConnectionEndedByAListenerOfAnAttemptIsTheLastEveryoneHears)
    {
        struct Recorder : VqFramework::EngineConnectionEventBus::Handler
        {
            Recorder() { BusConnect(); }
            ~Recorder() override { BusDisconnect(); }
            void Connecting(SocketConnection* connection) override { Add(connection, State::Connecting); }
            void Disconnecting(SocketConnection* connection) override { Add(connection, State::Disconnecting); }
            void Disconnected(SocketConnection* connection) override { Add(connection, State::Disconnected); }
            void Add(SocketConnection* connection, State state)
            {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_seen.push_back(state);
                }
                if (m_act)
                {
                    m_act(connection, state);
                }
            }
            State Last()
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_seen.empty() ? State::Connected : m_seen.back();
            }
            std::function<void(SocketConnection*, State)> m_act;
            std::mutex m_mutex;
            std::vector<State> m_seen;
        };
        VqTest::Deadline deadline("a listener ending its connection", std::chrono::seconds(20));
        DazazIredizireConnection connection;
        Configure(connection);
        // Listeners on both sides of the one that ends it, whichever order the bus tells them in.
        Recorder before;
        std::atomic<bool> acted{ false };
        Recorder ender;
        ender.m_act = [&](SocketConnection* told, State state)
        {
            if (told == &connection && state == State::Connecting && !acted.exchange(true))
            {
                told->Disconnect(false);
            }
        };
        Recorder after;
        connection.Connect("127.0.0.1", VqFrameworkTest::FreeLoopbackPort());
        ASSERT_TRUE(WaitFor([&]() { return acted.load() && connection.IsDisconnected(); }));
        // The attempt's thread goes on telling its news after the listener returns.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(connection.IsDisconnected());
        EXPECT_EQ(before.Last(), State::Disconnected);
        EXPECT_EQ(after.Last(), State::Disconnected);
        ender.m_act = nullptr;
    }

    // A connection being destroyed cannot be started again by a listener of its ending: no attempt may outlive it.
    TEST_F(ConnectionTest, AStartFromAListenerWhileTheConnectionIsDestroyedStartsNothing)
    {
        struct Starter : VqFramework::EngineConnectionEventBus::Handler
        {
            void Connecting(SocketConnection*) override { ++m_connecting; }
            void Disconnecting(SocketConnection* connection) override { Act(connection, State::Disconnecting); }
            void Disconnected(SocketConnection* connection) override { Act(connection, State::Disconnected); }
            void Act(SocketConnection* connection, State state)
            {
                if (m_armed && state == m_on && m_calls++ == 0)
                {
                    m_started = static_cast<DazazIredizireConnection*>(connection)->Connect("127.0.0.1", m_port);
                }
            }
            std::atomic<bool> m_started{ true };
            State m_on = State::Disconnected;
            VQ::u16 m_port = 0;
            std::atomic<bool> m_armed{ false };
            std::atomic<int> m_calls{ 0 };
            std::atomic<int> m_connecting{ 0 };
        };
        for (const State on : { State::Disconnecting, State::Disconnected })
        {
            SCOPED_TRACE(static_cast<int>(on));
            VqTest::Deadline deadline("a start while the connection goes", std::chrono::seconds(20));
            Starter starter;
            starter.m_on = on;
            starter.m_port = VqFrameworkTest::FreeLoopbackPort();
            starter.BusConnect();
            {
                DazazIredizireConnection connection;
                Configure(connection);
                starter.m_armed = true;
            }
            // An attempt started meanwhile would run on a connection that is gone.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            starter.BusDisconnect();
            EXPECT_EQ(starter.m_calls.load(), 1);
            EXPECT_FALSE(starter.m_started.load()) << "the start is refused";
            EXPECT_EQ(starter.m_connecting.load(), 0);
        }
    }

    // Changes to the response table asked for during a dispatch take effect in the order they were asked for:
    // a handler replaced under its own key ends replaced, one added and removed again ends removed.
    TEST_F(ConnectionTest, ResponseHandlerChangesDuringADispatchKeepTheirOrder)
    {
        constexpr VQ::u32 messageType = 0x63u;
        constexpr VQ::u32 type = 0x64u;
        constexpr VQ::u32 serial = 9u;
        struct Case
        {
            const char* name;
            bool registeredBefore;
            std::vector<char> changes; //!< 'r' removes (type, serial), 'a' adds the new handler under it
            int oldCalls;
            int newCalls;
        };
        const Case cases[] = {
            { "replaced", true, { 'r', 'a' }, 0, 1 },
            { "added then removed", false, { 'a', 'r' }, 0, 0 },
            { "removed", true, { 'r' }, 0, 0 },
            { "added over an existing one", true, { 'a' }, 1, 0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            DazazIredizireConnection connection;
            Configure(connection);
            int oldCalls = 0;
            int newCalls = 0;
            if (c.registeredBefore)
            {
                connection.AddResponseHandler(type, serial, [&](VQ::u32, VQ::u32, const void*, VQ::u32) { ++oldCalls; });
            }
            connection.AddMessageHandler(messageType,
                [&](VQ::u32, VQ::u32, const void*, VQ::u32)
                {
                    for (const char change : c.changes)
                    {
                        if (change == 'r')
                        {
                            connection.RemoveResponseHandler(type, serial);
                        }
                        else
                        {
                            connection.AddResponseHandler(type, serial, [&](VQ::u32, VQ::u32, const void*, VQ::u32) { ++newCalls; });
                        }
                    }
                });
            connection.InvokeMessageHandler(messageType, 0, nullptr, 0);
            connection.InvokeResponseHandler(type, serial, nullptr, 0);
            EXPECT_EQ(oldCalls, c.oldCalls);
            EXPECT_EQ(newCalls, c.newCalls);
        }
    }

    TEST_F(ConnectionTest, ListeningAndDisconnectingInEveryOrderHoldOneListenerOrNone)
    {
        const VQ::u16 port = VqFrameworkTest::FreeLoopbackPort();
        ASSERT_NE(port, 0);
        std::vector<int> clients;
        VqTest::LifecycleCalls<DazazIredizireConnection> calls;
        calls.make = [this]
        {
            auto connection = std::make_unique<DazazIredizireConnection>();
            Configure(*connection);
            return connection;
        };
        // The listener comes up on the connection's own thread after the routine that ends what was there before,
        // which may begin only after the call returns: a listener counts once it has stayed up for longer than that
        // routine takes. A stopped connection never comes up, so each reading waits a while for one that may come.
        const auto listening = [port](DazazIredizireConnection& connection)
        {
            auto upSince = std::chrono::steady_clock::now();
            bool wasUp = false;
            return WaitFor(
                [&]
                {
                    const bool up = connection.GetConnectionState() == State::Listening && VqFrameworkTest::PortIsListenedOn(port);
                    const auto now = std::chrono::steady_clock::now();
                    if (up && !wasUp)
                    {
                        upSince = now;
                    }
                    wasUp = up;
                    return up && now - upSince > std::chrono::milliseconds(300);
                },
                std::chrono::milliseconds(1000));
        };
        calls.start = [port, listening](DazazIredizireConnection& connection) { return connection.Listen(port) && listening(connection); };
        calls.stop = [](DazazIredizireConnection& connection) { connection.Disconnect(true); };
        calls.state = [port, listening](DazazIredizireConnection& connection)
        {
            listening(connection);
            const State state = connection.GetConnectionState();
            const bool listenedOn = VqFrameworkTest::PortIsListenedOn(port);
            return std::to_string(static_cast<int>(state)) + " listened on: " + (listenedOn ? "yes" : "no");
        };
        // A peer that connects and never negotiates: the connection is still waiting for it when it goes, and the
        // listener it was accepted on is closed.
        calls.use = [port, &clients](DazazIredizireConnection& connection)
        {
            const int sock = VQ::VqSock::Socket();
            VQ::VqSock::VqSocketAddress address;
            address.SetAddress(0x7F000001u, port);
            EXPECT_EQ(VQ::VqSock::Connect(sock, address), 0);
            clients.push_back(sock);
            EXPECT_TRUE(WaitFor([&] { return connection.GetConnectionState() == State::Connecting; }));
        };
        calls.launchWork = calls.use;
        VQ::VqSock::Startup();
        VqTest::RunLifecycleMatrix(calls);
        for (const int sock : clients)
        {
            VQ::VqSock::CloseSocket(sock);
        }
        VQ::VqSock::Cleanup();
        EXPECT_FALSE(VqFrameworkTest::PortIsListenedOn(port));
    }
} // namespace

namespace
{
    TEST_F(ConnectionTest, ConnectingAndDisconnectingInEveryOrderHoldOneConnectionOrNone)
    {
        VqTest::Deadline deadline("connecting and disconnecting in every order", std::chrono::seconds(120));
        // A peer serves one connection: each start, and each failing start, gets its own, kept until the end.
        std::vector<std::unique_ptr<LoopbackPeer>> peers;
        const auto newPeer = [&peers]
        {
            peers.push_back(std::make_unique<LoopbackPeer>(&CompilingPeer));
            return peers.back()->Port();
        };
        // A processor of another project: the negotiation is refused and the connection stops trying.
        const auto newRefusingPeer = [&peers]
        {
            peers.push_back(std::make_unique<LoopbackPeer>(
                [](LoopbackPeer& self, const LoopbackPeer::Header& header, const std::vector<VQ::u8>& payload)
                {
                    if (header.m_type == NegotiationMessage::MessageType)
                    {
                        self.AnswerNegotiation(header, payload, "SOMEONE ELSE");
                    }
                }));
            return peers.back()->Port();
        };
        VqTest::LifecycleCalls<DazazIredizireConnection> calls;
        calls.make = [this]
        {
            auto connection = std::make_unique<DazazIredizireConnection>();
            Configure(*connection);
            return connection;
        };
        // A start on a connected connection ends the old attempt on its own thread after the call returns: a
        // connection counts as up once it has stayed connected for longer than that routine takes.
        const auto connected = [](DazazIredizireConnection& connection)
        {
            auto upSince = std::chrono::steady_clock::now();
            bool wasUp = false;
            return WaitFor(
                [&]
                {
                    const bool up = connection.IsConnected();
                    const auto now = std::chrono::steady_clock::now();
                    if (up && !wasUp)
                    {
                        upSince = now;
                    }
                    wasUp = up;
                    return up && now - upSince > std::chrono::milliseconds(300);
                },
                std::chrono::milliseconds(2000));
        };
        calls.start = [newPeer, connected](DazazIredizireConnection& connection)
        { return connection.Connect("127.0.0.1", newPeer()) && connected(connection); };
        calls.stop = [](DazazIredizireConnection& connection) { connection.Disconnect(true); };
        // The state, and whether a request is answered: a connection that is up but lost its socket or its
        // receive thread shows as unanswered.
        calls.state = [](DazazIredizireConnection& connection)
        {
            ResponseAssetStatus response;
            const bool answered = SendRequestToConnection(RequestAssetStatus("good.usda", false), response, &connection);
            return std::to_string(static_cast<int>(connection.GetConnectionState())) + " answered: " +
                (answered ? std::to_string(response.m_assetStatus) : std::string("no"));
        };
        calls.failingStart = [newRefusingPeer](DazazIredizireConnection& connection)
        {
            connection.Connect("127.0.0.1", newRefusingPeer());
            EXPECT_TRUE(WaitFor([&] { return connection.NegotiationFailed() && connection.IsDisconnected(); }));
            // A refusal leaves the connection down and trying no more; the next start clears it.
            return connection.IsConnected() || !connection.NegotiationFailed();
        };
        // Another attempt begun, with its routine and its connect thread under way, when the connection goes.
        calls.launchWork = [newPeer](DazazIredizireConnection& connection) { connection.Connect("127.0.0.1", newPeer()); };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // What a listener of the connection's events may do from inside its Disconnected event, told on the thread that
    // ends the connection: end it again, ask it, disconnect itself or another listener from the bus, destroy it.
    TEST_F(ConnectionTest, WhatAListenerDoesFromInsideItsEventLeavesTheConnectionWorking)
    {
        struct Listener : VqFramework::EngineConnectionEventBus::Handler
        {
            void Disconnected(SocketConnection* connection) override
            {
                if (connection == m_connection)
                {
                    m_callback();
                }
            }
            SocketConnection* m_connection = nullptr;
            std::function<void()> m_callback;
        };
        VqTest::CallbackCalls<WatchedConnection> calls;
        calls.make = [this]
        {
            auto connection = std::make_unique<WatchedConnection>();
            Configure(*connection);
            return connection;
        };
        calls.subscribe = [](WatchedConnection& connection, std::function<void()> callback) -> std::shared_ptr<void>
        {
            auto listener = std::make_shared<Listener>();
            listener->m_connection = &connection;
            listener->m_callback = std::move(callback);
            listener->BusConnect();
            return std::shared_ptr<void>(nullptr,
                [listener](void*) mutable
                {
                    listener->BusDisconnect();
                    listener.reset();
                });
        };
        // Ending the connection runs its routine on the caller's thread, which tells Disconnected there.
        calls.trigger = [](WatchedConnection& connection) { connection.Disconnect(true); };
        calls.ask = [](WatchedConnection& connection)
        {
            EXPECT_FALSE(connection.IsConnected());
            EXPECT_FALSE(connection.NegotiationFailed());
            EXPECT_EQ(connection.GetLastResult(), 0);
        };
        // Ending it again from inside the routine that ends it is a no-op: nobody is told a second time.
        calls.sameOperationRefusedFromInside = true;
        VqTest::RunCallbackMatrix(calls);
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }
} // namespace

namespace
{
    // What the callback of an outstanding request may do from inside the release of every request (the end of the
    // connection releases them so): release them again, ask, remove itself or another, destroy the connection.
    TEST_F(ConnectionTest, WhatAResponseHandlerDoesFromInsideTheReleaseOfEveryRequestIsSound)
    {
        constexpr VQ::u32 type = 0x63u;
        auto serial = std::make_shared<VQ::u32>(1u);
        VqTest::CallbackCalls<WatchedConnection> calls;
        calls.make = [this]
        {
            auto connection = std::make_unique<WatchedConnection>();
            Configure(*connection);
            return connection;
        };
        calls.subscribe = [serial](WatchedConnection& connection, std::function<void()> callback)
        {
            const VQ::u32 own = (*serial)++;
            connection.AddResponseHandler(type, own, [callback = std::move(callback)](VQ::u32, VQ::u32, const void*, VQ::u32) { callback(); });
            return VqTest::UnsubscribingToken(connection.m_alive, [&connection, own] { connection.RemoveResponseHandler(type, own); });
        };
        calls.trigger = [](WatchedConnection& connection) { connection.FlushResponseHandlers(); };
        calls.ask = [](WatchedConnection& connection)
        {
            EXPECT_TRUE(connection.IsDisconnected());
            EXPECT_EQ(connection.GetLastResult(), 0);
        };
        // Each request is released once: the release takes the whole table first, so a release from inside finds
        // nothing left and calls nobody a second time.
        calls.sameOperationRefusedFromInside = true;
        VqTest::RunCallbackMatrix(calls);
    }
} // namespace
