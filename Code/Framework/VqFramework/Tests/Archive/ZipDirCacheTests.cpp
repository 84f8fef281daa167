/*
 * Builds pack images in memory, damages some of them at known header offsets, writes them to a
 * temporary file and opens that through CacheFactory. A pack that cannot be trusted as a whole
 * gives a null cache; one with a single bad entry opens without that entry. Either way the reason
 * is looked up in the recorded warnings. Opened caches are then read through FindFile and ReadFile
 * to check codecs, checksums, declared sizes and buffer limits. The final test needs no pack and
 * decompresses directly in a shared buffer.
 */
#include <VqFramework/Archive/Archive.h>
#include <VqFramework/Archive/ZipDirCacheFactory.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Archive/ZipTestImage.h>
#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::IO::ZipDir;
    using namespace VqTest;

    class ZipDirCacheTests : public ::testing::Test
    {
    protected:
        void SetUp() override { VQ::IO::FileIOBase::SetDirectInstance(&m_fileIO); }
        void TearDown() override { VQ::IO::FileIOBase::SetDirectInstance(nullptr); }

        //! The image is written after a hole of the given size: the file is that much larger, at no cost on disk.
        CachePtr Open(const std::string& image, CacheFactory::InitMethod method = CacheFactory::DefaultInit, VQ::u64 hole = 0)
        {
            // Each call overwrites the same file, so a test has to finish reading one cache before
            // it opens the next image.
            const std::string path = m_temp.Path("test.pak");
            {
                // The inner scope closes the stream, which flushes the image to disk before the
                // factory reads it.
                std::ofstream file(path, std::ios::binary | std::ios::trunc);
                file.seekp(static_cast<std::streamoff>(hole));
                file << image;
            }
            CacheFactory factory(method, CacheFactory::OpenReadOnly);
            return factory.New(path.c_str());
        }

        // Sizes both buffers from the entry's own declaration and turns the outcome into a string:
        // the content, "(missing)", or "error " with the name of the code, for example "error
        // CRC32_CHECK".
        static std::string ReadAll(Cache& cache, const char* name)
        {
            FileEntry* entry = cache.FindFile(name);
            if (!entry)
            {
                return "(missing)";
            }
            std::string data(entry->lSizeUncompressed, '\0');
            std::string compressed(entry->lSizeCompressed, '\0');
            const ErrorEnum result = cache.ReadFile(entry, compressed.data(), data.data());
            return result == ZD_ERROR_SUCCESS ? data : std::string("error ") + Error{ result }.getError();
        }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(ZipDirCacheTests, ReadsEntriesOfEveryCodec)
    {
        const std::string text(3000, 'x');
        CachePtr cache = Open(BuildZip({ { "stored.txt", "plain bytes" }, { "folder/deflated.txt", text + "tail", Codec::Deflate },
            { "zstd.bin", text + "zstd", Codec::Zstd }, { "lz4.bin", text + "lz4", Codec::Lz4 }, { "folder/", "" }, { "empty.txt", "" } }));
        ASSERT_TRUE(cache);
        EXPECT_EQ(cache->NumFiles(), 5u) << "the folder record adds nothing";
        EXPECT_EQ(ReadAll(*cache, "stored.txt"), "plain bytes");
        EXPECT_EQ(ReadAll(*cache, "folder/deflated.txt"), text + "tail");
        EXPECT_EQ(ReadAll(*cache, "zstd.bin"), text + "zstd");
        EXPECT_EQ(ReadAll(*cache, "lz4.bin"), text + "lz4");
        EXPECT_EQ(ReadAll(*cache, "empty.txt"), "");
        // Names are matched with their case: "stored.txt" exists, "Stored.txt" does not.
        EXPECT_EQ(ReadAll(*cache, "Stored.txt"), "(missing)");
        // The image has a single folder, named by two of its records, so a total of 2 includes the
        // root.
        EXPECT_EQ(cache->GetRoot()->NumDirsTotal(), 2u);
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(ZipDirCacheTests, OnlyACompressedBufferGetsTheRawBytes)
    {
        const std::string text(500, 'y');
        CachePtr cache = Open(BuildZip({ { "d.txt", text, Codec::Deflate } }));
        ASSERT_TRUE(cache);
        FileEntry* entry = cache->FindFile("d.txt");
        ASSERT_NE(entry, nullptr);
        std::string raw(entry->lSizeCompressed, '\0');
        // With no output buffer the call stops after loading, and the first buffer keeps the bytes
        // as stored in the pack, still deflated.
        EXPECT_EQ(cache->ReadFile(entry, raw.data(), nullptr), ZD_ERROR_SUCCESS);
        EXPECT_EQ(raw, Deflate(text));
        EXPECT_EQ(cache->ReadFile(nullptr, raw.data(), nullptr), ZD_ERROR_INVALID_CALL);
    }

    // Makes the 8 bytes of an extended header, 4 + 2 + 2, placed where a zip comment would stand.
    // The leading number equals that total length.
    std::string ExtendedHeader(u16 encryption, u16 signing)
    {
        std::string header;
        Put<u32>(header, 8);
        Put<u16>(header, encryption);
        Put<u16>(header, signing);
        return header;
    }

    TEST_F(ZipDirCacheTests, FindsTheEndRecordBehindComments)
    {
        // Seven bytes are one too few for the 8-byte extended header, so this comment cannot be
        // taken for one.
        CachePtr shortComment = Open(BuildZip({ { "a.txt", "A" } }, "seven.."));
        ASSERT_TRUE(shortComment);
        EXPECT_EQ(ReadAll(*shortComment, "a.txt"), "A");
        CachePtr extended = Open(BuildZip({ { "a.txt", "A" } }, ExtendedHeader(0, 0)));
        ASSERT_TRUE(extended);
        EXPECT_EQ(ReadAll(*extended, "a.txt"), "A");
        EXPECT_TRUE(m_trace.Warnings().empty());

        // An encryption header puts the end record 2188 bytes back, across several search chunks;
        // the pack opens, but its encrypted directory is not read.
        CachePtr encrypted = Open(BuildZip({ { "a.txt", "A" } }, ExtendedHeader(3, 0) + std::string(2180, 'e')));
        ASSERT_TRUE(encrypted);
        EXPECT_EQ(encrypted->NumFiles(), 0u);
        ASSERT_FALSE(m_trace.Warnings().empty());
        EXPECT_NE(m_trace.Warnings()[0].find("Attempting to load encrypted pak"), std::string::npos);

        // The longest comment still lets the record be found; as it is no extended header, the pack is refused.
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(Open(BuildZip({ { "a.txt", "A" } }, std::string(65535, 'c'))));
        ASSERT_FALSE(trace.Warnings().empty());
        EXPECT_EQ(trace.Warnings()[0], "Archive: ZD_ERROR_DATA_IS_CORRUPT: Bad extended header");
    }

    TEST_F(ZipDirCacheTests, RefusesBrokenEndRecords)
    {
        struct Case
        {
            std::string m_image;
            const char* m_warning;
            VQ::u64 m_hole = 0;
        };
        // An end record 2 GiB + 256 bytes into the file, naming a directory at 2 GiB + 16 of 2 GiB: offset and
        // size each lie within the file, their sum 16 bytes past 4 GiB does not.
        std::string farDirectory = BuildZip({});
        // Bytes 12 to 19 of the end record hold the directory's size and then its offset,
        // little-endian: 0x80000000 and 0x80000010. Added in 32 bits they wrap around to 16, which
        // would look like a place inside the file. The explicit length is needed because the
        // literal contains zero bytes.
        std::memcpy(farDirectory.data() + 12, "\x00\x00\x00\x80\x10\x00\x00\x80", 8);
        // The sizes sit on the limits. An end record takes 22 bytes, so 21 is one too few. A zip
        // comment can have 65,535 bytes, so 65,536 bytes behind the pack put its end record one
        // byte out of reach of the search.
        const Case cases[] = {
            { std::string(21, '\0'), "Archive: The file is too small(21)" },
            { BuildZip({ { "a.txt", "A" } }, "xy", 1), "Archive: ZD_ERROR_DATA_IS_CORRUPT: Central Directory Record is followed by a comment" },
            { std::string(70000, 'z'), "Archive: ZD_ERROR_NO_CDR" },
            { BuildZip({ { "a.txt", "A" } }) + std::string(65536, 'c'), "Archive: ZD_ERROR_NO_CDR" },
            { farDirectory, "Archive: ZD_ERROR_DATA_IS_CORRUPT: The central directory offset or size are out of range", 0x80000100u },
        };
        for (const Case& c : cases)
        {
            VqTest::RecordingTrace trace;
            EXPECT_FALSE(Open(c.m_image, CacheFactory::DefaultInit, c.m_hole));
            ASSERT_FALSE(trace.Warnings().empty());
            // Searching backwards from position 0 makes this a test for a prefix, as some messages
            // go on with further detail.
            EXPECT_EQ(trace.Warnings()[0].rfind(c.m_warning, 0), 0u) << trace.Warnings()[0];
        }

        // An image without entries is only an end record. That is a valid, empty pack and not a
        // broken one.
        CachePtr empty = Open(BuildZip({}));
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->NumFiles(), 0u);
    }

    TEST_F(ZipDirCacheTests, CrcIsCheckedOnceWhenAsked)
    {
        const std::string text(2000, 'q');
        std::string image = BuildZip({ { "c.txt", text, Codec::Deflate }, { "good.txt", text, Codec::Deflate } });
        // Flip the stored CRC in both headers of the first entry so that the data itself stays readable.
        for (std::size_t at : { std::size_t(14), image.find("PK\x01\x02") + 16 })
        {
            image[at] = static_cast<char>(image[at] ^ 0x5A);
        }
        CachePtr cache = Open(image, CacheFactory::CheckLocalHeadersAndCrc);
        ASSERT_TRUE(cache);
        EXPECT_EQ(ReadAll(*cache, "c.txt"), "error CRC32_CHECK");
        EXPECT_EQ(ReadAll(*cache, "c.txt"), "error CRC32_CHECK") << "an entry found corrupt is not read as whole the next time";
        // The flag stays set after a failed check, so the next read checks again. Clearing it
        // before the comparison would let the second read succeed.
        EXPECT_TRUE(cache->FindFile("c.txt")->bCheckCRCNextRead);

        EXPECT_TRUE(cache->FindFile("good.txt")->bCheckCRCNextRead);
        EXPECT_EQ(ReadAll(*cache, "good.txt"), text);
        EXPECT_FALSE(cache->FindFile("good.txt")->bCheckCRCNextRead) << "a check that passed runs once per entry";
        EXPECT_EQ(ReadAll(*cache, "good.txt"), text);

        // The same damaged image opened without the check: the wrong CRC goes unnoticed and the
        // text is returned.
        CachePtr unchecked = Open(image);
        ASSERT_TRUE(unchecked);
        EXPECT_EQ(ReadAll(*unchecked, "c.txt"), text);
    }

    TEST_F(ZipDirCacheTests, InconsistentStoredEntriesAreSkipped)
    {
        std::string image = BuildZip({ { "good.txt", "good" }, { "bad.txt", "bad!" } });
        // The central record of bad.txt declares one compressed byte less than it holds.
        const std::size_t badRecord = image.find("PK\x01\x02", image.find("PK\x01\x02") + 4);
        // Offset 20 is the compressed size, which drops from 4 to 3 while the uncompressed size
        // stays 4. A stored entry must have both equal.
        image[badRecord + 20] = static_cast<char>(image[badRecord + 20] - 1);
        CachePtr cache = Open(image);
        ASSERT_TRUE(cache);
        EXPECT_EQ(ReadAll(*cache, "good.txt"), "good");
        EXPECT_EQ(cache->FindFile("bad.txt"), nullptr);
        ASSERT_EQ(m_trace.Warnings().size(), 1u);
        EXPECT_NE(m_trace.Warnings()[0].find("ZD_ERROR_VALIDATION_FAILED: File with STORE compression method"), std::string::npos);
    }

    // The end record counts the directory's records: a directory holding another number of them was cut or
    // overwritten, and the pack is not opened as if it were whole without a word.
    TEST_F(ZipDirCacheTests, ADirectoryHoldingOtherThanItsCountedRecordsIsReported)
    {
        struct Case
        {
            const char* m_name;
            VQ::u16 m_counted;
            const char* m_warning;
        };
        const Case cases[] = {
            { "two records counted as 65535", 65535,
              "Archive: ZD_ERROR_CDR_IS_CORRUPT: The central directory holds 2 records where its end record counts 65535." },
            { "two records counted as one", 1,
              "Archive: ZD_ERROR_CDR_IS_CORRUPT: The central directory holds 2 records where its end record counts 1." },
            { "two records counted as none", 0,
              "Archive: ZD_ERROR_CDR_IS_CORRUPT: The central directory holds 2 records where its end record counts 0." },
        };
        // The folder record counts as well: one file and one folder make the two records named in
        // the warnings.
        const std::string image = BuildZip({ { "a.txt", "A" }, { "dir/", "" } });
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_trace.Clear();
            std::string damaged = image;
            const std::size_t end = damaged.rfind("PK\x05\x06");
            ASSERT_NE(end, std::string::npos);
            // The end record has two 16-bit counts, at offsets 8 and 10. Both are changed alike,
            // so they agree with each other and differ only from the directory itself.
            std::memcpy(&damaged[end + 8], &c.m_counted, sizeof(c.m_counted));
            std::memcpy(&damaged[end + 10], &c.m_counted, sizeof(c.m_counted));
            // Opened read-only, the records there are still served, as with the directory's other damage.
            CachePtr cache = Open(damaged);
            ASSERT_TRUE(cache);
            EXPECT_EQ(ReadAll(*cache, "a.txt"), "A");
            EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ c.m_warning });
            // Opened for update, its directory would be written back from the records read: it is refused.
            const std::string path = m_temp.Path("update.pak");
            // The stream is a temporary, so it is closed at the end of this statement and the file
            // is complete when the factory opens it.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
            EXPECT_FALSE(CacheFactory(CacheFactory::DefaultInit, 0).New(path.c_str()));
        }
        m_trace.Clear();
        ASSERT_TRUE(Open(image));
        EXPECT_TRUE(m_trace.Warnings().empty()) << ::testing::PrintToString(m_trace.Warnings());
    }

    //! Rewrites the sizes of the only entry in both of its headers, as a crafted pack would declare them.
    std::string WithDeclaredSizes(std::string image, VQ::u32 compressed, VQ::u32 uncompressed)
    {
        // Relies on the image having one entry: its local header is at position 0 and the first
        // central signature is its own. The compressed size is at offset 18 locally and 20
        // centrally, with the uncompressed size 4 bytes after it in both.
        const std::size_t central = image.find("PK\x01\x02");
        for (const std::size_t at : { std::size_t(18), central + 20 })
        {
            std::memcpy(&image[at], &compressed, sizeof(compressed));
            std::memcpy(&image[at + 4], &uncompressed, sizeof(uncompressed));
        }
        return image;
    }

    TEST_F(ZipDirCacheTests, EntriesWithSizesThePackCannotHoldAreRefused)
    {
        const std::string text(4000, 'b');
        const std::string image = BuildZip({ { "bomb.bin", text, Codec::Deflate } });
        const VQ::u32 compressed = static_cast<VQ::u32>(Deflate(text).size());
        struct Case
        {
            const char* m_name;
            VQ::u32 m_compressed;
            VQ::u32 m_uncompressed;
            const char* m_warning;
        };
        // One byte more than the real compressed size already reaches into the directory, which
        // follows the data directly. 0xFFFFFFF0 is the 4294967280 in the expected text, refused by
        // comparison with the few compressed bytes behind it.
        const Case cases[] = {
            { "compressed size past the end of the file", 0x7FFFFFFFu, 4000, "The global file header declares the file which crosses the boundaries" },
            { "compressed size running into the directory", compressed + 1, 4000, "The global file header declares the file which crosses the boundaries" },
            { "4 GiB from a few bytes", compressed, 0xFFFFFFF0u, "declares an uncompressed size of 4294967280 bytes, more than its" },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            CachePtr cache = Open(WithDeclaredSizes(image, c.m_compressed, c.m_uncompressed));
            ASSERT_TRUE(cache) << c.m_name;
            EXPECT_EQ(cache->FindFile("bomb.bin"), nullptr) << c.m_name;
            ASSERT_EQ(m_trace.Warnings().size(), 1u) << c.m_name;
            EXPECT_NE(m_trace.Warnings()[0].find(c.m_warning), std::string::npos) << m_trace.Warnings()[0];
        }
        // The boundary itself: data that ends exactly where the directory starts is whole.
        EXPECT_EQ(ReadAll(*Open(image), "bomb.bin"), text);
    }

    TEST_F(ZipDirCacheTests, AnEntryDeclaredEmptyIsReadOnlyWhenItsDataIsEmptyToo)
    {
        // A compressor writes a few bytes even for an empty file; data that inflates to more is a damaged entry.
        const std::string text = ScrambledText(3000);
        struct Case
        {
            const char* m_name;
            std::string m_data;
            Codec m_codec;
            ErrorEnum m_expected;
        };
        const Case cases[] = {
            { "empty file, deflated", "", Codec::Deflate, ZD_ERROR_SUCCESS },
            { "empty file, zstd", "", Codec::Zstd, ZD_ERROR_SUCCESS },
            { "deflated bytes", text, Codec::Deflate, ZD_ERROR_CORRUPTED_DATA },
            { "zstd bytes", text, Codec::Zstd, ZD_ERROR_CORRUPTED_DATA },
            { "lz4 bytes", text, Codec::Lz4, ZD_ERROR_CORRUPTED_DATA },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            const VQ::u32 compressed = static_cast<VQ::u32>(Compress(c.m_codec, c.m_data).size());
            ASSERT_GT(compressed, 0u) << c.m_name;
            // Only the uncompressed size is falsified, to 0. The compressed size stays true, so
            // the entry passes the checks made on opening and the verdict falls in ReadFile.
            CachePtr cache = Open(WithDeclaredSizes(BuildZip({ { "e.bin", c.m_data, c.m_codec } }), compressed, 0));
            ASSERT_TRUE(cache) << c.m_name;
            FileEntry* entry = cache->FindFile("e.bin");
            ASSERT_NE(entry, nullptr) << c.m_name;
            std::string raw(compressed, '\0');
            // ReadFile gets this as the output of an entry declared as 0 bytes long, so all 64
            // marks must survive.
            char guard[64];
            std::memset(guard, '#', sizeof(guard));
            EXPECT_EQ(cache->ReadFile(entry, raw.data(), guard), c.m_expected) << c.m_name;
            EXPECT_EQ(std::string(guard, sizeof(guard)), std::string(64, '#')) << c.m_name << ": nothing is written for an empty entry";
            // The verdict must not depend on the caller offering buffers: the data is still
            // examined when both are null.
            EXPECT_EQ(cache->ReadFile(entry, nullptr, nullptr), c.m_expected) << c.m_name << ", without buffers";
            EXPECT_TRUE(m_trace.Asserts().empty()) << c.m_name << ": " << m_trace.Asserts().front();
        }
    }

    TEST_F(ZipDirCacheTests, OutputThatMissesTheDeclaredSizeIsCorruptForEveryCodec)
    {
        const std::string text = ScrambledText(5000);
        for (const Codec codec : { Codec::Deflate, Codec::Zstd, Codec::Lz4 })
        {
            const std::string image = BuildZip({ { "e.bin", text, codec } });
            const VQ::u32 compressed = static_cast<VQ::u32>(Compress(codec, text).size());
            // One byte short of the real 5,000, one byte over and far short. With 5,001 the stream
            // ends before the declared size is filled, which must count as corrupt just like
            // output that does not fit.
            for (const VQ::u32 declared : { 4999u, 5001u, 100u })
            {
                CachePtr cache = Open(WithDeclaredSizes(image, compressed, declared));
                ASSERT_TRUE(cache);
                FileEntry* entry = cache->FindFile("e.bin");
                ASSERT_NE(entry, nullptr);
                // Decompression stops at the declared size: the guard bytes behind it stay as they were.
                std::string buffer(declared + 64, '#');
                std::string raw(compressed, '\0');
                EXPECT_EQ(cache->ReadFile(entry, raw.data(), buffer.data()), ZD_ERROR_CORRUPTED_DATA) << static_cast<int>(codec) << " " << declared;
                EXPECT_EQ(buffer.substr(declared), std::string(64, '#')) << static_cast<int>(codec) << " " << declared;
            }
            // The same image with its true sizes reads back whole, so the failures above come from
            // the changed declaration.
            EXPECT_EQ(ReadAll(*Open(image), "e.bin"), text) << static_cast<int>(codec);
        }
    }

    TEST_F(ZipDirCacheTests, CachedFileDataReportsACorruptEntryAndHoldsNoContent)
    {
        const std::string text = ScrambledText(3000);
        // Declares 2,000 bytes for data that inflates to 3,000.
        CachePtr cache = Open(WithDeclaredSizes(BuildZip({ { "c.bin", text, Codec::Deflate } }), static_cast<VQ::u32>(Deflate(text).size()), 2000));
        ASSERT_TRUE(cache);
        VQ::IO::CCachedFileData data(cache, 0, cache->FindFile("c.bin"));
        // The caller gets null and not a partly filled buffer.
        EXPECT_EQ(data.GetData(true, true), nullptr);
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Archive: [ERROR] ReadFile returned 15\n" });
    }
} // namespace

namespace
{
    using namespace VQ::IO::ZipDir;
    using namespace VqTest;

    // The raw-uncompress service decompresses in place, the compressed bytes at the end of the buffer that
    // receives the output, whichever codec the bytes name: output written over input not yet read must not come
    // back as the file.
    TEST(ZipRawUncompress, DecompressesInPlaceForEveryCodec)
    {
        // Repeats far apart, so that every codec matches them and each block's output runs over its input.
        const std::string phrase = ScrambledText(3000);
        std::string text;
        // Block n adds 3,000 + 400 + n bytes, so the phrase returns at distances of 3,400 to 3,459
        // bytes and the whole text comes to 205,770 bytes.
        for (int block = 0; block < 60; ++block)
        {
            text += phrase;
            text += ScrambledText(400 + block);
        }
        for (const Codec codec : { Codec::Deflate, Codec::Zstd, Codec::Lz4 })
        {
            const std::string compressed = Compress(codec, text);
            ASSERT_LT(compressed.size(), text.size()) << static_cast<int>(codec);
            // With slack 0 the input ends exactly where the output will end, the tightest overlap
            // there can be. The 32 spare bytes move the input slightly behind the output's end.
            for (const std::size_t slack : { std::size_t(0), std::size_t(32) })
            {
                std::vector<char> buffer(text.size() + slack);
                std::memcpy(buffer.data() + buffer.size() - compressed.size(), compressed.data(), compressed.size());
                VQ::u64 produced = buffer.size();
                // Starts as false, so a true below can only have come from the call.
                bool streamEnded = false;
                const int result = ZipRawUncompress(
                    buffer.data(), &produced, buffer.data() + buffer.size() - compressed.size(), compressed.size(), &streamEnded);
                EXPECT_EQ(result, 0) << static_cast<int>(codec) << " slack " << slack;
                EXPECT_TRUE(streamEnded) << static_cast<int>(codec) << " slack " << slack;
                ASSERT_EQ(produced, text.size()) << static_cast<int>(codec) << " slack " << slack;
                EXPECT_TRUE(std::string(buffer.data(), text.size()) == text) << static_cast<int>(codec) << " slack " << slack;
            }
        }
    }
} // namespace
