#pragma once
// A shader variant is addressed by a fixed 128-bit key of packed option
// values and a mask of the bits that carry a value. Keys are read as four
// 32-bit words (bit n in word n/32, bit n%32); ordering compares the words
// from the most significant down so that ids sort and search the same way
// everywhere. Bits of a key outside its mask carry no meaning and never take
// part in equality or order.

#include <Lumora/RHI.Reflect/Handle.h>

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RPI
{
    inline constexpr uint32_t ShaderVariantKeyBitCount = 128;
    inline constexpr uint32_t ShaderVariantKeyWordCount = ShaderVariantKeyBitCount / 32;

    using ShaderVariantKey = VQStd::bitset<ShaderVariantKeyBitCount>;

    //! Identifier of a baked variant that stays fixed across rebuilds: 0 is the root variant.
    using ShaderVariantStableId = VQ::RHI::Handle<uint32_t, struct ShaderVariantId>;
    inline constexpr ShaderVariantStableId RootShaderVariantStableId{ 0u };

    //! Word `word` (0 to 3) of the key, as an unsigned number.
    uint32_t GetShaderVariantKeyWord(const ShaderVariantKey& key, uint32_t word);
    //! The key whose words are given least significant first.
    ShaderVariantKey MakeShaderVariantKey(uint32_t word0, uint32_t word1 = 0, uint32_t word2 = 0, uint32_t word3 = 0);

    struct ShaderVariantId
    {
        VQ_TYPE_INFO(ShaderVariantId, "{27B1FEC2-8C8A-47D7-A034-6609FA092B34}")

        static void Reflect(VQ::ReflectContext* context);

        ShaderVariantId() = default;
        ShaderVariantId(const ShaderVariantKey& key, const ShaderVariantKey& mask)
            : m_key(key)
            , m_mask(mask)
        {
        }
        virtual ~ShaderVariantId() = default;
        ShaderVariantId(const ShaderVariantId&) = default;
        ShaderVariantId& operator=(const ShaderVariantId&) = default;

        bool operator==(const ShaderVariantId& other) const;
        bool operator!=(const ShaderVariantId& other) const { return !(*this == other); }
        bool operator<(const ShaderVariantId& other) const;
        bool operator>(const ShaderVariantId& other) const;
        bool operator<=(const ShaderVariantId& other) const;
        bool operator>=(const ShaderVariantId& other) const;

        //! No option has a value.
        bool IsEmpty() const { return m_mask.none(); }
        void Reset()
        {
            m_key.reset();
            m_mask.reset();
        }

        ShaderVariantKey m_key;
        ShaderVariantKey m_mask;
    };

    //! Orders ids by mask first, then by masked key.
    struct ShaderVariantIdComparator
    {
        //! −1, 0 or 1.
        static int Compare(const ShaderVariantId& lhs, const ShaderVariantId& rhs);
        bool operator()(const ShaderVariantId& lhs, const ShaderVariantId& rhs) const { return Compare(lhs, rhs) < 0; }
    };

    //! Orders bare keys, word 3 down to word 0.
    struct ShaderVariantKeyComparator
    {
        static int Compare(const ShaderVariantKey& lhs, const ShaderVariantKey& rhs) { return CompareLargeKey(lhs, rhs); }
        static int CompareLargeKey(const ShaderVariantKey& lhs, const ShaderVariantKey& rhs);
        //! Keys whose upper 64 bits are zero, compared as 64-bit numbers; asserts otherwise.
        static int CompareSmallKey(const ShaderVariantKey& lhs, const ShaderVariantKey& rhs);
        bool operator()(const ShaderVariantKey& lhs, const ShaderVariantKey& rhs) const { return CompareLargeKey(lhs, rhs) < 0; }
    };
} // namespace VQ::RPI
