// Reliable delivery between two UDP interfaces whose sockets lose, repeat
// and reorder datagrams at random in both directions (acknowledgements and
// heartbeats included): every reliable packet, small or cut into fragments,
// reaches the listener exactly once. Reliable packets carry no promise of
// order (a late reliable sequence is let through), so only the set of
// arrivals and their count are compared with what was sent.

#include "UdpTransport/UdpTestPeers.h"
#include "Utilities/LossyUdpSocket.h"
#include "Utilities/SocketTestHelpers.h"

#include <VqNetworking/UdpTransport/UdpHeartbeatThread.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>
#include <VqNetworking/Utilities/UdpReaderThread.h>

#include "Console/ConsoleFixture.h"

#include <Support/RandomRounds.h>

#include <VqCore/Time/TimeSystem.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VqNetworking;
    using VqNetworkingTest::AppPacket;
    using VqNetworkingTest::LossyUdpNetworkInterface;
    using VqNetworkingTest::LossyUdpSocket;
    using VqNetworkingTest::RecordingListener;

    //! The packet's number in its first four bytes, then filler; some are larger than the MTU.
    std::vector<VQ::u8> Payload(VQ::u32 number, std::mt19937& random)
    {
        // About one packet in ten is 1104 to 3603 bytes long, the rest 4 to 203, so every payload
        // has room for its number.
        std::vector<VQ::u8> bytes(4 + (random() % 10 == 0 ? 1100 + random() % 2500 : random() % 200));
        for (std::size_t i = 0; i < bytes.size(); ++i)
        {
            // The number goes low byte first, as Number() reads it. The filler depends on both the
            // number and the position, so mixed-up or damaged contents show when the bytes are
            // compared.
            bytes[i] = static_cast<VQ::u8>(i < 4 ? number >> (8 * i) : number * 31 + i);
        }
        return bytes;
    }

    VQ::u32 Number(const std::vector<VQ::u8>& bytes)
    {
        // A payload too short to hold a number yields ~0u, the key Deliver() uses for arrivals it
        // cannot match. The top byte is widened before its shift so that it cannot run into the
        // sign bit of an int.
        return bytes.size() < 4 ? ~0u : bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<VQ::u32>(bytes[3]) << 24;
    }

    // Holds both ends of one connection in a single process, sharing one reader and one heartbeat
    // thread. Those threads and the listeners are declared before the interfaces that are handed
    // them, and so are destroyed after them.
    class UdpReliableDelivery : public VqTests::ConsoleFixture
    {
    protected:
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            // Resends after 10 ms instead of 200, and no connection times out while datagrams are being lost.
            m_minTimeout = net_MinPacketTimeoutMs;
            // These settings are global, so their old values are kept for TearDown() to restore;
            // otherwise later tests would run with the short resend times.
            m_fudge = net_RttFudgeScalar;
            m_timeoutConnections = net_UdpTimeoutConnections;
            net_MinPacketTimeoutMs = VQ::TimeMs{ 10 };
            net_RttFudgeScalar = 0.1f;
            net_UdpTimeoutConnections = false;
        }

        void TearDown() override
        {
            // The interfaces go first, so neither is alive when the settings change back.
            m_client.reset();
            m_server.reset();
            net_MinPacketTimeoutMs = m_minTimeout;
            net_RttFudgeScalar = m_fudge;
            net_UdpTimeoutConnections = m_timeoutConnections;
            ConsoleFixture::TearDown();
        }

        // One round of the network for both sides: held-back datagrams are let go, the shared
        // reader's buffers are flipped once, then each interface is updated. Nothing else here
        // updates the interfaces, so every wait has to call this.
        void Tick()
        {
            m_server->GetLossySocket().ReleaseHeld();
            m_client->GetLossySocket().ReleaseHeld();
            m_reader.FlipBuffers();
            m_server->Update();
            m_client->Update();
        }

        // Recorded disconnects are not cleared here, so once this is true every later wait ends at
        // once instead of running to its deadline.
        bool Stalled() const { return !m_clientListener.m_disconnects.empty() || !m_serverListener.m_disconnects.empty(); }

        //! Connects a client to a server over sockets that do not yet lose anything.
        bool Connect()
        {
            m_server = std::make_unique<LossyUdpNetworkInterface>(VQ::Name::FromStringLiteral("server", nullptr), m_serverListener, m_reader, m_heartbeat, 0);
            m_client = std::make_unique<LossyUdpNetworkInterface>(VQ::Name::FromStringLiteral("client", nullptr), m_clientListener, m_reader, m_heartbeat, 0);
            // Port 0 lets the system choose a free port, which is read back from the bound socket
            // for the client to connect to.
            if (!m_server->Listen(0))
            {
                return false;
            }
            m_client->SetTimeoutMs(VQ::TimeMs{ 250 });
            m_connection = m_client->Connect(VqNetworkingTest::Loopback(VqNetworkingTest::BoundPort(m_server->GetSocket().GetSocketFd())), 0);
            return VqNetworkingTest::WaitFor(
                [&]
                {
                    Tick();
                    // Both ends are checked: the client must see itself connected and the server
                    // must hold exactly one connection. The lookup may give null, hence the test
                    // before its state is read.
                    IConnection* connection = m_client->GetConnectionSet().GetConnection(m_connection);
                    return connection && connection->GetConnectionState() == ConnectionState::Connected &&
                        m_server->GetConnectionSet().GetConnectionCount() == 1;
                });
        }

        //! Sends `count` reliable packets from the client to the server with both sockets faulty, at most a window
        //! of them not yet arrived at a time; empty when every one arrived exactly once.
        std::string Deliver(std::uint32_t seed, std::size_t count, const LossyUdpSocket::Faults& faults)
        {
            m_server->GetLossySocket().SetFaults(faults, seed);
            // A different seed for each side keeps the two directions from failing in step.
            m_client->GetLossySocket().SetFaults(faults, seed + 1);
            std::mt19937 random(seed);
            constexpr std::size_t window = 48;
            // Numbers run on from one delivery to the next, so a packet of an earlier delivery
            // cannot pass for one of this one. The report subtracts first to give positions within
            // the delivery.
            const VQ::u32 first = m_nextNumber;
            std::map<VQ::u32, std::vector<VQ::u8>> sent;
            std::map<VQ::u32, std::size_t> arrivals; // of this delivery's packets; ~0u for anything else
            // Starts behind what earlier deliveries left in the listener, so only new arrivals are
            // counted.
            std::size_t counted = m_serverListener.m_received.size();
            auto countArrivals = [&]
            {
                for (; counted < m_serverListener.m_received.size(); ++counted)
                {
                    const std::vector<VQ::u8>& bytes = m_serverListener.m_received[counted];
                    const auto found = sent.find(Number(bytes));
                    // An arrival counts for its number only if all its bytes match what was sent.
                    // Anything else, including a late repeat from an earlier delivery, goes under
                    // ~0u and fails the run.
                    arrivals[found != sent.end() && found->second == bytes ? found->first : ~0u] += 1;
                }
            };
            while (sent.size() < count && !Stalled())
            {
                // The map holds one entry per distinct number, so repeats do not open the window.
                // With 60 sent and 20 arrived, 40 are outstanding and 8 more may go.
                while (sent.size() < count && sent.size() - arrivals.size() < window)
                {
                    const VQ::u32 number = m_nextNumber++;
                    // Stored before sending, so the payload is there to compare with when the
                    // packet arrives.
                    sent[number] = Payload(number, random);
                    if (!m_client->SendReliablePacket(m_connection, AppPacket(sent[number])))
                    {
                        return "packet " + std::to_string(number) + " was refused";
                    }
                }
                // Each wait has its own deadline: a stall fails, however long the whole run is.
                const std::size_t before = arrivals.size();
                VqNetworkingTest::WaitFor(
                    [&]
                    {
                        Tick();
                        countArrivals();
                        return arrivals.size() > before || Stalled();
                    });
                // No new number arrived before the deadline, or a side disconnected. Leaving the
                // loop, rather than returning, still lets the code below name what is missing.
                if (arrivals.size() == before)
                {
                    break;
                }
            }
            // The loop above ends once the last packet is sent, while up to a window of them may
            // still be on the way.
            VqNetworkingTest::WaitFor(
                [&]
                {
                    Tick();
                    countArrivals();
                    return arrivals.size() >= sent.size() || Stalled();
                });
            // Resends still in flight must not bring a packet a second time.
            const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            // 20 ms is twice the minimum resend timeout set in SetUp(), which gives a needless
            // resend time to show up as a repeat.
            while (std::chrono::steady_clock::now() < settle)
            {
                Tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            countArrivals();

            std::string missing;
            std::string repeated;
            for (const auto& [number, bytes] : sent)
            {
                const auto found = arrivals.find(number);
                if (found == arrivals.end())
                {
                    missing += " " + std::to_string(number - first);
                }
                else if (found->second > 1)
                {
                    repeated += " " + std::to_string(number - first) + " (" + std::to_string(found->second) + " times)";
                }
            }
            // The sent count is checked too: after an early exit all the packets sent so far may
            // have arrived although fewer than count were sent.
            if (missing.empty() && repeated.empty() && !arrivals.count(~0u) && sent.size() == count && !Stalled())
            {
                return {};
            }
            return std::to_string(sent.size()) + " of " + std::to_string(count) + " sent; missing:" + (missing.empty() ? " none" : missing) +
                "; repeated:" + (repeated.empty() ? " none" : repeated) + (arrivals.count(~0u) ? "; a packet arrived altered or twice late" : "") +
                (Stalled() ? "; a side disconnected" : "");
        }

        VQ::TimeSystem m_time;
        UdpReaderThread m_reader;
        UdpHeartbeatThread m_heartbeat;
        RecordingListener m_serverListener;
        RecordingListener m_clientListener;
        std::unique_ptr<LossyUdpNetworkInterface> m_server;
        std::unique_ptr<LossyUdpNetworkInterface> m_client;
        ConnectionId m_connection = InvalidConnectionId;
        // Never reset between deliveries, which keeps every packet number of a test unique.
        VQ::u32 m_nextNumber = 0;
        VQ::TimeMs m_minTimeout{};
        float m_fudge = 0.0f;
        bool m_timeoutConnections = true;
    };

    TEST_F(UdpReliableDelivery, EveryReliablePacketArrivesOnceThroughLossRepetitionAndReordering)
    {
        ASSERT_TRUE(Connect());
        std::size_t delivered = 0;
        // All seeds share the one connection, so each delivery starts from the sequences and acks
        // the previous ones left behind.
        for (const std::uint32_t seed : VqTest::RandomSeeds)
        {
            std::mt19937 random(seed);
            auto chance = [&](double most) { return most * std::uniform_real_distribution<double>(0.0, 1.0)(random); };
            LossyUdpSocket::Faults faults;
            // Loss lies between 5 and 30 percent, repetition between 0 and 20, holding back
            // between 5 and 25. Loss and reordering have a floor so that every seed meets some of
            // both.
            faults.m_drop = 0.05 + chance(0.25);
            faults.m_duplicate = chance(0.2);
            faults.m_holdBack = 0.05 + chance(0.2);
            const std::size_t count = VqTest::RandomRounds(20);
            const std::string problem = Deliver(seed, count, faults);
            // Stops at the first failing seed, since the connection is shared, and prints the seed
            // and rates needed to repeat it.
            ASSERT_TRUE(problem.empty()) << "seed " << seed << ", loss " << faults.m_drop << ", repetition " << faults.m_duplicate << ", reordering "
                                         << faults.m_holdBack << ": " << problem;
            delivered += count;
        }
        const LossyUdpSocket::Counts client = m_client->GetLossySocket().GetCounts();
        const LossyUdpSocket::Counts server = m_server->GetLossySocket().GetCounts();
        std::printf("[ udp reliable ] %zu packets delivered once; of %zu datagrams %zu lost, %zu repeated, %zu reordered\n", delivered,
            client.m_sent + server.m_sent, client.m_dropped + server.m_dropped, client.m_duplicated + server.m_duplicated,
            client.m_heldBack + server.m_heldBack);
        // Without this, a run in which the sockets dropped nothing would pass without having
        // tested any resend.
        EXPECT_GT(client.m_dropped + server.m_dropped, 0u) << "the shim must lose datagrams";
    }
} // namespace
