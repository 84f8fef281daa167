/*
 * Strips, compares, searches, edits, splits and parses texts. Functions that return views hand out
 * slices of the caller's text, while those taking a string reference change it in place.
 * Comparisons that ignore case follow the process locale, unlike the Ascii folds. Splitting is
 * layered: TokenizeNext and TokenizeLast cut one token off an end, VisitTokens repeats a cutter
 * and filters, and Tokenize collects into a vector; only its overload for whole-string delimiters
 * searches by itself. LooksLikeInt, LooksLikeDouble and LooksLikeFloat check the spelling first
 * and then call the matching To function for the value.
 */
#include <VqCore/StringFunc/StringFunc.h>

#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Serialization/Locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <strings.h>

namespace VQ::StringFunc
{
    namespace
    {
        // The cast matters: a byte above 127 is negative where char is signed, and tolower is
        // defined only for unsigned char values and EOF. Which bytes fold depends on the C locale.
        char FoldLower(char c) { return static_cast<char>(tolower(static_cast<unsigned char>(c))); }
        char FoldUpper(char c) { return static_cast<char>(toupper(static_cast<unsigned char>(c))); }

        bool CharEqual(char a, char b, bool caseSensitive)
        {
            return caseSensitive ? a == b : FoldLower(a) == FoldLower(b);
        }

        // strncmp semantics over exactly the memory of both views, ending early at a NUL
        // present in both, so nothing past count is ever read.
        bool CountedEqual(const char* a, const char* b, std::size_t count, bool caseSensitive)
        {
            for (std::size_t i = 0; i < count; ++i)
            {
                if (!CharEqual(a[i], b[i], caseSensitive))
                {
                    return false;
                }
                // Both characters matched, so a NUL here is in both texts and ends the comparison;
                // whatever follows it in the views is not compared.
                if (a[i] == '\0')
                {
                    return true;
                }
            }
            return true;
        }

        bool IsSpaceOnly(VQStd::string_view token)
        {
            // Only the space character counts, so a token holding a tab is not space-only. An
            // empty token would pass too, which is why ShouldVisit tests for emptiness first.
            return StripEnds(token, " ").empty();
        }

        // Empty tokens depend on keepEmpty, tokens of spaces alone on keepSpace, and the others
        // are always visited. With "a, ,,b" cut at commas and only keepSpace set, "a", " " and "b"
        // are visited.
        bool ShouldVisit(VQStd::string_view token, bool keepEmpty, bool keepSpace)
        {
            if (token.empty())
            {
                return keepEmpty;
            }
            return !IsSpaceOnly(token) || keepSpace;
        }
    } // namespace

    // The result points into the input, so it lives no longer than that text. When every character
    // is stripped, the result is a default view whose data() is null, not an empty view inside the
    // input.
    VQStd::string_view LStrip(VQStd::string_view in, VQStd::string_view stripCharacters)
    {
        if (stripCharacters.empty())
        {
            return in;
        }
        const std::size_t first = in.find_first_not_of(stripCharacters);
        return first == VQStd::string_view::npos ? VQStd::string_view{} : in.substr(first);
    }

    VQStd::string_view RStrip(VQStd::string_view in, VQStd::string_view stripCharacters)
    {
        if (stripCharacters.empty())
        {
            return in;
        }
        const std::size_t last = in.find_last_not_of(stripCharacters);
        return last == VQStd::string_view::npos ? VQStd::string_view{} : in.substr(0, last + 1);
    }

    VQStd::string_view StripEnds(VQStd::string_view in, VQStd::string_view stripCharacters)
    {
        // Characters inside stay: "--a-b--" stripped of "-" first becomes "a-b--" and then "a-b".
        return RStrip(LStrip(in, stripCharacters), stripCharacters);
    }

    bool Equal(const char* inA, const char* inB, bool bCaseSensitive, std::size_t n)
    {
        // A null equals nothing, not even another null, so this test must come before the pointer
        // comparison.
        if (!inA || !inB)
        {
            return false;
        }
        if (inA == inB)
        {
            return true;
        }
        if (bCaseSensitive)
        {
            // A count of 0 means the whole strings, not zero characters; otherwise at most n
            // characters are compared, so "abcd" and "abxy" are equal with n = 2.
            return (n ? strncmp(inA, inB, n) : strcmp(inA, inB)) == 0;
        }
        return (n ? strncasecmp(inA, inB, n) : strcasecmp(inA, inB)) == 0;
    }

    bool Equal(VQStd::string_view inA, VQStd::string_view inB, bool bCaseSensitive)
    {
        // Equal lengths are what lets CountedEqual read inA.size() characters from both views
        // without leaving the second one.
        if (inA.size() != inB.size())
        {
            return false;
        }
        return CountedEqual(inA.data(), inB.data(), inA.size(), bCaseSensitive);
    }

    bool StartsWith(VQStd::string_view sourceValue, VQStd::string_view prefixValue, bool bCaseSensitive)
    {
        if (prefixValue.size() > sourceValue.size() || !sourceValue.data() || !prefixValue.data())
        {
            return false;
        }
        // The prefix begins at the source's own first character and is no longer than the source,
        // so there is nothing to compare.
        if (sourceValue.data() == prefixValue.data())
        {
            return true;
        }
        if (prefixValue.empty())
        {
            // An empty prefix matches only an empty text. Decided on the source's own
            // characters, never on memory past either view.
            return sourceValue.empty() || sourceValue.front() == '\0';
        }
        return CountedEqual(sourceValue.data(), prefixValue.data(), prefixValue.size(), bCaseSensitive);
    }

    bool EndsWith(VQStd::string_view sourceValue, VQStd::string_view suffixValue, bool bCaseSensitive)
    {
        if (suffixValue.size() > sourceValue.size() || !sourceValue.data() || !suffixValue.data())
        {
            return false;
        }
        // The size test above keeps this from pointing before the source: for "image.png" and
        // ".png" the tail starts at 9 - 4 = 5.
        const char* tail = sourceValue.data() + sourceValue.size() - suffixValue.size();
        if (tail == suffixValue.data())
        {
            return true;
        }
        if (suffixValue.empty())
        {
            // Every text ends with the empty text. Whether the view runs on to a NUL would have to be read
            // past the view, from memory it need not own (a buffer without a terminator, a mapped file).
            return true;
        }
        return CountedEqual(tail, suffixValue.data(), suffixValue.size(), bCaseSensitive);
    }

    bool Contains(VQStd::string_view in, char ch, bool bCaseSensitive)
    {
        for (char c : in)
        {
            if (CharEqual(c, ch, bCaseSensitive))
            {
                return true;
            }
        }
        return false;
    }

    bool Contains(VQStd::string_view in, VQStd::string_view sv, bool bCaseSensitive)
    {
        if (sv.empty())
        {
            return true;
        }
        if (sv.size() > in.size())
        {
            return false;
        }
        for (std::size_t offset = 0; offset + sv.size() <= in.size(); ++offset)
        {
            if (CountedEqual(in.data() + offset, sv.data(), sv.size(), bCaseSensitive))
            {
                return true;
            }
        }
        return false;
    }

    // NPOS as the position means 0. Going forward, pos is the first index examined; in reverse it
    // is the number of characters skipped at the end. Either way the result is an index from the
    // front, or NPOS.
    std::size_t Find(VQStd::string_view in, char ch, std::size_t pos, bool bReverse, bool bCaseSensitive)
    {
        const std::size_t start = pos == NPOS ? 0 : pos;
        if (in.empty() || start >= in.size())
        {
            return NPOS;
        }
        if (!bReverse)
        {
            for (std::size_t i = start; i < in.size(); ++i)
            {
                if (CharEqual(in[i], ch, bCaseSensitive))
                {
                    return i;
                }
            }
            return NPOS;
        }
        // In "abcabc" a reverse search for 'b' with pos 1 starts at index 4 and finds it there;
        // with pos 2 it starts at index 3 and finds 1. Decrementing inside the condition lets the
        // unsigned counter reach index 0 and still end the loop.
        for (std::size_t i = in.size() - start; i-- > 0;)
        {
            if (CharEqual(in[i], ch, bCaseSensitive))
            {
                return i;
            }
        }
        return NPOS;
    }

    std::size_t Find(VQStd::string_view in, VQStd::string_view s, std::size_t offset, bool bReverse, bool bCaseSensitive)
    {
        if (s.empty())
        {
            // An empty needle matches at the given offset if that lies within the text or at its
            // end. With NPOS the match is at the front, or at the end in reverse, but an empty
            // text then gives NPOS.
            if (offset == NPOS)
            {
                return in.empty() ? NPOS : (bReverse ? in.size() : 0);
            }
            return offset <= in.size() ? offset : NPOS;
        }
        const std::size_t start = offset == NPOS ? 0 : offset;
        // The size comparison must precede the subtraction, which would wrap around for a needle
        // longer than the text. The last condition rejects starts that leave too few characters: a
        // needle of 2 in a text of 6 allows 0 to 4.
        if (in.empty() || s.size() > in.size() || start > in.size() - s.size())
        {
            return NPOS;
        }
        if (!bReverse)
        {
            for (std::size_t i = start; i + s.size() <= in.size(); ++i)
            {
                if (CountedEqual(in.data() + i, s.data(), s.size(), bCaseSensitive))
                {
                    return i;
                }
            }
            return NPOS;
        }
        // Here start is the number of characters left out at the end: "bc" in "abcabc" is found at
        // 4 with offset 0, while with offset 1 the search begins at 6 - 2 - 1 = 3 and finds 1.
        for (std::size_t i = in.size() - s.size() - start + 1; i-- > 0;)
        {
            if (CountedEqual(in.data() + i, s.data(), s.size(), bCaseSensitive))
            {
                return i;
            }
        }
        return NPOS;
    }

    char FirstCharacter(const char* in)
    {
        if (!in || in[0] == '\n')
        {
            return 0;
        }
        return in[0];
    }

    char LastCharacter(const char* in)
    {
        // An empty text must stop here, since strlen(in) - 1 would wrap around and index far
        // outside it.
        if (!in || in[0] == '\0')
        {
            return 0;
        }
        return in[strlen(in) - 1];
    }

    VQStd::string& Append(VQStd::string& inout, char s)
    {
        inout.push_back(s);
        return inout;
    }

    VQStd::string& Append(VQStd::string& inout, const char* str)
    {
        if (str)
        {
            inout.append(str);
        }
        return inout;
    }

    VQStd::string& Prepend(VQStd::string& inout, char s)
    {
        inout.insert(inout.begin(), s);
        return inout;
    }

    VQStd::string& Prepend(VQStd::string& inout, const char* str)
    {
        if (str)
        {
            inout.insert(0, str);
        }
        return inout;
    }

    // Removes num characters from the front, with NPOS read as 0. More than the string holds
    // empties it and asks for its memory to be given back; exactly its size empties it through the
    // erase below.
    VQStd::string& LChop(VQStd::string& inout, std::size_t num)
    {
        const std::size_t count = num == NPOS ? 0 : num;
        if (count > inout.size())
        {
            inout.clear();
            inout.shrink_to_fit();
            return inout;
        }
        inout.erase(0, count);
        return inout;
    }

    VQStd::string& RChop(VQStd::string& inout, std::size_t num)
    {
        const std::size_t count = num == NPOS ? 0 : num;
        // Must come before the subtraction below, which would otherwise wrap around and ask resize
        // for a huge length.
        if (count > inout.size())
        {
            inout.clear();
            inout.shrink_to_fit();
            return inout;
        }
        inout.resize(inout.size() - count);
        return inout;
    }

    VQStd::string_view LChop(VQStd::string_view in, std::size_t num)
    {
        const std::size_t count = num == NPOS ? 0 : num;
        return count > in.size() ? VQStd::string_view{} : in.substr(0, count);
    }

    VQStd::string_view RChop(VQStd::string_view in, std::size_t num)
    {
        const std::size_t count = num == NPOS ? 0 : num;
        return count > in.size() ? VQStd::string_view{} : in.substr(in.size() - count);
    }

    // Keeps what lies before pos, and the character at pos when asked: "abcd" with pos 2 becomes
    // "ab", or "abc" with bKeepPosCharacter. A cut past the end leaves the string as it is.
    VQStd::string& LKeep(VQStd::string& inout, std::size_t pos, bool bKeepPosCharacter)
    {
        const std::size_t position = pos == NPOS ? 0 : pos;
        if (position > inout.size())
        {
            return inout;
        }
        const std::size_t keep = position + (bKeepPosCharacter ? 1 : 0);
        if (keep > inout.size())
        {
            return inout;
        }
        inout.resize(keep);
        return inout;
    }

    // Keeps what lies after pos: "abcd" with pos 2 becomes "d", or "cd" with bKeepPosCharacter. A
    // position past the end leaves nothing, whereas LKeep then leaves everything.
    VQStd::string& RKeep(VQStd::string& inout, std::size_t pos, bool bKeepPosCharacter)
    {
        const std::size_t position = pos == NPOS ? 0 : pos;
        if (position > inout.size())
        {
            inout.clear();
            return inout;
        }
        const std::size_t from = bKeepPosCharacter ? position : position + 1;
        inout.erase(0, from > inout.size() ? inout.size() : from);
        return inout;
    }

    bool Replace(VQStd::string& inout, char replaceA, char withB, bool bCaseSensitive, bool bReplaceFirst, bool bReplaceLast)
    {
        bool replaced = false;
        if (!bReplaceFirst && !bReplaceLast)
        {
            for (char& c : inout)
            {
                if (CharEqual(c, replaceA, bCaseSensitive))
                {
                    c = withB;
                    replaced = true;
                }
            }
            return replaced;
        }
        if (bReplaceFirst)
        {
            const std::size_t first = Find(inout, replaceA, 0, false, bCaseSensitive);
            if (first != NPOS)
            {
                inout[first] = withB;
                replaced = true;
            }
        }
        if (bReplaceLast)
        {
            // Searches the text as already changed: a sole occurrence replaced above is no longer
            // found or, if withB itself matches replaceA, gets the same character written again.
            const std::size_t last = Find(inout, replaceA, 0, true, bCaseSensitive);
            if (last != NPOS)
            {
                inout[last] = withB;
                replaced = true;
            }
        }
        return replaced;
    }

    bool Replace(VQStd::string& inout, const char* replaceA, const char* withB, bool bCaseSensitive, bool bReplaceFirst,
        bool bReplaceLast)
    {
        // Find reports an empty needle at any offset within the text, so the replacing loop below
        // would never end.
        if (!replaceA || replaceA[0] == '\0')
        {
            return false;
        }
        // Copies: either text may lie inside the string, which each replacement moves or reallocates.
        const VQStd::string needle(replaceA);
        const VQStd::string replacement(withB ? withB : "");

        if (!bReplaceFirst && !bReplaceLast)
        {
            bool replaced = false;
            std::size_t position = 0;
            while ((position = Find(inout, needle, position, false, bCaseSensitive)) != NPOS)
            {
                inout.replace(position, needle.size(), replacement.data(), replacement.size());
                // Steps over the inserted text so that it is not searched again: replacing "a"
                // with "aa" in "aba" gives "aabaa" and ends instead of growing for ever.
                position += replacement.size();
                replaced = true;
            }
            return replaced;
        }

        const std::size_t first = bReplaceFirst ? Find(inout, needle, 0, false, bCaseSensitive) : NPOS;
        std::size_t last = bReplaceLast ? Find(inout, needle, 0, true, bCaseSensitive) : NPOS;
        // An occurrence overlapping the first one is not a separate last occurrence.
        if (first != NPOS && last != NPOS && last < first + needle.size())
        {
            // Replacing "aa" in "aaa" finds 0 and 1; as 1 < 0 + 2, only the first is replaced. A
            // single occurrence, found by both searches at the same place, is likewise replaced
            // once.
            last = NPOS;
        }
        // The later position first, so the earlier one stays where it was found.
        if (last != NPOS)
        {
            inout.replace(last, needle.size(), replacement.data(), replacement.size());
        }
        if (first != NPOS)
        {
            inout.replace(first, needle.size(), replacement.data(), replacement.size());
        }
        return first != NPOS || last != NPOS;
    }

    bool Strip(VQStd::string& inout, const char* stripCharacters, bool bCaseSensitive, bool bStripBeginning, bool bStripEnding)
    {
        VQStd::string set(stripCharacters ? stripCharacters : "");
        if (set.empty() || inout.empty())
        {
            return false;
        }
        if (!bCaseSensitive)
        {
            // The count is fixed before the loop, which appends to the set it reads; the added
            // characters need no folding of their own. Given "a", the set becomes "aaA", and the
            // duplicate changes nothing in the searches.
            const std::size_t given = set.size();
            for (std::size_t i = 0; i < given; ++i)
            {
                const char lower = FoldLower(set[i]);
                const char upper = FoldUpper(set[i]);
                if (lower != upper)
                {
                    set.push_back(lower);
                    set.push_back(upper);
                }
            }
        }

        const std::size_t before = inout.size();
        // With neither end selected, the characters are removed everywhere. Kept ones move forward
        // in place, and write never passes the character being read: "a-b-c" without '-' becomes
        // "abc".
        if (!bStripBeginning && !bStripEnding)
        {
            std::size_t write = 0;
            for (char c : inout)
            {
                if (set.find(c) == VQStd::string::npos)
                {
                    inout[write++] = c;
                }
            }
            inout.resize(write);
            return inout.size() != before;
        }
        // The end is cut before the beginning so that the erase below has fewer characters to
        // shift.
        if (bStripEnding)
        {
            const std::size_t last = inout.find_last_not_of(set);
            inout.resize(last == VQStd::string::npos ? 0 : last + 1);
        }
        if (bStripBeginning)
        {
            const std::size_t first = inout.find_first_not_of(set);
            inout.erase(0, first == VQStd::string::npos ? inout.size() : first);
        }
        return inout.size() != before;
    }

    bool Strip(VQStd::string& inout, char stripCharacter, bool bCaseSensitive, bool bStripBeginning, bool bStripEnding)
    {
        // The character becomes a NUL-terminated set of one. A NUL as stripCharacter therefore
        // makes an empty set, and the call returns false without changing anything.
        const char set[2] = {stripCharacter, '\0'};
        return Strip(inout, set, bCaseSensitive, bStripBeginning, bStripEnding);
    }

    VQStd::string& TrimWhiteSpace(VQStd::string& value, bool leading, bool trailing)
    {
        static constexpr const char* whiteSpace = " \t\r\n";
        if (trailing)
        {
            const std::size_t last = value.find_last_not_of(whiteSpace);
            value.resize(last == VQStd::string::npos ? 0 : last + 1);
        }
        if (leading)
        {
            const std::size_t first = value.find_first_not_of(whiteSpace);
            value.erase(0, first == VQStd::string::npos ? value.size() : first);
        }
        return value;
    }

    // Takes the token before the first delimiter character and moves inout past that delimiter:
    // "a,,b" gives "a", then "", then "b". No value means that the input was used up or that there
    // are no delimiters; an empty token is still a value.
    VQStd::optional<VQStd::string_view> TokenizeNext(VQStd::string_view& inout, VQStd::string_view delimiters)
    {
        if (inout.empty() || delimiters.empty())
        {
            return {};
        }
        const std::size_t at = inout.find_first_of(delimiters);
        if (at == VQStd::string_view::npos)
        {
            const VQStd::string_view token = inout;
            inout = VQStd::string_view{};
            return token;
        }
        const VQStd::string_view token = inout.substr(0, at);
        inout.remove_prefix(at + 1);
        return token;
    }

    VQStd::optional<VQStd::string_view> TokenizeNext(VQStd::string_view& inout, char delimiter)
    {
        return TokenizeNext(inout, VQStd::string_view(&delimiter, 1));
    }

    VQStd::optional<VQStd::string_view> TokenizeLast(VQStd::string_view& inout, VQStd::string_view delimiters)
    {
        if (inout.empty() || delimiters.empty())
        {
            return {};
        }
        const std::size_t at = inout.find_last_of(delimiters);
        if (at == VQStd::string_view::npos)
        {
            const VQStd::string_view token = inout;
            inout = VQStd::string_view{};
            return token;
        }
        const VQStd::string_view token = inout.substr(at + 1);
        // Drops the token together with the delimiter before it: for "a,b" at is 1, so two
        // characters go and "a" is left.
        inout.remove_suffix(inout.size() - at);
        return token;
    }

    VQStd::optional<VQStd::string_view> TokenizeLast(VQStd::string_view& inout, char delimiter)
    {
        return TokenizeLast(inout, VQStd::string_view(&delimiter, 1));
    }

    namespace
    {
        using TokenCutter = VQStd::optional<VQStd::string_view> (*)(VQStd::string_view&, VQStd::string_view);

        // Cuts tokens off the front (or the back) until the input is used up, so a
        // delimiter at the far end yields no empty token.
        template<TokenCutter Cut>
        void VisitTokens(VQStd::string_view in, const TokenVisitor& visitor, VQStd::string_view delimiters, bool keepEmptyStrings,
            bool keepSpaceStrings)
        {
            // Without delimiters the cutters return no value and leave the input as it is, so the
            // loop below would never end.
            if (delimiters.empty())
            {
                return;
            }
            while (!in.empty())
            {
                // Each cut removes a delimiter or the whole rest, so the loop ends. For "a,b," the
                // forward cutter yields "a" and "b", while the reverse one yields "", "b" and "a",
                // before filtering.
                const VQStd::optional<VQStd::string_view> token = Cut(in, delimiters);
                if (token && ShouldVisit(*token, keepEmptyStrings, keepSpaceStrings))
                {
                    visitor(*token);
                }
            }
        }
    } // namespace

    void TokenizeVisitor(VQStd::string_view in, const TokenVisitor& visitor, VQStd::string_view delimiters, bool keepEmptyStrings,
        bool keepSpaceStrings)
    {
        VisitTokens<TokenizeNext>(in, visitor, delimiters, keepEmptyStrings, keepSpaceStrings);
    }

    void TokenizeVisitor(
        VQStd::string_view in, const TokenVisitor& visitor, char delimiter, bool keepEmptyStrings, bool keepSpaceStrings)
    {
        TokenizeVisitor(in, visitor, VQStd::string_view(&delimiter, 1), keepEmptyStrings, keepSpaceStrings);
    }

    void TokenizeVisitorReverse(VQStd::string_view in, const TokenVisitor& visitor, VQStd::string_view delimiters,
        bool keepEmptyStrings, bool keepSpaceStrings)
    {
        VisitTokens<TokenizeLast>(in, visitor, delimiters, keepEmptyStrings, keepSpaceStrings);
    }

    void TokenizeVisitorReverse(
        VQStd::string_view in, const TokenVisitor& visitor, char delimiter, bool keepEmptyStrings, bool keepSpaceStrings)
    {
        TokenizeVisitorReverse(in, visitor, VQStd::string_view(&delimiter, 1), keepEmptyStrings, keepSpaceStrings);
    }

    namespace
    {
        //! A short token is held inside the list's own block, which moves when the list grows: a text to split
        //! that lies there (a token split further into the same list) is read from a copy.
        VQStd::string_view TextThatOutlivesGrowth(VQStd::string_view in, const VQStd::vector<VQStd::string>& tokens, VQStd::string& copy)
        {
            const auto* first = reinterpret_cast<const char*>(tokens.data());
            const auto* last = reinterpret_cast<const char*>(tokens.data() + tokens.capacity());
            // std::less orders pointers into unrelated blocks consistently, which the plain <
            // operator does not promise.
            const std::less<const char*> before;
            if (!in.empty() && !before(in.data(), first) && before(in.data(), last))
            {
                copy.assign(in.data(), in.size());
                return copy;
            }
            return in;
        }
    } // namespace

    void Tokenize(VQStd::string_view text, VQStd::vector<VQStd::string>& tokens, VQStd::string_view delimiterCharacters,
        bool keepEmptyStrings, bool keepSpaceStrings)
    {
        // Both copies are declared here because they must outlive the visit: the views read while
        // the list grows may point into them.
        VQStd::string copy;
        const VQStd::string_view in = TextThatOutlivesGrowth(text, tokens, copy);
        VQStd::string delimiterCopy;
        // The delimiters are read again at each cut, after the list may have grown, so they need
        // the same care as the text.
        const VQStd::string_view delimiters = TextThatOutlivesGrowth(delimiterCharacters, tokens, delimiterCopy);
        TokenizeVisitor(
            in, [&tokens](VQStd::string_view token) { tokens.emplace_back(token); }, delimiters, keepEmptyStrings,
            keepSpaceStrings);
    }

    void Tokenize(
        VQStd::string_view in, VQStd::vector<VQStd::string>& tokens, char delimiter, bool keepEmptyStrings, bool keepSpaceStrings)
    {
        Tokenize(in, tokens, VQStd::string_view(&delimiter, 1), keepEmptyStrings, keepSpaceStrings);
    }

    void Tokenize(VQStd::string_view text, VQStd::vector<VQStd::string>& tokens, const VQStd::vector<VQStd::string_view>& delimiters,
        bool keepEmptyStrings, bool keepSpaceStrings)
    {
        VQStd::string copy;
        const VQStd::string_view in = TextThatOutlivesGrowth(text, tokens, copy);
        if (in.empty())
        {
            return;
        }
        std::size_t position = 0;
        for (;;)
        {
            // Looks for the delimiter that starts nearest to position, each taken as a whole
            // string rather than a set of characters. With "--" and "-" listed in that order,
            // "a--b-c" splits into "a", "b" and "c".
            std::size_t found = VQStd::string_view::npos;
            std::size_t foundLength = 0;
            for (VQStd::string_view delimiter : delimiters)
            {
                // An empty delimiter would match at position with length 0, and position would
                // never advance.
                if (delimiter.empty())
                {
                    continue;
                }
                const std::size_t at = in.find(delimiter, position);
                // Strictly earlier only: at a tie the delimiter listed first wins.
                if (at != VQStd::string_view::npos && (found == VQStd::string_view::npos || at < found))
                {
                    found = at;
                    foundLength = delimiter.size();
                }
            }
            if (found == VQStd::string_view::npos)
            {
                tokens.emplace_back(in.substr(position));
                return;
            }
            const VQStd::string_view token = in.substr(position, found - position);
            if (!token.empty() || keepEmptyStrings || keepSpaceStrings)
            {
                tokens.emplace_back(token);
            }
            position = found + foundLength;
        }
    }

    int ToInt(const char* in)
    {
        if (!in)
        {
            return 0;
        }
        // The reader saturates at a long long's bounds; an int saturates at its own instead of keeping the low bits.
        const long long wide = Locale::ParseLongLong(in, nullptr, 10);
        // With an int of 32 bits, "3000000000" gives 2147483647 and "-3000000000" gives
        // -2147483648.
        return static_cast<int>(std::clamp<long long>(wide, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }

    double ToDouble(const char* in)
    {
        return in ? Locale::ParseDouble(in) : 0.0;
    }

    float ToFloat(const char* in)
    {
        return static_cast<float>(ToDouble(in));
    }

    bool ToBool(const char* in)
    {
        // Any other text gives false, and so does null, because Equal refuses it.
        return Equal(in, "true", false) || Equal(in, "1", false);
    }

    // Accepts digits and at most one minus; a plus sign, a space or a dot turns the text away.
    // pInt is written only on success and may be null. A number too large for an int still passes,
    // and ToInt clamps it.
    bool LooksLikeInt(const char* in, int* pInt)
    {
        if (!in || in[0] == '\0')
        {
            return false;
        }
        int minusCount = 0;
        for (const char* c = in; *c; ++c)
        {
            if (*c == '-')
            {
                ++minusCount;
            }
            else if (!isdigit(static_cast<unsigned char>(*c)))
            {
                return false;
            }
        }
        if (minusCount > 1)
        {
            return false;
        }
        if (pInt)
        {
            *pInt = ToInt(in);
        }
        return true;
    }

    namespace
    {
        // The spelling test shared by the double and float checks: digits, at most one minus and
        // exactly one dot. "1.5" and ".5" pass; "5" has no dot and "1e5" has a letter, so both
        // fail.
        bool LooksLikeDecimal(const char* in)
        {
            if (!in || strlen(in) < 2)
            {
                return false;
            }
            int minusCount = 0;
            int dotCount = 0;
            for (const char* c = in; *c; ++c)
            {
                if (*c == '-')
                {
                    ++minusCount;
                }
                else if (*c == '.')
                {
                    ++dotCount;
                }
                else if (!isdigit(static_cast<unsigned char>(*c)))
                {
                    return false;
                }
            }
            return minusCount <= 1 && dotCount == 1;
        }
    } // namespace

    bool LooksLikeDouble(const char* in, double* pDouble)
    {
        // pDouble keeps its value when the text fails, unlike pFloat in LooksLikeFloat, which is
        // then set to 0.
        if (!LooksLikeDecimal(in))
        {
            return false;
        }
        if (pDouble)
        {
            *pDouble = ToDouble(in);
        }
        return true;
    }

    bool LooksLikeFloat(const char* in, float* pFloat)
    {
        const bool looksLike = LooksLikeDecimal(in);
        if (pFloat)
        {
            *pFloat = looksLike ? ToFloat(in) : 0.0f;
        }
        return looksLike;
    }

    // Tells an unknown word apart from false, which ToBool cannot: "no" returns false and leaves
    // pBool alone, while "0" returns true and sets it to false.
    bool LooksLikeBool(const char* in, bool* pBool)
    {
        if (!in)
        {
            return false;
        }
        if (Equal(in, "true", false) || Equal(in, "1", false))
        {
            if (pBool)
            {
                *pBool = true;
            }
            return true;
        }
        if (Equal(in, "false", false) || Equal(in, "0", false))
        {
            if (pBool)
            {
                *pBool = false;
            }
            return true;
        }
        return false;
    }

    namespace
    {
        // Reads exactly count comma-separated floats; empty tokens are dropped, space-only ones kept (and fail).
        template<std::size_t Count>
        bool LooksLikeFloats(const char* in, float (&values)[Count])
        {
            if (!in)
            {
                return false;
            }
            VQStd::vector<VQStd::string> tokens;
            Tokenize(in, tokens, ',', false, true);
            if (tokens.size() != Count)
            {
                return false;
            }
            for (std::size_t i = 0; i < Count; ++i)
            {
                // Each token must pass in full, so "1.0, 2.0" fails at the space and "1,2" for
                // want of dots. Earlier values may already be written when a later token fails.
                if (!LooksLikeFloat(tokens[i].c_str(), &values[i]))
                {
                    return false;
                }
            }
            return true;
        }

        // The overload is chosen by the array's length, so the Count of LooksLikeVector decides
        // which vector is built.
        Vector2 MakeVector(const float (&v)[2]) { return Vector2(v[0], v[1]); }
        Vector3 MakeVector(const float (&v)[3]) { return Vector3(v[0], v[1], v[2]); }
        Vector4 MakeVector(const float (&v)[4]) { return Vector4(v[0], v[1], v[2], v[3]); }

        template<std::size_t Count, class VectorType>
        bool LooksLikeVector(const char* in, VectorType* pVector)
        {
            float v[Count];
            // v starts uninitialised and may be partly filled after a failure, so it is read only
            // on success; otherwise pVector stays untouched.
            if (!LooksLikeFloats(in, v))
            {
                return false;
            }
            if (pVector)
            {
                *pVector = MakeVector(v);
            }
            return true;
        }

        template<std::size_t Count, class VectorType>
        VectorType ToVector(const char* in)
        {
            // Serves as the answer on failure: LooksLikeVector writes result only when the whole
            // text is valid, so a null or malformed text gives the vector built from 0.0f.
            VectorType result(0.0f);
            LooksLikeVector<Count>(in, &result);
            return result;
        }
    } // namespace

    bool LooksLikeVector2(const char* in, Vector2* pVector) { return LooksLikeVector<2>(in, pVector); }
    bool LooksLikeVector3(const char* in, Vector3* pVector) { return LooksLikeVector<3>(in, pVector); }
    bool LooksLikeVector4(const char* in, Vector4* pVector) { return LooksLikeVector<4>(in, pVector); }
    Vector2 ToVector2(const char* in) { return ToVector<2, Vector2>(in); }
    Vector3 ToVector3(const char* in) { return ToVector<3, Vector3>(in); }
    Vector4 ToVector4(const char* in) { return ToVector<4, Vector4>(in); }
} // namespace VQ::StringFunc
