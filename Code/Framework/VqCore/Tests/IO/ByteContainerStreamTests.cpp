/*
 * Checks how writes through a stream change the container behind it: the capacity reserved, the
 * refusal of an end position that overflows, and the bytes left by appends, overwrites and gaps.
 * The capacity tests pass the maximum growth step to the constructor and compare exact values, so
 * a change to the growth rule must change their numbers too.
 */
#include <VqCore/IO/ByteContainerStream.h>

#include <VqCore/std/string/string.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
    using VQ::IO::ByteContainerStream;

    // One write into an empty container and the exact capacity it must leave.
    struct GrowthCase
    {
        VQ::IO::SizeType m_written;
        VQ::IO::SizeType m_capacity;
    };

    // Room ahead: 4 bytes below 8, else half the size needed, at most the step.
    TEST(ByteContainerStream, AGrowingWriteReservesRoomAheadUpToTheMaximumStep)
    {
        constexpr VQ::IO::SizeType step = 0x500000;
        // The last two rows lie on either side of the cap: half of 0x900000 is 0x480000, below the
        // step, but half of 0xC00000 would be 0x600000, so the step is added instead.
        const GrowthCase cases[] = {
            { 3, 7 },
            { 8, 12 },
            { 100, 150 },
            { 0x900000, 0x900000 + 0x480000 },
            { 0xC00000, 0xC00000 + step },
        };
        for (const GrowthCase& c : cases)
        {
            // A new container for each row, as capacity left from the row before would change the
            // growth.
            ByteContainerStream::Container bytes;
            ByteContainerStream stream(&bytes, step);
            const std::vector<VQ::u8> data(static_cast<std::size_t>(c.m_written), 0x5A);
            ASSERT_EQ(stream.Write(c.m_written, data.data()), c.m_written);
            EXPECT_EQ(bytes.size(), c.m_written);
            EXPECT_EQ(bytes.capacity(), c.m_capacity) << c.m_written << " bytes written";
        }
    }

    TEST(ByteContainerStream, AWriteWhoseEndPassesTheLargestPositionIsRefused)
    {
        // The end of such a write wraps round to a small size: the container would grow to that
        // and the bytes would go far outside it.
        ByteContainerStream::Container bytes;
        ByteContainerStream stream(&bytes);
        const VQ::IO::OffsetType largest = std::numeric_limits<VQ::IO::OffsetType>::max();
        // One seek can carry no more than the largest offset, so the relative seek adds it a
        // second time. With signed 64-bit offsets that makes 2^64 - 2, and four more bytes would
        // wrap to 2.
        stream.Seek(largest, VQ::IO::GenericStream::SeekMode::Begin);
        stream.Seek(largest, VQ::IO::GenericStream::SeekMode::Current);
        EXPECT_EQ(stream.Write(4, "abcd"), 0u);
        EXPECT_TRUE(bytes.empty());
        // The refusal must not stick: back at a valid position the same write succeeds.
        stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
        EXPECT_EQ(stream.Write(4, "abcd"), 4u);
        EXPECT_EQ(bytes.size(), 4u);
    }

    TEST(ByteContainerStream, WritesWithinTheReservedRoomKeepItAndTheBytesWritten)
    {
        ByteContainerStream::Container bytes;
        ByteContainerStream stream(&bytes, 0x500000);
        const std::vector<VQ::u8> first(100, 1);
        const std::vector<VQ::u8> second(40, 2);
        stream.Write(first.size(), first.data());
        // Taken after the first write reserved 100 + 50 = 150 bytes; the second ends at 140 and so
        // fits.
        const VQ::u8* storage = bytes.data();
        stream.Write(second.size(), second.data());
        EXPECT_EQ(bytes.capacity(), 150u);
        EXPECT_EQ(bytes.data(), storage) << "a write inside the room ahead must not reallocate";
        ASSERT_EQ(bytes.size(), 140u);
        EXPECT_EQ(bytes[99], 1);
        EXPECT_EQ(bytes[100], 2);
        EXPECT_EQ(bytes[139], 2);

        // Past the room the next growth is measured from the new size.
        const std::vector<VQ::u8> third(20, 3);
        // 140 + 20 = 160 passes the 150 reserved, so 80 more are added to 160.
        stream.Write(third.size(), third.data());
        EXPECT_EQ(bytes.capacity(), 160u + 80u);
        EXPECT_EQ(bytes[159], 3);
    }

    // Appends, overwrites that run past the end and writes after a gap, on every container the stream serves.
    template<class ContainerType>
    class ByteContainerStreamWrites : public ::testing::Test
    {
    };
    using WrittenContainers = ::testing::Types<VQStd::vector<VQ::u8>, VQStd::vector<char>, VQStd::string>;
    TYPED_TEST_SUITE(ByteContainerStreamWrites, WrittenContainers);

    TYPED_TEST(ByteContainerStreamWrites, OverwriteExtendAndGapLeaveTheExpectedBytes)
    {
        TypeParam bytes;
        VQ::IO::BasicByteContainerStream<TypeParam> stream(&bytes);
        EXPECT_EQ(stream.Write(6, "abcdef"), 6u);
        EXPECT_EQ(stream.Write(2, "gh"), 2u);
        // Six bytes from position 4 replace "efgh" and add two, taking the length from 8 to 10.
        stream.Seek(4, VQ::IO::GenericStream::SeekMode::Begin);
        EXPECT_EQ(stream.Write(6, "XYZWVU"), 6u);
        EXPECT_EQ(stream.GetCurPos(), 10u);
        EXPECT_EQ(stream.Write(1, "!"), 1u);
        // Moves from 11 to 13, past the end; the write there must fill bytes 11 and 12 with zeros.
        stream.Seek(2, VQ::IO::GenericStream::SeekMode::Current);
        EXPECT_EQ(stream.Write(1, "?"), 1u);
        EXPECT_EQ(stream.GetLength(), 14u);
        // The length is given because the literal holds zeros, at which the constructor would
        // otherwise stop after 11 characters.
        const std::string expected("abcdXYZWVU!\0\0?", 14);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), expected);
    }
} // namespace
