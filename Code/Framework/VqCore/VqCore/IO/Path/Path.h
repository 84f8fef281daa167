#pragma once
// Separator-aware paths. PathView looks at path text it does not own; Path
// holds its text in a growing string; FixedMaxPath holds at most 1024
// characters in fixed storage and never allocates. Everything here is lexical:
// nothing touches the file system.
//
// Every path carries a preferred separator (the slash unless told otherwise).
// It is the separator written when parts are joined, and it selects the rules:
// with the slash there are no root names (POSIX); with any other separator
// drive letters and network or device prefixes are root names. Both the slash
// and the backslash separate parts when a path is read.
//
// A FixedMaxPath operation that would go past 1024 characters is reported with
// the fixed string's capacity message and leaves the text as it was before the
// step that failed.

#include <VqCore/IO/Path/PathParser.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

namespace VQ::IO
{
    template<class StringType, std::size_t MaxLength>
    class BasicPath;
    template<class PathType>
    class PathIterator;

    //! The capacity marker of a path whose string grows as needed.
    inline constexpr std::size_t UnboundedPathLength = (std::numeric_limits<std::size_t>::max)();

    using FixedMaxPathString = VQStd::fixed_string<MaxPathLength>;
    using Path = BasicPath<VQStd::string, UnboundedPathLength>;
    using FixedMaxPath = BasicPath<FixedMaxPathString, MaxPathLength>;

    class PathView
    {
    public:
        using value_type = char;
        using const_iterator = PathIterator<const PathView>;
        using iterator = const_iterator;

        //! The parts of a normal or relative form while it is computed: at most
        //! MaxPathParts entries, in fixed storage.
        class PathIterable;

        constexpr PathView() noexcept = default;
        constexpr PathView(VQStd::string_view path, char preferredSeparator = PosixPathSeparator) noexcept
            : m_path(path)
            , m_preferredSeparator(preferredSeparator)
        {
        }
        //! A null text gives an empty view.
        constexpr PathView(const char* path, char preferredSeparator = PosixPathSeparator) noexcept
            : m_path(path ? VQStd::string_view(path) : VQStd::string_view{})
            , m_preferredSeparator(preferredSeparator)
        {
        }
        PathView(const VQStd::string& path, char preferredSeparator = PosixPathSeparator) noexcept
            : m_path(path)
            , m_preferredSeparator(preferredSeparator)
        {
        }

        const_iterator begin() const;
        const_iterator end() const;

        VQStd::string_view Native() const noexcept { return m_path; }
        char PreferredSeparator() const noexcept { return m_preferredSeparator; }
        bool empty() const noexcept { return m_path.empty(); }

        VQStd::string String() const { return VQStd::string(m_path); }
        VQStd::string StringAsPosix() const;
        IO::FixedMaxPathString FixedMaxPathString() const;
        IO::FixedMaxPathString FixedMaxPathStringAsPosix() const;
        VQStd::string StringAsUri() const;
        IO::FixedMaxPathString AsUri() const;
        IO::FixedMaxPathString FixedMaxPathStringAsUri() const;

        int Compare(const PathView& other) const;
        int Compare(VQStd::string_view other) const;
        int Compare(const char* other) const;

        PathView RootName() const;
        PathView RootDirectory() const;
        PathView RootPath() const;
        PathView RelativePath() const;
        PathView ParentPath() const;
        PathView Filename() const;
        PathView Stem() const;
        PathView Extension() const;

        bool HasRootName() const { return !RootName().empty(); }
        bool HasRootDirectory() const { return !RootDirectory().empty(); }
        bool HasRootPath() const { return !RootPath().empty(); }
        bool HasRelativePath() const { return !RelativePath().empty(); }
        bool HasParentPath() const { return !ParentPath().empty(); }
        bool HasFilename() const { return !Filename().empty(); }
        bool HasStem() const { return !Stem().empty(); }
        bool HasExtension() const { return !Extension().empty(); }

        bool IsRelative() const;
        bool IsAbsolute() const { return !IsRelative(); }

        IO::FixedMaxPath NormalizedCopy() const;
        IO::FixedMaxPath RelativeToBase(const PathView& base) const;
        IO::FixedMaxPath LexicallyProximate(const PathView& base) const;
        bool StartsWithPathParts(const PathView& base) const;
        //! Matches the pattern part by part from the last part backwards: within a part '*'
        //! is any run of characters and '?' any one character; a root directory matches a root
        //! directory. False for an empty pattern and for a pattern of more parts than the path.
        //! Parts compare byte by byte when either path uses the slash, case-insensitively otherwise.
        bool Match(const PathView& pattern) const;

    private:
        VQStd::string_view m_path;
        char m_preferredSeparator = PosixPathSeparator;
    };

    bool operator==(const PathView& lhs, const PathView& rhs);
    bool operator!=(const PathView& lhs, const PathView& rhs);
    bool operator<(const PathView& lhs, const PathView& rhs);
    bool operator<=(const PathView& lhs, const PathView& rhs);
    bool operator>(const PathView& lhs, const PathView& rhs);
    bool operator>=(const PathView& lhs, const PathView& rhs);

    //! Combines the parts' FNV-1a hashes; paths equal part by part hash the same.
    std::size_t hash_value(const PathView& path);

    template<class StringType, std::size_t MaxLength>
    class BasicPath
    {
    public:
        using string_type = StringType;
        using value_type = char;
        using const_iterator = PathIterator<const BasicPath>;
        using iterator = const_iterator;
        static constexpr std::size_t MaxSize = MaxLength;

        BasicPath() = default;
        BasicPath(const BasicPath&) = default;
        BasicPath(BasicPath&&) noexcept = default;
        BasicPath& operator=(const BasicPath&) = default;
        BasicPath& operator=(BasicPath&&) noexcept = default;

        //! Takes the view's separator.
        BasicPath(const PathView& other);
        BasicPath(const string_type& path, char preferredSeparator = PosixPathSeparator);
        BasicPath(string_type&& path, char preferredSeparator = PosixPathSeparator);
        BasicPath(VQStd::string_view path, char preferredSeparator = PosixPathSeparator);
        BasicPath(const char* path, char preferredSeparator = PosixPathSeparator);
        //! A growing string reaches a fixed path as its text, not as a view of a path.
        // A template rather than a constrained member: the growing-string path already has this signature.
        template<class Text, std::enable_if_t<std::is_same_v<Text, VQStd::string> && !std::is_same_v<StringType, VQStd::string>, int> = 0>
        BasicPath(const Text& path, char preferredSeparator = PosixPathSeparator)
            : BasicPath(VQStd::string_view(path), preferredSeparator)
        {
        }
        //! An empty path with the given separator.
        explicit BasicPath(char preferredSeparator);

        //! Replace the text; only a PathView also brings its separator.
        BasicPath& operator=(const PathView& other);
        BasicPath& operator=(const string_type& other);
        BasicPath& operator=(string_type&& other);
        BasicPath& operator=(VQStd::string_view other);
        BasicPath& operator=(const char* other);
        template<class Text, std::enable_if_t<std::is_same_v<Text, VQStd::string> && !std::is_same_v<StringType, VQStd::string>, int> = 0>
        BasicPath& operator=(const Text& other)
        {
            return *this = VQStd::string_view(other);
        }
        //! Appends the character to the text, without a separator.
        BasicPath& operator=(char ch);

        BasicPath& Assign(const PathView& other) { return *this = other; }
        BasicPath& Assign(const string_type& other) { return *this = other; }
        BasicPath& Assign(string_type&& other) { return *this = std::move(other); }
        BasicPath& Assign(VQStd::string_view other) { return *this = other; }
        BasicPath& Assign(const char* other) { return *this = other; }
        BasicPath& Assign(char ch) { return *this = ch; }

        //! Joins the operand as a path part; an absolute operand replaces the text.
        BasicPath& operator/=(const PathView& other);
        BasicPath& operator/=(const string_type& other);
        BasicPath& operator/=(VQStd::string_view other);
        BasicPath& operator/=(const char* other);
        BasicPath& operator/=(char ch);

        BasicPath& Append(const PathView& other) { return *this /= other; }
        BasicPath& Append(const string_type& other) { return *this /= other; }
        BasicPath& Append(VQStd::string_view other) { return *this /= other; }
        BasicPath& Append(const char* other) { return *this /= other; }
        BasicPath& Append(char ch) { return *this /= ch; }
        //! Joins the text [first, last) by the append rule, as Append does.
        BasicPath& AppendRange(const char* first, const char* last);

        void clear() { m_path.clear(); }
        BasicPath& MakePreferred();
        BasicPath& RemoveFilename();
        BasicPath& ReplaceFilename(const PathView& replacementFilename);
        BasicPath& ReplaceExtension(const PathView& replacementExtension = {});

        void swap(BasicPath& other) noexcept
        {
            using std::swap;
            swap(m_path, other.m_path);
            swap(m_preferredSeparator, other.m_preferredSeparator);
        }

        const string_type& Native() const& noexcept { return m_path; }
        string_type& Native() & noexcept { return m_path; }
        string_type&& Native() && noexcept { return std::move(m_path); }
        const char* c_str() const noexcept { return m_path.c_str(); }
        explicit operator string_type() const { return m_path; }
        operator PathView() const noexcept { return PathView(VQStd::string_view(m_path.data(), m_path.size()), m_preferredSeparator); }

        IO::FixedMaxPathString FixedMaxPathString() const;
        string_type AsPosix() const;
        IO::FixedMaxPathString FixedMaxPathStringAsPosix() const;
        string_type AsUri() const;
        VQStd::string StringAsUri() const;
        IO::FixedMaxPathString FixedMaxPathStringAsUri() const;

        int Compare(const PathView& other) const { return View().Compare(other); }
        //! A string of the path's own kind is read with this path's separator.
        int Compare(const string_type& other) const { return View().Compare(PathView(VQStd::string_view(other.data(), other.size()), m_preferredSeparator)); }
        int Compare(VQStd::string_view other) const { return View().Compare(other); }
        int Compare(const char* other) const { return View().Compare(other); }

        PathView RootName() const { return View().RootName(); }
        PathView RootDirectory() const { return View().RootDirectory(); }
        PathView RootPath() const { return View().RootPath(); }
        PathView RelativePath() const { return View().RelativePath(); }
        PathView ParentPath() const { return View().ParentPath(); }
        PathView Filename() const { return View().Filename(); }
        PathView Stem() const { return View().Stem(); }
        PathView Extension() const { return View().Extension(); }

        bool empty() const noexcept { return m_path.empty(); }
        bool HasRootName() const { return View().HasRootName(); }
        bool HasRootDirectory() const { return View().HasRootDirectory(); }
        bool HasRootPath() const { return View().HasRootPath(); }
        bool HasRelativePath() const { return View().HasRelativePath(); }
        bool HasParentPath() const { return View().HasParentPath(); }
        bool HasFilename() const { return View().HasFilename(); }
        bool HasStem() const { return View().HasStem(); }
        bool HasExtension() const { return View().HasExtension(); }
        bool IsRelative() const { return View().IsRelative(); }
        bool IsAbsolute() const { return !IsRelative(); }
        char PreferredSeparator() const noexcept { return m_preferredSeparator; }

        BasicPath NormalizedCopy() const;
        BasicPath RelativeToBase(const PathView& base) const;
        //! The same as RelativeToBase: empty when there is no relative form.
        BasicPath LexicallyRelative(const PathView& base) const;
        BasicPath LexicallyProximate(const PathView& base) const;
        bool StartsWithPathParts(const PathView& base) const { return View().StartsWithPathParts(base); }
        bool Match(const PathView& pattern) const { return View().Match(pattern); }

        const_iterator begin() const;
        const_iterator end() const;

    private:
        PathView View() const noexcept { return *this; }

        string_type m_path;
        char m_preferredSeparator = PosixPathSeparator;
    };

    template<class StringType, std::size_t MaxLength>
    void swap(BasicPath<StringType, MaxLength>& lhs, BasicPath<StringType, MaxLength>& rhs) noexcept
    {
        lhs.swap(rhs);
    }

    template<class StringType, std::size_t MaxLength>
    BasicPath<StringType, MaxLength> operator/(const BasicPath<StringType, MaxLength>& lhs, const PathView& rhs)
    {
        BasicPath<StringType, MaxLength> result(lhs);
        result /= rhs;
        return result;
    }

    template<class StringType, std::size_t MaxLength>
    BasicPath<StringType, MaxLength> operator/(const BasicPath<StringType, MaxLength>& lhs, VQStd::string_view rhs)
    {
        BasicPath<StringType, MaxLength> result(lhs);
        result /= rhs;
        return result;
    }

    template<class StringType, std::size_t MaxLength>
    BasicPath<StringType, MaxLength> operator/(const BasicPath<StringType, MaxLength>& lhs, const char* rhs)
    {
        BasicPath<StringType, MaxLength> result(lhs);
        result /= rhs;
        return result;
    }

    template<class StringType, std::size_t MaxLength>
    std::size_t hash_value(const BasicPath<StringType, MaxLength>& path)
    {
        return hash_value(PathView(path));
    }

    //! Iterates the parts of a path: root name, root directory (one separator), names.
    //! Iterating a view yields views; iterating a path yields owning paths of the parts.
    template<class PathType>
    class PathIterator
    {
    public:
        using value_type = std::remove_const_t<PathType>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;
        using iterator_category = std::bidirectional_iterator_tag;

        PathIterator() = default;

        reference operator*() const { return m_element; }
        pointer operator->() const { return &m_element; }

        PathIterator& operator++();
        PathIterator operator++(int)
        {
            PathIterator previous(*this);
            ++*this;
            return previous;
        }
        PathIterator& operator--();
        PathIterator operator--(int)
        {
            PathIterator previous(*this);
            --*this;
            return previous;
        }

        friend bool operator==(const PathIterator& lhs, const PathIterator& rhs)
        {
            return lhs.m_pathPtr == rhs.m_pathPtr && lhs.m_part.data() == rhs.m_part.data() && lhs.m_part.size() == rhs.m_part.size();
        }
        friend bool operator!=(const PathIterator& lhs, const PathIterator& rhs) { return !(lhs == rhs); }

    private:
        friend value_type;
        PathIterator(const value_type& path, const parser::PathParser& parser);
        void UpdateElement(const parser::PathParser& parser);

        value_type m_element;
        const value_type* m_pathPtr = nullptr;
        VQStd::string_view m_part;
        parser::ParserState m_state = parser::Singular;
    };

    extern template class BasicPath<VQStd::string, UnboundedPathLength>;
    extern template class BasicPath<FixedMaxPathString, MaxPathLength>;
    extern template class PathIterator<const PathView>;
    extern template class PathIterator<const Path>;
    extern template class PathIterator<const FixedMaxPath>;
} // namespace VQ::IO

namespace std
{
    template<class StringType, std::size_t MaxLength>
    struct hash<VQ::IO::BasicPath<StringType, MaxLength>>
    {
        std::size_t operator()(const VQ::IO::BasicPath<StringType, MaxLength>& path) const { return VQ::IO::hash_value(path); }
    };
} // namespace std
