/*
 * Implements a TCP socket that owns one descriptor and works without blocking once it is open.
 * Listen and Connect both drop any earlier descriptor, create a new one, bind it and only then set
 * its options; a failure at any step closes it again, so the object holds either a ready socket or
 * none. Send and Receive check the descriptor and leave the transfer to SendInternal and
 * ReceiveInternal, where 0 means "try again later" and failures come back as socket result codes.
 */
#include "SocketAddress_UnixLike.h"

#include <VqNetworking/Utilities/NetworkCommon.h>
#include <VqNetworking/Utilities/NetworkLog.h>
#include <VqNetworking/Utilities/TcpSocket.h>

#include <VqCore/Debug/Report.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace VqNetworking
{
    namespace
    {
        // Upper limit for connections waiting to be accepted; the system may apply a lower one of
        // its own.
        constexpr int ListenBacklog = 4096;
    } // namespace

    // Takes ownership of the descriptor, even on failure: if an option cannot be set, it is closed
    // and the object is left without one. InvalidSocketFd is accepted and gives a closed socket.
    TcpSocket::TcpSocket(SocketFd socketFd)
        : m_socketFd(socketFd)
    {
        if (m_socketFd != InvalidSocketFd && (!SetSocketNonBlocking(m_socketFd) || !SetSocketNoDelay(m_socketFd)))
        {
            Close();
        }
    }

    TcpSocket::~TcpSocket()
    {
        if (IsValidSocketFd(m_socketFd))
        {
            CloseSocket(m_socketFd);
        }
    }

    // The descriptor moves to the new object, so only one of the two closes it. The constructor
    // sets the options again and may close the descriptor if that fails, so the result can be a
    // closed socket.
    std::unique_ptr<TcpSocket> TcpSocket::TransferDescriptor() { return std::make_unique<TcpSocket>(ReleaseDescriptor()); }

    // Gives up ownership without closing: from here the caller must close the descriptor or hand
    // it to another owner.
    SocketFd TcpSocket::ReleaseDescriptor()
    {
        const SocketFd socketFd = m_socketFd;
        m_socketFd = InvalidSocketFd;
        return socketFd;
    }

    bool TcpSocket::SocketCreateInternal()
    {
        if (IsValidSocketFd(m_socketFd))
        {
            VQ_Assert(false, "Open called on an active socket");
            return false;
        }
        // The new socket is still blocking; Listen and Connect change that at the end, which the
        // connect step relies on.
        m_socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (!IsValidSocketFd(m_socketFd))
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_WARN("Failed to create socket (%d:%s)", error, SocketErrorText(error));
            m_socketFd = InvalidSocketFd;
            return false;
        }
        return true;
    }

    bool TcpSocket::BindSocketForListenInternal(VQ::u16 port)
    {
        // Streams this port served and closed first wait out their time on it; without the option a listener
        // stopped and started again could not take its own port back until they had gone. The option never
        // lets two listeners share a port. Should it not be set, the bind below reports whatever it stops.
        const int reuse = 1;
        ::setsockopt(m_socketFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
        const sockaddr_in local = Internal::ToSockAddr(INADDR_ANY, port);
        if (::bind(m_socketFd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
        {
            const VQ::s32 error = LastSocketError();
            // A caller that keeps retrying a busy port gets one warning, not one per try. Failing
            // on 5000, 5000, 5001 logs twice; a later failure on 5000 logs again, since only the
            // last port is remembered. The connect path shares this memory.
            if (port != m_lastBindFailurePort)
            {
                m_lastBindFailurePort = port;
                VQ_NET_LOG_WARN("Failed to bind TCP listen socket to port %u (%d:%s)", static_cast<unsigned>(port), error, SocketErrorText(error));
            }
            return false;
        }
        if (::listen(m_socketFd, ListenBacklog) != 0)
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_WARN("Failed to listen on socket (%d:%s)", error, SocketErrorText(error));
            return false;
        }
        return true;
    }

    bool TcpSocket::BindSocketForConnectInternal(const IpAddress& remote, VQ::u16 localPort)
    {
        // With local port 0 the bind is skipped and the system picks a port during connect.
        if (localPort != 0)
        {
            const sockaddr_in local = Internal::ToSockAddr(INADDR_ANY, localPort);
            if (::bind(m_socketFd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
            {
                const VQ::s32 error = LastSocketError();
                if (localPort == m_lastBindFailurePort)
                {
                    return false;
                }
                m_lastBindFailurePort = localPort;
                VQ_NET_LOG_WARN("Failed to bind TCP connect socket to port %u (%d:%s)", static_cast<unsigned>(localPort), error,
                    SocketErrorText(error));
                return false;
            }
        }
        const sockaddr_in target = Internal::ToSockAddr(remote);
        // The socket is still blocking here, so this waits until the connection is made or has
        // failed. On a non-blocking socket connect would usually return EINPROGRESS, which this
        // check would take for a failure.
        if (::connect(m_socketFd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_TAGGED("NET_TcpTraffic", "Failed to connect to remote endpoint (%s) (%d:%s)", remote.GetString().c_str(), error,
                SocketErrorText(error));
            return false;
        }
        return true;
    }

    bool TcpSocket::Listen(VQ::u16 port)
    {
        // The qualified call closes the descriptor and nothing else: TlsSocket::Listen makes its
        // context before it comes here, and TlsSocket::Close would drop it.
        TcpSocket::Close();
        // The order matters: each step needs the one before it, and || stops at the first failure.
        if (!SocketCreateInternal() || !BindSocketForListenInternal(port) || !SetSocketNonBlocking(m_socketFd) ||
            !SetSocketNoDelay(m_socketFd))
        {
            TcpSocket::Close();
            return false;
        }
        return true;
    }

    bool TcpSocket::Connect(const IpAddress& remote, VQ::u16 localPort)
    {
        TcpSocket::Close();
        if (!SocketCreateInternal() || !BindSocketForConnectInternal(remote, localPort) || !SetSocketNonBlocking(m_socketFd) ||
            !SetSocketNoDelay(m_socketFd))
        {
            TcpSocket::Close();
            return false;
        }
        return true;
    }

    void TcpSocket::Close()
    {
        if (IsValidSocketFd(m_socketFd))
        {
            CloseSocket(m_socketFd);
        }
        // Makes a second Close harmless and keeps the destructor from closing a number the system
        // may have given to another file since.
        m_socketFd = InvalidSocketFd;
    }

    // Returns the number of bytes the system took, which may be fewer than size: if 600 of 1000
    // are taken, the caller must send the other 400 again. 0 means the send buffer is full.
    VQ::s32 TcpSocket::Send(const VQ::u8* data, VQ::u32 size)
    {
        VQ_Assert(data != nullptr, "NULL data pointer passed to send");
        if (!IsValidSocketFd(m_socketFd))
        {
            return SocketNotOpen;
        }
        return SendInternal(data, size);
    }

    // Capacity must be above 0: recv also returns 0 for an empty buffer, which would be reported
    // as SocketPeerClosed.
    VQ::s32 TcpSocket::Receive(VQ::u8* buffer, VQ::u32 capacity)
    {
        if (!IsValidSocketFd(m_socketFd))
        {
            return SocketNotOpen;
        }
        return ReceiveInternal(buffer, capacity);
    }

    VQ::s32 TcpSocket::SendInternal(const VQ::u8* data, VQ::u32 size)
    {
        // MSG_NOSIGNAL: a peer that has gone makes the send fail instead of ending the process.
        const auto result = static_cast<VQ::s32>(::send(m_socketFd, data, size, MSG_NOSIGNAL));
        if (result < 0)
        {
            const VQ::s32 error = LastSocketError();
            if (IsWouldBlockError(error))
            {
                return 0;
            }
            VQ_NET_LOG_WARN("Failed to write to socket (%d:%s)", error, SocketErrorText(error));
            return SocketOpFailed;
        }
        return result;
    }

    VQ::s32 TcpSocket::ReceiveInternal(VQ::u8* buffer, VQ::u32 capacity)
    {
        const auto result = static_cast<VQ::s32>(::recv(m_socketFd, buffer, capacity, 0));
        // On a stream, recv returns 0 when the peer has finished sending. It gets its own code
        // because 0 from this method means that nothing is waiting yet.
        if (result == 0)
        {
            return SocketPeerClosed;
        }
        if (result < 0)
        {
            const VQ::s32 error = LastSocketError();
            if (IsWouldBlockError(error))
            {
                return 0;
            }
            VQ_NET_LOG_WARN("Failed to read from socket (%d:%s)", error, SocketErrorText(error));
            return SocketOpFailed;
        }
        return result;
    }
} // namespace VqNetworking
