#pragma once
// The frame that wraps each packet on a TCP stream: flags (1 byte, bit 0:
// compressed), type (2 bytes) and payload size (2 bytes, at most 16384),
// big-endian, followed directly by the payload. Frames follow each other with
// no marker in between.

#include <VqNetworking/PacketLayer/IPacketHeader.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>

namespace VqNetworking
{
    class ISerializer;

    class TcpPacketHeader final : public IPacketHeader
    {
    public:
        VQ_RTTI(TcpPacketHeader, "{6D92B9BE-C5E4-4571-B0FA-8F29042BE93B}", IPacketHeader);

        static constexpr VQ::u32 HeaderSize = 5;
        static constexpr VQ::u32 MaxPayloadSize = 16384;

        TcpPacketHeader() = default;
        TcpPacketHeader(PacketType packetType, VQ::u16 payloadSize)
            : m_packetType(packetType)
            , m_payloadSize(payloadSize)
        {
        }

        PacketType GetPacketType() const override { return m_packetType; }
        //! TCP frames carry no id.
        PacketId GetPacketId() const override { return InvalidPacketId; }
        bool TestFlag(VQ::u32 index) const override { return m_flags.GetBit(index); }
        void SetFlag(VQ::u32 index, bool value) override { m_flags.SetBit(index, value); }

        VQ::u16 GetPayloadSize() const { return m_payloadSize; }
        //! The object "Flags" with one byte (bit 0 kept when reading), then "Type" and "Size".
        bool Serialize(ISerializer& serializer);

    private:
        PacketType m_packetType = 0;
        VQ::u16 m_payloadSize = 0;
        FixedSizeBitset m_flags;
    };
} // namespace VqNetworking
