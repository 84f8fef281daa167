/*
 * Drives NetworkingSystemComponent over real loopback sockets and checks that its registry, its
 * tick and its destruction hold up when listeners interfere. A test that needs a live connection
 * opens a server and a client interface, then repeats UpdateInterfaces inside WaitFor until a
 * listener has heard of the connection. The listener classes act from inside those callbacks: they
 * remove or create interfaces, run ticks of their own or destroy the component, and keep counts
 * that the test reads afterwards. Each such listener is declared before its component, because
 * interfaces still report dropped connections to it while the component is being destroyed. One
 * further test runs the component and the interface classes through start and stop in many orders.
 */
#include "Utilities/SocketTestHelpers.h"

#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/Framework/NetworkingSystemComponent.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/TcpTransport/TcpListenThread.h>
#include <VqNetworking/TcpTransport/TcpNetworkInterface.h>
#include <VqNetworking/UdpTransport/SimpleUdpNetworkInterface.h>
#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>
#include <VqNetworking/VqNetworkingModule.h>

#include "Console/ConsoleFixture.h"
#include <Tests/Support/FreePort.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Time/TimeSystem.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqNetworking;

    // Approves every connection and ignores the other events, for the side of a test whose
    // callbacks don't matter. It keeps no state, so one instance can serve several interfaces at
    // once.
    class SilentListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override {}
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override { return PacketDispatchResult::Handled; }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override {}
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}
    };

    // Counts how often the component reaches this factory, through an int that the test owns. The
    // counter is touched only in Create, so it has to live for as long as compressors may be asked
    // for.
    class CountingCompressorFactory final : public ICompressorFactory
    {
    public:
        // The name is kept as a bare pointer, not copied, so the text passed in must outlive the
        // factory; the string literals used here do.
        explicit CountingCompressorFactory(int& created, const char* name = "MultiplayerCompressor")
            : m_created(created)
            , m_name(name)
        {
        }
        std::unique_ptr<ICompressor> Create() override
        {
            // The count is what tells a factory that was found from one that was not: the null
            // returned below looks the same to the caller as a failed lookup.
            ++m_created;
            return nullptr;
        }
        VQStd::string_view GetFactoryName() const override { return m_name; }

    private:
        int& m_created;
        const char* m_name;
    };

    VQ::Name Named(const char* text) { return VQ::Name(text); }

    //! The interface registry tells names apart by their dictionary hash.
    struct NameDictionaryScope
    {
        // Creating and destroying the dictionary in a scope object ties it to the fixture's
        // lifetime, so each test starts with a new one and a test that ends early still destroys
        // it.
        NameDictionaryScope() { VQ::NameDictionary::Create(); }
        ~NameDictionaryScope() { VQ::NameDictionary::Destroy(); }
    };

    class NetworkingSystemComponentTest : public VqTests::ConsoleFixture
    {
    protected:
        // Declared first, so the dictionary exists before the members below and goes after them.
        // Components are locals of the test bodies and are gone before any fixture member is
        // destroyed.
        NameDictionaryScope m_names;
        // No test names this member; it is here to exist for as long as the test runs.
        VQ::TimeSystem m_time;
        // Shared by the interfaces whose events a test does not look at. As a fixture member it
        // outlives the components that the test bodies create with it.
        SilentListener m_listener;

        //! A listening interface "server" told to `serverListener`, and a "client" that starts connecting to it.
        [[nodiscard]] bool ConnectClientToNewServer(
            NetworkingSystemComponent& component, IConnectionListener& serverListener, ProtocolType protocol = ProtocolType::Udp)
        {
            // Both pointers are used unchecked, so the component must not hold the names "server"
            // and "client" yet: creating an interface under a taken name gives null. The server's
            // name also matters to listeners, several of which look up or remove "server".
            INetworkInterface* server = component.CreateNetworkInterface(Named("server"), protocol, TrustZone::ExternalClientToServer, serverListener);
            INetworkInterface* client = component.CreateNetworkInterface(Named("client"), protocol, TrustZone::ExternalClientToServer, m_listener);
            // A UDP server says which port it took; a TCP one is given a free one.
            VQ::u16 port = protocol == ProtocolType::Tcp ? VqFrameworkTest::FreeLoopbackPort() : 0;
            // A true result from this helper means only that the client has begun to connect. No
            // tick runs here, so the server's listener has heard nothing yet and the caller has to
            // call UpdateInterfaces until it does.
            if (!server->Listen(port))
            {
                return false;
            }
            if (protocol == ProtocolType::Udp)
            {
                // With port 0 the system picks the number, so it is known only after Listen and is
                // read back from the bound socket. The cast holds because this branch is taken
                // only for an interface created as Udp.
                port = VqNetworkingTest::BoundPort(static_cast<UdpNetworkInterface*>(server)->GetSocket().GetSocketFd());
            }
            // A TCP listen thread opens its port at its next update.
            return VqNetworkingTest::WaitFor([&] { return client->Connect(VqNetworkingTest::Loopback(port), 0) != InvalidConnectionId; });
        }
    };

    // Uses construction and destruction alone, without Activate, so registration as INetworking
    // and the two log messages must come from the constructor and the destructor.
    TEST_F(NetworkingSystemComponentTest, StartsAndStopsTheSocketLayerAndIsTheEntryPoint)
    {
        {
            NetworkingSystemComponent component;
            EXPECT_EQ(VQ::Interface<INetworking>::Get(), &component);
            {
                // A second component must neither take over the registration on the way in nor
                // clear it on the way out. The check after this scope would find null if its
                // destructor unregistered whatever was there.
                NetworkingSystemComponent second;
                EXPECT_EQ(VQ::Interface<INetworking>::Get(), &component) << "the first one stays registered";
            }
            EXPECT_EQ(VQ::Interface<INetworking>::Get(), &component);
        }
        EXPECT_EQ(VQ::Interface<INetworking>::Get(), nullptr);
        const std::vector<std::string> logged = LoggedMessages();
        // Only the first and last messages are pinned. Whatever the inner component logs falls
        // between them, so the length is checked as a minimum that makes front and back two
        // separate entries.
        ASSERT_GE(logged.size(), 2u);
        EXPECT_EQ(logged.front(), "Network layer initialized");
        EXPECT_EQ(logged.back(), "Network layer shut down");
    }

    // Walks the registry through its life: two interfaces of different protocols, a miss, two
    // refused creations, then a removal and its repeat. The size checks show that a refused
    // creation leaves no entry behind.
    TEST_F(NetworkingSystemComponentTest, KeepsNamedInterfacesOfEachProtocol)
    {
        NetworkingSystemComponent component;
        INetworkInterface* udp = component.CreateNetworkInterface(Named("udp"), ProtocolType::Udp, TrustZone::ExternalClientToServer, m_listener);
        INetworkInterface* tcp = component.CreateNetworkInterface(Named("tcp"), ProtocolType::Tcp, TrustZone::InternalServerToServer, m_listener);
        ASSERT_NE(udp, nullptr);
        ASSERT_NE(tcp, nullptr);
        EXPECT_EQ(udp->GetType(), ProtocolType::Udp);
        EXPECT_EQ(tcp->GetType(), ProtocolType::Tcp);
        EXPECT_EQ(component.GetInterfaceRegistry().size(), 2u);
        EXPECT_EQ(component.FindNetworkInterface(Named("udp")), udp);
        EXPECT_EQ(component.FindNetworkInterface(Named("third")), nullptr);
        // The value 3 is cast in to stand for a protocol the component does not know. It must give
        // null and register nothing, which the unchanged size of 2 confirms.
        EXPECT_EQ(component.CreateNetworkInterface(Named("bad"), static_cast<ProtocolType>(3), TrustZone::ExternalClientToServer, m_listener),
            nullptr);
        EXPECT_EQ(component.GetInterfaceRegistry().size(), 2u);

        // A taken name is refused with an assertion and null, and the pointer handed out earlier
        // stays valid. Replacing the entry instead would destroy an interface that its creator
        // still points to.
        EXPECT_EQ(component.CreateNetworkInterface(Named("udp"), ProtocolType::Udp, TrustZone::ExternalClientToServer, m_listener), nullptr);
        EXPECT_TRUE(m_trace.Saw("A network interface with this name already exists"));
        EXPECT_EQ(component.FindNetworkInterface(Named("udp")), udp) << "the registered one stays";

        component.UpdateInterfaces(); // nothing listens: nothing to do, but every interface is updated
        EXPECT_TRUE(component.RemoveNetworkInterface(Named("udp")));
        // False on the repeat shows that the first call really took the entry out, and that an
        // unknown name is an ordinary result here, not an error.
        EXPECT_FALSE(component.RemoveNetworkInterface(Named("udp")));
        EXPECT_EQ(component.GetInterfaceRegistry().size(), 1u);
    }

    // The factory is registered as "MultiplayerCompressor" and asked for in lower and in upper
    // case. Both requests reach it and "Other" does not, so the count is 2 and not 3.
    TEST_F(NetworkingSystemComponentTest, FindsCompressorFactoriesRegardlessOfCase)
    {
        NetworkingSystemComponent component;
        int created = 0;
        // The factory is handed over as a raw pointer and the test keeps no copy, so ownership
        // passes to the component with this call.
        component.RegisterCompressorFactory(new CountingCompressorFactory(created));
        component.CreateCompressor("multiplayercompressor");
        component.CreateCompressor("MULTIPLAYERCOMPRESSOR");
        component.CreateCompressor("Other");
        EXPECT_EQ(created, 2);
        component.RegisterCompressorFactory(new CountingCompressorFactory(created));
        EXPECT_TRUE(m_trace.Saw("A compressor factory with this name already exists"));
        EXPECT_TRUE(component.RemoveCompressorFactory("MultiplayerCompressor"));
        // One successful removal has to be enough. If the duplicate refused above had been stored
        // behind the first factory, this second call would find it and return true.
        EXPECT_FALSE(component.RemoveCompressorFactory("MultiplayerCompressor"));
        EXPECT_EQ(component.CreateCompressor("MultiplayerCompressor"), nullptr);
    }

    // "plumless" and "buckeroo" are a well-known pair of different strings with the same CRC-32. A
    // registry that compared only checksums would refuse the second registration as a duplicate,
    // or send a request for one name to the other's factory.
    TEST_F(NetworkingSystemComponentTest, CompressorFactoriesWithTheSameNameChecksumStayApart)
    {
        // Two names with one CRC-32: each finds and removes only its own factory.
        NetworkingSystemComponent component;
        int plumless = 0;
        int buckeroo = 0;
        component.RegisterCompressorFactory(new CountingCompressorFactory(plumless, "plumless"));
        component.RegisterCompressorFactory(new CountingCompressorFactory(buckeroo, "buckeroo"));
        EXPECT_FALSE(m_trace.Saw("A compressor factory with this name already exists"));
        // The capital letter checks both rules at once: case is ignored, yet the name itself still
        // decides. The count must rise for buckeroo (1) and stay 0 for plumless.
        component.CreateCompressor("Buckeroo");
        EXPECT_EQ(buckeroo, 1);
        EXPECT_EQ(plumless, 0);
        EXPECT_TRUE(component.RemoveCompressorFactory("buckeroo"));
        // With a lookup by checksum alone, this second removal would match plumless and return
        // true. The creation that follows shows that plumless is still registered, since its count
        // goes from 0 to 1.
        EXPECT_FALSE(component.RemoveCompressorFactory("buckeroo"));
        component.CreateCompressor("plumless");
        EXPECT_EQ(plumless, 1);
    }

    TEST_F(NetworkingSystemComponentTest, DumpsTheThreadFiguresAndEachInterface)
    {
        NetworkingSystemComponent component;
        // Drops what the component logged while starting, so that the messages can be compared as
        // a complete list.
        m_logged.clear();
        // Goes through the console by name, which also checks that the command is bound to the
        // live component. The call further down uses the method directly.
        EXPECT_TRUE(m_console->PerformCommand("NetworkingSystemComponent.DumpStats", VQ::ConsoleSilentMode::Silent).IsSuccess());
        EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{ "Total sockets monitored by TcpListenThread: 0",
                                        "Total time spent updating TcpListenThread: 0", "Total sockets monitored by UdpReaderThread: 0",
                                        "Total time spent updating UdpReaderThread: 0" }));

        component.CreateNetworkInterface(Named("game"), ProtocolType::Udp, TrustZone::InternalServerToServer, m_listener);
        m_logged.clear();
        component.DumpStats({});
        const std::vector<std::string> logged = LoggedMessages();
        // Four lines on the threads, one heading for the interface and 14 figures make 19
        // messages. So index 4 is the heading, 5 the first figure and 18 the last; a figure added
        // to the dump moves these numbers.
        ASSERT_EQ(logged.size(), 4u + 1u + 14u);
        EXPECT_EQ(logged[4], "UdpNetworkInterface: game - open to InternalServerToServer on port 0");
        EXPECT_EQ(logged[5], " - Total time spent updating in milliseconds: 0");
        EXPECT_EQ(logged[18], " - Total packets discarded due to load: 0");
    }

    //! When told of its second connection, removes the interface named "server" from the component and creates eight more.
    class RemovingListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override
        {
            // The count rises on every connection, but the rest waits for the second one and for
            // m_component to be set. The test leaves the pointer null while it makes the first
            // connection, which therefore only counts.
            if (++m_connects == 2 && m_component)
            {
                m_removed = m_component->RemoveNetworkInterface(Named("server"));
                // Copies the count right after the removal, still inside the tick. Comparing it
                // with the final count tells whether the interface was destroyed on the spot or
                // later.
                m_disconnectsWhenRemoved = m_disconnects;
                // Eight insertions make the registry grow while the tick is going through its
                // interfaces. A tick that walked the live container could be left with positions
                // that no longer hold.
                for (int i = 0; i < 8; ++i)
                {
                    m_component->CreateNetworkInterface(Named(("extra" + std::to_string(i)).c_str()), ProtocolType::Udp,
                        TrustZone::ExternalClientToServer, *this);
                }
            }
        }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override { return PacketDispatchResult::Handled; }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override { ++m_disconnects; }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        NetworkingSystemComponent* m_component = nullptr;
        int m_connects = 0;
        int m_disconnects = 0;
        bool m_removed = false;
        // Starts at -1, which no count can be, so the expected 0 can come only from a removal that
        // really ran.
        int m_disconnectsWhenRemoved = -1;
    };

    TEST_F(NetworkingSystemComponentTest, AnInterfaceRemovedOrCreatedDuringTheTickChangesTheRegistryButNotTheTickUnderWay)
    {
        // Must outlive the component: the eight extra interfaces hold this listener too, and the
        // component destroys them at the end of the test.
        RemovingListener serverListener;
        NetworkingSystemComponent component;
        // Kept as the concrete type because the test needs GetSocket to learn the port the system
        // chose. The two clients need only the common interface.
        auto* server = static_cast<UdpNetworkInterface*>(
            component.CreateNetworkInterface(Named("server"), ProtocolType::Udp, TrustZone::ExternalClientToServer, serverListener));
        INetworkInterface* first = component.CreateNetworkInterface(Named("first"), ProtocolType::Udp, TrustZone::ExternalClientToServer, m_listener);
        INetworkInterface* second = component.CreateNetworkInterface(Named("second"), ProtocolType::Udp, TrustZone::ExternalClientToServer, m_listener);
        ASSERT_TRUE(server->Listen(0));
        const IpAddress address = VqNetworkingTest::Loopback(VqNetworkingTest::BoundPort(server->GetSocket().GetSocketFd()));
        ASSERT_NE(first->Connect(address, 0), InvalidConnectionId);
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                component.UpdateInterfaces();
                return serverListener.m_connects == 1;
            }));

        // The server's listener removes the server while its update accepts the second connection.
        serverListener.m_component = &component;
        ASSERT_NE(second->Connect(address, 0), InvalidConnectionId);
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                component.UpdateInterfaces();
                return serverListener.m_removed;
            }));
        EXPECT_EQ(serverListener.m_disconnectsWhenRemoved, 0) << "the interface is not destroyed under its own update";
        // Read after UpdateInterfaces has returned. The removed interface held two connections,
        // from "first" and "second", and each is reported once as it is destroyed.
        EXPECT_EQ(serverListener.m_disconnects, 2) << "once the tick is over it is destroyed, and its two connections with it";
        EXPECT_EQ(component.FindNetworkInterface(Named("server")), nullptr);
        // The two clients and the eight extras remain, which makes 10; the server no longer
        // counts.
        EXPECT_EQ(component.GetInterfaceRegistry().size(), 2u + 8u);
        // The extras were created in the middle of a tick, so this one goes through the changed
        // registry from the start. It must raise no assertion.
        component.UpdateInterfaces();
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    //! When told of a connection, destroys the component that owns its interface.
    class DestroyingListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override
        {
            ++m_connects;
            // Destroys the component, and with it the interface whose update is making this call.
            // The count is raised first, and nothing that belongs to the component is used
            // afterwards; the listener itself belongs to the test.
            m_owner->reset();
        }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override { return PacketDispatchResult::Handled; }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override {}
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        // Points to the test's own unique_ptr and not to the component, so that the reset empties
        // the variable the test is watching.
        std::unique_ptr<NetworkingSystemComponent>* m_owner = nullptr;
        int m_connects = 0;
    };

    // A listener may shut networking down from inside the tick that tells it of a connection: the tick then
    // ends without touching the component again.
    TEST_F(NetworkingSystemComponentTest, AListenerMayDestroyTheComponentDuringItsTick)
    {
        for (const ProtocolType protocol : { ProtocolType::Udp, ProtocolType::Tcp })
        {
            SCOPED_TRACE(protocol == ProtocolType::Udp ? "udp" : "tcp");
            DestroyingListener serverListener;
            auto component = std::make_unique<NetworkingSystemComponent>();
            serverListener.m_owner = &component;
            ASSERT_TRUE(ConnectClientToNewServer(*component, serverListener, protocol));
            ASSERT_TRUE(VqNetworkingTest::WaitFor(
                [&]
                {
                    // The pointer is valid at each pass: the tick that empties it makes the
                    // predicate return true, and WaitFor ends before another call could go through
                    // null.
                    component->UpdateInterfaces();
                    return !component;
                }));
            EXPECT_EQ(serverListener.m_connects, 1);
            EXPECT_EQ(VQ::Interface<INetworking>::Get(), nullptr) << "the component left the registry";
        }
    }

    //! Looks at the component's registry each time one of its connections is reported gone.
    class RegistryWatchingListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override { ++m_connects; }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override { return PacketDispatchResult::Handled; }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override
        {
            // Asks the component in the middle of the drop, when the going interface must already
            // be out of the registry. One entry is added per dropped connection, so the length of
            // the vector also shows how often the listener was told.
            m_registrySizes.push_back(m_component->GetInterfaceRegistry().size());
            // Once true it stays true, so a single sighting of "server" is kept even if later
            // calls do not find it.
            m_serverFound = m_serverFound || m_component->FindNetworkInterface(Named("server")) != nullptr;
        }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        // A plain pointer on purpose: unique_ptr::reset clears its stored pointer before it runs
        // the destructor, so the test's unique_ptr would already read null while the callbacks of
        // a destruction arrive.
        NetworkingSystemComponent* m_component = nullptr;
        int m_connects = 0;
        std::vector<std::size_t> m_registrySizes;
        bool m_serverFound = false;
    };

    // An interface being destroyed tells its listener of each connection it drops; the listener may ask the
    // component about its interfaces, which must then no longer list the one going away.
    TEST_F(NetworkingSystemComponentTest, AListenerToldOfADroppedConnectionFindsTheRegistryWithoutTheInterface)
    {
        struct Case
        {
            const char* m_how;
            bool m_destroyComponent;
            std::size_t m_interfacesLeft;
        };
        // Removing the server leaves the client, so the listener sees 1 interface. When the whole
        // component goes it must see 0, which means the registry is emptied before the interfaces
        // are destroyed and not entry by entry as they go.
        for (const Case& c : { Case{ "removed", false, 1 }, Case{ "component destroyed", true, 0 } })
        {
            RegistryWatchingListener serverListener;
            auto component = std::make_unique<NetworkingSystemComponent>();
            serverListener.m_component = component.get();
            ASSERT_TRUE(ConnectClientToNewServer(*component, serverListener));
            ASSERT_TRUE(VqNetworkingTest::WaitFor(
                [&]
                {
                    component->UpdateInterfaces();
                    return serverListener.m_connects == 1;
                }));

            if (c.m_destroyComponent)
            {
                component.reset();
            }
            else
            {
                EXPECT_TRUE(component->RemoveNetworkInterface(Named("server")));
            }
            // One entry is expected because one connection was made, and the client's side of it
            // reports to m_listener instead of this listener.
            EXPECT_EQ(serverListener.m_registrySizes, std::vector<std::size_t>{ c.m_interfacesLeft }) << c.m_how;
            EXPECT_FALSE(serverListener.m_serverFound) << c.m_how;
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    // The module names the component in two separate lists, its descriptors and its required
    // system components, and both must give the same type id. The provided services are checked on
    // the component class itself.
    TEST_F(NetworkingSystemComponentTest, TheModuleRegistersAndRequiresTheComponent)
    {
        VqNetworkingModule module;
        ASSERT_EQ(module.GetComponentDescriptors().size(), 1u);
        EXPECT_EQ(module.GetComponentDescriptors()[0]->GetUuid(), NetworkingSystemComponent::RTTI_Type());
        EXPECT_EQ(module.GetRequiredSystemComponents(), VQStd::vector<VQ::Uuid>{ NetworkingSystemComponent::RTTI_Type() });
        VQ::ComponentDescriptor::DependencyArrayType provided;
        NetworkingSystemComponent::GetProvidedServices(provided);
        ASSERT_EQ(provided.size(), 1u);
        EXPECT_EQ(static_cast<VQ::u32>(provided[0]), 0x363F3000u);
    }
} // namespace

namespace
{
    using namespace VqNetworking;

    // The component's tick and each interface's listen, driven through every order of their start and stop.
    TEST_F(NetworkingSystemComponentTest, ActivateAndListenInEveryOrderLeaveOneTickHandlerAndOneOpenPort)
    {
        {
            SCOPED_TRACE("NetworkingSystemComponent");
            VqTest::LifecycleCalls<NetworkingSystemComponent> calls;
            calls.make = [] { return std::make_unique<NetworkingSystemComponent>(); };
            // Activate is called as a plain statement, so success is read from the tick bus: a
            // started component has to be connected as a handler.
            calls.start = [](NetworkingSystemComponent& component)
            {
                component.Activate();
                return VQ::SystemTickBus::HasHandlers();
            };
            calls.stop = [](NetworkingSystemComponent& component) { component.Deactivate(); };
            // The state is put into text so that orders of calls can be compared directly. A
            // component that connected twice would read as "2 tick handlers" and one that failed
            // to leave the bus as "1 tick handlers" after its stop.
            calls.state = [](NetworkingSystemComponent& component)
            {
                return std::to_string(VQ::SystemTickBus::GetTotalNumOfEventHandlers()) + " tick handlers, " +
                    std::to_string(component.GetInterfaceRegistry().size()) + " interfaces";
            };
            calls.launchWork = [this](NetworkingSystemComponent& component)
            {
                INetworkInterface* udp =
                    component.CreateNetworkInterface(Named("work"), ProtocolType::Udp, TrustZone::ExternalClientToServer, m_listener);
                udp->Listen(0);
                // Sends the tick over the bus instead of calling UpdateInterfaces, so the work
                // reaches the component only through the handler it connected when it was
                // activated.
                VQ::SystemTickBus::Broadcast(&VQ::SystemTickEvents::OnSystemTick);
            };
            VqTest::RunLifecycleMatrix(calls);
            EXPECT_FALSE(VQ::SystemTickBus::HasHandlers()) << "a component destroyed while active leaves the tick";
        }

        // The interfaces share their worker threads, as those of one component do.
        UdpReaderThread reader;
        // The interfaces take these threads by reference. Declared ahead of the rows and of the
        // loop that runs them, the threads outlive each interface made there.
        UdpHeartbeatThread heartbeat;
        TcpListenThread listenThread;
        // A port another socket holds, for the listen that must fail.
        const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
        // The braces zero the port field, so bind picks a free port. The socket is kept open until
        // the loop is over: closing it sooner would free the port, and the listen meant to fail
        // would succeed.
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)), 0);
        const VQ::u16 takenPort = VqNetworkingTest::BoundPort(holder);
        const VQ::u16 tcpPort = VqFrameworkTest::FreeLoopbackPort();
        // A port of 0 would mean that no free one was found, and the TCP row cannot run without a
        // real number.
        ASSERT_NE(tcpPort, 0);

        struct Row
        {
            const char* m_name;
            // A factory and not an instance, because the matrix needs a new, untouched interface
            // for its sequences.
            std::function<std::unique_ptr<INetworkInterface>()> m_make;
            VQ::u16 m_port;
            bool m_udp;
        };
        const Row rows[] = {
            { "UdpNetworkInterface",
                [&] { return std::make_unique<UdpNetworkInterface>(Named("udp"), m_listener, TrustZone::ExternalClientToServer, reader, heartbeat); },
                0, true },
            { "SimpleUdpNetworkInterface",
                [&]
                { return std::make_unique<SimpleUdpNetworkInterface>(Named("simple"), m_listener, TrustZone::ExternalClientToServer, reader, heartbeat); },
                0, true },
            { "TcpNetworkInterface",
                [&] { return std::make_unique<TcpNetworkInterface>(Named("tcp"), m_listener, TrustZone::ExternalClientToServer, listenThread); },
                tcpPort, false },
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            // Typed on the common interface, so the same start, stop and state calls serve the
            // three classes and only the factory and the port differ.
            VqTest::LifecycleCalls<INetworkInterface> calls;
            calls.make = row.m_make;
            calls.start = [&](INetworkInterface& networkInterface) { return networkInterface.Listen(row.m_port); };
            calls.stop = [](INetworkInterface& networkInterface) { networkInterface.StopListening(); };
            calls.state = [&](INetworkInterface& networkInterface)
            {
                // A UDP interface has opened or closed its socket by the time Listen or
                // StopListening returns, so its state can be read at once. The TCP branch below
                // has to wait.
                if (row.m_udp)
                {
                    reader.FlipBuffers();
                    return std::string(networkInterface.IsOpen() ? "open" : "closed") + ", port " + std::to_string(networkInterface.GetPort()) +
                        ", " + std::to_string(reader.GetSocketCount()) + " sockets read";
                }
                // The listen thread opens the port on its own: the state is the one it settles in.
                const bool listening = listenThread.IsRunning();
                // The result of the wait is not checked here. If the interface never reaches the
                // expected state, the text built next says so, for example "closed" beside "listen
                // thread running", and the comparison of states fails on it.
                VqNetworkingTest::WaitFor([&] { return networkInterface.IsOpen() == listening; });
                return std::string(networkInterface.IsOpen() ? "open" : "closed") + ", port " + std::to_string(networkInterface.GetPort()) +
                    ", listen thread " + (listening ? "running" : "stopped") + ", " + std::to_string(listenThread.GetSocketCount()) + " sockets";
            };
            // Only UDP gets a start that must fail. The held port belongs to a UDP socket, which
            // does not block the same TCP number, and a TCP port is opened later by the listen
            // thread, after Listen has returned.
            if (row.m_udp)
            {
                calls.failingStart = [&](INetworkInterface& networkInterface) { return networkInterface.Listen(takenPort); };
            }
            VqTest::RunLifecycleMatrix(calls);
        }
        ::close(holder);
        // Only the listens on an open UDP socket are refused aloud: the two second starts and the failing one, per row.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(6, "Listen cannot be invoked on an already opened network interface"));
    }
} // namespace

namespace
{
    using namespace VqNetworking;

    //! A server that, told a connection went, makes its interface again and listens anew, as a server that keeps
    //! itself reachable does; it gives up after a bound so that a test of it cannot hang.
    class RelisteningListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override { ++m_connects; }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override { return PacketDispatchResult::Handled; }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override
        {
            // The count rises before the test against the bound, so calls 1 to 20 may make an
            // interface and the 21st returns. The lookup stops the listener from asking for a name
            // that is still taken, which would raise an assertion.
            if (++m_disconnects > Bound || m_component->FindNetworkInterface(VQ::Name("server")))
            {
                return;
            }
            INetworkInterface* server =
                m_component->CreateNetworkInterface(VQ::Name("server"), ProtocolType::Udp, TrustZone::ExternalClientToServer, *this);
            // Null is an accepted answer, since a component that is going away may refuse to make
            // an interface; only those really created are counted.
            m_made += server ? 1 : 0;
            if (server)
            {
                server->Listen(0);
            }
        }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        // Ends the cycle of dropping and making again if the component allowed one, so that a
        // failure shows as a wrong count and not as a test that never returns.
        static constexpr int Bound = 20;
        NetworkingSystemComponent* m_component = nullptr;
        int m_connects = 0;
        int m_disconnects = 0;
        int m_made = 0;
    };

    // A component going away takes its interfaces with it; a listener that makes its interface again when told of
    // the dropped connection must neither keep the destruction going nor leave the new interface behind.
    TEST_F(NetworkingSystemComponentTest, AnInterfaceMadeAgainWhileTheComponentGoesIsNotLeftBehind)
    {
        RelisteningListener serverListener;
        auto component = std::make_unique<NetworkingSystemComponent>();
        serverListener.m_component = component.get();
        ASSERT_TRUE(ConnectClientToNewServer(*component, serverListener));
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                component->UpdateInterfaces();
                return serverListener.m_connects == 1;
            }));
        // The destructor drops the server's connection, which calls OnDisconnect, which in turn
        // asks the same component for a new "server" while it is being destroyed.
        component.reset();
        EXPECT_EQ(serverListener.m_disconnects, 1) << "the server hears once that its connection went";
        // Both outcomes are allowed: the component may refuse the new interface (0) or make it and
        // take it down as well (1). The new one never had a connection, so it adds nothing to the
        // disconnect count above.
        EXPECT_LE(serverListener.m_made, 1);
        EXPECT_EQ(VQ::Interface<INetworking>::Get(), nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }
} // namespace

namespace
{
    using namespace VqNetworking;

    //! Keeps the connections it is told of, and counts those reported gone.
    class SideCountingListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        // The pointers are borrowed and hold only while the connection lives. Once the component
        // is destroyed they dangle, so Connected must not be called after that; the disconnect
        // count can still be read.
        void OnConnect(IConnection* connection) override { m_connections.push_back(connection); }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override { return PacketDispatchResult::Handled; }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override { ++m_disconnects; }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        // Hearing OnConnect is not enough, as the state can still be short of Connected at that
        // point. The size is tested first, which keeps the index valid before any connection has
        // arrived.
        bool Connected() const { return m_connections.size() == 1 && m_connections[0]->GetConnectionState() == ConnectionState::Connected; }

        std::vector<IConnection*> m_connections;
        int m_disconnects = 0;
    };

    // Every established connection the component's interfaces hold when it goes is reported gone to its own
    // side, the client's as well as the server's, whichever interface the registry destroys first.
    TEST_F(NetworkingSystemComponentTest, BothSidesOfAnEstablishedConnectionHearItGoWithTheComponent)
    {
        // The server is created first in both rounds and only the names change places. Any order
        // of destruction that the registry derives from the names is therefore reversed between
        // the rounds, and both sides get to go first.
        for (const bool clientFirst : { false, true })
        {
            SideCountingListener serverListener;
            SideCountingListener clientListener;
            auto component = std::make_unique<NetworkingSystemComponent>();
            INetworkInterface* server =
                component->CreateNetworkInterface(Named(clientFirst ? "b" : "a"), ProtocolType::Udp, TrustZone::ExternalClientToServer, serverListener);
            INetworkInterface* client =
                component->CreateNetworkInterface(Named(clientFirst ? "a" : "b"), ProtocolType::Udp, TrustZone::ExternalClientToServer, clientListener);
            ASSERT_TRUE(server->Listen(0));
            const VQ::u16 port = VqNetworkingTest::BoundPort(static_cast<UdpNetworkInterface*>(server)->GetSocket().GetSocketFd());
            ASSERT_NE(client->Connect(VqNetworkingTest::Loopback(port), 0), InvalidConnectionId);
            ASSERT_TRUE(VqNetworkingTest::WaitFor(
                [&]
                {
                    component->UpdateInterfaces();
                    // A connector counts itself connected once the server is heard.
                    if (serverListener.Connected())
                    {
                        // Sent again at each pass until the client counts as connected, because an
                        // unreliable packet may be lost. The client can take it in only at a later
                        // tick, so this needs at least one more pass.
                        serverListener.m_connections[0]->SendUnreliablePacket(CorePackets::HeartbeatPacket());
                    }
                    return serverListener.Connected() && clientListener.Connected();
                }));
            component.reset();
            // Exactly one report per side: 0 would mean that a side was dropped in silence, and 2
            // that the same connection was reported by both its own end and its peer's.
            EXPECT_EQ(serverListener.m_disconnects, 1);
            EXPECT_EQ(clientListener.m_disconnects, 1);
        }
    }
} // namespace

namespace
{
    using namespace VqNetworking;

    //! Told of a connection, runs a whole tick of its own from inside the tick that told it, and removes its interface there.
    class NestedTickListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override
        {
            // Raised before the nested ticks start, so a connection reported from inside one of
            // them only counts and cannot start the sequence again.
            if (++m_connects == 1)
            {
                // This tick begins and ends while the outer one is still running. A component that
                // kept only a yes-or-no mark for being in a tick would think itself idle after it,
                // and would destroy the interface at the removal below.
                m_component->UpdateInterfaces();
                m_removed = m_component->RemoveNetworkInterface(VQ::Name("server"));
                m_foundAfter = m_component->FindNetworkInterface(VQ::Name("server")) != nullptr;
                // The interface is now waiting to be destroyed and another inner tick ends. The
                // depth goes from 1 to 2 and back to 1, and only a return to 0 may destroy what is
                // waiting.
                m_component->UpdateInterfaces();
                // Taken after both nested ticks, while the interface's own update is still further
                // up the call stack; it must still be 0.
                m_disconnectsInsideTheTick = m_disconnects;
            }
        }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override { return PacketDispatchResult::Handled; }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override { ++m_disconnects; }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        NetworkingSystemComponent* m_component = nullptr;
        int m_connects = 0;
        int m_disconnects = 0;
        int m_disconnectsInsideTheTick = -1;
        bool m_removed = false;
        // Starts as true, the failing answer, so the test passes only if the lookup really ran and
        // found nothing.
        bool m_foundAfter = true;
    };

    // A listener may run ticks of its own from inside the one that tells it something, and remove its interface
    // between them: the interface is out of the registry at once, and destroyed only when the outermost tick is over.
    TEST_F(NetworkingSystemComponentTest, AnInterfaceRemovedBetweenNestedTicksGoesWhenTheOutermostEnds)
    {
        for (const ProtocolType protocol : { ProtocolType::Udp, ProtocolType::Tcp })
        {
            SCOPED_TRACE(protocol == ProtocolType::Udp ? "udp" : "tcp");
            NestedTickListener serverListener;
            NetworkingSystemComponent component;
            serverListener.m_component = &component;
            ASSERT_TRUE(ConnectClientToNewServer(component, serverListener, protocol));
            ASSERT_TRUE(VqNetworkingTest::WaitFor(
                [&]
                {
                    component.UpdateInterfaces();
                    return serverListener.m_removed;
                }));
            EXPECT_FALSE(serverListener.m_foundAfter);
            EXPECT_EQ(serverListener.m_disconnectsInsideTheTick, 0) << "not destroyed while a tick still runs it";
            EXPECT_EQ(serverListener.m_disconnects, 1) << "destroyed once the outermost tick ended, its connection with it";
            // A further tick must not find the interface still waiting, so the count stays at 1.
            component.UpdateInterfaces();
            EXPECT_EQ(serverListener.m_disconnects, 1);
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        }
    }
} // namespace

namespace
{
    using namespace VqNetworking;

    //! Told of a connection, removes its own interface and then shuts networking down, from inside the tick; told
    //! that the connection went, makes its interface again and listens anew, as a server that keeps itself reachable.
    class RemoveThenShutDownListener final : public IConnectionListener
    {
    public:
        VQ::u32 ApproveConnection(const IpAddress&, const IPacketHeader&, ISerializer&) override { return 1; }
        void OnConnect(IConnection*) override
        {
            if (++m_connects == 1)
            {
                // Inside a tick this only takes the interface out of the registry and leaves it
                // waiting. The reset two lines down then destroys the component before the tick
                // could get to it.
                m_removed = (*m_owner)->RemoveNetworkInterface(VQ::Name("server"));
                // Has to be read before the reset, because unique_ptr gives up its pointer before
                // it runs the destructor. OnDisconnect needs the address while that destructor is
                // still at work.
                m_component = m_owner->get();
                m_owner->reset();
            }
        }
        PacketDispatchResult OnPacketReceived(IConnection*, const IPacketHeader&, ISerializer&) override { return PacketDispatchResult::Handled; }
        void OnPacketLost(IConnection*, PacketId) override {}
        void OnDisconnect(IConnection*, DisconnectReason, DisconnectSide) override
        {
            // Acts on the first disconnect only, so the end of the interface made here cannot lead
            // to another. m_component is null until the shutdown begins, which leaves an earlier
            // disconnect without effect.
            if (++m_disconnects == 1 && m_component)
            {
                if (INetworkInterface* again =
                        m_component->CreateNetworkInterface(VQ::Name("server"), ProtocolType::Udp, TrustZone::ExternalClientToServer, *this))
                {
                    m_made = true;
                    // Opens a socket on the new interface, so it makes use of the worker threads
                    // it shares with the component and must be gone before they are.
                    again->Listen(0);
                }
            }
        }
        void OnRawDatagramReceived(IConnection*, const VQ::u8*, VQ::u32) override {}

        std::unique_ptr<NetworkingSystemComponent>* m_owner = nullptr;
        NetworkingSystemComponent* m_component = nullptr; //!< the one being destroyed, while it is
        int m_connects = 0;
        int m_disconnects = 0;
        bool m_removed = false;
        bool m_made = false;
    };

    //! Compressors that note whether the networking component was still there when they went: an interface's
    //! compressor goes with the interface, so it tells whether the interface outlived the component's threads.
    class WitnessCompressor final : public ICompressor
    {
    public:
        explicit WitnessCompressor(std::vector<bool>& wentInTime)
            : m_wentInTime(wentInTime)
        {
        }
        // Records true if INetworking is still registered at this moment, and false if the
        // component has already left the registry. The vector is written to from a destructor, so
        // it must outlive the last compressor.
        ~WitnessCompressor() override { m_wentInTime.push_back(VQ::Interface<INetworking>::Get() != nullptr); }
        VQ::u32 CompressedSizeBound(VQ::u32 size) const override { return size; }
        //! Passes the bytes through unchanged.
        CompressorError Compress(const VQ::u8* source, VQ::u32 size, VQ::u8* destination, VQ::u32 capacity, VQ::u32& outCompressedSize) override
        {
            // Tested before the copy so that nothing is written past the destination; on this path
            // the out parameter keeps its old value.
            if (size > capacity)
            {
                return 1;
            }
            std::copy(source, source + size, destination);
            outCompressedSize = size;
            return CompressorSuccess;
        }
        // The counterpart of Compress: since nothing is transformed, 10 bytes in give 10 consumed
        // and 10 uncompressed. Too small a destination is refused before anything is copied.
        CompressorError Decompress(const VQ::u8* source, VQ::u32 size, VQ::u8* destination, VQ::u32 capacity, VQ::u32& outConsumedBytes,
            VQ::u32& outUncompressedSize) override
        {
            if (size > capacity)
            {
                return 1;
            }
            std::copy(source, source + size, destination);
            outConsumedBytes = size;
            outUncompressedSize = size;
            return CompressorSuccess;
        }

    private:
        std::vector<bool>& m_wentInTime;
    };

    // Gives each interface a compressor of its own, all writing to one vector, so the number of
    // entries equals the number of interfaces that have gone.
    class WitnessCompressorFactory final : public ICompressorFactory
    {
    public:
        explicit WitnessCompressorFactory(std::vector<bool>& wentInTime)
            : m_wentInTime(wentInTime)
        {
        }
        std::unique_ptr<ICompressor> Create() override { return std::make_unique<WitnessCompressor>(m_wentInTime); }
        VQStd::string_view GetFactoryName() const override { return "MultiplayerCompressor"; }

    private:
        std::vector<bool>& m_wentInTime;
    };

    // An interface removed during a tick waits for the tick's end to be destroyed; when a listener destroys the
    // component in that tick, the waiting interface goes with it, and what its listener does then (make the interface
    // again) must not outlive the worker threads the component shares with its interfaces.
    TEST_F(NetworkingSystemComponentTest, AnInterfaceMadeAgainWhenARemovedOneGoesWithTheComponentIsNotLeftBehind)
    {
        RemoveThenShutDownListener serverListener;
        auto component = std::make_unique<NetworkingSystemComponent>();
        std::vector<bool> wentInTime;
        // Must come before the interfaces are created, since only those made afterwards can get a
        // witness from this factory.
        component->RegisterCompressorFactory(new WitnessCompressorFactory(wentInTime));
        serverListener.m_owner = &component;
        ASSERT_TRUE(ConnectClientToNewServer(*component, serverListener));
        ASSERT_TRUE(VqNetworkingTest::WaitFor(
            [&]
            {
                component->UpdateInterfaces();
                // The connection's own callback empties the pointer in the middle of
                // UpdateInterfaces, and the loop stops at once without using it again.
                return !component;
            }));
        EXPECT_TRUE(serverListener.m_removed);
        EXPECT_EQ(serverListener.m_disconnects, 1) << "the removed interface went with the component, its connection with it";
        // Here the new interface must really have been made, as the count of witnesses below
        // depends on it.
        EXPECT_TRUE(serverListener.m_made);
        // Three entries: the removed server, the client, and the server made again during the
        // shutdown. An interface that was left behind would make the vector shorter, and one that
        // went after the component had left the registry would add a false.
        EXPECT_EQ(wentInTime, std::vector<bool>(3, true)) << "every interface, the one made again too, goes before the threads";
        EXPECT_EQ(VQ::Interface<INetworking>::Get(), nullptr);
    }
} // namespace
