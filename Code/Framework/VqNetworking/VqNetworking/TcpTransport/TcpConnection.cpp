#include <VqNetworking/ConnectionLayer/IConnectionListener.h>
#include <VqNetworking/Framework/CheckedDecompress.h>
#include <VqNetworking/Framework/INetworking.h>
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/Serialization/NetworkSerializers.h>
#include <VqNetworking/TcpTransport/TcpConnection.h>
#include <VqNetworking/TcpTransport/TcpNetworkInterface.h>
#include <VqNetworking/TcpTransport/TcpPacketHeader.h>
#include <VqNetworking/Utilities/NetworkCommon.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>
#include <VqNetworking/Utilities/TcpSocket.h>
#include <VqNetworking/Utilities/TlsSocket.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace VqNetworking
{
    namespace
    {
        constexpr VQ::u32 BufferSize = TcpPacketHeader::MaxPayloadSize;

        VQ::TimeMs Now()
        {
            VQ::ITime* time = VQ::Interface<VQ::ITime>::Get();
            return time ? time->GetElapsedTimeMs() : VQ::TimeMs{ 0 };
        }

        VQ::s64 Ms(VQ::TimeMs time) { return static_cast<VQ::s64>(time); }

        //! b is newer than a in 32-bit wrap-around order.
        bool PacketIdIsNewer(PacketId b, PacketId a) { return (b > a && b - a < 0x80000000u) || (b < a && a - b >= 0x80000000u); }
    } // namespace

    TcpConnection::TcpConnection(
        ConnectionId connectionId, const IpAddress& remoteAddress, TcpNetworkInterface& networkInterface, TcpSocket& acceptedSocket)
        : IConnection(connectionId, remoteAddress)
        , m_networkInterface(networkInterface)
        , m_socket(acceptedSocket.TransferDescriptor())
        , m_role(ConnectionRole::Acceptor)
    {
        m_state = IsValidSocketFd(m_socket->GetSocketFd()) ? ConnectionState::Connecting : ConnectionState::Disconnected;
        CreateCompressor();
    }

    TcpConnection::TcpConnection(
        ConnectionId connectionId, const IpAddress& remoteAddress, TcpNetworkInterface& networkInterface, TrustZone trustZone, bool useTls)
        : IConnection(connectionId, remoteAddress)
        , m_networkInterface(networkInterface)
        , m_role(ConnectionRole::Connector)
    {
        CreateCompressor();
        m_socket = useTls ? std::make_unique<TlsSocket>(trustZone) : std::make_unique<TcpSocket>();
    }

    TcpConnection::~TcpConnection()
    {
        VQ::DestroyedWhileCalling::MarkDestroyed(m_destroyedWhileSending);
        if (m_state == ConnectionState::Connected)
        {
            m_state = ConnectionState::Disconnecting;
            m_networkInterface.GetConnectionListener().OnDisconnect(this, DisconnectReason::ConnectionDeleted, DisconnectSide::Local);
            m_state = ConnectionState::Disconnected;
        }
    }

    void TcpConnection::CreateCompressor()
    {
        if (INetworking* networking = VQ::Interface<INetworking>::Get())
        {
            m_compressor = networking->CreateCompressor(net_TcpCompressor.Get().c_str());
        }
    }

    bool TcpConnection::Connect(VQ::u16 localPort)
    {
        // A connection connects once. Another connect would end it, which queues it for removal, and open a new
        // socket the interface neither waits on nor finds it by: the success it answered would be gone at the
        // next update.
        if (m_state != ConnectionState::Disconnected || m_removalQueued)
        {
            VQ_NET_LOG_WARN("Refusing to connect a connection that was connected before; connect a new one through its interface");
            return false;
        }
        Disconnect(DisconnectReason::TerminatedByClient, DisconnectSide::Local);
        const bool connected = m_socket->Connect(m_remoteAddress, localPort);
        if (connected)
        {
            m_state = ConnectionState::Connecting;
            SendReliablePacket(CorePackets::InitiateConnectionPacket());
        }
        else
        {
            m_networkInterface.GetConnectionListener().OnDisconnect(this, DisconnectReason::ConnectionRejected, DisconnectSide::Local);
        }
        return connected;
    }

    bool TcpConnection::SendReliablePacket(const IPacket& packet)
    {
        // Ended, its listener told so, and waiting for the interface to remove it: the socket is still open,
        // but the peer must not be handed packets of a session this end has closed.
        if (m_removalQueued)
        {
            VQ_NET_LOG_WARN("Refusing to send on a connection that has disconnected");
            return false;
        }
        VQ::u8 payload[BufferSize];
        NetworkInputSerializer writer(payload, BufferSize);
        // Writing only reads the packet's fields, so the caller's packet is not changed.
        if (!const_cast<IPacket&>(packet).Serialize(writer))
        {
            VQ_Assert(false, "SendReliablePacket: Unable to serialize packet [Type: %d]", static_cast<int>(packet.GetPacketType()));
            return false;
        }
        const VQ::TimeMs now = Now();
        ++m_lastSentPacketId;
        return SendPacketInternal(packet.GetPacketType(), payload, writer.GetSize(), now);
    }

    PacketId TcpConnection::SendUnreliablePacket(const IPacket& packet)
    {
        return SendReliablePacket(packet) ? m_lastSentPacketId : InvalidPacketId;
    }

    bool TcpConnection::IsPacketAcked(PacketId packetId) { return !PacketIdIsNewer(packetId, m_lastSentPacketId); }

    bool TcpConnection::SendPacketInternal(PacketType packetType, const VQ::u8* payload, VQ::u32 size, VQ::TimeMs now)
    {
        InterfaceStatistics& statistics = m_networkInterface.GetMutableStatistics();
        VQ::u8 headerBytes[TcpPacketHeader::HeaderSize];
        TcpPacketHeader header(packetType, static_cast<VQ::u16>(size));
        NetworkInputSerializer headerWriter(headerBytes, sizeof(headerBytes));
        if (!header.Serialize(headerWriter))
        {
            return false;
        }
        const VQ::u8* body = payload;
        VQ::u32 bodySize = size;
        VQ::u8 compressed[BufferSize];
        if (packetType != CorePackets::InitiateConnection && m_compressor)
        {
            // Never offer the compressor more room than the buffer has. With less room than its bound, a
            // compressor may give up on a payload that would not have shrunk anyway: that payload goes as it is.
            const VQ::u32 bound = m_compressor->CompressedSizeBound(size);
            const VQ::u32 capacity = std::min(bound, BufferSize);
            VQ::u32 compressedSize = 0;
            const CompressorError error = m_compressor->Compress(payload, size, compressed, capacity, compressedSize);
            const bool outOfRoom = error != CompressorSuccess && bound > capacity;
            if (error != CompressorSuccess && !outOfRoom)
            {
                VQ_NET_LOG_ERROR("Failed to compress packet with error %d", error);
                return false;
            }
            if (!outOfRoom && compressedSize < size)
            {
                statistics.m_sendGainBytes += static_cast<VQ::s64>(size - compressedSize);
                header = TcpPacketHeader(packetType, static_cast<VQ::u16>(compressedSize));
                header.SetFlag(0, true);
                NetworkInputSerializer again(headerBytes, sizeof(headerBytes));
                if (!header.Serialize(again))
                {
                    return false;
                }
                body = compressed;
                bodySize = compressedSize;
            }
            else
            {
                ++statistics.m_sendCompressedPacketsNoGain;
            }
        }

        const VQ::u32 frameSize = TcpPacketHeader::HeaderSize + bodySize;
        // The caller's limit bounds the wait: a sender that also drives the peer (one thread updating both
        // ends) would otherwise spin the whole time for room that cannot come.
        const auto limit = std::chrono::milliseconds(std::max<VQ::s64>(0, Ms(net_TcpSendTimeoutMs.Get())));
        const auto start = std::chrono::steady_clock::now();
        VQ::u8* reserved = m_sendRingBuffer.ReserveForWrite(frameSize);
        while (!reserved)
        {
            // A connection that has ended keeps its socket open until the interface removes it, but no flush
            // drains its ring any more: waiting would only hold the caller for the whole limit, send after send.
            const bool ended = m_state == ConnectionState::Disconnected || m_state == ConnectionState::Disconnecting;
            if (ended || !IsValidSocketFd(m_socket->GetSocketFd()))
            {
                VQ_NET_LOG_ERROR("TcpConnection - The connection closed while sending data.");
                return false;
            }
            {
                // A flush that finds the peer gone ends the connection, and the listener told of that may
                // destroy the interface, and this connection with it, or delete just this connection (outside
                // the interface's update nothing defers that deletion past this call).
                const VQ::DestroyedWhileCalling interfaceWatch = m_networkInterface.WatchForDestruction();
                const VQ::DestroyedWhileCalling connectionWatch(m_destroyedWhileSending);
                FlushSend();
                if (interfaceWatch.Destroyed() || connectionWatch.Destroyed())
                {
                    return false;
                }
            }
            reserved = m_sendRingBuffer.ReserveForWrite(frameSize);
            if (!reserved && std::chrono::steady_clock::now() - start >= limit)
            {
                VQ_NET_LOG_ERROR("TcpConnection - timed out waiting for send buffer to have room.");
                return false;
            }
            if (!reserved)
            {
                std::this_thread::yield();
            }
        }
        std::memcpy(reserved, headerBytes, TcpPacketHeader::HeaderSize);
        if (bodySize > 0)
        {
            std::memcpy(reserved + TcpPacketHeader::HeaderSize, body, bodySize);
        }
        m_sendRingBuffer.CommitWrite(frameSize);
        ++m_connectionMetrics.m_packetEvents.m_packetsSent;
        m_connectionMetrics.m_sendDataRate.RecordPacket(frameSize, now);
        ++statistics.m_sendPackets;
        FlushSend();
        return true;
    }

    void TcpConnection::FlushSend()
    {
        const VQ::u32 pending = m_sendRingBuffer.GetReadSize();
        if (pending == 0)
        {
            return;
        }
        const VQ::s32 result = m_socket->Send(m_sendRingBuffer.GetReadData(), pending);
        const DisconnectReason reason = SocketResultToDisconnectReason(result);
        if (reason != DisconnectReason::MAX)
        {
            Disconnect(reason, DisconnectSide::Remote);
            return;
        }
        m_sendRingBuffer.CommitRead(static_cast<VQ::u32>(result));
        InterfaceStatistics& statistics = m_networkInterface.GetMutableStatistics();
        // Only the bytes the socket took count: the rest are counted when a later flush sends them.
        statistics.m_sendBytes += static_cast<VQ::u64>(result);
        statistics.m_sendBytesUncompressed += static_cast<VQ::u64>(result);
        if (result > 0 && m_socket->IsEncrypted())
        {
            statistics.m_sendBytesEncryptionInflation += static_cast<VQ::u64>(static_cast<VQ::s64>(result) - pending);
            ++statistics.m_sendPacketsEncrypted;
        }
    }

    bool TcpConnection::UpdateRecv()
    {
        const VQ::TimeMs start = Now();
        m_connectionMetrics.m_receiveDataRate.RecordPacket(0, start);
        VQ::u8* reserved = m_receiveRingBuffer.ReserveForWrite(BufferSize);
        if (!reserved)
        {
            VQ_NET_LOG_ERROR("Receive ringbuffer full, dropped connection");
            Disconnect(DisconnectReason::StreamError, DisconnectSide::Local);
            return false;
        }
        const VQ::s32 received = m_socket->Receive(reserved, BufferSize);
        if (received == 0)
        {
            return true;
        }
        const DisconnectReason reason = SocketResultToDisconnectReason(received);
        if (reason != DisconnectReason::MAX)
        {
            Disconnect(reason, DisconnectSide::Remote);
            return true;
        }
        m_receiveRingBuffer.CommitWrite(static_cast<VQ::u32>(received));
        InterfaceStatistics& statistics = m_networkInterface.GetMutableStatistics();
        statistics.m_receiveBytes += static_cast<VQ::u64>(received);
        statistics.m_receiveBytesUncompressed += static_cast<VQ::u64>(received);

        IConnectionListener& listener = m_networkInterface.GetConnectionListener();
        // Any listener call below may destroy the interface and this connection with it.
        const VQ::DestroyedWhileCalling interfaceWatch = m_networkInterface.WatchForDestruction();
        TcpPacketHeader header;
        VQ::u8 packet[BufferSize];
        VQ::u32 packetSize = 0;
        while (ReceivePacketInternal(header, packet, packetSize, start))
        {
            NetworkOutputSerializer reader(packet, packetSize);
            if (m_state == ConnectionState::Connecting)
            {
                const VQ::u32 approved = listener.ApproveConnection(m_remoteAddress, header, reader);
                if (interfaceWatch.Destroyed())
                {
                    return true;
                }
                if (approved == 0)
                {
                    Disconnect(DisconnectReason::ConnectionRejected, DisconnectSide::Local);
                    if (interfaceWatch.Destroyed())
                    {
                        return true;
                    }
                    continue;
                }
                if (m_state != ConnectionState::Connecting)
                {
                    // The listener disconnected it while approving: approval cannot bring it back, or it would be
                    // handed packets and reported gone a second time.
                    continue;
                }
                m_state = ConnectionState::Connected;
                NetworkOutputSerializer dispatchReader(packet, packetSize);
                listener.OnPacketReceived(this, header, dispatchReader);
            }
            else if (m_state == ConnectionState::Connected)
            {
                listener.OnPacketReceived(this, header, reader);
            }
            if (interfaceWatch.Destroyed())
            {
                return true;
            }
            if (m_registeredSocketFd == InvalidSocketFd)
            {
                break; // the listener deleted the connection from its set: nothing more is handed over
            }
        }
        // A frame that cannot be read ends the stream inside the parse, and the listener told of that may have
        // destroyed the interface.
        if (interfaceWatch.Destroyed())
        {
            return true;
        }
        statistics.m_receiveTimeMs += Ms(Now()) - Ms(start);
        return true;
    }

    bool TcpConnection::ReceivePacketInternal(TcpPacketHeader& header, VQ::u8* packet, VQ::u32& packetSize, VQ::TimeMs now)
    {
        const VQ::u8* data = m_receiveRingBuffer.GetReadData();
        const VQ::u32 available = m_receiveRingBuffer.GetReadSize();
        header = TcpPacketHeader();
        NetworkOutputSerializer reader(data, available);
        if (!header.Serialize(reader))
        {
            return false;
        }
        const VQ::u32 size = header.GetPayloadSize();
        if (size > TcpPacketHeader::MaxPayloadSize)
        {
            // Frames follow each other with no marker, so nothing after this header can be found: waiting for
            // more data would only leave the connection open and deaf until the receive ring filled up.
            VQ_NET_LOG_ERROR("TcpConnection - frame of %u bytes is above the largest frame, dropped connection", static_cast<unsigned>(size));
            Disconnect(DisconnectReason::StreamError, DisconnectSide::Local);
            return false;
        }
        if (available - TcpPacketHeader::HeaderSize < size)
        {
            return false;
        }
        const VQ::u8* payload = data + TcpPacketHeader::HeaderSize;
        if (header.TestFlag(0) && m_compressor)
        {
            if (!DecompressPacket(payload, size, packet, packetSize))
            {
                // Nothing after a frame that cannot be read can be reached: the stream ends here.
                VQ_NET_LOG_WARN("Failed to decompress packet!");
                Disconnect(DisconnectReason::StreamError, DisconnectSide::Local);
                return false;
            }
        }
        else
        {
            if (size > 0)
            {
                std::memcpy(packet, payload, size);
            }
            packetSize = size;
        }
        m_receiveRingBuffer.CommitRead(TcpPacketHeader::HeaderSize + size);
        if (packetSize > 0)
        {
            ++m_connectionMetrics.m_packetEvents.m_packetsReceived;
        }
        m_connectionMetrics.m_receiveDataRate.RecordPacket(packetSize, now);
        ++m_networkInterface.GetMutableStatistics().m_receivePackets;
        return true;
    }

    bool TcpConnection::DecompressPacket(const VQ::u8* data, VQ::u32 size, VQ::u8* packet, VQ::u32& packetSize)
    {
        return DecompressChecked(m_compressor.get(), data, size, packet, BufferSize, packetSize);
    }

    bool TcpConnection::Disconnect(DisconnectReason reason, DisconnectSide side)
    {
        if (m_state == ConnectionState::Disconnected)
        {
            return true;
        }
        if (m_state == ConnectionState::Disconnecting)
        {
            VQ_NET_LOG_WARN("Disconnecting an already disconnecting connection due to %s", reason > DisconnectReason::MAX ? "" : ToString(reason));
            return false;
        }
        m_state = ConnectionState::Disconnecting;
        // The listener may delete this connection when it hears of the disconnect, also outside the interface's
        // update: the deletion waits until this call is done with it, and nothing of it is touched after. It may
        // destroy the interface too, which takes this connection with it.
        TcpConnectionSet& connections = m_networkInterface.GetTcpConnectionSet();
        connections.BeginDeferringDeletes();
        {
            const VQ::DestroyedWhileCalling interfaceWatch = m_networkInterface.WatchForDestruction();
            m_networkInterface.GetConnectionListener().OnDisconnect(this, reason, side);
            if (interfaceWatch.Destroyed())
            {
                return true;
            }
        }
        m_networkInterface.QueueRemove(*this, reason);
        m_removalQueued = true;
        m_state = ConnectionState::Disconnected;
        m_connectionMetrics.Reset();
        connections.EndDeferringDeletes();
        return true;
    }
} // namespace VqNetworking
