/*
 * Exercises the ZLib wrapper: packing and unpacking whole and in pieces, restarting at a flush
 * point, reports on misuse, and behaviour when memory runs out. Most tests compress generated
 * text, decompress it with the same class and compare, while a recording trace collects the
 * asserts and warnings raised on the way. One object holds a compressor and a decompressor, each
 * started, reset and stopped on its own. The sizes passed by reference count down: remaining input
 * for Compress, remaining output room for Decompress. The memory tests hand the wrapper an
 * allocator that refuses blocks after a set number, then check that none is still live once the
 * object is gone.
 */
#include "Common/CountingAllocator.h"
#include "Common/RecordingTrace.h"
#include <Tests/Support/LifecycleMatrix.h>

#include <VqCore/Compression/ZLib.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VQ::ZLib;

    // Builds repetitive text of exactly the given size by adding pieces until it is long enough
    // and cutting the rest. Sample(25) adds two pieces of 20 characters and keeps "body 0 geom
    // capsule;body ". Size 0 gives an empty string.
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
        // The buffer has the size the wrapper names as sufficient for this input, which is what
        // lets one FT_FINISH call take everything and end the stream.
        std::vector<unsigned char> packed(zlib.GetMinCompressedBufferSize(static_cast<unsigned>(input.size())));
        unsigned int remaining = static_cast<unsigned>(input.size());
        const unsigned int packedSize = zlib.Compress(input.data(), remaining, packed.data(), static_cast<unsigned>(packed.size()), ZLib::FT_FINISH);
        EXPECT_EQ(remaining, 0u);
        ASSERT_GT(packedSize, 0u);

        zlib.StartDecompressor();
        std::string output(input.size(), '\0');
        unsigned int capacity = 1000;
        // The return value is the number of packed bytes used, while capacity falls from 1000 to 0
        // as output is written. Both are needed to continue: the next call starts at packed +
        // consumed and writes at output + 1000.
        const unsigned int consumed = zlib.Decompress(packed.data(), packedSize, output.data(), capacity);
        EXPECT_EQ(capacity, 0u) << "a small output is filled completely";
        // If the first call had used up all of the input, the second would have nothing to work on
        // and the test would no longer cover decompression in pieces.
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
        // With no room for output the call takes no input either, so remaining stays 5 and a
        // caller can repeat the call with a larger buffer.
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
        // A full flush ends on a byte boundary and makes the compressor forget earlier data, so
        // what follows never refers back to the first text. That is what makes the current size
        // usable as a point to start reading from.
        unsigned int size = zlib.Compress(first.data(), remaining, packed.data(), static_cast<unsigned>(packed.size()), ZLib::FT_FULL_FLUSH);
        const unsigned int seekPoint = size;
        remaining = static_cast<unsigned>(second.size());
        size += zlib.Compress(second.data(), remaining, packed.data() + size, static_cast<unsigned>(packed.size()) - size, ZLib::FT_FINISH);

        ZLib::Header header;
        // The stream header is found only at the very start of the packed bytes, so it is copied
        // from there and handed to the decompressor, which then goes on from the middle.
        std::memcpy(&header, packed.data(), sizeof(header));
        zlib.StartDecompressor(&header);
        std::string output(second.size(), '\0');
        unsigned int capacity = static_cast<unsigned>(output.size());
        zlib.Decompress(packed.data() + seekPoint, size - seekPoint, output.data(), capacity);
        EXPECT_EQ(capacity, 0u);
        EXPECT_EQ(output, second);
        // Only asserts are ruled out, not warnings. The checksum at the end of a zlib stream
        // covers both texts, but this decompressor has seen only the second, so the check at the
        // end cannot match.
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
        // The second start is reported and leaves the running compressor in place, as the check on
        // IsCompressorStarted below shows.
        zlib.StartCompressor(5);
        EXPECT_TRUE(trace.HasAssert("Compressor already started!"));
        EXPECT_TRUE(zlib.IsCompressorStarted());

        // zlib takes both bytes of a header before it checks them: a bad one must still be reported as such, not
        // pass with the warning that calls a data error at the end of the input normal.
        const ZLib::Header bogusHeaders[] = { 0xFFFF, 0x9C79 /* method 9 */, 0x0278 /* check bits wrong */ };
        for (ZLib::Header bogus : bogusHeaders)
        {
            trace.Clear();
            zlib.StartDecompressor(&bogus);
            EXPECT_TRUE(trace.HasAssert("If you provided a valid header it should have been processed!")) << bogus;
            EXPECT_TRUE(trace.Warnings().empty()) << bogus << ": " << trace.Warnings().front();
            // Cleared again so that the reset has to report the bad header itself and cannot pass
            // on the message left by the start.
            trace.Clear();
            zlib.ResetDecompressor(&bogus);
            EXPECT_TRUE(trace.HasAssert("If you provided a valid header it should have been processed!")) << bogus;
            EXPECT_TRUE(trace.Warnings().empty()) << bogus;
            // Stopped so that the next header meets a stopped decompressor; otherwise its start
            // would run into the check for one already started.
            zlib.StopDecompressor();
        }
        // A valid header, one that asks for a dictionary included, is taken without a word.
        for (ZLib::Header valid : { ZLib::Header(0x9C78), ZLib::Header(0xBB78) })
        {
            trace.Clear();
            zlib.StartDecompressor(&valid);
            EXPECT_TRUE(trace.Reports().empty()) << valid;
            zlib.StopDecompressor();
        }
        zlib.StartDecompressor();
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
        // An ordinary request still works: 3 items of 7 bytes make 21, and filling all 21 shows
        // that the block is large enough to use.
        void* block = ZLib::AllocateMem(allocator, 3u, 7u);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xAB, 21);
        ZLib::FreeMem(allocator, block);
    }
    //! A start that fails (a level zlib refuses, or memory the allocator will not give, for the stream record
    //! or for zlib's own state) leaves the stream stopped: a caller that asks whether it started is told
    //! no, nothing of the failed start stays allocated, and the next start works.
    TEST(ZLib, StartAndStopInEveryOrderAndAfterAFailedStartLeaveOneWorkingStreamOrNone)
    {
        VqTest::RecordingTrace trace;
        const std::string input = Sample(4000);
        std::vector<unsigned char> packed(8192);
        unsigned int packedSize = 0;
        {
            // Packs the sample once with the default allocator. The decompressor cases below
            // unpack these bytes, so their own refusals cannot affect the input.
            ZLib zlib;
            zlib.StartCompressor(6);
            unsigned int remaining = static_cast<unsigned>(input.size());
            packedSize = zlib.Compress(input.data(), remaining, packed.data(), static_cast<unsigned>(packed.size()), ZLib::FT_FINISH);
            ASSERT_EQ(remaining, 0u);
        }
        struct Case
        {
            const char* m_name;
            bool m_compressor;
            unsigned int m_level; //!< for the compressor's failing start
            int m_refuseAfter; //!< blocks the allocator gives during the failing start
        };
        // With 0 the very first block of the start is refused; with 1 the first is given and the
        // next refused. The first case fails through its level alone, so its allocator refuses
        // nothing.
        const Case cases[] = {
            { "compressor, a level zlib refuses", true, 42, VqTest::CountingAllocator::NeverRefuse },
            { "compressor, no memory for the stream record", true, 6, 0 },
            { "compressor, no memory for zlib's state", true, 6, 1 },
            { "decompressor, no memory for the stream record", false, 0, 0 },
            { "decompressor, no memory for zlib's state", false, 0, 1 },
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            // Each case has an allocator of its own, declared before the calls that capture it by
            // reference, so its counts belong to this case only.
            VqTest::CountingAllocator allocator;
            VqTest::LifecycleCalls<ZLib> calls;
            calls.make = [&allocator] { return std::make_unique<ZLib>(&allocator); };
            const auto started = [&testCase](ZLib& zlib)
            { return testCase.m_compressor ? zlib.IsCompressorStarted() : zlib.IsDecompressorStarted(); };
            calls.start = [&testCase, started](ZLib& zlib)
            {
                testCase.m_compressor ? zlib.StartCompressor(6) : zlib.StartDecompressor();
                return started(zlib);
            };
            calls.failingStart = [&testCase, &allocator, started](ZLib& zlib)
            {
                // The allocator compares against its running total, so the limit is set relative
                // to the blocks already given: with 5 handed out and a case value of 1, the limit
                // becomes 6 and one more block is granted. A negative value means no limit and is
                // passed on unchanged.
                allocator.m_refuseAfter = testCase.m_refuseAfter < 0 ? testCase.m_refuseAfter : allocator.m_handedOut + testCase.m_refuseAfter;
                testCase.m_compressor ? zlib.StartCompressor(testCase.m_level) : zlib.StartDecompressor();
                // The limit is lifted straight away, since the starts that follow on the same
                // allocator are expected to succeed.
                allocator.m_refuseAfter = VqTest::CountingAllocator::NeverRefuse;
                return started(zlib);
            };
            calls.stop = [&testCase](ZLib& zlib) { testCase.m_compressor ? zlib.StopCompressor() : zlib.StopDecompressor(); };
            // What the stream does with real work: the compressor packs the sample whole, the decompressor
            // gives it back from the packed bytes. Each check starts the stream afresh for the next one.
            calls.state = [&, started](ZLib& zlib)
            {
                // A stopped stream is described without being used, because compressing or
                // decompressing on it would raise an assert of its own.
                if (!started(zlib))
                {
                    return std::string("stopped");
                }
                std::string result;
                if (testCase.m_compressor)
                {
                    std::vector<unsigned char> out(8192);
                    unsigned int remaining = static_cast<unsigned>(input.size());
                    const unsigned int size = zlib.Compress(input.data(), remaining, out.data(), static_cast<unsigned>(out.size()), ZLib::FT_FINISH);
                    result = "started, packs " + std::to_string(input.size() - remaining) + " bytes into " + std::to_string(size);
                    // FT_FINISH has ended this stream, so it cannot take another sample. Stopping
                    // and starting again leaves the object started, as it was found.
                    zlib.StopCompressor();
                    zlib.StartCompressor(6);
                }
                else
                {
                    std::string output(input.size(), '\0');
                    unsigned int capacity = static_cast<unsigned>(output.size());
                    zlib.Decompress(packed.data(), packedSize, output.data(), capacity);
                    // The text holds the number of bytes and says if they differ from the sample,
                    // so a stream that starts but works wrongly does not read the same as a good
                    // one.
                    result = "started, gives back " + std::to_string(output.size() - capacity) + " bytes" + (output == input ? "" : " that differ");
                    zlib.StopDecompressor();
                    zlib.StartDecompressor();
                }
                return result;
            };
            VqTest::RunLifecycleMatrix(calls);
            EXPECT_EQ(allocator.m_live, 0) << "a stream's memory outlived its object";
            // Makes sure that the failing start failed for the intended reason. The case with the
            // refused level is left out, since its allocator never says no.
            if (testCase.m_refuseAfter >= 0)
            {
                EXPECT_GT(allocator.m_refused, 0) << "the allocator was never asked during the failing start";
            }
        }
    }

    // zlib takes its window and tables as the streams run, not only at the start: an allocator that runs dry at
    // any of those points is reported, and what the streams did get is given back by the destructor.
    TEST(ZLib, AnAllocatorRunningDryWhileTheStreamsRunLosesNoBlock)
    {
        std::vector<unsigned char> input(200000);
        for (size_t i = 0; i < input.size(); ++i)
        {
            // A cheap fixed pattern: indices 0, 1 and 2 give 0, 221 and 187, since 7919 >> 3 is
            // 989 and 989 - 3 * 256 is 221. It repeats every 2048 bytes, so it compresses, yet the
            // input is far longer than zlib's 32 KB window.
            input[i] = static_cast<unsigned char>((i * 7919u) >> 3);
        }
        std::vector<unsigned char> packed(300000);
        VQ::ZLib packer;
        packer.StartCompressor(6);
        unsigned int left = static_cast<unsigned int>(input.size());
        const unsigned int packedSize =
            packer.Compress(input.data(), left, packed.data(), static_cast<unsigned int>(packed.size()), VQ::ZLib::FT_FINISH);
        ASSERT_EQ(left, 0u);
        // Each round lets one more block through than the last, so the refusal moves from the
        // first start to later points in the work. The allocator is new each time, so the limit
        // can be set as a plain count.
        for (int refuseAfter = 0; refuseAfter < 8; ++refuseAfter)
        {
            VqTest::CountingAllocator allocator;
            allocator.m_refuseAfter = refuseAfter;
            {
                VqTest::RecordingTrace trace;
                VQ::ZLib zlib(&allocator);
                zlib.StartDecompressor(nullptr);
                std::vector<unsigned char> out(input.size());
                unsigned int room = static_cast<unsigned int>(out.size());
                zlib.Decompress(packed.data(), packedSize, out.data(), room, VQ::ZLib::FT_NO_FLUSH);
                // The compressor is started while the decompressor is still open, so both draw on
                // the same limited allocator.
                zlib.StartCompressor(9);
                unsigned int in = static_cast<unsigned int>(input.size());
                zlib.Compress(input.data(), in, packed.data(), 100, VQ::ZLib::FT_NO_FLUSH);
                zlib.ResetDecompressor(nullptr);
                zlib.ResetCompressor();
                // Holds in both directions: a refused block must lead to an assert, and a round
                // without a refusal must stay free of them.
                EXPECT_EQ(trace.Asserts().empty(), allocator.m_refused == 0) << refuseAfter;
            }
            // Checked after the inner block, since neither stream is stopped by hand and only the
            // destructor gives the blocks back.
            EXPECT_EQ(allocator.m_live, 0) << refuseAfter;
        }
    }
} // namespace
