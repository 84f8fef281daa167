/*
 * Converts bytes to and from Base64 and hexadecimal text, escapes text for JSON, detects non-ASCII
 * bytes and groups the digits of number text. Base64 decoding takes back what the encoder writes,
 * and the hexadecimal pair works the same way up to the first zero byte. The decoders collect
 * their result in a local container and move it to the caller's at the end, so a failed call
 * leaves the caller's data alone. JSON escaping and digit grouping edit the caller's text in
 * place. No function depends on an earlier call; the Base64 pair only has to agree on one
 * alphabet.
 */
#include <VqCore/Debug/Report.h>
#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <cstdio>
#include <cstring>

namespace VQ::StringFunc
{
    namespace Base64
    {
        namespace
        {
            // A character's index is its 6-bit value. DecodeCharacter computes the same mapping
            // from character ranges instead of searching this table, so a change to one must be
            // made in the other.
            constexpr char s_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

            // Value of an alphabet character, or -1 for anything else ('=' included).
            int DecodeCharacter(char c)
            {
                if (c >= 'A' && c <= 'Z')
                {
                    return c - 'A';
                }
                if (c >= 'a' && c <= 'z')
                {
                    return c - 'a' + 26;
                }
                if (c >= '0' && c <= '9')
                {
                    return c - '0' + 52;
                }
                if (c == '+')
                {
                    return 62;
                }
                if (c == '/')
                {
                    return 63;
                }
                return -1;
            }
        } // namespace

        VQStd::string Encode(const VQ::u8* in, std::size_t size)
        {
            VQStd::string out;
            if (!in || size == 0)
            {
                return out;
            }
            // Each started group of three bytes yields four characters, so this is the exact final
            // length: 5 bytes give (5 + 2) / 3 * 4 = 8.
            out.reserve((size + 2) / 3 * 4);
            std::size_t i = 0;
            // Comparing i + 3 with size, rather than i with size - 3, keeps the unsigned
            // arithmetic from wrapping when size is 1 or 2.
            for (; i + 3 <= size; i += 3)
            {
                // Three bytes form one 24-bit number that is cut into four 6-bit indexes, highest
                // first. "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
                const VQ::u32 group = (VQ::u32(in[i]) << 16) | (VQ::u32(in[i + 1]) << 8) | VQ::u32(in[i + 2]);
                out.push_back(s_alphabet[(group >> 18) & 0x3F]);
                out.push_back(s_alphabet[(group >> 12) & 0x3F]);
                out.push_back(s_alphabet[(group >> 6) & 0x3F]);
                out.push_back(s_alphabet[group & 0x3F]);
            }
            // At most two bytes are left over. Their missing low bits count as zero, and '=' fills
            // the group up to four characters; with nothing left over, neither branch runs.
            const std::size_t rest = size - i;
            if (rest == 1)
            {
                const VQ::u32 group = VQ::u32(in[i]) << 16;
                out.push_back(s_alphabet[(group >> 18) & 0x3F]);
                out.push_back(s_alphabet[(group >> 12) & 0x3F]);
                out.append("==");
            }
            else if (rest == 2)
            {
                const VQ::u32 group = (VQ::u32(in[i]) << 16) | (VQ::u32(in[i + 1]) << 8);
                out.push_back(s_alphabet[(group >> 18) & 0x3F]);
                out.push_back(s_alphabet[(group >> 12) & 0x3F]);
                out.push_back(s_alphabet[(group >> 6) & 0x3F]);
                out.push_back('=');
            }
            return out;
        }

        bool Decode(VQStd::vector<VQ::u8>& out, const char* in, std::size_t size)
        {
            // The loop below reads whole groups of four, so this test is what keeps in[i + 3]
            // inside the input.
            if (size % 4 != 0)
            {
                VQ_Warning("StringFunc", false, "Base 64 encoded data length must be multiple of 4");
                return false;
            }
            // Empty input is a success that empties out. It is handled before the null test, so a
            // null pointer with size 0 succeeds too.
            if (size == 0)
            {
                out.clear();
                return true;
            }
            if (!in)
            {
                return false;
            }

            // Decoding goes to a local vector because an error may show up only in a late group,
            // after earlier ones have already produced bytes.
            VQStd::vector<VQ::u8> decoded;
            decoded.reserve(size * 3 / 4);
            for (std::size_t i = 0; i < size; i += 4)
            {
                int values[4] = {};
                bool done = false;
                for (std::size_t k = 0; k < 4; ++k)
                {
                    const char c = in[i + k];
                    // A byte needs at least two characters, so '=' counts as padding only in the
                    // third or fourth place. Earlier in a group it goes to DecodeCharacter, gets
                    // -1 and is rejected.
                    if (k >= 2 && c == '=')
                    {
                        // Padding ends the text: one byte after "xx==", two after "xxx=".
                        // Anything after it ("xx=y", or a group after a padded one) is
                        // not text this encoder writes, and ignoring it would report a
                        // cut-off decode as a success.
                        const std::size_t bad = (k == 2 && in[i + 3] != '=') ? i + 3 : i + 4;
                        if (bad < size)
                        {
                            VQ_Warning("StringFunc", false, "Invalid Base64 encoded text at offset %tu",
                                static_cast<std::ptrdiff_t>(bad));
                            return false;
                        }
                        // The first byte takes all six bits of the first value and the top two of
                        // the second. "TQ==" has the values 19 and 16, giving 76 + 1 = 77, which
                        // is 'M'.
                        decoded.push_back(static_cast<VQ::u8>((values[0] << 2) | (values[1] >> 4)));
                        if (k == 3)
                        {
                            // With a single '=' the third value is known as well and completes a
                            // second byte: "TWE=" has 19, 22 and 4, giving 77 and 97, "Ma".
                            decoded.push_back(static_cast<VQ::u8>(((values[1] & 0xF) << 4) | (values[2] >> 2)));
                        }
                        done = true;
                        break;
                    }
                    values[k] = DecodeCharacter(c);
                    if (values[k] < 0)
                    {
                        VQ_Warning("StringFunc", false, "Invalid Base64 encoded text at offset %tu",
                            static_cast<std::ptrdiff_t>(i + k));
                        return false;
                    }
                }
                if (done)
                {
                    break;
                }
                // Undoes the encoder's split for a group without padding: 19, 22, 5 and 46 become
                // 77, 97 and 110, "Man" again.
                decoded.push_back(static_cast<VQ::u8>((values[0] << 2) | (values[1] >> 4)));
                decoded.push_back(static_cast<VQ::u8>(((values[1] & 0xF) << 4) | (values[2] >> 2)));
                decoded.push_back(static_cast<VQ::u8>(((values[2] & 0x3) << 6) | values[3]));
            }
            out = std::move(decoded);
            return true;
        }
    } // namespace Base64

    bool ToHexDump(const char* in, VQStd::string& out)
    {
        if (!in || in[0] == '\0')
        {
            return false;
        }
        static constexpr char digits[] = "0123456789ABCDEF";
        const std::size_t length = strlen(in);
        // The digits are written into a work buffer so out keeps its own storage.
        IAllocator& allocator = AllocatorInstance<SystemAllocator>::Get();
        // Two digits per byte plus the terminator.
        const std::size_t bufferSize = 2 * length + 1;
        char* buffer = static_cast<char*>(allocator.allocate(bufferSize, 1).GetAddress());
        if (!buffer)
        {
            return false;
        }
        for (std::size_t i = 0; i < length; ++i)
        {
            // Where char is signed, a byte of 128 or above would be negative and its shifted value
            // would index before the digit table. As unsigned, 0xE9 gives 'E' and '9'.
            const unsigned char byte = static_cast<unsigned char>(in[i]);
            buffer[2 * i] = digits[byte >> 4];
            buffer[2 * i + 1] = digits[byte & 0xF];
        }
        buffer[2 * length] = '\0';
        // The explicit length leaves the terminator out of the string. The characters are copied
        // here, so the buffer can be released right after.
        out.assign(buffer, 2 * length);
        allocator.deallocate(buffer);
        return true;
    }

    namespace
    {
        // Only digits and upper-case letters carry a value; every other character counts as 0.
        unsigned HexValue(char c)
        {
            if (c >= '0' && c <= '9')
            {
                return static_cast<unsigned>(c - '0');
            }
            if (c >= 'A' && c <= 'F')
            {
                return static_cast<unsigned>(c - 'A' + 10);
            }
            return 0;
        }
    } // namespace

    bool FromHexDump(const char* in, VQStd::string& out)
    {
        if (!in)
        {
            return false;
        }
        const std::size_t length = strlen(in);
        if (length < 2)
        {
            return false;
        }
        VQStd::string bytes;
        bytes.reserve(length / 2);
        // Stops when fewer than two characters remain, so an odd last character is ignored: "4A4"
        // yields only 'J'.
        for (std::size_t i = 0; i + 1 < length; i += 2)
        {
            const char byte = static_cast<char>((HexValue(in[i]) << 4) | HexValue(in[i + 1]));
            // The decoded bytes are a C string: they end at the first zero byte.
            if (byte == '\0')
            {
                break;
            }
            bytes.push_back(byte);
        }
        out = std::move(bytes);
        return true;
    }

    namespace Json
    {
        VQStd::string& ToEscapedString(VQStd::string& inout)
        {
            // The size is read again on each pass because replacements lengthen the string.
            // Running the function twice escapes the backslashes of the first run again, so call
            // it once per text.
            for (std::size_t i = 0; i < inout.size(); ++i)
            {
                const unsigned char c = static_cast<unsigned char>(inout[i]);
                const char* escape = nullptr;
                switch (c)
                {
                case '\b': escape = "\\b"; break;
                case '\t': escape = "\\t"; break;
                case '\n': escape = "\\n"; break;
                case '\f': escape = "\\f"; break;
                case '\r': escape = "\\r"; break;
                case '"': escape = "\\\""; break;
                case '/': escape = "\\/"; break;
                case '\\': escape = "\\\\"; break;
                default: break;
                }
                char unicode[8];
                if (!escape && c < 32)
                {
                    snprintf(unicode, sizeof(unicode), "\\u%04x", c);
                    escape = unicode;
                }
                if (escape)
                {
                    const std::size_t escapeLength = strlen(escape);
                    inout.replace(i, 1, escape, escapeLength);
                    // Step over what was inserted so it is never escaped again.
                    i += escapeLength - 1;
                }
            }
            return inout;
        }
    } // namespace Json

    namespace Utf8
    {
        bool CheckNonAsciiChar(const VQStd::string& in)
        {
            for (char c : in)
            {
                // Without the cast, a signed char could never reach 128 and the test would always
                // fail.
                if (static_cast<unsigned char>(c) >= 128)
                {
                    return true;
                }
            }
            return false;
        }
    } // namespace Utf8

    namespace NumberFormatting
    {
        int GroupDigits(char* buffer, std::size_t bufferSize, std::size_t decimalPosHint, char digitSeparator,
            char decimalSeparator, int groupingSize, int firstGroupingSize)
        {
            static constexpr std::size_t MaxSeparators = 16;

            VQ_Assert(buffer, "Null string buffer");
            if (!buffer || bufferSize == 0)
            {
                return 0;
            }
            // strnlen stops at bufferSize, so a buffer without a terminator is not read past its
            // end; the fit test below then leaves such a buffer unchanged.
            const std::size_t bufferedLength = strnlen(buffer, bufferSize);
            VQ_Assert(decimalPosHint < bufferSize, "Decimal position %lu cannot be located beyond bufferSize %lu",
                static_cast<unsigned long>(decimalPosHint), static_cast<unsigned long>(bufferSize));
            VQ_Assert(groupingSize > 0, "Grouping size must be a positive integer");
            // After a broken precondition nothing is changed.
            if (decimalPosHint >= bufferSize || groupingSize < 1)
            {
                return static_cast<int>(bufferedLength);
            }

            std::size_t integerEnd = 0;
            std::size_t textLength = 0;
            // A hint past the terminator points at whatever a reused buffer held before: trusting it
            // would group stale characters and report a length beyond the text.
            if (decimalPosHint > 0 && decimalPosHint < bufferSize - 1 && decimalPosHint < bufferedLength
                && buffer[decimalPosHint] == decimalSeparator)
            {
                integerEnd = decimalPosHint;
                textLength = bufferedLength;
            }
            else
            {
                textLength = bufferedLength;
                std::size_t lastDecimal = 0;
                std::size_t lastDigitEnd = 0;
                for (std::size_t i = 1; i < textLength; ++i)
                {
                    if (buffer[i] == decimalSeparator)
                    {
                        lastDecimal = i;
                    }
                    else if (buffer[i] >= '0' && buffer[i] <= '9')
                    {
                        lastDigitEnd = i + 1;
                    }
                }
                // The last decimal separator ends the integer part. Without one, the end of the
                // last digit does, so a suffix is kept out of the grouping: "1234 km" ends at 4.
                integerEnd = lastDecimal ? lastDecimal : lastDigitEnd;
                if (integerEnd == 0)
                {
                    return static_cast<int>(textLength);
                }
            }

            // Counts back from the end of the integer part to the first non-digit, so a sign or
            // other prefix is never grouped.
            std::size_t digitCount = 0;
            while (digitCount < integerEnd && buffer[integerEnd - 1 - digitCount] >= '0' && buffer[integerEnd - 1 - digitCount] <= '9')
            {
                ++digitCount;
            }
            const std::size_t firstGroup = static_cast<std::size_t>(firstGroupingSize < 1 ? groupingSize : firstGroupingSize);
            const std::size_t group = static_cast<std::size_t>(groupingSize);
            // One separator follows the first group, then one more for each further group that
            // still has a digit to its left. With groups of three, 6 digits need 1 + 2 / 3 = 1 and
            // 7 digits need 1 + 3 / 3 = 2.
            std::size_t separators = digitCount > firstGroup ? 1 + (digitCount - firstGroup - 1) / group : 0;
            // At the cap, the leftmost digits stay together without separators.
            if (separators > MaxSeparators)
            {
                separators = MaxSeparators;
            }
            // The grown text and its terminator must fit; otherwise the buffer stays as it was.
            if (separators == 0 || textLength + separators >= bufferSize)
            {
                return static_cast<int>(textLength);
            }

            // Moves the tail first, terminator included, to open the gap; the ranges may overlap,
            // hence memmove. For "-1234567.89" the four characters from index 8 go to index 10.
            memmove(buffer + integerEnd + separators, buffer + integerEnd, textLength - integerEnd + 1);
            std::size_t read = integerEnd;
            std::size_t write = integerEnd + separators;
            std::size_t placed = 0;
            std::size_t digitsInGroup = 0;
            std::size_t groupLimit = firstGroup;
            // Copies from right to left, with write ahead of read by the separators still to
            // place, so no unread digit is overwritten. In "-1234567.89" both meet at index 2
            // after the second separator; "-1" is already in place and the result is
            // "-1,234,567.89".
            while (placed < separators)
            {
                buffer[--write] = buffer[--read];
                if (++digitsInGroup == groupLimit)
                {
                    buffer[--write] = digitSeparator;
                    ++placed;
                    digitsInGroup = 0;
                    // Only the rightmost group uses the first size. With sizes 3 and then 2,
                    // "1234567" becomes "12,34,567".
                    groupLimit = group;
                }
            }
            return static_cast<int>(textLength + separators);
        }
    } // namespace NumberFormatting
} // namespace VQ::StringFunc
