/*
 * Converts an enum between its in-memory integer, a binary stream and decimal text. The
 * conversions go through an 8-byte local buffer of which the first m_width bytes count, so byte
 * swapping never touches the enum object itself. Text is parsed at 64 bits and checked against the
 * enum's range before it is cut to the width. DataToText and TextToData rely on a little-endian
 * host, where the low-order bytes of a 64-bit value come first.
 */
#include <VqCore/Serialization/SerializeContextEnum.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/NumberConversion.h>
#include <VqCore/Serialization/PrimitiveSerializerClasses.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace VQ::Serialize
{
    namespace
    {
        void Reverse(unsigned char* bytes, std::size_t width)
        {
            std::reverse(bytes, bytes + width);
        }

        //! The whole text as a base-10 number, as the bits of a value of the width, and nothing otherwise: no
        //! digits, anything after them, a negative number when unsigned or one past the width's range would
        //! each load as another enumerator.
        std::optional<u64> ParseInWidth(const char* text, std::size_t width, bool isSigned)
        {
            const unsigned bits = static_cast<unsigned>(width * 8);
            const std::string_view whole = PrimitiveSerialization::TrimmedText(text);
            if (isSigned)
            {
                const NumberConversion::Checked<long long> value = NumberConversion::ParseInteger<long long>(whole);
                // One signed byte gives (1 << 7) - 1 = 127, and the lower bound below becomes -127
                // - 1 = -128; written that way it does not overflow at 64 bits either.
                const long long largest = bits >= 64 ? std::numeric_limits<long long>::max() : static_cast<long long>((u64{ 1 } << (bits - 1)) - 1);
                if (!value || value.GetValue() > largest || value.GetValue() < -largest - 1)
                {
                    return std::nullopt;
                }
                // A negative number keeps its sign bits: -1 becomes 64 set bits, and its low bytes
                // are still -1 at the enum's width.
                return static_cast<u64>(value.GetValue());
            }
            const NumberConversion::Checked<unsigned long long> value = NumberConversion::ParseInteger<unsigned long long>(whole);
            // Shifting a 64-bit value by 64 is undefined, so 8 bytes take the type's maximum; one
            // byte gives 256 - 1 = 255.
            const u64 largest = bits >= 64 ? std::numeric_limits<u64>::max() : (u64{ 1 } << bits) - 1;
            if (!value || value.GetValue() > largest)
            {
                return std::nullopt;
            }
            return value.GetValue();
        }
    } // namespace

    // The width is capped at 8, since the methods copy m_width bytes into buffers of sizeof(u64).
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
        // classPtr is written last, so the enum keeps its old value when the stream is too short
        // or the read falls short.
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
            // For one byte holding 0xFF the shift is 56: the byte moves to the top, and the shift
            // back fills with its sign, giving -1 rather than 255.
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
        // The length from snprintf leaves out the terminating null, so the stream gets the digits
        // alone.
        return length > 0 ? static_cast<std::size_t>(out.Write(static_cast<IO::SizeType>(length), text)) : 0;
    }

    std::size_t EnumSerializer::TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool isDataBigEndian)
    {
        VQ_Assert(textVersion == 0, "Unknown enum version!");
        // The text is printed with %s on failure, which must not receive a null pointer.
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
        // The low-order bytes come first, so the leading m_width bytes are the value at the enum's
        // width: 258 in two bytes is 02 01, and 01 02 after the swap.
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
