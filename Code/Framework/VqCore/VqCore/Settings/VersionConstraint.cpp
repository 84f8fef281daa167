/*
 * Parses texts into versions and version constraints, and tests a version against a parsed
 * constraint. Each constraint text is stripped of blanks, split by regular expressions into a
 * name, an operator and a version, and stored as one entry of m_bounds, which IsSatisfiedBy later
 * walks. Parsing adds to the bounds already held and only "*" empties them, so a failure leaves
 * the bounds stored before it in place. Version::ParseFromString wants all N parts, while a
 * constraint may write fewer and the rest count as zero.
 */
#include <VqCore/Settings/VersionConstraint.h>

#include <VqCore/Settings/Internal/SettingsText.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace VQ
{
    namespace
    {
        // Drops spaces and tabs wherever they stand, so ">= 1.2" and ">=1.2" reach the expressions
        // as the same text. A line break is kept and fails the match when it comes after the
        // operator.
        std::string WithoutBlanks(std::string_view text)
        {
            std::string result;
            for (char c : text)
            {
                if (c != ' ' && c != '\t')
                {
                    result.push_back(c);
                }
            }
            return result;
        }

        //! Longer constraints are refused before any expression sees them: the standard expressions
        //! recurse once per character they take, and a long text would use up the stack. Real ones
        //! (a gem name, an operator and a version) are a few dozen characters.
        constexpr std::size_t MaxConstraintLength = 1024;

        // std::from_chars skips no leading whitespace, so the version parser steps over it with
        // this test.
        bool IsSpace(char c)
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        }
    } // namespace

    // Walks the text once from left to right. Whitespace may surround every part, so " 1 . 2.3"
    // reads as 1.2.3.
    template<std::size_t N>
    Outcome<Version<N>, VQStd::string> Version<N>::ParseFromString(VQStd::string_view text)
    {
        using Result = Outcome<Version<N>, VQStd::string>;
        // A string_view need not end in a null character, which the %s in the messages relies on.
        // The parse pointers below point into this copy too.
        const std::string terminated(text);
        // One more than the number of dots, so an empty text counts as one part and "1.2" is
        // refused for N = 3 before any number is read.
        const std::size_t partCount = static_cast<std::size_t>(std::count(text.begin(), text.end(), '.')) + 1;
        if (partCount != N)
        {
            return Result::Failure(SettingsInternal::FormatText(
                "Failed to parse invalid version string \"%s\". Number of parts in the string doesn't match the size. Expected: %zu, got: %zu",
                terminated.c_str(), N, partCount));
        }
        const auto invalid = [&terminated]
        {
            return Result::Failure(SettingsInternal::FormatText("Failed to parse invalid version string \"%s\". ", terminated.c_str()));
        };
        Version version;
        const char* position = terminated.c_str();
        const char* const end = position + terminated.size();
        for (std::size_t index = 0; index < N; ++index)
        {
            if (index > 0)
            {
                while (position != end && IsSpace(*position))
                {
                    ++position;
                }
                // Catches text between a number and its dot: "1x.2.3" stops at the x, and the
                // message gives both characters as codes, 46 expected and 120 found.
                if (position == end || *position != '.')
                {
                    return Result::Failure(SettingsInternal::FormatText(
                        "Failed to parse invalid version string \"%s\". Unexpected separator character encountered. Expected: \"%d\", got: \"%d\"",
                        terminated.c_str(), '.', position == end ? 0 : static_cast<int>(*position)));
                }
                ++position;
            }
            while (position != end && IsSpace(*position))
            {
                ++position;
            }
            // Reads digits only: a sign, an empty part or a number too large for 64 bits sets the
            // error.
            const auto [next, error] = std::from_chars(position, end, version.m_parts[index]);
            if (error != std::errc())
            {
                return invalid();
            }
            position = next;
        }
        while (position != end && IsSpace(*position))
        {
            ++position;
        }
        // Anything left after the last part refuses the text, as in "1.2.3-beta".
        if (position != end)
        {
            return invalid();
        }
        return Result::Success(version);
    }

    template<std::size_t N>
    VQStd::string Version<N>::ToString() const
    {
        VQStd::string text;
        for (std::size_t index = 0; index < N; ++index)
        {
            if (index > 0)
            {
                text.push_back('.');
            }
            text += std::to_string(m_parts[index]);
        }
        return text;
    }

    // The name group may match nothing, so the named expression also accepts a constraint that
    // starts with its operator. The class [>=<]{1,2} lets through pairs such as "><", which
    // ParseFromString turns down afterwards.
    template<std::size_t N>
    VersionConstraint<N>::VersionConstraint()
        : m_boundRegex(R"((?:(~>|~=|==|===|[>=<]{1,2}) *([0-9]+(?:\.[0-9]+)*)))", std::regex::ECMAScript)
        , m_namedBoundRegex(R"((?:([^~>=<]*)(~>|~=|==|===|[>=<]{1,2}) *([0-9]+(?:\.[0-9]+)*)))", std::regex::ECMAScript)
        , m_versionRegex(R"(([0-9]+)(?:\.(.*)){0,1})", std::regex::ECMAScript)
    {
    }

    // Peels one number off the front per round: "1.2" gives 1 with "2" left over, then 2 with
    // nothing left, so parts ends at 2. Parts not written keep the value the caller passed in. On
    // failure the version may be half filled, so callers must drop it.
    template<std::size_t N>
    bool VersionConstraint<N>::ParseVersionParts(const std::string& text, Version<N>& version, std::size_t& parts) const
    {
        parts = 0;
        std::string rest = text;
        while (!rest.empty())
        {
            std::smatch match;
            if (parts == N || !std::regex_match(rest, match, m_versionRegex))
            {
                return false;
            }
            const std::string digits = match[1].str();
            const auto [next, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version.m_parts[parts]);
            if (error != std::errc() || next != digits.data() + digits.size())
            {
                return false;
            }
            ++parts;
            rest = match[2].matched ? match[2].str() : std::string();
        }
        return true;
    }

    template<std::size_t N>
    Outcome<void, VQStd::string> VersionConstraint<N>::ParseFromString(const VQStd::vector<VQStd::string>& constraints)
    {
        using Result = Outcome<void, VQStd::string>;
        for (const VQStd::string& constraint : constraints)
        {
            const std::string text = WithoutBlanks(constraint);
            // Constraints listed after the "*" are not read, and m_name keeps its value.
            if (text == "*")
            {
                m_bounds.clear();
                return Result::Success();
            }
            const auto invalid = [&text]
            {
                return Result::Failure(SettingsInternal::FormatText("Failed to parse dependency version string \"%s\": invalid format.", text.c_str()));
            };
            if (text.size() > MaxConstraintLength)
            {
                return invalid();
            }
            std::string rest = text;
            std::smatch named;
            if (std::regex_match(text, named, m_namedBoundRegex))
            {
                // The name is read from the text as written: taking it from the blank-free form
                // would turn "my engine" into "myengine", which no manifest spells that way.
                const std::string_view written(constraint);
                const std::size_t nameEnd = std::min(written.find_first_of("~>=<"), written.size());
                const std::size_t nameBegin = std::min(written.find_first_not_of(" \t"), nameEnd);
                std::string_view name = written.substr(nameBegin, nameEnd - nameBegin);
                while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                {
                    name.remove_suffix(1);
                }
                m_name = std::string(name);
                // The length of the name is counted in the blank-free text, so the cut must be
                // made there too: "my engine >= 1.2" becomes "myengine>=1.2", and dropping 8
                // characters leaves ">=1.2".
                rest = WithoutBlanks(std::string_view(text).substr(named[1].length()));
            }
            std::smatch match;
            if (!std::regex_match(rest, match, m_boundRegex) || match.size() < 3)
            {
                return invalid();
            }
            const std::string op = match[1].str();
            const std::string versionText = match[2].str();
            if (op == "><" || op == "<>" || op == ">>" || op == "<<")
            {
                return invalid();
            }
            Bound bound;
            if (op == "~=" || op == "~>")
            {
                // The upper end comes from raising the next-to-last written part, so "~>1" has
                // nothing to raise and is refused.
                if (!ParseVersionParts(versionText, bound.m_version, bound.m_parts) || bound.m_parts < 2)
                {
                    return invalid();
                }
                bound.m_comparison = TwiddleWakka;
                // Not padded, because the number of parts carries meaning: "~>1.2" allows 1.9.0,
                // while "~>1.2.0" stops below 1.3.0.
                bound.m_text = op + versionText;
            }
            else
            {
                // The flags follow from which characters occur, not from their order, so ">=" and
                // "=>" both give Equal and Greater.
                u8 comparison = 0;
                comparison |= op.find('=') != std::string::npos ? Equal : 0;
                comparison |= op.find('<') != std::string::npos ? Less : 0;
                comparison |= op.find('>') != std::string::npos ? Greater : 0;
                if (!ParseVersionParts(versionText, bound.m_version, bound.m_parts))
                {
                    return invalid();
                }
                std::string padded = versionText;
                for (std::size_t parts = bound.m_parts; parts < N; ++parts)
                {
                    padded += ".0";
                }
                bound.m_comparison = comparison;
                // "=", "==" and "===" share one flag and are all written back as "==".
                bound.m_text = (comparison == Equal ? std::string("==") : op) + padded;
            }
            m_bounds.push_back(std::move(bound));
        }
        return Result::Success();
    }

    template<std::size_t N>
    bool VersionConstraint<N>::IsSatisfiedBy(const Specifier<N>& specifier) const
    {
        // Ids are compared only when both are set; a null id on either side leaves the decision to
        // the bounds. Without bounds, any version passes.
        if (!m_id.IsNull() && !specifier.m_id.IsNull() && m_id != specifier.m_id)
        {
            return false;
        }
        const Version<N>& version = specifier.m_version;
        for (const Bound& bound : m_bounds)
        {
            if (bound.m_comparison == TwiddleWakka)
            {
                // The upper end is the next version at the next-to-last written part; a part
                // already at its largest carries into the one before, and when every part
                // carries there is no version above and the bound is open.
                Version<N> upper = bound.m_version;
                // For "~>1.2", m_parts is 2: this loop turns 1.2.0 into 1.0.0 and the next raises
                // the first part, giving 2.0.0 as the excluded upper end. It needs m_parts of at
                // least 2, which the parse ensures.
                for (std::size_t part = bound.m_parts - 1; part < N; ++part)
                {
                    upper.m_parts[part] = 0;
                }
                bool bounded = false;
                for (std::size_t part = bound.m_parts - 1; part-- > 0 && !bounded;)
                {
                    bounded = ++upper.m_parts[part] != 0;
                }
                if (!(version >= bound.m_version && (!bounded || version < upper)))
                {
                    return false;
                }
                continue;
            }
            // Any one flag that fits is enough. Comparison covers all N parts, so "==1.2" accepts
            // 1.2.0 but not 1.2.1, and ">1.2" accepts 1.2.1.
            const bool holds = ((bound.m_comparison & Equal) && version == bound.m_version) ||
                ((bound.m_comparison & Greater) && version > bound.m_version) || ((bound.m_comparison & Less) && version < bound.m_version);
            if (!holds)
            {
                return false;
            }
        }
        return true;
    }

    // The member definitions live in this source file, so another N needs its own instantiation
    // here, matched by the extern declarations in the header, or its users fail to link.
    template struct Version<3>;
    template class VersionConstraint<3>;
} // namespace VQ
