/*
 * Searches one folder of the entry tree for files or for subfolders, with the same steps for both.
 * PreFind splits the path into a folder and a last element; FindFirst then puts an iterator at the
 * folder's start and skips to the first match, and FindNext steps past the current entry and skips
 * again. FindExact shares the folder walk but looks the last element up as a plain name. The
 * getters read whatever entry the iterator rests on, so a find call has to come before them.
 */
#include <VqFramework/Archive/ZipDirFind.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>

namespace VQ::IO::ZipDir
{
    // An empty pattern matches nothing, so a path without a last element finds no entries instead
    // of the whole folder.
    bool FindData::MatchWildcard(VQStd::string_view name) const
    {
        return !m_wildcard.empty() && NameMatchesFilter(name, m_wildcard.Native(), true);
    }

    bool FindData::PreFind(VQStd::string_view path)
    {
        m_pDirHeader = nullptr;
        if (!m_pRoot)
        {
            return false;
        }
        const PathView pathView(path);
        FileEntryTree* folder = m_pRoot;
        for (const PathView& element : pathView.ParentPath())
        {
            // A rooted path has "/" as its first element, which names no folder; skipping it makes
            // "/a/x" and "a/x" search the same place.
            if (element.Native() == "/")
            {
                continue;
            }
            // The lookup result is passed on without an end check, so the null test below is what
            // catches a missing folder.
            folder = folder->GetDirEntry(folder->FindDir(element.Native()));
            if (!folder)
            {
                return false;
            }
        }
        m_pDirHeader = folder;
        const VQStd::string_view pattern = pathView.Filename().Native();
        if (pattern.size() > MaxPathLength)
        {
            VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", pattern.size(), MaxPathLength);
            // PreFind still succeeds here, and the empty pattern then makes the scan match
            // nothing.
            m_wildcard.clear();
        }
        else
        {
            m_wildcard = FixedMaxPath(pattern);
        }
        return true;
    }

    bool FindFile::FindFirst(VQStd::string_view path)
    {
        if (!PreFind(path))
        {
            return false;
        }
        m_fileIter = m_pDirHeader->GetFileBegin();
        return SkipNonMatchingFiles();
    }

    bool FindFile::FindNext()
    {
        // Stops the iterator from being moved beyond the end, so calls after the last match keep
        // returning false.
        if (!m_pDirHeader || m_fileIter == m_pDirHeader->GetFileEnd())
        {
            return false;
        }
        ++m_fileIter;
        return SkipNonMatchingFiles();
    }

    FileEntry* FindFile::FindExact(VQStd::string_view path)
    {
        if (!PreFind(path))
        {
            return nullptr;
        }
        // Wildcard characters have no special meaning here. The iterator is kept, so GetFileName
        // and GetFileEntry work after this call too.
        m_fileIter = m_pDirHeader->FindFile(m_wildcard.Native());
        return m_pDirHeader->GetFileEntry(m_fileIter);
    }

    PathView FindFile::GetFileName()
    {
        return m_pDirHeader && m_fileIter != m_pDirHeader->GetFileEnd() ? m_fileIter->first : PathView();
    }

    FileEntry* FindFile::GetFileEntry()
    {
        return m_pDirHeader ? m_pDirHeader->GetFileEntry(m_fileIter) : nullptr;
    }

    bool FindFile::SkipNonMatchingFiles()
    {
        if (!m_pDirHeader)
        {
            VQ_Assert(false, "Directory header cannot be nullptr when skipping files.");
            return false;
        }
        // Stops on the match without stepping past it, which is why FindNext has to increment
        // before it calls this.
        for (; m_fileIter != m_pDirHeader->GetFileEnd(); ++m_fileIter)
        {
            if (MatchWildcard(m_fileIter->first.Native()))
            {
                return true;
            }
        }
        return false;
    }

    bool FindDir::FindFirst(VQStd::string_view path)
    {
        if (!PreFind(path))
        {
            return false;
        }
        m_dirIter = m_pDirHeader->GetDirBegin();
        return SkipNonMatchingDirs();
    }

    bool FindDir::FindNext()
    {
        if (!m_pDirHeader || m_dirIter == m_pDirHeader->GetDirEnd())
        {
            return false;
        }
        ++m_dirIter;
        return SkipNonMatchingDirs();
    }

    FileEntryTree* FindDir::FindExact(VQStd::string_view path)
    {
        if (!PreFind(path))
        {
            return nullptr;
        }
        // As in FindFile, the pattern serves as a literal name and the iterator stays on the
        // result for the getters.
        m_dirIter = m_pDirHeader->FindDir(m_wildcard.Native());
        return m_pDirHeader->GetDirEntry(m_dirIter);
    }

    PathView FindDir::GetDirName()
    {
        return m_pDirHeader && m_dirIter != m_pDirHeader->GetDirEnd() ? m_dirIter->first : PathView();
    }

    FileEntryTree* FindDir::GetDirEntry()
    {
        return m_pDirHeader ? m_pDirHeader->GetDirEntry(m_dirIter) : nullptr;
    }

    bool FindDir::SkipNonMatchingDirs()
    {
        if (!m_pDirHeader)
        {
            VQ_Assert(false, "Directory header is nullptr. Directories cannot be skipped");
            return false;
        }
        // Tests the current entry first, so it suits both a fresh begin iterator and one that
        // FindNext has just advanced.
        for (; m_dirIter != m_pDirHeader->GetDirEnd(); ++m_dirIter)
        {
            if (MatchWildcard(m_dirIter->first.Native()))
            {
                return true;
            }
        }
        return false;
    }
} // namespace VQ::IO::ZipDir
