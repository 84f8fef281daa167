#pragma once
// Loopback helpers of the socket tests: the port the system gave a socket
// bound to port 0, and waits with a deadline so that no test can hang.

#include <VqNetworking/Utilities/IpAddress.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace VqNetworkingTest
{
    inline VQ::u16 BoundPort(int socketFd)
    {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        if (::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            return 0;
        }
        return ntohs(address.sin_port);
    }

    inline VqNetworking::IpAddress Loopback(VQ::u16 port) { return VqNetworking::IpAddress(VqNetworking::ByteOrder::Host, 0x7F000001u, port); }

    //! Calls attempt until it returns true or two seconds have passed.
    template<class Attempt>
    bool WaitFor(Attempt attempt)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (attempt())
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
} // namespace VqNetworkingTest
