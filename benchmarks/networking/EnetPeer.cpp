/*
 * Runs a client and a server ENet host in one thread and measures nothing itself: it sends
 * reliable packets and returns once they have arrived. The constructor connects the two hosts,
 * after which RoundTrip and Bulk reset a counter, queue their packets and hand a condition to
 * Service. Service polls both hosts in turn until the condition holds or 30 seconds have passed.
 * One flag decides whether the server sends back what it receives. The first failure is kept in
 * the base class for the caller to read.
 */
#include "EnetPeer.h"

#include <enet/enet.h>

#include <chrono>
#include <vector>

namespace VqBenchmark
{
    namespace
    {
        class EnetLink final : public Link
        {
        public:
            EnetLink()
            {
                enet_initialize();
                ENetAddress address{};
                enet_address_set_host(&address, "127.0.0.1");
                address.port = 0;
                // Port 0 leaves the choice to the system. Each host has room for one peer and one
                // channel, and the two zeros put no limit on bandwidth.
                m_server = enet_host_create(&address, 1, 1, 0, 0);
                m_client = enet_host_create(nullptr, 1, 1, 0, 0);
                if (!m_server || !m_client)
                {
                    Fail("ENet hosts could not be created");
                    // Leaves m_peer null, which makes RoundTrip and Bulk return at once.
                    return;
                }
                // Reads back the port the system picked, which the client needs to connect.
                enet_socket_get_address(m_server->socket, &address);
                enet_address_set_host(&address, "127.0.0.1");
                // Holds 65536 bytes. Packets are copied from its start, so no message may be
                // larger than that.
                m_payload.resize(1 << 16);
                m_peer = enet_host_connect(m_client, &address, 1, 0);
                Service([this]() { return m_connected && m_accepted; });
            }

            ~EnetLink() override
            {
                // Either host may be null after a failed construction; the library is shut down
                // only after both are gone.
                if (m_client)
                {
                    enet_host_destroy(m_client);
                }
                if (m_server)
                {
                    enet_host_destroy(m_server);
                }
                enet_deinitialize();
            }

            void RoundTrip(std::size_t bytes) override
            {
                if (!m_peer)
                {
                    return;
                }
                m_echo = true;
                m_clientReceived = 0;
                enet_peer_send(m_peer, 0, enet_packet_create(m_payload.data(), bytes, ENET_PACKET_FLAG_RELIABLE));
                Service([this]() { return m_clientReceived == 1; });
            }

            void Bulk(std::size_t bytes, int count) override
            {
                if (!m_peer)
                {
                    return;
                }
                m_echo = false;
                m_serverReceived = 0;
                for (int index = 0; index < count; ++index)
                {
                    // Sending only queues the packet; the traffic itself moves while Service polls
                    // the hosts.
                    enet_peer_send(m_peer, 0, enet_packet_create(m_payload.data(), bytes, ENET_PACKET_FLAG_RELIABLE));
                }
                Service([this, count]() { return m_serverReceived == count; });
            }

        private:
            // Polls with a timeout of 0, so neither host blocks the thread the other one needs.
            // Each inner loop drains one host's events before the other gets its turn.
            template<class Done>
            void Service(Done done)
            {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!done())
                {
                    if (std::chrono::steady_clock::now() > deadline)
                    {
                        Fail("ENet did not deliver within 30 s");
                        return;
                    }
                    ENetEvent event;
                    while (enet_host_service(m_server, &event, 0) > 0)
                    {
                        if (event.type == ENET_EVENT_TYPE_CONNECT)
                        {
                            m_accepted = true;
                        }
                        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                        {
                            ++m_serverReceived;
                            if (m_echo)
                            {
                                // The echo is a new packet holding a copy of the data, because the
                                // received one belongs to the receiver and is destroyed right
                                // after.
                                enet_peer_send(event.peer, 0, enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
                            }
                            enet_packet_destroy(event.packet);
                        }
                    }
                    while (enet_host_service(m_client, &event, 0) > 0)
                    {
                        if (event.type == ENET_EVENT_TYPE_CONNECT)
                        {
                            m_connected = true;
                        }
                        else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                        {
                            ++m_clientReceived;
                            enet_packet_destroy(event.packet);
                        }
                    }
                }
            }

            ENetHost* m_server = nullptr;
            ENetHost* m_client = nullptr;
            ENetPeer* m_peer = nullptr;
            bool m_connected = false;
            bool m_accepted = false;
            bool m_echo = true;
            int m_serverReceived = 0;
            int m_clientReceived = 0;
            std::vector<unsigned char> m_payload;
        };
    } // namespace

    std::unique_ptr<Link> CreateEnetLink() { return std::make_unique<EnetLink>(); }
} // namespace VqBenchmark
