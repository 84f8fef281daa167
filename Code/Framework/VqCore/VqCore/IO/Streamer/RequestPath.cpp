/*
 * Turns a path into absolute text with a hash for cheap comparison, and remembers where its
 * relative part starts. An absolute path is hashed as it stands, while any other goes through the
 * file system's alias resolution. The hash is set last, so every early exit leaves the path
 * invalid, and a FileIOBase instance must exist before a non-absolute path is built.
 */
#include <VqCore/IO/Streamer/RequestPath.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>

namespace VQ::IO
{
    namespace
    {
        bool IsSlash(char c) { return c == '/' || c == '\\'; }

        bool StartsWithDrive(VQStd::string_view text)
        {
            return text.size() >= 2 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) && text[1] == ':';
        }

        bool IsAbsolutePath(PathView path)
        {
            const VQStd::string_view text = path.Native();
            if (path.PreferredSeparator() == PosixPathSeparator)
            {
                return !text.empty() && IsSlash(text[0]);
            }
            if (StartsWithDrive(text))
            {
                // A drive alone is not enough: "C:/a" is absolute, but "C:a" and "C:" are not and
                // go to resolution.
                return text.size() >= 3 && IsSlash(text[2]);
            }
            return !path.RootName().empty();
        }
    } // namespace

    RequestPath::RequestPath(PathView path)
    {
        const VQStd::string_view text = path.Native();
        // A text beyond the capacity is reported by the assignment and leaves the path empty and invalid.
        m_path = FixedMaxPath(path);
        if (m_path.Native().size() != text.size())
        {
            return;
        }
        // The relative offset stays 0 here, so the relative path of an absolute path is the whole
        // text.
        if (IsAbsolutePath(path))
        {
            m_hash = hash_value(PathView(m_path));
            return;
        }
        m_relativePathOffset = FindAliasOffset(text);
        const FileIOBase* fileIO = FileIOBase::GetInstance();
        if (fileIO == nullptr)
        {
            VQ_Assert(false, "Trying to resolve a path in RequestPath before the low level file system has been initialized.");
            return;
        }
        // "@root@/a.txt" has 12 characters and alias offset 6, so its relative length is 6.
        // Resolved to "/data/a.txt", 11 characters, the offset becomes 5 and still points at
        // "/a.txt".
        const std::size_t unresolvedLength = m_path.Native().size();
        const std::size_t relativeLength = unresolvedLength - static_cast<std::size_t>(m_relativePathOffset);
        FixedMaxPath resolved(m_path.PreferredSeparator());
        // The relative part keeps its place at the end of the text: a resolution that
        // left less than that has no relative part to point at, and stays unresolved.
        if (!fileIO->ResolvePath(resolved, PathView(m_path)) || resolved.Native().size() < relativeLength)
        {
            return;
        }
        m_path = FixedMaxPath(resolved.Native(), m_path.PreferredSeparator());
        m_relativePathOffset = m_path.Native().size() - relativeLength;
        m_hash = hash_value(PathView(m_path));
    }

    RequestPath& RequestPath::operator=(PathView path)
    {
        // Building a temporary first starts from a clean hash and offset. Its type selects the
        // implicit copy assignment on the next line, so this operator does not call itself.
        RequestPath temporary(path);
        *this = temporary;
        return *this;
    }

    void RequestPath::Clear()
    {
        m_path.Native().clear();
        m_hash = InvalidHash;
        m_relativePathOffset = 0;
    }

    PathView RequestPath::GetAbsolutePath() const
    {
        return PathView(VQStd::string_view(m_path.c_str(), m_path.Native().size()), m_path.PreferredSeparator());
    }

    PathView RequestPath::GetRelativePath() const
    {
        return PathView(VQStd::string_view(GetRelativePathCStr(), m_path.Native().size() - m_relativePathOffset), PosixPathSeparator);
    }

    u64 RequestPath::FindAliasOffset(VQStd::string_view path)
    {
        if (path.empty() || path[0] != '@')
        {
            return 0;
        }
        const std::size_t second = path.find('@', 1);
        // A lone '@' without a closing one is no alias. "@root@/a.txt" finds the second sign at 5
        // and returns 6.
        return second == VQStd::string_view::npos ? 0 : second + 1;
    }

    bool RequestPath::operator==(const RequestPath& rhs) const
    {
        // Equal hashes can still belong to different texts, so the text decides when they match.
        return m_hash == rhs.m_hash && GetAbsolutePath() == rhs.GetAbsolutePath();
    }
} // namespace VQ::IO
