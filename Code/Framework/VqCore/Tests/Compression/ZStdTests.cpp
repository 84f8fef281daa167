#include <VqCore/Compression/zstd_compression.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    std::string SampleText()
    {
        std::string text;
        for (int i = 0; i < 4000; ++i)
        {
            text += "line " + std::to_string(i % 97) + " of the sample\n";
        }
        return text;
    }

    std::vector<char> CompressWhole(const std::string& text)
    {
        VQ::ZStd compressor;
        compressor.StartCompressor(3);
        std::vector<char> frame(VQ::ZStd::GetMinCompressedBufferSize(static_cast<unsigned int>(text.size())));
        unsigned int left = static_cast<unsigned int>(text.size());
        const unsigned int written = compressor.Compress(text.data(), left, frame.data(), static_cast<unsigned int>(frame.size()),
                                                         VQ::ZStd::FlushType::Finish);
        EXPECT_EQ(left, 0u);
        frame.resize(written);
        return frame;
    }

    TEST(ZStd, AFrameDecodesStepByStepUntilTheDecoderAsksForNothing)
    {
        const std::string text = SampleText();
        const std::vector<char> frame = CompressWhole(text);
        ASSERT_FALSE(frame.empty());
        ASSERT_LT(frame.size(), text.size());

        VQ::ZStd decompressor;
        decompressor.StartDecompressor();
        std::string decoded;
        std::vector<char> chunk(1024);
        VQ::u64 next = 1;
        int steps = 0;
        while (next != 0 && steps < 10000)
        {
            const unsigned int produced = decompressor.Decompress(frame.data(), static_cast<unsigned int>(frame.size()), chunk.data(),
                                                                  static_cast<unsigned int>(chunk.size()), &next);
            ASSERT_NE(produced, 0xFFFFFFFFu);
            decoded.append(chunk.data(), produced);
            ++steps;
        }
        EXPECT_GT(steps, 1) << "a 1 KiB output buffer takes the frame in several steps";
        EXPECT_EQ(next, 0u);
        EXPECT_EQ(decoded, text);
    }

    TEST(ZStd, MisuseAndCorruptInputAreAsserted)
    {
        VqTest::RecordingTrace trace;
        VQ::ZStd wrapper;
        char output[64];
        VQ::u64 next = 0;
        EXPECT_EQ(wrapper.Decompress("x", 1, output, sizeof(output), &next), 0u);
        EXPECT_TRUE(trace.HasAssert("Decompressor not started!"));

        wrapper.StartDecompressor();
        wrapper.StartDecompressor();
        EXPECT_TRUE(trace.HasAssert("Decompressor already started!"));
        const char garbage[] = "this is not a zstandard frame at all";
        EXPECT_EQ(wrapper.Decompress(garbage, sizeof(garbage), output, sizeof(output), &next), 0xFFFFFFFFu);
        EXPECT_EQ(trace.Asserts().back().rfind("ZStd streaming decompression error: ", 0), 0u);

        wrapper.StartCompressor();
        wrapper.StartCompressor();
        EXPECT_TRUE(trace.HasAssert("Compressor already started!"));
        wrapper.StopCompressor();
        wrapper.StopCompressor();
        EXPECT_TRUE(trace.HasAssert("Compressor not started!"));
        EXPECT_EQ(VQ::ZStd::GetMinCompressedBufferSize(0), ZSTD_compressBound(0));
    }
} // namespace
