#pragma once
// The free helpers every socket of the layer uses: starting and stopping the
// socket layer, socket options, error numbers and their texts, and the
// mapping of failed socket results to disconnect reasons. Failures are logged
// at level 6 with "(errno:description)" and returned, never thrown.

#include <VqNetworking/VqNetworkingTypes.h>

namespace VqNetworking
{
    //! Results of the socket send and receive operations: 0 or above is a byte
    //! count (0 also means the call would have blocked); these are the failures.
    enum SocketResult : VQ::s32
    {
        SocketOpFailed = -1,   //!< the system call failed
        SocketPeerClosed = -2, //!< a stream receive returned 0 bytes
        SocketNotOpen = -3,
        SocketNoTlsWrapper = -4,
    };

    //! Writes "Network layer initialized" at level 3; true.
    bool SocketLayerInit();
    //! Writes "Network layer shut down" at level 3; true.
    bool SocketLayerShutdown();
    //! Replaces the descriptor's status flags with O_NONBLOCK.
    bool SetSocketNonBlocking(SocketFd socketFd);
    bool SetSocketBufferSizes(SocketFd socketFd, VQ::s32 sendSize, VQ::s32 receiveSize);
    //! TCP_NODELAY on; returns whether the option was set.
    bool SetSocketNoDelay(SocketFd socketFd);
    void CloseSocket(SocketFd socketFd);
    VQ::s32 LastSocketError();
    //! EAGAIN.
    bool IsWouldBlockError(VQ::s32 error);
    //! The system's text for the error, in a per-thread buffer valid until the next call on this thread.
    const char* SocketErrorText(VQ::s32 error);
    //! -4 SslFailure, -3 TransportError, -2 RemoteHostClosedConnection, -1 Unknown, anything else MAX (no disconnect).
    DisconnectReason SocketResultToDisconnectReason(VQ::s32 result);
} // namespace VqNetworking
