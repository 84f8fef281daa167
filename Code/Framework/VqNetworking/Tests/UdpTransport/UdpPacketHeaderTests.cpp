/*
 * Pins down the wire layout of UdpPacketHeader, what reading it back restores, and how its packet
 * id is formed. Flags and the rest of the header are serialized by two separate calls, flags
 * first, and the same Serialize functions serve both writing and reading, so each test keeps that
 * order in both directions.
 */
#include <VqNetworking/Serialization/NetworkSerializers.h>
#include <VqNetworking/UdpTransport/UdpPacketHeader.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using namespace VqNetworking;
    using Bytes = std::vector<VQ::u8>;

    Bytes Write(UdpPacketHeader& header)
    {
        // 32 bytes leave room for either layout; the buffer is then cut to what was really
        // written, so the size checks see the true length.
        Bytes buffer(32);
        NetworkInputSerializer writer(buffer.data(), 32);
        EXPECT_TRUE(header.GetPacketFlags().Serialize(writer));
        EXPECT_TRUE(header.Serialize(writer));
        buffer.resize(writer.GetSize());
        return buffer;
    }

    TEST(UdpPacketHeader, UnreliableAndReliableHeadersHaveTheirExactBytes)
    {
        UdpPacketHeader header;
        header.m_packetType = 7;
        header.m_localSequence = 5;
        header.m_remoteSequence = 3;
        header.m_sequenceWindow = 0x0000000F;
        // One flag byte, then the type, local and remote sequences as 16 bits each, high byte
        // first, and the window as 32 bits. The last byte says whether a reliable sequence
        // follows: 0 here, for 12 bytes in all.
        EXPECT_EQ(Write(header), (Bytes{ 0, 0x00, 0x07, 0x00, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0F, 0x00 }));
        EXPECT_EQ(Write(header).size(), 1 + UdpPacketHeader::UnreliableHeaderSize);

        header.m_reliableSequence = 9;
        header.SetFlag(UdpPacketHeader::Compressed, true);
        const Bytes reliable = Write(header);
        // With a reliable sequence the marker byte turns to 1 and 0x0009 follows it, giving 14
        // bytes.
        EXPECT_EQ(reliable, (Bytes{ 1, 0x00, 0x07, 0x00, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0F, 0x01, 0x00, 0x09 }));
        EXPECT_EQ(reliable.size(), 1 + UdpPacketHeader::ReliableHeaderSize);

        UdpPacketHeader back;
        NetworkOutputSerializer reader(reliable.data(), static_cast<VQ::u32>(reliable.size()));
        ASSERT_TRUE(back.GetPacketFlags().Serialize(reader) && back.Serialize(reader));
        EXPECT_TRUE(back.TestFlag(UdpPacketHeader::Compressed));
        EXPECT_EQ(back.m_packetType, 7);
        EXPECT_EQ(back.m_localSequence, 5);
        EXPECT_EQ(back.m_remoteSequence, 3);
        EXPECT_EQ(back.m_sequenceWindow, 0x0Fu);
        EXPECT_EQ(back.m_reliableSequence, 9);
    }

    TEST(UdpPacketHeader, ReadingKeepsOnlyTheCompressionFlagAndAnUnreliableHeaderKeepsItsReliableSequence)
    {
        // The closing 0 marks an unreliable header, so reading leaves the 42 set below untouched
        // instead of clearing it.
        const Bytes bytes{ 0xFF, 0x00, 0x07, 0x00, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0F, 0x00 };
        UdpPacketHeader header;
        header.m_reliableSequence = 42;
        NetworkOutputSerializer reader(bytes.data(), static_cast<VQ::u32>(bytes.size()));
        ASSERT_TRUE(header.GetPacketFlags().Serialize(reader) && header.Serialize(reader));
        EXPECT_TRUE(header.TestFlag(0));
        EXPECT_TRUE(header.GetPacketFlags().HasAnyBit());
        EXPECT_EQ(header.m_reliableSequence, 42);

        // Cut short: the header fails to read.
        UdpPacketHeader cut;
        // Eight bytes hold the flags and three 16-bit fields, leaving one byte for the four-byte
        // window.
        NetworkOutputSerializer shortReader(bytes.data(), 8);
        EXPECT_FALSE(cut.GetPacketFlags().Serialize(shortReader) && cut.Serialize(shortReader));
    }

    TEST(UdpPacketHeader, PacketIdsCombineRolloverAndSequence)
    {
        VqTest::RecordingTrace trace;
        UdpPacketHeader header;
        header.m_localSequence = 0x1234;
        header.m_sequenceRollover = 2;
        // The rollover forms the upper 16 bits: 2 << 16 | 0x1234 is 0x21234.
        EXPECT_EQ(header.GetPacketId(), 0x21234u);
        EXPECT_TRUE(trace.Asserts().empty());
        header.m_sequenceRollover = 0xFFFF;
        EXPECT_EQ(header.GetPacketId(), 0xFFFF1234u);
        EXPECT_TRUE(trace.Saw("UdpPacketHeader: header was not initialized properly, PacketId is invalid"));

        // Index 0 is the only flag, so setting 1 is reported and leaves flag 0 clear.
        header.SetFlag(1, true);
        EXPECT_TRUE(trace.Saw("Out of bounds access (requested 1, size 1)"));
        EXPECT_FALSE(header.TestFlag(0));
        EXPECT_EQ(header.RTTI_GetTypeName(), std::string("UdpPacketHeader"));
    }
} // namespace
