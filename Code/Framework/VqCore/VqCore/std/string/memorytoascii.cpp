/*
 * Renders a byte range as text, one line per row of bytes, with optional offset, hexadecimal and
 * character columns. The heading and the rows are built separately, so their widths and separators
 * must agree: a change to one needs the matching change in the other. ToString widens tiny rows,
 * writes the title and rule lines when asked, then walks the shown bytes row by row.
 */
#include <VqCore/std/string/memorytoascii.h>

#include <algorithm>

namespace VQStd::MemoryToASCII
{
    namespace
    {
        void PadTo(string& line, std::size_t sectionStart, std::size_t width)
        {
            // Measures only from sectionStart, so earlier columns do not count; a section already
            // wide enough stays as it is.
            const std::size_t used = line.size() - sectionStart;
            if (used < width)
            {
                line.append(width - used, ' ');
            }
        }

        // Centring offset; row widths below the title's length get none.
        std::size_t Centre(std::size_t width, std::size_t titleLength)
        {
            return width > titleLength ? (width - titleLength) / 2 : 0;
        }
    } // namespace

    string ToString(const void* address, std::size_t dataSize, std::size_t maxShowSize, std::size_t rowWidth, unsigned options)
    {
        string result;
        if (!address || dataSize == 0 || options == 0)
        {
            return result;
        }
        result.reserve(8162);
        // Widths 0 to 3 all become 3, which also keeps the row loop advancing when 0 is passed.
        const std::size_t w = rowWidth < 4 ? 3 : rowWidth;
        const bool offset = (options & Offset) != 0;
        const bool binary = (options & Binary) != 0;
        const bool ascii = (options & ASCII) != 0;

        if (options & Header)
        {
            string first, second;
            first.reserve(1024);
            second.reserve(1024);
            if (offset)
            {
                first += "Offset";
                second += "------";
                if (binary || ascii)
                {
                    first += ' ';
                    second += ' ';
                }
            }
            if (binary)
            {
                const std::size_t start = first.size();
                first.append(Centre(3 * w, 5), ' ');
                first += "Data";
                // Two digits per byte and one separator between bytes make 3 * w - 1 columns: 47
                // for 16 bytes, as wide as the rule from 00 to 0f built below.
                PadTo(first, start, 3 * w - 1);
                for (std::size_t i = 0; i < w; ++i)
                {
                    if (i)
                    {
                        second += '-';
                    }
                    second += string::format("%02zx", i);
                }
                if (ascii)
                {
                    first += ' ';
                    second += ' ';
                }
            }
            if (ascii)
            {
                const std::size_t start = first.size();
                first.append(Centre(w, 5), ' ');
                first += "ASCII";
                PadTo(first, start, w);
                second.append(w, '-');
            }
            // A header with only the character column goes without this line. The data size named
            // is the full one, even when maxShowSize cuts the dump short.
            if (options & (Offset | Binary | Info))
            {
                result += string::format("Address: 0x%p Data Size:%zu Max Size:%zu\n", address, dataSize, maxShowSize);
            }
            result += first;
            result += '\n';
            result += second;
            result += '\n';
        }

        const auto* bytes = static_cast<const unsigned char*>(address);
        // Showing 40 of 100 bytes at width 16 gives rows at 0, 16 and 32, the last with 8 bytes. A
        // maxShowSize of 0 leaves no rows.
        const std::size_t shown = std::min(dataSize, maxShowSize);
        string hex, text;
        hex.reserve(6 * w);
        text.reserve(2 * w);
        for (std::size_t row = 0; row < shown; row += w)
        {
            if (offset)
            {
                result += string::format("%06zx", row);
                // With the offset as the only column the line ends here, because continue skips
                // the shared newline at the bottom.
                if (!binary && !ascii)
                {
                    result += '\n';
                    continue;
                }
                result += ' ';
            }
            if (binary)
            {
                hex.clear();
                // Covers the full width even past the last byte: each missing byte becomes two
                // spaces, so the character column lines up in a short last row.
                for (std::size_t i = 0; i < w; ++i)
                {
                    if (i)
                    {
                        hex += ' ';
                    }
                    if (row + i < shown)
                    {
                        hex += string::format("%02x", static_cast<unsigned>(bytes[row + i]));
                    }
                    else
                    {
                        hex += "  ";
                    }
                }
                result += hex;
                if (ascii)
                {
                    result += ' ';
                }
            }
            if (ascii)
            {
                text.clear();
                // Stops at the last shown byte, since nothing follows this column that would need
                // padding.
                for (std::size_t i = 0; i < w && row + i < shown; ++i)
                {
                    const char value = static_cast<char>(bytes[row + i]);
                    // The signed view makes bytes from 0x80 up negative, so they print as spaces
                    // like control characters do, whether plain char is signed or not. Values 33
                    // to 127 go out unchanged.
                    text += static_cast<signed char>(value) >= 33 ? value : ' ';
                }
                result += text;
            }
            result += '\n';
        }
        return result;
    }
} // namespace VQStd::MemoryToASCII
