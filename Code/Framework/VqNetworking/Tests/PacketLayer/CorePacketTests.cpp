/*
 * Pins the byte layout of the core packets by writing them to memory, comparing the bytes with
 * literals, and reading bytes back. Write and Read run the same Serialize method on a packet; the
 * serializer passed in decides the direction. Malformed input is built by hand or by altering good
 * bytes, and must make Read return false. No state is shared between tests.
 */
#include <VqNetworking/PacketLayer/CorePackets.h>
#include <VqNetworking/Serialization/NetworkSerializers.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using namespace VqNetworking;
    using namespace VqNetworking::CorePackets;
    using Bytes = std::vector<VQ::u8>;

    Bytes Write(IPacket& packet)
    {
        // Room for the largest packet here, the full handshake of 16388 bytes; the buffer is then
        // cut to what was written.
        Bytes buffer(20000);
        NetworkInputSerializer writer(buffer.data(), static_cast<VQ::u32>(buffer.size()));
        EXPECT_TRUE(packet.Serialize(writer));
        buffer.resize(writer.GetSize());
        return buffer;
    }

    // Returns the result of Serialize unasserted, so tests can also expect a failure. Note that
    // the "Output" serializer is the one that reads.
    bool Read(IPacket& packet, const Bytes& bytes)
    {
        NetworkOutputSerializer reader(bytes.data(), static_cast<VQ::u32>(bytes.size()));
        return packet.Serialize(reader);
    }

    TEST(CorePackets, HaveTheirTypeIds)
    {
        // Literal numbers, so that renumbering a packet type fails here.
        EXPECT_EQ(InitiateConnectionPacket().GetPacketType(), 1);
        EXPECT_EQ(ConnectionHandshakePacket().GetPacketType(), 2);
        EXPECT_EQ(TerminateConnectionPacket().GetPacketType(), 3);
        EXPECT_EQ(HeartbeatPacket().GetPacketType(), 4);
        EXPECT_EQ(FragmentedPacket().GetPacketType(), 5);
    }

    TEST(CorePackets, SmallPacketsHaveTheirExactPayloads)
    {
        HeartbeatPacket heartbeat(true);
        EXPECT_EQ(Write(heartbeat), (Bytes{ 0x01 }));
        HeartbeatPacket readHeartbeat;
        // A byte other than the 0x01 that Write produces must also read as true.
        ASSERT_TRUE(Read(readHeartbeat, Bytes{ 0x7F }));
        EXPECT_TRUE(readHeartbeat.m_requestResponse);

        TerminateConnectionPacket none(DisconnectReason::None);
        // The reason is a big-endian 32-bit value with its sign bit flipped: 0 gives 80 00 00 00,
        // -1 gives 7F FF FF FF, and 80 00 00 0D reads as 13.
        EXPECT_EQ(Write(none), (Bytes{ 0x80, 0, 0, 0 }));
        TerminateConnectionPacket minusOne(static_cast<DisconnectReason>(-1));
        EXPECT_EQ(Write(minusOne), (Bytes{ 0x7F, 0xFF, 0xFF, 0xFF }));
        TerminateConnectionPacket readReason;
        ASSERT_TRUE(Read(readReason, Bytes{ 0x80, 0, 0, 13 }));
        EXPECT_EQ(readReason.m_disconnectReason, DisconnectReason::RemoteHostClosedConnection);

        InitiateConnectionPacket empty;
        EXPECT_EQ(Write(empty), (Bytes{ 0, 0, 0, 0 }));
    }

    TEST(CorePackets, AFullHandshakeBufferRoundTripsAndALargerCountFails)
    {
        Bytes handshake(16384);
        for (size_t i = 0; i < handshake.size(); ++i)
        {
            // Neighbouring bytes differ, so shifted data would not compare equal.
            handshake[i] = static_cast<VQ::u8>(i * 7);
        }
        ConnectionHandshakePacket packet(HandshakeBuffer(handshake.data(), 16384));
        const Bytes bytes = Write(packet);
        ASSERT_EQ(bytes.size(), 4u + 16384u);
        // The size appears twice, as a count and as the byte string's own length, both 0x4000 =
        // 16384.
        EXPECT_EQ((Bytes{ bytes[0], bytes[1], bytes[2], bytes[3] }), (Bytes{ 0x40, 0x00, 0x40, 0x00 }));
        ConnectionHandshakePacket back;
        ASSERT_TRUE(Read(back, bytes));
        EXPECT_TRUE(back.m_handshakeBuffer == packet.m_handshakeBuffer);

        Bytes tooLong = bytes;
        // Raises the leading count to 0x4001 = 16385; the second length stays 16384. The extra
        // byte keeps the input from being too short for that count.
        tooLong[0] = 0x40;
        tooLong[1] = 0x01;
        tooLong.push_back(0);
        EXPECT_FALSE(Read(back, tooLong));
    }

    TEST(CorePackets, FragmentsRoundTripAndAMismatchedCountFails)
    {
        Bytes chunk(1024, 0x5A);
        chunk[1023] = 0x01;
        FragmentedPacket packet(0x1234, 0xFFFE, 255, 255, ChunkBuffer(chunk.data(), 1024));
        const Bytes bytes = Write(packet);
        // Ten header bytes (two 16-bit sequences, two single-byte chunk fields, two 16-bit sizes)
        // plus 1024 data bytes.
        ASSERT_EQ(bytes.size(), 1034u);
        EXPECT_EQ((Bytes(bytes.begin(), bytes.begin() + 10)), (Bytes{ 0x12, 0x34, 0xFF, 0xFE, 0xFF, 0xFF, 0x04, 0x00, 0x04, 0x00 }));
        FragmentedPacket back;
        ASSERT_TRUE(Read(back, bytes));
        EXPECT_EQ(back.m_unfragmentedSequence, 0x1234);
        EXPECT_EQ(back.m_fragmentSequence, 0xFFFE);
        EXPECT_EQ(back.m_chunkIndex, 255);
        EXPECT_EQ(back.m_chunkCount, 255);
        EXPECT_TRUE(back.m_chunkBuffer == packet.m_chunkBuffer);

        // The count says 10, the byte string says 9.
        Bytes mismatched{ 0, 1, 0, 2, 0, 1, 0, 10, 0, 9 };
        mismatched.resize(mismatched.size() + 9, 0x33);
        FragmentedPacket bad;
        EXPECT_FALSE(Read(bad, mismatched));

        // A count above the chunk capacity.
        Bytes oversize{ 0, 1, 0, 2, 0, 1, 0x04, 0x01, 0x04, 0x01 };
        // Both sizes say 0x0401 = 1025 and all 1025 bytes are present, so neither a mismatch nor
        // short input explains the failure.
        oversize.resize(oversize.size() + 1025, 0);
        EXPECT_FALSE(Read(bad, oversize));

        // Cut short inside the header fields.
        EXPECT_FALSE(Read(bad, Bytes{ 0, 1, 0 }));
    }

    TEST(CorePackets, ClonesCarryEveryField)
    {
        const VQ::u8 data[] = { 9, 8, 7 };
        FragmentedPacket packet(3, 4, 1, 2, ChunkBuffer(data, 3));
        const std::unique_ptr<IPacket> clone = packet.Clone();
        // Must hold before the static_cast below, which checks nothing at run time.
        ASSERT_EQ(clone->GetPacketType(), Fragmented);
        const auto& copy = static_cast<const FragmentedPacket&>(*clone);
        EXPECT_EQ(copy.m_unfragmentedSequence, 3);
        EXPECT_EQ(copy.m_fragmentSequence, 4);
        EXPECT_EQ(copy.m_chunkIndex, 1);
        EXPECT_EQ(copy.m_chunkCount, 2);
        ASSERT_EQ(copy.m_chunkBuffer.GetSize(), 3);
        EXPECT_EQ(copy.m_chunkBuffer.GetBuffer()[2], 7);

        TerminateConnectionPacket terminate(DisconnectReason::Timeout);
        // The temporary clone lives until the end of the full expression, long enough for the
        // comparison.
        EXPECT_EQ(static_cast<const TerminateConnectionPacket&>(*terminate.Clone()).m_disconnectReason, DisconnectReason::Timeout);
    }
} // namespace
