#include "Asset/AssetTestFixture.h"

#include <VqCore/Asset/AssetDataStream.h>

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace
{
    using VQ::Data::AssetDataStream;
    using Status = VQ::IO::IStreamerTypes::RequestStatus;
    using SeekMode = VQ::IO::GenericStream::SeekMode;

    TEST(AssetDataStream, ReadsForwardOnlyOverMemory)
    {
        VqTest::RecordingTrace trace;
        AssetDataStream stream;
        stream.Open(AssetDataStream::Buffer{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
        EXPECT_TRUE(stream.IsOpen());
        EXPECT_FALSE(stream.CanSeek());
        EXPECT_EQ(stream.GetLength(), 10u);
        VQ::u8 bytes[4] = {};
        EXPECT_EQ(stream.Read(3, bytes), 3u);
        EXPECT_EQ(bytes[2], 2u);
        stream.Seek(0, SeekMode::Current);
        EXPECT_EQ(stream.GetCurPos(), 3u);
        stream.Seek(2, SeekMode::Begin);
        EXPECT_EQ(stream.GetCurPos(), 3u);
        EXPECT_TRUE(trace.HasAssert("Backwards seeking is not allowed"));
        stream.Seek(-4, SeekMode::End);
        EXPECT_EQ(stream.GetCurPos(), 6u);
        EXPECT_EQ(stream.Read(4, bytes), 4u);
        EXPECT_EQ(bytes[3], 9u);
        EXPECT_EQ(stream.Read(4, bytes), 0u);
        EXPECT_EQ(stream.Write(1, bytes), 0u);
        EXPECT_TRUE(trace.HasAssert("Writing is not supported in AssetDataStream."));
        stream.Close();
        EXPECT_FALSE(stream.IsOpen());
    }

    TEST(AssetDataStream, ASeekFarForwardLeavesThePositionPastTheData)
    {
        // A loader may seek by a length it read from the asset's own bytes, however large.
        constexpr VQ::IO::OffsetType Far = std::numeric_limits<VQ::IO::OffsetType>::max();
        const std::pair<VQ::IO::OffsetType, SeekMode> seeks[] = { { Far, SeekMode::Current }, { Far, SeekMode::End }, { Far - 1, SeekMode::Current },
            { Far, SeekMode::Begin } };
        for (const auto& [offset, mode] : seeks)
        {
            VqTest::RecordingTrace trace;
            AssetDataStream stream;
            stream.Open(AssetDataStream::Buffer{ 0, 1, 2, 3 });
            VQ::u8 bytes[2] = {};
            ASSERT_EQ(stream.Read(2, bytes), 2u);
            stream.Seek(offset, mode);
            EXPECT_EQ(stream.GetCurPos(), static_cast<VQ::u64>(Far)) << static_cast<int>(mode);
            EXPECT_EQ(stream.Read(1, bytes), 0u);
            EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
        }
    }

    using AssetDataStreamFile = VqAssetTest::AssetFixture;

    TEST_F(AssetDataStreamFile, ReadsAFileRangeThroughTheStreamer)
    {
        AddTextAsset("range.bin", "0123456789");
        const std::string path = (m_folder / "range.bin").string();

        AssetDataStream empty;
        bool calledAtOnce = false;
        empty.Open(path.c_str(), 0, 0, VQ::IO::IStreamerTypes::s_noDeadline, 5, [&](Status status) { calledAtOnce = status == Status::Completed; });
        EXPECT_TRUE(calledAtOnce);
        EXPECT_TRUE(empty.IsOpen());

        AssetDataStream stream;
        std::atomic<int> seen{ -1 };
        stream.Open(path.c_str(), 2, 5, VQ::IO::IStreamerTypes::s_noDeadline, 10, [&](Status status) { seen = static_cast<int>(status); });
        EXPECT_EQ(stream.GetLength(), 5u);
        stream.BlockUntilLoadComplete();
        ASSERT_TRUE(DispatchUntil([&] { return seen.load() >= 0; }));
        EXPECT_EQ(seen.load(), static_cast<int>(Status::Completed));
        ASSERT_TRUE(stream.IsOpen());
        char text[6] = {};
        EXPECT_EQ(stream.Read(5, text), 5u);
        EXPECT_STREQ(text, "23456");
    }

    TEST_F(AssetDataStreamFile, RescheduleOnlyMovesTowardsSoonerAndHigher)
    {
        AddTextAsset("big.bin", std::string(1 << 20, 'x'));
        const std::string path = (m_folder / "big.bin").string();
        // A suspended streamer keeps the read in flight while its deadline and priority change.
        m_streamer->SuspendProcessing();
        AssetDataStream stream;
        std::atomic<bool> done{ false };
        const auto later = std::chrono::microseconds(5'000'000);
        stream.Open(path.c_str(), 0, 1 << 20, later, 10, [&](Status) { done = true; });
        ASSERT_TRUE(stream.HasRequestInFlight());
        stream.Reschedule(std::chrono::microseconds(9'000'000), 5);
        EXPECT_EQ(stream.GetCurrentDeadline(), later);
        EXPECT_EQ(stream.GetCurrentPriority(), 10u);
        stream.Reschedule(std::chrono::microseconds(1'000'000), 5);
        EXPECT_EQ(stream.GetCurrentDeadline(), std::chrono::microseconds(1'000'000));
        EXPECT_EQ(stream.GetCurrentPriority(), 10u);
        stream.Reschedule(std::chrono::microseconds(9'000'000), 200);
        EXPECT_EQ(stream.GetCurrentDeadline(), std::chrono::microseconds(1'000'000));
        EXPECT_EQ(stream.GetCurrentPriority(), 200u);
        m_streamer->ResumeProcessing();
        stream.BlockUntilLoadComplete();
        ASSERT_TRUE(DispatchUntil([&] { return done.load(); }));
        EXPECT_TRUE(stream.IsOpen());
    }
} // namespace
