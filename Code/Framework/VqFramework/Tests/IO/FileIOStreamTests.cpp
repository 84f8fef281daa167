#include <VqFramework/IO/LocalFileIO.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VQ::IO::FileIOStream;
    using VQ::IO::OpenMode;

    class FileIOStreamTests : public ::testing::Test
    {
    protected:
        void SetUp() override { VQ::IO::FileIOBase::SetInstance(&m_fileIO); }
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
    };

    TEST_F(FileIOStreamTests, WritesReadsAndSeeks)
    {
        const std::string path = m_temp.Path("stream.bin");
        {
            FileIOStream out(path.c_str(), OpenMode::Write | OpenMode::Binary);
            ASSERT_TRUE(out.IsOpen());
            EXPECT_TRUE(out.CanWrite());
            EXPECT_FALSE(out.CanRead());
            EXPECT_EQ(out.Write(6, "abcdef"), 6u);
            EXPECT_EQ(std::string(out.GetFilename()), path);
        }
        FileIOStream in(path.c_str(), OpenMode::Read | OpenMode::Binary);
        ASSERT_TRUE(in.IsOpen());
        EXPECT_EQ(in.GetLength(), 6u);
        in.Seek(2, VQ::IO::GenericStream::SeekMode::Begin);
        char two[3] = {};
        EXPECT_EQ(in.Read(2, two), 2u);
        EXPECT_STREQ(two, "cd");
        in.Seek(-3, static_cast<VQ::IO::GenericStream::SeekMode>(5));
        EXPECT_EQ(in.GetCurPos(), 1u) << "an unknown mode seeks from the current position";
        EXPECT_TRUE(in.ReOpen());
        EXPECT_EQ(in.GetCurPos(), 0u);
    }

    TEST_F(FileIOStreamTests, AnAdoptedHandleIsClosedOnlyWhenOwned)
    {
        m_temp.Write("adopted.txt", "text");
        VQ::IO::HandleType handle = 0;
        ASSERT_TRUE(m_fileIO.Open(m_temp.Path("adopted.txt").c_str(), OpenMode::Read, handle));
        {
            FileIOStream stream(handle, OpenMode::Read, false);
            EXPECT_EQ(std::string(stream.GetFilename()), m_temp.Path("adopted.txt"));
        }
        VQ::u64 size = 0;
        EXPECT_TRUE(m_fileIO.Size(handle, size)) << "the handle stays open";
        // Closed, reopened or opened on another file, the stream lets go of a lent handle without closing it.
        FileIOStream stream(handle, OpenMode::Read, false);
        stream.Close();
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_TRUE(m_fileIO.Size(handle, size)) << "an explicit Close closed the lender's handle";
        FileIOStream reopened(handle, OpenMode::Read, false);
        EXPECT_TRUE(reopened.ReOpen());
        EXPECT_TRUE(reopened.IsOpen());
        FileIOStream moved(handle, OpenMode::Read, false);
        m_temp.Write("other.txt", "other");
        EXPECT_TRUE(moved.Open(m_temp.Path("other.txt").c_str(), OpenMode::Read));
        EXPECT_TRUE(m_fileIO.Size(handle, size)) << "reopening closed the lender's handle";
        EXPECT_EQ(size, 4u);
        EXPECT_TRUE(m_fileIO.Close(handle));
    }

    TEST_F(FileIOStreamTests, ClosedStreamsReportAndRetryOpens)
    {
        FileIOStream closed;
        EXPECT_FALSE(closed.ReOpen());

        VqTest::RecordingTrace trace;
        const std::string later = m_temp.Path("later.txt");
        FileIOStream stream(later.c_str(), OpenMode::Read);
        EXPECT_FALSE(stream.IsOpen());
        char byte = 0;
        EXPECT_EQ(stream.Read(1, &byte), 0u);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Cannot read from a FileIOStream that is not open." }));
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "FileIOStream: Read failed in file " + later + "." }));

        EXPECT_FALSE(VQ::IO::RetryOpenStream(stream, 0, 1));
        m_temp.Write("later.txt", "now");
        EXPECT_TRUE(VQ::IO::RetryOpenStream(stream, 3, 1));
        EXPECT_EQ(stream.GetLength(), 3u);
    }

    TEST_F(FileIOStreamTests, FileReaderOverNativeFilesAndFileIOHandles)
    {
        m_temp.Write("reader.txt", "0123456789");
        struct Case
        {
            VQ::IO::FileIOBase* m_fileIO;
        };
        for (const Case& c : { Case{ nullptr }, Case{ &m_fileIO } })
        {
            VQ::IO::FileReader reader(c.m_fileIO, m_temp.Path("reader.txt").c_str());
            ASSERT_TRUE(reader.IsOpen());
            EXPECT_EQ(reader.Length(), 10u);
            EXPECT_TRUE(reader.Seek(4, VQ::IO::SeekType::SeekFromStart));
            char buffer[4] = {};
            EXPECT_EQ(reader.Read(3, buffer), 3u);
            EXPECT_STREQ(buffer, "456");
            EXPECT_EQ(reader.Tell(), 7u);
            // A seek before the start does not take: it answers so, and the position stays.
            EXPECT_FALSE(reader.Seek(-1, VQ::IO::SeekType::SeekFromStart));
            EXPECT_FALSE(reader.Seek(-20, VQ::IO::SeekType::SeekFromCurrent));
            EXPECT_EQ(reader.Tell(), 7u);
            VQ::IO::FixedMaxPath path;
            EXPECT_TRUE(reader.GetFilePath(path));
            EXPECT_EQ(std::string(path.c_str()), m_temp.Path("reader.txt"));

            VQ::IO::FileReader moved(std::move(reader));
            EXPECT_FALSE(reader.IsOpen());
            EXPECT_TRUE(moved.IsOpen());
            EXPECT_EQ(reader.Read(1, buffer), 0u);
        }

        VQ::IO::FileReader missing(nullptr, m_temp.Path("none.txt").c_str());
        EXPECT_FALSE(missing.IsOpen());
        char byte = 0;
        EXPECT_EQ(missing.Read(1, &byte), 0u);
        EXPECT_FALSE(missing.Seek(0, VQ::IO::SeekType::SeekFromStart));

        VQ::IO::FixedMaxPath stdinPath;
        EXPECT_TRUE(VQ::IO::FileReader::GetStdin().GetFilePath(stdinPath));
        EXPECT_EQ(std::string(stdinPath.c_str()), "/dev/stdin");
    }
} // namespace
