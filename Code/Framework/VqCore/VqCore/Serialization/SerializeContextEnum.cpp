#include <VqCore/Serialization/SerializeContextEnum.h>

#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VQ::Serialize
{
    namespace
    {
        void Reverse(unsigned char* bytes, std::size_t width)
        {
            std::reverse(bytes, bytes + width);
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
        const u64 raw = m_isSigned ? static_cast<u64>(std::strtoll(input, nullptr, 10)) : std::strtoull(input, nullptr, 10);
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
