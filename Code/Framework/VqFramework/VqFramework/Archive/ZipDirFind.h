#pragma once
// Searching one folder of a pack's entry tree for names that match a
// wildcard pattern ('*' any run, '?' one character, case-sensitive). A find
// object holds raw pointers into the tree: any change of the tree ends it.

#include <VqFramework/Archive/ZipDirTree.h>

#include <VqCore/IO/Path/Path.h>

namespace VQ::IO::ZipDir
{
    class FindData
    {
    public:
        explicit FindData(FileEntryTree* root)
            : m_pRoot(root)
        {
        }

        bool MatchWildcard(VQStd::string_view name) const;

    protected:
        //! Walks to the folder of the path's parent part; the last element becomes the pattern.
        bool PreFind(VQStd::string_view path);

        FileEntryTree* m_pRoot = nullptr;
        FileEntryTree* m_pDirHeader = nullptr;
        FixedMaxPath m_wildcard;
    };

    class FindFile : public FindData
    {
    public:
        using FindData::FindData;

        bool FindFirst(VQStd::string_view path);
        bool FindNext();
        FileEntry* FindExact(VQStd::string_view path);
        PathView GetFileName();
        FileEntry* GetFileEntry();

    private:
        bool SkipNonMatchingFiles();
        FileEntryTree::FileIterator m_fileIter;
    };

    class FindDir : public FindData
    {
    public:
        using FindData::FindData;

        bool FindFirst(VQStd::string_view path);
        bool FindNext();
        FileEntryTree* FindExact(VQStd::string_view path);
        PathView GetDirName();
        FileEntryTree* GetDirEntry();

    private:
        bool SkipNonMatchingDirs();
        FileEntryTree::SubdirIterator m_dirIter;
    };
} // namespace VQ::IO::ZipDir
