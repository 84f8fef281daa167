#pragma once
// Thin wrapper over BSD sockets (IPv4 TCP). Every call returns either the
// system call's own non-negative result (a descriptor, a byte count, 0) or a
// negative VqSockError translated from errno, so callers test one integer and
// print it with GetStringForError. No call asserts; only address resolution
// reports an assertion when it fails.

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>
#include <VqCore/Socket/VqSocket_Platform.h>

struct sockaddr;

namespace VQ
{
    enum class VqSockError : s32
    {
        eVSE_NO_ERROR = 0,
        eVSE_SOCKET_INVALID = -1,
        eVSE_EACCES = -2,
        eVSE_EADDRINUSE = -3,
        eVSE_EADDRNOTAVAIL = -4,
        eVSE_EAFNOSUPPORT = -5,
        eVSE_EALREADY = -6,
        eVSE_EBADF = -7,
        eVSE_ECONNABORTED = -8,
        eVSE_ECONNREFUSED = -9,
        eVSE_ECONNRESET = -10,
        eVSE_EFAULT = -11,
        eVSE_EHOSTDOWN = -12,
        eVSE_EINPROGRESS = -13,
        eVSE_EINTR = -14,
        eVSE_EINVAL = -15,
        eVSE_EISCONN = -16,
        eVSE_EMFILE = -17,
        eVSE_EMSGSIZE = -18,
        eVSE_ENETUNREACH = -19,
        eVSE_ENOBUFS = -20,
        eVSE_ENOPROTOOPT = -21,
        eVSE_ENOTCONN = -22,
        eVSE_ENOTINITIALISED = -23,
        eVSE_EOPNOTSUPP = -24,
        eVSE_EPIPE = -25,
        eVSE_EPROTONOSUPPORT = -26,
        eVSE_ETIMEDOUT = -27,
        eVSE_ETOOMANYREFS = -28,
        eVSE_EWOULDBLOCK = -29,
        eVSE_EWOULDBLOCK_CONN = -30,
        eVSE_MISC_ERROR = -1000,
    };
} // namespace VQ

namespace VQ::VqSock
{
    //! Socket-level options SetSocketOption understands.
    enum class VqSocketOption : s32
    {
        REUSEADDR = 4, //!< SO_REUSEADDR
        KEEPALIVE = 8, //!< SO_KEEPALIVE
        LINGER = 32, //!< SO_LINGER
    };

    //! One IPv4 socket address, laid out exactly as the platform's 16-byte
    //! record (family, port and address in network order, 8 bytes of padding)
    //! so it can be handed to the system calls as it is.
    class VqSocketAddress
    {
    public:
        VqSocketAddress();

        VqSocketAddress& operator=(const sockaddr& addr);
        //! Compares family, port and address; the padding plays no part.
        bool operator==(const VqSocketAddress& rhs) const;
        bool operator!=(const VqSocketAddress& rhs) const { return !(*this == rhs); }

        const sockaddr* GetTargetAddress() const;
        sockaddr* GetTargetAddress();

        VQStd::string GetIP() const; //!< dotted decimal
        VQStd::string GetAddress() const; //!< "ip:port"
        u16 GetAddrPort() const; //!< host order
        void SetAddrPort(u16 port);
        bool SetAddress(u32 address, u16 port); //!< both in host order
        //! Resolves host text (IPv4 only); false, with an assertion, when it cannot.
        bool SetAddress(VQStd::string_view address, u16 port);
        void Reset();

        u16 m_family; //!< AF_INET
        u16 m_port; //!< network order
        u32 m_address; //!< network order
        u8 m_padding[8];
    };
    static_assert(sizeof(VqSocketAddress) == 16, "must match the platform's IPv4 socket address record");

    s32 Startup();
    s32 Cleanup();

    u32 HostToNetLong(u32 hostLong);
    u32 NetToHostLong(u32 netLong);
    u16 HostToNetShort(u16 hostShort);
    u16 NetToHostShort(u16 netShort);

    s32 GetHostName(VQStd::string& hostName);

    VQSOCKET Socket();
    VQSOCKET Socket(s32 addressFamily, s32 socketType, s32 protocol);
    s32 SetSockOpt(VQSOCKET sock, s32 level, s32 optionName, const char* optionValue, s32 optionLength);
    s32 SetSocketOption(VQSOCKET sock, VqSocketOption option, bool enable);
    s32 EnableTCPNoDelay(VQSOCKET sock, bool enable);
    //! Returns the system's own result of changing the flags (0 or -1), untranslated.
    s32 SetSocketBlockingMode(VQSOCKET sock, bool blocking);
    s32 CloseSocket(VQSOCKET sock);
    s32 Shutdown(VQSOCKET sock, s32 how);
    s32 GetSockName(VQSOCKET sock, VqSocketAddress& addr);
    //! A non-blocking connect still under way gives eVSE_EWOULDBLOCK_CONN.
    s32 Connect(VQSOCKET sock, const VqSocketAddress& addr);
    s32 Listen(VQSOCKET sock, s32 backlog);
    VQSOCKET Accept(VQSOCKET sock, VqSocketAddress& addr);
    //! Never raises a broken-pipe signal; a closed peer comes back as an error code.
    s32 Send(VQSOCKET sock, const char* buf, s32 len, s32 flags);
    s32 Recv(VQSOCKET sock, char* buf, s32 len, s32 flags);
    s32 Bind(VQSOCKET sock, const VqSocketAddress& addr);
    s32 Select(VQSOCKET sock, VqSockFdSet* readSet, VqSockFdSet* writeSet, VqSockFdSet* exceptSet, VqSockTimeVal* timeout);
    //! 1 when readable within the time-out, 0 when not, else an error code.
    s32 IsRecvPending(VQSOCKET sock, VqSockTimeVal* timeout);
    //! 1 when writable within the time-out, 0 when not, else an error code.
    s32 WaitForWritableSocket(VQSOCKET sock, VqSockTimeVal* timeout);

    const char* GetStringForError(s32 errorNumber);
} // namespace VQ::VqSock
