#include <VqFramework/Archive/ZipDirFind.h>
#include <VqFramework/Archive/ZipDirStructures.h>
#include <VqFramework/Archive/ZipDirTree.h>

#include <gtest/gtest.h>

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
} // namespace
