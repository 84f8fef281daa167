/*
 * Decodes UTF-8 strictly, one character at a time, and uses that to turn raw file names into text
 * a UTF-8 stage can hold. validUtf8FileName and fileNameWithin walk a name the same way:
 * utf8SequenceLength gives the step, and a result of 0 means one stray byte, passed over singly.
 * fileNameWithin must count a stray byte at the size validUtf8FileName writes it, so the two
 * change together.
 */
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>

#include <VqCore/Math/Crc.h>

#include <cstdio>

namespace mujoco
{
    std::size_t utf8SequenceLength(const std::string& text, std::size_t at, char32_t& code)
    {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const unsigned char lead = byte(at);
        std::size_t count = 0;
        if (lead < 0x80)
        {
            code = lead;
            return 1;
        }
        // Leads C0 and C1 could only begin overlong two-byte forms, so they leave count at 0, as
        // do stray continuation bytes and F5 and above.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            count = 2;
            code = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            count = 3;
            code = lead & 0x0F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            count = 4;
            code = lead & 0x07;
        }
        // This has to come before the loop, which reads count - 1 bytes past the lead without
        // looking at the size again.
        if (count == 0 || at + count > text.size())
        {
            return 0;
        }
        for (std::size_t i = 1; i < count; ++i)
        {
            if ((byte(at + i) & 0xC0) != 0x80)
            {
                return 0;
            }
            code = (code << 6) | (byte(at + i) & 0x3F);
        }
        // The table is indexed by count and holds the least code point that needs that many bytes.
        // E0 80 AF decodes to 0x2F, which is below 0x800, so it is refused as overlong.
        const char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[count] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        {
            return 0;
        }
        return count;
    }

    std::string validUtf8FileName(const std::string& name)
    {
        std::string valid;
        valid.reserve(name.size());
        for (std::size_t at = 0; at < name.size();)
        {
            char32_t code = 0;
            if (const std::size_t length = utf8SequenceLength(name, at, code); length > 0)
            {
                valid.append(name, at, length);
                at += length;
                continue;
            }
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "_x%02X", static_cast<unsigned>(static_cast<unsigned char>(name[at])));
            valid += escaped;
            ++at;
        }
        return valid;
    }

    std::string fileNameWithin(const std::string& name, std::size_t maxBytes)
    {
        constexpr std::size_t HashBytes = 9; // "_" and eight digits
        std::size_t written = 0;
        std::size_t cut = 0;
        for (std::size_t at = 0; at < name.size();)
        {
            char32_t code = 0;
            const std::size_t length = utf8SequenceLength(name, at, code);
            // A stray byte is written as "_x" and two digits.
            written += length > 0 ? length : 4;
            at += length > 0 ? length : 1;
            // cut ends on a character boundary and stops moving once the hash would no longer fit.
            // With maxBytes 16 and twenty ASCII letters, cut is 7 and the result has 7 + 9 = 16
            // bytes. The subtraction is unsigned, so maxBytes must not be below 9.
            if (written <= maxBytes - HashBytes)
            {
                cut = at;
            }
        }
        if (written <= maxBytes)
        {
            return name;
        }
        char hash[HashBytes + 1];
        std::snprintf(hash, sizeof hash, "_%08x", static_cast<unsigned>(VQ::Crc32(name.data(), name.size())));
        return name.substr(0, cut) + hash;
    }

    std::filesystem::path withValidUtf8FileName(const std::filesystem::path& path)
    {
        return path.parent_path() / validUtf8FileName(path.filename().string());
    }
} // namespace mujoco
