#pragma once
// An IPv4 endpoint: the address (first dotted component in the most
// significant byte) and the port, both kept in host order. Callers say in
// which byte order they give or want each value.

#include <VqCore/base.h>
#include <VqCore/std/string/fixed_string.h>

#include <cstddef>

namespace VqNetworking
{
    enum class ByteOrder
    {
        Host = 0,
        Network = 1,
    };

    class IpAddress
    {
    public:
        using IpString = VQStd::fixed_string<32>;

        IpAddress() = default;
        //! With Network both values are byte-swapped into host order; with Host they are kept as given.
        IpAddress(ByteOrder byteOrder, VQ::u32 address, VQ::u16 port);
        virtual ~IpAddress() = default;

        IpAddress(const IpAddress&) = default;
        IpAddress& operator=(const IpAddress&) = default;

        VQ::u32 GetAddress(ByteOrder byteOrder) const;
        VQ::u16 GetPort(ByteOrder byteOrder) const;
        //! "a.b.c.d:port".
        IpString GetString() const;

        bool operator==(const IpAddress& other) const { return m_address == other.m_address && m_port == other.m_port; }
        bool operator!=(const IpAddress& other) const { return !(*this == other); }

        //! address | (port << 32): distinct for every endpoint.
        VQ::u64 GetHash() const { return static_cast<VQ::u64>(m_address) | (static_cast<VQ::u64>(m_port) << 32); }

    private:
        VQ::u32 m_address = 0;
        VQ::u16 m_port = 0;
    };

    struct IpAddressHash
    {
        std::size_t operator()(const IpAddress& address) const { return static_cast<std::size_t>(address.GetHash()); }
    };
} // namespace VqNetworking
