#include <VqFramework/Archive/ZipDirFind.h>
#include <VqFramework/Archive/ZipDirStructures.h>
#include <VqFramework/Archive/ZipDirTree.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::IO::ZipDir;

    std::vector<std::string> FoundFiles(FileEntryTree& tree, const char* pattern)
    {
        std::vector<std::string> names;
        FindFile find(&tree);
        for (bool found = find.FindFirst(pattern); found; found = find.FindNext())
        {
            names.emplace_back(find.GetFileName().Native());
        }
        return names;
    }

    TEST(ZipDirTree, AddsFoldersImplicitlyAndKeepsNamesCaseSensitive)
    {
        FileEntryTree tree;
        FileEntry* first = tree.Add("a/b/c.txt");
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(first->IsInitialized());
        EXPECT_EQ(tree.NumDirsTotal(), 3u);
        EXPECT_EQ(tree.NumFilesTotal(), 1u);
        EXPECT_EQ(tree.Add("a\\b//c.txt"), first);
        EXPECT_NE(tree.Add("A.txt"), tree.Add("a.txt"));
        EXPECT_EQ(tree.NumFilesTotal(), 3u);
        EXPECT_TRUE(tree.IsOwnerOf(first));
        EXPECT_EQ(tree.RemoveDir("missing"), ZD_ERROR_FILE_NOT_FOUND);

        FileEntryBase record;
        record.nFileHeaderOffset = 10;
        EXPECT_EQ(tree.Add("x.bin", record), ZD_ERROR_SUCCESS);
        EXPECT_EQ(tree.Add("x.bin", record), ZD_ERROR_FILE_ALREADY_EXISTS);
    }

    // A pack's cache takes over the tree its factory built by swapping: ownership must follow the entries.
    TEST(ZipDirTree, OwnershipFollowsTheEntriesThroughASwap)
    {
        FileEntryTree built;
        FileEntry* nested = built.Add("a/b/c.txt");
        FileEntry* top = built.Add("top.txt");
        FileEntryTree other;
        FileEntry* foreign = other.Add("a/b/c.txt");
        ASSERT_NE(nested, nullptr);
        ASSERT_NE(top, nullptr);
        EXPECT_FALSE(built.IsOwnerOf(foreign));
        EXPECT_FALSE(built.IsOwnerOf(nullptr));
        FileEntryTree* folderA = built.GetDirEntry(built.FindDir("a"));
        ASSERT_NE(folderA, nullptr);
        EXPECT_TRUE(folderA->IsOwnerOf(nested));
        EXPECT_FALSE(folderA->IsOwnerOf(top));

        FileEntryTree cache;
        cache.Swap(built);
        EXPECT_TRUE(cache.IsOwnerOf(nested));
        EXPECT_TRUE(cache.IsOwnerOf(top));
        EXPECT_FALSE(built.IsOwnerOf(nested));
        EXPECT_FALSE(built.IsOwnerOf(top));
        EXPECT_FALSE(cache.IsOwnerOf(foreign));
        EXPECT_TRUE(other.IsOwnerOf(foreign));
    }

    TEST(ZipDirTree, FindsByWildcardInOneFolder)
    {
        FileEntryTree tree;
        for (const char* path : { "textures/b.dds", "textures/a.dds", "textures/c.png", "textures/sub/d.dds", "root.txt", "a/b.txt" })
        {
            tree.Add(path);
        }
        EXPECT_EQ(FoundFiles(tree, "textures/*.dds"), (std::vector<std::string>{ "a.dds", "b.dds" }));
        EXPECT_EQ(FoundFiles(tree, "*"), (std::vector<std::string>{ "root.txt" }));
        EXPECT_TRUE(FoundFiles(tree, "missing/*").empty());
        EXPECT_TRUE(FoundFiles(tree, "textures/*.DDS").empty()) << "names are case-sensitive";

        FindFile exact(&tree);
        EXPECT_NE(exact.FindExact("a/b.txt"), nullptr);
        EXPECT_EQ(exact.FindExact("a/B.txt"), nullptr);
        EXPECT_EQ(exact.FindExact("a/*.txt"), nullptr);

        FindDir dirs(&tree);
        std::vector<std::string> folders;
        for (bool found = dirs.FindFirst("*"); found; found = dirs.FindNext())
        {
            folders.emplace_back(dirs.GetDirName().Native());
        }
        EXPECT_EQ(folders, (std::vector<std::string>{ "a", "textures" }));
    }

    TEST(ZipDirStructures, ErrorTextsAndDosDateTime)
    {
        EXPECT_STREQ(Error{ ZD_ERROR_FILE_ALREADY_EXISTS }.getError(), "FILE_ALREADY_EXISTS");
        EXPECT_STREQ(Error{ static_cast<ErrorEnum>(23) }.getError(), "Unknown ZD_ERROR code");
        EXPECT_STREQ(DOSDateCStr(0x5A21), "01.01.2025");
        EXPECT_STREQ(DOSTimeCStr(0x6DAF), "13:45.30");
        EXPECT_EQ(DOSDateTimeToSeconds(0x0021, 0) + 86400, DOSDateTimeToSeconds(0x0022, 0));
        // 62 seconds (the field's largest value) at 23:59 carry into the next day.
        EXPECT_EQ(DOSDateTimeToSeconds(0x0021, (23 << 11) | (59 << 5) | 31), DOSDateTimeToSeconds(0x0022, 0) + 2);
    }

    TEST(ZipDirStructures, FileEntryListRefreshesEndOffsets)
    {
        FileEntryTree tree;
        FileEntry* later = tree.Add("b");
        FileEntry* earlier = tree.Add("a/c");
        later->nFileHeaderOffset = 500;
        earlier->nFileHeaderOffset = 100;
        FileEntryList list(&tree, 900);
        list.RefreshEOFOffsets();
        EXPECT_EQ(earlier->nEOFOffset, 500u);
        EXPECT_EQ(later->nEOFOffset, 900u);
    }

    TEST(ZipDirStructures, DosDateAndTimeOfALocalTime)
    {
        std::tm time{};
        time.tm_year = 125; // 2025
        time.tm_mon = 1;    // already 1-based: January
        time.tm_mday = 1;
        time.tm_hour = 13;
        time.tm_min = 45;
        time.tm_sec = 31;
        EXPECT_EQ(DOSDate(time), 0x5A21);
        EXPECT_EQ(DOSTime(time), 0x6DAF) << "seconds are kept in steps of two";
    }

    TEST(ZipDirStructures, AnInMemoryFileSeeksReadsAndEnds)
    {
        CZipFile file;
        VQ::IO::MemoryBlockPtr image(new VQ::IO::MemoryBlock(10));
        std::memcpy(image->GetAddress(), "0123456789", 10);
        ASSERT_TRUE(file.LoadToMemory(image));
        EXPECT_EQ(file.m_nSize, 10);
        char buffer[8] = {};
        EXPECT_EQ(FSeek(&file, 3, 2), 0) << "from the end: size - offset";
        EXPECT_EQ(FTell(&file), 7);
        EXPECT_EQ(FRead(&file, buffer, 2, 4), 1u) << "whole elements only";
        EXPECT_EQ(std::string(buffer, 3), "789");
        EXPECT_NE(FEof(&file), 0);
        struct Case
        {
            VQ::s64 m_offset;
            int m_mode;
        };
        for (const Case& bad : { Case{ -1, 0 }, Case{ 11, 0 }, Case{ 1, 1 }, Case{ 11, 2 }, Case{ -1, 2 } })
        {
            EXPECT_EQ(FSeek(&file, bad.m_offset, bad.m_mode), -1) << bad.m_offset << " " << bad.m_mode;
            EXPECT_EQ(FTell(&file), 10) << "a failed seek leaves the cursor";
        }
        VqTest::RecordingTrace trace;
        EXPECT_EQ(FSeek(&file, 0, 7), -1);
        EXPECT_TRUE(trace.HasAssert("Invalid seek mode 7 supplied to FSeek"));
        file.Close(false);
        EXPECT_EQ(file.m_nSize, 10) << "the image stays without the unload flag";
        file.Close();
        EXPECT_EQ(file.m_nSize, 0);
        EXPECT_FALSE(file.IsInMemory());
    }
} // namespace
