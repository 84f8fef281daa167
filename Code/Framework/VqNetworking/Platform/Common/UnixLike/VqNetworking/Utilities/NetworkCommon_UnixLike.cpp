/*
 * Wraps the descriptor calls that the Unix socket classes share: setting options, closing, reading
 * and naming errors, and turning a socket result into a disconnect reason. The setters log a
 * failure and return false but leave the descriptor open, so the caller decides whether to close
 * it. Each one reads the error code before it logs, because a later library call may overwrite
 * errno.
 */
#include <VqNetworking/Utilities/NetworkCommon.h>
#include <VqNetworking/Utilities/NetworkLog.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VqNetworking
{
    // Unix sockets need no process-wide start-up, so there is nothing here that can fail.
    bool SocketLayerInit()
    {
        VQ_NET_LOG_INFO("Network layer initialized");
        return true;
    }

    bool SocketLayerShutdown()
    {
        VQ_NET_LOG_INFO("Network layer shut down");
        return true;
    }

    bool SetSocketNonBlocking(SocketFd socketFd)
    {
        if (::fcntl(socketFd, F_SETFL, O_NONBLOCK) == -1)
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_ERROR("Failed to set non-blocking for socket (%d:%s)", error, SocketErrorText(error));
            return false;
        }
        return true;
    }

    bool SetSocketBufferSizes(SocketFd socketFd, VQ::s32 sendSize, VQ::s32 receiveSize)
    {
        // The calls run in order and stop at the first failure: if the send size is refused, the
        // receive size is not tried.
        if (::setsockopt(socketFd, SOL_SOCKET, SO_SNDBUF, &sendSize, sizeof(sendSize)) != 0 ||
            ::setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &receiveSize, sizeof(receiveSize)) != 0)
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_ERROR("Failed to set socket receive buffer size for socket (%d:%s)", error, SocketErrorText(error));
            return false;
        }
        return true;
    }

    bool SetSocketNoDelay(SocketFd socketFd)
    {
        const int enable = 1;
        // TCP_NODELAY turns off Nagle's algorithm, so small writes leave at once instead of
        // waiting to be joined with later ones. The option belongs to TCP and fails on a datagram
        // socket.
        if (::setsockopt(socketFd, IPPROTO_TCP, TCP_NODELAY, &enable, sizeof(enable)) != 0)
        {
            const VQ::s32 error = LastSocketError();
            VQ_NET_LOG_ERROR("Failed to disable flow control for socket (%d:%s)", error, SocketErrorText(error));
            return false;
        }
        return true;
    }

    void CloseSocket(SocketFd socketFd) { ::close(socketFd); }

    // errno is kept per thread and stays meaningful only until the next call that sets it, so read
    // it directly after the failed call.
    VQ::s32 LastSocketError() { return errno; }

    bool IsWouldBlockError(VQ::s32 error) { return error == EAGAIN; }

    const char* SocketErrorText(VQ::s32 error)
    {
        // One buffer per thread: the returned text may be overwritten by the next call on the same
        // thread, so use it at once and do not store the pointer.
        thread_local char text[1024];
        // The GNU strerror_r may return a static text instead of filling the buffer.
        const char* result = ::strerror_r(error, text, sizeof(text));
        return result ? result : text;
    }

    DisconnectReason SocketResultToDisconnectReason(VQ::s32 result)
    {
        switch (result)
        {
        case SocketNoTlsWrapper:
            return DisconnectReason::SslFailure;
        case SocketNotOpen:
            return DisconnectReason::TransportError;
        case SocketPeerClosed:
            return DisconnectReason::RemoteHostClosedConnection;
        case SocketOpFailed:
            return DisconnectReason::Unknown;
        // Any result that is not one of the four codes above, such as a plain byte count, ends
        // here.
        default:
            return DisconnectReason::MAX;
        }
    }
} // namespace VqNetworking
