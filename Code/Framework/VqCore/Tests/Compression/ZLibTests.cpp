#include "Common/RecordingTrace.h"

#include <VqCore/Compression/ZLib.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    using VQ::ZLib;

    std::string Sample(size_t size)
    {
        std::string text;
        for (size_t i = 0; text.size() < size; ++i)
        {
            text += "body " + std::to_string(i % 97) + " geom capsule;";
        }
        text.resize(size);
        return text;
    }

    TEST(ZLib, FinishCompressesInOneCallAndInflatesInPieces)
    {
        VqTest::RecordingTrace trace;
        const std::string input = Sample(20000);
        ZLib zlib;
        zlib.StartCompressor(6);
        std::vector<unsigned char> packed(zlib.GetMinCompressedBufferSize(static_cast<unsigned>(input.size())));
        unsigned int remaining = static_cast<unsigned>(input.size());
        const unsigned int packedSize = zlib.Compress(input.data(), remaining, packed.data(), static_cast<unsigned>(packed.size()), ZLib::FT_FINISH);
        EXPECT_EQ(remaining, 0u);
        ASSERT_GT(packedSize, 0u);

        zlib.StartDecompressor();
        std::string output(input.size(), '\0');
        unsigned int capacity = 1000;
        const unsigned int consumed = zlib.Decompress(packed.data(), packedSize, output.data(), capacity);
        EXPECT_EQ(capacity, 0u) << "a small output is filled completely";
        ASSERT_LT(consumed, packedSize);
        unsigned int rest = static_cast<unsigned>(output.size()) - 1000;
        const unsigned int before = rest;
        zlib.Decompress(packed.data() + consumed, packedSize - consumed, output.data() + 1000, rest);
        EXPECT_EQ(before - rest, input.size() - 1000);
        EXPECT_EQ(output, input);
        EXPECT_TRUE(trace.Reports().empty());
    }

    TEST(ZLib, ZeroOutputWritesNothing)
    {
        VqTest::RecordingTrace trace;
        ZLib zlib;
        zlib.StartCompressor(1);
        unsigned int remaining = 5;
        unsigned char out[1];
        EXPECT_EQ(zlib.Compress("abcde", remaining, out, 0, ZLib::FT_FINISH), 0u);
        EXPECT_EQ(remaining, 5u);
        EXPECT_TRUE(trace.Reports().empty()) << "a buffer error is not reported";
    }

    TEST(ZLib, DecompressionRestartsAfterAFullFlushWithTheStreamHeader)
    {
        VqTest::RecordingTrace trace;
        const std::string first = Sample(5000);
        const std::string second = "after the seek point " + Sample(3000);
        ZLib zlib;
        zlib.StartCompressor(9);
        std::vector<unsigned char> packed(64 * 1024);
        unsigned int remaining = static_cast<unsigned>(first.size());
        unsigned int size = zlib.Compress(first.data(), remaining, packed.data(), static_cast<unsigned>(packed.size()), ZLib::FT_FULL_FLUSH);
        const unsigned int seekPoint = size;
        remaining = static_cast<unsigned>(second.size());
        size += zlib.Compress(second.data(), remaining, packed.data() + size, static_cast<unsigned>(packed.size()) - size, ZLib::FT_FINISH);

        ZLib::Header header;
        std::memcpy(&header, packed.data(), sizeof(header));
        zlib.StartDecompressor(&header);
        std::string output(second.size(), '\0');
        unsigned int capacity = static_cast<unsigned>(output.size());
        zlib.Decompress(packed.data() + seekPoint, size - seekPoint, output.data(), capacity);
        EXPECT_EQ(capacity, 0u);
        EXPECT_EQ(output, second);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(ZLib, MisuseIsReported)
    {
        VqTest::RecordingTrace trace;
        ZLib zlib;
        unsigned int remaining = 3;
        unsigned char out[16];
        EXPECT_EQ(zlib.Compress("abc", remaining, out, sizeof(out)), 0u);
        EXPECT_TRUE(trace.HasAssert("Compressor not started!"));
        zlib.StartCompressor(5);
        zlib.StartCompressor(5);
        EXPECT_TRUE(trace.HasAssert("Compressor already started!"));
        EXPECT_TRUE(zlib.IsCompressorStarted());

        ZLib::Header bogus = 0xFFFF;
        zlib.StartDecompressor(&bogus);
        // zlib takes both bytes before it checks them, so a bad header shows as a data error.
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_EQ(trace.Warnings()[0].rfind("IO: ZLib inflate returned a data error", 0), 0u);
        zlib.StopDecompressor();
        zlib.StopDecompressor();
        EXPECT_TRUE(trace.HasAssert("Decompressor not started!"));
    }

    TEST(ZLib, AllocationHookRefusesASizeBeyond32Bits)
    {
        VQ::IAllocator* allocator = &VQ::AllocatorInstance<VQ::SystemAllocator>::Get();
        // 0x10000 items of 0x10001 bytes wrap to 0x10000 bytes in 32 bits: a block far
        // smaller than asked for. Refused, zlib sees the usual out-of-memory answer.
        EXPECT_EQ(ZLib::AllocateMem(allocator, 0x10000u, 0x10001u), nullptr);
        void* block = ZLib::AllocateMem(allocator, 3u, 7u);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xAB, 21);
        ZLib::FreeMem(allocator, block);
    }
} // namespace
