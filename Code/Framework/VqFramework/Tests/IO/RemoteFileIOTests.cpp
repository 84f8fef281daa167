/*
 * Runs RemoteFileIO against a peer that serves file contents supplied by the test and logs the
 * request frames it receives, so a test can check both the bytes returned and the traffic they
 * cost. A test usually starts with Open, which puts a file on the peer and clears the log, then
 * works on the handle and compares the log with a list of frame types or sizes. Some frames are
 * one way, so the log is complete only after an answered exchange (Sent) or an explicit wait.
 * Scripted answers replace the peer's own where a failure or short count is needed.
 */
#include <VqFramework/IO/LocalFileIO.h>
#include <VqFramework/IO/RemoteFileIO.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/FileServingPeer.h>
#include <Tests/Support/MessageContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RemoteFileIOTests
{
    using namespace VqFramework::AssetSystem;
    using VQ::IO::OpenMode;
    using VQ::IO::RemoteFileIO;
    using VQ::IO::ResultCode;
    using VQ::IO::SeekType;
    using VqFrameworkTest::FileServingPeer;
    using Bytes = FileServingPeer::Bytes;

    using VqFrameworkTest::Pattern;

    // Expected logs are written as lists of these numbers in sending order, and the scripted
    // answers compare them with the type in a frame's header.
    constexpr VQ::u32 ReadType = FileReadRequest::MessageType;
    constexpr VQ::u32 SizeType = FileSizeRequest::MessageType;
    constexpr VQ::u32 SeekRequestType = FileSeekRequest::MessageType;
    constexpr VQ::u32 WriteType = FileWriteRequest::MessageType;

    // Members are destroyed in reverse order of declaration, so the file IO goes first, while the
    // peer, the trace and the message context it may still use are alive.
    class RemoteFileIOTest : public ::testing::Test
    {
    protected:
        // A fatal failure here makes gtest skip the test body, so no test runs its expectations
        // without a connection.
        void SetUp() override { ASSERT_TRUE(m_peer.Connected()); }

        // The file must be on the peer before the open request arrives. The log is cleared
        // afterwards, so a test's expectations start with the first operation after the open. A
        // failed open is recorded but does not end the test.
        VQ::IO::HandleType Open(const char* path, Bytes content, OpenMode mode = OpenMode::Read | OpenMode::Binary)
        {
            m_peer.AddFile(path, std::move(content));
            VQ::IO::HandleType handle = 0;
            EXPECT_EQ(m_fileIO.Open(path, mode, handle), ResultCode::Success);
            m_peer.ClearLog();
            return handle;
        }

        //! The frame types sent since the log was cleared, once every one of them has been
        //! handled: one-way frames are not answered, but an exchange is answered after them.
        std::vector<VQ::u32> Sent()
        {
            // No test adds a file called "settle", so the answer is false. The query's own frame
            // is then the last in the log and is taken off the returned copy; the peer's log keeps
            // it until the next ClearLog.
            EXPECT_FALSE(m_fileIO.Exists("settle"));
            std::vector<VQ::u32> types = m_peer.Types();
            types.pop_back();
            return types;
        }

        // Collects the sizes asked for, not the sizes delivered: a request for 10 bytes at the end
        // of the file still counts as 10.
        std::vector<VQ::u64> ReadSizes()
        {
            std::vector<VQ::u64> sizes;
            for (const FileReadRequest& request : m_peer.Requests<FileReadRequest>())
            {
                sizes.push_back(request.m_bytesToRead);
            }
            return sizes;
        }

        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
        FileServingPeer m_peer;
        RemoteFileIO m_fileIO;
    };

    // The first read goes straight to the peer for the 10 bytes asked for, then a second request
    // fills the cache from byte 10 on. The size query between them gives the read ahead its bound.
    TEST_F(RemoteFileIOTest, FirstReadFillsTheCacheAndLaterSmallReadsUseIt)
    {
        const Bytes content = Pattern(300000);
        const VQ::IO::HandleType handle = Open("big.bin", content);
        Bytes buffer(10);
        VQ::u64 bytesRead = 0;
        EXPECT_EQ(m_fileIO.Read(handle, buffer.data(), 10, true, &bytesRead), ResultCode::Success);
        EXPECT_EQ(bytesRead, 10u);
        EXPECT_EQ(buffer, Bytes(content.begin(), content.begin() + 10));
        EXPECT_EQ(m_peer.Types(), (std::vector<VQ::u32>{ ReadType, SizeType, ReadType }));
        // After 10 of 300000 bytes, 299990 remain, more than one fill takes, so the fill is the
        // full 262144 bytes (256 KiB) and covers bytes 10 to 262153.
        EXPECT_EQ(ReadSizes(), (std::vector<VQ::u64>{ 10, 262144 }));

        m_peer.ClearLog();
        EXPECT_EQ(m_fileIO.Read(handle, buffer.data(), 10, true, &bytesRead), ResultCode::Success);
        EXPECT_EQ(buffer, Bytes(content.begin() + 10, content.begin() + 20));
        // Bytes 10 to 19 come from the cache, so not even a one-way frame may have been sent; Sent
        // waits for those before the log is judged.
        EXPECT_TRUE(Sent().empty());

        // The read ahead stops at the end of the file.
        EXPECT_EQ(m_fileIO.Seek(handle, 290000, SeekType::SeekFromStart), ResultCode::Success);
        m_peer.ClearLog();
        // Position 290000 lies beyond the cached bytes, so this repeats the direct read and the
        // fill.
        EXPECT_EQ(m_fileIO.Read(handle, buffer.data(), 10, true, &bytesRead), ResultCode::Success);
        EXPECT_EQ(buffer, Bytes(content.begin() + 290000, content.begin() + 290010));
        // The direct read ends at 290010, and 300000 - 290010 = 9990 bytes are left for the fill.
        EXPECT_EQ(ReadSizes(), (std::vector<VQ::u64>{ 10, 9990 }));
    }

    // A short read can mean the end of the file or a failure, and only the result code tells them
    // apart. With code 0, four of ten bytes are a success unless the caller asked to fail on
    // fewer; with code 1 they are an error either way.
    TEST_F(RemoteFileIOTest, AReadTheProcessorFailsIsNoEndOfFile)
    {
        struct Case
        {
            const char* m_name;
            VQ::u32 m_code;
            bool m_failOnFewer;
            ResultCode m_result;
        };
        // Four bytes of the ten asked for; the file holds a hundred.
        const Case cases[] = {
            { "failed, fewer allowed", 1, false, ResultCode::Error },
            { "failed, fail on fewer", 1, true, ResultCode::Error },
            { "at the end, fewer allowed", 0, false, ResultCode::Success },
            { "at the end, fail on fewer", 0, true, ResultCode::Error },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const VQ::IO::HandleType handle = Open("f.bin", Pattern(100));
            // The counter is shared because the callable may be copied and its call operator is
            // const; with a counter captured by value the lambda could not count its calls.
            auto answered = std::make_shared<int>(0);
            m_peer.SetOverride(
                [answered, code = c.m_code](VqFrameworkTest::LoopbackPeer& peer, const FileServingPeer::Header& header, const Bytes&)
                {
                    // Returning false declines the frame, so that only reads get the scripted
                    // answer.
                    if (header.m_type != ReadType)
                    {
                        return false;
                    }
                    // Four bytes, then nothing: a short read with the code of the case.
                    const Bytes data = Pattern(*answered == 0 ? 4 : 0);
                    // The code of the case travels with the first answer alone. A later read gets
                    // no bytes and code 0, so an error has to be remembered from the first answer.
                    peer.Answer(header, FileReadResponse(*answered == 0 ? code : 0u, data.empty() ? nullptr : data.data(), data.size()));
                    ++*answered;
                    return true;
                });
            Bytes buffer(10);
            VQ::u64 bytesRead = 0;
            EXPECT_EQ(m_fileIO.Read(handle, buffer.data(), 10, c.m_failOnFewer, &bytesRead), c.m_result);
            // The count is reported even when the read returns Error, so a caller can tell how
            // much of its buffer was filled.
            EXPECT_EQ(bytesRead, 4u);
            // Removed before the next case, which installs a new override with its own counter at
            // 0.
            m_peer.SetOverride({});
            m_fileIO.Close(handle);
        }
    }

    // Reading 10 of 100 bytes leaves 10 to 99 buffered. Tell and a seek to 50 are then answered
    // locally, although the peer's own position is elsewhere.
    TEST_F(RemoteFileIOTest, TellAndSeeksInsideTheBufferCostNoRequest)
    {
        const Bytes content = Pattern(100);
        const VQ::IO::HandleType handle = Open("small.bin", content);
        Bytes buffer(60, 0);
        EXPECT_EQ(m_fileIO.Read(handle, buffer.data(), 10), ResultCode::Success);
        m_peer.ClearLog();

        VQ::u64 offset = 0;
        EXPECT_EQ(m_fileIO.Tell(handle, offset), ResultCode::Success);
        EXPECT_EQ(offset, 10u);
        EXPECT_EQ(m_fileIO.Seek(handle, 50, SeekType::SeekFromStart), ResultCode::Success);
        EXPECT_TRUE(Sent().empty());

        // The second round repeats the first after the buffer has been read to its end. It again
        // costs one request of 10 bytes, so the buffered bytes must survive being consumed;
        // otherwise all 60 would be asked for.
        for (bool failOnFewer : { false, true })
        {
            SCOPED_TRACE(failOnFewer);
            EXPECT_EQ(m_fileIO.Seek(handle, 50, SeekType::SeekFromStart), ResultCode::Success);
            m_peer.ClearLog();
            VQ::u64 bytesRead = 0;
            // From position 50 the buffer supplies 50 bytes. The 10 still missing are asked for
            // once and yield nothing, so the count is 50 and failOnFewer decides the result.
            EXPECT_EQ(m_fileIO.Read(handle, buffer.data(), 60, failOnFewer, &bytesRead), failOnFewer ? ResultCode::Error : ResultCode::Success);
            EXPECT_EQ(bytesRead, 50u);
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 50), Bytes(content.begin() + 50, content.end()));
            EXPECT_EQ(ReadSizes(), std::vector<VQ::u64>{ 10 });
        }

        // The end of the buffered bytes is reached without a request too.
        EXPECT_EQ(m_fileIO.Seek(handle, 0, SeekType::SeekFromStart), ResultCode::Success);
        // Position 0 lies before the buffer, so this read starts anew and buffers 10 to 99 again
        // for the checks that follow.
        EXPECT_EQ(m_fileIO.Read(handle, buffer.data(), 10), ResultCode::Success);
        m_peer.ClearLog();
        // The target is 100, one past the last buffered byte, which still counts as inside the
        // buffer.
        EXPECT_EQ(m_fileIO.Seek(handle, 0, SeekType::SeekFromEnd), ResultCode::Success);
        EXPECT_EQ(m_fileIO.Tell(handle, offset), ResultCode::Success);
        EXPECT_EQ(offset, 100u);
        EXPECT_TRUE(m_fileIO.Eof(handle));
        EXPECT_TRUE(Sent().empty());
    }

    TEST_F(RemoteFileIOTest, SeeksOutsideTheBufferAreClampedAndSent)
    {
        const Bytes content = Pattern(100);
        const VQ::IO::HandleType handle = Open("small.bin", content);
        Bytes buffer(10);
        EXPECT_EQ(m_fileIO.Read(handle, buffer.data(), 5), ResultCode::Success); // buffers 5..99
        struct Case
        {
            const char* m_name;
            VQ::s64 m_offset;
            SeekType m_type;
            VQ::u64 m_position;
            bool m_sent;
            bool m_pastTheEnd;
        };
        // The cases form a chain and their order matters. The first seeks to 2 and its follow-up
        // read of 3 bytes moves on to 5, which is why the relative seek of 40 ends at 45. The last
        // gives 100 - 30 = 70.
        const Case cases[] = {
            { "before the buffer", 2, SeekType::SeekFromStart, 2, true, false },
            { "relative, inside", 40, SeekType::SeekFromCurrent, 45, false, false },
            { "past the end", 500, SeekType::SeekFromStart, 100, false, true },
            { "from the end, negative", -30, SeekType::SeekFromEnd, 70, false, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_peer.ClearLog();
            m_trace.Clear();
            EXPECT_EQ(m_fileIO.Seek(handle, c.m_offset, c.m_type), ResultCode::Success);
            VQ::u64 offset = 0;
            EXPECT_EQ(m_fileIO.Tell(handle, offset), ResultCode::Success);
            EXPECT_EQ(offset, c.m_position);
            // Sent has to run before the seek requests are inspected, since it waits for one-way
            // frames to reach the log.
            EXPECT_EQ(Sent(), c.m_sent ? std::vector<VQ::u32>{ SeekRequestType } : std::vector<VQ::u32>{});
            const auto seeks = m_peer.Requests<FileSeekRequest>();
            ASSERT_EQ(seeks.size(), c.m_sent ? 1u : 0u);
            if (c.m_sent)
            {
                EXPECT_EQ(seeks[0].m_seekMode, 0u);
                // The frame carries the same position that Tell reports, so both sides agree on
                // where the next read starts.
                EXPECT_EQ(seeks[0].m_offset, static_cast<VQ::s64>(c.m_position));
                // The next read refills the buffer from the new position.
                EXPECT_EQ(m_fileIO.Read(handle, buffer.data(), 3), ResultCode::Success);
                EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), Bytes(content.begin() + 2, content.begin() + 5));
            }
            // The trace is cleared for each case, so the message must come from this seek: it is
            // expected for the clamp from 500 to 100 and must be absent for the others.
            EXPECT_EQ(m_trace.Printed().find("seek to a position after the end of a file!") != std::string::npos, c.m_pastTheEnd);
        }

        // A position before the start of the file is refused and leaves the position where it was; it is not
        // taken for one past the end.
        struct Refused
        {
            VQ::s64 m_offset;
            SeekType m_type;
        };
        // The targets are -1, 60 - 200 = -140 and 100 - 101 = -1. Unlike positions past the end,
        // they are not clamped.
        const Refused before[] = { { -1, SeekType::SeekFromStart }, { -200, SeekType::SeekFromCurrent }, { -101, SeekType::SeekFromEnd } };
        for (const Refused& r : before)
        {
            SCOPED_TRACE(r.m_offset);
            // Puts the position back to 60, so that the relative case has a known start and an
            // unchanged position can be recognised.
            ASSERT_EQ(m_fileIO.Seek(handle, 60, SeekType::SeekFromStart), ResultCode::Success);
            m_peer.ClearLog();
            EXPECT_EQ(m_fileIO.Seek(handle, r.m_offset, r.m_type), ResultCode::Error);
            VQ::u64 offset = 0;
            EXPECT_EQ(m_fileIO.Tell(handle, offset), ResultCode::Success);
            EXPECT_EQ(offset, 60u);
            EXPECT_EQ(m_peer.Requests<FileSeekRequest>().size(), 0u);
        }
        // 100 - 100 = 0 is the lowest position accepted, one above the refused -101.
        EXPECT_EQ(m_fileIO.Seek(handle, -100, SeekType::SeekFromEnd), ResultCode::Success) << "the very start is a position";

        // The value 7 names no seek type and is refused. The message shows handle 1, that of the
        // one file this test opens.
        EXPECT_EQ(m_fileIO.Seek(handle, 1, static_cast<SeekType>(7)), ResultCode::Error);
        EXPECT_TRUE(m_trace.Saw("RemoteFileIO::Seek(fileHandle=1, offset=1, type=Unknown) unknown seektype. return Error"));
    }

    // The single size frame relies on both Size calls falling within the same half second.
    TEST_F(RemoteFileIOTest, SizeIsAskedForAtMostOnceInHalfASecondUntilAWrite)
    {
        const VQ::IO::HandleType handle = Open("w.bin", Pattern(20), OpenMode::Read | OpenMode::Update | OpenMode::Write);
        VQ::u64 size = 0;
        EXPECT_EQ(m_fileIO.Size(handle, size), ResultCode::Success);
        EXPECT_EQ(m_fileIO.Size(handle, size), ResultCode::Success);
        EXPECT_EQ(size, 20u);
        EXPECT_EQ(m_peer.Types(), std::vector<VQ::u32>{ SizeType });

        Bytes buffer(10);
        EXPECT_EQ(m_fileIO.Read(handle, buffer.data(), 10), ResultCode::Success); // buffers 10..19
        m_peer.ClearLog();
        const Bytes extra = Pattern(15);
        VQ::u64 written = 0;
        EXPECT_EQ(m_fileIO.Write(handle, extra.data(), extra.size(), &written), ResultCode::Success);
        EXPECT_EQ(written, 15u);
        // The fill moved the peer's position to 20 while the caller stands at 10. The seek back to
        // 10 must precede the write, or the data would land behind the old contents.
        EXPECT_EQ(m_peer.Types(), (std::vector<VQ::u32>{ SeekRequestType, WriteType }));
        EXPECT_EQ(m_peer.Requests<FileSeekRequest>()[0].m_offset, 10);

        // The write extended the file; the refreshed size follows it.
        m_peer.ClearLog();
        // Position 10 + 15 = 25 equals the new size. Eof already fetches that size, so the Size
        // call below adds no second frame.
        EXPECT_TRUE(m_fileIO.Eof(handle));
        EXPECT_EQ(m_fileIO.Size(handle, size), ResultCode::Success);
        EXPECT_EQ(size, 25u);
        EXPECT_EQ(m_peer.Types(), std::vector<VQ::u32>{ SizeType });
        VQ::u64 offset = 0;
        EXPECT_EQ(m_fileIO.Tell(handle, offset), ResultCode::Success);
        EXPECT_EQ(offset, 25u);
        // The first 10 old bytes stay and the write replaces 10 to 19 and adds five more, 25 in
        // all.
        Bytes expected = Pattern(10);
        expected.insert(expected.end(), extra.begin(), extra.end());
        EXPECT_EQ(m_peer.File("w.bin"), expected);

        // A write without a count is sent one way and moves the position by its size.
        m_peer.ClearLog();
        EXPECT_EQ(m_fileIO.Write(handle, extra.data(), 5), ResultCode::Success);
        EXPECT_EQ(m_fileIO.Tell(handle, offset), ResultCode::Success);
        EXPECT_EQ(offset, 30u);
        // Nothing answers a one-way write, so the log may be read only after the frame has
        // arrived. No seek precedes it, because the earlier write left both positions at 25.
        ASSERT_TRUE(m_peer.WaitForRequests(1));
        EXPECT_EQ(m_peer.Types(), std::vector<VQ::u32>{ WriteType });
    }

    // The peer answers an 8-byte write with code 1 and a count of 2. The call still returns
    // Success; the failure shows in the trace, and the count tells the caller how far the write
    // got.
    TEST_F(RemoteFileIOTest, AnsweredWriteSucceedsWithTheReportedCount)
    {
        const VQ::IO::HandleType handle = Open("w.bin", {}, OpenMode::Write);
        m_peer.SetOverride(
            [](VqFrameworkTest::LoopbackPeer& peer, const FileServingPeer::Header& header, const Bytes&)
            {
                if (header.m_type != WriteType)
                {
                    return false;
                }
                peer.Answer(header, FileWriteResponse(1, 2));
                return true;
            });
        const Bytes data = Pattern(8);
        VQ::u64 written = 0;
        EXPECT_EQ(m_fileIO.Write(handle, data.data(), data.size(), &written), ResultCode::Success);
        EXPECT_EQ(written, 2u);
        EXPECT_NE(m_trace.Printed().find("RemoteFileIO::Write(fileHandle=1, size=8) sync write request failed"), std::string::npos);
        VQ::u64 offset = 0;
        EXPECT_EQ(m_fileIO.Tell(handle, offset), ResultCode::Success);
        // The position follows the reported 2 bytes, not the 8 asked for.
        EXPECT_EQ(offset, 2u);
    }

    // Each operation looks up the handle's cache first and ends with Error when there is none, so
    // no frame reaches the peer for such a handle.
    TEST_F(RemoteFileIOTest, HandlesWithoutACacheAreReported)
    {
        VQ::u64 offset = 0;
        EXPECT_EQ(m_fileIO.Tell(42, offset), ResultCode::Error);
        EXPECT_EQ(m_fileIO.Seek(42, 0, SeekType::SeekFromStart), ResultCode::Error);
        VQ::u8 byte = 0;
        EXPECT_EQ(m_fileIO.Read(42, &byte, 1), ResultCode::Error);
        EXPECT_TRUE(m_trace.Saw("RemoteFileIO::GetCache(fileHandle=42) Missing! Did something go wrong with open?"));
        EXPECT_TRUE(Sent().empty());

        // A closed handle loses its cache.
        const VQ::IO::HandleType handle = Open("c.bin", Pattern(3));
        EXPECT_EQ(m_fileIO.Close(handle), ResultCode::Success);
        // Cleared so that the single assert counted below belongs to the Tell on the closed
        // handle.
        m_trace.Clear();
        EXPECT_EQ(m_fileIO.Tell(handle, offset), ResultCode::Error);
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
    }

    // Without an inner file IO the alias calls return null or false. With one, names and paths
    // keep their alias instead of being expanded to /tmp.
    TEST_F(RemoteFileIOTest, AliasOperationsNeedAnAliasFileIO)
    {
        EXPECT_EQ(m_fileIO.GetAlias("@products@"), nullptr);
        char resolved[32] = "";
        EXPECT_FALSE(m_fileIO.ResolvePath("@products@/a", resolved, sizeof(resolved)));

        RemoteFileIO withAliases(VQStd::make_unique<VQ::IO::LocalFileIO>());
        withAliases.SetAlias("@products@", "/tmp");
        const char* alias = "@products@";
        // Compares pointers, not text: the very name passed in comes back.
        EXPECT_EQ(withAliases.GetAlias(alias), alias);
        EXPECT_TRUE(withAliases.ResolvePath("@products@/a", resolved, sizeof(resolved)));
        EXPECT_STREQ(resolved, "@products@/a");
        // The path has 12 characters and needs 13 bytes with its terminator, so a buffer of 12 is
        // refused.
        EXPECT_FALSE(withAliases.ResolvePath("@products@/a", resolved, 12));
        VQ::IO::FixedMaxPath path;
        EXPECT_TRUE(withAliases.ReplaceAlias(path, VQ::IO::PathView("@products@/b")));
        EXPECT_STREQ(path.c_str(), "@products@/b");
        EXPECT_TRUE(withAliases.ConvertToAlias(path, VQ::IO::PathView("/tmp/c")));
        EXPECT_STREQ(path.c_str(), "@products@/c");
        EXPECT_TRUE(withAliases.RTTI_IsTypeOf(VQ::IO::NetworkFileIO::RTTI_Type()));
    }
} // namespace RemoteFileIOTests
