/*
 * Compares and hashes specialization constants over the same four fields, so that equal constants
 * hash alike. The hash is a chain, each word seeded with the result so far.
 */
#include <Lumora/RHI/SpecializationConstant.h>

namespace VQ::RHI
{
    namespace
    {
        HashValue64 HashWord(uint32_t word, HashValue64 seed)
        {
            return VQ::TypeHash64(reinterpret_cast<const u8*>(&word), sizeof(word), seed);
        }
    } // namespace

    bool SpecializationConstant::operator==(const SpecializationConstant& other) const
    {
        return m_id == other.m_id && m_value == other.m_value && m_type == other.m_type && m_name == other.m_name;
    }

    HashValue64 SpecializationConstant::GetHash() const
    {
        HashValue64 hash = HashWord(m_value, 0);
        // Only the low 32 bits of the name's hash go in.
        hash = HashWord(static_cast<uint32_t>(m_name.GetHash()), hash);
        hash = HashWord(m_id, hash);
        return HashWord(m_type, hash);
    }
} // namespace VQ::RHI
