/*
 * Stores a Uuid as its raw bytes and converts between those bytes and text for the object stream.
 * Load and DataToText read into a local value and give up on a short read, and TextToData is the
 * way back from text. The class holds no data of its own, so one shared instance serves its users.
 */
#include <VqCore/Math/MathScriptHelpers.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Uuid.h>

#include <cstring>

namespace VQ
{
    std::size_t UuidSerializer::Save(const void* classPtr, IO::GenericStream& stream, bool)
    {
        // The bytes go out in stored order, which is why the endianness flag is left unnamed and
        // unused. The result is the count the stream accepted.
        return static_cast<std::size_t>(stream.Write(sizeof(Uuid::m_data), static_cast<const Uuid*>(classPtr)->m_data));
    }

    bool UuidSerializer::Load(void* classPtr, IO::GenericStream& stream, unsigned int, bool)
    {
        if (stream.GetLength() < sizeof(Uuid::m_data))
        {
            return false;
        }
        // The length is the stream's total, not what is left after its position:
        // read aside so that a short read leaves the identifier whole.
        Uuid value;
        if (stream.Read(sizeof(value.m_data), value.m_data) != sizeof(value.m_data))
        {
            return false;
        }
        *static_cast<Uuid*>(classPtr) = value;
        return true;
    }

    std::size_t UuidSerializer::DataToText(IO::GenericStream& in, IO::GenericStream& out, bool)
    {
        Uuid value;
        if (in.GetLength() < sizeof(value.m_data) || in.Read(sizeof(value.m_data), value.m_data) != sizeof(value.m_data))
        {
            return 0;
        }
        char text[Uuid::MaxStringBuffer];
        const std::size_t length = value.ToCharBuffer(text, sizeof(text));
        return static_cast<std::size_t>(out.Write(length, text));
    }

    std::size_t UuidSerializer::TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool)
    {
        VQ_Assert(textVersion == 0, "Unknown char, short, int version");
        // A null text becomes an empty view, since building a string_view from a null pointer is
        // undefined.
        const Uuid value = Uuid::CreateString(text ? std::string_view(text) : std::string_view());
        // Rewinds first, so the bytes replace what the stream has at its start instead of being
        // appended.
        stream.Seek(0, IO::GenericStream::SeekMode::Begin);
        return static_cast<std::size_t>(stream.Write(sizeof(value.m_data), value.m_data));
    }

    bool UuidSerializer::CompareValueData(const void* lhs, const void* rhs)
    {
        return *static_cast<const Uuid*>(lhs) == *static_cast<const Uuid*>(rhs);
    }

    UuidSerializer& UuidSerializer::GetInstance()
    {
        static UuidSerializer s_instance;
        return s_instance;
    }
} // namespace VQ
