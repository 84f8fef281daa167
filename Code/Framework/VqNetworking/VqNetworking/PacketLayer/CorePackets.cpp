/*
 * Each Serialize serves both directions, reading or writing according to the serializer it is
 * given, so the order of the calls is the wire layout and both ends must share it.
 */
#include <VqNetworking/PacketLayer/CorePackets.h>

#include <limits>

namespace VqNetworking::CorePackets
{
    bool InitiateConnectionPacket::Serialize(ISerializer& serializer)
    {
        return serializer.SerializeObject(m_handshakeBuffer, "handshakeBuffer") && serializer.IsValid();
    }

    bool ConnectionHandshakePacket::Serialize(ISerializer& serializer)
    {
        return serializer.SerializeObject(m_handshakeBuffer, "handshakeBuffer") && serializer.IsValid();
    }

    bool TerminateConnectionPacket::Serialize(ISerializer& serializer)
    {
        // The enum travels as a 32-bit integer through a local. When reading, the cast back stores
        // the received value; when writing, it puts back the one already held.
        auto reason = static_cast<VQ::s32>(m_disconnectReason);
        serializer.Serialize(reason, "disconnectReason", std::numeric_limits<VQ::s32>::min(), std::numeric_limits<VQ::s32>::max());
        m_disconnectReason = static_cast<DisconnectReason>(reason);
        return serializer.IsValid();
    }

    bool HeartbeatPacket::Serialize(ISerializer& serializer)
    {
        serializer.Serialize(m_requestResponse, "requestResponse");
        return serializer.IsValid();
    }

    bool FragmentedPacket::Serialize(ISerializer& serializer)
    {
        // The four integer results are not tested one by one; the closing IsValid call answers for
        // them.
        serializer.Serialize(m_unfragmentedSequence, "unfragmentedSequence", 0, 0xFFFF);
        serializer.Serialize(m_fragmentSequence, "fragmentSequence", 0, 0xFFFF);
        serializer.Serialize(m_chunkIndex, "chunkIndex", 0, 0xFF);
        serializer.Serialize(m_chunkCount, "chunkCount", 0, 0xFF);
        return serializer.SerializeObject(m_chunkBuffer, "chunkBuffer") && serializer.IsValid();
    }
} // namespace VqNetworking::CorePackets
