#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/IO/Path/PathIterable.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <array>

namespace VQ::IO
{
    using parser::PathParser;
    using parser::PathPartKind;

    namespace Internal
    {
        namespace
        {
            // Edits that tell whether they happened: a fixed string refuses (and
            // reports) a result past its capacity and keeps its text, so the caller
            // can stop before the next step.
            template<class StringType>
            bool AssignChecked(StringType& text, VQStd::string_view value)
            {
                text.assign(value.data(), value.size());
                return text.size() == value.size();
            }

            template<class StringType>
            bool AppendChecked(StringType& text, VQStd::string_view value)
            {
                // Inserting at the end gives the single capacity report; append adds a size-type one.
                const std::size_t size = text.size();
                text.insert(size, value.data(), value.size());
                return text.size() == size + value.size();
            }

            template<class StringType>
            bool PushChecked(StringType& text, char ch)
            {
                return AppendChecked(text, VQStd::string_view(&ch, 1));
            }

            template<class StringType>
            VQStd::string_view ViewOf(const StringType& text)
            {
                return VQStd::string_view(text.data(), text.size());
            }

            template<class StringType>
            bool PointsInto(const StringType& text, VQStd::string_view part)
            {
                const char* begin = text.data();
                return part.data() >= begin && part.data() < begin + text.size();
            }

            // Joins operand onto text with the rules of this path's separator: an
            // absolute operand (or one with another drive) replaces the text, an
            // operand with a root directory keeps only this path's root name, and
            // otherwise one separator goes between the two where needed. False when
            // the result would not fit (a fixed string keeps what it could take).
            template<class StringType>
            bool JoinPath(StringType& text, char separator, VQStd::string_view operand)
            {
                if (operand.empty())
                {
                    return true;
                }
                if (PointsInto(text, operand))
                {
                    const StringType copy(operand.data(), operand.size());
                    return JoinPath(text, separator, ViewOf(copy));
                }

                const std::size_t operandRootLength = RootNameLength(operand, separator);
                const VQStd::string_view operandRoot = operand.substr(0, operandRootLength);
                bool replace = false;
                if (separator == PosixPathSeparator)
                {
                    replace = IsSeparator(operand[0]);
                }
                else if (operandRootLength > 0)
                {
                    replace = !IsDriveRootName(operandRoot) || (operand.size() > 2 && IsSeparator(operand[2]));
                }

                const std::size_t rootLength = RootNameLength(ViewOf(text), separator);
                if (!replace && operandRootLength > 0)
                {
                    replace = operandRootLength != rootLength ||
                        !PartsEqual(operandRoot, ViewOf(text).substr(0, rootLength), separator == PosixPathSeparator);
                }
                if (replace)
                {
                    return AssignChecked(text, operand);
                }

                const bool operandHasRootDirectory = operandRootLength < operand.size() && IsSeparator(operand[operandRootLength]);
                if (operandHasRootDirectory)
                {
                    text.resize(rootLength);
                }
                else if ((text.size() > rootLength && !IsSeparator(text[text.size() - 1])) ||
                    (text.size() == rootLength && rootLength > 2))
                {
                    if (!PushChecked(text, separator))
                    {
                        return false;
                    }
                }
                return AppendChecked(text, operand.substr(operandRootLength));
            }

            template<class StringType>
            void JoinParts(const PathView::PathIterable& parts, StringType& text, char separator)
            {
                text.clear();
                if (parts.IsOverflowed())
                {
                    // A form cut short at 64 parts would name another file: give nothing.
                    return;
                }
                for (const PathView::PathIterable::PartKindPair& part : parts)
                {
                    // The root comes first and is written as it is: a prefix such as '\??' is a
                    // root name only with its root directory after it, so the append rule, which
                    // looks at the text so far, would not know it and cut it off.
                    bool joined = true;
                    if (part.m_kind == parser::PathPartKind::RootName)
                    {
                        joined = AssignChecked(text, part.m_part);
                    }
                    else if (part.m_kind == parser::PathPartKind::RootDirectory)
                    {
                        joined = PushChecked(text, separator);
                    }
                    else
                    {
                        joined = JoinPath(text, separator, part.m_part);
                    }
                    if (!joined)
                    {
                        // A part left out would put the parts after it under another parent.
                        text.clear();
                        return;
                    }
                }
            }

            constexpr VQStd::string_view s_dotDot = "..";
            constexpr VQStd::string_view s_dot = ".";

            bool IsExact(char separatorA, char separatorB)
            {
                return separatorA == PosixPathSeparator || separatorB == PosixPathSeparator;
            }

            // Unreserved characters of RFC 3986 and the slash stay; every other byte is escaped.
            struct PercentEncodingTable
            {
                std::array<std::array<char, 4>, 256> m_entries{};

                constexpr PercentEncodingTable()
                {
                    constexpr char hex[] = "0123456789ABCDEF";
                    for (int i = 0; i < 256; ++i)
                    {
                        const char c = static_cast<char>(i);
                        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~' || c == '/';
                        if (keep)
                        {
                            m_entries[i] = {c, '\0', '\0', '\0'};
                        }
                        else
                        {
                            m_entries[i] = {'%', hex[i >> 4], hex[i & 0xF], '\0'};
                        }
                    }
                }
            };
            constexpr PercentEncodingTable s_percentEncoding;

            bool AppendPercentEncoded(IO::FixedMaxPathString& out, VQStd::string_view text)
            {
                for (char c : text)
                {
                    const char mapped = c == '\\' ? '/' : c;
                    const std::array<char, 4>& entry = s_percentEncoding.m_entries[static_cast<unsigned char>(mapped)];
                    const std::size_t length = entry[1] == '\0' ? 1 : 3;
                    if (!AppendChecked(out, VQStd::string_view(entry.data(), length)))
                    {
                        return false;
                    }
                }
                return true;
            }

            IO::FixedMaxPathString BuildUri(const PathView& path)
            {
                IO::FixedMaxPathString uri;
                if (path.IsRelative())
                {
                    return uri;
                }
                const IO::FixedMaxPath normal = path.NormalizedCopy();
                const PathView normalView = normal;
                const VQStd::string_view text = normal.Native();
                const PathView rootName = normalView.RootName();
                bool complete = false;
                if (IsDriveRootName(rootName.Native()))
                {
                    complete = AppendChecked(uri, "file:///") && AppendChecked(uri, rootName.Native()) &&
                        PushChecked(uri, '/') && AppendPercentEncoded(uri, normalView.RelativePath().Native());
                }
                else if (!rootName.empty())
                {
                    if (text.size() >= 3 && IsSeparator(text[0]) && IsSeparator(text[1]) && !IsSeparator(text[2]))
                    {
                        complete = AppendChecked(uri, "file:") && AppendPercentEncoded(uri, text);
                    }
                }
                else
                {
                    complete = AppendChecked(uri, "file://") && AppendPercentEncoded(uri, text);
                }
                if (!complete)
                {
                    // A cut URI would name another file.
                    uri.clear();
                }
                return uri;
            }

            constexpr VQ::u64 FnvOffsetBasis = 0xcbf29ce484222325ull;
            constexpr VQ::u64 FnvPrime = 0x100000001b3ull;

            VQ::u64 HashPart(VQStd::string_view part, bool lowerCase)
            {
                VQ::u64 hash = FnvOffsetBasis;
                for (char c : part)
                {
                    const char folded = lowerCase ? VQ::StringFunc::Ascii::ToLower(c) : c;
                    hash ^= static_cast<VQ::u64>(static_cast<VQ::s64>(static_cast<signed char>(folded)));
                    hash *= FnvPrime;
                }
                return hash;
            }

            template<class StringType>
            StringType PosixCopy(VQStd::string_view text)
            {
                StringType copy(text.data(), text.size());
                for (char& c : copy)
                {
                    if (c == '\\')
                    {
                        c = '/';
                    }
                }
                return copy;
            }

            IO::FixedMaxPathString ToFixedMaxPathString(VQStd::string_view text)
            {
                IO::FixedMaxPathString fixed;
                AssignChecked(fixed, text);
                return fixed;
            }
        } // namespace
    } // namespace Internal

    // PathIterable

    void PathView::PathIterable::emplace_back(VQStd::string_view part, parser::PathPartKind kind)
    {
        if (m_size >= MaxPathParts)
        {
            VQ_Assert(false, "PathIterable cannot be made out of a path with more than %zu parts", MaxPathParts);
            m_overflowed = true;
            return;
        }
        m_parts[m_size++] = PartKindPair{part, kind};
    }

    const PathView::PathIterable::PartKindPair& PathView::PathIterable::back() const
    {
        static const PartKindPair s_emptyPart{};
        if (m_size == 0)
        {
            VQ_Assert(false, "back() was invoked on PathIterable with 0 parts");
            return s_emptyPart;
        }
        return m_parts[m_size - 1];
    }

    const PathView::PathIterable::PartKindPair& PathView::PathIterable::front() const
    {
        static const PartKindPair s_emptyPart{};
        if (m_size == 0)
        {
            VQ_Assert(false, "front() was invoked on PathIterable with 0 parts");
            return s_emptyPart;
        }
        return m_parts[0];
    }

    void PathView::PathIterable::pop_back()
    {
        if (m_size == 0)
        {
            VQ_Assert(false, "Cannot pop_back() from a PathIterable with 0 parts");
            return;
        }
        --m_size;
    }

    void PathView::PathIterable::AppendNormalized(const PathView& path)
    {
        using namespace Internal;
        PathIterable& parts = *this;
        const char separator = path.PreferredSeparator();
        const VQStd::string_view text = path.Native();
        std::size_t start = 0;
        bool restart = true;
        while (restart)
        {
            restart = false;
            const VQStd::string_view rest = text.substr(start);
            for (PathParser parser = PathParser::CreateBegin(rest, separator); parser; parser.Increment())
            {
                const PathPartKind kind = parser.Kind();
                if (kind == PathPartKind::RootName)
                {
                    if (parts.empty() || parts[0].m_kind != PathPartKind::RootName || parts[0].m_part != *parser)
                    {
                        parts.clear();
                        parts.emplace_back(*parser, PathPartKind::RootName);
                    }
                }
                else if (kind == PathPartKind::RootDirectory)
                {
                    const bool keepRootName = !parts.empty() && parts[0].m_kind == PathPartKind::RootName;
                    const VQStd::string_view rootName = keepRootName ? parts[0].m_part : VQStd::string_view{};
                    parts.clear();
                    if (keepRootName)
                    {
                        parts.emplace_back(rootName, PathPartKind::RootName);
                    }
                    parts.emplace_back(*parser, PathPartKind::RootDirectory);
                }
                else if (kind == PathPartKind::DotDot)
                {
                    if (!parts.empty() && parts.back().m_kind == PathPartKind::RootDirectory)
                    {
                        continue;
                    }
                    if (!parts.empty() && parts.back().m_kind == PathPartKind::Filename)
                    {
                        parts.pop_back();
                        continue;
                    }
                    parts.emplace_back(s_dotDot, PathPartKind::DotDot);
                }
                else if (kind == PathPartKind::Filename)
                {
                    if (RootNameLength(*parser, separator) > 0)
                    {
                        // A drive inside the path starts the collection again from there.
                        start += static_cast<std::size_t>(parser.RawEntry().data() - rest.data());
                        restart = true;
                        break;
                    }
                    parts.emplace_back(*parser, PathPartKind::Filename);
                }
            }
        }
    }

    void PathView::PathIterable::AppendRelative(const PathView& path, const PathView& base)
    {
        using namespace Internal;
        PathIterable& parts = *this;
        const bool exact = IsExact(path.PreferredSeparator(), base.PreferredSeparator());
        PathParser self = PathParser::CreateBegin(path.Native(), path.PreferredSeparator());
        PathParser other = PathParser::CreateBegin(base.Native(), base.PreferredSeparator());

        if (self.InRootName() && other.InRootName() && !PartsEqual(*self, *other, exact))
        {
            return;
        }
        const bool selfRooted = self.InRootName() || self.InRootDirectory();
        const bool otherRooted = other.InRootName() || other.InRootDirectory();
        if (self.State() != other.State() && (selfRooted || otherRooted))
        {
            return;
        }
        if (path.HasRootDirectory() != base.HasRootDirectory())
        {
            return;
        }

        while (self && other && self.State() == other.State() &&
            ((self.InRootDirectory() && other.InRootDirectory()) || PartsEqual(*self, *other, exact)))
        {
            self.Increment();
            other.Increment();
        }
        if (!self && !other)
        {
            parts.emplace_back(s_dot, PathPartKind::Dot);
            return;
        }

        int remaining = 0;
        for (; other; other.Increment())
        {
            const PathPartKind kind = other.Kind();
            if (kind == PathPartKind::Filename || kind == PathPartKind::RootDirectory)
            {
                ++remaining;
            }
            else if (kind == PathPartKind::DotDot)
            {
                // A ".." that climbs above the shared parts names a folder that the text does
                // not know, even when later parts bring the count back: no relative form.
                if (--remaining < 0)
                {
                    return;
                }
            }
        }
        for (int i = 0; i < remaining; ++i)
        {
            parts.emplace_back(s_dotDot, PathPartKind::DotDot);
        }
        if (!self)
        {
            if (remaining == 0)
            {
                parts.emplace_back(s_dot, PathPartKind::Dot);
            }
            return;
        }
        for (; self; self.Increment())
        {
            parts.emplace_back(*self, self.Kind());
        }
        return;
    }

    // PathView

    PathView::const_iterator PathView::begin() const
    {
        return const_iterator(*this, PathParser::CreateBegin(m_path, m_preferredSeparator));
    }

    PathView::const_iterator PathView::end() const
    {
        return const_iterator(*this, PathParser::CreateEnd(m_path, m_preferredSeparator));
    }

    VQStd::string PathView::StringAsPosix() const
    {
        return Internal::PosixCopy<VQStd::string>(m_path);
    }

    IO::FixedMaxPathString PathView::FixedMaxPathString() const
    {
        return Internal::ToFixedMaxPathString(m_path);
    }

    IO::FixedMaxPathString PathView::FixedMaxPathStringAsPosix() const
    {
        IO::FixedMaxPathString fixed = Internal::ToFixedMaxPathString(m_path);
        for (char& c : fixed)
        {
            if (c == '\\')
            {
                c = '/';
            }
        }
        return fixed;
    }

    VQStd::string PathView::StringAsUri() const
    {
        const IO::FixedMaxPathString uri = Internal::BuildUri(*this);
        return VQStd::string(uri.data(), uri.size());
    }

    IO::FixedMaxPathString PathView::AsUri() const
    {
        return Internal::BuildUri(*this);
    }

    IO::FixedMaxPathString PathView::FixedMaxPathStringAsUri() const
    {
        return Internal::BuildUri(*this);
    }

    int PathView::Compare(const PathView& other) const
    {
        const bool exact = Internal::IsExact(m_preferredSeparator, other.m_preferredSeparator);
        const int rootCompare = Internal::ComparePartText(RootName().Native(), other.RootName().Native(), exact);
        if (rootCompare != 0)
        {
            return rootCompare;
        }
        const bool hasRoot = HasRootDirectory();
        const bool otherHasRoot = other.HasRootDirectory();
        if (hasRoot != otherHasRoot)
        {
            return hasRoot ? 1 : -1;
        }

        auto skipToNames = [](PathParser& parser)
        {
            while (parser && !parser.InFilename())
            {
                parser.Increment();
            }
        };
        auto skipDots = [](PathParser& parser)
        {
            while (parser && parser.Kind() == PathPartKind::Dot)
            {
                parser.Increment();
            }
        };
        PathParser self = PathParser::CreateBegin(m_path, m_preferredSeparator);
        PathParser rhs = PathParser::CreateBegin(other.m_path, other.m_preferredSeparator);
        skipToNames(self);
        skipToNames(rhs);
        for (;;)
        {
            skipDots(self);
            skipDots(rhs);
            if (!self || !rhs)
            {
                break;
            }
            const int partCompare = Internal::ComparePartText(*self, *rhs, exact);
            if (partCompare != 0)
            {
                return partCompare;
            }
            self.Increment();
            rhs.Increment();
        }
        if (static_cast<bool>(self) == static_cast<bool>(rhs))
        {
            return 0;
        }
        return self ? 1 : -1;
    }

    int PathView::Compare(VQStd::string_view other) const
    {
        return Compare(PathView(other));
    }

    int PathView::Compare(const char* other) const
    {
        return Compare(PathView(other));
    }

    PathView PathView::RootName() const
    {
        return PathView(m_path.substr(0, Internal::RootNameLength(m_path, m_preferredSeparator)), m_preferredSeparator);
    }

    PathView PathView::RootDirectory() const
    {
        PathParser parser = PathParser::CreateBegin(m_path, m_preferredSeparator);
        if (parser.InRootName())
        {
            parser.Increment();
        }
        return parser.InRootDirectory() ? PathView(*parser, m_preferredSeparator) : PathView(VQStd::string_view{}, m_preferredSeparator);
    }

    PathView PathView::RootPath() const
    {
        const std::size_t rootNameLength = Internal::RootNameLength(m_path, m_preferredSeparator);
        std::size_t rootEnd = rootNameLength;
        while (rootEnd < m_path.size() && Internal::IsSeparator(m_path[rootEnd]))
        {
            ++rootEnd;
        }
        return PathView(m_path.substr(0, rootEnd), m_preferredSeparator);
    }

    PathView PathView::RelativePath() const
    {
        PathParser first = PathParser::CreateBegin(m_path, m_preferredSeparator);
        while (first && !first.InFilename())
        {
            first.Increment();
        }
        if (!first)
        {
            return PathView(VQStd::string_view{}, m_preferredSeparator);
        }
        PathParser last = PathParser::CreateEnd(m_path, m_preferredSeparator);
        last.Decrement();
        const VQStd::string_view lastEntry = last.RawEntry();
        const char* begin = first.RawEntry().data();
        return PathView(VQStd::string_view(begin, static_cast<std::size_t>(lastEntry.data() + lastEntry.size() - begin)),
            m_preferredSeparator);
    }

    PathView PathView::ParentPath() const
    {
        if (m_path.empty())
        {
            return *this;
        }
        PathParser parser = PathParser::CreateEnd(m_path, m_preferredSeparator);
        parser.Decrement();
        if (!parser.InFilename())
        {
            return *this;
        }
        parser.Decrement();
        if (!parser)
        {
            return PathView(VQStd::string_view{}, m_preferredSeparator);
        }
        const VQStd::string_view entry = parser.RawEntry();
        return PathView(m_path.substr(0, static_cast<std::size_t>(entry.data() + entry.size() - m_path.data())), m_preferredSeparator);
    }

    PathView PathView::Filename() const
    {
        PathParser parser = PathParser::CreateEnd(m_path, m_preferredSeparator);
        parser.Decrement();
        return parser.InFilename() ? PathView(parser.RawEntry(), m_preferredSeparator)
                                   : PathView(VQStd::string_view{}, m_preferredSeparator);
    }

    PathView PathView::Stem() const
    {
        VQStd::string_view stem;
        VQStd::string_view extension;
        Internal::SplitStemAndExtension(Filename().Native(), stem, extension);
        return PathView(stem, m_preferredSeparator);
    }

    PathView PathView::Extension() const
    {
        VQStd::string_view stem;
        VQStd::string_view extension;
        Internal::SplitStemAndExtension(Filename().Native(), stem, extension);
        return PathView(extension, m_preferredSeparator);
    }

    bool PathView::IsRelative() const
    {
        if (m_preferredSeparator == PosixPathSeparator)
        {
            return m_path.empty() || !Internal::IsSeparator(m_path[0]);
        }
        const std::size_t rootNameLength = Internal::RootNameLength(m_path, m_preferredSeparator);
        if (Internal::IsDriveRootName(m_path.substr(0, rootNameLength)))
        {
            return m_path.size() == 2 || !Internal::IsSeparator(m_path[2]);
        }
        return rootNameLength == 0;
    }

    IO::FixedMaxPath PathView::NormalizedCopy() const
    {
        PathIterable parts;
        parts.AppendNormalized(*this);
        IO::FixedMaxPath result(m_preferredSeparator);
        Internal::JoinParts(parts, result.Native(), m_preferredSeparator);
        return result;
    }

    IO::FixedMaxPath PathView::RelativeToBase(const PathView& base) const
    {
        IO::FixedMaxPath result(m_preferredSeparator);
        PathIterable parts;
        parts.AppendRelative(*this, base);
        Internal::JoinParts(parts, result.Native(), m_preferredSeparator);
        return result;
    }

    IO::FixedMaxPath PathView::LexicallyProximate(const PathView& base) const
    {
        IO::FixedMaxPath result = RelativeToBase(base);
        return result.empty() ? IO::FixedMaxPath(*this) : result;
    }

    bool PathView::StartsWithPathParts(const PathView& base) const
    {
        PathIterable parts;
        PathIterable baseParts;
        parts.AppendNormalized(*this);
        baseParts.AppendNormalized(base);
        if (parts.IsOverflowed() || baseParts.IsOverflowed())
        {
            return false;
        }
        if (baseParts.empty())
        {
            if (parts.empty())
            {
                return true;
            }
            if (parts[0].m_kind == PathPartKind::RootDirectory)
            {
                return false;
            }
            return !(parts[0].m_kind == PathPartKind::RootName && parts.size() > 1 && parts[1].m_kind == PathPartKind::RootDirectory);
        }
        if (parts.empty() || baseParts.size() > parts.size())
        {
            return false;
        }
        const bool exact = Internal::IsExact(m_preferredSeparator, base.PreferredSeparator());
        for (std::size_t i = 0; i < baseParts.size(); ++i)
        {
            const bool bothRoots = parts[i].m_kind == PathPartKind::RootDirectory && baseParts[i].m_kind == PathPartKind::RootDirectory;
            if (!bothRoots && !Internal::PartsEqual(parts[i].m_part, baseParts[i].m_part, exact))
            {
                return false;
            }
        }
        return true;
    }

    bool PathView::Match(const PathView& pattern) const
    {
        if (pattern.empty())
        {
            return false;
        }
        const bool exact = Internal::IsExact(m_preferredSeparator, pattern.PreferredSeparator());
        PathParser self = PathParser::CreateEnd(m_path, m_preferredSeparator);
        PathParser other = PathParser::CreateEnd(pattern.Native(), pattern.PreferredSeparator());
        for (other.Decrement(); other; other.Decrement())
        {
            self.Decrement();
            if (!self)
            {
                return false;
            }
            if (self.InRootDirectory() || other.InRootDirectory())
            {
                if (self.InRootDirectory() != other.InRootDirectory())
                {
                    return false;
                }
                continue;
            }
            if (!NameMatchesFilter(*self, *other, exact))
            {
                return false;
            }
        }
        return true;
    }

    bool operator==(const PathView& lhs, const PathView& rhs) { return lhs.Compare(rhs) == 0; }
    bool operator!=(const PathView& lhs, const PathView& rhs) { return lhs.Compare(rhs) != 0; }
    bool operator<(const PathView& lhs, const PathView& rhs) { return lhs.Compare(rhs) < 0; }
    bool operator<=(const PathView& lhs, const PathView& rhs) { return lhs.Compare(rhs) <= 0; }
    bool operator>(const PathView& lhs, const PathView& rhs) { return lhs.Compare(rhs) > 0; }
    bool operator>=(const PathView& lhs, const PathView& rhs) { return lhs.Compare(rhs) >= 0; }

    std::size_t hash_value(const PathView& path)
    {
        const char separator = path.PreferredSeparator();
        const bool lowerCase = separator != PosixPathSeparator;
        VQ::u64 seed = 0;
        for (PathParser parser = PathParser::CreateBegin(path.Native(), separator); parser; parser.Increment())
        {
            // Comparison skips "." parts: paths equal but for them must hash alike, or a hashed container
            // keeps both as different keys and misses one when asked for the other.
            if (parser.Kind() == PathPartKind::Dot)
            {
                continue;
            }
            const VQ::u64 hash = parser.InRootDirectory() ? Internal::HashPart("/", false) : Internal::HashPart(*parser, lowerCase);
            seed ^= (seed << 6) + 0x9e3779b9 + (seed >> 2) + hash;
        }
        return static_cast<std::size_t>(seed);
    }

    // BasicPath

    template<class StringType, std::size_t MaxLength>
    BasicPath<StringType, MaxLength>::BasicPath(const PathView& other)
        : m_preferredSeparator(other.PreferredSeparator())
    {
        Internal::AssignChecked(m_path, other.Native());
    }

    template<class StringType, std::size_t MaxLength>
    BasicPath<StringType, MaxLength>::BasicPath(const string_type& path, char preferredSeparator)
        : m_preferredSeparator(preferredSeparator)
    {
        Internal::AssignChecked(m_path, Internal::ViewOf(path));
    }

    template<class StringType, std::size_t MaxLength>
    BasicPath<StringType, MaxLength>::BasicPath(string_type&& path, char preferredSeparator)
        : m_path(std::move(path))
        , m_preferredSeparator(preferredSeparator)
    {
    }

    template<class StringType, std::size_t MaxLength>
    BasicPath<StringType, MaxLength>::BasicPath(VQStd::string_view path, char preferredSeparator)
        : m_preferredSeparator(preferredSeparator)
    {
        Internal::AssignChecked(m_path, path);
    }

    template<class StringType, std::size_t MaxLength>
    BasicPath<StringType, MaxLength>::BasicPath(const char* path, char preferredSeparator)
        : m_preferredSeparator(preferredSeparator)
    {
        if (path)
        {
            Internal::AssignChecked(m_path, VQStd::string_view(path));
        }
    }

    template<class StringType, std::size_t MaxLength>
    BasicPath<StringType, MaxLength>::BasicPath(char preferredSeparator)
        : m_preferredSeparator(preferredSeparator)
    {
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator=(const PathView& other) -> BasicPath&
    {
        if (Internal::PointsInto(m_path, other.Native()))
        {
            const string_type copy(other.Native().data(), other.Native().size());
            m_path = copy;
        }
        else if (!Internal::AssignChecked(m_path, other.Native()))
        {
            return *this;
        }
        m_preferredSeparator = other.PreferredSeparator();
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator=(const string_type& other) -> BasicPath&
    {
        if (&other != &m_path)
        {
            Internal::AssignChecked(m_path, Internal::ViewOf(other));
        }
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator=(string_type&& other) -> BasicPath&
    {
        m_path = std::move(other);
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator=(VQStd::string_view other) -> BasicPath&
    {
        if (Internal::PointsInto(m_path, other))
        {
            const string_type copy(other.data(), other.size());
            m_path = copy;
            return *this;
        }
        Internal::AssignChecked(m_path, other);
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator=(const char* other) -> BasicPath&
    {
        return *this = (other ? VQStd::string_view(other) : VQStd::string_view{});
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator=(char ch) -> BasicPath&
    {
        Internal::PushChecked(m_path, ch);
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator/=(const PathView& other) -> BasicPath&
    {
        Internal::JoinPath(m_path, m_preferredSeparator, other.Native());
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator/=(const string_type& other) -> BasicPath&
    {
        Internal::JoinPath(m_path, m_preferredSeparator, Internal::ViewOf(other));
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator/=(VQStd::string_view other) -> BasicPath&
    {
        Internal::JoinPath(m_path, m_preferredSeparator, other);
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator/=(const char* other) -> BasicPath&
    {
        if (other)
        {
            Internal::JoinPath(m_path, m_preferredSeparator, VQStd::string_view(other));
        }
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::operator/=(char ch) -> BasicPath&
    {
        Internal::JoinPath(m_path, m_preferredSeparator, VQStd::string_view(&ch, 1));
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::MakePreferred() -> BasicPath&
    {
        for (char& c : m_path)
        {
            if (m_preferredSeparator == PosixPathSeparator ? c == '\\' : c == '/')
            {
                c = m_preferredSeparator;
            }
        }
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::RemoveFilename() -> BasicPath&
    {
        m_path.resize(View().ParentPath().Native().size());
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::ReplaceFilename(const PathView& replacementFilename) -> BasicPath&
    {
        if (Internal::PointsInto(m_path, replacementFilename.Native()))
        {
            const BasicPath copy(replacementFilename);
            return ReplaceFilename(copy);
        }
        RemoveFilename();
        return *this /= replacementFilename;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::ReplaceExtension(const PathView& replacementExtension) -> BasicPath&
    {
        if (Internal::PointsInto(m_path, replacementExtension.Native()))
        {
            const BasicPath copy(replacementExtension);
            return ReplaceExtension(copy);
        }
        const VQStd::string_view replacement = replacementExtension.Native();
        const PathView filename = Filename();
        const VQStd::string_view extension = Extension().Native();
        // The extension is replaced where it stands, so separators after the file
        // name stay after it.
        const std::size_t filenameEnd =
            filename.empty() ? m_path.size() : static_cast<std::size_t>(filename.Native().data() + filename.Native().size() - m_path.data());
        const std::size_t extensionStart = extension.empty() ? filenameEnd : filenameEnd - extension.size();
        const bool addDot = !replacement.empty() && replacement[0] != '.';
        const std::size_t insertedLength = replacement.size() + (addDot ? 1 : 0);
        if constexpr (MaxLength != UnboundedPathLength)
        {
            const std::size_t newSize = m_path.size() - extension.size() + insertedLength;
            if (newSize > MaxLength)
            {
                Internal::ReportFixedStringCapacity(newSize, MaxLength);
                return *this;
            }
        }
        string_type tail(m_path.data() + filenameEnd, m_path.size() - filenameEnd);
        m_path.resize(extensionStart);
        if (addDot)
        {
            m_path.push_back('.');
        }
        m_path.append(replacement.data(), replacement.size());
        m_path.append(tail.data(), tail.size());
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    IO::FixedMaxPathString BasicPath<StringType, MaxLength>::FixedMaxPathString() const
    {
        return Internal::ToFixedMaxPathString(Internal::ViewOf(m_path));
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::AsPosix() const -> string_type
    {
        return Internal::PosixCopy<string_type>(Internal::ViewOf(m_path));
    }

    template<class StringType, std::size_t MaxLength>
    IO::FixedMaxPathString BasicPath<StringType, MaxLength>::FixedMaxPathStringAsPosix() const
    {
        return View().FixedMaxPathStringAsPosix();
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::AsUri() const -> string_type
    {
        const IO::FixedMaxPathString uri = Internal::BuildUri(View());
        return string_type(uri.data(), uri.size());
    }

    template<class StringType, std::size_t MaxLength>
    VQStd::string BasicPath<StringType, MaxLength>::StringAsUri() const
    {
        return View().StringAsUri();
    }

    template<class StringType, std::size_t MaxLength>
    IO::FixedMaxPathString BasicPath<StringType, MaxLength>::FixedMaxPathStringAsUri() const
    {
        return Internal::BuildUri(View());
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::NormalizedCopy() const -> BasicPath
    {
        PathView::PathIterable parts;
        parts.AppendNormalized(View());
        BasicPath result(m_preferredSeparator);
        Internal::JoinParts(parts, result.m_path, m_preferredSeparator);
        return result;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::RelativeToBase(const PathView& base) const -> BasicPath
    {
        BasicPath result(m_preferredSeparator);
        PathView::PathIterable parts;
        parts.AppendRelative(View(), base);
        Internal::JoinParts(parts, result.m_path, m_preferredSeparator);
        return result;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::LexicallyRelative(const PathView& base) const -> BasicPath
    {
        return RelativeToBase(base);
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::AppendRange(const char* first, const char* last) -> BasicPath&
    {
        if (first && last > first)
        {
            Internal::JoinPath(m_path, m_preferredSeparator, VQStd::string_view(first, static_cast<std::size_t>(last - first)));
        }
        return *this;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::LexicallyProximate(const PathView& base) const -> BasicPath
    {
        BasicPath result = RelativeToBase(base);
        return result.empty() ? *this : result;
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::begin() const -> const_iterator
    {
        return const_iterator(*this, PathParser::CreateBegin(Internal::ViewOf(m_path), m_preferredSeparator));
    }

    template<class StringType, std::size_t MaxLength>
    auto BasicPath<StringType, MaxLength>::end() const -> const_iterator
    {
        return const_iterator(*this, PathParser::CreateEnd(Internal::ViewOf(m_path), m_preferredSeparator));
    }

    // PathIterator

    template<class PathType>
    PathIterator<PathType>::PathIterator(const value_type& path, const parser::PathParser& parser)
        : m_pathPtr(&path)
    {
        UpdateElement(parser);
    }

    template<class PathType>
    void PathIterator<PathType>::UpdateElement(const parser::PathParser& parser)
    {
        m_part = parser.RawEntry();
        m_state = parser.State();
        m_element = value_type(*parser);
    }

    template<class PathType>
    auto PathIterator<PathType>::operator++() -> PathIterator&
    {
        if (!m_pathPtr || m_state == parser::Singular)
        {
            VQ_Assert(false, "attempting to increment a singular iterator (i.e a default constructed iterator)");
            return *this;
        }
        if (m_state == parser::AtEnd)
        {
            VQ_Assert(false, "attempting to increment the path end iterator is not allowed");
            return *this;
        }
        const PathView path = *m_pathPtr;
        PathParser parser(path.Native(), m_part, m_state, path.PreferredSeparator());
        parser.Increment();
        UpdateElement(parser);
        return *this;
    }

    template<class PathType>
    auto PathIterator<PathType>::operator--() -> PathIterator&
    {
        if (!m_pathPtr || m_state == parser::Singular)
        {
            VQ_Assert(false, "attempting to decrement a singular iterator (i.e a default constructed iterator");
            return *this;
        }
        const PathView path = *m_pathPtr;
        PathParser parser(path.Native(), m_part, m_state, path.PreferredSeparator());
        parser.Decrement();
        VQ_Assert(parser.State() != parser::BeforeBegin, "attempting to decrement the path begin iterator is not allowed");
        UpdateElement(parser);
        return *this;
    }

    template class BasicPath<VQStd::string, UnboundedPathLength>;
    template class BasicPath<FixedMaxPathString, MaxPathLength>;
    template class PathIterator<const PathView>;
    template class PathIterator<const Path>;
    template class PathIterator<const FixedMaxPath>;
} // namespace VQ::IO
