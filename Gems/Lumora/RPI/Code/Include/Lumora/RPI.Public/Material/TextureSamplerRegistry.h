#pragma once
// Distinct sampler states in a small indexed table that a shader addresses by
// index. Users share each entry by reference count; the registry keeps only
// weak references (except to its default entry), so an index nobody uses any
// more is taken by the next new state. No lock: the owner serialises calls.

#include <Lumora/RHI.Reflect/SamplerState.h>

#include <VqCore/std/containers.h>

#include <cstdint>
#include <utility>

namespace VQ::RPI
{
    struct SharedSamplerState
    {
        uint32_t m_samplerIndex = 0;
        VQ::RHI::SamplerState m_samplerState;
    };

    class TextureSamplerRegistry
    {
    public:
        //! Starts over with room for `maxSamplerCount` states, the default one at index 0.
        void Init(uint32_t maxSamplerCount, const VQ::RHI::SamplerState& defaultSamplerState);

        //! The entry of an equal state (false) or a new one (true); a null entry when the table is full.
        std::pair<VQStd::shared_ptr<SharedSamplerState>, bool> RegisterTextureSampler(const VQ::RHI::SamplerState& samplerState);
        //! The live entry at the index, or the default entry.
        VQStd::shared_ptr<SharedSamplerState> GetSharedSamplerState(uint32_t index) const;
        //! One state per slot in index order; slots nobody uses hold the default state.
        VQStd::vector<VQ::RHI::SamplerState> CollectSamplerStates() const;

    private:
        //! Hashes as the state's equality compares: states that compare equal hash alike.
        struct SamplerStateHasher
        {
            std::size_t operator()(const VQ::RHI::SamplerState& state) const;
        };
        //! The state's equality, and a state always equal to its own copy: a level that is no number never
        //! equals itself, and its state would never find the entry it was given.
        struct SamplerStateEqual
        {
            bool operator()(const VQ::RHI::SamplerState& lhs, const VQ::RHI::SamplerState& rhs) const;
        };

        VQStd::shared_ptr<SharedSamplerState> MakeSharedSamplerState(const VQ::RHI::SamplerState& samplerState);

        VQStd::shared_ptr<SharedSamplerState> m_defaultSamplerState;
        uint32_t m_maxSamplerCount = 0;
        VQStd::vector<VQStd::weak_ptr<SharedSamplerState>> m_sharedSamplerStates;
        VQStd::unordered_map<VQ::RHI::SamplerState, uint32_t, SamplerStateHasher, SamplerStateEqual> m_samplerIndices;
    };
} // namespace VQ::RPI
