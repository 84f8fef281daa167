#pragma once
// The value an attachment is cleared to. All members are stored whatever the
// type says, and the hash reads the record's 44 bytes raw, so every creator
// starts from the all-zero record.

#include <Lumora/RHI.Reflect/Base.h>

#include <array>

namespace VQ::RHI
{
    struct ClearDepthStencil
    {
        VQ_TYPE_INFO(ClearDepthStencil, "{CDD1AA45-DDBC-452E-92BF-BAD140A668E0}")
        static void Reflect(VQ::ReflectContext* context);

        float m_depth = 0.0f;
        uint8_t m_stencil = 0;
    };

    enum class ClearValueType : uint32_t
    {
        Vector4Float = 0,
        Vector4Uint,
        DepthStencil
    };
    VQ_RHI_ENUM_TYPE_INFO(ClearValueType, "ClearValueType", "{EBA6E553-1FAE-47FC-9329-15DED520AEDC}")

    struct ClearValue
    {
        VQ_TYPE_INFO(ClearValue, "{A64F14AC-3012-4FD6-9224-4CD046EFF2E2}")
        //! Reflects ClearDepthStencil and ClearValueType first.
        static void Reflect(VQ::ReflectContext* context);

        //! The all-zero value, of type Vector4Float.
        ClearValue();

        static ClearValue CreateVector4Float(float x, float y, float z, float w);
        static ClearValue CreateVector4Uint(uint32_t x, uint32_t y, uint32_t z, uint32_t w);
        static ClearValue CreateDepth(float depth);
        static ClearValue CreateStencil(uint8_t stencil);
        static ClearValue CreateDepthStencil(float depth, uint8_t stencil);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        //! All members whatever the type; depth and floats within single-precision epsilon.
        bool operator==(const ClearValue& other) const;
        bool operator!=(const ClearValue& other) const { return !(*this == other); }

        ClearValueType m_type;
        ClearDepthStencil m_depthStencil;
        std::array<float, 4> m_vector4Float;
        std::array<uint32_t, 4> m_vector4Uint;
    };
    static_assert(sizeof(ClearValue) == 44, "the hash reads the record's bytes");
} // namespace VQ::RHI
