/*
 * Reads and writes the flag byte and the header fields through the same code, the serializer
 * deciding the direction. The rollover is not serialized, so UdpPacketIdWindow must set it on a
 * received header before GetPacketId is called.
 */
#include <VqNetworking/Serialization/ISerializer.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>

#include <VqCore/Debug/Report.h>

namespace VqNetworking
{
    void FixedSizeBitset::SetBit(VQ::u32 index, bool value)
    {
        if (index != 0)
        {
            VQ_Assert(false, "Out of bounds access (requested %u, size %u)", index, 1u);
            return;
        }
        m_storage = value ? 1 : 0;
    }

    bool FixedSizeBitset::GetBit(VQ::u32 index) const
    {
        if (index != 0)
        {
            VQ_Assert(false, "Out of bounds access (requested %u, size %u)", index, 1u);
            return false;
        }
        return (m_storage & 1) != 0;
    }

    bool FixedSizeBitset::Serialize(ISerializer& serializer)
    {
        serializer.Serialize(m_storage, "PacketFlags", 0, 0xFF);
        // HasAnyBit tests the whole byte, so stray bits must go: a received 0x02 becomes 0, 0x03
        // becomes 1.
        m_storage &= 1;
        return serializer.IsValid();
    }

    PacketId UdpPacketHeader::GetPacketId() const
    {
        VQ_Assert(m_sequenceRollover != 0xFFFF, "UdpPacketHeader: header was not initialized properly, PacketId is invalid");
        // Rollover 2 with sequence 5 gives 0x20005, or 131077.
        return (static_cast<PacketId>(m_sequenceRollover) << 16) | m_localSequence;
    }

    bool UdpPacketHeader::Serialize(ISerializer& serializer)
    {
        serializer.Serialize(m_packetType, "PacketType", 0, 0xFFFF);
        serializer.Serialize(m_localSequence, "LocalSequence", 0, 0xFFFF);
        serializer.Serialize(m_remoteSequence, "RemoteSequence", 0, 0xFFFF);
        serializer.Serialize(m_sequenceWindow, "SequenceWindow", 0, 0xFFFFFFFF);
        // When reading, the wire's value replaces this one. An unreliable datagram leaves
        // m_reliableSequence untouched, so the header read into must still hold InvalidSequenceId
        // there.
        bool isReliable = IsReliable();
        serializer.Serialize(isReliable, "IsReliable");
        if (isReliable)
        {
            serializer.Serialize(m_reliableSequence, "ReliableSequence", 0, 0xFFFF);
        }
        return serializer.IsValid();
    }
} // namespace VqNetworking
