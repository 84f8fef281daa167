#pragma once
// A loopback port that nothing listens on right now: bound, read back and
// released again.

#include <VqCore/Socket/VqSocket.h>

namespace VqFrameworkTest
{
    inline VQ::u16 FreeLoopbackPort()
    {
        VQ::VqSock::Startup();
        const int sock = VQ::VqSock::Socket();
        VQ::VqSock::VqSocketAddress address;
        address.SetAddress(0x7F000001u, 0);
        VQ::u16 port = 0;
        if (VQ::VqSock::Bind(sock, address) == 0)
        {
            VQ::VqSock::VqSocketAddress bound;
            VQ::VqSock::GetSockName(sock, bound);
            port = bound.GetAddrPort();
        }
        VQ::VqSock::CloseSocket(sock);
        VQ::VqSock::Cleanup();
        return port;
    }
} // namespace VqFrameworkTest
