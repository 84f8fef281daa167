#include <VqToolsFramework/AssetDatabase/PathOrUuid.h>

#include <VqCore/Utils/HashCombine.h>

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
        return static_cast<std::size_t>(VQ::Fnv1a64SignExtended(std::string_view(m_text.data(), m_text.size())) + HashOffset);
    }
} // namespace VqToolsFramework::AssetDatabase
