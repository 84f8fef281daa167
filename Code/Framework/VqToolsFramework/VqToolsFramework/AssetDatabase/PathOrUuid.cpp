#include <VqToolsFramework/AssetDatabase/PathOrUuid.h>

namespace VqToolsFramework::AssetDatabase
{
    namespace
    {
        constexpr VQ::u64 HashOffset = 0x9E3779B9ull;

        VQStd::string UuidDigits(const VQ::Uuid& uuid)
        {
            static constexpr char Digits[] = "0123456789ABCDEF";
            VQStd::string text;
            text.reserve(32);
            for (VQ::u8 byte : uuid.m_data)
            {
                text.push_back(Digits[byte >> 4]);
                text.push_back(Digits[byte & 0xF]);
            }
            return text;
        }
    } // namespace

    PathOrUuid::PathOrUuid(VQStd::string path)
        : m_text(std::move(path))
    {
    }

    PathOrUuid::PathOrUuid(const char* path)
        : m_text(path ? path : "")
    {
    }

    PathOrUuid::PathOrUuid(const VQ::Uuid& uuid)
        : m_uuid(uuid)
        , m_text(UuidDigits(uuid))
    {
    }

    PathOrUuid PathOrUuid::Create(const VQStd::string& text)
    {
        const VQ::Uuid uuid = VQ::Uuid::CreateStringSkipWarnings(text, true);
        return uuid.IsNull() ? PathOrUuid(text) : PathOrUuid(uuid);
    }

    bool PathOrUuid::operator==(const PathOrUuid& other) const
    {
        if (IsUuid() != other.IsUuid())
        {
            return false;
        }
        return IsUuid() ? m_uuid == other.m_uuid : m_text == other.m_text;
    }

    std::size_t PathOrUuid::Hash() const
    {
        if (IsUuid())
        {
            return static_cast<std::size_t>(m_uuid.GetHash() + HashOffset);
        }
        VQ::u64 hash = 0xCBF29CE484222325ull;
        for (char c : m_text)
        {
            // Each byte is sign-extended before it is mixed in, as stored hashes expect.
            hash ^= static_cast<VQ::u64>(static_cast<VQ::s64>(static_cast<signed char>(c)));
            hash *= 0x100000001B3ull;
        }
        return static_cast<std::size_t>(hash + HashOffset);
    }
} // namespace VqToolsFramework::AssetDatabase
