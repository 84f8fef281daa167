/*
 * Converts at the edges only: values come in and go out in the caller's byte order, while the
 * members stay in host order.
 */
#include <VqNetworking/Utilities/IpAddress.h>

#include <arpa/inet.h>

#include <cstdio>

namespace VqNetworking
{
    IpAddress::IpAddress(ByteOrder byteOrder, VQ::u32 address, VQ::u16 port)
        : m_address(byteOrder == ByteOrder::Network ? ntohl(address) : address)
        , m_port(byteOrder == ByteOrder::Network ? ntohs(port) : port)
    {
    }

    VQ::u32 IpAddress::GetAddress(ByteOrder byteOrder) const { return byteOrder == ByteOrder::Network ? htonl(m_address) : m_address; }

    VQ::u16 IpAddress::GetPort(ByteOrder byteOrder) const { return byteOrder == ByteOrder::Network ? htons(m_port) : m_port; }

    IpAddress::IpString IpAddress::GetString() const
    {
        char text[IpString::max_size() + 1];
        std::snprintf(text, sizeof(text), "%hhu.%hhu.%hhu.%hhu:%hu", static_cast<unsigned char>(m_address >> 24),
            static_cast<unsigned char>(m_address >> 16), static_cast<unsigned char>(m_address >> 8), static_cast<unsigned char>(m_address),
            m_port);
        return IpString(text);
    }
} // namespace VqNetworking
