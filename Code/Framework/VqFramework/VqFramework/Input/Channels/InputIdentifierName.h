#pragma once
// The short name inside every input identifier, kept inline with the CRC-32 of
// its lower-cased text so that identifier tables are compile-time constants and
// comparisons mostly touch only the CRC (the text only decides between names that share one). The CRC agrees bit for bit with VQ::Crc32 over
// the same text with case folding; it is computed here because that class cannot
// hash at compile time.

#include <VqCore/StringFunc/AsciiCase.h>
#include <VqCore/base.h>

#include <cstddef>

namespace VqFramework::Internal
{
    constexpr VQ::u32 LowerCaseCrc32(const char* text, std::size_t length)
    {
        VQ::u32 crc = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < length; ++i)
        {
            crc ^= static_cast<unsigned char>(VQ::StringFunc::Ascii::ToLower(text[i]));
            for (int bit = 0; bit < 8; ++bit)
            {
                crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
            }
        }
        return length == 0 ? 0u : ~crc;
    }

    //! At most `MaxLength` characters of a name (longer names are cut silently) and their CRC.
    class InputIdentifierName
    {
    public:
        static constexpr std::size_t MaxLength = 64;

        constexpr InputIdentifierName() = default;
        constexpr explicit InputIdentifierName(const char* name)
        {
            if (!name)
            {
                return;
            }
            std::size_t length = 0;
            while (length < MaxLength && name[length] != '\0')
            {
                m_text[length] = name[length];
                ++length;
            }
            m_length = static_cast<VQ::u8>(length);
            m_crc = LowerCaseCrc32(m_text, length);
        }

        constexpr const char* GetText() const { return m_text; }
        constexpr std::size_t GetLength() const { return m_length; }
        constexpr VQ::u32 GetCrc() const { return m_crc; }

        //! Orders by CRC, then, for names that share a CRC, by their case-folded text: the CRC alone would make
        //! two different names one identifier. Below 0, 0 or above 0, as the other name sorts.
        constexpr int Compare(const InputIdentifierName& other) const
        {
            if (m_crc != other.m_crc)
            {
                return m_crc < other.m_crc ? -1 : 1;
            }
            for (std::size_t i = 0; i < m_length && i < other.m_length; ++i)
            {
                const unsigned char mine = Folded(m_text[i]);
                const unsigned char theirs = Folded(other.m_text[i]);
                if (mine != theirs)
                {
                    return mine < theirs ? -1 : 1;
                }
            }
            return m_length == other.m_length ? 0 : (m_length < other.m_length ? -1 : 1);
        }

    private:
        static constexpr unsigned char Folded(char c) { return static_cast<unsigned char>(VQ::StringFunc::Ascii::ToLower(c)); }

        char m_text[MaxLength + 1] = {};
        VQ::u8 m_length = 0;
        VQ::u32 m_crc = 0;
    };
} // namespace VqFramework::Internal
