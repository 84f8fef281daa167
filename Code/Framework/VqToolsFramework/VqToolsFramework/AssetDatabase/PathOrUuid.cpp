/*
 * Holds one value that is either a uuid or a path, and gives it equality and a hash that agree
 * with each other. Create decides the kind from text: the shape check runs first, then the parser,
 * and whatever fails either step is kept unchanged as a path. The kind is not stored separately;
 * it follows from whether m_uuid is null, so the path constructors leave that member at its
 * default.
 */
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
                // High half first, so byte 0xA7 becomes "A7" and sixteen bytes fill the 32
                // reserved characters.
                text.push_back(Digits[byte >> 4]);
                text.push_back(Digits[byte & 0xF]);
            }
            return text;
        }

        //! Whether the text is a uuid written whole: 32 hexadecimal digits, or 8-4-4-4-12 with dashes,
        //! either inside braces or not, and nothing else. The uuid parser reads any text of that length,
        //! taking a character that is no digit for one, so a path of 32 to 38 characters would become a uuid.
        bool IsWholeUuidText(VQStd::string_view text)
        {
            if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
            {
                // Braces come off before the length test, so 34 and 38 characters become 32 and
                // 36.
                text = text.substr(1, text.size() - 2);
            }
            const bool dashed = text.size() == 36;
            if (!dashed && text.size() != 32)
            {
                return false;
            }
            for (std::size_t i = 0; i < text.size(); ++i)
            {
                // Dashes follow groups of 8, 4, 4 and 4 digits, hence 8, 8+1+4=13, 18 and 23.
                const bool dashPlace = dashed && (i == 8 || i == 13 || i == 18 || i == 23);
                const char c = text[i];
                const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                if (dashPlace ? c != '-' : !hex)
                {
                    return false;
                }
            }
            return true;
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
        if (!IsWholeUuidText(text))
        {
            return PathOrUuid(text);
        }
        const VQ::Uuid uuid = VQ::Uuid::CreateStringSkipWarnings(text, true);
        // A null result must stay a path, since IsUuid could not recognise it as a uuid.
        return uuid.IsNull() ? PathOrUuid(text) : PathOrUuid(uuid);
    }

    bool PathOrUuid::operator==(const PathOrUuid& other) const
    {
        // A path spelling out the same digits as a uuid has equal text but is still a different
        // value.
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
