#pragma once
// One TCP connection: its socket, optional compressor, state, and two 1 MiB
// ring buffers. Packets go out as frames (TcpPacketHeader) through the send
// ring; received bytes are parsed into frames and handed to the listener.
// The first packet each side receives must be approved by its listener
// before anything is dispatched. TCP delivers reliably and in order, so the
// "unreliable" send is reliable too and every sent packet counts as
// acknowledged. Used only on the thread that updates its interface.

#include <VqNetworking/ConnectionLayer/IConnection.h>
#include <VqNetworking/Framework/ICompressor.h>
#include <VqNetworking/TcpTransport/TcpRingBuffer.h>

#include <memory>

namespace VqNetworking
{
    class TcpNetworkInterface;
    class TcpPacketHeader;
    class TcpSocket;

    class TcpConnection final : public IConnection
    {
    public:
        //! An accepted connection: takes the socket's descriptor over; Connecting when it is open.
        TcpConnection(ConnectionId connectionId, const IpAddress& remoteAddress, TcpNetworkInterface& networkInterface, TcpSocket& acceptedSocket);
        //! An outgoing connection, not yet connected.
        TcpConnection(ConnectionId connectionId, const IpAddress& remoteAddress, TcpNetworkInterface& networkInterface, TrustZone trustZone,
            bool useTls);
        ~TcpConnection() override;

        //! Connects (blocking) and sends the initiating packet; on failure the listener hears ConnectionRejected.
        bool Connect(VQ::u16 localPort);

        //! False when nothing was sent; a full send buffer is waited on for at most "net_TcpSendTimeoutMs".
        bool SendReliablePacket(const IPacket& packet) override;
        PacketId SendUnreliablePacket(const IPacket& packet) override;
        bool IsPacketAcked(PacketId packetId) override;
        ConnectionState GetConnectionState() const override { return m_state; }
        ConnectionRole GetConnectionRole() const override { return m_role; }
        bool Disconnect(DisconnectReason reason, DisconnectSide side) override;
        void SetMtu(VQ::u32) override {}
        VQ::u32 GetMtu() const override { return 0; }

        //! Reads what the socket holds and dispatches every complete frame; false when the receive ring is full.
        bool UpdateRecv();
        //! Hands the unsent bytes to the socket.
        void FlushSend();

        TcpSocket& GetSocket() { return *m_socket; }
        SocketFd GetRegisteredSocketFd() const { return m_registeredSocketFd; }
        void SetRegisteredSocketFd(SocketFd socketFd) { m_registeredSocketFd = socketFd; }

    private:
        void CreateCompressor();
        bool SendPacketInternal(PacketType packetType, const VQ::u8* payload, VQ::u32 size, VQ::TimeMs now);
        bool ReceivePacketInternal(TcpPacketHeader& header, VQ::u8* packet, VQ::u32& packetSize, VQ::TimeMs now);
        bool DecompressPacket(const VQ::u8* data, VQ::u32 size, VQ::u8* packet, VQ::u32& packetSize);

        TcpNetworkInterface& m_networkInterface;
        std::unique_ptr<TcpSocket> m_socket;
        std::unique_ptr<ICompressor> m_compressor;
        PacketId m_lastSentPacketId = InvalidPacketId;
        ConnectionState m_state = ConnectionState::Disconnected;
        bool m_removalQueued = false; //!< ended: the interface removes it at its next update
        ConnectionRole m_role;
        SocketFd m_registeredSocketFd = InvalidSocketFd;
        TcpRingBuffer m_sendRingBuffer;
        TcpRingBuffer m_receiveRingBuffer;
        bool* m_destroyedWhileSending = nullptr; //!< slot of the send that waits for room, see DestroyedWhileCalling
    };
} // namespace VqNetworking
