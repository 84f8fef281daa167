/*
 * Checks byte streams over memory, files and standard output at their edges: seeks beyond the
 * data, short reads, full buffers, copies between streams, open modes and reopening. The memory
 * tests keep the buffer themselves, so they can compare its bytes with the position and length the
 * stream reports. Where a message is expected, a recording trace is put in place before the call
 * that raises it. File tests work in a temporary folder, and the last one runs open, failing open
 * and close through a shared lifecycle matrix.
 */
#include <VqCore/IO/GenericStreams.h>

#include "Common/RecordingTrace.h"
#include "Common/TempFolder.h"
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using VQ::IO::GenericStream;
    using VQ::IO::MemoryStream;
    using VQ::IO::OpenMode;
    using VQ::IO::SizeType;
    using SeekMode = GenericStream::SeekMode;

    //! A source that records the sizes asked for and delivers at most a fixed count per read.
    class ScriptedSource : public MemoryStream
    {
    public:
        // Built on the constructor for constant data, so the source can be read but not written.
        ScriptedSource(const void* data, SizeType length, SizeType limit)
            : MemoryStream(data, length)
            , m_limit(limit)
        {
        }
        // Logs the request before cutting it down, so the log shows what the copy wanted and not
        // what it got: with a limit of 100, a request for 256 is logged as 256 and delivers at
        // most 100.
        SizeType Read(SizeType bytes, void* buffer) override
        {
            m_asked.push_back(bytes);
            return MemoryStream::Read(std::min(bytes, m_limit), buffer);
        }
        std::vector<SizeType> m_asked;
        SizeType m_limit;
    };

    TEST(GenericStreamSeek, ComputeSeekPositionClampsBelowOnly)
    {
        char data[100] = {};
        // The arguments are buffer, capacity and current length. The length of 100 is what seeks
        // from the end count from, and the position of 10 set next is what the Current cases count
        // from.
        MemoryStream stream(data, sizeof(data), 100);
        stream.Seek(10, SeekMode::Begin);
        struct Case
        {
            VQ::IO::OffsetType m_bytes;
            SeekMode m_mode;
            SizeType m_expected;
        };
        // From position 10, -20 would give -10 and is raised to 0, while 5 from the end gives 105,
        // past the data, and is kept. The last row shows that a mode value outside the named ones
        // counts from the end: 100 + 2 = 102.
        const Case cases[] = {
            {-5, SeekMode::Begin, 0},
            {7, SeekMode::Begin, 7},
            {-20, SeekMode::Current, 0},
            {-4, SeekMode::Current, 6},
            {3, SeekMode::Current, 13},
            {5, SeekMode::End, 105},
            {-30, SeekMode::End, 70},
            {0, SeekMode::End, 100},
            {2, static_cast<SeekMode>(7), 102},
        };
        for (const Case& c : cases)
        {
            // Only computes the position and does not move the stream, so the rows do not affect
            // each other.
            EXPECT_EQ(stream.ComputeSeekPosition(c.m_bytes, c.m_mode), c.m_expected) << c.m_bytes << " mode " << static_cast<int>(c.m_mode);
        }
    }

    TEST(GenericStreamMemory, WritesStopAtCapacityAndRaiseLength)
    {
        char data[8] = {};
        MemoryStream stream(data, sizeof(data), 0);
        // The length is still 0 here: a seek may go past the length, and a write may then start
        // there.
        stream.Seek(6, SeekMode::Begin);
        // Capacity 8 less position 6 leaves room for 2 of the 5 bytes. The length then rises to 8,
        // which also takes in the six bytes that were skipped over.
        EXPECT_EQ(stream.Write(5, "abcde"), 2u);
        EXPECT_EQ(stream.GetLength(), 8u);
        EXPECT_EQ(std::string(data + 6, 2), "ab");
        stream.Seek(100, SeekMode::Begin);
        EXPECT_EQ(stream.GetCurPos(), 100u);
        // The position of 100 is kept although the capacity is 8. The room left cannot be taken as
        // a bare 8 minus 100; a position beyond the end has to count as no room, for writes and
        // reads alike.
        EXPECT_EQ(stream.Write(3, "xyz"), 0u);
        char out[4];
        EXPECT_EQ(stream.Read(4, out), 0u);
        EXPECT_EQ(stream.GetLength(), 8u);
    }

    TEST(GenericStreamMemory, ReadOnlyStreamReadsInPiecesAndRefusesWrites)
    {
        VqTest::RecordingTrace trace;
        const char data[] = "0123456789";
        // The length of 10 leaves out the literal's terminating null, so a read to the end gives
        // exactly the digits.
        MemoryStream stream(data, 10);
        char out[10];
        EXPECT_EQ(stream.Read(3, out), 3u);
        // Seven bytes remain after the first three. Asking for more than that is a short read, and
        // the next read at the end returns 0.
        EXPECT_EQ(stream.Read(100, out + 3), 7u);
        EXPECT_EQ(std::string(out, 10), "0123456789");
        EXPECT_EQ(stream.Read(1, out), 0u);
        // Going back to the start leaves room for two bytes, so the refused write below can only
        // come from the stream being read-only, not from lack of space.
        stream.Seek(0, SeekMode::Begin);
        EXPECT_EQ(stream.Write(2, "zz"), 0u);
        EXPECT_TRUE(trace.HasAssert("This memory stream is not writable!"));
        EXPECT_EQ(std::string(data), "0123456789");
        // The arguments are byte count, buffer and offset: two bytes from offset 4 give "45".
        EXPECT_EQ(stream.ReadAtOffset(2, out, 4), 2u);
        EXPECT_EQ(std::string(out, 2), "45");

        // Without memory the stream is closed and moves no bytes, whatever sizes it was given.
        MemoryStream closed(nullptr, 16, 8);
        EXPECT_FALSE(closed.IsOpen());
        EXPECT_EQ(closed.Read(4, out), 0u);
        EXPECT_EQ(closed.Write(4, "abcd"), 0u);
    }

    TEST(GenericStreamCopy, BaseCopyMakesOnePassPerStarted256Bytes)
    {
        std::vector<char> source(600);
        for (std::size_t i = 0; i < source.size(); ++i)
        {
            source[i] = static_cast<char>(i);
        }
        // Each read delivers at most 100 bytes: the copy does not retry, it just makes its fixed passes.
        ScriptedSource input(source.data(), source.size(), 100);
        std::vector<char> target(1000);
        MemoryStream output(target.data(), target.size(), 0);
        // The qualified name skips virtual dispatch, so this runs the base class copy even though
        // the target is a memory stream. The 600 bytes are asked for as 256, 256 and 88; the
        // source delivers 100, 100 and 88, which makes 288. A caller has to check the returned
        // count, because a short source read is not made up for later.
        EXPECT_EQ(output.GenericStream::WriteFromStream(600, &input), 288u);
        EXPECT_EQ(input.m_asked, (std::vector<SizeType>{256, 256, 88}));
        EXPECT_EQ(std::vector<char>(target.begin(), target.begin() + 100), std::vector<char>(source.begin(), source.begin() + 100));
    }

    TEST(GenericStreamCopy, MemoryStreamReadsOnceIntoItsBuffer)
    {
        VqTest::RecordingTrace trace;
        const char source[] = "abcdefghij";
        ScriptedSource input(source, 10, 100);
        char target[6] = {};
        MemoryStream output(target, sizeof(target), 0);
        output.Seek(2, SeekMode::Begin);
        // Six bytes of buffer from position 2 leave room for 4, and only those 4 are asked of the
        // source. It is therefore not read further than the target can take.
        EXPECT_EQ(output.WriteFromStream(10, &input), 4u);
        EXPECT_EQ(input.m_asked, (std::vector<SizeType>{4}));
        EXPECT_EQ(std::string(target + 2, 4), "abcd");
        EXPECT_EQ(output.GetLength(), 6u);
        // With the buffer full, the source is not read at all, which is why the log still has one
        // entry.
        EXPECT_EQ(output.WriteFromStream(10, &input), 0u);
        EXPECT_EQ(input.m_asked.size(), 1u);
        // The target is full by now, so the returned 0 says little by itself; the recorded assert
        // shows that the null input was noticed.
        EXPECT_EQ(output.WriteFromStream(4, nullptr), 0u);
        EXPECT_TRUE(trace.HasAssert("Cannot copy from a null input stream."));
    }

    TEST(GenericStreamCopy, MemoryStreamCopyFromItselfMovesNothing)
    {
        // Reading from itself advances the offset once and the write would advance it again:
        // the length would then claim bytes past the end of the caller's buffer.
        VqTest::RecordingTrace trace;
        char data[16] = "0123456789abcde";
        // Position 0 and a full length of 16 mean there are bytes to read and room to write, so
        // the 0 returned comes from the check for the same stream. Without it, the read would move
        // the position to 16 and the write on to 32, twice the buffer.
        MemoryStream stream(data, sizeof(data), sizeof(data));
        EXPECT_EQ(stream.WriteFromStream(sizeof(data), &stream), 0u);
        EXPECT_TRUE(trace.HasAssert("Can't write and read from the same stream."));
        EXPECT_EQ(stream.GetCurPos(), 0u);
        EXPECT_EQ(stream.GetLength(), sizeof(data));
        EXPECT_EQ(std::string(data), "0123456789abcde");
    }

    TEST(GenericStreamSeek, ForwardSeekPastTheLargestPositionStaysThere)
    {
        // A position that wrapped round would point back into the data and read it again.
        char data[16] = "0123456789abcde";
        MemoryStream stream(data, sizeof(data), sizeof(data));
        // The offset type cannot hold the largest position, so it takes several seeks to get
        // there. With 64-bit types, two of them reach 2^64 - 2, and 3 more would wrap round to 1,
        // inside the data. The position has to stop at the maximum instead.
        const VQ::IO::OffsetType largest = std::numeric_limits<VQ::IO::OffsetType>::max();
        stream.Seek(largest, SeekMode::Begin);
        stream.Seek(largest, SeekMode::Current);
        stream.Seek(3, SeekMode::Current);
        EXPECT_EQ(stream.GetCurPos(), std::numeric_limits<SizeType>::max());
        char out[4];
        EXPECT_EQ(stream.Read(sizeof(out), out), 0u);
        // The lowest offset has no positive counterpart in its own type, so simply negating it
        // would overflow. It still has to end at 0, like any other seek to before the start.
        EXPECT_EQ(stream.ComputeSeekPosition(std::numeric_limits<VQ::IO::OffsetType>::min(), SeekMode::End), 0u);
    }

    TEST(GenericStreamOpenMode, ModeStringsRoundTrip)
    {
        struct Case
        {
            const char* m_text;
            OpenMode m_mode;
            const char* m_back;
        };
        // The text that comes back is a normalised form, not always the one that went in. Reading
        // is always binary, even for "rt", and "r" wins over "w" in "rwt". For writing, "bwtb"
        // sets both Binary and Text, and binary wins on the way back. "w+" names neither, so
        // neither flag is set.
        const Case cases[] = {
            {"r", OpenMode::Read | OpenMode::Binary, "rb"},
            {"rt", OpenMode::Read | OpenMode::Binary, "rb"},
            {"rwt", OpenMode::Read | OpenMode::Binary, "rb"},
            {"r+t", OpenMode::Read | OpenMode::Binary | OpenMode::Update, "r+b"},
            {"wt", OpenMode::Write | OpenMode::Text, "wt"},
            {"w+", OpenMode::Write | OpenMode::Update, "w+"},
            {"a+b", OpenMode::Append | OpenMode::Update | OpenMode::Binary, "a+b"},
            {"bwtb", OpenMode::Write | OpenMode::Binary | OpenMode::Text, "wb"},
            {"xyz", OpenMode::Invalid, ""},
        };
        VqTest::RecordingTrace trace;
        for (const Case& c : cases)
        {
            EXPECT_EQ(VQ::IO::GetOpenModeFromStringMode(c.m_text), c.m_mode) << c.m_text;
            EXPECT_STREQ(VQ::IO::GetStringModeFromOpenMode(c.m_mode), c.m_back) << c.m_text;
        }
        // The invalid row may already have left an error in the trace. Clearing it makes the exact
        // comparison below cover just the next call.
        trace.Clear();
        // Binary alone says nothing about reading, writing or appending, so no mode string fits
        // it.
        EXPECT_STREQ(VQ::IO::GetStringModeFromOpenMode(OpenMode::Binary), "");
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{"FileIO: A bad open mode was sent to GetStringModeFromOpenMode()"}));
    }

    class GenericStreamFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A writable array and not a pointer to a literal, because mkdtemp fills in the X
            // characters in place. Each test gets a folder of its own.
            char pattern[] = "/tmp/vqgenericstreamXXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_folder = pattern;
        }
        void TearDown() override { std::filesystem::remove_all(m_folder); }
        std::string m_folder;
    };

    TEST_F(GenericStreamFile, NativeFlagsDependOnExistence)
    {
        const std::string existing = m_folder + "/existing.txt";
        std::ofstream(existing) << "x";
        const std::string missing = m_folder + "/missing.txt";
        struct Case
        {
            const char* m_mode;
            int m_whenExists;
            int m_whenMissing;
        };
        // For the "w" and "a" modes the two columns differ by 0x20, as in 0x44 and 0x64; for the
        // "r" modes they are equal, so a missing file makes no difference there.
        const Case cases[] = {
            {"r", 0x01, 0x01}, {"r+", 0x02, 0x02}, {"w", 0x44, 0x64}, {"w+b", 0x42, 0x62}, {"a", 0x0C, 0x2C}, {"a+t", 0x0A, 0x2A},
        };
        for (const Case& c : cases)
        {
            const OpenMode mode = VQ::IO::GetOpenModeFromStringMode(c.m_mode);
            EXPECT_EQ(VQ::IO::TranslateOpenModeToSystemFileMode(existing.c_str(), mode), c.m_whenExists) << c.m_mode;
            // Translating a mode must not create the file, since the later rows count on it still
            // being missing.
            EXPECT_EQ(VQ::IO::TranslateOpenModeToSystemFileMode(missing.c_str(), mode), c.m_whenMissing) << c.m_mode;
        }
        // This is the 0x64 that "w" gives for a missing file, with 0x80 added for CreatePath.
        EXPECT_EQ(VQ::IO::TranslateOpenModeToSystemFileMode(missing.c_str(), OpenMode::Write | OpenMode::CreatePath), 0xE4);
    }

    TEST_F(GenericStreamFile, WritesReopensAndReads)
    {
        const std::string path = m_folder + "/sub/dir/file.bin";
        // Neither "sub" nor "dir" exists yet, so the open depends on CreatePath to make them.
        VQ::IO::SystemFileStream stream(path.c_str(), OpenMode::Write | OpenMode::Binary | OpenMode::CreatePath);
        ASSERT_TRUE(stream.IsOpen());
        EXPECT_EQ(stream.Write(5, "hello"), 5u);
        EXPECT_STREQ(stream.GetFilename(), path.c_str());
        stream.Close();
        EXPECT_FALSE(stream.IsOpen());

        // The same stream object is used again, and this open replaces its earlier mode.
        ASSERT_TRUE(stream.Open(path.c_str(), OpenMode::Read));
        EXPECT_EQ(stream.GetLength(), 5u);
        char out[5];
        EXPECT_EQ(stream.ReadAtOffset(3, out, 2), 3u);
        EXPECT_EQ(std::string(out, 3), "llo");
        // Reopening takes the path and mode of the latest open. The read has moved about in the
        // file, yet the position starts again at 0, and the mode is still Read and not the Write
        // of the first open.
        ASSERT_TRUE(stream.ReOpen());
        EXPECT_EQ(stream.GetCurPos(), 0u);
        EXPECT_EQ(stream.GetModeFlags(), OpenMode::Read);

        // "r+" never creates.
        VQ::IO::SystemFileStream missing((m_folder + "/none").c_str(), VQ::IO::GetOpenModeFromStringMode("r+"));
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_FALSE(std::filesystem::exists(m_folder + "/none"));
    }

    TEST_F(GenericStreamFile, AFailedOpenLeavesNoEarlierFileToWriteOver)
    {
        // A path the file cannot take (none, or longer than a file name may be) left the earlier
        // file's name in place: the open or a later reopen then wrote over that file.
        const std::string kept = m_folder + "/kept.txt";
        // 1100 characters in a single path part, well over the 255 bytes that common file systems
        // allow.
        const std::string tooLong = m_folder + "/" + std::string(1100, 'n');
        // The cast gives both list elements the same type; a bare nullptr next to a const char*
        // would not let the list's type be deduced.
        for (const char* refused : {static_cast<const char*>(nullptr), tooLong.c_str()})
        {
            // Restores the content for each round. The temporary stream is destroyed at the end of
            // the statement, which closes the file before it is opened again below.
            std::ofstream(kept) << "precious";
            VQ::IO::SystemFileStream stream(kept.c_str(), OpenMode::Read);
            ASSERT_TRUE(stream.IsOpen());
            // Asks for Write on purpose: if the earlier path were still used, the file would be
            // emptied and the size check of 8 bytes, the length of "precious", would fail.
            EXPECT_FALSE(stream.Open(refused, OpenMode::Write));
            EXPECT_FALSE(stream.IsOpen());
            // The failed open must also have dropped the old path, otherwise this call would find
            // a file to open again.
            EXPECT_FALSE(stream.ReOpen());
            EXPECT_FALSE(stream.IsOpen());
            EXPECT_EQ(std::filesystem::file_size(kept), 8u) << (refused ? "too long" : "no path");
        }
    }

    TEST_F(GenericStreamFile, ReOpenWithoutModeFails)
    {
        VqTest::RecordingTrace trace;
        const std::string path = m_folder + "/bare.txt";
        std::ofstream(path) << "abc";
        // The stream takes over a file that was opened with native flags, so it has never been
        // given an OpenMode to reopen with.
        VQ::IO::SystemFileStream stream(VQ::IO::SystemFile(path.c_str(), VQ::IO::SystemFile::OpenReadOnly));
        ASSERT_TRUE(stream.IsOpen());
        EXPECT_FALSE(stream.ReOpen());
        // A failed reopen does not keep the earlier file open: the stream ends up closed.
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_TRUE(trace.HasAssert("File must have been opened at least once with valid OpenMode flags in order to be reopened"));
    }

    TEST(GenericStreamStdout, RefusesSeekAndRead)
    {
        VqTest::RecordingTrace trace;
        VQ::IO::StdoutStream stream;
        // Writes zero bytes, so the test adds nothing to its own output.
        EXPECT_EQ(stream.Write(0, ""), 0u);
        EXPECT_STREQ(stream.GetFilename(), "<stdout>");
        EXPECT_EQ(stream.GetModeFlags(), OpenMode::Write);
        stream.Seek(1, SeekMode::Begin);
        char byte;
        EXPECT_EQ(stream.Read(1, &byte), 0u);
        // Compares the whole list, so the seek and the read must raise one assert each, in this
        // order, and the calls before them none.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{"Cannot seek in stdout stream", "The stdout file handle cannot be read from"}));
    }
} // namespace

namespace
{
    TEST(SystemFileStreamMatrix, OpenAndCloseInEveryOrderLeaveOneOpenFileOrNone)
    {
        VqTest::TempFolder folder;
        const std::string path = (folder.Path() / "data.bin").string();
        {
            std::ofstream(path, std::ios::binary) << "0123456789";
        }
        // The parent folder does not exist and the mode has no CreatePath, so this open fails
        // every time.
        const std::string missing = (folder.Path() / "missing" / "data.bin").string();
        using VQ::IO::SystemFileStream;
        VqTest::LifecycleCalls<SystemFileStream> calls;
        calls.make = [] { return std::make_unique<SystemFileStream>(); };
        // The callbacks hold the paths by reference, so both strings have to outlive the matrix
        // run at the end of the test.
        calls.start = [&](SystemFileStream& stream) { return stream.Open(path.c_str(), VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary); };
        calls.failingStart = [&](SystemFileStream& stream)
        { return stream.Open(missing.c_str(), VQ::IO::OpenMode::Read | VQ::IO::OpenMode::Binary); };
        calls.stop = [](SystemFileStream& stream) { stream.Close(); };
        // Describes the stream as text from what can be seen outside: name, length and first byte.
        // After a good open it reads "open at", the path, then "10 bytes, first 0".
        calls.state = [](SystemFileStream& stream)
        {
            if (!stream.IsOpen())
            {
                return std::string("closed");
            }
            char first = 0;
            // Going to the start first makes the text independent of earlier reads; otherwise the
            // second call on the same open file would report "1" as the first byte.
            stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
            const auto read = stream.Read(1, &first);
            return "open at " + std::string(stream.GetFilename()) + ", " + std::to_string(stream.GetLength()) + " bytes, first " +
                (read == 1 ? std::string(1, first) : std::string("none"));
        };
        VqTest::RunLifecycleMatrix(calls);
    }
} // namespace
