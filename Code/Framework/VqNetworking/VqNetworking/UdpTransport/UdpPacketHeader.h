#pragma once
// The start of every UDP datagram: a one-byte flag set (bit 0: compressed),
// then the header: packet type, the sender's sequence, the newest sequence it
// received from its peer with a 32-bit ack vector, and for reliable packets a
// reliable sequence. The header is 11 bytes unreliable and 13 reliable, so a
// payload starts 12 or 14 bytes into the datagram. All values are big-endian.

#include <VqNetworking/PacketLayer/IPacketHeader.h>

namespace VqNetworking
{
    class ISerializer;

    class IBitset
    {
    public:
        virtual ~IBitset() = default;
        virtual void SetBit(VQ::u32 index, bool value) = 0;
        virtual bool GetBit(VQ::u32 index) const = 0;
        virtual bool HasAnyBit() const = 0;
        virtual VQ::u32 BitCount() const = 0;
    };

    //! One bit in one byte. Index 0 is the only one; another index is reported and ignored.
    class FixedSizeBitset final : public IBitset
    {
    public:
        void SetBit(VQ::u32 index, bool value) override;
        bool GetBit(VQ::u32 index) const override;
        bool HasAnyBit() const override { return m_storage != 0; }
        VQ::u32 BitCount() const override { return 1; }

        //! The object "PacketFlags": one byte of which only bit 0 is kept when reading.
        bool Serialize(ISerializer& serializer);

    private:
        VQ::u8 m_storage = 0;
    };

    class UdpPacketHeader final : public IPacketHeader
    {
    public:
        VQ_RTTI(UdpPacketHeader, "{21A11FF3-6829-4A59-9906-C06EF7F39AC1}", IPacketHeader);

        enum PacketFlag : VQ::u32
        {
            Compressed = 0,
        };

        //! Sizes of the header alone; the flag byte comes before it.
        static constexpr VQ::u32 UnreliableHeaderSize = 11;
        static constexpr VQ::u32 ReliableHeaderSize = 13;

        //! A header to read into: every sequence invalid, no flags.
        UdpPacketHeader() = default;

        PacketType GetPacketType() const override { return m_packetType; }
        //! Rollover << 16 | local sequence; asserts when the rollover was never set.
        PacketId GetPacketId() const override;
        bool TestFlag(VQ::u32 index) const override { return m_packetFlags.GetBit(index); }
        void SetFlag(VQ::u32 index, bool value) override { m_packetFlags.SetBit(index, value); }

        //! The header fields without the flag byte; IsReliable is written as ReliableSequence ≠ 0xFFFF.
        bool Serialize(ISerializer& serializer);
        FixedSizeBitset& GetPacketFlags() { return m_packetFlags; }

        bool IsReliable() const { return m_reliableSequence != InvalidSequenceId; }

        PacketType m_packetType = 0;
        SequenceId m_localSequence = InvalidSequenceId;
        SequenceId m_remoteSequence = InvalidSequenceId;
        SequenceId m_reliableSequence = InvalidSequenceId;
        VQ::u32 m_sequenceWindow = 0;
        //! The high half of the packet id; never on the wire.
        VQ::u16 m_sequenceRollover = 0xFFFF;

    private:
        FixedSizeBitset m_packetFlags;
    };
} // namespace VqNetworking
