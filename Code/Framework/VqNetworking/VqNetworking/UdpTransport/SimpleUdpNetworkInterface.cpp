#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/UdpTransport/SimpleUdpNetworkInterface.h>
#include <VqNetworking/UdpTransport/UdpConnection.h>

#include <VqCore/Interface/Interface.h>

namespace VqNetworking
{
    SimpleUdpNetworkInterface::SimpleUdpNetworkInterface(const VQ::Name& name, IConnectionListener& listener, TrustZone trustZone,
        UdpReaderThread& readerThread, UdpHeartbeatThread& heartbeatThread)
        : UdpNetworkInterface(name, listener, trustZone, readerThread, heartbeatThread, false)
    {
    }

    ConnectionId SimpleUdpNetworkInterface::Connect(const IpAddress& remoteAddress, VQ::u16 localPort)
    {
        const ConnectionId connectionId = ConnectInternal(remoteAddress, localPort, false);
        if (connectionId != InvalidConnectionId)
        {
            m_connectionId = connectionId;
        }
        return connectionId;
    }

    void SimpleUdpNetworkInterface::Update()
    {
        const ListenerCallScope scope(*this);
        VQ::TimeMs start{ 0 };
        const UdpReaderThread::ReceivedPackets* packets = nullptr;
        if (!BeginUpdate(start, packets))
        {
            return;
        }
        // The read buffer keeps its datagrams until the next flip: an update again before it (by the owner, or by
        // the listener from inside a datagram it is handed) would hand each of them over a second time.
        const VQ::u64 flip = m_readerThread.GetFlipCount();
        const std::size_t count = m_handedOverFlip == flip ? 0 : packets->size();
        m_handedOverFlip = flip;
        for (std::size_t index = 0; index < count; ++index)
        {
            const UdpReaderThread::ReceivedPacket& packet = (*packets)[index];
            UdpConnection* connection = m_connectionSet.GetUdpConnection(m_connectionId);
            if (!connection || !(connection->GetRemoteAddress() == packet.m_address))
            {
                // The connection it connected takes only its peer's datagrams: any host can send to the socket,
                // and its bytes must not come in as the peer's. Another sender is a peer this interface accepted,
                // or a new one, which only a listening interface takes in.
                connection = m_connectionSet.GetConnection(packet.m_address);
            }
            if (!connection)
            {
                AcceptConnection(packet.m_address, packet.m_data, packet.m_size);
                if (scope.Destroyed())
                {
                    return;
                }
                continue;
            }
            const ConnectionState state = connection->GetConnectionState();
            if (state == ConnectionState::Connected || state == ConnectionState::Connecting)
            {
                m_connectionListener.OnRawDatagramReceived(connection, packet.m_data, packet.m_size);
                if (scope.Destroyed())
                {
                    return;
                }
            }
        }
        VQ::ITime* time = VQ::Interface<VQ::ITime>::Get();
        FinishUpdate(start, time ? time->GetElapsedTimeMs() : start);
    }
} // namespace VqNetworking
