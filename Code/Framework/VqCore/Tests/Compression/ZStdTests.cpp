/*
 * Exercises the ZStd wrapper against the zstd library itself: frames made by the library are
 * decoded by the wrapper, and a frame made by the wrapper is decoded by the library. The decoding
 * tests call Decompress repeatedly and follow its three results: bytes produced, the size hint for
 * the next block, and the input used, which TakeConsumedInput hands out. A counting allocator
 * shows that stream memory goes through the wrapper's allocator and comes back, and a recording
 * trace collects the asserts that misuse raises.
 */
#include "Common/CountingAllocator.h"
#include "Common/RecordingTrace.h"
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Compression/ZStd.h>
#include <VqCore/Memory/IAllocator.h>

#include <gtest/gtest.h>

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ZStdTests
{
    using VQ::u64;
    using VQ::ZStd;
    using VqTest::CountingAllocator;

    // Joins numbered pieces until the text is long enough, then cuts it to the exact size.
    // Sample(30) adds two pieces of 20 characters and keeps "joint hinge 0 range;joint hing".
    std::string Sample(size_t size)
    {
        std::string text;
        for (size_t i = 0; text.size() < size; ++i)
        {
            text += "joint hinge " + std::to_string(i % 89) + " range;";
        }
        text.resize(size);
        return text;
    }

    // Makes one complete frame with the library alone, so that a mistake in the wrapper's
    // compressor cannot hide one in its decompressor. The buffer begins at the library's upper
    // bound and then shrinks to the size really written.
    std::vector<char> Frame(const std::string& input)
    {
        std::vector<char> frame(ZSTD_compressBound(input.size()));
        frame.resize(ZSTD_compress(frame.data(), frame.size(), input.data(), input.size(), 3));
        return frame;
    }

    TEST(ZStd, FramesDecodeOverSeveralCallsWithTheWrappersMemory)
    {
        VqTest::RecordingTrace trace;
        CountingAllocator allocator;
        const std::string first = Sample(300000);
        const std::string second = Sample(5000);
        std::vector<char> data = Frame(first);
        const size_t firstFrameSize = data.size();
        const std::vector<char> secondFrame = Frame(second);
        // Two frames stand back to back in one buffer, so the decoder has to go on into the second
        // without being started again.
        data.insert(data.end(), secondFrame.begin(), secondFrame.end());
        {
            ZStd zstd(&allocator);
            zstd.StartDecompressor();
            // Shows that the started stream took its memory from the allocator passed in; without
            // this, the check for zero live blocks at the end would prove nothing.
            EXPECT_GT(allocator.m_live, 0);

            std::string output;
            std::vector<char> chunk(16 * 1024);
            u64 nextBlockSize = 0;
            int calls = 0;
            int framesEnded = 0;
            // The limit on calls ends the loop if the decoder stops making progress; the
            // comparisons after it then fail instead of the test hanging.
            while (output.size() < first.size() + second.size() && calls < 10000)
            {
                // Every call passes the same start and full size. The wrapper keeps its own place
                // in the input between calls as long as TakeConsumedInput is not called, so the
                // caller must not move the pointer itself.
                const unsigned produced = zstd.Decompress(data.data(), static_cast<unsigned>(data.size()), chunk.data(),
                    static_cast<unsigned>(chunk.size()), &nextBlockSize);
                ASSERT_NE(produced, ZStd::DecompressError);
                output.append(chunk.data(), produced);
                ++calls;
                // The first text of 300000 bytes needs at least 19 chunks of 16384. The counter
                // keeps this branch to a single visit, even if a later call produces nothing and
                // the output size stays the same.
                if (output.size() == first.size() && framesEnded == 0)
                {
                    // The first frame is over: the decoder asks for the start of the next one.
                    ++framesEnded;
                    EXPECT_EQ(nextBlockSize, ZSTD_FRAMEHEADERSIZE_PREFIX(ZSTD_f_zstd1));
                }
                else
                {
                    // The library marks a finished frame with 0. The wrapper's hint is never 0
                    // here, not even after the second frame ends.
                    EXPECT_NE(nextBlockSize, 0u);
                }
            }
            EXPECT_GT(calls, 2);
            EXPECT_EQ(output.substr(0, first.size()), first);
            EXPECT_EQ(output.substr(first.size()), second);
            // Nothing was taken during the loop, so this one call returns the total for both
            // frames.
            EXPECT_EQ(zstd.TakeConsumedInput(), data.size());
            EXPECT_GT(firstFrameSize, 0u);
            zstd.StopDecompressor();
        }
        EXPECT_EQ(allocator.m_live, 0);
        for (auto alignment : allocator.m_alignments)
        {
            EXPECT_EQ(alignment, 4u);
        }
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(ZStd, NeverReadsPastTheGivenSize)
    {
        VqTest::RecordingTrace trace;
        const std::string input = Sample(100000);
        const std::vector<char> frame = Frame(input);
        // Only the first half is offered, although the rest lies right behind it in memory.
        // Reading on would go unnoticed by the decoder, so the test counts the bytes used.
        const unsigned half = static_cast<unsigned>(frame.size() / 2);
        ZStd zstd;
        zstd.StartDecompressor();
        std::vector<char> output(input.size());
        u64 nextBlockSize = 0;
        unsigned produced = 0;
        unsigned consumed = 0;
        for (int i = 0; i < 1000; ++i)
        {
            const unsigned step = zstd.Decompress(frame.data() + consumed, half - consumed, output.data() + produced,
                static_cast<unsigned>(output.size() - produced), &nextBlockSize);
            ASSERT_NE(step, ZStd::DecompressError);
            // Here the input is taken after each call, which sets the wrapper's place back to the
            // start of what it is given. The pointer and the remaining size must therefore both
            // move on by the same amount.
            const unsigned taken = zstd.TakeConsumedInput();
            produced += step;
            consumed += taken;
            // No output and no input used means that the decoder is waiting for bytes beyond the
            // half, so more calls would change nothing.
            if (step == 0 && taken == 0)
            {
                break;
            }
        }
        // All of the offered half is used and not a byte more, while the output is an incomplete
        // but correct beginning of the text.
        EXPECT_EQ(consumed, half);
        EXPECT_LT(produced, input.size());
        EXPECT_EQ(std::string(output.data(), produced), input.substr(0, produced));
    }

    TEST(ZStd, MisuseAndCorruptInputAssert)
    {
        VqTest::RecordingTrace trace;
        ZStd zstd;
        char output[64];
        u64 nextBlockSize = 7;
        EXPECT_EQ(zstd.Decompress("x", 1, output, sizeof(output), &nextBlockSize), ZStd::DecompressError);
        EXPECT_TRUE(trace.Saw("Decompressor not started!"));

        zstd.StartDecompressor();
        zstd.StartDecompressor();
        EXPECT_TRUE(trace.Saw("Decompressor already started!"));
        const char garbage[] = "this is no zstd frame at all";
        // A corrupt frame gives the same return value as a decoder that was not started; only the
        // assert text tells the two apart.
        EXPECT_EQ(zstd.Decompress(garbage, sizeof(garbage), output, sizeof(output), &nextBlockSize), ZStd::DecompressError);
        EXPECT_TRUE(trace.HasAssert("ZStd streaming decompression error: "));
        zstd.StopDecompressor();
        zstd.StopDecompressor();
        EXPECT_TRUE(trace.Saw("Decompressor not started!"));

        zstd.ResetCompressor();
        EXPECT_TRUE(trace.Saw("Compressor not started!"));
        zstd.StartCompressor(3);
        zstd.StartCompressor(3);
        EXPECT_TRUE(trace.Saw("Compressor already started!"));
        // Even empty input needs room for a frame, so the wrapper must pass on the library's bound
        // and not answer 0.
        EXPECT_EQ(zstd.GetMinCompressedBufferSize(0), ZSTD_compressBound(0));
    }

    // Starting and stopping each half in every order: one stream or none, every block of the
    // wrapper's memory given back once the object is gone, started or not.
    TEST(ZStd, StartAndStopInEveryOrderLeaveOneStreamOrNone)
    {
        VqTest::RecordingTrace trace;
        CountingAllocator allocator;
        const std::string input = Sample(4000);
        const std::vector<char> frame = Frame(input);
        // Both halves share one allocator, so the live count must be back at zero after the first
        // half before the second begins.
        for (const bool compressor : { false, true })
        {
            SCOPED_TRACE(compressor ? "compressor" : "decompressor");
            VqTest::LifecycleCalls<ZStd> calls;
            calls.make = [&allocator] { return std::make_unique<ZStd>(&allocator); };
            calls.start = [compressor](ZStd& zstd)
            {
                compressor ? zstd.StartCompressor(3) : zstd.StartDecompressor();
                return compressor ? zstd.IsCompressorStarted() : zstd.IsDecompressorStarted();
            };
            calls.stop = [compressor](ZStd& zstd) { compressor ? zstd.StopCompressor() : zstd.StopDecompressor(); };
            calls.state = [&, compressor](ZStd& zstd)
            {
                if (!(compressor ? zstd.IsCompressorStarted() : zstd.IsDecompressorStarted()))
                {
                    return std::string("stopped");
                }
                // For the compressor being started is the whole description; the decompressor has
                // to prove itself by decoding the sample frame.
                if (compressor)
                {
                    return std::string("started");
                }
                std::vector<char> output(input.size());
                u64 nextBlockSize = 0;
                const unsigned int written = zstd.Decompress(frame.data(), static_cast<unsigned int>(frame.size()), output.data(),
                    static_cast<unsigned int>(output.size()), &nextBlockSize);
                // Decoding has moved the stream's place in the input to the end of the frame. A
                // fresh start lets the next check decode the same frame from its first byte.
                zstd.StopDecompressor();
                zstd.StartDecompressor();
                return "started, decodes " + std::to_string(written) + " bytes";
            };
            VqTest::RunLifecycleMatrix(calls);
            EXPECT_EQ(allocator.m_live, 0) << "a stream's memory outlived its object";
        }
    }

    TEST(ZStd, ResetCompressorStartsAFreshFrame)
    {
        VqTest::RecordingTrace trace;
        const std::string input = Sample(4000);
        ZStd zstd;
        zstd.StartCompressor(3);
        std::vector<char> packed(zstd.GetMinCompressedBufferSize(input.size()));
        unsigned remaining = static_cast<unsigned>(input.size());
        // Half a frame is abandoned; after the reset the next frame stands alone.
        zstd.Compress(input.data(), remaining, packed.data(), static_cast<unsigned>(packed.size()), ZStd::FT_CONTINUE);
        // The unfinished frame may still hold input inside the encoder. Without the reset, the
        // next call would continue it and the sample would come out with extra data in front.
        zstd.ResetCompressor();
        // Compress counts remaining down as it takes input, so it has to be set again before the
        // same text is passed a second time.
        remaining = static_cast<unsigned>(input.size());
        const unsigned size = zstd.Compress(input.data(), remaining, packed.data(), static_cast<unsigned>(packed.size()), ZStd::FT_END);
        EXPECT_EQ(remaining, 0u);
        std::string output(input.size(), '\0');
        // The library's one-call decoder accepts complete frames only, and the output has room for
        // one sample. Anything left over from the abandoned frame would make it return something
        // other than 4000.
        EXPECT_EQ(ZSTD_decompress(output.data(), output.size(), packed.data(), size), input.size());
        EXPECT_EQ(output, input);
        EXPECT_TRUE(trace.Asserts().empty());
    }
} // namespace ZStdTests
