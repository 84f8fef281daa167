/*
 * Wraps the system's socket calls for IPv4 and folds their two ways of answering, a value or an
 * errno, into one s32. A wrapper hands its call to Result, which passes a success through and
 * turns -1 into a VqSockError code. VqSocketAddress has the memory layout of sockaddr_in, so it
 * goes to the system by pointer cast, and it keeps its port and address in network byte order. The
 * two readiness waits run through SelectOne, which checks the descriptor before it builds a set
 * and calls Select.
 */
#include <VqCore/Socket/VqSocket.h>

#include <VqCore/Debug/Report.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VQ::VqSock
{
    // The pointer casts and whole-record copies below rest on these equalities. A field added to
    // or moved in VqSocketAddress would make the system read the port or address from the wrong
    // bytes.
    static_assert(sizeof(VqSocketAddress) == sizeof(sockaddr_in));
    static_assert(offsetof(VqSocketAddress, m_family) == offsetof(sockaddr_in, sin_family));
    static_assert(offsetof(VqSocketAddress, m_port) == offsetof(sockaddr_in, sin_port));
    static_assert(offsetof(VqSocketAddress, m_address) == offsetof(sockaddr_in, sin_addr));

    namespace
    {
        constexpr socklen_t AddressLength = sizeof(VqSocketAddress);

        bool TraceLevelAtLeast(int level)
        {
            return Debug::ITrace::Instance().GetTraceLogLevel() >= level;
        }

        // Takes the errno value as an argument, so the caller has to read errno before another
        // call can overwrite it. A code without a case becomes eVSE_MISC_ERROR and is traced from
        // log level 3 up.
        s32 TranslateOSError(int osError)
        {
            VqSockError error = VqSockError::eVSE_MISC_ERROR;
            switch (osError)
            {
            case 0: error = VqSockError::eVSE_NO_ERROR; break;
            case EINTR: error = VqSockError::eVSE_EINTR; break;
            case EBADF: error = VqSockError::eVSE_EBADF; break;
            // A non-blocking call that would have to wait fails with EAGAIN, which callers see as
            // would-block.
            case EAGAIN: error = VqSockError::eVSE_EWOULDBLOCK; break;
            case EACCES: error = VqSockError::eVSE_EACCES; break;
            case EFAULT: error = VqSockError::eVSE_EFAULT; break;
            case EINVAL: error = VqSockError::eVSE_EINVAL; break;
            case EMFILE: error = VqSockError::eVSE_EMFILE; break;
            case EMSGSIZE: error = VqSockError::eVSE_EMSGSIZE; break;
            case ENOPROTOOPT: error = VqSockError::eVSE_ENOPROTOOPT; break;
            // Both "protocol" and "family" refusals read as an unsupported family.
            case EPROTONOSUPPORT: error = VqSockError::eVSE_EAFNOSUPPORT; break;
            case EOPNOTSUPP: error = VqSockError::eVSE_EOPNOTSUPP; break;
            case EAFNOSUPPORT: error = VqSockError::eVSE_EAFNOSUPPORT; break;
            case EADDRINUSE: error = VqSockError::eVSE_EADDRINUSE; break;
            case EADDRNOTAVAIL: error = VqSockError::eVSE_EADDRNOTAVAIL; break;
            case ENETUNREACH: error = VqSockError::eVSE_ENETUNREACH; break;
            case ECONNABORTED: error = VqSockError::eVSE_ECONNABORTED; break;
            case ECONNRESET: error = VqSockError::eVSE_ECONNRESET; break;
            case ENOBUFS: error = VqSockError::eVSE_ENOBUFS; break;
            case EISCONN: error = VqSockError::eVSE_EISCONN; break;
            case ENOTCONN: error = VqSockError::eVSE_ENOTCONN; break;
            case ETOOMANYREFS: error = VqSockError::eVSE_ETOOMANYREFS; break;
            case ETIMEDOUT: error = VqSockError::eVSE_ETIMEDOUT; break;
            case ECONNREFUSED: error = VqSockError::eVSE_ECONNREFUSED; break;
            case EHOSTDOWN: error = VqSockError::eVSE_EHOSTDOWN; break;
            case EALREADY: error = VqSockError::eVSE_EALREADY; break;
            case EINPROGRESS: error = VqSockError::eVSE_EINPROGRESS; break;
            default:
                if (TraceLevelAtLeast(3))
                {
                    VQ_Printf("VqSock", "VqSocket could not translate OS error code %x, treating as miscellaneous.\n", osError);
                }
                break;
            }
            return static_cast<s32>(error);
        }

        //! The call's own result, or the translated errno when it failed with -1.
        s32 Result(long callResult)
        {
            return callResult == -1 ? TranslateOSError(errno) : static_cast<s32>(callResult);
        }

        //! Runs a call that fills an address record; the record is copied out whatever the result.
        template<class Call>
        s32 IntoAddress(VqSocketAddress& addr, Call call)
        {
            // The system fills a local record, zeroed first, so a call that fails without writing
            // leaves addr all zero, its family included, rather than holding its former contents.
            sockaddr_in record;
            memset(&record, 0, sizeof(record));
            socklen_t length = AddressLength;
            const s32 result = Result(call(reinterpret_cast<sockaddr*>(&record), &length));
            addr = *reinterpret_cast<const sockaddr*>(&record);
            return result;
        }

        // Waits until one descriptor is readable or writable: 1 when ready, 0 on time-out,
        // otherwise the negative error code.
        s32 SelectOne(VQSOCKET sock, bool forWrite, VqSockTimeVal* timeout)
        {
            // FD_SET outside the set's range writes past it; refuse such a descriptor instead.
            if (sock < 0)
            {
                return static_cast<s32>(VqSockError::eVSE_EBADF);
            }
            // Valid positions run from 0 to FD_SETSIZE - 1, so a descriptor equal to FD_SETSIZE is
            // already one too far.
            if (sock >= FD_SETSIZE)
            {
                return static_cast<s32>(VqSockError::eVSE_EINVAL);
            }
            fd_set set;
            FD_ZERO(&set);
            FD_SET(sock, &set);
            const s32 result = forWrite ? Select(sock, nullptr, &set, nullptr, timeout) : Select(sock, &set, nullptr, nullptr, timeout);
            // After a failed select the contents of the set mean nothing, so the error has to
            // leave before FD_ISSET looks at it.
            if (result < 0)
            {
                return result;
            }
            // select rewrites the set to hold just the ready descriptors; after a time-out it is
            // empty and this gives 0.
            return FD_ISSET(sock, &set) ? 1 : 0;
        }
    } // namespace

    VqSocketAddress::VqSocketAddress()
    {
        Reset();
    }

    // Leaves an IPv4 address with port 0 and address 0, the padding bytes cleared too.
    void VqSocketAddress::Reset()
    {
        memset(this, 0, sizeof(*this));
        m_family = AF_INET;
    }

    // The copy takes the family from the source as well, so m_family need not be AF_INET
    // afterwards.
    VqSocketAddress& VqSocketAddress::operator=(const sockaddr& addr)
    {
        memcpy(this, &addr, sizeof(*this));
        return *this;
    }

    // Compares field by field, so differing padding bytes do not make two equal addresses unequal.
    // Both sides hold network byte order and need no conversion.
    bool VqSocketAddress::operator==(const VqSocketAddress& rhs) const
    {
        return m_family == rhs.m_family && m_port == rhs.m_port && m_address == rhs.m_address;
    }

    const sockaddr* VqSocketAddress::GetTargetAddress() const
    {
        return reinterpret_cast<const sockaddr*>(this);
    }

    sockaddr* VqSocketAddress::GetTargetAddress()
    {
        return reinterpret_cast<sockaddr*>(this);
    }

    VQStd::string VqSocketAddress::GetIP() const
    {
        char ip[INET_ADDRSTRLEN] = {};
        in_addr address;
        address.s_addr = m_address;
        inet_ntop(AF_INET, &address, ip, sizeof(ip));
        return VQStd::string(ip);
    }

    VQStd::string VqSocketAddress::GetAddress() const
    {
        // The longest result is 15 characters of address, a colon and 5 digits of port, 21 in all,
        // well within the buffer.
        char text[64];
        snprintf(text, sizeof(text), "%s:%d", GetIP().c_str(), static_cast<int>(GetAddrPort()));
        return VQStd::string(text);
    }

    u16 VqSocketAddress::GetAddrPort() const
    {
        return ntohs(m_port);
    }

    void VqSocketAddress::SetAddrPort(u16 port)
    {
        m_port = htons(port);
    }

    bool VqSocketAddress::SetAddress(u32 address, u16 port)
    {
        Reset();
        m_address = htonl(address);
        m_port = htons(port);
        return true;
    }

    // Resolves a host name or dotted address to IPv4, which may block on a name lookup. After a
    // failure the object no longer holds its former address but the state Reset leaves.
    bool VqSocketAddress::SetAddress(VQStd::string_view address, u16 port)
    {
        VQ_Assert(!address.empty(), "Invalid address string!");
        Reset();

        const VQStd::string host(address);
        // The largest port, 65535, needs six characters with its terminator.
        char portText[8];
        snprintf(portText, sizeof(portText), "%d", static_cast<int>(port));

        addrinfo hints;
        memset(&hints, 0, sizeof(hints));
        // Restricts the answers to IPv4, the one family whose record fits this object.
        hints.ai_family = AF_INET;
        hints.ai_flags = AI_CANONNAME;

        addrinfo* answers = nullptr;
        // The resolver reads the text up to its first NUL: what comes after would be dropped, and the
        // address would name another host than the text does.
        const bool cutByNul = host.find('\0') != VQStd::string::npos;
        // An empty text that gets past the assertion is passed as a null host, which without
        // AI_PASSIVE resolves to the loopback address.
        int result = cutByNul ? 0 : getaddrinfo(host.empty() ? nullptr : host.c_str(), portText, &hints, &answers);
        if (cutByNul)
        {
            result = static_cast<int>(VqSockError::eVSE_EINVAL);
        }
        else if (result == -1 || result == EAI_SYSTEM)
        {
            // errno need not describe this failure (it may even be 0); a failure must stay one.
            result = TranslateOSError(errno);
            if (result == 0)
            {
                result = static_cast<int>(VqSockError::eVSE_MISC_ERROR);
            }
        }
        else if (result != 0)
        {
            // The resolver's own codes overlap the socket codes (an unknown name would read as
            // "access denied"); none of them is a socket error.
            result = static_cast<int>(VqSockError::eVSE_MISC_ERROR);
        }
        if (result != 0)
        {
            VQ_Assert(false, "VqSocketAddress could not resolve address %s with port %d. (reason - %s)", host.c_str(),
                static_cast<int>(port), GetStringForError(result));
            // After a failure there is normally no list, and POSIX does not define freeaddrinfo
            // for a null pointer.
            if (answers)
            {
                freeaddrinfo(answers);
            }
            return false;
        }

        bool found = false;
        // Just the first answer is used, even when the name has several addresses.
        if (answers && answers->ai_family == AF_INET && answers->ai_addr)
        {
            memcpy(this, answers->ai_addr, sizeof(*this));
            found = true;
        }
        // The list belongs to this method; the record was copied above, so nothing points into it
        // any more.
        freeaddrinfo(answers);
        return found;
    }

    // The system's sockets need no set-up or tear-down, so this and Cleanup just report success.
    s32 Startup()
    {
        return 0;
    }

    s32 Cleanup()
    {
        return 0;
    }

    // Swaps the bytes unconditionally, which matches htonl on a little-endian processor:
    // 0x7F000001 becomes 0x0100007F.
    u32 HostToNetLong(u32 hostLong)
    {
        return __builtin_bswap32(hostLong);
    }

    u32 NetToHostLong(u32 netLong)
    {
        return __builtin_bswap32(netLong);
    }

    u16 HostToNetShort(u16 hostShort)
    {
        return __builtin_bswap16(hostShort);
    }

    u16 NetToHostShort(u16 netShort)
    {
        return __builtin_bswap16(netShort);
    }

    // Assigns hostName whatever the call returned, so the result and not the text tells whether it
    // succeeded.
    s32 GetHostName(VQStd::string& hostName)
    {
        hostName.clear();
        char name[256] = {};
        const s32 result = Result(gethostname(name, sizeof(name)));
        // gethostname need not terminate a name it had to cut.
        name[sizeof(name) - 1] = '\0';
        hostName = name;
        return result;
    }

    VQSOCKET Socket()
    {
        return Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    }

    // A failure returns the translated error code in place of a descriptor.
    VQSOCKET Socket(s32 addressFamily, s32 socketType, s32 protocol)
    {
        return Result(socket(addressFamily, socketType, protocol));
    }

    s32 SetSockOpt(VQSOCKET sock, s32 level, s32 optionName, const char* optionValue, s32 optionLength)
    {
        return Result(setsockopt(sock, level, optionName, optionValue, static_cast<socklen_t>(optionLength)));
    }

    s32 SetSocketOption(VQSOCKET sock, VqSocketOption option, bool enable)
    {
        int optionName = 0;
        switch (option)
        {
        case VqSocketOption::REUSEADDR: optionName = SO_REUSEADDR; break;
        case VqSocketOption::KEEPALIVE: optionName = SO_KEEPALIVE; break;
        case VqSocketOption::LINGER: optionName = SO_LINGER; break;
        default:
            if (TraceLevelAtLeast(3))
            {
                VQ_Printf("VqSock", "VqSocket option %x not yet supported", static_cast<unsigned>(option));
            }
            break;
        }
        const s32 value = enable ? 1 : 0;
        return SetSockOpt(sock, SOL_SOCKET, optionName, reinterpret_cast<const char*>(&value), sizeof(value));
    }

    // Enabling this turns off Nagle's algorithm, so small writes go out without waiting for
    // earlier data to be acknowledged.
    s32 EnableTCPNoDelay(VQSOCKET sock, bool enable)
    {
        const s32 value = enable ? 1 : 0;
        return SetSockOpt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&value), sizeof(value));
    }

    s32 SetSocketBlockingMode(VQSOCKET sock, bool blocking)
    {
        int flags = fcntl(sock, F_GETFL, 0);
        // F_SETFL replaces the whole set of status flags, so the others are written back along
        // with the changed O_NONBLOCK bit.
        flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
        return fcntl(sock, F_SETFL, flags);
    }

    s32 CloseSocket(VQSOCKET sock)
    {
        return Result(close(sock));
    }

    s32 Shutdown(VQSOCKET sock, s32 how)
    {
        return Result(shutdown(sock, how));
    }

    // Tells which port the system chose after a Bind to port 0.
    s32 GetSockName(VQSOCKET sock, VqSocketAddress& addr)
    {
        return IntoAddress(addr, [sock](sockaddr* record, socklen_t* length) { return getsockname(sock, record, length); });
    }

    s32 Connect(VQSOCKET sock, const VqSocketAddress& addr)
    {
        const s32 result = Result(connect(sock, addr.GetTargetAddress(), AddressLength));
        // A non-blocking connect that has merely begun gets its own code, apart from the
        // would-block of other calls. WaitForWritableSocket can then wait for it to finish.
        return result == static_cast<s32>(VqSockError::eVSE_EINPROGRESS) ? static_cast<s32>(VqSockError::eVSE_EWOULDBLOCK_CONN) : result;
    }

    s32 Listen(VQSOCKET sock, s32 backlog)
    {
        return Result(listen(sock, backlog));
    }

    // Returns the new connection's descriptor and puts the peer's address in addr. On failure the
    // return value is an error code and addr is overwritten all the same.
    VQSOCKET Accept(VQSOCKET sock, VqSocketAddress& addr)
    {
        return IntoAddress(addr, [sock](sockaddr* record, socklen_t* length) { return accept(sock, record, length); });
    }

    s32 Send(VQSOCKET sock, const char* buf, s32 len, s32 flags)
    {
        // A negative length would reach the system call as a huge size.
        if (len < 0)
        {
            return static_cast<s32>(VqSockError::eVSE_EINVAL);
        }
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which ends the process by default. The call fails with EPIPE instead, which translates
        // to the miscellaneous error. The result may be less than len, and the caller has to send
        // the rest.
        return Result(send(sock, buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL));
    }

    s32 Recv(VQSOCKET sock, char* buf, s32 len, s32 flags)
    {
        // Passed on as a huge size, the refused receive would still take the waiting bytes off the stream.
        if (len < 0)
        {
            return static_cast<s32>(VqSockError::eVSE_EINVAL);
        }
        // For a stream socket, 0 from a non-zero len means the peer has finished sending.
        return Result(recv(sock, buf, static_cast<size_t>(len), flags));
    }

    s32 Bind(VQSOCKET sock, const VqSocketAddress& addr)
    {
        return Result(bind(sock, addr.GetTargetAddress(), AddressLength));
    }

    s32 Select(VQSOCKET sock, VqSockFdSet* readSet, VqSockFdSet* writeSet, VqSockFdSet* exceptSet, VqSockTimeVal* timeout)
    {
        // The first argument of select is the highest descriptor plus one, so descriptors above
        // sock in the caller's sets are not looked at.
        return Result(select(sock + 1, readSet, writeSet, exceptSet, timeout));
    }

    // A null timeout waits without limit and a zero one only polls. A stream the peer has closed
    // also counts as readable; Recv then returns 0.
    s32 IsRecvPending(VQSOCKET sock, VqSockTimeVal* timeout)
    {
        return SelectOne(sock, false, timeout);
    }

    // Writable also covers a non-blocking connect that has ended in failure, so 1 alone does not
    // prove a connection.
    s32 WaitForWritableSocket(VQSOCKET sock, VqSockTimeVal* timeout)
    {
        return SelectOne(sock, true, timeout);
    }
} // namespace VQ::VqSock
