/*
 * Turns a text buffer into tokens on demand: the caller asks for the token it expects next, and
 * the matching method either consumes it or records an error. The methods share a cursor (_pos), a
 * line counter (_line) and one error message (_error). Peeking and reading both start by skipping
 * spaces and comments, so even a peek can move the cursor and the line, though not past the token
 * itself. The first error sticks: later reads return false without replacing it, so a caller may
 * chain several reads and check once at the end.
 */
#include <pxr/usd/sdf/textLexer.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace pxr
{
    namespace
    {
        // Plain ASCII ranges keep the result independent of the locale; bytes of non-ASCII
        // characters are never part of an identifier.
        bool IsIdStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
        bool IsIdChar(char c) { return IsIdStart(c) || (c >= '0' && c <= '9'); }
    } // namespace

    // Readers return views into _text and subtract their pointers from _text.data(), so the
    // caller's buffer must outlive the lexer and any view taken from it.
    Sdf_TextLexer::Sdf_TextLexer(std::string_view text, std::string fileName)
        : _text(text)
        , _file(std::move(fileName))
    {
    }

    // Stops at the first character that belongs to a token, or at the end. Line breaks are counted
    // here, which is why code that moves _pos over a '\n' by itself has to raise _line too.
    void Sdf_TextLexer::SkipSpace()
    {
        while (_pos < _text.size())
        {
            const char c = _text[_pos];
            if (c == '\n')
            {
                ++_line;
                ++_pos;
            }
            else if (c == ' ' || c == '\t' || c == '\r')
            {
                ++_pos;
            }
            else if (c == '#' || (c == '/' && _pos + 1 < _text.size() && _text[_pos + 1] == '/'))
            {
                // Stops on the '\n' rather than after it, so the next turn of the outer loop
                // counts the line.
                while (_pos < _text.size() && _text[_pos] != '\n')
                {
                    ++_pos;
                }
            }
            else if (c == '/' && _pos + 1 < _text.size() && _text[_pos + 1] == '*')
            {
                const std::size_t end = _text.find("*/", _pos + 2);
                const std::size_t stop = end == std::string_view::npos ? _text.size() : end + 2;
                if (end == std::string_view::npos)
                {
                    // Reported at the line where the comment opens.
                    _pos = stop;
                    FailWith("expected '*/' to close the comment");
                    return;
                }
                // The jump to stop passes over any line breaks in the comment, so they are added
                // up first; a comment spanning three lines adds 2.
                for (std::size_t i = _pos; i < stop; ++i)
                {
                    _line += _text[i] == '\n';
                }
                _pos = stop;
            }
            else
            {
                return;
            }
        }
    }

    // Leaves a '\n' unread, for callers to whom the end of the line matters. Only '#' starts a
    // comment here; a '/' stops the skipping, unlike in SkipSpace.
    void Sdf_TextLexer::SkipSpaceInLine()
    {
        while (_pos < _text.size())
        {
            const char c = _text[_pos];
            if (c == ' ' || c == '\t' || c == '\r')
            {
                ++_pos;
            }
            else if (c == '#')
            {
                while (_pos < _text.size() && _text[_pos] != '\n')
                {
                    ++_pos;
                }
            }
            else
            {
                return;
            }
        }
    }

    bool Sdf_TextLexer::AtEnd()
    {
        SkipSpace();
        return _pos >= _text.size();
    }

    // Returns '\0' at the end of the text, which lets callers compare the result without a
    // separate end check. The character is not consumed.
    char Sdf_TextLexer::Peek()
    {
        SkipSpace();
        return _pos < _text.size() ? _text[_pos] : '\0';
    }

    // Consumes c if it is next. A mismatch is not an error, so this suits optional punctuation;
    // Expect is the form for required punctuation.
    bool Sdf_TextLexer::Accept(char c)
    {
        if (HasError() || Peek() != c)
        {
            return false;
        }
        ++_pos;
        return true;
    }

    bool Sdf_TextLexer::Expect(char c)
    {
        if (Accept(c))
        {
            return true;
        }
        // If Accept refused because of an earlier error, Fail keeps that one and this message is
        // dropped.
        return Fail(std::string("'") + c + "'");
    }

    // Returns the run of identifier characters at the cursor without consuming it. The run may
    // begin with a digit, and it is empty when punctuation or the end comes next.
    std::string_view Sdf_TextLexer::PeekWord()
    {
        SkipSpace();
        std::size_t end = _pos;
        while (end < _text.size() && IsIdChar(_text[end]))
        {
            ++end;
        }
        return _text.substr(_pos, end - _pos);
    }

    bool Sdf_TextLexer::AcceptWord(std::string_view word)
    {
        // The whole word is compared, so "def" does not match the start of "defs". An empty word
        // is refused, since it would equal the empty result PeekWord gives before punctuation.
        if (HasError() || PeekWord() != word || word.empty())
        {
            return false;
        }
        // PeekWord has already moved _pos to the start of the word, so adding its length lands
        // just behind it.
        _pos += word.size();
        return true;
    }

    bool Sdf_TextLexer::ReadIdentifier(std::string& out)
    {
        if (HasError())
        {
            return false;
        }
        SkipSpace();
        if (_pos >= _text.size() || !IsIdStart(_text[_pos]))
        {
            return Fail("an identifier");
        }
        const std::size_t start = _pos;
        while (_pos < _text.size() && IsIdChar(_text[_pos]))
        {
            ++_pos;
        }
        out.assign(_text.substr(start, _pos - start));
        return true;
    }

    // Reads names such as "a:b:c" into one string, colons included. The parts must touch: no
    // spaces or comments are skipped around a colon.
    bool Sdf_TextLexer::ReadNamespacedName(std::string& out)
    {
        if (!ReadIdentifier(out))
        {
            return false;
        }
        // The colon is taken only if an identifier starts right after it. In "a: b" the name is
        // "a" and the colon stays for the caller.
        while (_pos + 1 < _text.size() && _text[_pos] == ':' && IsIdStart(_text[_pos + 1]))
        {
            ++_pos;
            const std::size_t start = _pos;
            while (_pos < _text.size() && IsIdChar(_text[_pos]))
            {
                ++_pos;
            }
            out += ':';
            out.append(_text.substr(start, _pos - start));
        }
        return true;
    }

    bool Sdf_TextLexer::PeekString()
    {
        const char c = Peek();
        return c == '"' || c == '\'';
    }

    // Reads a string in single or double quotes, or in three of either, and resolves its escapes
    // into out. Only the triple form may contain bare line breaks. On failure out may hold part of
    // the text.
    bool Sdf_TextLexer::ReadString(std::string& out)
    {
        if (HasError())
        {
            return false;
        }
        if (!PeekString())
        {
            return Fail("a quoted string");
        }
        const char q = _text[_pos];
        // An empty string such as "" followed by a comma has only two quotes in a row, so it takes
        // the single form and closes at once.
        const bool triple = _pos + 2 < _text.size() && _text[_pos + 1] == q && _text[_pos + 2] == q;
        _pos += triple ? 3 : 1;
        const int startLine = _line;
        out.clear();
        while (true)
        {
            if (_pos >= _text.size())
            {
                // A triple string may have passed many lines by now; the error points to the line
                // where it opened.
                _line = startLine;
                return Fail(std::string("the closing ") + (triple ? std::string(3, q) : std::string(1, q)) + " of the string");
            }
            const char c = _text[_pos];
            if (c == q)
            {
                if (!triple)
                {
                    ++_pos;
                    return true;
                }
                if (_pos + 2 < _text.size() + 0 && _text[_pos + 1] == q && _text[_pos + 2] == q)
                {
                    _pos += 3;
                    return true;
                }
                // One or two quotes inside a triple string are ordinary text; only three in a row
                // close it.
                out += c;
                ++_pos;
                continue;
            }
            if (c == '\n')
            {
                if (!triple)
                {
                    // _pos stays on the line break, so the message carries this line's number,
                    // although the token it reports as found may come from a later line.
                    return Fail(std::string("the closing ") + q + " before the end of the line");
                }
                ++_line;
                out += c;
                ++_pos;
                continue;
            }
            if (c != '\\')
            {
                out += c;
                ++_pos;
                continue;
            }
            if (_pos + 1 >= _text.size())
            {
                // A backslash as the very last character escapes nothing; stepping over it brings
                // the loop to the end check above, which reports the missing quote.
                ++_pos;
                continue;
            }
            const char e = _text[_pos + 1];
            // Both the backslash and the character after it are consumed before the switch, so the
            // cases below only add output or read further digits.
            _pos += 2;
            switch (e)
            {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                out += '\0';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case 'x':
            {
                // Takes at most two hex digits, so "\x41B" gives 4 * 16 + 1 = 65, the letter A,
                // followed by a plain B.
                int v = 0;
                int digits = 0;
                while (digits < 2 && _pos < _text.size())
                {
                    const char h = _text[_pos];
                    const int d = (h >= '0' && h <= '9') ? h - '0'
                                  : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                  : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                           : -1;
                    if (d < 0)
                    {
                        break;
                    }
                    v = v * 16 + d;
                    ++digits;
                    ++_pos;
                }
                if (digits == 0)
                {
                    return Fail("hex digits after \\x");
                }
                out += static_cast<char>(v);
                break;
            }
            // A backslash before a line break joins the two lines: nothing is added to out, but
            // the line still counts. This works in single-quoted strings as well.
            case '\n':
                ++_line;
                break;
            // Any other escaped character stands for itself, which covers the backslash and both
            // quote characters.
            default:
                out += e;
                break;
            }
        }
    }

    // Reads @path@ or @@@path@@@; the longer form allows '@' inside the path. Backslashes are kept
    // as they are, except before @@@ in the long form. _pos moves only on success, so an error
    // names the opening '@' as the token found.
    bool Sdf_TextLexer::ReadAssetPath(std::string& out)
    {
        if (HasError())
        {
            return false;
        }
        if (Peek() != '@')
        {
            return Fail("an asset path (@...@)");
        }
        if (_text.substr(_pos, 3) == "@@@")
        {
            // Inside @@@, \@@@ stands for @@@; a run of three or more '@' closes the path with its
            // last three, the ones before belonging to the path ("@@@a@@@@@" is "a@@"). Like the
            // single-@ form, it ends at the line: a line break inside means the closing is missing.
            out.clear();
            for (std::size_t i = _pos + 3; i < _text.size() && _text[i] != '\n';)
            {
                if (_text[i] == '\\' && _text.substr(i + 1, 3) == "@@@")
                {
                    out += "@@@";
                    i += 4;
                }
                else if (_text[i] == '@')
                {
                    // find_first_not_of gives npos when the run reaches the end of the text; min
                    // turns that into the text size so the run length stays correct.
                    const std::size_t runEnd = std::min(_text.find_first_not_of('@', i), _text.size());
                    const std::size_t run = runEnd - i;
                    if (run >= 3)
                    {
                        out.append(run - 3, '@');
                        _pos = runEnd;
                        return true;
                    }
                    // A run of one or two is too short to close the path and is copied as text.
                    out.append(run, '@');
                    i = runEnd;
                }
                else
                {
                    out += _text[i++];
                }
            }
            return Fail("the closing @@@ of the asset path");
        }
        // Searching for '@' and '\n' together finds whichever comes first, so a missing '@' cannot
        // swallow the following lines.
        const std::size_t end = _text.find_first_of("@\n", _pos + 1);
        if (end == std::string_view::npos || _text[end] != '@')
        {
            return Fail("the closing @ of the asset path");
        }
        out.assign(_text.substr(_pos + 1, end - _pos - 1));
        _pos = end + 1;
        return true;
    }

    bool Sdf_TextLexer::ReadPath(SdfPath& out)
    {
        if (HasError())
        {
            return false;
        }
        if (Peek() != '<')
        {
            return Fail("a path (<...>)");
        }
        const std::size_t end = _text.find_first_of(">\n", _pos + 1);
        if (end == std::string_view::npos || _text[end] != '>')
        {
            return Fail("the closing > of the path");
        }
        const std::string text(_text.substr(_pos + 1, end - _pos - 1));
        // "<>" is accepted and gives the empty path. That is why the check below rejects an empty
        // result only when there was text between the brackets.
        out = text.empty() ? SdfPath() : SdfPath(text);
        if (!text.empty() && out.IsEmpty())
        {
            return Fail("a valid path, found <" + text + ">");
        }
        _pos = end + 1;
        return true;
    }

    // Finds the extent of a number without consuming it or judging it: out may be "12abc", "inf"
    // or "1.2.3". The callers convert it, require that the whole text was used, and only then move
    // _pos.
    bool Sdf_TextLexer::ReadNumberText(std::string_view& out)
    {
        if (HasError())
        {
            return false;
        }
        SkipSpace();
        std::size_t end = _pos;
        if (end < _text.size() && (_text[end] == '-' || _text[end] == '+'))
        {
            ++end;
        }
        while (end < _text.size())
        {
            const char c = _text[end];
            // A sign inside the text counts only after an exponent letter, so "1e-5" is one text
            // while "1-5" ends after the 1. Looking at end - 1 stays within the token, because a
            // sign at its first character was already taken above.
            if (IsIdChar(c) || c == '.' || ((c == '-' || c == '+') && (_text[end - 1] == 'e' || _text[end - 1] == 'E')))
            {
                ++end;
            }
            else
            {
                break;
            }
        }
        out = _text.substr(_pos, end - _pos);
        if (out.empty())
        {
            return Fail("a number");
        }
        return true;
    }

    // Describes the next token for error messages. The token is not consumed, but leading spaces
    // and comments are, so _line may change.
    std::string Sdf_TextLexer::Found()
    {
        SkipSpace();
        if (_pos >= _text.size())
        {
            return "the end of the file";
        }
        // One token: a word or number, a string start, or a single character.
        std::size_t end = _pos;
        auto isWordChar = [](char c) { return IsIdChar(c) || c == '.' || c == '-' || c == '+' || c == ':'; };
        // The limit of 32 characters keeps a long word from flooding the message.
        while (end < _text.size() && end - _pos < 32 && isWordChar(_text[end]))
        {
            ++end;
        }
        // Punctuation and quotes are not word characters, so a single character is shown for them.
        if (end == _pos)
        {
            end = _pos + 1;
        }
        return "'" + std::string(_text.substr(_pos, end - _pos)) + "'";
    }

    bool Sdf_TextLexer::ReadDouble(double& out)
    {
        std::string_view t;
        if (!ReadNumberText(t))
        {
            return false;
        }
        // from_chars accepts a leading '-' but not a '+'. A lone "+" becomes empty here and is
        // rejected as invalid.
        if (t[0] == '+')
        {
            t.remove_prefix(1);
        }
        const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
        // Stopping early means trailing characters, as in "12abc", and is an error rather than a
        // number followed by a word.
        if (r.ec == std::errc::invalid_argument || r.ptr != t.data() + t.size())
        {
            return Fail("a number, found " + Found());
        }
        // Out of range: from_chars leaves out unchanged; the text is a number
        // too large or small for a double, which the format reads as inf or 0.
        if (r.ec == std::errc::result_out_of_range)
        {
            return Fail("a number within the range of a double, found " + Found());
        }
        // t still ends where the token ends, even with the '+' removed. For "+2.5" at position 10
        // the end is 14, so _pos grows by 4.
        _pos += static_cast<std::size_t>(t.data() + t.size() - (_text.data() + _pos));
        return true;
    }

    bool Sdf_TextLexer::ReadFloat(float& out)
    {
        std::string_view t;
        if (!ReadNumberText(t))
        {
            return false;
        }
        // Taken before the '+' is dropped; the end of the token is the same either way, and _pos
        // is set from it below.
        const char* stop = t.data() + t.size();
        if (t[0] == '+')
        {
            t.remove_prefix(1);
        }
        const auto r = std::from_chars(t.data(), stop, out);
        if (r.ec == std::errc::invalid_argument || r.ptr != stop)
        {
            return Fail("a number, found " + Found());
        }
        if (r.ec == std::errc::result_out_of_range)
        {
            // A double such as 1e300 authored for a float attribute.
            double d = 0.0;
            std::from_chars(t.data(), stop, d);
            out = static_cast<float>(d);
        }
        _pos = static_cast<std::size_t>(stop - _text.data());
        return true;
    }

    // The target type sets the range: 256 fails for unsigned char, and "-1" fails for the unsigned
    // types. "1.5" and "1e3" fail too, since from_chars stops at the '.' or the 'e' before the end
    // of the text.
    template <class I>
    bool Sdf_TextLexer::ReadInteger(I& out)
    {
        std::string_view t;
        if (!ReadNumberText(t))
        {
            return false;
        }
        const char* stop = t.data() + t.size();
        if (t[0] == '+')
        {
            t.remove_prefix(1);
        }
        const auto r = std::from_chars(t.data(), stop, out);
        if (r.ec != std::errc() || r.ptr != stop)
        {
            return Fail("an integer in range, found " + Found());
        }
        _pos = static_cast<std::size_t>(stop - _text.data());
        return true;
    }

    // The template body lives in this source file, so other sources can link only against the
    // types instantiated here. Reading another integer type needs a line of its own.
    template bool Sdf_TextLexer::ReadInteger<int>(int&);
    template bool Sdf_TextLexer::ReadInteger<unsigned int>(unsigned int&);
    template bool Sdf_TextLexer::ReadInteger<int64_t>(int64_t&);
    template bool Sdf_TextLexer::ReadInteger<uint64_t>(uint64_t&);
    template bool Sdf_TextLexer::ReadInteger<unsigned char>(unsigned char&);

    bool Sdf_TextLexer::ReadBool(bool& out)
    {
        // The words are tried first; AcceptWord leaves no error on a mismatch, so the number
        // attempt can follow.
        if (AcceptWord("true"))
        {
            out = true;
            return true;
        }
        if (AcceptWord("false"))
        {
            out = false;
            return true;
        }
        std::string_view t;
        if (!ReadNumberText(t))
        {
            return false;
        }
        double d = 0.0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        {
            return Fail("a bool (true, false, 0 or 1), found " + Found());
        }
        // The number is parsed as a double, so "1.0" is read as true and "0.0" as false.
        out = d != 0.0;
        _pos = static_cast<std::size_t>(t.data() + t.size() - _text.data());
        return true;
    }

    // Records "file:line: expected ..., found ..." unless an error is already held. It always
    // returns false, so a reader can fail and return in one statement.
    bool Sdf_TextLexer::Fail(const std::string& what)
    {
        if (_error.empty())
        {
            // The line where the failed read stood, before looking ahead.
            const int line = _line;
            std::string found;
            // Callers that already name the offending text include ", found " in what; for the
            // others the next token is appended.
            if (what.find(", found ") == std::string::npos)
            {
                // Found may skip over line breaks and raise _line, hence the copy taken above.
                found = ", found " + Found();
            }
            _error = _file + ":" + std::to_string(line) + ": expected " + what + found;
        }
        return false;
    }

    // Like Fail, but the message is used as given and nothing is looked up. SkipSpace needs this
    // form, because Found itself calls SkipSpace.
    bool Sdf_TextLexer::FailWith(const std::string& message)
    {
        if (_error.empty())
        {
            _error = _file + ":" + std::to_string(_line) + ": " + message;
        }
        return false;
    }
} // namespace pxr
