/*
 * Reads path text in place, one part at a time, and supplies the small helpers that split and
 * compare the texts of parts. A parser measures the root name and the root directory once, when it
 * is made, and walking in either direction then relies on those two bounds. Increment and
 * Decrement choose the next state from the current one and record the part's place in the text;
 * the current part and its kind are read off that record. Nothing is copied, so the path text must
 * outlive the parser and the names taken from it.
 */
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/Path/PathParser.h>
#include <VqCore/StringFunc/AsciiCase.h>

namespace VQ::IO
{
    namespace Internal
    {
        namespace
        {
            constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
            using StringFunc::Ascii::ToLower;
        } // namespace

        // The separator after a root name is not counted, since it belongs to the root directory.
        // With a backslash preferred, "C:\a" gives 2, "\\?\C:" gives 3 and "\\server\share" gives
        // 8, the length of "\\server".
        std::size_t RootNameLength(VQStd::string_view text, char preferredSeparator)
        {
            // With the slash preferred, "C:" is an ordinary name and a leading "//" is just a root
            // directory.
            if (preferredSeparator == PosixPathSeparator)
            {
                return 0;
            }
            const std::size_t size = text.size();
            if (size < 2)
            {
                return 0;
            }
            if (IsAsciiLetter(text[0]) && text[1] == ':')
            {
                return 2;
            }
            if (!IsSeparator(text[0]))
            {
                return 0;
            }
            // Device prefixes: "\\?\", "\\.\" and "\??\".
            if (size >= 4 && IsSeparator(text[3]) && (size == 4 || !IsSeparator(text[4])) &&
                ((IsSeparator(text[1]) && (text[2] == '?' || text[2] == '.')) || (text[1] == '?' && text[2] == '?')))
            {
                return 3;
            }
            // The network test below reads text[2], so a text of two characters has to leave here.
            if (size == 2)
            {
                return 0;
            }
            // A third separator rules out a network name: "\\\a" has no root name, and its whole
            // run becomes the root directory.
            if (IsSeparator(text[1]) && !IsSeparator(text[2]))
            {
                for (std::size_t i = 3; i < size; ++i)
                {
                    if (IsSeparator(text[i]))
                    {
                        return i;
                    }
                }
                return size;
            }
            return 0;
        }

        const char* FindRootNameEnd(const char* first, const char* last, char preferredSeparator)
        {
            // A null or reversed range must leave before the subtraction, which would otherwise
            // wrap to a huge length.
            if (!first || last <= first)
            {
                return first;
            }
            return first + RootNameLength(VQStd::string_view(first, static_cast<std::size_t>(last - first)), preferredSeparator);
        }

        bool IsDriveRootName(VQStd::string_view rootName)
        {
            return rootName.size() == 2 && IsAsciiLetter(rootName[0]) && rootName[1] == ':';
        }

        // Both results are views into filename. "archive.tar.gz" gives "archive.tar" and ".gz";
        // "name." gives "name" and ".".
        void SplitStemAndExtension(VQStd::string_view filename, VQStd::string_view& stem, VQStd::string_view& extension)
        {
            stem = filename;
            extension = VQStd::string_view{};
            if (filename.empty() || filename == "." || filename == "..")
            {
                return;
            }
            const std::size_t dot = filename.rfind('.');
            if (dot == VQStd::string_view::npos || dot == 0)
            {
                return;
            }
            stem = filename.substr(0, dot);
            extension = filename.substr(dot);
        }

        bool PartsEqual(VQStd::string_view a, VQStd::string_view b, bool exact)
        {
            // Equal lengths are settled first, so the loop can index b with a's bound.
            if (a.size() != b.size())
            {
                return false;
            }
            for (std::size_t i = 0; i < a.size(); ++i)
            {
                if (exact ? a[i] != b[i] : ToLower(a[i]) != ToLower(b[i]))
                {
                    return false;
                }
            }
            return true;
        }

        int ComparePartText(VQStd::string_view a, VQStd::string_view b, bool exact)
        {
            const std::size_t common = a.size() < b.size() ? a.size() : b.size();
            for (std::size_t i = 0; i < common; ++i)
            {
                // Compared as unsigned, so bytes above 127 sort after ASCII whether or not plain
                // char is signed.
                const unsigned char ca = static_cast<unsigned char>(exact ? a[i] : ToLower(a[i]));
                const unsigned char cb = static_cast<unsigned char>(exact ? b[i] : ToLower(b[i]));
                if (ca != cb)
                {
                    return ca < cb ? -1 : 1;
                }
            }
            // The common part is equal here, so the shorter text sorts first: "ab" comes before
            // "abc".
            if (a.size() == b.size())
            {
                return 0;
            }
            return a.size() < b.size() ? -1 : 1;
        }

        void ReportFixedStringCapacity(std::size_t requestedSize, std::size_t capacity)
        {
            VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", requestedSize, capacity);
        }
    } // namespace Internal

    namespace parser
    {
        namespace
        {
            constexpr const char* s_posixRootDirectory = "/";
            constexpr const char* s_windowsRootDirectory = "\\";
        } // namespace

        PathParser::PathParser(VQStd::string_view path, ParserState state, char preferredSeparator)
            : m_path(path)
            , m_state(state)
            , m_preferredSeparator(preferredSeparator)
        {
            // For "C:\\a" with two backslashes and a backslash preferred, the root name ends at 2
            // and the root directory at 4. Without a root directory both bounds are equal, which
            // is how the walking code tells that there is none.
            m_rootNameLength = Internal::RootNameLength(path, preferredSeparator);
            m_rootDirectoryEnd = m_rootNameLength;
            while (m_rootDirectoryEnd < path.size() && Internal::IsSeparator(path[m_rootDirectoryEnd]))
            {
                ++m_rootDirectoryEnd;
            }
            if (state == AtEnd)
            {
                SetAtEnd();
            }
            else
            {
                m_rawEntry = VQStd::string_view(path.data(), 0);
            }
        }

        // rawEntry must be a view into the same text as path, because stepping turns its address
        // into an offset from the start of path.
        PathParser::PathParser(VQStd::string_view path, VQStd::string_view rawEntry, ParserState state, char preferredSeparator)
            : PathParser(path, state, preferredSeparator)
        {
            m_rawEntry = rawEntry;
        }

        // The first step lands on the first part, or at the end when the path is empty, so the
        // result can be tested as a bool straight away.
        PathParser PathParser::CreateBegin(VQStd::string_view path, char preferredSeparator)
        {
            PathParser parser(path, BeforeBegin, preferredSeparator);
            parser.Increment();
            return parser;
        }

        PathParser PathParser::CreateEnd(VQStd::string_view path, char preferredSeparator)
        {
            return PathParser(path, AtEnd, preferredSeparator);
        }

        void PathParser::SetName(std::size_t start, std::size_t end)
        {
            m_rawEntry = m_path.substr(start, end - start);
            m_state = InFilenames;
        }

        void PathParser::SetRootName()
        {
            m_rawEntry = m_path.substr(0, m_rootNameLength);
            // The enumerator is qualified because the member function InRootName hides the plain
            // name inside the class.
            m_state = ParserState::InRootName;
        }

        void PathParser::SetRootDirectory()
        {
            m_rawEntry = m_path.substr(m_rootNameLength, m_rootDirectoryEnd - m_rootNameLength);
            m_state = InRootDir;
        }

        void PathParser::SetAtEnd()
        {
            // The entry is empty but still points at the end of the text, so its address stays
            // within the path.
            m_rawEntry = VQStd::string_view(m_path.data() + m_path.size(), 0);
            m_state = AtEnd;
        }

        void PathParser::SetBeforeBegin()
        {
            m_rawEntry = VQStd::string_view(m_path.data(), 0);
            m_state = BeforeBegin;
        }

        // Runs of separators between names count as one and trailing ones add no part: "a//b/"
        // gives "a", "b", then the end. A further call at the end changes nothing.
        void PathParser::Increment()
        {
            const std::size_t size = m_path.size();
            std::size_t start = 0;
            switch (m_state)
            {
            case BeforeBegin:
                if (m_rootNameLength > 0)
                {
                    SetRootName();
                    return;
                }
                if (m_rootDirectoryEnd > 0)
                {
                    SetRootDirectory();
                    return;
                }
                start = 0;
                break;
            case ParserState::InRootName:
                // A drive may be followed directly by a name: in "C:a" there is no root directory,
                // so the scan starts at 2 and finds "a".
                if (m_rootDirectoryEnd > m_rootNameLength)
                {
                    SetRootDirectory();
                    return;
                }
                start = m_rootNameLength;
                break;
            case InRootDir:
            case InFilenames:
                // The raw entry of a root directory covers its whole run, so this offset is
                // already past each of its separators.
                start = Offset(m_rawEntry.data()) + m_rawEntry.size();
                break;
            case AtEnd:
                return;
            default:
                VQ_Assert(false, "Path Parser is in an invalid state");
                return;
            }
            while (start < size && Internal::IsSeparator(m_path[start]))
            {
                ++start;
            }
            if (start >= size)
            {
                SetAtEnd();
                return;
            }
            std::size_t end = start;
            while (end < size && !Internal::IsSeparator(m_path[end]))
            {
                ++end;
            }
            SetName(start, end);
        }

        void PathParser::DecrementIntoRoot()
        {
            // The root directory comes after the root name in the text, so going backwards it has
            // to be tried first.
            if (m_rootDirectoryEnd > m_rootNameLength)
            {
                SetRootDirectory();
            }
            else if (m_rootNameLength > 0)
            {
                SetRootName();
            }
            else
            {
                SetBeforeBegin();
            }
        }

        // Mirrors Increment from the other side. From the end of "C:\a\b" it yields "b", "a", the
        // root directory, "C:", and then stays before the beginning.
        void PathParser::Decrement()
        {
            std::size_t end = 0;
            switch (m_state)
            {
            case AtEnd:
                end = m_path.size();
                break;
            case InFilenames:
                end = Offset(m_rawEntry.data());
                break;
            case InRootDir:
                if (m_rootNameLength > 0)
                {
                    SetRootName();
                }
                else
                {
                    SetBeforeBegin();
                }
                return;
            case ParserState::InRootName:
            case BeforeBegin:
                SetBeforeBegin();
                return;
            default:
                VQ_Assert(false, "Path Parser is in an invalid state");
                return;
            }
            // The bound keeps the root's own separators from being skipped as if they were
            // trailing ones.
            while (end > m_rootDirectoryEnd && Internal::IsSeparator(m_path[end - 1]))
            {
                --end;
            }
            if (end <= m_rootDirectoryEnd)
            {
                // Nothing but the root lies before: step into it, or before the beginning.
                DecrementIntoRoot();
                return;
            }
            std::size_t start = end;
            // Stopping at the root's end matters when no separator follows the drive: in "C:a" the
            // name is "a" and not "C:a".
            while (start > m_rootDirectoryEnd && !Internal::IsSeparator(m_path[start - 1]))
            {
                --start;
            }
            SetName(start, end);
        }

        VQStd::string_view PathParser::operator*() const
        {
            switch (m_state)
            {
            case BeforeBegin:
            case AtEnd:
                return {};
            case ParserState::InRootName:
            case InFilenames:
                return m_rawEntry;
            case InRootDir:
                // A constant text stands in for the run, so "/a" and "//a" report the same root
                // directory. It does not point into the path; RawEntry gives the place.
                return m_preferredSeparator == PosixPathSeparator ? VQStd::string_view(s_posixRootDirectory, 1)
                                                                  : VQStd::string_view(s_windowsRootDirectory, 1);
            default:
                VQ_Assert(false, "Path Parser is in an invalid state");
                return {};
            }
        }

        // Before the beginning and at the end the entry is empty and the answer is Filename, so
        // test the parser before asking for a kind.
        PathPartKind PathParser::Kind() const
        {
            switch (m_state)
            {
            case ParserState::InRootName:
                return PathPartKind::RootName;
            case InRootDir:
                return PathPartKind::RootDirectory;
            default:
                break;
            }
            if (m_rawEntry == ".")
            {
                return PathPartKind::Dot;
            }
            if (m_rawEntry == "..")
            {
                return PathPartKind::DotDot;
            }
            return PathPartKind::Filename;
        }
    } // namespace parser
} // namespace VQ::IO
