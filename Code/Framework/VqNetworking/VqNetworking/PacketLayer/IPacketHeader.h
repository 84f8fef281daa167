#pragma once
// What the transports tell the application about a received packet: its type,
// its id and its one-bit flags.

#include <VqNetworking/VqNetworkingTypes.h>

#include <VqCore/RTTI/RTTI.h>

namespace VqNetworking
{
    class IPacketHeader
    {
    public:
        virtual ~IPacketHeader() = default;

        virtual PacketType GetPacketType() const = 0;
        virtual PacketId GetPacketId() const = 0;
        virtual bool TestFlag(VQ::u32 index) const = 0;
        virtual void SetFlag(VQ::u32 index, bool value) = 0;

        VQ_RTTI(IPacketHeader, "{7C2B0E5A-94D1-4F3E-8B6A-2E5D1C9F0A47}");
    };
} // namespace VqNetworking
