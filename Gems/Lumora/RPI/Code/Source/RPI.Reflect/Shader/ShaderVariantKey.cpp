/*
 * Splits shader variant keys into 32-bit words, rebuilds them, and gives variant ids their
 * equality and order. An id pairs a key with a mask, and key bits outside the mask have no say in
 * any comparison. The ordering operators go through one three-way comparison, which looks at the
 * masks before the masked keys. Equality follows the same rule, so ids that compare equal are
 * neither less nor greater than each other.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderVariantKey.h>

#include "ShaderScriptAttributes.h"

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    // Word 0 is the lowest 32 bits. The mask is applied before to_ulong because that call cannot
    // represent a key with bits set beyond an unsigned long.
    uint32_t GetShaderVariantKeyWord(const ShaderVariantKey& key, uint32_t word)
    {
        static const ShaderVariantKey s_wordMask(0xFFFFFFFFull);
        return static_cast<uint32_t>(((key >> (word * 32)) & s_wordMask).to_ulong());
    }

    ShaderVariantKey MakeShaderVariantKey(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3)
    {
        // Built from the top word down: word3 is shifted three times and ends at bit 96, while
        // word0 is merged last and stays at bit 0. Reading word n back gives the argument of the
        // same number.
        ShaderVariantKey key(word3);
        key = (key << 32) | ShaderVariantKey(word2);
        key = (key << 32) | ShaderVariantKey(word1);
        key = (key << 32) | ShaderVariantKey(word0);
        return key;
    }

    void ShaderVariantId::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderVariantId>()->Version(0)->Field("Key", &ShaderVariantId::m_key)->Field("Mask", &ShaderVariantId::m_mask);
        }
        else if (auto* behaviorContext = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            auto id = behaviorContext->Class<ShaderVariantId>();
            Internal::ShaderScriptClass(id);
            id->Method("Equal", &ShaderVariantId::operator==)
                ->Attribute(VQ::Script::Attributes::Operator, VQ::Script::Attributes::OperatorType::Equal)
                ->Method("IsEmpty", &ShaderVariantId::IsEmpty);
        }
    }

    int ShaderVariantKeyComparator::CompareLargeKey(const ShaderVariantKey& lhs, const ShaderVariantKey& rhs)
    {
        // The highest word that differs decides. With word 1 holding 1 against 0, the result is 1
        // even if word 0 is 0 against 0xFFFFFFFF. The counter is signed so that the loop can end
        // below zero.
        for (int word = ShaderVariantKeyWordCount - 1; word >= 0; --word)
        {
            const uint32_t a = GetShaderVariantKeyWord(lhs, word);
            const uint32_t b = GetShaderVariantKeyWord(rhs, word);
            if (a != b)
            {
                return a < b ? -1 : 1;
            }
        }
        return 0;
    }

    namespace
    {
        // Packs the two low words into one integer; the upper words do not reach the result, so
        // callers must pass keys that leave them zero.
        uint64_t ToSmallKey(const ShaderVariantKey& key)
        {
            VQ_Assert(GetShaderVariantKeyWord(key, 2) == 0 && GetShaderVariantKeyWord(key, 3) == 0, "high-order words should be zero");
            return (static_cast<uint64_t>(GetShaderVariantKeyWord(key, 1)) << 32) | GetShaderVariantKeyWord(key, 0);
        }
    } // namespace

    int ShaderVariantKeyComparator::CompareSmallKey(const ShaderVariantKey& lhs, const ShaderVariantKey& rhs)
    {
        const uint64_t a = ToSmallKey(lhs);
        const uint64_t b = ToSmallKey(rhs);
        // Compared rather than subtracted, since a 64-bit difference need not fit an int.
        return a < b ? -1 : (a == b ? 0 : 1);
    }

    int ShaderVariantIdComparator::Compare(const ShaderVariantId& lhs, const ShaderVariantId& rhs)
    {
        // Ids with different masks are ordered by mask alone, whatever their keys hold. With both
        // masks 0b01, keys 0b01 and 0b11 both reduce to 0b01 and compare equal.
        if (const int byMask = ShaderVariantKeyComparator::CompareLargeKey(lhs.m_mask, rhs.m_mask); byMask != 0)
        {
            return byMask;
        }
        return ShaderVariantKeyComparator::CompareLargeKey(lhs.m_key & lhs.m_mask, rhs.m_key & rhs.m_mask);
    }

    bool ShaderVariantId::operator==(const ShaderVariantId& other) const
    {
        return m_mask == other.m_mask && (m_key & m_mask) == (other.m_key & other.m_mask);
    }

    bool ShaderVariantId::operator<(const ShaderVariantId& other) const { return ShaderVariantIdComparator::Compare(*this, other) < 0; }
    bool ShaderVariantId::operator>(const ShaderVariantId& other) const { return ShaderVariantIdComparator::Compare(*this, other) > 0; }
    bool ShaderVariantId::operator<=(const ShaderVariantId& other) const { return ShaderVariantIdComparator::Compare(*this, other) <= 0; }
    bool ShaderVariantId::operator>=(const ShaderVariantId& other) const { return ShaderVariantIdComparator::Compare(*this, other) >= 0; }
} // namespace VQ::RPI
