#pragma once
// The incremental reader behind every path query. It walks the parts of a path
// text in place: an optional root name (drives and network or device prefixes,
// only when the preferred separator is not the slash), the root directory (the
// whole run of separators that follows it), then each name. Both the slash and
// the backslash separate parts whatever the preferred separator is.

#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VQ::IO
{
    inline constexpr char PosixPathSeparator = '/';
    inline constexpr char WindowsPathSeparator = '\\';
    //! Longest text a FixedMaxPath holds, terminator not counted.
    inline constexpr std::size_t MaxPathLength = 1024;

    namespace Internal
    {
        constexpr bool IsSeparator(char c) { return c == '/' || c == '\\'; }

        //! Length of the root name at the start of text, 0 for none.
        std::size_t RootNameLength(VQStd::string_view text, char preferredSeparator);
        //! Where the root name of [first, last) ends; first when there is none.
        const char* FindRootNameEnd(const char* first, const char* last, char preferredSeparator);
        //! True when the root name is a drive letter and colon.
        bool IsDriveRootName(VQStd::string_view rootName);

        //! Splits a file name at its last dot; the extension keeps the dot. ".", ".." and
        //! names whose only dot is the first character are all stem.
        void SplitStemAndExtension(VQStd::string_view filename, VQStd::string_view& stem, VQStd::string_view& extension);

        //! Equality of two part texts: ASCII case-insensitive, or byte-wise when exact.
        bool PartsEqual(VQStd::string_view a, VQStd::string_view b, bool exact);
        //! Ordering over the shorter length, then by length.
        int ComparePartText(VQStd::string_view a, VQStd::string_view b, bool exact);

        //! The capacity report of the fixed string, shared by every bounded path operation.
        void ReportFixedStringCapacity(std::size_t requestedSize, std::size_t capacity);
    } // namespace Internal

    namespace parser
    {
        enum class PathPartKind : VQ::u8
        {
            RootName = 1,
            RootDirectory = 2,
            Filename = 3, //!< any relative part but "." and ".."
            Dot = 4,
            DotDot = 5,
        };

        enum ParserState : VQ::u8
        {
            Singular = 0,
            BeforeBegin = 1,
            InRootName = 2,
            InRootDir = 3,
            InFilenames = 4,
            AtEnd = 5,
        };

        class PathParser
        {
        public:
            PathParser() = default;
            PathParser(VQStd::string_view path, ParserState state, char preferredSeparator);
            //! Resumes at a part found before: rawEntry is that part's place in the text.
            PathParser(VQStd::string_view path, VQStd::string_view rawEntry, ParserState state, char preferredSeparator);

            static PathParser CreateBegin(VQStd::string_view path, char preferredSeparator);
            static PathParser CreateEnd(VQStd::string_view path, char preferredSeparator);

            void Increment();
            void Decrement();

            //! The current part; a root directory reads as one preferred separator
            //! (slash or backslash) whatever the text holds.
            VQStd::string_view operator*() const;
            //! Where the current part lies in the text (the whole separator run for a root directory).
            VQStd::string_view RawEntry() const { return m_rawEntry; }
            ParserState State() const { return m_state; }
            PathPartKind Kind() const;
            explicit operator bool() const { return m_state != BeforeBegin && m_state != AtEnd; }
            bool InRootName() const { return m_state == ParserState::InRootName; }
            bool InRootDirectory() const { return m_state == InRootDir; }
            bool InFilename() const { return m_state == InFilenames; }

        private:
            void SetName(std::size_t start, std::size_t end);
            void SetRootName();
            void SetRootDirectory();
            void SetAtEnd();
            void SetBeforeBegin();
            //! Steps back to the root directory, the root name or before the beginning.
            void DecrementIntoRoot();
            std::size_t Offset(const char* p) const { return static_cast<std::size_t>(p - m_path.data()); }

            VQStd::string_view m_path;
            VQStd::string_view m_rawEntry;
            std::size_t m_rootNameLength = 0;
            std::size_t m_rootDirectoryEnd = 0;
            ParserState m_state = Singular;
            char m_preferredSeparator = PosixPathSeparator;
        };
    } // namespace parser
} // namespace VQ::IO
