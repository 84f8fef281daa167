/*
 * Describes, builds, compares and hashes sampler settings. The two factories start from a default
 * state and overwrite a few fields, so whatever they don't mention keeps its default. Equality
 * goes member by member, while the hash runs over the raw bytes of the object. The value ranges
 * given in Reflect are edit attributes and are not applied by the factories.
 */
#include <Lumora/RHI.Reflect/SamplerState.h>

#include "StateReflection.h"

namespace VQ::RHI
{
    void SamplerState::Reflect(VQ::ReflectContext* context)
    {
        if (!context)
        {
            return;
        }
        using Internal::StateEdit::Max;
        using Internal::StateEdit::Min;
        // Fields without an enum pass {} to hold the place of the member table, since the
        // description and a second name follow it. That second name drops the m_ prefix of the
        // first. Each EditAttribute comes straight after the field it limits, so moving a field
        // means moving its limits with it.
        Internal::StateReflection<SamplerState>(context, 3)
            .Field<&SamplerState::m_anisotropyMax>("m_anisotropyMax", "Anisotropy Max", {},
                "Clamping value used if anisotropic filtering is enabled", "anisotropyMax")
            .EditAttribute(Min, 1)
            .EditAttribute(Max, 16)
            .Field<&SamplerState::m_anisotropyEnable>("m_anisotropyEnable", "Anisotropy Enable", {},
                "Enable anisotropic filtering to reduce blur when sampling textures on surfaces at extreme angles", "anisotropyEnable")
            .Field<&SamplerState::m_filterMin>("m_filterMin", "Filter Min", FilterModeMembers,
                "Minification filter used when sampling textures", "filterMin")
            .Field<&SamplerState::m_filterMag>("m_filterMag", "Filter Mag", FilterModeMembers,
                "Magnification filter used when sampling textures", "filterMag")
            .Field<&SamplerState::m_filterMip>("m_filterMip", "Filter Mip", FilterModeMembers, "Mipmap filter used when sampling textures",
                "filterMip")
            .Field<&SamplerState::m_reductionType>("m_reductionType", "Reduction Type", ReductionTypeMembers,
                "Specifies the type of filter reduction", "reductionType")
            .Field<&SamplerState::m_comparisonFunc>("m_comparisonFunc", "Comparison Func", ComparisonFuncMembers,
                "Function used to compare between texture samples", "comparisonFunc")
            .Field<&SamplerState::m_addressU>("m_addressU", "Address U", AddressModeMembers,
                "Specifies the method for addressing U texture coordinates outside of the 0 to 1 range", "addressU")
            .Field<&SamplerState::m_addressV>("m_addressV", "Address V", AddressModeMembers,
                "Specifies the method for addressing V texture coordinates outside of the 0 to 1 range", "addressV")
            .Field<&SamplerState::m_addressW>("m_addressW", "Address W", AddressModeMembers,
                "Specifies the method for addressing W texture coordinates outside of the 0 to 1 range", "addressW")
            .Field<&SamplerState::m_mipLodMin>("m_mipLodMin", "Mip Lod Min", {}, "Minimum mipmap level used for sampling textures", "mipLodMin")
            .EditAttribute(Min, 0.0f)
            .Field<&SamplerState::m_mipLodMax>("m_mipLodMax", "Mip Lod Max", {}, "Maximum mipmap level used for sampling textures", "mipLodMax")
            .EditAttribute(Min, 0.0f)
            .Field<&SamplerState::m_mipLodBias>("m_mipLodBias", "Mip Lod Bias", {},
                "This value is added to the runtime selected mipmap level to adjust which mipmap is used for sampling textures", "mipLodBias")
            .EditAttribute(Min, 0.0f)
            .Field<&SamplerState::m_borderColor>("m_borderColor", "Border Color", BorderColorMembers,
                "Border color used at the edges of sampled textures", "borderColor");
    }

    // One filter serves both minification and magnification, and one address mode serves all three
    // axes. A caller that wants, say, wrapping on U and clamping on V has to change the returned
    // state.
    SamplerState SamplerState::Create(FilterMode filterMinMag, FilterMode filterMip, AddressMode addressMode, BorderColor borderColor)
    {
        SamplerState state;
        state.m_filterMin = filterMinMag;
        state.m_filterMag = filterMinMag;
        state.m_filterMip = filterMip;
        state.m_addressU = addressMode;
        state.m_addressV = addressMode;
        state.m_addressW = addressMode;
        state.m_borderColor = borderColor;
        return state;
    }

    // The value of anisotropyMax is stored as given: 16 is the top of the range set for editing,
    // but 32 would pass through here unchanged. The filter fields keep their defaults.
    SamplerState SamplerState::CreateAnisotropic(uint32_t anisotropyMax, AddressMode addressMode)
    {
        SamplerState state;
        state.m_anisotropyEnable = 1;
        state.m_anisotropyMax = anisotropyMax;
        state.m_addressU = addressMode;
        state.m_addressV = addressMode;
        state.m_addressW = addressMode;
        return state;
    }

    // Floats compare by value, so a NaN in one of the mip level fields makes a state unequal even
    // to itself. A new member must be added to this list to count.
    bool SamplerState::operator==(const SamplerState& other) const
    {
        return m_anisotropyMax == other.m_anisotropyMax && m_anisotropyEnable == other.m_anisotropyEnable && m_filterMin == other.m_filterMin &&
            m_filterMag == other.m_filterMag && m_filterMip == other.m_filterMip && m_reductionType == other.m_reductionType &&
            m_comparisonFunc == other.m_comparisonFunc && m_addressU == other.m_addressU && m_addressV == other.m_addressV &&
            m_addressW == other.m_addressW && m_mipLodMin == other.m_mipLodMin && m_mipLodMax == other.m_mipLodMax &&
            m_mipLodBias == other.m_mipLodBias && m_borderColor == other.m_borderColor;
    }

    // Covers sizeof(SamplerState) bytes, so a new member enters the hash without an edit here. The
    // seed lets a caller continue from an earlier hash.
    HashValue64 SamplerState::GetHash(HashValue64 seed) const
    {
        return TypeHash64(reinterpret_cast<const u8*>(this), sizeof(SamplerState), seed);
    }
} // namespace VQ::RHI
