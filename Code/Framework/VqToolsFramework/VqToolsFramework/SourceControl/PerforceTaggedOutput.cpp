/*
 * Turns tagged text into key and value maps by removing the dots, cutting the text into lines and
 * cutting each line into pieces, the first of which is the key. The single-result reader puts
 * everything into one map. The multi-result reader first rewrites empty lines as separator lines,
 * because the line cutter drops empty lines and the record ends would be lost. The pieces are
 * views into the caller's text, so that text must not change while they are in use. A small number
 * reader converts values and clamps them to 32 bits.
 */
#include <VqToolsFramework/SourceControl/PerforceTaggedOutput.h>

#include <limits>

namespace VqToolsFramework::PerforceTaggedOutput
{
    namespace
    {
        // Contains no blank and no line-end character, so a separator line comes out of Pieces as
        // exactly one piece that can be compared.
        constexpr const char* Separator = "|-|";

        // Copies the parts between matches into a new string, so the cost stays linear. Matches
        // are taken from the left without overlap: "a....b" without "..." becomes "a.b". The
        // searched text must not be empty, or the search would never advance.
        void RemoveAll(VQStd::string& text, VQStd::string_view what)
        {
            VQStd::string result;
            result.reserve(text.size());
            size_t start = 0;
            for (size_t found = text.find(what); found != VQStd::string::npos; found = text.find(what, start))
            {
                result.append(text, start, found - start);
                start = found + what.size();
            }
            result.append(text, start, VQStd::string::npos);
            text.swap(result);
        }

        //! Pieces of the text between any of the delimiters, without empty and blank-only pieces.
        VQStd::vector<VQStd::string_view> Pieces(VQStd::string_view text, VQStd::string_view delimiters)
        {
            VQStd::vector<VQStd::string_view> pieces;
            size_t start = 0;
            // The start may equal the size when the text ends in a delimiter; that last round
            // yields an empty piece, which is dropped, and then ends the loop.
            while (start <= text.size())
            {
                size_t end = text.find_first_of(delimiters, start);
                if (end == VQStd::string_view::npos)
                {
                    end = text.size();
                }
                const VQStd::string_view piece = text.substr(start, end - start);
                // Only the space counts as blank here. Dropping empty pieces also makes CR LF act
                // as one line end, though each of the two characters is a delimiter.
                if (piece.find_first_not_of(' ') != VQStd::string_view::npos)
                {
                    pieces.push_back(piece);
                }
                start = end + 1;
            }
            return pieces;
        }
    } // namespace

    bool ParseOutput(PerforceMap& record, VQStd::string& text, const char* delimiters)
    {
        const VQStd::string_view delimiterSet = delimiters ? VQStd::string_view(delimiters) : VQStd::string_view(" ");
        // Dots are removed wherever three stand together, inside values as well as at the start of
        // a line.
        RemoveAll(text, "...");
        record.clear();
        for (const VQStd::string_view line : Pieces(text, "\r\n"))
        {
            const auto pieces = Pieces(line, delimiterSet);
            if (pieces.empty())
            {
                continue;
            }
            VQStd::string value;
            for (size_t index = 1; index < pieces.size(); ++index)
            {
                // With the default blank, "... desc fix the bug" gives the key "desc" and the
                // value "fixthebug". Values whose blanks matter need other delimiters or
                // ParseDuplicateOutput.
                value.append(pieces[index].data(), pieces[index].size());
            }
            // A line with a key alone is stored with an empty value, so the presence of a key can
            // be tested.
            record.emplace(VQStd::string(pieces[0]), std::move(value));
        }
        return !record.empty();
    }

    // Example: "... a 1\n\n... b 2\n\n" is rewritten to " a 1\r\n|-|\r\n b 2\r\n|-|\r\n", which
    // gives two records, a=1 and b=2.
    bool ParseDuplicateOutput(PerforceMapList& records, VQStd::string& text)
    {
        RemoveAll(text, "...");
        // A result ends with an empty line; the client writes CR LF or a bare LF, so both are read as one line end.
        VQStd::string marked;
        marked.reserve(text.size() + 16);
        for (size_t index = 0; index < text.size(); ++index)
        {
            const bool crlf = text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n';
            const bool lineEnd = crlf || text[index] == '\n';
            if (!lineEnd)
            {
                marked.push_back(text[index]);
                continue;
            }
            // First character after this line end. A second line end right there means that an
            // empty line follows.
            const size_t next = index + (crlf ? 2 : 1);
            const bool nextCrlf = next + 1 < text.size() && text[next] == '\r' && text[next + 1] == '\n';
            const bool emptyLineFollows = nextCrlf || (next < text.size() && text[next] == '\n');
            if (emptyLineFollows)
            {
                marked.append("\r\n").append(Separator).append("\r\n");
                // Moves to the last character of the empty line's end, and the loop's increment
                // steps past it. Both line ends are used up, so three in a row give one separator,
                // not two.
                index = next + (nextCrlf ? 1 : 0);
            }
            else
            {
                marked.append(crlf ? "\r\n" : "\n");
                index = next - 1;
            }
        }
        // Swapped before the cutting below, so that the views point into text, which outlives the
        // loop.
        text.swap(marked);

        records.clear();
        PerforceMap current;
        for (const VQStd::string_view line : Pieces(text, "\r\n"))
        {
            const auto pieces = Pieces(line, " ");
            if (pieces.empty())
            {
                continue;
            }
            if (pieces[0] == Separator)
            {
                records.push_back(current);
                current.clear();
                continue;
            }
            VQStd::string value;
            for (size_t index = 1; index < pieces.size(); ++index)
            {
                if (index > 1)
                {
                    // Pieces has dropped the empty pieces, so a run of several blanks in a value
                    // comes back as one.
                    value.push_back(' ');
                }
                value.append(pieces[index].data(), pieces[index].size());
            }
            current.emplace(VQStd::string(pieces[0]), std::move(value));
        }
        return !records.empty();
    }

    VQ::s32 ReadNumber(const VQStd::string& text)
    {
        size_t index = text.find_first_not_of(' ');
        // Empty and blank-only text ends here, so text[index] below is always a valid character.
        if (index == VQStd::string::npos)
        {
            return 0;
        }
        bool negative = false;
        if (text[index] == '+' || text[index] == '-')
        {
            negative = text[index] == '-';
            ++index;
        }
        long long value = 0;
        // 2147483648, one above the largest s32, so that the smallest value, -2147483648, can
        // still be reached after the sign is applied.
        constexpr long long limit = static_cast<long long>(std::numeric_limits<VQ::s32>::max()) + 1;
        for (; index < text.size() && text[index] >= '0' && text[index] <= '9'; ++index)
        {
            // Clamping at every digit keeps value * 10 far inside long long, however many digits
            // follow.
            value = std::min(limit, value * 10 + (text[index] - '0'));
        }
        value = negative ? -value : value;
        // The positive end is one lower than the limit: "2147483648" becomes 2147483647, while
        // "-2147483648" stays as it is.
        value = std::max<long long>(std::numeric_limits<VQ::s32>::min(), std::min<long long>(std::numeric_limits<VQ::s32>::max(), value));
        return static_cast<VQ::s32>(value);
    }
} // namespace VqToolsFramework::PerforceTaggedOutput
