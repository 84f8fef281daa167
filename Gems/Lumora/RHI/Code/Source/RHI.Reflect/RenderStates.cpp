/*
 * Compares, hashes and overlays the pipeline states. Each state has an invalid twin whose fields
 * hold sentinels meaning unset; a caller can start from such a twin, set a few fields and merge
 * the result over a complete state, so that just those fields change. The leaf twins are
 * compile-time constants, and the composite ones are built from them on first use and then shared.
 * Merging walks the same nesting, from RenderStates down to single fields, and the last source
 * merged wins wherever several set the same field.
 */
#include <Lumora/RHI.Reflect/RenderStates.h>

#include <cstring>
#include <limits>

namespace VQ::RHI
{
    namespace
    {
        // As a sentinel this takes 0xFFFFFFFF out of use: a flag, count or mask holding it in a
        // merge source reads as unset, while 0 is a real value that switches a flag off.
        constexpr uint32_t InvalidUint = 0xFFFFFFFF;
        constexpr int32_t InvalidInt = std::numeric_limits<int32_t>::max();
        // A finite number, since the merge relies on the sentinel being equal to itself. NaN
        // differs from itself and would be copied as if it were set.
        constexpr float InvalidFloat = std::numeric_limits<float>::max();

        // Compares floats by bit pattern, so 0.0f and -0.0f differ while identical NaN bits match.
        // Padding bytes would count too, so a type passed here has to be fully covered by its
        // members.
        template<class T>
        bool SameBytes(const T& a, const T& b)
        {
            return std::memcmp(&a, &b, sizeof(T)) == 0;
        }

        //! The overlay rule: a field equal to its invalid value is left unset.
        template<class T>
        void MergeField(const T& source, T& destination, const T& invalid)
        {
            // With a sentinel of 2147483647, a source depth bias of 5 over a destination of 2
            // gives 5, and a source of 2147483647 leaves the 2.
            if (source != invalid)
            {
                destination = source;
            }
        }

        // Every field has to be given its sentinel. One left at its default would look set and
        // overwrite the destination when merged, so a new RasterState field needs a line here and
        // another in MergeStateInto.
        constexpr RasterState MakeInvalidRasterState()
        {
            RasterState state;
            state.m_fillMode = FillMode::Invalid;
            state.m_cullMode = CullMode::Invalid;
            state.m_depthBias = InvalidInt;
            state.m_depthBiasClamp = InvalidFloat;
            state.m_depthBiasSlopeScale = InvalidFloat;
            state.m_multisampleEnable = InvalidUint;
            state.m_depthClipEnable = InvalidUint;
            state.m_conservativeRasterEnable = InvalidUint;
            state.m_forcedSampleCount = InvalidUint;
            return state;
        }

        constexpr StencilOpState MakeInvalidStencilOpState()
        {
            StencilOpState state;
            state.m_failOp = StencilOp::Invalid;
            state.m_depthFailOp = StencilOp::Invalid;
            state.m_passOp = StencilOp::Invalid;
            state.m_func = ComparisonFunc::Invalid;
            return state;
        }

        constexpr DepthState MakeInvalidDepthState()
        {
            DepthState state;
            state.m_enable = InvalidUint;
            state.m_writeMask = DepthWriteMask::Invalid;
            state.m_func = ComparisonFunc::Invalid;
            return state;
        }

        constexpr TargetBlendState MakeInvalidTargetBlendState()
        {
            TargetBlendState state;
            state.m_enable = InvalidUint;
            state.m_writeMask = InvalidUint;
            state.m_blendSource = BlendFactor::Invalid;
            state.m_blendDest = BlendFactor::Invalid;
            state.m_blendOp = BlendOp::Invalid;
            state.m_blendAlphaSource = BlendFactor::Invalid;
            state.m_blendAlphaDest = BlendFactor::Invalid;
            state.m_blendAlphaOp = BlendOp::Invalid;
            return state;
        }

        // Constant initialization puts these in place before any runtime code, so other static
        // initializers can read them in whatever order they run.
        constexpr RasterState s_invalidRasterState = MakeInvalidRasterState();
        constexpr StencilOpState s_invalidStencilOpState = MakeInvalidStencilOpState();
        constexpr DepthState s_invalidDepthState = MakeInvalidDepthState();
        constexpr TargetBlendState s_invalidTargetBlendState = MakeInvalidTargetBlendState();
    } // namespace

    bool RasterState::operator==(const RasterState& other) const
    {
        return SameBytes(*this, other);
    }

    // Lists its fields one by one, so a new field must be added by hand. StencilState compares its
    // two faces by bytes and does not come through here.
    bool StencilOpState::operator==(const StencilOpState& other) const
    {
        return m_failOp == other.m_failOp && m_depthFailOp == other.m_depthFailOp && m_passOp == other.m_passOp &&
            m_func == other.m_func;
    }

    bool DepthState::operator==(const DepthState& other) const
    {
        return m_enable == other.m_enable && m_writeMask == other.m_writeMask && m_func == other.m_func;
    }

    bool StencilState::operator==(const StencilState& other) const
    {
        return SameBytes(*this, other);
    }

    bool DepthStencilState::operator==(const DepthStencilState& other) const
    {
        return SameBytes(*this, other);
    }

    bool TargetBlendState::operator==(const TargetBlendState& other) const
    {
        return m_enable == other.m_enable && m_writeMask == other.m_writeMask && m_blendSource == other.m_blendSource &&
            m_blendDest == other.m_blendDest && m_blendOp == other.m_blendOp && m_blendAlphaSource == other.m_blendAlphaSource &&
            m_blendAlphaDest == other.m_blendAlphaDest && m_blendAlphaOp == other.m_blendAlphaOp;
    }

    // All entries of m_targets take part, even when m_independentBlendEnable is 0, so two states
    // that differ in just the last target are unequal.
    bool BlendState::operator==(const BlendState& other) const
    {
        return SameBytes(*this, other);
    }

    bool RenderStates::operator==(const RenderStates& other) const
    {
        return SameBytes(*this, other);
    }

    // Hashes the same bytes that operator== compares, so equal states give equal hashes for the
    // same seed. Passing an earlier hash as the seed lets a caller chain several objects into one
    // value.
    HashValue64 RenderStates::GetHash(HashValue64 seed) const
    {
        return TypeHash64(reinterpret_cast<const u8*>(this), sizeof(RenderStates), seed);
    }

    // For depth that grows with distance: a fragment passes when its depth is at most the stored
    // one, so 0.3 passes over 0.5. The other fields keep their defaults.
    DepthStencilState DepthStencilState::CreateDepth()
    {
        DepthStencilState state;
        state.m_depth.m_func = ComparisonFunc::LessEqual;
        return state;
    }

    // For depth that shrinks with distance, where 0.5 passes over 0.3 and equal values still pass.
    DepthStencilState DepthStencilState::CreateReverseDepth()
    {
        DepthStencilState state;
        state.m_depth.m_func = ComparisonFunc::GreaterEqual;
        return state;
    }

    // Turns off the depth test alone; the stencil part keeps its default.
    DepthStencilState DepthStencilState::CreateDisabled()
    {
        DepthStencilState state;
        state.m_depth.m_enable = 0;
        return state;
    }

    const RasterState& GetInvalidRasterState()
    {
        return s_invalidRasterState;
    }

    const StencilOpState& GetInvalidStencilOpState()
    {
        return s_invalidStencilOpState;
    }

    const DepthState& GetInvalidDepthState()
    {
        return s_invalidDepthState;
    }

    const TargetBlendState& GetInvalidTargetBlendState()
    {
        return s_invalidTargetBlendState;
    }

    // Built on the first call, with initialization guarded by the language against concurrent
    // callers. The reference stays valid until static destruction at exit.
    const StencilState& GetInvalidStencilState()
    {
        static const StencilState s_invalid = []
        {
            StencilState state;
            state.m_enable = InvalidUint;
            state.m_readMask = InvalidUint;
            state.m_writeMask = InvalidUint;
            state.m_frontFace = GetInvalidStencilOpState();
            state.m_backFace = GetInvalidStencilOpState();
            return state;
        }();
        return s_invalid;
    }

    const DepthStencilState& GetInvalidDepthStencilState()
    {
        static const DepthStencilState s_invalid = []
        {
            DepthStencilState state;
            state.m_depth = GetInvalidDepthState();
            state.m_stencil = GetInvalidStencilState();
            return state;
        }();
        return s_invalid;
    }

    const BlendState& GetInvalidBlendState()
    {
        static const BlendState s_invalid = []
        {
            BlendState state;
            state.m_alphaToCoverageEnable = InvalidUint;
            state.m_independentBlendEnable = InvalidUint;
            // Each target gets sentinels, so a merge from this state changes none of them.
            state.m_targets.fill(GetInvalidTargetBlendState());
            return state;
        }();
        return s_invalid;
    }

    // Asks the getters for its parts at the first call rather than at startup, since the order of
    // dynamic initialization across translation units is not fixed.
    const RenderStates& GetInvalidRenderStates()
    {
        static const RenderStates s_invalid = []
        {
            RenderStates states;
            states.m_multisampleState = GetInvalidMultisampleState();
            states.m_rasterState = GetInvalidRasterState();
            states.m_blendState = GetInvalidBlendState();
            states.m_depthStencilState = GetInvalidDepthStencilState();
            return states;
        }();
        return s_invalid;
    }

    // Copies the fields that the source has set and leaves the rest of the destination. The
    // invalid state supplies each field's sentinel, so this list and MakeInvalidRasterState must
    // cover the same fields.
    void MergeStateInto(const RasterState& source, RasterState& destination)
    {
        const RasterState& invalid = GetInvalidRasterState();
        MergeField(source.m_fillMode, destination.m_fillMode, invalid.m_fillMode);
        MergeField(source.m_cullMode, destination.m_cullMode, invalid.m_cullMode);
        MergeField(source.m_depthBias, destination.m_depthBias, invalid.m_depthBias);
        MergeField(source.m_depthBiasClamp, destination.m_depthBiasClamp, invalid.m_depthBiasClamp);
        MergeField(source.m_depthBiasSlopeScale, destination.m_depthBiasSlopeScale, invalid.m_depthBiasSlopeScale);
        MergeField(source.m_multisampleEnable, destination.m_multisampleEnable, invalid.m_multisampleEnable);
        MergeField(source.m_depthClipEnable, destination.m_depthClipEnable, invalid.m_depthClipEnable);
        MergeField(source.m_conservativeRasterEnable, destination.m_conservativeRasterEnable, invalid.m_conservativeRasterEnable);
        MergeField(source.m_forcedSampleCount, destination.m_forcedSampleCount, invalid.m_forcedSampleCount);
    }

    void MergeStateInto(const StencilOpState& source, StencilOpState& destination)
    {
        const StencilOpState& invalid = GetInvalidStencilOpState();
        MergeField(source.m_failOp, destination.m_failOp, invalid.m_failOp);
        MergeField(source.m_depthFailOp, destination.m_depthFailOp, invalid.m_depthFailOp);
        MergeField(source.m_passOp, destination.m_passOp, invalid.m_passOp);
        MergeField(source.m_func, destination.m_func, invalid.m_func);
    }

    void MergeStateInto(const StencilState& source, StencilState& destination)
    {
        const StencilState& invalid = GetInvalidStencilState();
        MergeField(source.m_enable, destination.m_enable, invalid.m_enable);
        MergeField(source.m_readMask, destination.m_readMask, invalid.m_readMask);
        MergeField(source.m_writeMask, destination.m_writeMask, invalid.m_writeMask);
        // The faces merge field by field, so a source may change m_passOp of the front face and
        // leave its other operations as they were.
        MergeStateInto(source.m_frontFace, destination.m_frontFace);
        MergeStateInto(source.m_backFace, destination.m_backFace);
    }

    void MergeStateInto(const DepthState& source, DepthState& destination)
    {
        const DepthState& invalid = GetInvalidDepthState();
        MergeField(source.m_enable, destination.m_enable, invalid.m_enable);
        MergeField(source.m_writeMask, destination.m_writeMask, invalid.m_writeMask);
        MergeField(source.m_func, destination.m_func, invalid.m_func);
    }

    void MergeStateInto(const DepthStencilState& source, DepthStencilState& destination)
    {
        MergeStateInto(source.m_depth, destination.m_depth);
        MergeStateInto(source.m_stencil, destination.m_stencil);
    }

    void MergeStateInto(const TargetBlendState& source, TargetBlendState& destination)
    {
        const TargetBlendState& invalid = GetInvalidTargetBlendState();
        MergeField(source.m_enable, destination.m_enable, invalid.m_enable);
        MergeField(source.m_writeMask, destination.m_writeMask, invalid.m_writeMask);
        MergeField(source.m_blendSource, destination.m_blendSource, invalid.m_blendSource);
        MergeField(source.m_blendDest, destination.m_blendDest, invalid.m_blendDest);
        MergeField(source.m_blendOp, destination.m_blendOp, invalid.m_blendOp);
        MergeField(source.m_blendAlphaSource, destination.m_blendAlphaSource, invalid.m_blendAlphaSource);
        MergeField(source.m_blendAlphaDest, destination.m_blendAlphaDest, invalid.m_blendAlphaDest);
        MergeField(source.m_blendAlphaOp, destination.m_blendAlphaOp, invalid.m_blendAlphaOp);
    }

    void MergeStateInto(const BlendState& source, BlendState& destination)
    {
        const BlendState& invalid = GetInvalidBlendState();
        MergeField(source.m_alphaToCoverageEnable, destination.m_alphaToCoverageEnable, invalid.m_alphaToCoverageEnable);
        MergeField(source.m_independentBlendEnable, destination.m_independentBlendEnable, invalid.m_independentBlendEnable);
        // Runs over all MaxTargets entries whatever m_independentBlendEnable holds; entries that
        // the source left invalid change nothing.
        for (uint32_t i = 0; i < BlendState::MaxTargets; ++i)
        {
            MergeStateInto(source.m_targets[i], destination.m_targets[i]);
        }
    }

    void MergeStateInto(const RenderStates& source, RenderStates& destination)
    {
        MergeStateInto(source.m_multisampleState, destination.m_multisampleState);
        MergeStateInto(source.m_rasterState, destination.m_rasterState);
        MergeStateInto(source.m_blendState, destination.m_blendState);
        MergeStateInto(source.m_depthStencilState, destination.m_depthStencilState);
    }
} // namespace VQ::RHI
