#pragma once
// The datagram socket of a UDP interface: IPv4, bound to any local address,
// non-blocking, with the send and receive buffer sizes of
// "net_UdpSendBufferSize" and "net_UdpRecvBufferSize". The reader thread
// receives on it while other threads send; the traffic counters are changed
// atomically so they stay exact under that sharing. No DTLS library is part
// of the system: the handshake hooks report a completed handshake at once.

#include <VqNetworking/Utilities/IpAddress.h>
#include <VqNetworking/VqNetworkingTypes.h>

#include <atomic>

namespace VqNetworking
{
    class DtlsEndpoint;
    struct ConnectionQuality;

    //! What the handshake hooks answer for a handshake that needs no further steps.
    inline constexpr VQ::s32 HandshakeComplete = 2;

    class UdpSocket
    {
    public:
        enum class CanAcceptConnections
        {
            False = 0,
            True = 1,
        };

        struct TrafficCounters
        {
            VQ::u32 m_sendsEncrypted = 0;
            VQ::u32 m_bytesEncrypted = 0;
            VQ::u32 m_packetsSent = 0;
            VQ::u32 m_bytesSent = 0;
            VQ::u32 m_packetsReceived = 0;
            VQ::u32 m_bytesReceived = 0;
        };

        UdpSocket() = default;
        virtual ~UdpSocket();

        UdpSocket(const UdpSocket&) = delete;
        UdpSocket& operator=(const UdpSocket&) = delete;

        virtual bool IsEncrypted() const { return false; }
        //! Does nothing; HandshakeComplete.
        virtual VQ::s32 StartConnectHandshake(DtlsEndpoint& endpoint, const IpAddress& address, const VQ::u8* handshake, VQ::u32 size);
        //! Does nothing; HandshakeComplete.
        virtual VQ::s32 StartAcceptHandshake(DtlsEndpoint& endpoint, const IpAddress& address);
        //! Binds to the port (0 for any); refused on an open socket. The last two arguments are for DTLS.
        virtual bool Open(VQ::u16 port, CanAcceptConnections canAccept, TrustZone trustZone);
        virtual void Close();

        //! Bytes sent, 0 when it would have blocked or the socket is closed, or a negative socket result.
        VQ::s32 Send(const IpAddress& destination, const VQ::u8* data, VQ::u32 size, bool encrypt, DtlsEndpoint& endpoint,
            const ConnectionQuality& quality);
        //! The datagram's whole size, or 0 for nothing. A size above the capacity means the datagram did not fit:
        //! only its first capacity bytes are in the buffer, and the caller must not take them for the datagram.
        VQ::s32 Receive(IpAddress& source, VQ::u8* buffer, VQ::u32 capacity);

        bool IsOpen() const { return IsValidSocketFd(m_socketFd); }
        SocketFd GetSocketFd() const { return m_socketFd; }
        //! A consistent-enough copy: each counter is read on its own.
        TrafficCounters GetTrafficCounters() const;

    protected:
        virtual VQ::s32 SendInternal(const IpAddress& destination, const VQ::u8* data, VQ::u32 size, bool encrypt, DtlsEndpoint& endpoint);

        SocketFd m_socketFd = InvalidSocketFd;
        std::atomic<VQ::u32> m_sendsEncrypted{ 0 };
        std::atomic<VQ::u32> m_bytesEncrypted{ 0 };
        std::atomic<VQ::u32> m_packetsSent{ 0 };
        std::atomic<VQ::u32> m_bytesSent{ 0 };
        std::atomic<VQ::u32> m_packetsReceived{ 0 };
        std::atomic<VQ::u32> m_bytesReceived{ 0 };
    };
} // namespace VqNetworking
