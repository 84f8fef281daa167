/*
 * Hands out shared sampler states, each tied to a slot index, and keeps the number of slots within
 * the limit given to Init. Callers own the states: a slot holds only a weak pointer and a map
 * leads from state to slot, while the default state alone is kept alive by the registry. Once the
 * owners of a slot are gone, the slot is reused, for the same state or for another one. Init
 * discards all earlier entries, so it has to run before the registrations.
 */
#include <Lumora/RPI.Public/Material/TextureSamplerRegistry.h>

#include <VqCore/Debug/Report.h>

#include <cstring>
#include <initializer_list>

namespace VQ::RPI
{
    std::size_t TextureSamplerRegistry::SamplerStateHasher::operator()(const VQ::RHI::SamplerState& state) const
    {
        // The state's hash reads its bytes, while its equality compares the floats as numbers: a zero of negative
        // sign equals zero but has other bytes, and the lookup would miss the entry of an equal state.
        VQ::RHI::SamplerState key = state;
        for (float* value : { &key.m_mipLodMin, &key.m_mipLodMax, &key.m_mipLodBias })
        {
            if (*value == 0.0f)
            {
                *value = 0.0f;
            }
        }
        return static_cast<std::size_t>(key.GetHash(0));
    }

    bool TextureSamplerRegistry::SamplerStateEqual::operator()(const VQ::RHI::SamplerState& lhs, const VQ::RHI::SamplerState& rhs) const
    {
        // A NaN in one of the floats makes a state unequal even to itself; the byte comparison
        // lets such a state still find its own entry.
        return lhs == rhs || std::memcmp(&lhs, &rhs, sizeof(VQ::RHI::SamplerState)) == 0;
    }

    void TextureSamplerRegistry::Init(uint32_t maxSamplerCount, const VQ::RHI::SamplerState& defaultSamplerState)
    {
        *this = TextureSamplerRegistry();
        m_maxSamplerCount = maxSamplerCount;
        if (m_maxSamplerCount == 0)
        {
            return;
        }
        // As the first registration after the reset, the default state takes slot 0, and the
        // strong pointer kept here stops that slot from ever expiring.
        m_defaultSamplerState = RegisterTextureSampler(defaultSamplerState).first;
    }

    std::pair<VQStd::shared_ptr<SharedSamplerState>, bool> TextureSamplerRegistry::RegisterTextureSampler(const VQ::RHI::SamplerState& samplerState)
    {
        const auto found = m_samplerIndices.find(samplerState);
        if (found != m_samplerIndices.end())
        {
            const uint32_t index = found->second;
            if (auto live = m_sharedSamplerStates[index].lock())
            {
                return { live, false };
            }
            auto entry = VQStd::make_shared<SharedSamplerState>(SharedSamplerState{ index, samplerState });
            // The map entry outlived the state's last owner, so the same state returns under its
            // old index and the map needs no change.
            m_sharedSamplerStates[index] = entry;
            return { entry, true };
        }
        return { MakeSharedSamplerState(samplerState), true };
    }

    VQStd::shared_ptr<SharedSamplerState> TextureSamplerRegistry::MakeSharedSamplerState(const VQ::RHI::SamplerState& samplerState)
    {
        if (m_maxSamplerCount == 0)
        {
            return {};
        }
        for (uint32_t index = 0; index < m_sharedSamplerStates.size(); ++index)
        {
            if (!m_sharedSamplerStates[index].expired())
            {
                continue;
            }
            // The map may still lead from the slot's former state to this index. Left in place,
            // that entry would later hand out the new state to callers asking for the former one.
            for (auto it = m_samplerIndices.begin(); it != m_samplerIndices.end(); ++it)
            {
                if (it->second == index)
                {
                    m_samplerIndices.erase(it);
                    break;
                }
            }
            auto entry = VQStd::make_shared<SharedSamplerState>(SharedSamplerState{ index, samplerState });
            m_sharedSamplerStates[index] = entry;
            m_samplerIndices.emplace(samplerState, index);
            return entry;
        }
        if (m_sharedSamplerStates.size() < m_maxSamplerCount)
        {
            const auto index = static_cast<uint32_t>(m_sharedSamplerStates.size());
            auto entry = VQStd::make_shared<SharedSamplerState>(SharedSamplerState{ index, samplerState });
            m_sharedSamplerStates.push_back(entry);
            m_samplerIndices.emplace(samplerState, index);
            return entry;
        }
        VQ_Assert(false, "Max number of unique texture samplers (%d) exceeded", static_cast<int>(m_maxSamplerCount));
        return {};
    }

    VQStd::shared_ptr<SharedSamplerState> TextureSamplerRegistry::GetSharedSamplerState(uint32_t index) const
    {
        if (index < m_sharedSamplerStates.size())
        {
            if (auto live = m_sharedSamplerStates[index].lock())
            {
                return live;
            }
        }
        // An index out of range or a slot without owners falls back to the default state, which is
        // null when Init was given a limit of 0.
        return m_defaultSamplerState;
    }

    VQStd::vector<VQ::RHI::SamplerState> TextureSamplerRegistry::CollectSamplerStates() const
    {
        VQStd::vector<VQ::RHI::SamplerState> states;
        states.reserve(m_sharedSamplerStates.size());
        for (const auto& slot : m_sharedSamplerStates)
        {
            if (auto live = slot.lock())
            {
                states.push_back(live->m_samplerState);
            }
            else
            {
                // Dead slots are filled rather than skipped, so that position n in the result
                // stays the state of index n.
                states.push_back(m_defaultSamplerState ? m_defaultSamplerState->m_samplerState : VQ::RHI::SamplerState());
            }
        }
        return states;
    }
} // namespace VQ::RPI
