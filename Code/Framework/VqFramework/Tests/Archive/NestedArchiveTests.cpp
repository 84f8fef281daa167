/*
 * Opens small packs from a temporary folder through Archive and checks the nested archives it
 * hands out. OpenArchive returns shared pointers to one registered object per pack, and dropping
 * the last pointer unregisters it, so the tests steer lifetimes by setting pointers to null or
 * leaving a scope. Around that core they cover the mapping of paths below a mount root, writing
 * and removing entries, stale and foreign handles, listing, and the raw compression services. The
 * fixture must install its file IO before a pack is opened.
 */
#include <VqFramework/Archive/Archive.h>
#include <VqFramework/Archive/NestedArchive.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Archive/ZipTestImage.h>
#include <Common/RecordingTrace.h>
#include <Settings/SettingsTempFolder.h>
#include <Support/StressDuration.h>
#include <Support/ZeroPages.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace
{
    using VQ::IO::INestedArchive;
    using VQ::IO::NestedArchivePtr;
    using namespace VQ::IO::ZipDir;

    // The flags most tests open with. PathsAsGiven is left out, so a path is resolved and then
    // made relative to the mount root before the lookup.
    constexpr VQ::u32 ReadOnlyPack = INestedArchive::AcceptFullPaths | INestedArchive::OpenExistingReadOnly;

    class NestedArchiveTests : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VQ::IO::FileIOBase::SetDirectInstance(&m_fileIO);
            // The three entries lie at depths two, one and zero below "models" and the root, which
            // gives the listing test an order to check.
            m_temp.Write("packs/a.pak", VqTest::BuildZip({ { "models/robot.xml", "<robot/>" }, { "models/arm/hand.obj", "hand" }, { "top.txt", "top" } }));
        }
        // The installed pointer refers to a member of the fixture, which is about to be destroyed,
        // so it must not stay behind.
        void TearDown() override { VQ::IO::FileIOBase::SetDirectInstance(nullptr); }

        // Builds the path only. The file need not exist, which the tests for absent and newly
        // created packs rely on.
        VQ::IO::FixedMaxPath Pack(const std::string& name = "a.pak") const { return VQ::IO::FixedMaxPath(m_temp.Path("packs/" + name).c_str()); }
        // Folds the outcome into one string so that a test can compare content, absence and
        // failure in the same way. The markers in parentheses differ from the content of every
        // entry these tests read.
        static std::string Read(INestedArchive& archive, const char* path)
        {
            INestedArchive::Handle handle = archive.FindFile(path);
            if (!handle)
            {
                return "(missing)";
            }
            std::string data(archive.GetFileSize(handle), '\0');
            return archive.ReadFile(handle, data.data()) == ZD_ERROR_SUCCESS ? data : "(error)";
        }

        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        VqTest::RecordingTrace m_trace;
        // Declared last and therefore destroyed first, while the trace and the temporary folder
        // still exist.
        VQ::IO::Archive m_archive;
    };

    TEST_F(NestedArchiveTests, OnePackFileHasOneNestedArchive)
    {
        NestedArchivePtr first = m_archive.OpenArchive(Pack(), {}, ReadOnlyPack);
        ASSERT_TRUE(first);
        // The temporary pointer made here is gone at the end of the statement, so "first" remains
        // the only share. The check that setting it to null unregisters the archive depends on
        // that.
        EXPECT_EQ(m_archive.OpenArchive(Pack(), {}, ReadOnlyPack), first);
        EXPECT_EQ(m_archive.FindArchive(Pack()), first.get());
        EXPECT_FALSE(m_archive.OpenArchive(Pack(), {}, 0)) << "a read-only pack is not handed out for writing";
        EXPECT_EQ(first->GetFullPath().Native(), Pack().Native());

        // A read-only request for a file that is not there fails without leaving an empty pack
        // behind; the next request, with flags 0, does create its file.
        EXPECT_FALSE(m_archive.OpenArchive(Pack("missing.pak"), {}, ReadOnlyPack));
        EXPECT_FALSE(std::filesystem::exists(Pack("missing.pak").c_str()));
        NestedArchivePtr created = m_archive.OpenArchive(Pack("new.pak"), {}, 0);
        ASSERT_TRUE(created) << "a writable request creates the pack";
        EXPECT_TRUE(std::filesystem::exists(Pack("new.pak").c_str()));

        first = nullptr;
        EXPECT_EQ(m_archive.FindArchive(Pack()), nullptr) << "the last reference unregisters it";
        created = nullptr;

        // Built by hand instead of by OpenArchive, so the registry does not list it. Unregistering
        // it must raise the assertion and not drop some other entry.
        VQ::IO::NestedArchive stray(nullptr, m_temp.Path("packs"), nullptr);
        m_archive.Unregister(&stray);
        EXPECT_TRUE(m_trace.HasAssert("Cannot unregister an archive that has not been registered"));
    }

    // Threads that open one pack and drop it again race the last share's release against the
    // registry's lookup: an archive whose last share is going must not be handed out again.
    TEST_F(NestedArchiveTests, ThreadsOpeningAndDroppingOnePackShareOnlyLiveArchives)
    {
        std::atomic<int> opened{ 0 };
        auto openAndDrop = [&]()
        {
            const VqTest::StressClock clock;
            while (clock.Running())
            {
                // The pointer dies at the end of each round, so one thread's release keeps meeting
                // the lookups of the other two.
                const NestedArchivePtr archive = m_archive.OpenArchive(Pack(), {}, ReadOnlyPack);
                opened += archive ? 1 : 0;
            }
        };
        std::vector<std::thread> threads;
        for (int index = 0; index < 3; ++index)
        {
            threads.emplace_back(openAndDrop);
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        // Without a single successful open, the absence of assertions below would prove nothing.
        EXPECT_GT(opened.load(), 0);
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty vector.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        EXPECT_EQ(m_archive.FindArchive(Pack()), nullptr) << "every share was dropped";
    }

    TEST_F(NestedArchiveTests, ALargeRegistryFindsAndDropsEachArchive)
    {
        std::vector<NestedArchivePtr> archives;
        // Counting down registers p19 first and p0 last, so the order of opening is not the order
        // of the names: archives[0] is p19 and archives[10] is p9.
        for (int index = 19; index >= 0; --index)
        {
            const std::string name = "p" + std::to_string(index) + ".pak";
            m_temp.Write("packs/" + name, VqTest::BuildZip({ { "f.txt", name } }));
            archives.push_back(m_archive.OpenArchive(Pack(name), {}, ReadOnlyPack));
            ASSERT_TRUE(archives.back());
        }
        for (std::size_t index = 0; index < archives.size(); ++index)
        {
            EXPECT_EQ(m_archive.FindArchive(archives[index]->GetFullPath()), archives[index].get());
        }
        // Dropped from the middle outwards, so that the search by path runs while more than 15 remain.
        for (std::size_t index : { 10, 0, 19, 5, 15, 1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18 })
        {
            // The path is copied first, because the archive that owns it goes away with the
            // assignment below.
            const VQ::IO::FixedMaxPath path(archives[index]->GetFullPath());
            // This releases the sole share and makes the archive unregister itself. The list above
            // names each of the 20 indices once, so the registry ends up empty.
            archives[index] = nullptr;
            EXPECT_EQ(m_archive.FindArchive(path), nullptr) << path.c_str();
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(NestedArchiveTests, PathsAreMadeRelativeToTheMountRoot)
    {
        // With "game" as the mount root, the entry "models/robot.xml" answers to the full path of
        // game/models/robot.xml.
        NestedArchivePtr archive = m_archive.OpenArchive(Pack(), m_temp.Path("game").c_str(), ReadOnlyPack);
        ASSERT_TRUE(archive);
        EXPECT_EQ(Read(*archive, m_temp.Path("game/models/robot.xml").c_str()), "<robot/>");
        EXPECT_EQ(Read(*archive, "models/arm/hand.obj"), "(missing)") << "a relative path resolves elsewhere";
        // The pack does hold a "top.txt", but this path lies beside "game" and not below it, so
        // the entry must not be found by its file name alone.
        EXPECT_EQ(archive->FindFile(m_temp.Path("top.txt").c_str()), nullptr) << "outside the mount root nothing is found";

        EXPECT_TRUE(archive->SetFlags(INestedArchive::AcceptFullPaths | INestedArchive::PathsAsGiven));
        EXPECT_EQ(archive->GetFlags() & INestedArchive::PathsAsGiven, INestedArchive::PathsAsGiven);
        EXPECT_EQ(Read(*archive, "models/arm/hand.obj"), "hand") << "used as given";
        // The result is false although PathsAsGiven is cleared, as the next line shows, so a false
        // here does not mean that nothing changed.
        EXPECT_FALSE(archive->ResetFlags(INestedArchive::AcceptFullPaths | INestedArchive::PathsAsGiven));
        EXPECT_EQ(archive->GetFlags() & INestedArchive::PathsAsGiven, 0u);

        archive->SetFlags(INestedArchive::PathsAsGiven);
        // The same object comes back, with its flags adjusted to the new request. Whoever already
        // holds the archive sees that change too.
        EXPECT_EQ(m_archive.OpenArchive(Pack(), {}, ReadOnlyPack), archive);
        EXPECT_EQ(archive->GetFlags() & INestedArchive::PathsAsGiven, 0u) << "a request without it clears it";

        VQStd::vector<VQ::IO::Path> files;
        archive->ListAllFiles(files);
        std::vector<std::string> names;
        for (const VQ::IO::Path& file : files)
        {
            names.emplace_back(file.Native());
        }
        // Within a folder its subfolders come before its own files, hence hand.obj before
        // robot.xml and top.txt last. The names are relative to the pack, with no mount root in
        // front.
        EXPECT_EQ(names, (std::vector<std::string>{ "models/arm/hand.obj", "models/robot.xml", "top.txt" }));

        // The result tells whether the state changed: blocking the pack a second time returns
        // false.
        EXPECT_TRUE(archive->SetPackAccessible(false));
        EXPECT_FALSE(archive->SetPackAccessible(false));
        EXPECT_TRUE(archive->SetPackAccessible(true));
    }

    // A handle is the entry itself: one held across the removal of its entry, by itself, with its folder or with
    // everything, is no longer the archive's, and is refused rather than read from freed memory.
    TEST_F(NestedArchiveTests, AHandleOfARemovedEntryIsNoLongerOwned)
    {
        NestedArchivePtr archive = m_archive.OpenArchive(Pack("removed.pak"), {}, INestedArchive::PathsAsGiven);
        ASSERT_TRUE(archive);
        // Each removal takes away "sub/x.txt" by another route and leaves the pack writable, so
        // the next round can add the same entry again.
        const std::function<int(INestedArchive&)> removals[] = {
            [](INestedArchive& pack) { return pack.RemoveFile("sub/x.txt"); },
            [](INestedArchive& pack) { return pack.RemoveDir("sub"); },
            [](INestedArchive& pack) { return pack.RemoveAll(); },
        };
        for (std::size_t i = 0; i < std::size(removals); ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_EQ(archive->UpdateFile("sub/x.txt", "hello", 5, 0), ZD_ERROR_SUCCESS);
            INestedArchive::Handle handle = archive->FindFile("sub/x.txt");
            ASSERT_TRUE(handle);
            ASSERT_EQ(removals[i](*archive), ZD_ERROR_SUCCESS);
            // Drops the assertions of earlier rounds, which would otherwise satisfy the checks
            // below.
            m_trace.Clear();
            char buffer[8] = {};
            EXPECT_EQ(archive->ReadFile(handle, buffer), ZD_ERROR_INVALID_CALL);
            EXPECT_TRUE(m_trace.HasAssert("File Handle is not owned by archive"));
            archive->GetFileSize(handle);
            // The text expected for GetFileSize has a small "handle" where the one for ReadFile
            // has a capital, so each call has its own message.
            EXPECT_TRUE(m_trace.HasAssert("File handle is not owned by archive"));
        }
    }

    TEST_F(NestedArchiveTests, WritesGoThroughUnlessReadOnly)
    {
        NestedArchivePtr readOnly = m_archive.OpenArchive(Pack(), {}, ReadOnlyPack);
        EXPECT_EQ(readOnly->UpdateFile("x.txt", "x", 1), ZD_ERROR_INVALID_CALL);
        EXPECT_EQ(readOnly->UpdateFileCRC("top.txt", VQ::Crc32(0u)), ZD_ERROR_INVALID_CALL);
        EXPECT_EQ(readOnly->RemoveFile("top.txt"), ZD_ERROR_INVALID_CALL);
        // Unlike the other changes this one succeeds on a read-only pack, since it empties the
        // tree in memory only.
        EXPECT_EQ(readOnly->RemoveAll(), ZD_ERROR_SUCCESS);
        EXPECT_EQ(readOnly->FindFile("top.txt"), nullptr) << "the tree is emptied, the file is not rewritten";
        readOnly = nullptr;

        {
            // The scope ends the life of the writable archive, so the read-only request after it
            // opens the pack again and sees what was stored on disk.
            NestedArchivePtr writable = m_archive.OpenArchive(Pack("w.pak"), m_temp.Path("mount").c_str(), INestedArchive::AcceptFullPaths);
            ASSERT_TRUE(writable);
            // Stored as "sub/file.txt": the mount root is cut off, which the reader below confirms
            // by asking for that name as given.
            EXPECT_EQ(writable->UpdateFile(m_temp.Path("mount/sub/file.txt"), "content", 7, 8), ZD_ERROR_SUCCESS);
            EXPECT_EQ(writable->UpdateFile(m_temp.Path("elsewhere.txt"), "x", 1), ZD_ERROR_INVALID_PATH) << "outside the mount root";
            EXPECT_EQ(writable->UpdateFile("", "x", 1), ZD_ERROR_INVALID_PATH);
            EXPECT_EQ(writable->UpdateFileCRC(m_temp.Path("mount/sub/file.txt"), VQ::Crc32("content", 7)), ZD_ERROR_SUCCESS);
        }
        NestedArchivePtr reader = m_archive.OpenArchive(Pack("w.pak"), {}, ReadOnlyPack | INestedArchive::PathsAsGiven);
        ASSERT_TRUE(reader);
        EXPECT_EQ(Read(*reader, "sub/file.txt"), "content");
        VQStd::vector<VQ::IO::Path> files;
        reader->ListAllFiles(files);
        // One file: the two refused updates, outside the mount root and with an empty path, left
        // no entry behind.
        EXPECT_EQ(files.size(), 1u);
    }

    // Two packs of the same layout put their entries at the same offsets: a handle of one read through
    // the other would hand back the other pack's bytes as the entry's content.
    TEST_F(NestedArchiveTests, AHandleOfAnotherPackIsNotRead)
    {
        m_temp.Write("packs/b.pak", VqTest::BuildZip({ { "models/robot.xml", "<other>" }, { "models/arm/hand.obj", "HAND" }, { "top.txt", "TOP" } }));
        NestedArchivePtr first = m_archive.OpenArchive(Pack(), {}, ReadOnlyPack | INestedArchive::PathsAsGiven);
        NestedArchivePtr second = m_archive.OpenArchive(Pack("b.pak"), {}, ReadOnlyPack | INestedArchive::PathsAsGiven);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(Read(*second, "top.txt"), "TOP");

        INestedArchive::Handle foreign = second->FindFile("top.txt");
        ASSERT_NE(foreign, nullptr);
        // Three bytes, the size of "top.txt" in either pack, so a read that wrongly went through
        // would overwrite all the dashes.
        std::string data(3, '-');
        EXPECT_NE(first->ReadFile(foreign, data.data()), ZD_ERROR_SUCCESS);
        EXPECT_EQ(data, "---") << "nothing of the first pack lands in the buffer";
        EXPECT_TRUE(m_trace.HasAssert("File Handle is not owned by archive"));
        EXPECT_EQ(Read(*second, "top.txt"), "TOP") << "its own pack still reads it";
    }

    TEST_F(NestedArchiveTests, ANestedArchiveHeldPastItsArchiveIsReported)
    {
        NestedArchivePtr held;
        {
            // A local Archive, so that its destructor runs at the closing brace while "held" still
            // owns a share. That one share is the "1" in the expected error text.
            VQ::IO::Archive archive;
            held = archive.OpenArchive(Pack(), {}, ReadOnlyPack);
            ASSERT_TRUE(held);
        }
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_NE(m_trace.Errors()[0].find("There are 1 external references to archive objects"), std::string::npos);
        // A relative name is looked up directly only with this flag; otherwise it would be
        // resolved to a full path first.
        held->SetFlags(INestedArchive::PathsAsGiven);
        EXPECT_EQ(Read(*held, "top.txt"), "top") << "the pack stays readable";
        // The last release happens here, after the Archive that opened the pack has gone.
        held = nullptr;
    }

    TEST_F(NestedArchiveTests, ArchiveServices)
    {
        for (const char* path : { "/a", "\\a", "C:/a", "C:\\a" })
        {
            EXPECT_TRUE(m_archive.IsAbsPath(path)) << path;
        }
        // A drive letter alone is not enough: without a slash after the colon, "C:" and "C:a" do
        // not count as absolute.
        for (const char* path : { "C:", "C:a", "a/b", "" })
        {
            EXPECT_FALSE(m_archive.IsAbsPath(path)) << path;
        }
        EXPECT_EQ(m_archive.GetFileMediaType(m_temp.Path("anything").c_str()), VQ::IO::eStreamSourceTypeDisk);

        // Compressed longer than the 16 KiB ring that stages the input of an in-place decompression.
        const std::string text = VqTest::ScrambledText(200000);
        // Passed in as the room in the destination and handed back as the number of bytes written.
        // backSize and inPlaceSize below work the same way.
        VQ::u64 compressedSize = text.size() + 64;
        std::vector<char> compressed(compressedSize);
        ASSERT_EQ(m_archive.RawCompress(text.data(), &compressedSize, compressed.data(), text.size(), 9), 0);
        EXPECT_LT(compressedSize, text.size());
        // Above 32 KiB the input is more than two fillings of the 16 KiB ring, so the ring has to
        // wrap around.
        EXPECT_GT(compressedSize, 32u * 1024u);
        std::string back(text.size(), '\0');
        VQ::u64 backSize = back.size();
        ASSERT_EQ(m_archive.RawUncompress(back.data(), &backSize, compressed.data(), compressedSize), 0);
        EXPECT_EQ(backSize, text.size());
        // Compared as a bool, so that a failure does not print two texts of 200,000 characters.
        EXPECT_TRUE(back == text);

        // Decompressing in place: the compressed bytes at the end of the buffer that receives the output.
        std::vector<char> inPlace(text.size() + 32);
        std::memcpy(inPlace.data() + inPlace.size() - compressedSize, compressed.data(), compressedSize);
        VQ::u64 inPlaceSize = inPlace.size();
        ASSERT_EQ(ZipRawUncompress(inPlace.data(), &inPlaceSize, inPlace.data() + inPlace.size() - compressedSize, compressedSize), 0);
        EXPECT_EQ(inPlaceSize, text.size());
        EXPECT_TRUE(std::string(inPlace.data(), text.size()) == text);

        void* block = m_archive.PoolMalloc(100);
        ASSERT_NE(block, nullptr);
        m_archive.PoolFree(block);
        m_archive.PoolFree(nullptr);

        m_archive.SetLocalizationFolder("english");
        // The second call changes only the current folder. The root keeps the first value, and
        // both are stored with a slash at the end.
        m_archive.SetLocalizationFolder("french");
        EXPECT_EQ(m_archive.GetLocalizationRoot(), "english/");
        EXPECT_EQ(m_archive.GetLocalizationFolder(), "french/");
    }

    TEST_F(NestedArchiveTests, RawCompressCountsSizesPastThirtyTwoBits)
    {
        // zlib counts a call's input and output room in 32 bits. Sizes cut to their low 32 bits compressed
        // 16 bytes of a source of 4 GiB + 16 as if they were all of it, and gave 4 bytes of room to a
        // destination of 4 GiB + 4.
        const VqTest::ZeroPages big((std::size_t(1) << 32) + 16);
        ASSERT_NE(big.Data(), nullptr);
        const std::string text = "sixteen bytes...";
        std::vector<char> room(1 << 16);
        struct Case
        {
            const char* m_name;
            const void* m_source;
            VQ::u64 m_sourceSize;
            void* m_destination;
            VQ::u64 m_capacity;
            bool m_compresses;
        };
        // The second case passes 4 bytes past 4 GiB as capacity, which lies within the 16 extra
        // bytes of the mapping. Cut to 32 bits that would be room for 4 bytes, too little, and the
        // call would fail.
        const Case cases[] = {
            { "a source of 4 GiB + 16 bytes is more than one call compresses", big.Data(), big.Size(), room.data(), room.size(), false },
            { "room of 4 GiB + 4 bytes holds a few compressed bytes", text.data(), text.size(), big.Data(), (VQ::u64(1) << 32) + 4, true },
            { "room of 64 KiB holds them too", text.data(), text.size(), room.data(), room.size(), true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VQ::u64 size = c.m_capacity;
            const int result = m_archive.RawCompress(c.m_source, &size, c.m_destination, c.m_sourceSize, 9);
            if (!c.m_compresses)
            {
                EXPECT_NE(result, 0);
                continue;
            }
            ASSERT_EQ(result, 0);
            // The size started as the capacity, at least 64 KiB in the cases that get here, so a
            // small value shows that it was replaced by the real count.
            ASSERT_LT(size, 64u);
            std::string back(text.size(), '\0');
            VQ::u64 backSize = back.size();
            ASSERT_EQ(m_archive.RawUncompress(back.data(), &backSize, c.m_destination, size), 0);
            EXPECT_EQ(backSize, text.size());
            EXPECT_EQ(back, text);
        }
    }
    TEST_F(NestedArchiveTests, ListingADeepEntryHoldsItsPathOnce)
    {
        // One 64 KB entry name of 32,000 folders: a copy of the path per folder level would hold about a
        // gigabyte while the listing runs.
        std::string deep;
        // 32,000 times two characters plus "x.txt" is 64,005 bytes, which still fits the 16-bit
        // name length of a zip record.
        for (int i = 0; i < 32000; ++i)
        {
            deep += "a/";
        }
        deep += "x.txt";
        m_temp.Write("deep.pak", VqTest::BuildZip({ { deep, "x" }, { "a/b.txt", "b" }, { "top.txt", "top" } }));
        NestedArchivePtr archive = m_archive.OpenArchive(m_temp.Path("deep.pak").c_str(), {}, ReadOnlyPack);
        ASSERT_TRUE(archive);
        VQStd::vector<VQ::IO::Path> files;
        // The process's peak resident size grows by what the listing holds at its most.
        const auto peakKilobytes = []
        {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return usage.ru_maxrss;
        };
        // Taken after the pack is open, so the memory for its directory tree is not charged to the
        // listing. The peak does not fall again, which lets the difference catch memory already
        // released.
        const long before = peakKilobytes();
        archive->ListAllFiles(files);
        // ru_maxrss counts kilobytes on Linux, so the limit is 128 MiB, well below the gigabyte
        // that a copy per level would need.
        EXPECT_LT(peakKilobytes() - before, 128 * 1024);
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(files[0].Native(), deep) << "folders first, then the files of a folder";
        EXPECT_EQ(files[1].Native(), "a/b.txt");
        EXPECT_EQ(files[2].Native(), "top.txt");
    }
} // namespace
