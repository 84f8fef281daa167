/*
 * Exercises FileIOStream and FileReader on real files in a temporary folder, and the folder
 * listing of LocalFileIO. The fixture installs one LocalFileIO as the process-wide instance for
 * the length of each test, and the streams opened by path are handed no file IO of their own. The
 * first tests follow a single stream or reader through opening, seeking, failing and closing. The
 * last two hand sets of lambdas to shared matrix runners, which drive a stream's open and close
 * and a listing's callbacks in many orders.
 */
#include <VqFramework/IO/LocalFileIO.h>

#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/OpenDescriptors.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace
{
    using VQ::IO::FileIOStream;
    using VQ::IO::OpenMode;

    // Members are destroyed in reverse order, so the file IO goes before the temporary folder it
    // worked in. TearDown empties the global slot before either is destroyed, which keeps it from
    // pointing at a dead object.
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
            // The inner scope ends the writing stream before the same path is opened for reading,
            // so the reader finds a finished file of six bytes.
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
        // The third byte stays zero and ends the string for the comparison below.
        char two[3] = {};
        EXPECT_EQ(in.Read(2, two), 2u);
        EXPECT_STREQ(two, "cd");
        // The read left the position at 4, so moving by -3 from there gives 1. Counted from the
        // end of the six bytes it would have been 3, which tells the two apart.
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
            // The last argument, false, marks the handle as lent: the destructor at the end of
            // this scope must leave it open. The stream still learns the file name from the handle
            // alone.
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
        // Size answers for a handle that is still open, which makes it the probe after each way of
        // letting go. The 4 checked next is the length of "text"; "other" would give 5, so the
        // handle also still refers to its first file.
        EXPECT_TRUE(m_fileIO.Size(handle, size)) << "reopening closed the lender's handle";
        EXPECT_EQ(size, 4u);
        EXPECT_TRUE(m_fileIO.Close(handle));
    }

    TEST_F(FileIOStreamTests, ClosedStreamsReportAndRetryOpens)
    {
        FileIOStream closed;
        // A default-constructed stream has never had a file name, so there is nothing to reopen.
        EXPECT_FALSE(closed.ReOpen());

        VqTest::RecordingTrace trace;
        const std::string later = m_temp.Path("later.txt");
        FileIOStream stream(later.c_str(), OpenMode::Read);
        EXPECT_FALSE(stream.IsOpen());
        char byte = 0;
        EXPECT_EQ(stream.Read(1, &byte), 0u);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Cannot read from a FileIOStream that is not open." }));
        // The trace was in place before the stream tried its path, and the whole list is compared:
        // the failed open itself reports no error, only the read does.
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "FileIOStream: Read failed in file " + later + "." }));

        // The stream keeps the path from its failed open, so a retry needs no name. It fails while
        // the file is absent and succeeds once the file has been written, with the three bytes of
        // "now" as its length.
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
        // A reader given no file IO and one given a LocalFileIO must answer alike, so the same
        // steps run for both.
        for (const Case& c : { Case{ nullptr }, Case{ &m_fileIO } })
        {
            VQ::IO::FileReader reader(c.m_fileIO, m_temp.Path("reader.txt").c_str());
            ASSERT_TRUE(reader.IsOpen());
            EXPECT_EQ(reader.Length(), 10u);
            EXPECT_TRUE(reader.Seek(4, VQ::IO::SeekType::SeekFromStart));
            char buffer[4] = {};
            // Three bytes from offset 4 are "456" and leave the position at 7. The fourth byte of
            // the buffer stays zero as the terminator.
            EXPECT_EQ(reader.Read(3, buffer), 3u);
            EXPECT_STREQ(buffer, "456");
            EXPECT_EQ(reader.Tell(), 7u);
            // A seek before the start does not take: it answers so, and the position stays.
            EXPECT_FALSE(reader.Seek(-1, VQ::IO::SeekType::SeekFromStart));
            // From 7, a move of -20 would land at -13.
            EXPECT_FALSE(reader.Seek(-20, VQ::IO::SeekType::SeekFromCurrent));
            EXPECT_EQ(reader.Tell(), 7u);
            VQ::IO::FixedMaxPath path;
            EXPECT_TRUE(reader.GetFilePath(path));
            EXPECT_EQ(std::string(path.c_str()), m_temp.Path("reader.txt"));

            // Moving hands the open file over. The source then reports itself closed and its reads
            // give 0 bytes, so only the new reader holds the file.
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
    // Opening is the stream's start and closing its stop; the use writes. The state reads what the stream says
    // of itself and how many descriptors the process holds, so that a handle lost by a second open shows.
    TEST_F(FileIOStreamTests, OpeningAndClosingInEveryOrderHoldOneHandleOrNone)
    {
        VqTest::RecordingTrace trace;
        const std::string path = m_temp.Path("matrix.bin");
        // Taken before any stream exists: subtracting it later leaves only the descriptors opened
        // since. The count covers the whole process, so anything else opening files during the run
        // would disturb it.
        const long descriptorsBefore = VqTest::OpenDescriptors();
        VqTest::LifecycleCalls<FileIOStream> calls;
        calls.make = [] { return std::make_unique<FileIOStream>(); };
        calls.start = [&path](FileIOStream& stream) { return stream.Open(path.c_str(), OpenMode::Write | OpenMode::Binary); };
        calls.stop = [](FileIOStream& stream) { stream.Close(); };
        calls.state = [descriptorsBefore](FileIOStream& stream)
        {
            // A stream opened twice that lost its first handle would look normal from its own
            // answers, but show 2 descriptors here instead of 1.
            const std::string held = std::to_string(VqTest::OpenDescriptors() - descriptorsBefore) + " descriptors";
            if (!stream.IsOpen())
            {
                return "closed, " + held;
            }
            return std::string("open on ") + stream.GetFilename() + (stream.CanWrite() ? " for writing" : "") + " at " +
                std::to_string(stream.GetCurPos()) + " of " + std::to_string(stream.GetLength()) + ", " + held;
        };
        // A refused open: the folder it names does not exist.
        calls.failingStart = [this](FileIOStream& stream)
        { return stream.Open(m_temp.Path("absent/matrix.bin").c_str(), OpenMode::Read | OpenMode::Binary); };
        // Writing moves the position on by five, so the state tells a stream that kept its place
        // from one opened afresh.
        calls.use = [](FileIOStream& stream) { EXPECT_EQ(stream.Write(5, "bytes"), 5u); };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_EQ(VqTest::OpenDescriptors(), descriptorsBefore) << "a handle was left open";
    }

    //! The file IO of the callback matrix over its folder listing: each subscriber is a file of its own in the
    //! folder, and the listing's callback calls the subscriber of the file it reports.
    struct ListedFolder
    {
        // Tokens handed out by subscribe hold a copy of this shared flag, so it can still be read
        // after the folder object is gone.
        ~ListedFolder() { *m_alive = false; }
        VQ::IO::LocalFileIO m_fileIO;
        std::string m_folder;
        std::map<std::string, std::function<void()>> m_subscribers;
        // Only ever counts up, so a name is not reused within one object even after its file was
        // removed.
        int m_next = 0;
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };

    // What the listing's callback may do from inside: list again, ask the file IO, take its own or another's file
    // away, empty the folder or destroy the file IO. The next listing reports each file once.
    TEST_F(FileIOStreamTests, WhatAListingCallbackDoesLeavesTheFileIOListing)
    {
        const std::string folder = m_temp.Path("listed");
        std::filesystem::create_directories(folder);
        VqTest::CallbackCalls<ListedFolder> calls;
        calls.make = [&folder]
        {
            // Each object starts with an empty map and numbers from 0, but all of them share the
            // one folder on disk.
            auto listed = std::make_unique<ListedFolder>();
            listed->m_folder = folder;
            return listed;
        };
        calls.subscribe = [](ListedFolder& listed, std::function<void()> callback) -> std::shared_ptr<void>
        {
            const std::string file = listed.m_folder + "/" + std::to_string(listed.m_next++) + ".txt";
            VQ::IO::HandleType handle = VQ::IO::InvalidHandle;
            EXPECT_TRUE(listed.m_fileIO.Open(file.c_str(), OpenMode::Write, handle));
            // Only the file's presence in the folder matters, so the handle is closed at once and
            // the file stays empty.
            listed.m_fileIO.Close(handle);
            // The key is the full path, built as folder, slash and name, because the listing's
            // callback looks subscribers up by the path it is given.
            listed.m_subscribers[file] = std::move(callback);
            return VqTest::UnsubscribingToken(listed.m_alive,
                [listed = &listed, file]
                {
                    listed->m_subscribers.erase(file);
                    // Removing a file that is already gone returns false without throwing, so a
                    // token may be dropped after clear has emptied the folder.
                    std::filesystem::remove(file);
                });
        };
        calls.trigger = [](ListedFolder& listed)
        {
            ListedFolder* const walked = &listed;
            listed.m_fileIO.FindFiles(listed.m_folder.c_str(), "*",
                [walked, alive = listed.m_alive](const char* path)
                {
                    // A file left in the shared folder by an earlier object has no entry here and
                    // is passed over.
                    const auto found = walked->m_subscribers.find(path);
                    if (found != walked->m_subscribers.end())
                    {
                        // A copy: the subscriber may take itself away or destroy the file IO.
                        const std::function<void()> callback = found->second;
                        callback();
                    }
                    return true;
                });
        };
        calls.ask = [](ListedFolder& listed) { EXPECT_TRUE(listed.m_fileIO.IsDirectory(listed.m_folder.c_str())); };
        // Deletes the files but keeps the map entries, so the loop does not change the container
        // it walks. An entry without its file is no longer reported by a listing, and its token
        // still erases it later.
        calls.clear = [](ListedFolder& listed)
        {
            for (const auto& [file, callback] : listed.m_subscribers)
            {
                EXPECT_TRUE(listed.m_fileIO.Remove(file.c_str()));
            }
        };
        VqTest::RunCallbackMatrix(calls);
    }
} // namespace
