#include <VqCore/Serialization/SerializeContextEnum.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace VQ::Serialize
{
    namespace
    {
        void Reverse(unsigned char* bytes, std::size_t width)
        {
            std::reverse(bytes, bytes + width);
        }

        //! The base-10 number at the start of the text as the bits of a value of the width, and nothing for a
        //! number past that width's range: a negative one when unsigned, or one the wide conversion saturated.
        std::optional<u64> ParseInWidth(const char* text, std::size_t width, bool isSigned)
        {
            const unsigned bits = static_cast<unsigned>(width * 8);
            errno = 0;
            if (isSigned)
            {
                const long long value = std::strtoll(text, nullptr, 10);
                const long long largest = bits >= 64 ? std::numeric_limits<long long>::max() : static_cast<long long>((u64{ 1 } << (bits - 1)) - 1);
                if (errno == ERANGE || value > largest || value < -largest - 1)
                {
                    return std::nullopt;
                }
                return static_cast<u64>(value);
            }
            const unsigned long long value = std::strtoull(text, nullptr, 10);
            const char* first = text;
            while (std::isspace(static_cast<unsigned char>(*first)))
            {
                ++first;
            }
            // strtoull takes a minus sign and negates in unsigned arithmetic.
            const bool negative = *first == '-' && value != 0;
            const u64 largest = bits >= 64 ? std::numeric_limits<u64>::max() : (u64{ 1 } << bits) - 1;
            if (errno == ERANGE || negative || value > largest)
            {
                return std::nullopt;
            }
            return value;
        }
    } // namespace

    EnumSerializer::EnumSerializer(std::size_t width, bool isSigned)
        : m_width(std::min<std::size_t>(width, sizeof(u64)))
        , m_isSigned(isSigned)
    {
    }

    std::size_t EnumSerializer::Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian)
    {
        unsigned char bytes[sizeof(u64)];
        std::memcpy(bytes, classPtr, m_width);
        if (isDataBigEndian)
        {
            Reverse(bytes, m_width);
        }
        return static_cast<std::size_t>(stream.Write(m_width, bytes));
    }

    bool EnumSerializer::Load(void* classPtr, IO::GenericStream& stream, unsigned int, bool isDataBigEndian)
    {
        if (stream.GetLength() < m_width)
        {
            return false;
        }
        unsigned char bytes[sizeof(u64)];
        if (stream.Read(m_width, bytes) != m_width)
        {
            return false;
        }
        if (isDataBigEndian)
        {
            Reverse(bytes, m_width);
        }
        std::memcpy(classPtr, bytes, m_width);
        return true;
    }

    std::size_t EnumSerializer::DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian)
    {
        VQ_Assert(in.GetLength() == m_width, "Invalid data size");
        unsigned char bytes[sizeof(u64)] = {};
        in.Read(m_width, bytes);
        if (isDataBigEndian)
        {
            Reverse(bytes, m_width);
        }
        u64 raw = 0;
        std::memcpy(&raw, bytes, m_width); // little-endian host: the low-order bytes
        char text[32];
        int length = 0;
        if (m_isSigned)
        {
            const unsigned shift = static_cast<unsigned>((sizeof(u64) - m_width) * 8);
            const s64 value = static_cast<s64>(raw << shift) >> shift; // sign-extend
            length = m_width > 4 ? std::snprintf(text, sizeof(text), "%" PRId64, value)
                                 : std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
        }
        else
        {
            length = m_width > 4 ? std::snprintf(text, sizeof(text), "%" PRIu64, raw)
                                 : std::snprintf(text, sizeof(text), "%u", static_cast<unsigned int>(raw));
        }
        return length > 0 ? static_cast<std::size_t>(out.Write(static_cast<IO::SizeType>(length), text)) : 0;
    }

    std::size_t EnumSerializer::TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool isDataBigEndian)
    {
        VQ_Assert(textVersion == 0, "Unknown enum version!");
        const char* input = text ? text : "";
        const std::optional<u64> parsed = ParseInWidth(input, m_width, m_isSigned);
        if (!parsed)
        {
            // Cut to the enum's width, the number would load as another enumerator; nothing is written,
            // so the load of the element fails.
            VQ_Error("Serialization", false, "The text '%s' is no value of a %d-byte enum", input, static_cast<int>(m_width));
            return 0;
        }
        const u64 raw = *parsed;
        unsigned char bytes[sizeof(u64)];
        std::memcpy(bytes, &raw, sizeof(u64));
        if (isDataBigEndian)
        {
            Reverse(bytes, m_width);
        }
        return static_cast<std::size_t>(stream.Write(m_width, bytes));
    }

    bool EnumSerializer::CompareValueData(const void* lhs, const void* rhs)
    {
        return std::memcmp(lhs, rhs, m_width) == 0;
    }
} // namespace VQ::Serialize
