/*
 * Checks SystemFile against the real file system: open modes, reading and seeking, descriptor
 * ownership, path queries, folder creation and wildcard listing. Each test works in a temporary
 * folder that its fixture makes and removes, and prepares or inspects files by other means
 * (streams, stat, fcntl), so that SystemFile is not its own witness. The program also replaces
 * readdir, and two globals let the last test strip the entry types from a listing and count how
 * many were stripped. Tests of misuse record the asserts raised and compare their texts.
 */
#include <VqCore/IO/SystemFile.h>

#include "Common/RecordingTrace.h"
#include <Tests/Support/OpenDescriptors.h>
#include <Tests/Support/ZeroPages.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
    //! While set, the listing plays a file system that gives no entry types (as network and FUSE ones may).
    std::atomic<bool> g_untypedListing{ false };
    // Counts the entries whose type was taken away, which proves that a listing really went
    // through the replacement below.
    std::atomic<int> g_untypedEntries{ 0 };
} // namespace

// Every listing of this program passes through here, so a test can take the entry types away.
extern "C" dirent* readdir(DIR* dir)
{
    // RTLD_NEXT finds the definition that comes after this one in the search order, the C
    // library's own; a plain call to readdir here would recurse. Being a function static, it is
    // looked up once.
    static const auto next = reinterpret_cast<dirent* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir"));
    dirent* entry = next(dir);
    // A null entry means the end of the folder or an error, so it is passed on untouched and not
    // counted.
    if (entry && g_untypedListing)
    {
        // DT_UNKNOWN is the value readdir itself uses when a file system gives no type, so the
        // caller has to ask for the type another way.
        entry->d_type = DT_UNKNOWN;
        ++g_untypedEntries;
    }
    return entry;
}

namespace
{
    using VQ::IO::SystemFile;
    using VQ::u64;

    class SystemFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // mkdtemp writes the chosen name over the X characters, so this has to be a writable
            // array and not a pointer to a literal.
            char pattern[] = "/tmp/VqSystemFileTest.XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            m_root = pattern;
        }
        // Links are removed as links and not followed, so the dangling and self-referring ones
        // made by the last test are no obstacle.
        void TearDown() override { std::filesystem::remove_all(m_root); }

        std::string PathOf(const std::string& name) const { return m_root + "/" + name; }
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // it: the text is in the file when the call returns. An existing file is replaced.
        void WriteText(const std::string& name, const std::string& text) const { std::ofstream(PathOf(name), std::ios::binary) << text; }
        // A file that cannot be opened reads as an empty string, so a comparison with non-empty
        // text also shows that the file exists.
        std::string ReadText(const std::string& name) const
        {
            std::ifstream in(PathOf(name), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }

        std::string m_root;
    };

    TEST_F(SystemFileTest, OpenModesDecideAccessCreationAndTruncation)
    {
        const std::string path = PathOf("f.txt");
        SystemFile noAccess;
        // OpenCreate says nothing about reading or writing, so the open is refused, and refused
        // before a file is created.
        EXPECT_FALSE(noAccess.Open(path.c_str(), SystemFile::OpenCreate));
        EXPECT_FALSE(SystemFile::Exists(path.c_str()));

        SystemFile file;
        ASSERT_TRUE(file.Open(path.c_str(), SystemFile::OpenCreate | SystemFile::OpenWriteOnly));
        EXPECT_EQ(file.Write("hello", 5), 5u);
        file.Close();
        EXPECT_FALSE(file.IsOpen());

        // OpenCreateNew refuses a path that exists; the text read back shows that the refusal did
        // not truncate it either.
        EXPECT_FALSE(file.Open(path.c_str(), SystemFile::OpenCreateNew | SystemFile::OpenWriteOnly));
        EXPECT_EQ(ReadText("f.txt"), "hello");

        // OpenAppend is enough by itself to allow writing, and the position starts at the end: 5
        // after "hello".
        ASSERT_TRUE(file.Open(path.c_str(), SystemFile::OpenAppend));
        EXPECT_EQ(file.Tell(), 5u);
        EXPECT_EQ(file.Write("!", 1), 1u);
        file.Close();
        EXPECT_EQ(ReadText("f.txt"), "hello!");

        // OpenCreate without OpenAppend empties an existing file: the six bytes of "hello!" become
        // length 0.
        ASSERT_TRUE(file.Open(path.c_str(), SystemFile::OpenCreate | SystemFile::OpenReadWrite));
        EXPECT_EQ(file.Length(), 0u);
        file.Close();

        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // Group and other write are masked out on both sides, so a umask of 0022 and one of 0002
        // both pass with 0744. A stricter umask such as 0077 would leave 0700 and fail here.
        EXPECT_EQ(info.st_mode & 0777 & ~0022u, 0744u & ~0022u);
    }

    TEST_F(SystemFileTest, ReadSeekTellAndEof)
    {
        WriteText("r.bin", "0123456789");
        SystemFile file(PathOf("r.bin").c_str(), SystemFile::OpenReadOnly);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Length(), 10u);
        EXPECT_GT(file.ModificationTime(), 0u);
        // Three back from the end of ten bytes is position 7, so the read of 8 below can only
        // deliver the 3 bytes "789".
        file.Seek(-3, SystemFile::SeekMode::SeekFromEnd);
        EXPECT_EQ(file.Tell(), 7u);
        char buffer[8] = {};
        EXPECT_FALSE(file.Eof());
        EXPECT_EQ(file.Read(8, buffer), 3u);
        EXPECT_EQ(std::string(buffer, 3), "789");
        EXPECT_TRUE(file.Eof());
        EXPECT_EQ(file.Tell(), 10u);
        EXPECT_EQ(file.Write("x", 1), 0u);

        char whole[16] = {};
        // Without a size the whole file is read, so the buffer must be at least as long as the
        // file: 16 for 10 bytes here.
        EXPECT_EQ(SystemFile::Read(PathOf("r.bin").c_str(), whole), 10u);
        EXPECT_EQ(std::string(whole, 10), "0123456789");
        char part[4] = {};
        // The size comes before the offset: 2 bytes from position 4 are "45". Swapped, the call
        // would give "2345".
        EXPECT_EQ(SystemFile::Read(PathOf("r.bin").c_str(), part, 2, 4), 2u);
        EXPECT_EQ(std::string(part, 2), "45");
        EXPECT_EQ(SystemFile::Read(PathOf("missing").c_str(), part), 0u);
        EXPECT_EQ(SystemFile::Length(PathOf("r.bin").c_str()), 10u);
        EXPECT_EQ(SystemFile::Length(PathOf("missing").c_str()), 0u);
    }

    TEST_F(SystemFileTest, ClosedFileAnswersNothing)
    {
        SystemFile file;
        char buffer[1];
        EXPECT_EQ(file.Read(1, buffer), 0u);
        EXPECT_EQ(file.Tell(), 0u);
        EXPECT_EQ(file.Length(), 0u);
        // A closed file does not report its end, so a loop that waits for Eof alone would not stop
        // on one; the zero count from Read is the sign to use.
        EXPECT_FALSE(file.Eof());
    }

    TEST_F(SystemFileTest, OverlongNameFailsAndKeepsTheStoredName)
    {
        SystemFile file;
        // This open fails because the file is missing, yet its name is stored. That gives the
        // overlong name below something it could wrongly overwrite.
        EXPECT_FALSE(file.Open(PathOf("absent").c_str(), SystemFile::OpenReadOnly));
        const std::string tooLong(1025, 'a');
        EXPECT_FALSE(file.Open(tooLong.c_str(), SystemFile::OpenReadOnly));
        EXPECT_EQ(std::string(file.Name()), PathOf("absent"));
    }

    TEST_F(SystemFileTest, ReopenReportsMisuseAndClosesTheEarlierDescriptor)
    {
        // Has to exist before the first misuse, since the asserts are checked by count and by
        // position.
        VqTest::RecordingTrace trace;
        SystemFile unnamed;
        EXPECT_FALSE(unnamed.ReOpen(SystemFile::OpenReadOnly));
        WriteText("a", "a");
        // The count is for the whole process, so nothing else may open or close a descriptor
        // between here and the comparison.
        const long before = VqTest::OpenDescriptors();
        SystemFile file(PathOf("a").c_str(), SystemFile::OpenReadOnly);
        EXPECT_TRUE(file.ReOpen(SystemFile::OpenReadWrite));
        EXPECT_TRUE(file.ReOpen(SystemFile::OpenReadOnly));
        EXPECT_EQ(VqTest::OpenDescriptors(), before + 1);
        // One assert comes from the unnamed file and one from each of the two reopens. Reopening
        // an open file is reported but still succeeds, and it closes the earlier descriptor, which
        // leaves just one more than before.
        ASSERT_EQ(trace.Asserts().size(), 3u);
        EXPECT_EQ(trace.Asserts()[0], "Missing filename. You must call open first!");
        EXPECT_EQ(trace.Asserts()[1], "This file (" + PathOf("a") + ") is already open!");
    }

    TEST_F(SystemFileTest, DestructionAndMovesOwnTheDescriptor)
    {
        WriteText("a", "a");
        int kept = -1;
        {
            SystemFile skip(PathOf("a").c_str(), SystemFile::OpenReadOnly | SystemFile::SkipCloseOnDestruction);
            // The number has to be copied while the object lives; after the block it is the only
            // way to reach the descriptor.
            kept = skip.NativeHandle();
        }
        // F_GETFD changes nothing and gives -1 for a number that is not open, so it serves
        // throughout as the probe for open or closed.
        EXPECT_NE(fcntl(kept, F_GETFD), -1);
        // With SkipCloseOnDestruction nobody else closes this descriptor, so the test does.
        close(kept);

        int moved = -1;
        {
            SystemFile source(PathOf("a").c_str(), SystemFile::OpenReadOnly);
            moved = source.NativeHandle();
            SystemFile target(std::move(source));
            // The moved-from object must be closed and nameless. If it still held the number, its
            // destructor would close the descriptor under the new owner.
            EXPECT_FALSE(source.IsOpen());
            EXPECT_STREQ(source.Name(), "");
            EXPECT_EQ(target.NativeHandle(), moved);

            SystemFile other(PathOf("a").c_str(), SystemFile::OpenReadOnly);
            const int overwritten = other.NativeHandle();
            other = std::move(target);
            // Checked right after the assignment, because a later open could be given the same
            // number and make it look open again.
            EXPECT_EQ(fcntl(overwritten, F_GETFD), -1);
            EXPECT_EQ(other.NativeHandle(), moved);
        }
        EXPECT_EQ(fcntl(moved, F_GETFD), -1);
    }

    // A descriptor the file was told not to close (a standard stream, one the caller keeps) belongs to someone
    // else: replacing it must let go of it, not close it, or the next descriptor opened would take its number
    // and receive what its owner writes.
    TEST_F(SystemFileTest, ReplacingADescriptorItDoesNotOwnLeavesItOpen)
    {
        VqTest::RecordingTrace trace;
        WriteText("a", "a");
        WriteText("b", "b");
        // The lambdas capture nothing, so they convert to plain function pointers and both ways of
        // replacing a descriptor can share one loop.
        const struct
        {
            const char* m_name;
            void (*m_replace)(SystemFile& file, const std::string& other);
        } cases[] = {
            { "move assignment", [](SystemFile& file, const std::string& other) { file = SystemFile(other.c_str(), SystemFile::OpenReadOnly); } },
            { "open over it", [](SystemFile& file, const std::string& other) { file.Open(other.c_str(), SystemFile::OpenReadOnly); } },
        };
        for (const auto& c : cases)
        {
            SystemFile file(PathOf("a").c_str(), SystemFile::OpenReadOnly | SystemFile::SkipCloseOnDestruction);
            const int borrowed = file.NativeHandle();
            c.m_replace(file, PathOf("b"));
            EXPECT_NE(fcntl(borrowed, F_GETFD), -1) << c.m_name;
            ASSERT_TRUE(file.IsOpen()) << c.m_name;
            // The system hands out the lowest free number, so an Open that closed the borrowed
            // descriptor first would probably get the same number back and the check above alone
            // would miss it.
            EXPECT_NE(file.NativeHandle(), borrowed) << c.m_name;
            char byte = 0;
            EXPECT_EQ(file.Read(1, &byte), 1u) << c.m_name;
            EXPECT_EQ(byte, 'b') << c.m_name;
            // The test plays the owner of the borrowed descriptor, so closing it falls to the test
            // in each round.
            close(borrowed);
        }
    }

    TEST_F(SystemFileTest, StdinIsDescriptorZeroAndStaysOpen)
    {
        {
            // The inner block destroys the object before descriptor 0 is probed. The test needs a
            // program started with its standard input open.
            SystemFile in = SystemFile::GetStdin();
            EXPECT_EQ(in.NativeHandle(), 0);
            EXPECT_STREQ(in.Name(), "/dev/stdin");
        }
        EXPECT_NE(fcntl(0, F_GETFD), -1);
        EXPECT_STREQ(SystemFile::GetNullFilename(), "/dev/null");
    }

    TEST_F(SystemFileTest, PathQueriesDeleteAndRename)
    {
        WriteText("a", "a");
        std::filesystem::create_directory(PathOf("d"));
        EXPECT_TRUE(SystemFile::Exists(PathOf("a").c_str()));
        EXPECT_FALSE(SystemFile::IsDirectory(PathOf("a").c_str()));
        EXPECT_TRUE(SystemFile::IsDirectory(PathOf("d").c_str()));
        EXPECT_GT(SystemFile::ModificationTime(PathOf("a").c_str()), 0u);
        EXPECT_EQ(SystemFile::ModificationTime(PathOf("missing").c_str()), 0u);

        EXPECT_FALSE(SystemFile::Rename(PathOf("missing").c_str(), PathOf("b").c_str()));
        WriteText("b", "old");
        // With false as the third argument an existing target is replaced: "b" held "old" and
        // afterwards holds the "a" of the renamed file.
        EXPECT_TRUE(SystemFile::Rename(PathOf("a").c_str(), PathOf("b").c_str(), false));
        EXPECT_EQ(ReadText("b"), "a");

        EXPECT_FALSE(SystemFile::Delete(PathOf("missing").c_str()));
        EXPECT_TRUE(SystemFile::Delete(PathOf("b").c_str()));
        // Delete takes an empty folder as well as a file.
        EXPECT_TRUE(SystemFile::Delete(PathOf("d").c_str()));
        EXPECT_FALSE(SystemFile::Exists(PathOf("d").c_str()));
    }

    // A whole-file read at an offset the file cannot be sought to reads nothing: the bytes at the
    // start of the file are never handed out as the ones at that offset. Reachable offsets still read.
    TEST_F(SystemFileTest, WholeFileReadAtAnOffsetItCannotSeekToReadsNothing)
    {
        WriteText("data", "0123456789");
        const std::string path = PathOf("data");
        struct Case
        {
            u64 m_offset;
            u64 m_size;
            u64 m_read;
            const char* m_text;
        };
        // 2^63 is one more than a signed 64-bit offset can hold. ~0 - 3 is 2^64 - 4, which is -4
        // when read as signed, and adding the size 4 wraps to 0. A size of 0 means up to the end,
        // so offset 8 of ten bytes gives the two bytes "89".
        const Case cases[] = {
            { u64(1) << 63, 4, 0, "" }, { ~u64(0) - 3, 4, 0, "" }, { u64(1) << 63, 0, 0, "" }, { 6, 4, 4, "6789" }, { 8, 0, 2, "89" },
        };
        for (const Case& c : cases)
        {
            // Zeroed in each round, so the text ends after the bytes read and a read of nothing
            // compares as empty.
            char buffer[16] = {};
            EXPECT_EQ(SystemFile::Read(path.c_str(), buffer, c.m_size, c.m_offset), c.m_read) << c.m_offset;
            EXPECT_STREQ(buffer, c.m_text) << c.m_offset;
        }
    }

    // One read or write call of the system moves at most 2 GiB - 4 KiB; what a larger request asks for
    // beyond that must still be moved, not dropped as if the file had ended or the disk were full.
    TEST_F(SystemFileTest, ReadsAndWritesOfMoreThanTwoGibibytesMoveEveryByte)
    {
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer records every byte a read of the system fills: the 2 GiB read of /dev/zero commits about
        // 9.5 GB of its records, and the kernel's out-of-memory killer ended the test beside a busy build. The plain
        // and the address-sanitizer builds run it.
        GTEST_SKIP() << "needs several times 2 GiB of memory under ThreadSanitizer";
#endif
        // This is 2147483664 bytes. One system call moves at most 2147479552, so at least a second
        // call is needed for the remaining 4112, and the total does not fit a signed 32-bit count
        // either.
        constexpr u64 Size = (u64(1) << 31) + 16;
        const VqTest::ZeroPages buffer(Size);
        ASSERT_NE(buffer.Data(), nullptr);
        struct Case
        {
            const char* m_name;
            const char* m_path;
            int m_mode;
        };
        const Case cases[] = {
            { "a write to /dev/null", "/dev/null", SystemFile::OpenWriteOnly },
            { "a read of /dev/zero", "/dev/zero", SystemFile::OpenReadOnly },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The last bytes are marked: only a read that reaches them puts its zeros there.
            std::memset(buffer.Data() + Size - 16, 'x', 16);
            SystemFile file(c.m_path, c.m_mode);
            ASSERT_TRUE(file.IsOpen());
            const u64 moved = c.m_mode == SystemFile::OpenReadOnly ? file.Read(Size, buffer.Data()) : file.Write(buffer.Data(), Size);
            EXPECT_EQ(moved, Size);
            // A write leaves the buffer as it was, so its mark must survive; a complete read
            // replaces it with zero.
            const char expectedLast = c.m_mode == SystemFile::OpenReadOnly ? '\0' : 'x';
            EXPECT_EQ(static_cast<char>(buffer.Data()[Size - 1]), expectedLast);
        }
    }

    // The path queries answer for whatever a path names: a pipe (a listed folder holding one) gives its length and
    // no content at once, instead of waiting for a writer that may never come.
    TEST_F(SystemFileTest, LengthAndWholeFileReadOfAPipeAnswerWithoutWaiting)
    {
        WriteText("regular", "hello");
        // Opening a pipe for reading normally blocks until someone opens it for writing, and this
        // test never does so unless a query hangs.
        ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
        struct Case
        {
            const char* m_name;
            u64 (*m_query)(const char* path);
            const char* m_file;
            u64 m_expected;
        };
        const Case cases[] = {
            { "length of a regular file", [](const char* path) { return SystemFile::Length(path); }, "regular", 5 },
            { "whole read of a regular file",
                [](const char* path)
                {
                    char buffer[8] = {};
                    return SystemFile::Read(path, buffer, 0, 0);
                },
                "regular", 5 },
            { "length of a pipe", [](const char* path) { return SystemFile::Length(path); }, "pipe", 0 },
            { "read of a pipe",
                [](const char* path)
                {
                    char buffer[8] = {};
                    return SystemFile::Read(path, buffer, sizeof(buffer), 0);
                },
                "pipe", 0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::string path = PathOf(c.m_file);
            // launch::async forces a thread of its own; a deferred task would run only inside
            // get() and could hang there. The thread uses the characters of path, which outlives
            // it because path is declared first and the future waits for the thread when
            // destroyed.
            std::future<u64> answer = std::async(std::launch::async, c.m_query, path.c_str());
            if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            {
                // A writer end lets the waiting open go on, so the query's thread ends with the test.
                const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                // A non-blocking open for writing fails when no reader is there, so a negative
                // result is possible and must not be closed.
                if (writer >= 0)
                {
                    close(writer);
                }
                ADD_FAILURE() << "the query waits for a writer";
            }
            // Also reached after a timeout: once the writer end has come and gone, the query sees
            // the end of the pipe and can return.
            EXPECT_EQ(answer.get(), c.m_expected);
        }
    }

    TEST_F(SystemFileTest, SetWritableTogglesOnlyOwnerWrite)
    {
        WriteText("w", "");
        const std::string path = PathOf("w");
        // Sets the mode outright so that the umask plays no part. Only the bit 0200 may change:
        // 0755 becomes 0555 and then 0755 again.
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
        EXPECT_TRUE(SystemFile::SetWritable(path.c_str(), false));
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0555u);
        EXPECT_TRUE(SystemFile::SetWritable(path.c_str(), true));
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0755u);
        EXPECT_TRUE(SystemFile::IsWritable(path.c_str()));
        EXPECT_FALSE(SystemFile::SetWritable(PathOf("missing").c_str(), true));
    }

    TEST_F(SystemFileTest, CreateDirAndCreatePath)
    {
        EXPECT_TRUE(SystemFile::CreateDir(PathOf("x/y/z").c_str()));
        EXPECT_TRUE(SystemFile::IsDirectory(PathOf("x/y/z").c_str()));
        // A folder that is already there counts as success, while a regular file of that name, or
        // one in the middle of the path, is a failure.
        EXPECT_TRUE(SystemFile::CreateDir(PathOf("x/y").c_str()));
        EXPECT_TRUE(SystemFile::CreateDir(PathOf("p/q/").c_str()));
        EXPECT_TRUE(SystemFile::IsDirectory(PathOf("p/q").c_str()));
        WriteText("file", "");
        EXPECT_FALSE(SystemFile::CreateDir(PathOf("file").c_str()));
        EXPECT_FALSE(SystemFile::CreateDir(PathOf("file/sub").c_str()));
        EXPECT_FALSE(SystemFile::CreateDir(nullptr));
        EXPECT_FALSE(SystemFile::CreateDir(std::string(1024, 'a').c_str()));

        // Only the folders before the last slash are made; the last part is taken as a file name
        // and left alone.
        SystemFile::CreatePath(PathOf("m/n/file.txt").c_str());
        EXPECT_TRUE(SystemFile::IsDirectory(PathOf("m/n").c_str()));
        EXPECT_FALSE(SystemFile::Exists(PathOf("m/n/file.txt").c_str()));

        SystemFile created;
        EXPECT_TRUE(created.Open(PathOf("k/l/f").c_str(), SystemFile::OpenCreate | SystemFile::OpenCreatePath | SystemFile::OpenWriteOnly));
        SystemFile notCreated;
        // OpenTruncate does not create a file, so OpenCreatePath has no effect without OpenCreate
        // and not even the first folder "u" appears.
        EXPECT_FALSE(notCreated.Open(PathOf("u/v/f").c_str(), SystemFile::OpenTruncate | SystemFile::OpenCreatePath | SystemFile::OpenWriteOnly));
        EXPECT_FALSE(SystemFile::Exists(PathOf("u").c_str()));

        EXPECT_TRUE(SystemFile::DeleteDir(PathOf("x/y/z").c_str()));
        // Only "z" has gone, so "x" still holds "y" and a folder with content is not deleted.
        EXPECT_FALSE(SystemFile::DeleteDir(PathOf("x").c_str()));
    }

    TEST_F(SystemFileTest, FindFilesMatchesWildcardsWithoutCase)
    {
        WriteText("a.txt", "");
        WriteText("b.TXT", "");
        WriteText("c.dat", "");
        std::filesystem::create_directory(PathOf("sub.txt"));
        using Found = std::vector<std::pair<std::string, bool>>;
        const auto find = [](const std::string& filter)
        {
            Found found;
            SystemFile::FindFiles(filter.c_str(), [&found](const char* name, bool isFile)
            {
                found.emplace_back(name, isFile);
                return false; // does not end the walk
            });
            // The system lists entries in no fixed order, so they are sorted before the exact
            // comparisons.
            std::sort(found.begin(), found.end());
            return found;
        };
        EXPECT_EQ(find(PathOf("*.TXT")), (Found{{"a.txt", true}, {"b.TXT", true}, {"sub.txt", false}}));
        EXPECT_EQ(find(PathOf("?.d*")), (Found{{"c.dat", true}}));
        const Found all = find(PathOf("*"));
        // The four entries made above plus "." and "..", which the listing does not filter out and
        // which sort first.
        EXPECT_EQ(all.size(), 6u);
        EXPECT_EQ(all[0], (std::pair<std::string, bool>{".", false}));
        EXPECT_EQ(all[1], (std::pair<std::string, bool>{"..", false}));
        EXPECT_TRUE(find("*.txt").empty());
        EXPECT_TRUE(find(PathOf("missing/*")).empty());

        // A folder longer than a file name may be is reported once and lists nothing.
        VqTest::RecordingTrace trace;
        EXPECT_TRUE(find("/" + std::string(1100, 'd') + "/*").empty());
        ASSERT_EQ(trace.Asserts().size(), 1u);
        EXPECT_EQ(trace.Asserts()[0], "New string size of 1101 cannot fit in a fixed_string of size 1024");
    }

    // A link and an entry of a file system that gives no types were reported as files, so a folder reached through
    // a link, or any folder there, was never searched; a socket was reported as a folder.
    TEST_F(SystemFileTest, FindFilesAsksTheFileSystemWhatALinkOrAnUntypedEntryIs)
    {
        WriteText("file", "");
        std::filesystem::create_directory(PathOf("folder"));
        std::filesystem::create_directory_symlink(PathOf("folder"), PathOf("linkToFolder"));
        std::filesystem::create_symlink(PathOf("file"), PathOf("linkToFile"));
        std::filesystem::create_symlink(PathOf("missing"), PathOf("dangling"));
        // This link points to itself, so following it fails, as it does for the dangling one. Both
        // are expected as files because no folder can be found behind them.
        std::filesystem::create_symlink(PathOf("loop"), PathOf("loop"));
        const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listening, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = PathOf("socket");
        // Strictly less, because the copy below includes the terminating zero and sun_path is a
        // short fixed array.
        ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        // Closing the socket does not remove its name, so the entry stays in the folder to be
        // listed.
        close(listening);

        // The value is the isFile flag, and it must be the same in both rounds: whether types are
        // given may not change the answer.
        const std::map<std::string, bool> expected{ { ".", false }, { "..", false }, { "file", true }, { "folder", false },
            { "linkToFolder", false }, { "linkToFile", true }, { "dangling", true }, { "loop", true }, { "socket", true } };
        for (const bool untyped : { false, true })
        {
            g_untypedEntries = 0;
            g_untypedListing = untyped;
            std::map<std::string, bool> found;
            SystemFile::FindFiles(PathOf("*").c_str(), [&found](const char* name, bool isFile)
            {
                found.emplace(name, isFile);
                // The other listing test returns false here; neither value ends the walk.
                return true;
            });
            // Switched off before anything is checked, so that no other listing in the program
            // loses its types.
            g_untypedListing = false;
            EXPECT_EQ(found, expected) << (untyped ? "with no entry types" : "with the types the file system gives");
            // The count must be 9 in the second round and 0 in the first. Without this check, a
            // listing that bypassed the replaced readdir would pass both rounds and prove nothing
            // about untyped entries.
            EXPECT_EQ(g_untypedEntries, untyped ? int(expected.size()) : 0) << "the listing was not the one asked for";
        }
    }
} // namespace
