#pragma once
// How a shader samples a texture: anisotropy, filters, reduction, comparison,
// addressing outside 0 to 1, mipmap range and bias, and the border colour.
// Static samplers hash it by its bytes, so every byte belongs to a field.

#include <Lumora/RHI.Reflect/RenderStateEnums.h>

namespace VQ::RHI
{
    struct SamplerState
    {
        VQ_TYPE_INFO(SamplerState, "{03CF3A01-8C2B-4A65-8781-6C25CFF0475F}")
        //! The sampler enums are reflected by ReflectSamplerStateEnums.
        static void Reflect(VQ::ReflectContext* context);

        //! Filtering for minification and magnification, for mipmaps, one address mode for all axes, and a border.
        static SamplerState Create(FilterMode filterMinMag, FilterMode filterMip, AddressMode addressMode,
            BorderColor borderColor = BorderColor::TransparentBlack);
        static SamplerState CreateAnisotropic(uint32_t anisotropyMax, AddressMode addressMode);

        //! Floats compare as floats: 0.0 equals -0.0, a NaN equals nothing.
        bool operator==(const SamplerState& other) const;
        bool operator!=(const SamplerState& other) const { return !(*this == other); }

        HashValue64 GetHash(HashValue64 seed = 0) const;

        uint32_t m_anisotropyMax = 1;
        uint32_t m_anisotropyEnable = 0;
        FilterMode m_filterMin = FilterMode::Point;
        FilterMode m_filterMag = FilterMode::Point;
        FilterMode m_filterMip = FilterMode::Point;
        ReductionType m_reductionType = ReductionType::Filter;
        ComparisonFunc m_comparisonFunc = ComparisonFunc::Always;
        AddressMode m_addressU = AddressMode::Wrap;
        AddressMode m_addressV = AddressMode::Wrap;
        AddressMode m_addressW = AddressMode::Wrap;
        float m_mipLodMin = 0.0f;
        float m_mipLodMax = 15.0f;
        float m_mipLodBias = 0.0f;
        BorderColor m_borderColor = BorderColor::TransparentBlack;
    };
    static_assert(sizeof(SamplerState) == 56, "the hash reads the record's bytes");
} // namespace VQ::RHI
