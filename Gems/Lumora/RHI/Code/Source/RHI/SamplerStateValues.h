#pragma once
// The check a sampler state passes before a shader resource group keeps it.
// Stored materials, stored groups and scripts carry sampler states whose enum
// fields their readers fill with any number, and floats that may be no number
// at all; the back end builds its sampler from the fields as they are.

#include <Lumora/RHI.Reflect/SamplerState.h>

#include <VqCore/Debug/Report.h>

#include <cmath>
#include <span>

namespace VQ::RHI::SamplerStateValues
{
    //! The enums of a sampler state count their members from 0 upwards, so the last member bounds the valid numbers.
    template<class E>
    bool Names(E value, std::span<const EnumMember> members, const char* window, const char* input, size_t element, const char* field)
    {
        if (!members.empty() && static_cast<uint64_t>(value) <= members.back().m_value)
        {
            return true;
        }
        VQ_Error(window, false, "Sampler Input '%s[%zu]': %s holds %u, which names no value.", input, element, field, static_cast<uint32_t>(value));
        return false;
    }

    inline bool Finite(float value, const char* window, const char* input, size_t element, const char* field)
    {
        if (std::isfinite(value))
        {
            return true;
        }
        VQ_Error(window, false, "Sampler Input '%s[%zu]': %s is not a finite number.", input, element, field);
        return false;
    }

    //! Whatever the validation switch says: it guards what the back end is given, not the caller's habits.
    inline bool HoldsOnlyValues(const SamplerState& state, const char* window, const char* input, size_t element)
    {
        // Invalid closes the comparison functions for render states that overlay others; a sampler has no use for it.
        const std::span<const EnumMember> comparisons = std::span<const EnumMember>(ComparisonFuncMembers).first(
            static_cast<size_t>(ComparisonFunc::Invalid));
        return Names(state.m_filterMin, FilterModeMembers, window, input, element, "the minification filter") &&
            Names(state.m_filterMag, FilterModeMembers, window, input, element, "the magnification filter") &&
            Names(state.m_filterMip, FilterModeMembers, window, input, element, "the mipmap filter") &&
            Names(state.m_reductionType, ReductionTypeMembers, window, input, element, "the reduction type") &&
            Names(state.m_comparisonFunc, comparisons, window, input, element, "the comparison function") &&
            Names(state.m_addressU, AddressModeMembers, window, input, element, "the U address mode") &&
            Names(state.m_addressV, AddressModeMembers, window, input, element, "the V address mode") &&
            Names(state.m_addressW, AddressModeMembers, window, input, element, "the W address mode") &&
            Names(state.m_borderColor, BorderColorMembers, window, input, element, "the border colour") &&
            Finite(state.m_mipLodMin, window, input, element, "the lowest mipmap level") &&
            Finite(state.m_mipLodMax, window, input, element, "the highest mipmap level") &&
            Finite(state.m_mipLodBias, window, input, element, "the mipmap bias");
    }

    //! Every state of the list passes; the first that does not is reported.
    inline bool HoldOnlyValues(std::span<const SamplerState> states, const char* window, const char* input, size_t firstElement)
    {
        for (size_t i = 0; i < states.size(); ++i)
        {
            if (!HoldsOnlyValues(states[i], window, input, firstElement + i))
            {
                return false;
            }
        }
        return true;
    }
} // namespace VQ::RHI::SamplerStateValues
