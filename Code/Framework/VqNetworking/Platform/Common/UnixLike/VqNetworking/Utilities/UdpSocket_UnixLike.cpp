/*
 * Sends and receives plain UDP datagrams on one non-blocking descriptor and counts the traffic.
 * Open creates, binds and configures the descriptor, and closes it again if any step after
 * creation fails. Send and Receive return 0 when there is nothing to do for now, on a closed
 * socket as well as on a full or empty buffer. The counters are relaxed atomics, so they can be
 * read while traffic is running.
 */
#include "SocketAddress_UnixLike.h"

#include <VqNetworking/Utilities/NetworkCommon.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/NetworkingCvars.h>
#include <VqNetworking/Utilities/UdpSocket.h>

#include <VqCore/Debug/Report.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace VqNetworking
{
    UdpSocket::~UdpSocket()
    {
        if (IsValidSocketFd(m_socketFd))
        {
            CloseSocket(m_socketFd);
        }
    }

    // There is no DTLS exchange here: both handshakes ignore their arguments and report completion
    // at once, so a connection can go straight on.
    VQ::s32 UdpSocket::StartConnectHandshake(DtlsEndpoint&, const IpAddress&, const VQ::u8*, VQ::u32) { return HandshakeComplete; }

    VQ::s32 UdpSocket::StartAcceptHandshake(DtlsEndpoint&, const IpAddress&) { return HandshakeComplete; }

    bool UdpSocket::Open(VQ::u16 port, CanAcceptConnections, TrustZone)
    {
        // Unlike TcpSocket::Listen, an open socket is refused and not replaced: call Close first.
        if (IsValidSocketFd(m_socketFd))
        {
            VQ_Assert(false, "Open called on an active socket");
            return false;
        }
        m_socketFd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (!IsValidSocketFd(m_socketFd))
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_WARN("Failed to create socket (%d:%s)", error, SocketErrorText(error));
            m_socketFd = InvalidSocketFd;
            return false;
        }
        // Binds on all local interfaces. Port 0 lets the system choose a free port, which has to
        // be read back from the descriptor.
        const sockaddr_in local = Internal::ToSockAddr(INADDR_ANY, port);
        if (::bind(m_socketFd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_WARN("Failed to bind UDP socket to port %u (%d:%s)", static_cast<unsigned>(port), error, SocketErrorText(error));
            Close();
            return false;
        }
        // The sizes are read once, at this point; changing the settings later affects only sockets
        // opened afterwards.
        if (!SetSocketBufferSizes(m_socketFd, net_UdpSendBufferSize.Get(), net_UdpRecvBufferSize.Get()) || !SetSocketNonBlocking(m_socketFd))
        {
            Close();
            return false;
        }
        return true;
    }

    // May be called repeatedly. The traffic counters are kept, so they run on if the socket is
    // opened again.
    void UdpSocket::Close()
    {
        if (IsValidSocketFd(m_socketFd))
        {
            CloseSocket(m_socketFd);
        }
        m_socketFd = InvalidSocketFd;
    }

    // Returns the bytes sent, 0 if the socket is closed or its buffer is full, or a negative value
    // on any other error. A 0 means the datagram did not go out and is not queued here.
    VQ::s32 UdpSocket::Send(const IpAddress& destination, const VQ::u8* data, VQ::u32 size, bool encrypt, DtlsEndpoint& endpoint,
        const ConnectionQuality&)
    {
        VQ_Assert(size != 0, "Invalid data size for send");
        VQ_Assert(data != nullptr, "NULL data pointer passed to send");
        VQ_Assert(destination.GetAddress(ByteOrder::Host) != 0 && destination.GetPort(ByteOrder::Host) != 0, "Invalid address");
        if (!IsValidSocketFd(m_socketFd))
        {
            return 0;
        }
        const VQ::s32 result = SendInternal(destination, data, size, encrypt, endpoint);
        if (result < 0)
        {
            // errno still belongs to the sendto in SendInternal, which does nothing after a failed
            // call that could change it. Keep it so, or a full buffer may be logged as an error.
            const VQ::s32 error = LastSocketError();
            if (IsWouldBlockError(error))
            {
                return 0;
            }
            VQ_NET_LOG_WARN("Failed to write to socket (%d:%s)", error, SocketErrorText(error));
            return result;
        }
        return result;
    }

    // The encryption flag and the endpoint are not used: the bytes go out as given.
    VQ::s32 UdpSocket::SendInternal(const IpAddress& destination, const VQ::u8* data, VQ::u32 size, bool, DtlsEndpoint&)
    {
        const sockaddr_in target = Internal::ToSockAddr(destination);
        const auto result =
            static_cast<VQ::s32>(::sendto(m_socketFd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&target), sizeof(target)));
        if (result >= 0)
        {
            // Only a datagram the system took counts: a failed call has no bytes to add.
            m_packetsSent.fetch_add(1, std::memory_order_relaxed);
            m_bytesSent.fetch_add(static_cast<VQ::u32>(result), std::memory_order_relaxed);
        }
        return result;
    }

    // Takes one datagram per call, so a caller empties the queue by calling until it gets 0. A
    // closed socket, an empty queue, a logged error and a datagram without payload all give 0, and
    // source is then left unchanged.
    VQ::s32 UdpSocket::Receive(IpAddress& source, VQ::u8* buffer, VQ::u32 capacity)
    {
        VQ_Assert(capacity != 0, "Invalid data size for send");
        VQ_Assert(buffer != nullptr, "NULL data pointer passed to send");
        if (!IsValidSocketFd(m_socketFd))
        {
            return 0;
        }
        sockaddr_in from;
        // Goes in as the room available for the address and comes back as the length written, so
        // it must be set before each call.
        socklen_t fromLength = sizeof(from);
        // MSG_TRUNC makes the call return the datagram's whole length even when the system cut it to the
        // buffer: without it a longer datagram reads as one of exactly the capacity, and its first part
        // would pass for a whole packet.
        const auto result =
            static_cast<VQ::s32>(::recvfrom(m_socketFd, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength));
        // The result can exceed capacity: a 2000-byte datagram read into 1500 bytes returns 2000
        // with only 1500 written. The caller must compare the two before reading the buffer, and
        // drop the datagram if it was cut.
        if (result > 0)
        {
            source = Internal::FromSockAddr(from);
            m_packetsReceived.fetch_add(1, std::memory_order_relaxed);
            // Adds the full length of the datagram, including any part that did not fit the
            // buffer.
            m_bytesReceived.fetch_add(static_cast<VQ::u32>(result), std::memory_order_relaxed);
            return result;
        }
        if (result < 0)
        {
            const VQ::s32 error = LastSocketError();
            if (!IsWouldBlockError(error))
            {
                VQ_NET_LOG_WARN("Failed to read from socket (%d:%s)", error, SocketErrorText(error));
            }
        }
        return 0;
    }

    // Each counter is loaded by itself, so the result is not one instant: a datagram arriving
    // meanwhile may show in the byte count but not yet in the packet count.
    UdpSocket::TrafficCounters UdpSocket::GetTrafficCounters() const
    {
        TrafficCounters counters;
        counters.m_sendsEncrypted = m_sendsEncrypted.load(std::memory_order_relaxed);
        counters.m_bytesEncrypted = m_bytesEncrypted.load(std::memory_order_relaxed);
        counters.m_packetsSent = m_packetsSent.load(std::memory_order_relaxed);
        counters.m_bytesSent = m_bytesSent.load(std::memory_order_relaxed);
        counters.m_packetsReceived = m_packetsReceived.load(std::memory_order_relaxed);
        counters.m_bytesReceived = m_bytesReceived.load(std::memory_order_relaxed);
        return counters;
    }
} // namespace VqNetworking
