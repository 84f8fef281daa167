/*
 * Drives the zip cache through real packs in a temporary folder: entries are written, replaced,
 * removed, reserved and streamed, and the pack is then opened afresh to check what reached the
 * disk. Most tests follow one path: open for update, change entries, close the cache by leaving
 * its scope or calling Close, then reopen for reading. The close matters because the directory is
 * written there, and compaction happens there too. All file access goes through a file IO instance
 * registered for the duration of each test, which a derived fixture swaps for one that can fail on
 * demand. Warnings recorded during a test serve as evidence beside the return codes.
 */
#include <VqFramework/Archive/ZipDirCacheFactory.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Archive/ZipTestImage.h>
#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/BoundedFileSize.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::IO::ZipDir;
    using Codec = CompressionCodec::Codec;

    // Googletest builds a new fixture for each test, so every test starts with its own folder,
    // file IO and warning list, and pack names such as w.pak can be reused between tests.
    class ZipDirWriteTests : public ::testing::Test
    {
    protected:
        // The registered pointer refers to a member of the fixture, so it must be set before the
        // first pack is opened.
        void SetUp() override { VQ::IO::FileIOBase::SetDirectInstance(&m_fileIO); }
        // Clears the pointer while the fixture's members still exist. Caches opened in a test body
        // are locals and are already closed by then, so their final writes still find the file IO.
        void TearDown() override { VQ::IO::FileIOBase::SetDirectInstance(nullptr); }

        // The factory is a local and dies on return, while the cache lives on in the returned
        // pointer. The pointer is null when the pack could not be opened, which callers test
        // before dereferencing.
        CachePtr OpenForUpdate(const std::string& name, VQ::u32 flags = 0)
        {
            CacheFactory factory(CacheFactory::DefaultInit, flags);
            return factory.New(m_temp.Path(name).c_str());
        }
        // Uses the strictest check unless told otherwise. Tests whose packs would trip over it, or
        // that look at one kind of check, pass a weaker method.
        CachePtr OpenForReading(const std::string& name, CacheFactory::InitMethod method = CacheFactory::CheckLocalHeadersAndCrc)
        {
            CacheFactory factory(method, CacheFactory::OpenReadOnly);
            return factory.New(m_temp.Path(name).c_str());
        }
        // Reports failure in the returned string instead of asserting, so a comparison with the
        // expected content fails with the reason in view. A missing entry gives "(missing)" and a
        // failed read gives "error " and the error's name.
        static std::string ReadAll(Cache& cache, const char* name)
        {
            FileEntry* entry = cache.FindFile(name);
            if (!entry)
            {
                return "(missing)";
            }
            // The buffer must hold the whole uncompressed entry, as ReadFile gets no size for it.
            // An empty entry gives an empty string.
            std::string data(entry->lSizeUncompressed, '\0');
            const ErrorEnum result = cache.ReadFile(entry, nullptr, data.data());
            return result == ZD_ERROR_SUCCESS ? data : std::string("error ") + Error{ result }.getError();
        }
        // Method 0 stores the data as it is and 8 compresses it, with the codec choosing the
        // compressor. Tests that count bytes pass 0 so that sizes follow from the text alone.
        static ErrorEnum Put(Cache& cache, const char* name, const std::string& data, VQ::u32 method = 8, Codec codec = Codec::ZLIB, int level = 6)
        {
            return cache.UpdateFile(name, data.data(), data.size(), method, level, codec);
        }
        // Returns the raw bytes on disk, so a cache still open for update must be closed first if
        // its directory is to be seen. A file that cannot be opened gives an empty string.
        std::string FileBytes(const std::string& name) const
        {
            std::ifstream file(m_temp.Path(name), std::ios::binary);
            std::stringstream bytes;
            bytes << file.rdbuf();
            return bytes.str();
        }
        //! Runs a command in the temporary folder, its output going to the file named (or nowhere); false when it fails.
        bool Run(const std::string& command, const std::string& output = "/dev/null") const
        {
            // The cd comes first, so a relative output name lands in the temporary folder. In a
            // chain joined by && the redirection to the output file applies to the last command
            // alone. The single quotes mean that neither the folder nor the output name may
            // contain one.
            const std::string line = "cd '" + m_temp.Path() + "' && " + command + " > '" + output + "' 2>/dev/null";
            return std::system(line.c_str()) == 0;
        }
        // The shell's own lookup exits with zero when the tool is on the path, so nothing of the
        // tool itself is run.
        static bool HaveTool(const char* tool) { return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0; }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(ZipDirWriteTests, WrittenEntriesOfEveryCodecReadBack)
    {
        // Long runs of one letter, 10006 bytes in all, which any of the codecs can shrink. The
        // scrambled text is there for the zstd level check, which needs data that levels treat
        // differently.
        const std::string text = std::string(5000, 'a') + "middle" + std::string(5000, 'b');
        const std::string scrambled = VqTest::ScrambledText(20000);
        {
            // The inner scope ends the cache's life, which closes the pack before the reader opens
            // it.
            CachePtr cache = OpenForUpdate("w.pak");
            ASSERT_TRUE(cache);
            EXPECT_EQ(Put(*cache, "stored.txt", "plain", 0), ZD_ERROR_SUCCESS);
            EXPECT_EQ(Put(*cache, "models\\deflated.xml", text), ZD_ERROR_SUCCESS) << "backslashes separate folders";
            EXPECT_EQ(Put(*cache, "models/zstd.bin", scrambled, 8, Codec::ZSTD, 9), ZD_ERROR_SUCCESS);
            EXPECT_EQ(Put(*cache, "lz4.bin", text, 8, Codec::LZ4), ZD_ERROR_SUCCESS);
            EXPECT_EQ(Put(*cache, "empty.txt", "", 8), ZD_ERROR_SUCCESS);
            // The entry was put with method 8, yet it must come out as method 0 with a zero
            // checksum.
            FileEntry* empty = cache->FindFile("empty.txt");
            ASSERT_NE(empty, nullptr);
            EXPECT_EQ(empty->nMethod, 0) << "an empty entry is stored";
            EXPECT_EQ(empty->lCRC32, 0u);
            // Looked up with a forward slash although it was put with a backslash: both spell the
            // same entry.
            EXPECT_LT(cache->FindFile("models/deflated.xml")->lSizeCompressed, text.size());
            // Compresses the same text directly at levels 1 and 9 to learn both sizes. The entry
            // was put with level 9, so a size equal to that of level 1 shows that the requested
            // level had no effect.
            std::string levelOne(ZSTD_compressBound(scrambled.size()), '\0');
            levelOne.resize(ZSTD_compress(levelOne.data(), levelOne.size(), scrambled.data(), scrambled.size(), 1));
            std::string levelNine(ZSTD_compressBound(scrambled.size()), '\0');
            levelNine.resize(ZSTD_compress(levelNine.data(), levelNine.size(), scrambled.data(), scrambled.size(), 9));
            ASSERT_NE(levelOne.size(), levelNine.size()) << "the text must tell the levels apart";
            EXPECT_EQ(cache->FindFile("models/zstd.bin")->lSizeCompressed, levelOne.size()) << "zstd always compresses at level 1";
        }
        CachePtr reader = OpenForReading("w.pak");
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->NumFiles(), 5u);
        // Whole strings are compared inside EXPECT_TRUE, so a mismatch prints the entry's name and
        // not two texts of 10006 characters.
        for (const char* name : { "models/deflated.xml", "lz4.bin" })
        {
            EXPECT_TRUE(ReadAll(*reader, name) == text) << name;
        }
        EXPECT_TRUE(ReadAll(*reader, "models/zstd.bin") == scrambled);
        EXPECT_EQ(ReadAll(*reader, "stored.txt"), "plain");
        EXPECT_EQ(ReadAll(*reader, "empty.txt"), "");
        // The streamed message is evaluated on failure alone, so front() is not reached when the
        // list is empty.
        EXPECT_TRUE(m_trace.Warnings().empty()) << m_trace.Warnings().front();
        if (HaveTool("unzip"))
        {
            // The codec is told by the data's magic number, which a standard tool cannot follow: test a pack of deflate only.
            CachePtr plain = OpenForUpdate("plain.pak");
            Put(*plain, "a/b.txt", text);
            Put(*plain, "c.txt", "stored", 0);
            // Dropping the pointer closes the pack. Without this the directory would not be on
            // disk yet when unzip looks for it.
            plain = nullptr;
            EXPECT_TRUE(Run("unzip -tq plain.pak"));
            EXPECT_TRUE(Run("unzip -p plain.pak a/b.txt", "out.txt"));
            EXPECT_TRUE(FileBytes("out.txt") == text);
        }
    }

    TEST_F(ZipDirWriteTests, APackMissingOnUpdateIsCreatedEmpty)
    {
        // The returned pointer is a temporary, destroyed at the end of this statement, so the new
        // pack is already closed when its bytes are read.
        OpenForUpdate("new.pak");
        const std::string bytes = FileBytes("new.pak");
        ASSERT_EQ(bytes.size(), 22u) << "just the end record";
        EXPECT_EQ(bytes, VqTest::BuildZip({}));
        // Forgets earlier warnings so that the count of one below belongs to the failed open
        // alone.
        m_trace.Clear();
        // Opening read-only must neither succeed on a missing pack nor create one, in contrast to
        // the update above.
        CacheFactory reader(CacheFactory::DefaultInit, CacheFactory::OpenReadOnly);
        EXPECT_FALSE(reader.New(m_temp.Path("missing.pak").c_str()));
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_NE(m_trace.Warnings().back().find("Could not open file"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("missing.pak")));

        // A file of zero bytes counts as an empty pack: it draws a warning, opens for update and
        // is closed as a bare 22-byte end record.
        m_temp.Write("zero.pak", "");
        EXPECT_TRUE(OpenForUpdate("zero.pak"));
        EXPECT_NE(m_trace.Warnings().back().find("with size 0 will not be open for reading"), std::string::npos);
        EXPECT_EQ(FileBytes("zero.pak").size(), 22u);

        m_temp.Write("junk.pak", std::string(100, 'j'));
        EXPECT_FALSE(OpenForUpdate("junk.pak")) << "a file that is no zip is not overwritten";
        EXPECT_EQ(FileBytes("junk.pak"), std::string(100, 'j'));
    }

    TEST_F(ZipDirWriteTests, RefusesBadMethodsAndPathsOutsideThePack)
    {
        CachePtr cache = OpenForUpdate("w.pak");
        // A method other than 0 or 8 is refused as unsupported, while a bad codec under method 8
        // is reported as a compression failure.
        EXPECT_EQ(Put(*cache, "a.txt", "data", 12), ZD_ERROR_UNSUPPORTED);
        EXPECT_EQ(Put(*cache, "a.txt", "data", 8, static_cast<Codec>(7)), ZD_ERROR_ZLIB_FAILED);
        // Covers climbing out directly, climbing out after going down, backslashes, a drive
        // letter, and paths with no name in them. In "a/../../evil.txt" the first ".." returns
        // from a to the root and the second one leaves it.
        for (const char* path : { "../evil.txt", "a/../../evil.txt", "..\\evil.txt", "C:/evil.txt", "", "//" })
        {
            EXPECT_EQ(Put(*cache, path, "data"), ZD_ERROR_INVALID_PATH) << path;
        }
        EXPECT_EQ(cache->NumFiles(), 0u);
        // The error tells how far the lookup got. With no folder a, the folder is what is missing;
        // once a/c exists, the folder is found and b is the missing part.
        EXPECT_EQ(cache->RemoveFile("a/b"), ZD_ERROR_DIR_NOT_FOUND);
        Put(*cache, "a/c", "data");
        EXPECT_EQ(cache->RemoveFile("a/b"), ZD_ERROR_FILE_NOT_FOUND);
        // Unlike RemoveFile with a missing folder, RemoveDir reports the folder itself as a file
        // not found.
        EXPECT_EQ(cache->RemoveDir("missing"), ZD_ERROR_FILE_NOT_FOUND);
        // The folder still holds c at this point, so removal does not require it to be empty.
        EXPECT_EQ(cache->RemoveDir("a"), ZD_ERROR_SUCCESS);
        EXPECT_EQ(cache->UpdateFileCRC("never/written", VQ::Crc32(1u)), ZD_ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(cache->FindFile("never/written"), nullptr) << "the failed write leaves no entry";

        // A pack from elsewhere whose entry would leave the root when extracted: the entry is not served.
        m_temp.Write("evil.pak", VqTest::BuildZip({ { "../outside.txt", "x" }, { "inside.txt", "y" } }));
        // Opened without the header and checksum checks, so the refusal comes from reading the
        // directory. One of the two records is left out and the pack still opens.
        CachePtr evil = OpenForReading("evil.pak", CacheFactory::DefaultInit);
        ASSERT_TRUE(evil);
        EXPECT_EQ(evil->NumFiles(), 1u);
        EXPECT_NE(m_trace.Warnings().back().find("would lie outside the archive root"), std::string::npos);
    }

    TEST_F(ZipDirWriteTests, NamesLongerThanTheDirectoryHoldsAreRefused)
    {
        // The headers keep a name's length in 16 bits; each part of it stays short enough to be looked up.
        std::string longest;
        // Each pass adds 1001 characters. After 65 passes the name has 65065, and another 1001
        // would pass 65535, so the loop stops. The line after it adds the missing 470 to reach
        // exactly 0xFFFF, and at least one 'f' is sure to follow the last slash.
        while (longest.size() + 1001 < 0xFFFF)
        {
            longest += std::string(1000, 'n') + "/";
        }
        longest += std::string(0xFFFF - longest.size(), 'f');
        // One character more makes 65536, which would be kept as 0 in 16 bits.
        const std::string tooLong = longest + "f";
        {
            CachePtr cache = OpenForUpdate("names.pak");
            ASSERT_TRUE(cache);
            // Both ways of creating an entry, a whole write and a reservation, must apply the
            // limit, and neither may leave an entry behind.
            EXPECT_EQ(Put(*cache, tooLong.c_str(), "lost"), ZD_ERROR_INVALID_PATH);
            EXPECT_EQ(cache->StartContinuousFileUpdate(tooLong, 4), ZD_ERROR_INVALID_PATH);
            EXPECT_EQ(cache->FindFile(tooLong), nullptr);
            EXPECT_EQ(Put(*cache, longest.c_str(), "kept"), ZD_ERROR_SUCCESS);
            // Written behind the longest name, so it reads back correctly only if that name's
            // length was recorded right.
            EXPECT_EQ(Put(*cache, "after.txt", "after"), ZD_ERROR_SUCCESS);
        }
        CachePtr cache = OpenForReading("names.pak");
        ASSERT_TRUE(cache);
        EXPECT_EQ(cache->NumFiles(), 2u);
        EXPECT_EQ(ReadAll(*cache, longest.c_str()), "kept");
        EXPECT_EQ(ReadAll(*cache, "after.txt"), "after");
    }

    TEST_F(ZipDirWriteTests, EntriesPastWhatTheDirectoryCountsAreRefused)
    {
        // The end record counts the entries in 16 bits: one more would wrap the count and the pack would read as empty.
        constexpr int MaxEntries = 0xFFFF;
        {
            CachePtr cache = OpenForUpdate("many.pak");
            ASSERT_TRUE(cache);
            int refused = 0;
            for (int index = 0; index < MaxEntries; ++index)
            {
                // Adds 1 for each refused write. Summing them gives a single expectation instead
                // of 65535 of them. The names run from f0 to f65534.
                refused += Put(*cache, ("f" + std::to_string(index)).c_str(), "", 0) != ZD_ERROR_SUCCESS;
            }
            EXPECT_EQ(refused, 0);
            EXPECT_EQ(Put(*cache, "one-too-many", "lost", 0), ZD_ERROR_INVALID_PATH);
            EXPECT_EQ(cache->StartContinuousFileUpdate("one-too-many", 4), ZD_ERROR_INVALID_PATH);
            EXPECT_EQ(cache->FindFile("one-too-many"), nullptr);
            // Replacing f7 adds no entry, so the limit does not apply even though the pack is
            // full.
            EXPECT_EQ(Put(*cache, "f7", "replaced", 0), ZD_ERROR_SUCCESS) << "an entry already there can still be rewritten";
            EXPECT_EQ(cache->NumFiles(), VQ::u32(MaxEntries));
        }
        // The end record closes the file (no comment): its total entry count sits 10 bytes into it.
        const std::string bytes = FileBytes("many.pak");
        // The subtraction below is unsigned and would wrap for a file shorter than the end record.
        ASSERT_GT(bytes.size(), 22u);
        const std::size_t total = bytes.size() - 22 + 10;
        // The count is little-endian, low byte first: 0xFF | 0xFF << 8 gives 65535. The casts to
        // an unsigned byte keep a char of 0xFF from widening to -1.
        EXPECT_EQ(VQ::u8(bytes[total]) | VQ::u8(bytes[total + 1]) << 8, MaxEntries);
        CachePtr reader = OpenForReading("many.pak");
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->NumFiles(), VQ::u32(MaxEntries));
        EXPECT_EQ(ReadAll(*reader, "f7"), "replaced");
        EXPECT_EQ(ReadAll(*reader, "f65534"), "");
    }

    TEST_F(ZipDirWriteTests, ReplacementsStayInPlaceWhileTheyFit)
    {
        CachePtr cache = OpenForUpdate("w.pak");
        Put(*cache, "first.bin", std::string(100, '1'), 0);
        Put(*cache, "second.bin", std::string(100, '2'), 0);
        // Closing and reopening gives the cache fresh flags, so that NeedsCompaction can be traced
        // to the replacements below.
        cache->Close();
        cache = OpenForUpdate("w.pak");
        ASSERT_TRUE(cache);
        const VQ::u32 firstHeader = cache->FindFile("first.bin")->nFileHeaderOffset;
        // Where the directory starts, noted before any change. New data that does not fit its old
        // place is written from here on.
        const VQ::u32 frontier = cache->GetCDROffset();

        EXPECT_EQ(Put(*cache, "first.bin", std::string(100, 'x'), 0), ZD_ERROR_SUCCESS);
        EXPECT_EQ(cache->FindFile("first.bin")->nFileHeaderOffset, firstHeader);
        EXPECT_EQ(cache->GetFlags() & Cache::NeedsCompaction, 0u) << "same size: rewritten in place";

        // 99 bytes go into a place of 100. The header stays put, and the one byte left over is
        // what asks for compaction.
        EXPECT_EQ(Put(*cache, "first.bin", std::string(99, 'y'), 0), ZD_ERROR_SUCCESS);
        EXPECT_EQ(cache->FindFile("first.bin")->nFileHeaderOffset, firstHeader);
        EXPECT_NE(cache->GetFlags() & Cache::NeedsCompaction, 0u) << "smaller: in place, leaving a hole";

        // 101 bytes do not fit where 100 were, so the entry has to move. Its old place becomes a
        // further hole.
        EXPECT_EQ(Put(*cache, "second.bin", std::string(101, 'z'), 0), ZD_ERROR_SUCCESS);
        EXPECT_EQ(cache->FindFile("second.bin")->nFileHeaderOffset, frontier) << "larger: moved to the frontier";
        // Closed explicitly because the variable stays in scope, while the reader below needs the
        // compacted file.
        cache->Close();

        CachePtr reader = OpenForReading("w.pak");
        EXPECT_EQ(ReadAll(*reader, "first.bin"), std::string(99, 'y'));
        EXPECT_EQ(ReadAll(*reader, "second.bin"), std::string(101, 'z'));
        // Compacted on close: the entries back to back in their former order, then the directory.
        EXPECT_EQ(reader->FindFile("first.bin")->nFileHeaderOffset, 0u);
        // The second entry starts right after the first: 30 bytes of fixed local header, 9 for the
        // name "first.bin" and 99 of data make 138.
        EXPECT_EQ(reader->FindFile("second.bin")->nFileHeaderOffset, 30u + 9u + 99u);
        // Compaction builds its copy under the pack's name with a "$" added, and none may remain
        // after success.
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("w.pak$")));
    }

    TEST_F(ZipDirWriteTests, CompactionKeepsFileOrderAndListsFoldersFirst)
    {
        {
            CachePtr cache = OpenForUpdate("w.pak");
            // The entries are added in an order that is neither alphabetical nor by folder, so the
            // order of the data and the order of the directory can be told apart.
            Put(*cache, "z.txt", "zzz", 0);
            Put(*cache, "a/b.txt", "bbb", 0);
            Put(*cache, "gone.txt", std::string(50, 'g'), 0);
            Put(*cache, "a/a.txt", "aaa", 0);
            EXPECT_EQ(cache->RemoveFile("gone.txt"), ZD_ERROR_SUCCESS);
        }
        const std::string bytes = FileBytes("w.pak");
        EXPECT_EQ(bytes.find(std::string(50, 'g')), std::string::npos) << "the removed entry's data is gone";
        // The signature of a directory record. Its first occurrence marks the start of the
        // directory, since the short texts stored before it do not contain it.
        const std::size_t directory = bytes.find("PK\x01\x02");
        ASSERT_NE(directory, std::string::npos);
        // Names also stand in the local headers, where z.txt comes first, so the search has to
        // begin at the directory.
        const std::string names = bytes.substr(directory);
        EXPECT_LT(names.find("a/a.txt"), names.find("a/b.txt"));
        EXPECT_LT(names.find("a/b.txt"), names.find("z.txt")) << "subfolders before the files of a level";
        EXPECT_LT(bytes.find("zzz"), bytes.find("bbb")) << "data keeps its former file order";
        EXPECT_LT(bytes.find("bbb"), bytes.find("aaa"));
        CachePtr reader = OpenForReading("w.pak");
        EXPECT_EQ(reader->NumFiles(), 3u);
        EXPECT_EQ(ReadAll(*reader, "a/a.txt"), "aaa");
    }

    TEST_F(ZipDirWriteTests, WithoutCompactionOnlyTheDirectoryIsRewritten)
    {
        {
            CachePtr cache = OpenForUpdate("w.pak");
            Put(*cache, "keep.txt", "keep", 0);
            Put(*cache, "long-name-that-makes-the-directory-longer.txt", std::string(40, 'd'), 0);
        }
        // The size with both entries listed, as the measure for the shortened file.
        const std::size_t before = FileBytes("w.pak").size();
        {
            CachePtr cache = OpenForUpdate("w.pak", CacheFactory::NoCompaction);
            EXPECT_EQ(cache->RemoveFile("long-name-that-makes-the-directory-longer.txt"), ZD_ERROR_SUCCESS);
        }
        const std::string bytes = FileBytes("w.pak");
        EXPECT_NE(bytes.find(std::string(40, 'd')), std::string::npos) << "the data stays until the pack is compacted";
        // A directory record takes at least 46 bytes and its name, here 45 characters, so dropping
        // it saves at least 91 bytes. The file must be cut to match, or the old end record would
        // still trail behind the new one.
        EXPECT_LT(bytes.size(), before) << "the file ends with the shorter directory";
        CachePtr reader = OpenForReading("w.pak");
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->NumFiles(), 1u);
        EXPECT_EQ(ReadAll(*reader, "keep.txt"), "keep");
    }

    TEST_F(ZipDirWriteTests, WithoutAPathToCompactThroughTheDirectoryIsWrittenInPlace)
    {
        {
            CachePtr cache = OpenForUpdate("w.pak");
            Put(*cache, "keep.txt", "keep", 0);
            Put(*cache, "drop.txt", std::string(30, 'd'), 0);
        }
        {
            // The cache forgets where its file lies and keeps working on the open handle. The
            // removal asks for compaction, which needs a path for its copy, so the close has to
            // fall back on rewriting the directory in the old file.
            CachePtr cache = OpenForUpdate("w.pak", CacheFactory::ForgetArchivePath);
            ASSERT_TRUE(cache);
            EXPECT_TRUE(cache->GetFilePath().empty());
            EXPECT_EQ(cache->RemoveFile("drop.txt"), ZD_ERROR_SUCCESS);
        }
        EXPECT_NE(FileBytes("w.pak").find(std::string(30, 'd')), std::string::npos) << "compaction failed, nothing was moved";
        CachePtr reader = OpenForReading("w.pak");
        ASSERT_TRUE(reader);
        // The dropped entry's bytes are still in the file, but the directory no longer lists them.
        EXPECT_EQ(reader->NumFiles(), 1u);
        EXPECT_EQ(ReadAll(*reader, "keep.txt"), "keep");
    }

    TEST_F(ZipDirWriteTests, ContinuousUpdatesWriteSegmentsIntoReservedRoom)
    {
        {
            CachePtr cache = OpenForUpdate("w.pak");
            // Reserves 10 bytes, which the two segments of 5 below fill exactly. With no position
            // given, a segment goes after the one before it, so "!" would be the eleventh byte.
            EXPECT_EQ(cache->StartContinuousFileUpdate("stream.bin", 10), ZD_ERROR_SUCCESS);
            EXPECT_EQ(cache->UpdateFileContinuousSegment("stream.bin", 10, "hello", 5), ZD_ERROR_SUCCESS);
            EXPECT_EQ(cache->UpdateFileContinuousSegment("stream.bin", 10, "world", 5), ZD_ERROR_SUCCESS);
            EXPECT_EQ(cache->UpdateFileContinuousSegment("stream.bin", 10, "!", 1), ZD_ERROR_INVALID_CALL) << "past the reserved room";
            EXPECT_EQ(cache->StartContinuousFileUpdate("other.bin", 4), ZD_ERROR_SUCCESS);
            // Two bytes at position 1 of a room of 4 leave bytes 0 and 3 unwritten. They read back
            // as zero, so the expected content is "\0XY\0".
            EXPECT_EQ(cache->UpdateFileContinuousSegment("other.bin", 4, "XY", 2, 1), ZD_ERROR_SUCCESS) << "at a position";
            // The checksum of an entry written in segments is supplied by the caller once the
            // content is complete. Reading the entry back depends on it matching.
            EXPECT_EQ(cache->UpdateFileCRC("stream.bin", VQ::Crc32("helloworld", 10)), ZD_ERROR_SUCCESS);
            // The explicit length of 4 is needed because a string built from the bare literal
            // would end at its leading null.
            EXPECT_EQ(cache->UpdateFileCRC("other.bin", VQ::Crc32(std::string("\0XY\0", 4).data(), 4)), ZD_ERROR_SUCCESS);
        }
        CachePtr reader = OpenForReading("w.pak", CacheFactory::CheckLocalHeaders);
        ASSERT_TRUE(reader);
        EXPECT_EQ(ReadAll(*reader, "stream.bin"), "helloworld");
        EXPECT_EQ(ReadAll(*reader, "other.bin"), std::string("\0XY\0", 4));
        EXPECT_TRUE(m_trace.Warnings().empty()) << "local headers agree with the directory";
    }

    //! The local file IO of a disk that has filled up (every write fails while full) or that refuses renames.
    class FailingFileIO : public VQ::IO::LocalFileIO
    {
    public:
        // Reads are not overridden, so entries already on disk stay readable while writes fail. On
        // failure bytesWritten is left untouched.
        VQ::IO::Result Write(VQ::IO::HandleType fileHandle, const void* buffer, VQ::u64 size, VQ::u64* bytesWritten = nullptr) override
        {
            if (m_full)
            {
                // Sets the reason a full disk would give, for callers that look at errno after a
                // failed write.
                errno = ENOSPC;
                return VQ::IO::ResultCode::Error;
            }
            return LocalFileIO::Write(fileHandle, buffer, size, bytesWritten);
        }
        VQ::IO::Result Rename(const char* originalFilePath, const char* newFilePath) override
        {
            return m_refuseRenames ? VQ::IO::ResultCode::Error : LocalFileIO::Rename(originalFilePath, newFilePath);
        }
        // Both switches start off so that a test can prepare a pack normally and turn the failure
        // on for just the step it examines.
        bool m_full = false;
        bool m_refuseRenames = false;
    };

    //! Packs written through a file IO that fails when told to.
    class ZipDirFailureTests : public ZipDirWriteTests
    {
    protected:
        // Replaces the base version without calling it, so the failing file IO is the one
        // registered. The inherited TearDown still clears the pointer before this fixture's
        // members are destroyed.
        void SetUp() override { VQ::IO::FileIOBase::SetDirectInstance(&m_failing); }

        //! Writes w.pak afresh with these stored entries.
        void WritePack(std::initializer_list<std::pair<const char*, const char*>> entries)
        {
            // The pack is closed when this local goes out of scope, so callers can reopen it at
            // once. A failed ASSERT here leaves this function but not the calling test.
            CachePtr cache = OpenForUpdate("w.pak");
            ASSERT_TRUE(cache);
            for (const auto& [name, data] : entries)
            {
                ASSERT_EQ(Put(*cache, name, data, 0), ZD_ERROR_SUCCESS);
            }
        }

        FailingFileIO m_failing;
    };

    // A replacement that has to move to the end of the pack leaves the old bytes where they were: when
    // its write fails, the entry still holds them and must not vanish from the pack.
    TEST_F(ZipDirFailureTests, AFailedReplacementThatMovesKeepsTheOldEntry)
    {
        WritePack({ { "grown.bin", "old" }, { "reserved.bin", "old" } });
        {
            CachePtr cache = OpenForUpdate("w.pak");
            ASSERT_TRUE(cache);
            m_failing.m_full = true;
            // 18 bytes cannot take the place of 3, so the replacement must be written at the end
            // of the pack, where it fails.
            EXPECT_EQ(Put(*cache, "grown.bin", "larger than before", 0), ZD_ERROR_IO_FAILED);
            // Reserving room writes to the file as well: 100 bytes for an entry of 3 also have to
            // move, and fail in the same way.
            EXPECT_EQ(cache->StartContinuousFileUpdate("reserved.bin", 100), ZD_ERROR_IO_FAILED);
            EXPECT_EQ(Put(*cache, "new.bin", "never written", 0), ZD_ERROR_IO_FAILED);
            // These reads go through the cache that saw the failures, so they check its entries in
            // memory. The reads after reopening check the directory on disk.
            EXPECT_EQ(ReadAll(*cache, "grown.bin"), "old");
            EXPECT_EQ(ReadAll(*cache, "reserved.bin"), "old");
            EXPECT_EQ(ReadAll(*cache, "new.bin"), "(missing)");
            // Must be switched off before the scope ends, because closing the pack may write.
            m_failing.m_full = false;
        }
        CachePtr reader = OpenForReading("w.pak");
        ASSERT_TRUE(reader);
        EXPECT_EQ(ReadAll(*reader, "grown.bin"), "old");
        EXPECT_EQ(ReadAll(*reader, "reserved.bin"), "old");
        EXPECT_EQ(ReadAll(*reader, "new.bin"), "(missing)");
    }

    // The compacted pack takes the place of the old one in one step: when it cannot, the old file must still be
    // there, with every entry, and not only the compacted copy under another name.
    TEST_F(ZipDirFailureTests, ACompactionThatCannotTakeThePacksPlaceLeavesThePackWhole)
    {
        WritePack({ { "kept.bin", "kept" }, { "gone.bin", "gone" } });
        {
            CachePtr cache = OpenForUpdate("w.pak");
            ASSERT_TRUE(cache);
            // The hole left by this removal is what makes the close compact the pack.
            ASSERT_EQ(cache->RemoveFile("gone.bin"), ZD_ERROR_SUCCESS);
            // This entry is not in the directory on disk until the close. Keeping the old file is
            // therefore not enough: a new directory must be written into it when the rename fails.
            ASSERT_EQ(Put(*cache, "grown.bin", "written after opening", 0), ZD_ERROR_SUCCESS);
            // Renames are refused during the close alone. The writes of the compacted copy
            // succeed, so the failure falls on the last step.
            m_failing.m_refuseRenames = true;
            cache->Close();
            m_failing.m_refuseRenames = false;
        }
        CachePtr reader = OpenForReading("w.pak");
        ASSERT_TRUE(reader) << "no pack at its path";
        EXPECT_EQ(ReadAll(*reader, "kept.bin"), "kept");
        EXPECT_EQ(ReadAll(*reader, "grown.bin"), "written after opening");
        EXPECT_EQ(ReadAll(*reader, "gone.bin"), "(missing)");
        EXPECT_FALSE(std::filesystem::exists(m_temp.Path("w.pak$"))) << "no compacted copy left beside it";
    }

    // A pack open for update is read and written through its one file handle: a write's seek and the write that
    // follows must not be split by another thread's read of a different entry, or the read gets the written
    // bytes and the write lands inside the entry being read.
    TEST_F(ZipDirWriteTests, ReadingOneEntryWhileAnotherIsWrittenKeepsBoth)
    {
        constexpr std::size_t Size = 16384;
        constexpr int Rounds = 300;
        const std::string kept(Size, 'a');
        // Alternates the letter from round to round while keeping the length, so each write
        // changes the bytes and still fits in place.
        const auto text = [](int round) { return std::string(Size, round % 2 ? 'c' : 'b'); };
        struct Case
        {
            const char* m_name;
            std::function<ErrorEnum(Cache&, int)> m_write; //!< one round of the writer; what it wrote reads back from b.bin
        };
        // The three writers reach the file by different routes: a whole entry replaced, a segment
        // written over, and new entries that make the pack grow.
        const Case cases[] = {
            { "replaced in place", [&](Cache& cache, int round) { return Put(cache, "b.bin", text(round), 0); } },
            { "segment overwritten",
                [&](Cache& cache, int round)
                {
                    const std::string data = text(round);
                    // Position 0 with the full size overwrites the entry from its start each round
                    // instead of continuing after the last segment.
                    return cache.UpdateFileContinuousSegment("b.bin", Size, data.data(), data.size(), 0);
                } },
            { "entries added",
                [&](Cache& cache, int round)
                {
                    const std::string name = "added" + std::to_string(round) + ".bin";
                    const ErrorEnum added = Put(cache, name.c_str(), text(round), 0);
                    // A failed add is returned at once and counts as a failed round. Otherwise
                    // b.bin is rewritten too, so the check of its final content holds for this
                    // case as well.
                    return added == ZD_ERROR_SUCCESS ? Put(cache, "b.bin", text(round), 0) : added;
                } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::string pack = std::string(c.m_name) + ".pak";
            CachePtr cache = OpenForUpdate(pack);
            ASSERT_TRUE(cache);
            ASSERT_EQ(Put(*cache, "a.bin", kept, 0), ZD_ERROR_SUCCESS);
            ASSERT_EQ(Put(*cache, "b.bin", text(1), 0), ZD_ERROR_SUCCESS);
            // Found once, before the threads start. The reader keeps using this pointer while the
            // writer adds entries, so it must stay valid as the directory grows.
            FileEntry* read = cache->FindFile("a.bin");
            ASSERT_NE(read, nullptr);

            // Each counter is changed by one thread alone and read after both joins, so neither
            // needs to be atomic.
            int badReads = 0;
            int failedWrites = 0;
            std::thread reader(
                [&]
                {
                    std::string data(Size, '\0');
                    for (int round = 0; round < Rounds; ++round)
                    {
                        // The comparison with kept runs only after a successful read. A round adds
                        // 0 when both hold and 1 otherwise.
                        badReads += cache->ReadFile(read, nullptr, data.data()) == ZD_ERROR_SUCCESS && data == kept ? 0 : 1;
                    }
                });
            std::thread writer(
                [&]
                {
                    for (int round = 0; round < Rounds; ++round)
                    {
                        failedWrites += c.m_write(*cache, round) == ZD_ERROR_SUCCESS ? 0 : 1;
                    }
                });
            // Both threads use locals of this loop pass by reference, so they have to end before
            // the checks and before the cache goes away.
            reader.join();
            writer.join();
            EXPECT_EQ(badReads, 0);
            EXPECT_EQ(failedWrites, 0);
            EXPECT_TRUE(ReadAll(*cache, "a.bin") == kept) << "a write landed inside the entry being read";
            // The last round is 299, an odd one, so b.bin must end up holding 'c' throughout.
            EXPECT_TRUE(ReadAll(*cache, "b.bin") == text(Rounds - 1)) << "a write went where the reader had sought";
        }
    }

    TEST_F(ZipDirWriteTests, PacksOfTheZipToolAreReadAndUpdated)
    {
        if (!HaveTool("zip") || !HaveTool("unzip"))
        {
            GTEST_SKIP() << "Debian's zip and unzip are not installed";
        }
        const std::string big(20000, 'q');
        m_temp.Write("src/small.txt", "small");
        m_temp.Write("src/deep/big.txt", big);
        m_temp.Write("src/deep/stored.txt", "stored");
        // The first zip call adds both trees and a record for the folder deep. The second replaces
        // deep/stored.txt with an uncompressed copy, so the pack mixes both methods.
        ASSERT_TRUE(Run("cd src && zip -q -r ../tool.zip small.txt deep && zip -q -0 ../tool.zip deep/stored.txt"));
        {
            CachePtr reader = OpenForReading("tool.zip");
            ASSERT_TRUE(reader);
            EXPECT_EQ(reader->NumFiles(), 3u) << "folder records add nothing";
            EXPECT_TRUE(ReadAll(*reader, "deep/big.txt") == big);
            EXPECT_EQ(ReadAll(*reader, "small.txt"), "small");
            EXPECT_EQ(ReadAll(*reader, "deep/stored.txt"), "stored");
        }
        {
            CachePtr cache = OpenForUpdate("tool.zip");
            ASSERT_TRUE(cache);
            EXPECT_EQ(Put(*cache, "added/new.txt", big + "new"), ZD_ERROR_SUCCESS);
            // Removing an entry the tool wrote makes the close compact the pack, which moves the
            // tool's other entries too.
            EXPECT_EQ(cache->RemoveFile("small.txt"), ZD_ERROR_SUCCESS);
        }
        EXPECT_TRUE(Run("unzip -tq tool.zip")) << "the compacted pack is a valid zip for other tools";
        ASSERT_TRUE(Run("unzip -p tool.zip added/new.txt", "new.txt"));
        EXPECT_TRUE(FileBytes("new.txt") == big + "new");
        CachePtr reader = OpenForReading("tool.zip");
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->FindFile("small.txt"), nullptr);
        EXPECT_TRUE(ReadAll(*reader, "deep/big.txt") == big);
    }

    TEST_F(ZipDirWriteTests, TruncatedAndCorruptPacksFailClearly)
    {
        {
            CachePtr cache = OpenForUpdate("w.pak");
            Put(*cache, "data.txt", std::string(3000, 'x') + std::string(3000, 'y'));
        }
        const std::string bytes = FileBytes("w.pak");
        // Leaves 12 of the end record's 22 bytes, so no complete end record can be found.
        m_temp.Write("truncated.pak", bytes.substr(0, bytes.size() - 10));
        m_trace.Clear();
        EXPECT_FALSE(OpenForReading("truncated.pak"));
        ASSERT_FALSE(m_trace.Warnings().empty());
        // The first warning gives the cause and the last one names the file, hence front() here
        // and back() below.
        EXPECT_NE(m_trace.Warnings().front().find("ZD_ERROR_NO_CDR"), std::string::npos) << m_trace.Warnings().front();
        EXPECT_NE(m_trace.Warnings().back().find("truncated.pak"), std::string::npos) << "the file is named";

        // The end record's directory offset (at 16 from its start) pointing past the end record.
        std::string badOffset = bytes;
        // An offset equal to the file's size is the first one at which nothing can be stored.
        const VQ::u32 pastTheEnd = static_cast<VQ::u32>(bytes.size());
        // The end record takes the last 22 bytes, so its fields are addressed from the end of the
        // file. The value is copied in the machine's byte order, which fits the format on a
        // little-endian machine.
        std::memcpy(&badOffset[bytes.size() - 22 + 16], &pastTheEnd, sizeof(pastTheEnd));
        m_temp.Write("offset.pak", badOffset);
        m_trace.Clear();
        EXPECT_FALSE(OpenForReading("offset.pak"));
        ASSERT_FALSE(m_trace.Warnings().empty());
        EXPECT_NE(m_trace.Warnings().front().find("The central directory offset or size are out of range"), std::string::npos);

        // A directory one byte shorter than its only record: the record runs past it.
        std::string shortDirectory = bytes;
        VQ::u32 directorySize = 0;
        // The directory's size in bytes is kept 12 bytes into the end record. It is read, lowered
        // by one and written back at the same place.
        std::memcpy(&directorySize, &bytes[bytes.size() - 22 + 12], sizeof(directorySize));
        --directorySize;
        std::memcpy(&shortDirectory[bytes.size() - 22 + 12], &directorySize, sizeof(directorySize));
        m_temp.Write("short.pak", shortDirectory);
        m_trace.Clear();
        // Reading is lenient about a broken record and serves what came before it, here nothing,
        // with a warning. Updating the same file is refused.
        CachePtr opened = OpenForReading("short.pak");
        ASSERT_TRUE(opened) << "the pack opens with the entries read before the broken record";
        EXPECT_EQ(opened->NumFiles(), 0u);
        ASSERT_FALSE(m_trace.Warnings().empty());
        EXPECT_NE(m_trace.Warnings().front().find("ZD_ERROR_CDR_IS_CORRUPT"), std::string::npos);
        // Lets go of the reader before the same file is opened for update.
        opened = nullptr;
        EXPECT_FALSE(OpenForUpdate("short.pak")) << "updating it would drop the entries that could not be read";
        EXPECT_TRUE(FileBytes("short.pak") == shortDirectory);

        std::string corrupt = bytes;
        // The local header takes 30 bytes and "data.txt" 8, so the compressed data starts at 38
        // and byte 40 is its third. The exclusive or with a value other than zero is sure to
        // change the byte.
        corrupt[40] = static_cast<char>(corrupt[40] ^ 0x5A);
        m_temp.Write("corrupt.pak", corrupt);
        CachePtr reader = OpenForReading("corrupt.pak");
        // The damage lies in the data and not in a header, so the pack opens and the read is what
        // fails.
        ASSERT_TRUE(reader);
        const std::string first = ReadAll(*reader, "data.txt");
        // Depending on what the changed byte does to the compressed stream, either decompression
        // stops or it yields text with the wrong checksum. Both are accepted.
        EXPECT_TRUE(first == "error CRC32_CHECK" || first == "error CORRUPTED_DATA") << first;
    }

    // New data goes where the directory was, and the new directory is written only on close. A close that
    // cannot write the directory whole puts the earlier one back, so the pack still holds what it held when
    // it was opened, and the close reports the failure.
    TEST_F(ZipDirWriteTests, AFailedDirectoryWriteOnCloseKeepsTheEarlierPack)
    {
        const std::string big(5000, 'x');
        struct Case
        {
            const char* m_name;
            VQ::u32 m_flags;
            std::function<bool(Cache&)> m_change; // true when the change itself was written
        };
        // The same failure is met on different routes through the close: with and without
        // compaction, with an entry moved, and with room merely reserved. The two add and remove
        // cases differ in their flags alone.
        const Case cases[] = {
            { "after an add", 0, [&](Cache& c) { return Put(c, "new.bin", big, 0) == ZD_ERROR_SUCCESS; } },
            { "after an add and a remove, compacting", 0,
                [&](Cache& c) { return Put(c, "new.bin", big, 0) == ZD_ERROR_SUCCESS && c.RemoveFile("b.bin") == ZD_ERROR_SUCCESS; } },
            { "after an add and a remove, in place", CacheFactory::NoCompaction,
                [&](Cache& c) { return Put(c, "new.bin", big, 0) == ZD_ERROR_SUCCESS && c.RemoveFile("b.bin") == ZD_ERROR_SUCCESS; } },
            { "after an update that moves the entry", 0, [&](Cache& c) { return Put(c, "a.bin", big, 0) == ZD_ERROR_SUCCESS; } },
            { "after room reserved for segments", 0,
                [&](Cache& c) { return c.StartContinuousFileUpdate("new.bin", big.size()) == ZD_ERROR_SUCCESS; } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Each case must start from a new pack, as the earlier one would otherwise be updated.
            std::filesystem::remove(m_temp.Path("w.pak"));
            {
                CachePtr cache = OpenForUpdate("w.pak");
                ASSERT_TRUE(cache);
                ASSERT_EQ(Put(*cache, "a.bin", "alpha", 0), ZD_ERROR_SUCCESS);
                ASSERT_EQ(Put(*cache, "b.bin", "beta", 0), ZD_ERROR_SUCCESS);
            }
            // Room for the new data alone: neither the directory after it nor a compacted copy fits.
            const std::size_t bound = FileBytes("w.pak").size() + 4990;
            // The pack is opened, changed and closed within the bound. The result is true only if
            // the change succeeded and Close then returned false: a failed open or change stops
            // the chain before Close is called.
            const std::optional<bool> closeFailed = VqTest::RunWithFileSizeBound(bound,
                [&]
                {
                    CachePtr cache = OpenForUpdate("w.pak", c.m_flags);
                    return cache && c.m_change(*cache) && !cache->Close();
                });
            // An empty result means the bounded run gave no answer, which is kept apart from an
            // answer of false.
            ASSERT_TRUE(closeFailed.has_value());
            EXPECT_TRUE(*closeFailed) << "the change is written and the close reports the failure";
            CachePtr reader = OpenForReading("w.pak");
            EXPECT_TRUE(reader) << "no readable pack left at its path";
            // Skips to the next case instead of leaving the test, so one unreadable pack does not
            // hide the results of the others.
            if (!reader)
            {
                continue;
            }
            // The entries are those from before the change: new.bin is not listed, b.bin is back
            // even where it was removed, and a.bin has its short content again.
            EXPECT_EQ(reader->NumFiles(), 2u);
            EXPECT_EQ(ReadAll(*reader, "a.bin"), "alpha");
            EXPECT_EQ(ReadAll(*reader, "b.bin"), "beta");
        }
    }
} // namespace
