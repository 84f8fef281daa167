/*
 * Exercises the archive directory code in three forms: the in-memory FileEntryTree, the lists and
 * finders built over it, and the flat directory records with their DOS timestamps and
 * memory-backed file. A tree is filled through Add, which hands back entry pointers; the tests
 * write offsets into those entries and then build a list or finder from the tree, so the offsets
 * must be set first. FlatDirectory lays out a header, its records and their names in one buffer
 * for the flat lookups. Each test makes its own objects, so none depends on the order in which
 * they run.
 */
#include <VqFramework/Archive/ZipDirFind.h>
#include <VqFramework/Archive/ZipDirStructures.h>
#include <VqFramework/Archive/ZipDirTree.h>

#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::IO::ZipDir;

    // Collects the names in the order the finder yields them. The finder moves on with FindNext,
    // so each name is copied into a string before the next step. A pattern without a match gives
    // an empty vector.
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
        // ASSERT stops the test here, because the following line dereferences the pointer.
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(first->IsInitialized());
        // The root counts as a folder, so "a/b/c.txt" gives three: the root, a and b.
        EXPECT_EQ(tree.NumDirsTotal(), 3u);
        EXPECT_EQ(tree.NumFilesTotal(), 1u);
        // A backslash separates folders like a slash, and a doubled separator adds no unnamed
        // folder. The path therefore resolves to the existing entry, which is returned instead of
        // a second one.
        EXPECT_EQ(tree.Add("a\\b//c.txt"), first);
        EXPECT_NE(tree.Add("A.txt"), tree.Add("a.txt"));
        EXPECT_EQ(tree.NumFilesTotal(), 3u);
        EXPECT_TRUE(tree.IsOwnerOf(first));
        EXPECT_EQ(tree.RemoveDir("missing"), ZD_ERROR_FILE_NOT_FOUND);

        FileEntryBase record;
        record.nFileHeaderOffset = 10;
        // The overload that takes a record reports a status and refuses a path already present,
        // whereas the path-only overload returns the existing entry.
        EXPECT_EQ(tree.Add("x.bin", record), ZD_ERROR_SUCCESS);
        EXPECT_EQ(tree.Add("x.bin", record), ZD_ERROR_FILE_ALREADY_EXISTS);
    }

    // An entry's name in a pack is outside data and may nest folders far deeper than any stack holds calls:
    // the tree is built, counted, listed and freed without a call per level.
    TEST(ZipDirTree, FoldersNestedBeyondAnyStackAreAddedCountedListedAndFreed)
    {
        constexpr std::size_t Depth = 200000;
        std::string path;
        path.reserve(Depth * 2 + 8);
        for (std::size_t level = 0; level < Depth; ++level)
        {
            path += "d/";
        }
        const std::string deepFile = path + "f.bin";
        {
            FileEntryTree tree;
            FileEntry* deep = tree.Add(deepFile);
            ASSERT_NE(deep, nullptr);
            // Offsets 7 and 3 make the order by offset the reverse of the folder order, so the two
            // lists checked below cannot pass with the same sequence.
            deep->nFileHeaderOffset = 7;
            FileEntry* top = tree.Add("top.bin");
            ASSERT_NE(top, nullptr);
            top->nFileHeaderOffset = 3;
            EXPECT_EQ(tree.Add(deepFile), deep);
            EXPECT_TRUE(tree.IsOwnerOf(deep));
            // 200000 nested folders plus the root give 200001.
            EXPECT_EQ(tree.NumDirsTotal(), Depth + 1);
            EXPECT_EQ(tree.NumFilesTotal(), 2u);

            FileRecordList records(&tree);
            ASSERT_EQ(records.size(), 2u);
            EXPECT_EQ(records[0].strPath, deepFile) << "a folder's subfolders come before its own files";
            EXPECT_EQ(records[0].pFileEntryBase, deep);
            EXPECT_EQ(records[1].strPath, "top.bin");

            FileEntryList list(&tree, 100);
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(*list.begin(), top) << "listed by offset";
            // Freeing the tree at the end of this scope walks all of its folders as well.
        }
        FileEntryTree tree;
        ASSERT_NE(tree.Add(deepFile), nullptr);
        // Removing a folder takes its whole subtree with it, so a single call on the outermost "d"
        // leaves just the root. This frees the deep chain by another route than the destructor
        // used above.
        EXPECT_EQ(tree.RemoveDir("d"), ZD_ERROR_SUCCESS);
        EXPECT_EQ(tree.NumDirsTotal(), 1u);
    }

    // A pack's cache takes over the tree its factory built by swapping: ownership must follow the entries.
    TEST(ZipDirTree, OwnershipFollowsTheEntriesThroughASwap)
    {
        FileEntryTree built;
        FileEntry* nested = built.Add("a/b/c.txt");
        FileEntry* top = built.Add("top.txt");
        FileEntryTree other;
        // The same path as nested but in another tree: ownership goes by the entry itself, not by
        // its path.
        FileEntry* foreign = other.Add("a/b/c.txt");
        ASSERT_NE(nested, nullptr);
        ASSERT_NE(top, nullptr);
        EXPECT_FALSE(built.IsOwnerOf(foreign));
        EXPECT_FALSE(built.IsOwnerOf(nullptr));
        // A subfolder is itself a FileEntryTree, so ownership can be asked of a part of the tree.
        // It covers entries at any depth below that folder, here b/c.txt, but not files beside it.
        FileEntryTree* folderA = built.GetDirEntry(built.FindDir("a"));
        ASSERT_NE(folderA, nullptr);
        EXPECT_TRUE(folderA->IsOwnerOf(nested));
        EXPECT_FALSE(folderA->IsOwnerOf(top));

        FileEntryTree cache;
        // The cache starts empty, so built is left with nothing. Pointers taken before the swap
        // still identify the same entries afterwards.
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
        // The paths are deliberately unsorted, b.dds before a.dds and the folder a last, so the
        // sorted results below cannot come from insertion order.
        for (const char* path : { "textures/b.dds", "textures/a.dds", "textures/c.png", "textures/sub/d.dds", "root.txt", "a/b.txt" })
        {
            tree.Add(path);
        }
        // Matches come without their folder, and the search does not descend: textures/sub/d.dds
        // is left out.
        EXPECT_EQ(FoundFiles(tree, "textures/*.dds"), (std::vector<std::string>{ "a.dds", "b.dds" }));
        EXPECT_EQ(FoundFiles(tree, "*"), (std::vector<std::string>{ "root.txt" }));
        EXPECT_TRUE(FoundFiles(tree, "missing/*").empty());
        EXPECT_TRUE(FoundFiles(tree, "textures/*.DDS").empty()) << "names are case-sensitive";

        FindFile exact(&tree);
        EXPECT_NE(exact.FindExact("a/b.txt"), nullptr);
        EXPECT_EQ(exact.FindExact("a/B.txt"), nullptr);
        // FindExact takes the asterisk literally, so a pattern that would match b.txt finds
        // nothing.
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
        // The date packs years since 1980, month and day into 7, 4 and 5 bits: 0x5A21 holds 45, 1
        // and 1. The time packs hours, minutes and two-second steps into 5, 6 and 5 bits: 0x6DAF
        // holds 13, 45 and 15, hence 30 seconds.
        EXPECT_STREQ(DOSDateCStr(0x5A21), "01.01.2025");
        EXPECT_STREQ(DOSTimeCStr(0x6DAF), "13:45.30");
        // 0x0021 is 1 January 1980 and 0x0022 the day after. Comparing two results of the same
        // function keeps the check free of the epoch it counts from.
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
        // An entry ends where the next one by offset begins, and the last ends at the value given
        // to the list. Offsets 100 and 500 with 900 thus give ends of 500 and 900, although the
        // later entry was added first.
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
        // 31 / 2 is 15 in whole steps, so the result equals that of second 30.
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
        // Three bytes remain from position 7, which hold one whole element of two. The odd byte is
        // still copied and the cursor reaches 10, so the return value alone does not tell how many
        // bytes arrived.
        EXPECT_EQ(FRead(&file, buffer, 2, 4), 1u) << "whole elements only";
        EXPECT_EQ(std::string(buffer, 3), "789");
        EXPECT_NE(FEof(&file), 0);
        struct Case
        {
            VQ::s64 m_offset;
            int m_mode;
        };
        // The cursor stands at 10, so these targets are -1, 11, 11, -1 and 11, each just outside
        // the ten-byte image.
        for (const Case& bad : { Case{ -1, 0 }, Case{ 11, 0 }, Case{ 1, 1 }, Case{ 11, 2 }, Case{ -1, 2 } })
        {
            EXPECT_EQ(FSeek(&file, bad.m_offset, bad.m_mode), -1) << bad.m_offset << " " << bad.m_mode;
            EXPECT_EQ(FTell(&file), 10) << "a failed seek leaves the cursor";
        }
        // The recorder has to exist before the seek whose assert it captures. Offset 0 is valid,
        // which leaves the mode as the sole reason to fail.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(FSeek(&file, 0, 7), -1);
        EXPECT_TRUE(trace.HasAssert("Invalid seek mode 7 supplied to FSeek"));
        file.Close(false);
        EXPECT_EQ(file.m_nSize, 10) << "the image stays without the unload flag";
        file.Close();
        EXPECT_EQ(file.m_nSize, 0);
        EXPECT_FALSE(file.IsInMemory());
    }
    // Sizes and positions past what 64 bits hold are refused, not wrapped: the cursor and the buffer stay.
    TEST(ZipDirStructures, AnInMemoryFileRefusesASeekOrReadItsArithmeticCannotHold)
    {
        CZipFile file;
        VQ::IO::MemoryBlockPtr image(new VQ::IO::MemoryBlock(10));
        std::memcpy(image->GetAddress(), "0123456789", 10);
        ASSERT_TRUE(file.LoadToMemory(image));
        ASSERT_EQ(FSeek(&file, 3, 0), 0);
        // From position 3 the largest offset overflows the signed sum, while the smallest gives a
        // representable but negative position. Both must be refused.
        for (const VQ::s64 offset : { std::numeric_limits<VQ::s64>::max(), std::numeric_limits<VQ::s64>::min() })
        {
            EXPECT_EQ(FSeek(&file, offset, 1), -1) << offset;
            EXPECT_EQ(FTell(&file), 3) << offset;
        }
        struct Read
        {
            std::size_t m_elementSize;
            std::size_t m_count;
        };
        // These shifts need a 64-bit size_t. Multiplied with wrapping, the three reads would come
        // to 2^32, 2 and 2^64 - 2 bytes. The second is the telling one: 2 bytes would fit in the 7
        // that remain and look like an ordinary read.
        constexpr std::size_t half = std::size_t{ 1 } << 32;
        constexpr std::size_t top = std::size_t{ 1 } << 63;
        for (const Read& read : { Read{ half, half + 1 }, Read{ top + 1, 2 }, Read{ std::numeric_limits<std::size_t>::max(), 2 } })
        {
            char buffer[8] = {};
            EXPECT_EQ(FRead(&file, buffer, read.m_elementSize, read.m_count), 0u) << read.m_elementSize << " x " << read.m_count;
            EXPECT_EQ(FTell(&file), 3) << read.m_elementSize << " x " << read.m_count;
            EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(sizeof(buffer), '\0')) << "nothing is copied";
        }
        char buffer[4] = {};
        // Reading "3456" also confirms that the refused calls left the cursor at 3.
        EXPECT_EQ(FRead(&file, buffer, 2, 2), 2u) << "a read that fits still reads";
        EXPECT_EQ(std::string(buffer, 4), "3456");
    }

    //! A flat directory laid out as the form describes it, in a buffer aligned for its records.
    class FlatDirectory
    {
    public:
        // Lays out the header, folder records, file records and then the names. The lists are
        // stored in the order given, so the caller must pass them sorted; counts are kept in 16
        // bits, which limits each list to 65535 names.
        FlatDirectory(std::vector<std::string> dirs, std::vector<std::string> files)
        {
            std::string names;
            std::vector<VQ::u32> dirNames;
            std::vector<VQ::u32> fileNames;
            for (const std::string& name : dirs)
            {
                // Offsets count from the start of the name block, which folders and files share.
                // "Meshes", "levels" and "textures" start at 0, 7 and 14, and the first file name
                // follows at 23.
                dirNames.push_back(static_cast<VQ::u32>(names.size()));
                names += name + '\0';
            }
            for (const std::string& name : files)
            {
                fileNames.push_back(static_cast<VQ::u32>(names.size()));
                names += name + '\0';
            }
            const std::size_t records = sizeof(DirHeader) + dirs.size() * sizeof(DirEntry) + files.size() * sizeof(FileEntryBase);
            // Dividing and adding one gives enough words for any remainder: 17 bytes take 3 words,
            // and 16 also take 3. The buffer gets its final size before records are placed, since
            // a later reallocation would invalidate the pointers into it.
            m_buffer.resize((records + names.size()) / sizeof(std::uint64_t) + 1);
            char* bytes = reinterpret_cast<char*>(m_buffer.data());
            m_header = new (bytes) DirHeader;
            m_header->numDirs = static_cast<VQ::u16>(dirs.size());
            m_header->numFiles = static_cast<VQ::u16>(files.size());
            for (std::size_t index = 0; index < dirs.size(); ++index)
            {
                DirEntry* entry = new (bytes + sizeof(DirHeader) + index * sizeof(DirEntry)) DirEntry;
                // Numbering from 1000 for folders and 2000 for files marks each record, so a
                // lookup can be checked by content as well as by address.
                entry->nDirHeaderOffset = static_cast<VQ::u32>(1000 + index);
                entry->nNameOffset = dirNames[index];
            }
            for (std::size_t index = 0; index < files.size(); ++index)
            {
                FileEntryBase* entry = new (bytes + sizeof(DirHeader) + dirs.size() * sizeof(DirEntry) + index * sizeof(FileEntryBase)) FileEntryBase;
                entry->lCRC32 = static_cast<VQ::u32>(2000 + index);
                entry->nNameOffset = fileNames[index];
            }
            std::memcpy(bytes + records, names.data(), names.size());
        }

        DirHeader& Header() { return *m_header; }

    private:
        std::vector<std::uint64_t> m_buffer;
        // Points into m_buffer, which owns the storage, so it is not deleted and stays valid while
        // that vector keeps its allocation.
        DirHeader* m_header = nullptr;
    };

    TEST(ZipDirTree, AFlatDirectoryFindsItsRecordsByName)
    {
        // Sorted bytewise, as the form is: capitals first.
        FlatDirectory flat({ "Meshes", "levels", "textures" }, { "Readme.txt", "a.dds", "b.dds" });
        DirHeader& header = flat.Header();
        // Beyond the plain hits, "level" and "levelsX" show that a prefix or a longer name does
        // not match, while "" and "zzz" fall before and after the stored names. "MESHES" and
        // "README.TXT" are found despite their case, unlike lookups in the tree.
        const struct
        {
            const char* name;
            int dir; // the subfolder record expected, -1 for none
            int file; // the file record expected, -1 for none
        } cases[] = {
            { "Meshes", 0, -1 },   { "levels", 1, -1 },  { "textures", 2, -1 }, { "Readme.txt", -1, 0 }, { "a.dds", -1, 1 },
            { "b.dds", -1, 2 },    { "level", -1, -1 },  { "levelsX", -1, -1 }, { "", -1, -1 },          { "zzz", -1, -1 },
            { "MESHES", 0, -1 },   { "README.TXT", -1, 0 },   { "c.dds", -1, -1 },
        };
        for (const auto& row : cases)
        {
            SCOPED_TRACE(row.name);
            DirEntry* dir = header.FindSubdirEntry(row.name);
            FileEntryBase* file = header.FindFileEntry(row.name);
            // The index is used only when a record is expected, so -1 never reaches the accessor.
            EXPECT_EQ(row.dir < 0 ? nullptr : header.GetSubdirEntry(row.dir), dir);
            EXPECT_EQ(row.file < 0 ? nullptr : header.GetFileEntry(row.file), file);
            if (dir != nullptr)
            {
                EXPECT_EQ(1000u + row.dir, dir->nDirHeaderOffset);
            }
            if (file != nullptr)
            {
                EXPECT_EQ(2000u + row.file, file->lCRC32);
            }
        }
    }

    TEST(ZipDirTree, AnEmptyFlatDirectoryFindsNothing)
    {
        // With both lists empty the buffer holds a header with zero counts and no names, so a
        // lookup has no record to compare, even for the empty name.
        FlatDirectory flat({}, {});
        EXPECT_EQ(nullptr, flat.Header().FindSubdirEntry("a"));
        EXPECT_EQ(nullptr, flat.Header().FindFileEntry(""));
    }
} // namespace
