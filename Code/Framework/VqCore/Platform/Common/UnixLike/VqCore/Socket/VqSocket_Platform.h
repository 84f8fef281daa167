#pragma once
// POSIX names behind the socket wrapper: a socket is a file descriptor, and
// descriptor sets and time-outs are the system's own records.

#include <sys/select.h>
#include <sys/time.h>

namespace VQ::VqSock
{
    using VQSOCKET = int;
    using VqSockFdSet = fd_set;
    using VqSockTimeVal = timeval;

    inline constexpr VQSOCKET InvalidSocket = -1;
} // namespace VQ::VqSock
