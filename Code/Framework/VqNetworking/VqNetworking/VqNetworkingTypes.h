#pragma once
// The ids and enumerations every part of the networking layer shares. The
// numeric values travel on the wire or are printed, so they never change.

#include <VqCore/base.h>

namespace VqNetworking
{
    using ConnectionId = VQ::u32;
    inline constexpr ConnectionId InvalidConnectionId = 0xFFFFFFFF;

    //! A UDP packet id is the sender's rollover count (high half) and its sequence (low half).
    using PacketId = VQ::u32;
    inline constexpr PacketId InvalidPacketId = 0xFFFFFFFF;

    //! Every sequence counter skips the invalid value, so counters run 0 .. 0xFFFE, 0.
    using SequenceId = VQ::u16;
    inline constexpr SequenceId InvalidSequenceId = 0xFFFF;

    //! 1 to 5 are the connection layer's own packets; higher values belong to the application.
    using PacketType = VQ::u16;

    //! Any negative value is no socket; -1 is the value of a closed one. Descriptor 0 is a
    //! socket like any other: with standard input closed, the system hands it out first.
    using SocketFd = VQ::s32;
    inline constexpr SocketFd InvalidSocketFd = -1;
    constexpr bool IsValidSocketFd(SocketFd socketFd) { return socketFd >= 0; }

    enum class ProtocolType : VQ::s32
    {
        Tcp = 0,
        Udp = 1,
        SimpleUdp = 2,
    };

    enum class TrustZone : VQ::s32
    {
        ExternalClientToServer = 0,
        InternalServerToServer = 1,
    };

    enum class DisconnectReason : VQ::s32
    {
        None = 0,
        Unknown,
        StreamError,
        NetworkError,
        Timeout,
        ConnectTimeout,
        ConnectionRetry,
        HeartbeatTimeout,
        TransportError,
        TerminatedByClient,
        TerminatedByServer,
        TerminatedByUser,
        TerminatedByMultipleLogin,
        RemoteHostClosedConnection,
        ReliableTransportFailure,
        ReliableQueueFull,
        ConnectionRejected,
        ConnectionDeleted,
        ServerNoLevelLoaded,
        ServerError,
        ClientMigrated,
        SslFailure,
        VersionMismatch,
        NonceRejected,
        DtlsHandshakeError,
        MAX, //!< no reason: callers read it as "no disconnect"
    };

    enum class DisconnectSide : VQ::s32
    {
        Local = 0,
        Remote = 1,
    };

    enum class ConnectionState : VQ::s32
    {
        Disconnected = 0,
        Disconnecting = 1,
        Connected = 2,
        Connecting = 3,
    };

    enum class ConnectionRole : VQ::s32
    {
        Connector = 0, //!< this side opened the connection
        Acceptor = 1,  //!< accepted on a listening port
    };

    enum class PacketDispatchResult : VQ::s32
    {
        Failed = 0,  //!< the UDP interface disconnects the connection with StreamError
        Ignored = 1,
        Handled = 2, //!< a connecting UDP connection becomes connected
    };

    enum class PacketAckState : VQ::s32
    {
        Acked = 0,
        Nacked = 1,
        Unknown_TooNew = 2,
        Unknown_TooOld = 3,
    };

    enum class PacketTimeoutResult : VQ::s32
    {
        Acked = 0,
        Lost = 1,
        Pending = 2,
    };

    //! "ExternalClientToServer" or "InternalServerToServer"; an unknown value gives "INVALID".
    const char* ToString(TrustZone value);
    //! The enumerator's name; a value above MAX or below 0 gives "INVALID".
    const char* ToString(DisconnectReason value);
    //! "PacketAckState::Acked" and its siblings, or "INVALID".
    const char* ToString(PacketAckState value);
    //! "PacketTimeoutResult::Acked" and its siblings, or "INVALID".
    const char* ToString(PacketTimeoutResult value);
} // namespace VqNetworking
