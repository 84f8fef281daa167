/*
 * Checks the byte layout of a frame, the reassembly of frames from arbitrary chunks, and the
 * drawing of serial numbers. The reassembly tests go through Feed, which cuts a byte stream into
 * chunks, hands them to an Assembler and copies out each completed frame. Unfinished bytes stay in
 * the Assembler between calls, so a test can feed part of a frame, look at Pending and then feed
 * the rest.
 */
#include <VqFramework/Network/MessageFrame.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <vector>

namespace
{
    namespace Frame = VqFramework::MessageFrame;
    using Bytes = std::vector<VQ::u8>;

    // Holds its own copy of the payload, so the tests can inspect it after Append has returned.
    struct Received
    {
        VQ::u32 m_type;
        VQ::u32 m_serial;
        Bytes m_payload;
    };

    // Returns only the frames completed during this call, and sets accepted to true only if every
    // Append succeeded. chunkSize must not be zero, or the loop would never advance.
    std::vector<Received> Feed(Frame::Assembler& assembler, const Bytes& bytes, std::size_t chunkSize, bool* accepted = nullptr)
    {
        std::vector<Received> frames;
        bool ok = true;
        for (std::size_t offset = 0; offset < bytes.size(); offset += chunkSize)
        {
            const std::size_t size = std::min(chunkSize, bytes.size() - offset);
            // Append stands to the left of the &&, so later chunks are still delivered after one
            // has been refused, while ok stays false.
            ok = assembler.Append(bytes.data() + offset, size,
                     [&frames](const Frame::Header& header, const VQ::u8* payload)
                     { frames.push_back({ header.m_type, header.m_serial, Bytes(payload, payload + header.m_size) }); }) &&
                ok;
        }
        if (accepted)
        {
            *accepted = ok;
        }
        return frames;
    }

    Bytes Concat(std::initializer_list<VQStd::vector<VQ::u8>> frames)
    {
        Bytes all;
        for (const auto& frame : frames)
        {
            all.insert(all.end(), frame.begin(), frame.end());
        }
        return all;
    }

    TEST(MessageFrame, HeaderIsThreeLittleEndianWordsBeforeThePayload)
    {
        const VQ::u8 payload[] = { 0xAA, 0xBB };
        const VQStd::vector<VQ::u8> frame = Frame::Build(0x63146187u, 0x80000005u, payload, 2);
        // The size word counts the payload alone: 2 here, although the whole frame takes 14 bytes.
        // The type 0x63146187 is stored lowest byte first, as 87 61 14 63.
        const Bytes expected = { 0x87, 0x61, 0x14, 0x63, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x80, 0xAA, 0xBB };
        EXPECT_EQ(Bytes(frame.begin(), frame.end()), expected);
        const Frame::Header header = Frame::ReadHeader(frame.data());
        EXPECT_EQ(header.m_type, 0x63146187u);
        EXPECT_EQ(header.m_size, 2u);
        EXPECT_EQ(header.m_serial, 0x80000005u);
    }

    TEST(MessageFrame, FramesAreReassembledWhateverChunksArrive)
    {
        const VQ::u8 a[] = { 1, 2, 3 };
        const VQ::u8 b[] = { 9 };
        // The frames take 15, 12 and 13 bytes, 40 in all. In chunks of 5, the first header ends
        // inside the third chunk, and the sixth chunk carries the end of the second frame together
        // with the start of the third.
        const Bytes stream = Concat({ Frame::Build(7, 1, a, 3), Frame::Build(8, 0, nullptr, 0), Frame::Build(9, 2, b, 1) });
        // Whole stream at once, header split over receives, byte by byte.
        for (std::size_t chunk : { stream.size(), std::size_t(5), std::size_t(1) })
        {
            SCOPED_TRACE(chunk);
            Frame::Assembler assembler;
            const std::vector<Received> frames = Feed(assembler, stream, chunk);
            ASSERT_EQ(frames.size(), 3u);
            EXPECT_EQ(frames[0].m_type, 7u);
            EXPECT_EQ(frames[0].m_payload, Bytes({ 1, 2, 3 }));
            EXPECT_EQ(frames[1].m_type, 8u); // a frame of size 0 is a whole 12-byte frame
            EXPECT_TRUE(frames[1].m_payload.empty());
            EXPECT_EQ(frames[2].m_serial, 2u);
            EXPECT_EQ(frames[2].m_payload, Bytes({ 9 }));
            EXPECT_EQ(assembler.Pending(), 0u);
        }
    }

    TEST(MessageFrame, TruncatedFrameStaysPendingUntilItsLastByte)
    {
        const VQ::u8 payload[] = { 1, 2, 3, 4 };
        const VQStd::vector<VQ::u8> frame = Frame::Build(5, 6, payload, 4);
        Frame::Assembler assembler;
        // The frame is 16 bytes long, so 15 arrive here in a single Append, and the same assembler
        // must keep them for the next call.
        EXPECT_TRUE(Feed(assembler, Bytes(frame.begin(), frame.end() - 1), 64).empty());
        EXPECT_EQ(assembler.Pending(), frame.size() - 1);
        EXPECT_EQ(Feed(assembler, Bytes(frame.end() - 1, frame.end()), 64).size(), 1u);
    }

    TEST(MessageFrame, HeaderOverTheLimitDropsTheStream)
    {
        // Without a limit a huge size only waits for more data; with one, the
        // frame is refused before anything is buffered for it.
        VQ::u8 header[Frame::HeaderSize];
        Frame::WriteHeader(Frame::Header{ 1, 0xFFFFFFF0u, 0 }, header);
        const Bytes bytes(header, header + sizeof(header));

        Frame::Assembler unlimited;
        bool accepted = false;
        EXPECT_TRUE(Feed(unlimited, bytes, 64, &accepted).empty());
        EXPECT_TRUE(accepted);
        EXPECT_EQ(unlimited.Pending(), Frame::HeaderSize);

        Frame::Assembler limited(1024);
        // No frame comes out in either case, so only accepted and Pending tell a refused stream
        // from one that is waiting: the unlimited assembler kept the 12 header bytes, this one
        // keeps none.
        EXPECT_TRUE(Feed(limited, bytes, 64, &accepted).empty());
        EXPECT_FALSE(accepted);
        EXPECT_EQ(limited.Pending(), 0u);
    }

    TEST(MessageFrame, SerialsSkipZeroTheNegotiationSerialAndResponses)
    {
        // The counter holds the next candidate, not the last serial drawn, so starting at 1 yields
        // 1 first.
        std::atomic<VQ::u32> counter{ 1 };
        EXPECT_EQ(Frame::DrawSerial(counter), 1u);
        EXPECT_EQ(Frame::DrawSerial(counter), 2u);
        counter = Frame::NegotiationSerial;
        EXPECT_EQ(Frame::DrawSerial(counter), Frame::NegotiationSerial + 1);
        // This is the highest request serial and is still handed out; values with the top bit set
        // belong to responses.
        counter = 0x7FFFFFFFu;
        EXPECT_EQ(Frame::DrawSerial(counter), 0x7FFFFFFFu);
        counter = 0xFFFFFFFEu; // the response range and 0 are skipped on the wrap
        EXPECT_EQ(Frame::DrawSerial(counter), 1u);
    }

    // The draw after the last request serial passes over the whole response range at once, not one value at a
    // time (two thousand million draws, seconds of a stalled request).
    TEST(MessageFrame, TheDrawAfterTheLastRequestSerialComesBackAtOnce)
    {
        std::atomic<VQ::u32> counter{ 0x7FFFFFFFu };
        EXPECT_EQ(Frame::DrawSerial(counter), 0x7FFFFFFFu);
        // Drawing on another thread lets the wait below time out. If it does, the future's
        // destructor still blocks until the draw ends, and since next is destroyed before counter,
        // the captured reference stays valid.
        auto next = std::async(std::launch::async, [&counter] { return Frame::DrawSerial(counter); });
        ASSERT_EQ(next.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "the draw walked the response range";
        EXPECT_EQ(next.get(), 1u);
        // The wrap leaves the counter just past the serial it returned, so 1 is not handed out
        // twice.
        EXPECT_EQ(Frame::DrawSerial(counter), 2u);
    }
} // namespace
