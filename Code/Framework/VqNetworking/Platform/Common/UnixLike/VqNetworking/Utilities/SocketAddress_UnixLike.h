/*
 * Converts between IpAddress and sockaddr_in: values going out are taken in host order and swapped
 * here, while values coming in are passed on unswapped and labelled as network order.
 */
#pragma once
// IpAddress to and from the system's IPv4 socket address.

#include <VqNetworking/Utilities/IpAddress.h>

#include <cstring>
#include <netinet/in.h>

namespace VqNetworking::Internal
{
    inline sockaddr_in ToSockAddr(VQ::u32 hostAddress, VQ::u16 hostPort)
    {
        sockaddr_in address;
        // Clears the structure's padding as well, which the assignments below do not reach.
        std::memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_port = htons(hostPort);
        address.sin_addr.s_addr = htonl(hostAddress);
        return address;
    }

    inline sockaddr_in ToSockAddr(const IpAddress& ip) { return ToSockAddr(ip.GetAddress(ByteOrder::Host), ip.GetPort(ByteOrder::Host)); }

    inline IpAddress FromSockAddr(const sockaddr_in& address)
    {
        return IpAddress(ByteOrder::Network, address.sin_addr.s_addr, address.sin_port);
    }
} // namespace VqNetworking::Internal
