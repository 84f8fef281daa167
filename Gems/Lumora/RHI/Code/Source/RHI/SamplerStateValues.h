#pragma once
// The check a sampler state passes before the back end is given it, as a
// sampler input of a shader resource group or as a static sampler of a
// pipeline's layout. Stored materials, shaders and scripts carry sampler
// states whose enum fields their readers fill with any number, and floats
// that may be no number at all; the back end builds its sampler from the
// fields as they are.

#include <Lumora/RHI.Reflect/SamplerState.h>

#include <VqCore/Debug/Report.h>

#include <cmath>
#include <span>
#include <string>

namespace VQ::RHI::SamplerStateValues
{
    //! Whatever the validation switch says: it guards what the back end is given. The subject names the state in
    //! the message and is asked for only when a field fails.
    template<class Subject>
    bool HoldsOnlyValues(const SamplerState& state, const char* window, const Subject& subject)
    {
        // The enums of a sampler state count their members from 0 upwards, so the last member bounds the valid numbers.
        const auto names = [&](auto value, std::span<const EnumMember> members, const char* field)
        {
            if (!members.empty() && static_cast<uint64_t>(value) <= members.back().m_value)
            {
                return true;
            }
            const std::string name = subject();
            VQ_Error(window, false, "%s: %s holds %u, which names no value.", name.c_str(), field, static_cast<uint32_t>(value));
            return false;
        };
        const auto finite = [&](float value, const char* field)
        {
            if (std::isfinite(value))
            {
                return true;
            }
            const std::string name = subject();
            VQ_Error(window, false, "%s: %s is not a finite number.", name.c_str(), field);
            return false;
        };
        // Invalid closes the comparison functions for render states that overlay others; a sampler has no use for it.
        const std::span<const EnumMember> comparisons =
            std::span<const EnumMember>(ComparisonFuncMembers).first(static_cast<size_t>(ComparisonFunc::Invalid));
        const std::span<const EnumMember> filters(FilterModeMembers);
        const std::span<const EnumMember> addresses(AddressModeMembers);
        return names(state.m_filterMin, filters, "the minification filter") && names(state.m_filterMag, filters, "the magnification filter") &&
            names(state.m_filterMip, filters, "the mipmap filter") && names(state.m_reductionType, ReductionTypeMembers, "the reduction type") &&
            names(state.m_comparisonFunc, comparisons, "the comparison function") && names(state.m_addressU, addresses, "the U address mode") &&
            names(state.m_addressV, addresses, "the V address mode") && names(state.m_addressW, addresses, "the W address mode") &&
            names(state.m_borderColor, BorderColorMembers, "the border colour") && finite(state.m_mipLodMin, "the lowest mipmap level") &&
            finite(state.m_mipLodMax, "the highest mipmap level") && finite(state.m_mipLodBias, "the mipmap bias");
    }
} // namespace VQ::RHI::SamplerStateValues
