/*
 * Carries the frame header through a serializer in wire order, flags, type, then size; the answer
 * is the serializer's validity.
 */
#include <VqNetworking/Serialization/ISerializer.h>
#include <VqNetworking/TcpTransport/TcpPacketHeader.h>

namespace VqNetworking
{
    bool TcpPacketHeader::Serialize(ISerializer& serializer)
    {
        serializer.SerializeObject(m_flags, "Flags");
        serializer.Serialize(m_packetType, "Type", 0, 0xFFFF);
        serializer.Serialize(m_payloadSize, "Size", 0, 0xFFFF);
        return serializer.IsValid();
    }
} // namespace VqNetworking
