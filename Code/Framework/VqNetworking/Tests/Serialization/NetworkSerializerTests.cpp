/*
 * Checks the byte format and failure rules of the network serializers by writing values into small
 * local buffers and inspecting or re-reading the bytes. Values carry no name or type on the wire,
 * so a reader has to repeat the writer's calls with the same types, bounds and order. GetSize
 * serves as the position in both directions, and it is the main evidence of what a failed call
 * consumed. Failure is sticky, so a check that needs a working serializer after a failed one
 * constructs a new one.
 */
#include <VqNetworking/Serialization/NetworkSerializers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    using VqNetworking::NetworkInputSerializer;
    using VqNetworking::NetworkOutputSerializer;
    using Bytes = std::vector<VQ::u8>;

    // Trims the buffer to GetSize, so a comparison with the result checks the encoded width as
    // well as the bytes. Callers name T explicitly, because T and not the literal's type selects
    // the Serialize overload.
    template<class T>
    Bytes Write(T value, T minimum, T maximum, VQ::u32 capacity = 16)
    {
        Bytes buffer(capacity);
        NetworkInputSerializer writer(buffer.data(), capacity);
        EXPECT_TRUE(writer.Serialize(value, "v", minimum, maximum));
        buffer.resize(writer.GetSize());
        return buffer;
    }

    TEST(NetworkSerializer, IntegersTravelAsBigEndianOffsetsFromTheirMinimumInTheWidthOfTheirRange)
    {
        // The offset is 0 - INT32_MIN = 2^31, which is 0x80000000 with the high byte first. For -1
        // in the next check it is one less, 0x7FFFFFFF.
        EXPECT_EQ(Write<VQ::s32>(0, INT32_MIN, INT32_MAX), (Bytes{ 0x80, 0, 0, 0 }));
        EXPECT_EQ(Write<VQ::s32>(-1, INT32_MIN, INT32_MAX), (Bytes{ 0x7F, 0xFF, 0xFF, 0xFF }));
        EXPECT_EQ(Write<VQ::s16>(-32768, INT16_MIN, INT16_MAX), (Bytes{ 0, 0 }));
        // 3 - (-10) = 13, and the range of 20 fits one byte.
        EXPECT_EQ(Write<VQ::s8>(3, -10, 10), (Bytes{ 13 }));
        EXPECT_EQ(Write<VQ::u16>(0x1234, 0, 0xFFFF), (Bytes{ 0x12, 0x34 }));
        EXPECT_EQ(Write<VQ::u32>(5, 0, 16384), (Bytes{ 0, 5 }));
        // The range 65536 is one more than two bytes can hold, and the width steps from two bytes
        // straight to four. The range 16384 above still fits two.
        EXPECT_EQ(Write<VQ::u32>(5, 0, 65536), (Bytes{ 0, 0, 0, 5 }));
        // The value 300 needs two bytes by itself, but its offset 300 - 200 = 100 and the range
        // 200 both fit one.
        EXPECT_EQ(Write<VQ::u32>(300, 200, 400), (Bytes{ 100 }));
        EXPECT_EQ(Write<long>(0, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()),
            (Bytes{ 0x80, 0, 0, 0, 0, 0, 0, 0 }));
        EXPECT_EQ(Write<long long>(1, 0, std::numeric_limits<long long>::max()).size(), 8u);
        EXPECT_EQ(Write<unsigned long long>(0x0102030405060708ull, 0, ~0ull), (Bytes{ 1, 2, 3, 4, 5, 6, 7, 8 }));
        // An unsigned long with a 32-bit range takes four bytes: the bounds set the width, not the
        // size of the type.
        EXPECT_EQ(Write<unsigned long>(9, 0, 0xFFFFFFFFul), (Bytes{ 0, 0, 0, 9 }));
    }

    TEST(NetworkSerializer, EveryWidthReadsBackWhatWasWritten)
    {
        VQ::u8 buffer[64];
        NetworkInputSerializer writer(buffer, sizeof(buffer));
        VQ::s8 a = -100;
        VQ::s16 b = -2000;
        VQ::s32 c = -7;
        long d = std::numeric_limits<long>::min();
        long long e = -5;
        VQ::u8 f = 250;
        VQ::u16 g = 60000;
        VQ::u32 h = 4000000000u;
        unsigned long i = ~0ul;
        unsigned long long j = 12345;
        bool k = true;
        double l = -0.125;
        // The calls are chained with &&, so the first failure stops the chain. By the width rule
        // the ten integers take 1+2+4+8+1+1+2+4+8+2 = 33 bytes, which leaves room in the 64 for
        // the bool and the double.
        ASSERT_TRUE(writer.Serialize(a, "a", INT8_MIN, INT8_MAX) && writer.Serialize(b, "b", -3000, 3000) &&
            writer.Serialize(c, "c", -10, 1000000) && writer.Serialize(d, "d", std::numeric_limits<long>::min(), 0) &&
            writer.Serialize(e, "e", -5, 5) && writer.Serialize(f, "f", 0, 255) && writer.Serialize(g, "g", 0, 65535) &&
            writer.Serialize(h, "h", 0, 0xFFFFFFFF) && writer.Serialize(i, "i", 0, ~0ul) && writer.Serialize(j, "j", 10000, 20000) &&
            writer.Serialize(k, "k") && writer.Serialize(l, "l"));

        // The reader gets the written size, not the size of the array, so a read that takes more
        // bytes than its write fails here instead of picking up unused buffer bytes.
        NetworkOutputSerializer reader(buffer, writer.GetSize());
        VQ::s8 ra = 0;
        VQ::s16 rb = 0;
        VQ::s32 rc = 0;
        long rd = 0;
        long long re = 0;
        VQ::u8 rf = 0;
        VQ::u16 rg = 0;
        VQ::u32 rh = 0;
        unsigned long ri = 0;
        unsigned long long rj = 0;
        bool rk = false;
        double rl = 0;
        ASSERT_TRUE(reader.Serialize(ra, "a", INT8_MIN, INT8_MAX) && reader.Serialize(rb, "b", -3000, 3000) &&
            reader.Serialize(rc, "c", -10, 1000000) && reader.Serialize(rd, "d", std::numeric_limits<long>::min(), 0) &&
            reader.Serialize(re, "e", -5, 5) && reader.Serialize(rf, "f", 0, 255) && reader.Serialize(rg, "g", 0, 65535) &&
            reader.Serialize(rh, "h", 0, 0xFFFFFFFF) && reader.Serialize(ri, "i", 0, ~0ul) && reader.Serialize(rj, "j", 10000, 20000) &&
            reader.Serialize(rk, "k") && reader.Serialize(rl, "l"));
        EXPECT_EQ(reader.GetSize(), writer.GetSize());
        EXPECT_EQ(ra, a);
        EXPECT_EQ(rb, b);
        EXPECT_EQ(rc, c);
        EXPECT_EQ(rd, d);
        EXPECT_EQ(re, e);
        EXPECT_EQ(rf, f);
        EXPECT_EQ(rg, g);
        EXPECT_EQ(rh, h);
        EXPECT_EQ(ri, i);
        EXPECT_EQ(rj, j);
        EXPECT_EQ(rk, k);
        EXPECT_EQ(rl, l);
    }

    TEST(NetworkSerializer, AWriteThatDoesNotFitOrIsOutOfBoundsFailsForGood)
    {
        VQ::u8 buffer[2];
        NetworkInputSerializer writer(buffer, sizeof(buffer));
        VQ::u8 value = 7;
        EXPECT_TRUE(writer.Serialize(value, "a", 0, 255));
        EXPECT_TRUE(writer.Serialize(value, "b", 0, 255));
        EXPECT_EQ(writer.GetSize(), writer.GetCapacity());
        // Two one-byte values have filled the buffer, so the third has no room. From here on the
        // writer is invalid.
        EXPECT_FALSE(writer.Serialize(value, "c", 0, 255));
        EXPECT_FALSE(writer.IsValid());

        // A second writer is needed because the first has already failed. It may reuse the buffer,
        // whose contents are not looked at.
        NetworkInputSerializer bounded(buffer, sizeof(buffer));
        VQ::u8 tooBig = 11;
        EXPECT_FALSE(bounded.Serialize(tooBig, "a", 0, 10));
        EXPECT_EQ(bounded.GetSize(), 0u);
        VQ::u8 fine = 1;
        // The value 1 is in bounds and both bytes are still free, so the earlier failure is the
        // sole reason for the refusal.
        EXPECT_FALSE(bounded.Serialize(fine, "b", 0, 10)) << "a failed serializer never recovers";
        bool flag = true;
        EXPECT_FALSE(bounded.Serialize(flag, "c"));
        EXPECT_EQ(bounded.GetSize(), 0u);

        // Bounds with the minimum above the maximum fail for every value.
        for (VQ::s32 v : { -5, 0, 5, 10 })
        {
            // Built anew for each value: a shared writer would refuse the later values just
            // because the first had failed.
            NetworkInputSerializer inverted(buffer, sizeof(buffer));
            EXPECT_FALSE(inverted.Serialize(v, "v", 10, -5));
        }
    }

    TEST(NetworkSerializer, AReadOutsideTheRangeOrPastTheEndFailsAndYieldsTheMinimum)
    {
        const VQ::u8 overRange[] = { 200 };
        NetworkOutputSerializer reader(overRange, 1);
        VQ::u8 value = 0;
        // The range 100 is read from one byte, which can hold up to 255, so the reader has to
        // compare the decoded offset 200 with the range.
        EXPECT_FALSE(reader.Serialize(value, "v", 0, 100));
        EXPECT_EQ(value, 200) << "minimum + offset is assigned even when the offset is out of range";
        EXPECT_FALSE(reader.IsValid());

        const VQ::u8 shortData[] = { 1 };
        NetworkOutputSerializer shortReader(shortData, 1);
        // The range -50 to 1000 spans 1050 and needs two bytes where one is left. Starting at 99
        // makes the assignment of the minimum visible.
        VQ::s16 wide = 99;
        EXPECT_FALSE(shortReader.Serialize(wide, "v", -50, 1000));
        EXPECT_EQ(wide, -50);
        EXPECT_EQ(shortReader.GetSize(), 0u);
        bool flag = true;
        // One byte is still unread, enough for a bool, but the reader has already failed. The flag
        // starts as true to show that the failed read sets it to false.
        EXPECT_FALSE(shortReader.Serialize(flag, "f"));
        EXPECT_FALSE(flag);
        float real = 1.5f;
        EXPECT_FALSE(shortReader.Serialize(real, "r", 0.0f, 0.0f));
        EXPECT_EQ(real, 1.5f) << "a float that cannot be read is left unchanged";
        EXPECT_EQ(shortReader.GetSize(), 0u);
    }

    TEST(NetworkSerializer, BoolsReadAnyNonZeroByteAsTrueAndFloatsKeepTheirBits)
    {
        const VQ::u8 two[] = { 2 };
        NetworkOutputSerializer reader(two, 1);
        bool flag = false;
        EXPECT_TRUE(reader.Serialize(flag, "f"));
        EXPECT_TRUE(flag);

        // A NaN with extra payload bits shows any conversion on the way. It is copied in and out
        // with memcpy and compared as an integer, since a NaN is not equal even to itself.
        const VQ::u32 nanBits = 0x7FC01234;
        float nan = 0;
        std::memcpy(&nan, &nanBits, 4);
        VQ::u8 buffer[4];
        NetworkInputSerializer writer(buffer, 4);
        ASSERT_TRUE(writer.Serialize(nan, "n", 0.0f, 1.0f)) << "float bounds are not checked";
        EXPECT_EQ(buffer[0], 0x7F);
        EXPECT_EQ(buffer[3], 0x34);
        NetworkOutputSerializer floatReader(buffer, 4);
        float back = 0;
        // These bounds differ from the writer's 0 to 1 without effect, so float bounds shape
        // neither the bytes nor the check.
        ASSERT_TRUE(floatReader.Serialize(back, "n", 0.0f, 0.0f));
        VQ::u32 backBits = 0;
        std::memcpy(&backBits, &back, 4);
        EXPECT_EQ(backBits, nanBits);
    }

    TEST(NetworkSerializer, ByteStringsCarryABoundedLengthPrefix)
    {
        VQ::u8 source[300];
        for (int i = 0; i < 300; ++i)
        {
            source[i] = static_cast<VQ::u8>(i);
        }
        // One row: the capacity given to both sides, the bytes sent, and the width of the length
        // prefix that follows from the capacity.
        struct Case
        {
            VQ::u32 m_bufferCapacity;
            VQ::u32 m_size;
            VQ::u32 m_prefixWidth;
        };
        // The prefix is as wide as an integer with the range 0 to capacity: 255 gives one byte,
        // 256 two and 65536 four. The actual size has no part in it, as 10 bytes take a prefix of
        // 1 or 2 depending on the capacity. Sizes stay within the 300 bytes of source.
        for (const Case& c : { Case{ 255, 0, 1 }, Case{ 255, 10, 1 }, Case{ 256, 10, 2 }, Case{ 300, 300, 2 }, Case{ 65536, 3, 4 } })
        {
            SCOPED_TRACE(c.m_bufferCapacity);
            Bytes buffer(400);
            NetworkInputSerializer writer(buffer.data(), 400);
            VQ::u32 size = c.m_size;
            ASSERT_TRUE(writer.SerializeByteString(source, c.m_bufferCapacity, true, size, "s"));
            EXPECT_EQ(writer.GetSize(), c.m_prefixWidth + c.m_size) << "no terminator, whatever isString says";

            // The filler 0xEE differs from the first source bytes, so bytes that were not copied
            // show up in the comparison.
            std::vector<VQ::u8> target(c.m_bufferCapacity, 0xEE);
            NetworkOutputSerializer reader(buffer.data(), writer.GetSize());
            VQ::u32 readSize = 0;
            ASSERT_TRUE(reader.SerializeByteString(target.data(), c.m_bufferCapacity, false, readSize, "s"));
            EXPECT_EQ(readSize, c.m_size);
            EXPECT_EQ(std::memcmp(target.data(), source, c.m_size), 0);
        }

        // A size above the capacity writes nothing at all.
        Bytes buffer(400);
        NetworkInputSerializer writer(buffer.data(), 400);
        VQ::u32 size = 20;
        EXPECT_FALSE(writer.SerializeByteString(source, 10, false, size, "s"));
        EXPECT_EQ(writer.GetSize(), 0u);
    }

    TEST(NetworkSerializer, AByteStringReadNeverWritesPastTheCallersCapacity)
    {
        // The prefix claims 200 bytes for a 16-byte buffer: refused before any copy.
        Bytes data(1 + 200, 0xAB);
        data[0] = 200;
        // One byte longer than the capacity of 16 passed below, so a write just past the capacity
        // is caught as well.
        VQ::u8 target[17];
        std::memset(target, 0, sizeof(target));
        NetworkOutputSerializer reader(data.data(), static_cast<VQ::u32>(data.size()));
        VQ::u32 size = 0;
        EXPECT_FALSE(reader.SerializeByteString(target, 16, false, size, "s"));
        EXPECT_FALSE(reader.IsValid());
        for (VQ::u8 byte : target)
        {
            EXPECT_EQ(byte, 0);
        }

        // The prefix fits but the bytes run past the end: fails after the prefix was consumed.
        const VQ::u8 cut[] = { 5, 1, 2 };
        // The prefix announces 5 bytes and 2 follow. The length 5 is within the capacity of 16, so
        // the missing data is what fails, and the position stays at 1, just behind the prefix.
        NetworkOutputSerializer cutReader(cut, 3);
        EXPECT_FALSE(cutReader.SerializeByteString(target, 16, false, size, "s"));
        EXPECT_EQ(cutReader.GetSize(), 1u);
    }

    TEST(NetworkSerializer, ReportsItsDirectionAndTracksNoChanges)
    {
        VQ::u8 buffer[4];
        NetworkInputSerializer writer(buffer, 4);
        NetworkOutputSerializer reader(buffer, 4);
        EXPECT_EQ(writer.GetDirection(), VqNetworking::SerializerDirection::ObjectToBytes);
        EXPECT_EQ(reader.GetDirection(), VqNetworking::SerializerDirection::BytesToObject);
        EXPECT_EQ(writer.GetBuffer(), buffer);
        EXPECT_EQ(reader.GetCapacity(), 4u);
        writer.ClearChangedFlag();
        EXPECT_FALSE(writer.GetChangedFlag());
        // Object begin and end succeed without writing a byte, so grouping values leaves the wire
        // format as it is.
        EXPECT_TRUE(writer.BeginObject("o") && writer.EndObject("o"));
        EXPECT_EQ(writer.GetSize(), 0u);
    }
} // namespace
