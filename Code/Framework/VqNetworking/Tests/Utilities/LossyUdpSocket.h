#pragma once
// A UDP socket that loses, repeats and reorders the datagrams it sends, at
// random rates, over the real loopback socket underneath; and a UDP network
// interface that sends through one. Receiving is untouched, so two such
// interfaces exercise each other's recovery from every kind of fault in both
// directions. Sends come from the update thread and the heartbeat thread, so
// the shim takes a lock. A held-back datagram goes out after a later one, or
// when the test releases what is held.

#include <VqNetworking/UdpTransport/UdpNetworkInterface.h>
#include <VqNetworking/Utilities/UdpSocket.h>

#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace VqNetworkingTest
{
    class LossyUdpSocket final : public VqNetworking::UdpSocket
    {
    public:
        //! Chances per sent datagram, from 0 to 1.
        struct Faults
        {
            double m_drop = 0.0;
            double m_duplicate = 0.0;
            double m_holdBack = 0.0;
        };

        struct Counts
        {
            std::size_t m_sent = 0;
            std::size_t m_dropped = 0;
            std::size_t m_duplicated = 0;
            std::size_t m_heldBack = 0;
        };

        explicit LossyUdpSocket(std::uint32_t seed)
            : m_random(seed)
        {
        }

        //! The rates from now on, and the random sequence that draws the faults started again from the seed.
        void SetFaults(const Faults& faults, std::uint32_t seed)
        {
            std::lock_guard lock(m_mutex);
            m_faults = faults;
            m_random.seed(seed);
        }

        //! Sends every held-back datagram, oldest last, so they arrive out of order.
        void ReleaseHeld()
        {
            std::lock_guard lock(m_mutex);
            while (!m_held.empty())
            {
                SendHeldLocked(m_held.size() - 1);
            }
        }

        Counts GetCounts() const
        {
            std::lock_guard lock(m_mutex);
            return m_counts;
        }

    protected:
        VQ::s32 SendInternal(const VqNetworking::IpAddress& destination, const VQ::u8* data, VQ::u32 size, bool encrypt,
            VqNetworking::DtlsEndpoint& endpoint) override
        {
            std::lock_guard lock(m_mutex);
            ++m_counts.m_sent;
            if (Chance(m_faults.m_drop))
            {
                ++m_counts.m_dropped;
                return static_cast<VQ::s32>(size); // the sender cannot tell a lost datagram from a delivered one
            }
            if (Chance(m_faults.m_holdBack))
            {
                ++m_counts.m_heldBack;
                m_held.push_back(Held{ destination, std::vector<VQ::u8>(data, data + size), encrypt, &endpoint });
                return static_cast<VQ::s32>(size);
            }
            const VQ::s32 result = UdpSocket::SendInternal(destination, data, size, encrypt, endpoint);
            if (Chance(m_faults.m_duplicate))
            {
                ++m_counts.m_duplicated;
                UdpSocket::SendInternal(destination, data, size, encrypt, endpoint);
            }
            if (!m_held.empty() && Chance(0.5))
            {
                SendHeldLocked(std::uniform_int_distribution<std::size_t>(0, m_held.size() - 1)(m_random));
            }
            return result;
        }

    private:
        struct Held
        {
            VqNetworking::IpAddress m_destination;
            std::vector<VQ::u8> m_data;
            bool m_encrypt = false;
            VqNetworking::DtlsEndpoint* m_endpoint = nullptr;
        };

        bool Chance(double probability) { return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < probability; }

        void SendHeldLocked(std::size_t index)
        {
            const Held held = m_held[index];
            m_held.erase(m_held.begin() + static_cast<std::ptrdiff_t>(index));
            UdpSocket::SendInternal(held.m_destination, held.m_data.data(), static_cast<VQ::u32>(held.m_data.size()), held.m_encrypt, *held.m_endpoint);
        }

        mutable std::mutex m_mutex;
        std::mt19937 m_random;
        Faults m_faults;
        Counts m_counts;
        std::deque<Held> m_held;
    };

    //! A UDP interface whose datagrams go out through a LossyUdpSocket.
    class LossyUdpNetworkInterface final : public VqNetworking::UdpNetworkInterface
    {
    public:
        LossyUdpNetworkInterface(const VQ::Name& name, VqNetworking::IConnectionListener& listener, VqNetworking::UdpReaderThread& readerThread,
            VqNetworking::UdpHeartbeatThread& heartbeatThread, std::uint32_t seed)
            : UdpNetworkInterface(name, listener, VqNetworking::TrustZone::ExternalClientToServer, readerThread, heartbeatThread)
        {
            auto socket = std::make_unique<LossyUdpSocket>(seed);
            m_lossySocket = socket.get();
            m_socket = std::move(socket); // still closed: nothing has registered the first one
        }

        LossyUdpSocket& GetLossySocket() { return *m_lossySocket; }

    private:
        LossyUdpSocket* m_lossySocket = nullptr;
    };
} // namespace VqNetworkingTest
