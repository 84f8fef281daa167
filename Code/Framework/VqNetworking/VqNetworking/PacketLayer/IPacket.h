#pragma once
// A packet of the connection layer or of the application: a constant type id,
// a copy for resending, and one Serialize routine that both writes and reads
// its fields (Serialization/ISerializer.h).

#include <VqNetworking/VqNetworkingTypes.h>

#include <memory>

namespace VqNetworking
{
    class ISerializer;

    class IPacket
    {
    public:
        virtual ~IPacket() = default;

        virtual PacketType GetPacketType() const = 0;
        //! A new copy owned by the caller; the reliable queue keeps such copies for resending.
        virtual std::unique_ptr<IPacket> Clone() const = 0;
        //! False when a field did not fit, could not be read or was out of its bounds.
        virtual bool Serialize(ISerializer& serializer) = 0;
    };
} // namespace VqNetworking
