#pragma once
// Free text functions over the container layer's strings, string views and
// C strings: trimming, comparison, search, chopping, replacement, splitting,
// number conversion and the text encodings. They keep no state; call them from
// any thread on texts that no other thread is changing.
//
// Case-insensitive forms fold with the C library's mapping of the current
// locale, so with the default locale only ASCII letters fold.

#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class Vector2;
    class Vector3;
    class Vector4;
} // namespace VQ

namespace VQ::StringFunc
{
    inline constexpr std::size_t NPOS = static_cast<std::size_t>(-1);

    //! Views without the leading (trailing, both) characters found in stripCharacters.
    //! A view made only of those characters comes back empty with no data pointer.
    VQStd::string_view LStrip(VQStd::string_view in, VQStd::string_view stripCharacters);
    VQStd::string_view RStrip(VQStd::string_view in, VQStd::string_view stripCharacters);
    VQStd::string_view StripEnds(VQStd::string_view in, VQStd::string_view stripCharacters);

    //! Null on either side is never equal; bCaseSensitive false folds letters;
    //! n of 0 compares the whole texts.
    bool Equal(const char* inA, const char* inB, bool bCaseSensitive = false, std::size_t n = 0);
    bool Equal(VQStd::string_view inA, VQStd::string_view inB, bool bCaseSensitive = false);

    //! An empty prefix matches only an empty text.
    bool StartsWith(VQStd::string_view sourceValue, VQStd::string_view prefixValue, bool bCaseSensitive = false);
    //! An empty suffix matches every view; nothing past the view is read.
    bool EndsWith(VQStd::string_view sourceValue, VQStd::string_view suffixValue, bool bCaseSensitive = false);

    bool Contains(VQStd::string_view in, char ch, bool bCaseSensitive = false);
    bool Contains(VQStd::string_view in, VQStd::string_view sv, bool bCaseSensitive = false);

    //! Position of the character or text, or NPOS. A start of NPOS starts at the usual end;
    //! in reverse the start counts from the end of the text.
    std::size_t Find(VQStd::string_view in, char ch, std::size_t pos = 0, bool bReverse = false, bool bCaseSensitive = false);
    std::size_t Find(
        VQStd::string_view in, VQStd::string_view s, std::size_t offset = 0, bool bReverse = false, bool bCaseSensitive = false);

    //! 0 for null, and for a text that starts with a line feed.
    char FirstCharacter(const char* in);
    //! 0 for null or an empty text.
    char LastCharacter(const char* in);

    VQStd::string& Append(VQStd::string& inout, char s);
    VQStd::string& Append(VQStd::string& inout, const char* str);
    VQStd::string& Prepend(VQStd::string& inout, char s);
    VQStd::string& Prepend(VQStd::string& inout, const char* str);

    //! The string forms remove count characters from the front (back); the view
    //! forms return the first (last) count characters of the view.
    VQStd::string& LChop(VQStd::string& inout, std::size_t num = 1);
    VQStd::string& RChop(VQStd::string& inout, std::size_t num = 1);
    VQStd::string_view LChop(VQStd::string_view in, std::size_t num = 1);
    VQStd::string_view RChop(VQStd::string_view in, std::size_t num = 1);

    //! Keeps the characters before (after) pos, and the one at pos with bKeepPosCharacter.
    VQStd::string& LKeep(VQStd::string& inout, std::size_t pos, bool bKeepPosCharacter = false);
    VQStd::string& RKeep(VQStd::string& inout, std::size_t pos, bool bKeepPosCharacter = false);

    //! Every occurrence, the first, the last, or the first and the last; true when something changed.
    bool Replace(VQStd::string& inout, char replaceA, char withB, bool bCaseSensitive = false, bool bReplaceFirst = false,
        bool bReplaceLast = false);
    bool Replace(VQStd::string& inout, const char* replaceA, const char* withB, bool bCaseSensitive = false,
        bool bReplaceFirst = false, bool bReplaceLast = false);

    //! Removes the set's characters everywhere, or only the leading and/or trailing run.
    bool Strip(VQStd::string& inout, const char* stripCharacters, bool bCaseSensitive = false, bool bStripBeginning = false,
        bool bStripEnding = false);
    bool Strip(VQStd::string& inout, char stripCharacter, bool bCaseSensitive = false, bool bStripBeginning = false,
        bool bStripEnding = false);

    //! Trims space, tab, carriage return and line feed.
    VQStd::string& TrimWhiteSpace(VQStd::string& value, bool leading, bool trailing);

    using TokenVisitor = VQStd::function<void(VQStd::string_view)>;

    //! Splits at any of the delimiter characters. Empty tokens are passed only with
    //! keepEmptyStrings, tokens of spaces only with keepSpaceStrings.
    void TokenizeVisitor(VQStd::string_view in, const TokenVisitor& visitor, VQStd::string_view delimiters,
        bool keepEmptyStrings = false, bool keepSpaceStrings = false);
    void TokenizeVisitor(VQStd::string_view in, const TokenVisitor& visitor, char delimiter, bool keepEmptyStrings = false,
        bool keepSpaceStrings = false);
    void TokenizeVisitorReverse(VQStd::string_view in, const TokenVisitor& visitor, VQStd::string_view delimiters,
        bool keepEmptyStrings = false, bool keepSpaceStrings = false);
    void TokenizeVisitorReverse(VQStd::string_view in, const TokenVisitor& visitor, char delimiter,
        bool keepEmptyStrings = false, bool keepSpaceStrings = false);

    //! Appends the tokens to tokens (which is not cleared first).
    void Tokenize(VQStd::string_view in, VQStd::vector<VQStd::string>& tokens, VQStd::string_view delimiters,
        bool keepEmptyStrings = false, bool keepSpaceStrings = false);
    void Tokenize(VQStd::string_view in, VQStd::vector<VQStd::string>& tokens, char delimiter, bool keepEmptyStrings = false,
        bool keepSpaceStrings = false);
    //! Splits at any of the delimiter texts; the rest after the last one is always appended.
    void Tokenize(VQStd::string_view in, VQStd::vector<VQStd::string>& tokens, const VQStd::vector<VQStd::string_view>& delimiters,
        bool keepEmptyStrings = false, bool keepSpaceStrings = false);

    //! Cuts the next (last) token off inout; nothing when inout or the delimiters are empty.
    VQStd::optional<VQStd::string_view> TokenizeNext(VQStd::string_view& inout, VQStd::string_view delimiters);
    VQStd::optional<VQStd::string_view> TokenizeNext(VQStd::string_view& inout, char delimiter);
    VQStd::optional<VQStd::string_view> TokenizeLast(VQStd::string_view& inout, VQStd::string_view delimiters);
    VQStd::optional<VQStd::string_view> TokenizeLast(VQStd::string_view& inout, char delimiter);

    //! The leading decimal number, 0 when there is none; beyond the int's range the nearest bound.
    int ToInt(const char* in);
    double ToDouble(const char* in);
    float ToFloat(const char* in);
    //! True for "true" and "1", in any case.
    bool ToBool(const char* in);

    //! Digits with at most one '-' (a check of the text only); *pInt receives ToInt of it.
    bool LooksLikeInt(const char* in, int* pInt = nullptr);
    //! Digits with at most one '-' and exactly one '.'; a failing text leaves *pDouble alone.
    bool LooksLikeDouble(const char* in, double* pDouble = nullptr);
    //! As LooksLikeDouble; a failing text sets *pFloat to 0.
    bool LooksLikeFloat(const char* in, float* pFloat = nullptr);
    //! "true", "1", "false" or "0" in any case.
    bool LooksLikeBool(const char* in, bool* pBool = nullptr);
    //! Exactly 2 (3, 4) comma-separated texts that each pass LooksLikeFloat, with no
    //! spaces around them; only then does *pVector receive the components.
    bool LooksLikeVector2(const char* in, Vector2* pVector = nullptr);
    bool LooksLikeVector3(const char* in, Vector3* pVector = nullptr);
    bool LooksLikeVector4(const char* in, Vector4* pVector = nullptr);
    //! The vector read as LooksLikeVector2 (3, 4) reads it; zero when the text does not parse.
    Vector2 ToVector2(const char* in);
    Vector3 ToVector3(const char* in);
    Vector4 ToVector4(const char* in);

    namespace Base64
    {
        //! Standard alphabet with '=' padding and no line breaks.
        VQStd::string Encode(const VQ::u8* in, std::size_t size);
        //! Replaces out with the decoded bytes; on a warning out is left as it was.
        bool Decode(VQStd::vector<VQ::u8>& out, const char* in, std::size_t size);
    } // namespace Base64

    //! Each byte of the text as two upper-case hexadecimal digits.
    bool ToHexDump(const char* in, VQStd::string& out);
    //! Pairs of hexadecimal digits back to bytes, up to the first zero byte.
    bool FromHexDump(const char* in, VQStd::string& out);

    namespace Json
    {
        //! Escapes the text for use inside a JSON string, in place (no quotes added).
        VQStd::string& ToEscapedString(VQStd::string& inout);
    } // namespace Json

    namespace Utf8
    {
        //! True when a byte is 128 or above; the text is not validated.
        bool CheckNonAsciiChar(const VQStd::string& in);
    } // namespace Utf8

    namespace NumberFormatting
    {
        //! Inserts digitSeparator into the integer part of the NUL-terminated number text in
        //! buffer, every groupingSize digits after the first firstGroupingSize (groupingSize
        //! when below 1). Returns the new length; when the result would not fit the buffer is
        //! left as it was and the old length is returned.
        int GroupDigits(char* buffer, std::size_t bufferSize, std::size_t decimalPosHint = 0, char digitSeparator = ',',
            char decimalSeparator = '.', int groupingSize = 3, int firstGroupingSize = -1);
    } // namespace NumberFormatting
} // namespace VQ::StringFunc
